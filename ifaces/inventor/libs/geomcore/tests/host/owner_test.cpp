// Items reached without the owner their handler builds into: every key of the document run's
// handler table at the root of a document, alone, with content and inside an item list at the
// root, and items under an owner of the wrong kind. Each builds nothing or fails with an error that
// names the item and the owner it needs; none is misread as a part.
#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "ifaces/inventor/libs/geomcore/build3d.h"
#include "ifaces/inventor/libs/geomcore/build3ditems.h"
#include "ifaces/inventor/libs/geomcore/build3dmates.h"
#include "ifaces/inventor/libs/geomcore/builderror.h"
#include "ifaces/inventor/libs/geomcore/tests/host/hosttools.h"

namespace {

class RootItems : public hostTools::buildTestC {};

std::vector<std::string> documentRunKeys() {
  metaReaderC reader;
  registerBuild3dHandlers(reader);
  std::vector<std::string> keys;
  for (int32_t i = 0; i < reader.getHandlerCount(); ++i) keys.push_back(reader.getHandler(i)->getKey().toStdString());
  return keys;
}

std::string needsPart(const std::string& key) { return "The item " + key + " is built only inside a part"; }

TEST_F(RootItems, EveryHandlerKeyAtTheRootBuildsNothingOrNamesTheOwnerItNeeds) {
  // Keys whose handler walks only what lies below it; what an item list hands on.
  const std::vector<std::string> walkers = {"ITEMS", "HISTORY"};
  const std::vector<std::string> itemKeys = {"SKETCH", "FOEFEAT", "DRILLING", "PLANE", "CUT",
                                             "BASE",   "SWEEP",   "FEATPATTERN", "BLEND"};
  auto in = [](const std::vector<std::string>& list, const std::string& key) {
    return std::find(list.begin(), list.end(), key) != list.end();
  };
  for (const std::string& key : documentRunKeys()) {
    if (key == "PART" || key == "ASSEMBLY") continue;  // the document builders: below
    const std::string needs = key == "MATES" ? "The item MATES is built only inside an assembly"
                              : key == "CONNECT" || key == "ANNOTATIONSETCUSTOMDIM"
                                  ? "The item " + key + " is built only inside a part or an assembly"
                                  : needsPart(key);
    // The run gives the root its creation options: no item at the root is empty.
    const std::string own = in(walkers, key) ? "built" : needs;
    EXPECT_EQ(outcome(key), own) << key;
    EXPECT_EQ(outcome(key + " { NAME { \"P\" } }"), own) << key;
    // An item list and a history at the root hand their items the root's data too.
    for (const char* list : {"ITEMS", "HISTORY"}) {
      const bool reached = std::string(list) == "HISTORY" || in(itemKeys, key);
      EXPECT_EQ(outcome(std::string(list) + " { " + key + " { NAME { \"P\" } } }"), reached ? own : "built")
          << list << " " << key;
    }
  }
  EXPECT_TRUE(fx().targetFiles().empty());
  EXPECT_EQ(fx().application().Documents().Count(), 0);
  EXPECT_FALSE(fx().application().InputSettings().InteractionOff());
}

TEST_F(RootItems, EmptyDocumentsAtTheRootAreClearErrors) {
  EXPECT_EQ(outcome("PART"), "The file name of the part is refused: the creation option \"FileName\" is empty");
  EXPECT_EQ(outcome("ASSEMBLY"),
            "The file name of the assembly is refused: the creation option \"FileName\" is empty");
}

// A mate or connection list under a part's drilling history is handed the part: refused by name.
TEST_F(RootItems, AnItemUnderAnOwnerOfTheWrongKindIsRefusedByName) {
  invPartC part(nullptr);
  metaReaderC reader;
  registerBuild3dHandlers(reader);
  for (const auto& [text, message] : std::vector<std::pair<std::string, std::string>>{
           {"MATES { MATE { } }", "The item MATES is built only inside an assembly"},
           {"CONNECT { CONNPOINT { } }", "The item CONNECT is built only inside a part or an assembly"},
           {"ANNOTATIONSETCUSTOMDIM { DIM { } }",
            "The item ANNOTATIONSETCUSTOMDIM is built only inside a part or an assembly"}}) {
    hostTools::treeC tree("HISTORY { " + text + " }");
    try {
      reader.execute(tree.node(), &part);
      ADD_FAILURE() << text << ": built";
    } catch (const errorC& e) {
      EXPECT_EQ(e.text().toStdString(), message);
    }
  }
  // Once the part is gone its address is no owner any more.
  alignas(invPartC) unsigned char gone[sizeof(invPartC)];
  new (gone) invPartC(nullptr);
  reinterpret_cast<invPartC*>(gone)->~invPartC();
  hostTools::treeC plane("PLANE { NAME { \"P\" } }");
  try {
    reader.execute(plane.node(), gone);
    ADD_FAILURE() << "a destroyed part was built into";
  } catch (const errorC& e) {
    EXPECT_EQ(e.text().toStdString(), needsPart("PLANE"));
  }
}

}  // namespace
