// INI nodes: sections and entries found ignoring letter case, the later duplicate winning, and
// texts with a default.
#include <string>

#include "../../metaread/tests/metatest.h"
#include "KorvMetaApi/modelexchange/minifile.h"

using namespace metatest;

namespace {

// Checks lookups in a parsed INI tree, where a section list leads to a section and an entry list
// on that section leads to texts. Names are matched ignoring letter case and the last match is
// taken. A lookup reports through a found flag or falls back to a given default, and views without
// a node behave like empty lists.
class IniNodes : public MetaTest {};

#define ENTRY(key, text) "ENTRY { KEY { \"" key "\" } TEXT { \"" text "\" } }"

TEST_F(IniNodes, LaterDuplicatesWinAndCaseIsIgnored) {
  metaTreePtrT ini = parse(
      "INI { SECTION { NAME { \"Paths\" } " ENTRY("Pool", "first") " " ENTRY("POOL", "second") " }"
      " SECTION { NAME { \"Other\" } " ENTRY("a", "1") " }"
      " SECTION { NAME { \"PATHS\" } " ENTRY("x", "later") " } }");
  const mIniSectionListC sections(ini, 0);
  EXPECT_EQ(sections.getSectionCount(), 3);
  // "Paths" and "PATHS" both match, and the last one, child 2, is returned; the two sections are
  // not merged.
  EXPECT_EQ(sections.getSection(mzComStringC("paths")).getNode(), child(ini, 2));
  // The first section is reached by index because the name lookup would give the third.
  const mIniEntryListC first(sections.getSectionAt(0).getNode(), 0);
  int32_t found = 0;
  EXPECT_EQ(str(first.getText(mzComStringC("pool"), &found)), "second");
  EXPECT_EQ(found, 1);
  EXPECT_EQ(str(first.getText(mzComStringC("missing"), &found)), "");
  EXPECT_EQ(found, 0);
  EXPECT_EQ(str(first.getText(mzComStringC("missing"), mzComStringC("dflt"))), "dflt");
  // Duplicates stay countable and reachable by index; only the lookup by key prefers the later
  // one.
  EXPECT_EQ(first.getEntryCount(), 2);
  EXPECT_TRUE(mIniEntryC::isEntry(first.getEntryAt(1)));
  EXPECT_FALSE(mIniEntryC::isEntry(first.getEntryAt(2)));
  EXPECT_FALSE(sections.getSection(mzComStringC("none")).isValid());
  EXPECT_FALSE(sections.getSectionAt(3).isValid());
}

TEST_F(IniNodes, EntryWithoutTextIsFoundWithEmptyText) {
  metaTreePtrT section = parse("SECTION { NAME { \"S\" } ENTRY { KEY { \"k\" } } }");
  const mIniEntryListC entries(section, 0);
  int32_t found = 0;
  EXPECT_EQ(str(entries.getText(mzComStringC("K"), &found)), "");
  EXPECT_EQ(found, 1);
  // Child 0 of the section is NAME, so child 1 is the entry. Reading its text added an empty TEXT.
  EXPECT_EQ(chainNames(metaTreeGetFirstChild(child(section, 1))), "KEY TEXT");
  // The default stands for a missing entry only. An entry that exists with empty text gives the
  // empty text.
  EXPECT_EQ(str(entries.getText(mzComStringC("k"), mzComStringC("dflt"))), "");
}

TEST_F(IniNodes, ViewsWithoutNodeGiveTheDefault) {
  const mIniEntryListC entries;
  int32_t found = 1;
  EXPECT_EQ(str(entries.getText(mzComStringC("k"), mzComStringC("dflt"))), "dflt");
  EXPECT_EQ(str(entries.getText(mzComStringC("k"), &found)), "");
  EXPECT_EQ(found, 0);
  EXPECT_EQ(mIniSectionListC().getSectionCount(), 0);
  EXPECT_FALSE(mIniSectionListC().getSection(mzComStringC("s")).isValid());
  EXPECT_EQ(str(mIniSectionC().getName(&found)), "");
}

}  // namespace
