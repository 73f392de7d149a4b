// The document attributes of a parametric part: custom properties and their columns, and the
// catalogue ident cut into numbered pieces.
#include "ifaces/inventor/libs/geomcore/buildparametricitems.h"
#include "ifaces/inventor/libs/geomcore/tests/host/parametric_kit.h"

using namespace inventor;
using namespace paramKit;

namespace {

using ParametricAttributes = ParametricTest;

docS withAttributes(std::vector<attributeS> attributes) {
  docS d;
  d.features.push_back({"Box", "Cuboid", {"Width", "Height", "Depth"}, {std::vector<double>{40, 20, 10},
                        std::vector<double>{40, 20, 10}, std::vector<double>{40, 20, 10}}, {posS{}}});
  d.attributes = std::move(attributes);
  return d;
}

std::u16string text(const _variant_t& v) { return v.vt == VT_BSTR ? std::u16string(_bstr_t(v)) : u"<none>"; }
std::u16string u16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

TEST_F(ParametricAttributes, ACustomAttributeIsAPropertyAndAColumnWhenItDiffers) {
  ASSERT_EQ(build(withAttributes({{"Material", {" steel ", "steel", "brass"}}, {"Finish", {"matt", "matt", "matt"}}})), 1);
  savedDocC saved(fx().target("block.ipt"));
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_EQ(text(saved.property(u"User Defined Properties", u"Material")), u"steel");  // trimmed
  EXPECT_EQ(text(saved.property(u"User Defined Properties", u"Finish")), u"matt");
  const auto& rows = saved.doc().tableRows;
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], (std::vector<std::u16string>{u"Member", u"Part Number", u"Material [Custom]"}));
  EXPECT_EQ(rows[3][2], u"brass");
  EXPECT_EQ(rows[1][2], u"steel");
}

// Idents of 250, 250 and 150 characters: pieces of 100 as "KORV_IDENT_1" to "_3", one row per
// variant (the short ident's third piece is empty, so C's piece stays in C's row).
TEST_F(ParametricAttributes, DifferingIdentsArePiecesInTheirOwnRows) {
  const std::string a(250, 'a'), b(250, 'b'), c(150, 'c');
  ASSERT_EQ(build(withAttributes({{"MIDENT", {a, b, c}}})), 1);
  savedDocC saved(fx().target("block.ipt"));
  ASSERT_TRUE(saved.ok()) << saved.error();
  const auto quoted = [](const std::string& s) { return u"\"" + u16(s) + u"\""; };
  EXPECT_EQ(text(saved.property(u"User Defined Properties", u"KORV_IDENT_1")), quoted(a.substr(0, 100)));
  EXPECT_EQ(text(saved.property(u"User Defined Properties", u"KORV_IDENT_3")), quoted(a.substr(200)));
  EXPECT_EQ(text(saved.property(u"User Defined Properties", u"KORV_IDENT_4")), u"<none>");
  const auto& rows = saved.doc().tableRows;
  ASSERT_EQ(rows.size(), 4u);
  ASSERT_EQ(rows[0].size(), 5u);
  EXPECT_EQ(rows[0][4], u"KORV_IDENT_3 [Custom]");
  EXPECT_EQ(rows[2][3], quoted(b.substr(100, 100)));
  EXPECT_EQ(rows[3][3], quoted(c.substr(100)));
  EXPECT_EQ(rows[3][4], u"");
}

// An ident the same in every variant (any case of the name, short or long), or empty in all,
// writes no ident property and no column; one that differs in one variant only is written.
TEST_F(ParametricAttributes, OnlyAnIdentThatDiffersBetweenTheVariantsIsWritten) {
  const std::string longIdent(250, 'x');
  const struct {
    const char* what;
    attributeS ident;
    bool written;
  } cases[] = {
      {"equal", {"mIdent", {"4711", "4711", "4711"}}, false},
      {"equal and long", {"MIDENT", {longIdent, longIdent, longIdent}}, false},
      {"empty", {"mident", {"", "", ""}}, false},
      {"one differs", {"mident", {"4711", "4711", "4712"}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_context = invCreation3dS();  // a fresh host for each case
    m_fx.reset();
    m_fx = std::make_unique<hostFixtureC>();
    m_context.application = m_fx->application();
    ASSERT_EQ(build(withAttributes({c.ident})), 1);
    savedDocC saved(fx().target("block.ipt"));
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_EQ(text(saved.property(u"User Defined Properties", u"KORV_IDENT_1")),
              c.written ? u"\"4711\"" : u"<none>");
    EXPECT_EQ(text(saved.property(u"User Defined Properties", u"KORV_IDENT_0")), u"<none>");
    EXPECT_EQ(saved.doc().tableRows[0].size(), c.written ? 3u : 2u);
  }
}

// The cut may grow past 100 over "=" and "'" but never past the text's end.
TEST(ParametricIdentPieces, TheCutKeepsTrailingMarksAndStopsAtTheEnd) {
  const mzComStringC eq(std::string(100, 'x').append("==").c_str());    // 102, ends in "="
  const mzComStringC run(std::string(100, 'y').append("'=z").c_str());  // the run stops before z
  pageMemC<mzComStringC> remaining;
  remaining.add(eq);
  remaining.add(run);
  remaining.add(mzComStringC());
  InvParametric::variantColumnC column;
  ASSERT_TRUE(InvParametric::splitIdentPieces(remaining, column));
  ASSERT_EQ(column.count(), 3);
  EXPECT_EQ(column[0].length(), 104u);  // all 102 and the two quotes
  EXPECT_EQ(column[1].length(), 104u);  // 102 and the quotes
  EXPECT_EQ(column[2].length(), 0u);    // an empty entry for an ident used up
  column.clear();
  ASSERT_TRUE(InvParametric::splitIdentPieces(remaining, column));
  EXPECT_EQ(std::u16string(column[1].GetBSTR(), column[1].length()), u"\"z\"");
  column.clear();
  EXPECT_FALSE(InvParametric::splitIdentPieces(remaining, column));
}

}  // namespace
