// Shell documents: document and file searches, default-number expansion, variants, variables.
#include <gtest/gtest.h>

#include <string>

#include "../../metaread/tests/metatest.h"
#include "KorvMetaApi/modelexchange/mshell.h"

namespace {

using metatest::str;

class Shell : public metatest::MetaTest {
 protected:
  pShellDocBaseC doc(const char* text) { return pShellDocBaseC(parse(text), 0); }
  // A document with the default-number template and the variables D and L.
  pShellDocBaseC numbered(const std::string& templ, const char* vars = "") {
    // The template goes between quotes as it is, and vars lands inside CURVARSET after D and L, so
    // both must already be valid document text.
    const std::string text = "ROOT { DEFAULTNB { \"" + templ + "\" } CURVARSET {"
                             " VAR { VARNAME { \"D\" } VARVALUE { \"8\" } }"
                             " VAR { VARNAME { \"L\" } VARVALUE { \"40\" } } " +
                             vars + " } }";
    return doc(text.c_str());
  }
};

TEST_F(Shell, DefaultNumberExpansion) {
  struct Case {
    const char* templ;
    const char* expected;
  };
  const Case cases[] = {
      {"M$D.x$L.", "M8x40"},
      {"A$B", "A$B"},      // no "." after the "$"
      {"X$Q.Y", "XY"},     // unknown variable
      {"M$d.", "M8"},      // names ignore letter case
      {"$N.-$L.", "M8-40"},  // a value's placeholders expand too
      {"", ""},
  };
  // Each document also defines N as "M$D.", so "$N.-$L." passes through "M$D." and ends as
  // "M8-40". The dot that closes a placeholder is consumed, which is why "M$D.x$L." yields
  // "M8x40".
  for (const Case& c : cases)
    EXPECT_EQ(str(numbered(c.templ, "VAR { VARNAME { \"N\" } VARVALUE { \"M$D.\" } }").getDefaultNumber()),
              c.expected)
        << c.templ;
}

TEST_F(Shell, DefaultNumberCycleIsCutOff) {
  // C contains itself, so each replacement adds one "x" and leaves another "$C." behind: "$C.",
  // "x$C.", "xx$C.". Only the replacement limit ends this, with the last placeholder left
  // unexpanded.
  pShellDocBaseC d = numbered("$C.", "VAR { VARNAME { \"C\" } VARVALUE { \"x$C.\" } }");
  const std::string got = str(d.getDefaultNumber());
  EXPECT_EQ(got, std::string(pShellDocBaseC::kMaxPlaceholderReplacements, 'x') + "$C.");
  pShellDocBaseC none;
  EXPECT_EQ(str(none.getDefaultNumber()), "");
}

TEST_F(Shell, FindFileComparesSlashesAndCase) {
  pShellDocBaseC d = doc(
      "DOCUMENT { USEDFILES { \"c:\\\\parts\\\\a.PRT\" \"d:/x.asm\" } WANTFILES { \"e:\\\\w\\\\B.ipt\" } }");
  // The match ignores case and slash direction, but the result keeps the stored letters and has
  // forward slashes.
  EXPECT_EQ(str(d.findFile(mzComStringC("C:\\Parts\\A.prt"))), "c:/parts/a.PRT");
  EXPECT_EQ(str(d.findFile(mzComStringC("E:/W/b.IPT"))), "e:/w/B.ipt");
  EXPECT_EQ(str(d.findFile(mzComStringC("c:/parts/b.prt"))), "");
  EXPECT_EQ(str(d.findFile(mzComStringC(""))), "");
  pShellDocBaseC fresh = doc("DOCUMENT { }");
  EXPECT_EQ(str(fresh.findFile(mzComStringC(""))), "");
  EXPECT_EQ(fresh.getChildCount(), 0);  // the empty path reads nothing
}

TEST_F(Shell, FindDocumentDepthFirst) {
  pShellDocBaseC root = doc(
      "ROOT { CADIDENT { \"R\" } MEMBERS {"
      " DOCUMENT { CADIDENT { \"A\" } MEMBERS { DOCUMENT { CADIDENT { \"X\" } DEFAULTNB { \"deep\" } } } }"
      " DOCUMENT { CADIDENT { \"X\" } DEFAULTNB { \"second\" } }"
      " DOCUMENT { CADIDENT { \"R\" } } } }");
  // The starting document is tested before its members, so the root wins over the last member,
  // which is also named "R".
  EXPECT_EQ(root.findDocument(mzComStringC("R")).getNode(), root.getNode());
  mzComStringC nb;
  root.findDocument(mzComStringC("X")).getDefaultNb(nb);
  // Two documents are named "X". The search goes down into A before it reaches A's next sibling,
  // so the nested one is returned.
  EXPECT_EQ(str(nb), "deep");
  EXPECT_EQ(str(root.findDocument(mzComStringC("A")).getCadIdent()), "A");
  EXPECT_FALSE(root.findDocument(mzComStringC("x")).isValid());
  EXPECT_FALSE(pShellDocBaseC().findDocument(mzComStringC("R")).isValid());
  // A member without "CADIDENT" gets an empty one; "MEMBERS" is not created.
  pShellDocBaseC bare = doc("DOCUMENT { MEMBERS { DOCUMENT { } } }");
  EXPECT_FALSE(bare.findDocument(mzComStringC("Z")).isValid());
  pShellDocBaseC member = bare.getMembers().getDocument(0);
  EXPECT_TRUE(member.hasChild("CADIDENT"));
  EXPECT_FALSE(member.hasChild("MEMBERS"));
  EXPECT_FALSE(bare.getMembers().getDocument(1).isValid());
}

TEST_F(Shell, AddVariantReturnsOrReplacesAnEqualEntry) {
  pShellDocBaseC d = doc("DOCUMENT { CADIDENT { \"A\" } }");
  pShellVariantC first = d.addVariant(mzComStringC("Size"), mzComStringC("M8"), false);
  ASSERT_TRUE(first.isVariant());
  EXPECT_EQ(str(first.getVarName()), "Size");
  EXPECT_EQ(str(first.getVarValue()), "M8");
  d.addVariant(mzComStringC("Size"), mzComStringC("M10"), false);
  // Entries are equal when name and value both match, so "M10" was added beside "M8", and asking
  // for "M8" again returns the first node.
  EXPECT_EQ(d.addVariant(mzComStringC("Size"), mzComStringC("M8"), false).getNode(), first.getNode());
  EXPECT_EQ(d.countChildrenWithKey(mzComStringC("VARIANT")), 2);
  // With true the equal entry is dropped and a new one goes last. The children are then CADIDENT,
  // M10, M8, so the count stays 2 and index 1 holds M10.
  pShellVariantC replaced = d.addVariant(mzComStringC("Size"), mzComStringC("M8"), true);
  EXPECT_EQ(d.countChildrenWithKey(mzComStringC("VARIANT")), 2);
  EXPECT_EQ(d.getChildAt(d.getChildCount() - 1), replaced.getNode());
  EXPECT_EQ(str(pShellVariantC(d.getChildAt(1), 0).getVarValue()), "M10");
  EXPECT_FALSE(pShellDocBaseC().addVariant(mzComStringC("a"), mzComStringC("b"), false).isVariant());
}

TEST_F(Shell, VariablesByNameAndAsNumbers) {
  pShellDocBaseC d = doc("DOCUMENT { CURVARSET { VAR { VARNAME { \"Len\" } VARVALUE { \"2,5\" } } VAR { } } }");
  pShellCurVarSetC set = d.getCurVarSet();
  EXPECT_EQ(set.getValueCount(), 2);
  // The comma in "2,5" is read as the decimal sign, and the name matches in other letter case.
  EXPECT_DOUBLE_EQ(set.findValue(mzComStringC("LEN")).getValueAsDouble(), 2.5);
  EXPECT_EQ(str(set.findDesc(mzComStringC("len")).getVarName()), "Len");
  EXPECT_FALSE(set.getValue(2).isValid());
  // The appended variable is left without a name, so the second call with "Width" finds nothing
  // and appends again: 2 + 1 + 1 gives 4.
  pShellVarValueC added = set.findOrAppendValue(mzComStringC("Width"));
  EXPECT_FALSE(added.hasChild("VARNAME"));
  set.findOrAppendValue(mzComStringC("Width"));
  EXPECT_EQ(set.getValueCount(), 4);
  EXPECT_EQ(set.findOrAppendValue(mzComStringC("len")).getNode(), set.getValue(0).getNode());
}

}  // namespace
