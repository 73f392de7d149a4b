// Document creation options: settings found by key (with and without creation), value readers
// with defaults, keys by prefix, and the attribute map.
#include <string>
#include <vector>

#include "../../metaread/tests/metatest.h"
#include "KorvMetaApi/modelexchange/mcreaopts.h"

using namespace metatest;

namespace {

// Checks how creation options are read and extended through light views over a node tree. A test
// parses a small text into a tree, sets a view on it with 0 as second argument so that the view
// does not own the node, and calls the view. The result is then compared with the node at a known
// child position, or the whole tree is compared as text. The text comparison matters because some
// read calls add nodes to the tree. Views made without any node are covered at the end.
class CreationOptions : public MetaTest {};

// Adjacent string literals are joined here, so key and value must be literals, not variables. A
// setting without a VAL has to be written out by hand.
#define SETTING(key, value) "CREAOPTSET { KEY { \"" key "\" } VAL { \"" value "\" } }"

TEST_F(CreationOptions, LookupWithoutCreationOnEmptyOptions) {
  metaTreePtrT root = parse("CREAOPTS");
  mDocumentCreationOptionsC options(root, 0);
  mDocumentCreationOptionSettingC setting = options.getSetting(mzComStringC("DisplayName"), false);
  EXPECT_FALSE(setting.isValid());
  EXPECT_EQ(str(setting.getValue()), "");
  // With creation off only the setting is held back: the lookup still adds the empty CREAOPTSETS
  // list under a bare CREAOPTS.
  EXPECT_EQ(textOf(root), textOf(parse("CREAOPTS { CREAOPTSETS }")));
}

TEST_F(CreationOptions, LookupWithCreationAppendsOnce) {
  metaTreePtrT root = parse("CREAOPTS { CREAOPTSETS { " SETTING("A", "1") " } }");
  mDocumentCreationOptionsC options(root, 0);
  mDocumentCreationOptionSettingC created = options.getSetting(mzComStringC("PoolPath"), true);
  ASSERT_TRUE(created.isValid());
  mDocumentCreationOptionSettingC again = options.getSetting(mzComStringC("PoolPath"), true);
  // The second creating lookup finds the node the first one appended, so repeated calls do not
  // pile up settings with the same key.
  EXPECT_EQ(again.getNode(), created.getNode());
  const metaTreePtrT sets = child(root, 0);
  // A created setting starts with its KEY alone and goes behind the existing ones; VAL is not
  // there until a value is set or read.
  EXPECT_EQ(textOf(sets), textOf(parse("CREAOPTSETS { " SETTING("A", "1") " CREAOPTSET { KEY { \"PoolPath\" } } }")));
  // Both views look at the same node, so a value written through the first is seen by a later
  // lookup.
  created.setValue(mzComStringC("/pool"));
  EXPECT_EQ(str(options.getSetting(mzComStringC("PoolPath"), false).getValue()), "/pool");
}

TEST_F(CreationOptions, KeysSpelledInAnotherLetterCaseFindTheSetting) {
  // Positions 2 and 3 differ in letter case only. "MATERIAL" must give 3 although 2 comes first,
  // while "material" matches neither exactly and gives the first of them, 2.
  metaTreePtrT sets = parse("CREAOPTSETS { " SETTING("PoolPath", "/pool") " " SETTING("createimates", "1") " " SETTING(
      "Material", "lower") " " SETTING("MATERIAL", "upper") " }");
  mDocumentCreationOptionSettingsC list(sets, 0);
  struct Case {
    const char* name;
    int position;  // -1: none
  } cases[] = {
      {"PoolPath", 0}, {"poolPath", 0},      {"POOLPATH", 0},      {"createiMates", 1},
      {"createimates", 1}, {"MATERIAL", 3}, {"material", 2}, {"Pool", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The pass without creation runs first, so a key found there must also be found, not added
    // again, by the creating pass.
    for (bool create : {false, true}) {
      const metaTreePtrT found = list.getSetting(mzComStringC(c.name), create).getNode();
      // For "Pool" the returned node is not compared here; the count after the loops shows what
      // the creating pass did.
      if (c.position >= 0) {
        EXPECT_EQ(found, child(sets, c.position)) << "an exact spelling wins over another letter case";
      }
    }
  }
  // Only a key met in no spelling is created, once.
  EXPECT_EQ(list.getSettingCount(), 5);
  // Four settings were parsed, so the new one has index 4. "Pool" is only the beginning of
  // "PoolPath" and does not match it.
  EXPECT_EQ(str(list.getSettingAt(4).getKey()), "Pool");
  EXPECT_EQ(str(list.getSetting(mzComStringC("poolpath"), false).getValue()), "/pool");
}

TEST_F(CreationOptions, FirstOfEqualKeysWinsAndOtherChildrenAreSkipped) {
  metaTreePtrT sets =
      parse("CREAOPTSETS { OTHER { KEY { \"M\" } } " SETTING("M", "first") " " SETTING("M", "second") " }");
  mDocumentCreationOptionSettingsC list(sets, 0);
  // OTHER takes child position 0, so the first setting is child 1 of the node but index 0 of the
  // list, even though OTHER holds the same key.
  EXPECT_EQ(list.getSetting(mzComStringC("M"), false).getNode(), child(sets, 1));
  EXPECT_EQ(list.getSettingCount(), 2);
  EXPECT_EQ(str(list.getSettingAt(1).getValue()), "second");
  // With two settings the valid indexes are 0 and 1; an index past the end or below zero gives an
  // invalid view.
  EXPECT_FALSE(list.getSettingAt(2).isValid());
  EXPECT_FALSE(list.getSettingAt(-1).isValid());
}

TEST_F(CreationOptions, ValueReadersAndDefaults) {
  metaTreePtrT sets = parse(
      "CREAOPTSETS { CREAOPTSET { KEY { \"none\" } } " SETTING("empty", "") " " SETTING("zero", "0") " "
      SETTING("num", "2.5") " " SETTING("word", "abc") " }");
  mDocumentCreationOptionSettingsC list(sets, 0);
  auto setting = [&](const char* key) { return list.getSetting(mzComStringC(key), false); };

  // Starts at 1 so that the 0 expected below proves the call wrote the flag.
  int32_t found = 1;
  EXPECT_EQ(str(setting("none").getValue(&found)), "");
  EXPECT_EQ(found, 0);
  // Reading the value left an empty "VAL" behind.
  EXPECT_EQ(chainNames(metaTreeGetFirstChild(child(sets, 0))), "KEY VAL");

  // The setting now has an empty VAL from the read above and still falls back to the default, as
  // "empty" does.
  EXPECT_EQ(setting("none").getValueInt(5), 5);
  EXPECT_EQ(setting("empty").getValueInt(5), 5);
  // A stored 0 is a value and must not be replaced by the default.
  EXPECT_EQ(setting("zero").getValueInt(5), 0);
  EXPECT_EQ(setting("num").getValueDouble(7.0), 2.5);
  EXPECT_EQ(setting("empty").getValueDouble(7.0), 7.0);
  // Text that is no number reads as 0, not as 5: the default stands in for a missing or empty
  // value, not for an unreadable one.
  EXPECT_EQ(setting("word").getValueInt(5), 0);
  EXPECT_EQ(str(setting("empty").getValueOrDefault(mzComStringC("dflt"))), "dflt");
  EXPECT_EQ(str(setting("word").getValueOrDefault(mzComStringC("dflt"))), "abc");
  // A missing setting reads as its default.
  EXPECT_EQ(setting("missing").getValueInt(9), 9);
  int32_t keyFound = 0;
  EXPECT_EQ(str(setting("word").getKey(&keyFound)), "word");
  EXPECT_EQ(keyFound, 1);
}

TEST_F(CreationOptions, KeysWithPrefixInChildOrder) {
  metaTreePtrT sets = parse(
      "CREAOPTSETS { " SETTING("THREADTBL_M", "") " " SETTING("X_THREADTBL_A", "") " " SETTING("threadtbl_low", "")
      " " SETTING("THREADTBL_UNC", "") " " SETTING("Material", "") " }");
  const pageMemC<mzComStringC> keys =
      mDocumentCreationOptionSettingsC(sets, 0).getKeysWithPrefix(mzComStringC("THREADTBL_"));
  std::vector<std::string> got;
  for (int32_t i = 0; i < keys.count(); ++i) got.push_back(str(keys[i]));
  // Unlike the lookup by key, the prefix is compared with letter case, which drops
  // "threadtbl_low", and only at the start of the key, which drops "X_THREADTBL_A".
  EXPECT_EQ(got, (std::vector<std::string>{"THREADTBL_M", "THREADTBL_UNC"}));
  EXPECT_EQ(mDocumentCreationOptionSettingsC().getKeysWithPrefix(mzComStringC("A")).count(), 0);
}

TEST_F(CreationOptions, AttributeMapPairs) {
  metaTreePtrT empty = parse("CREAOPTS { CREAOPTATTRMAP }");
  mDocumentCreationOptionsC none(empty, 0);
  mDocumentCreationOptionAttrPairC pair = none.getAttrMap().getPair(0);
  EXPECT_FALSE(pair.isValid());
  // Calls can be chained on an invalid pair: its value is just another invalid view.
  EXPECT_FALSE(pair.getValue().isValid());
  EXPECT_FALSE(none.getFirstAttrList().isValid());
  // None of the reads above added a pair to the empty map.
  EXPECT_EQ(textOf(empty), textOf(parse("CREAOPTS { CREAOPTATTRMAP }")));

  metaTreePtrT root = parse(
      "CREAOPTS { CREAOPTATTRMAP { PAIR { CREAOPTATTRMAPKEY { \"Design Tracking\" }"
      " EXTATTRLIST { EXTATTRSTR { NAME { \"Designer\" } VALUE { \"me\" } } } }"
      " PAIR { CREAOPTATTRMAPKEY { \"User\" } } } }");
  mDocumentCreationOptionsC options(root, 0);
  mDocumentCreationOptionAttrMapC map = options.getAttrMap();
  EXPECT_EQ(map.count(), 2);
  EXPECT_EQ(str(map.getPair(0).getKey().get()), "Design Tracking");
  // The list comes from the first pair, and the attribute name is matched ignoring letter case.
  EXPECT_EQ(str(options.getFirstAttrList().findByName(mzComStringC("designer")).getValueString()), "me");
  EXPECT_FALSE(map.getPair(2).isValid());
}

TEST_F(CreationOptions, ViewsWithoutNodeCreateNothing) {
  mDocumentCreationOptionsC options;
  EXPECT_FALSE(options.getSettings().isValid());
  // Asking for creation has no effect when there is no node to create under.
  EXPECT_FALSE(options.getSetting(mzComStringC("A"), true).isValid());
  EXPECT_FALSE(options.getAttrMap().isValid());
  mDocumentCreationOptionSettingsC list;
  EXPECT_FALSE(list.createSetting().isValid());
  EXPECT_EQ(list.getSettingCount(), 0);
  mDocumentCreationOptionSettingC setting;
  EXPECT_EQ(setting.getValueInt(3), 3);
  EXPECT_FALSE(mDocumentCreationOptionSettingC::isSetting(setting));

  // The argument 1 makes the view create and own a new node, where 0 on its own does not make it
  // the owner.
  const mDocumentCreationOptionSettingC fresh(1);
  EXPECT_TRUE(mDocumentCreationOptionSettingC::isSetting(fresh));
  // A copy of an owning view owns a copy of the node.
  const mDocumentCreationOptionSettingC copy(fresh);
  EXPECT_NE(copy.getNode(), fresh.getNode());
  EXPECT_TRUE(copy.isOwned());
  // The key decides: CREAOPTSETS is the list, not a single setting.
  EXPECT_FALSE(mDocumentCreationOptionSettingC::isSetting(parse("CREAOPTSETS")));
}

}  // namespace
