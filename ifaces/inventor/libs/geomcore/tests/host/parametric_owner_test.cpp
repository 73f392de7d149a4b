// The parametric builder takes only its own document: a root under another key is refused before
// anything is made, a part document without a pool folder is never saved into the working folder,
// and every primitive of the builder's table refuses a feature outside a model of a parametric
// document, naming the item and the owner it needs.
#include <string>

#include "ifaces/inventor/libs/geomcore/builderror.h"
#include "ifaces/inventor/libs/geomcore/buildparametricitems.h"
#include "ifaces/inventor/libs/geomcore/tests/host/parametric_kit.h"

using namespace paramKit;

namespace {

using ParametricOwner = ParametricTest;

// The three default variants share one size and a single position at the origin.
docS ownerTestBlock() {
  docS d;
  const std::vector<double> size{40, 20, 10};
  d.features = {{"Body", "Cuboid", {"Width", "Height", "Depth"}, {size, size, size}, {{}}}};
  return d;
}

// Returns the refusal's text, or "built" when nothing was thrown, so a missing refusal shows up as
// a readable mismatch. Exceptions other than errorC pass through and fail the test.
std::string parametricRefusalOf(const std::function<void()>& run) {
  try {
    run();
  } catch (const errorC& e) {
    return e.text().toStdString();
  }
  return "built";
}

TEST_F(ParametricOwner, ARootUnderAnotherKeyOrWithoutPoolFolderIsRefusedBeforeAnythingIsMade) {
  docS d = ownerTestBlock();
  d.pool = fx().targetDir().string();
  const std::string text = d.text();
  // Guards the substr(4) below, which cuts off the four letters of PDOC so that another key can
  // take their place.
  ASSERT_EQ(text.rfind("PDOC {", 0), 0u) << text;
  // Two keys differ just in case and "PDOCX" starts with the right letters, so a comparison that
  // ignores case or checks a prefix would be caught.
  for (const char* key : {"Pdoc", "pdoc", "PDOCX", "PART"}) {
    hostTools::treeC tree(key + text.substr(4));
    EXPECT_EQ(parametricRefusalOf([&] { InvParametric::InvParametricBuilder().build3d(tree.node(), m_context); }),
              std::string("The parametric part is refused: its root is \"") + key + "\", not PDOC");
  }
  // The root key is right this time, which leaves the empty pool as the reason to refuse. The
  // fixture's build() would fill the pool in, so the builder is called directly.
  d.pool = "";
  hostTools::treeC unpooled(d.text());
  EXPECT_EQ(parametricRefusalOf([&] { InvParametric::InvParametricBuilder().build3d(unpooled.node(), m_context); }),
            "The pool folder of the parametric part is refused: the creation option \"poolPath\" is empty, and a "
            "document is not saved into the working folder");
  // Checked after all the refusals: no document is open, no file was written and the host's user
  // interaction has not been left switched off.
  EXPECT_EQ(fx().application().Documents().Count(), 0);
  EXPECT_TRUE(fx().targetFiles().empty());
  EXPECT_FALSE(fx().application().InputSettings().InteractionOff());
}

TEST_F(ParametricOwner, EveryPrimitiveRefusesAFeatureOutsideAModelOfAParametricDocument) {
  const std::string model = "PMODELS { PPART { NAME { \"Block\" } } }";
  // The types come from the builder's own table, so a type added there is tested without a change
  // here.
  for (const mzComStringC& type : InvParametric::parametricPrimitiveTypes()) {
    const std::string t = type.toStdString();
    const std::string feature = "PFEAT { NAME { \"F\" } TYPE { \"" + t + "\" } PMODELREF { 0 } }";
    const std::string refused = "The item " + t + " \"F\" is built only inside a model of a parametric document";
    // The third case has the model but the wrong root, the second the right root but no model; the
    // feature is accepted when both are present.
    const struct {
      const char* name;
      std::string text;
      std::string outcome;
    } cases[] = {
        {"alone", feature, refused},
        {"in a document without models", "PDOC { PFEATS { " + feature + " } }", refused},
        {"under a root of another key", "Pdoc { " + model + " PFEATS { " + feature + " } }", refused},
        {"in a model of a parametric document", "PDOC { " + model + " PFEATS { " + feature + " } }", "made"},
    };
    for (const auto& c : cases) {
      hostTools::treeC tree(c.text);
      metaTreePtrT node = tree.node();
      // In the "alone" case the root is the PFEAT itself; in the others it is looked up below
      // PFEATS.
      if (!metaObjectC(node, 0).isKey(mzComStringC("PFEAT")))
        node = metaObjectC(metaObjectC(node, 0).findChild(mzComStringC("PFEATS")), 0).findChild(mzComStringC("PFEAT"));
      ASSERT_NE(node, nullptr) << c.text;
      std::string outcome = "made";
      try {
        // A null result is recorded as "none", so a table type that yields no primitive cannot
        // pass for "made".
        if (!InvParametric::makeParametricPrimitive(m3dParamFeatureC(node, 0), {}, {}, nullptr)) outcome = "none";
      } catch (const errorC& e) {
        outcome = e.text().toStdString();
      }
      EXPECT_EQ(outcome, c.outcome) << t << ": " << c.name;
    }
  }
  // A type without primitive is passed over, owner or not.
  hostTools::treeC other("PFEAT { NAME { \"F\" } TYPE { \"Wedge\" } }");
  // This feature has no owner either, so getting null instead of an exception shows that an
  // unknown type is not held to the owner rule.
  EXPECT_EQ(InvParametric::makeParametricPrimitive(m3dParamFeatureC(other.node(), 0), {}, {}, nullptr), nullptr);
}

}  // namespace
