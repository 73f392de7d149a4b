// Document properties against the host: the ident pieces and the attribute map written into a part,
// saved and read back; refusals of the host; the custom-property readers.
#include <cmath>
#include <string>

#include "ifaces/inventor/libs/geomcore/invpart3d.h"
#include "ifaces/inventor/libs/geomcore/invtools.h"
#include "ifaces/inventor/libs/geomcore/tests/host/hosttools.h"

using namespace inventor;
using hostTools::treeC;

namespace {

// The tree texts below repeat this id as a pair key, so what they write can be read back through
// this constant.
constexpr const char16_t* kCustom = u"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}";

// One entry of the attribute map: the key names the target property set, by id or by name, and
// attributes holds joined results of val, var and str. The trailing blank lets entries be
// concatenated directly.
std::string pair(const std::string& key, const std::string& attributes) {
  return "PAIR { CREAOPTATTRMAPKEY { \"" + key + "\" } EXTATTRLIST { " + attributes + " } } ";
}
// The number is inserted without quotes, unlike the values of var and str, so it must already be
// valid number text.
std::string val(const std::string& name, const std::string& number) {
  return "EXTATTRVAL { NAME { \"" + name + "\" } VALUE { " + number + " } } ";
}
// The value is always quoted text, and dataType decides what becomes of it: "2.0" with 1 is stored
// as the integer 2, with 0 it stays the text "2.0".
std::string var(const std::string& name, const std::string& text, int dataType, const std::string& type = "") {
  return "EXTATTRVAR { NAME { \"" + name + "\" } VALUE { \"" + text + "\" } DATATYPE { " + std::to_string(dataType) +
         " } TYPE { \"" + type + "\" } } ";
}
std::string str(const std::string& name, const std::string& text) {
  return "EXTATTRSTR { NAME { \"" + name + "\" } VALUE { \"" + text + "\" } } ";
}
std::string options(const std::string& pairs) { return "CREAOPTS { CREAOPTATTRMAP { " + pairs + "} }"; }

// A text of n characters: "0123456789" repeated.
mzComStringC digits(int n) {
  std::string s;
  // The digit at index i is i % 10, so every piece cut at a multiple of ten starts with "0" again.
  for (int i = 0; i < n; ++i) s += char('0' + i % 10);
  return mzComStringC(s.c_str());
}

// Reading bstrVal from a variant of another type would be invalid. The marker text makes the
// comparison fail with a readable message instead.
std::u16string text(const _variant_t& v) { return v.vt == VT_BSTR ? std::u16string(v.bstrVal) : u"<not text>"; }

class DocProps : public ::testing::Test {
 protected:
  void SetUp() override { hostTools::useEngine(); }
  PropertySetPtr custom(const hostPartKit::partS& p) const { return PropertySetPtr(p.doc.PropertySets().Item(kCustom)); }
};

TEST_F(DocProps, IdentAndAttributeMapLandInTheSetsTheyNameWithHostValueTypes) {
  hostFixtureC fx;
  hostPartKit::partS p(fx);
  // The part builder's own set ("Catalogue Properties") is skipped under its exact id only; the
  // host finds it under the lower-case spelling too.
  const int setsBefore = p.doc.PropertySets().Count();
  // The pairs cover a set named by id, the skipped set under its exact id, the same set in lower
  // case, and a set that does not exist.
  treeC tree(options(pair("{D5CDD505-2E9C-101B-9397-08002B2CF9AE}",
                          val("Len", "3.0") + val("Ratio", "3.25") + val("Big", "3000000000.0") + var("Two", "2.0", 1) +
                              var("Code", "2.0", 0) + str("Mat", "Steel")) +
                     pair("{B9600981-DEE8-4547-8D7C-E525B3A1727A}", str("Skipped", "x")) +
                     pair("{b9600981-dee8-4547-8d7c-e525b3a1727a}", str("Lower", "y")) +
                     pair("No Such Set", str("Lost", "z"))));
  mDocumentCreationOptionsC opts(tree.node(), 0);
  const mzComStringC ident = digits(250);
  addInvProperties(opts, ident, p.doc.PropertySets());
  EXPECT_EQ(p.doc.PropertySets().Count(), setsBefore);  // no set created for "No Such Set"

  const auto file = fx.target("Props.ipt");
  p.doc.SaveAs(file.u16string(), false);
  savedDocC saved(file);
  ASSERT_TRUE(saved.ok()) << saved.error();
  // 250 characters without "=" or "'": 100 + 100 + 50.
  const std::u16string all = ident.toStdWString();
  EXPECT_EQ(text(saved.property(kCustom, u"KORV_IDENT_0")), all.substr(0, 100));
  EXPECT_EQ(text(saved.property(kCustom, u"KORV_IDENT_1")), all.substr(100, 100));
  EXPECT_EQ(text(saved.property(kCustom, u"KORV_IDENT_2")), all.substr(200));
  // An empty variant stands for a property that is not there, so this proves that no fourth piece
  // was written.
  EXPECT_EQ(saved.property(kCustom, u"KORV_IDENT_3").vt, VT_EMPTY);

  const struct {
    const char16_t* name;
    VARTYPE vt;
    double number;
  } numbers[] = {{u"Len", VT_I4, 3}, {u"Ratio", VT_R8, 3.25}, {u"Big", VT_R8, 3e9}, {u"Two", VT_I4, 2}};
  // 3.0 is whole and becomes a 32-bit integer, 3.25 stays a double, and 3000000000 is whole but
  // above 2147483647, so it stays a double too. The type is compared first because the cast to
  // double would hide the difference.
  for (const auto& c : numbers) {
    const _variant_t v = saved.property(kCustom, c.name);
    EXPECT_EQ(v.vt, c.vt) << hostUtf8(c.name);
    EXPECT_EQ(static_cast<double>(v), c.number) << hostUtf8(c.name);
  }
  EXPECT_EQ(text(saved.property(kCustom, u"Code")), u"2.0");
  EXPECT_EQ(text(saved.property(kCustom, u"Mat")), u"Steel");
  EXPECT_EQ(saved.property(u"Catalogue Properties", u"Skipped").vt, VT_EMPTY);
  EXPECT_EQ(text(saved.property(u"Catalogue Properties", u"Lower")), u"y");
}

TEST_F(DocProps, IdentPiecesCutBehindEqualsAndApostrophesAndAShorterIdentLeavesNoStalePiece) {
  // The cut moves past "=" and "'" at position 100 but never past the end of the text.
  const struct {
    mzComStringC text;
    int cut;
  } cuts[] = {
      {digits(100), 100},
      {digits(100) + "=", 101},
      {digits(100) + "=''==", 105},  // nothing but "=" and "'" from 100 on: the whole text
      {digits(100) + "==" + digits(198), 102},
      {digits(99) + "=" + digits(50), 100},  // a "=" before the cut moves nothing
  };
  // With "==" behind 100 digits the cut moves from 100 over both signs to 102. In the last case
  // the "=" is at index 99, already inside the first piece, so the cut stays at 100.
  for (const auto& c : cuts) EXPECT_EQ(longTextCutLength(c.text), c.cut) << c.text.toStdString();

  hostFixtureC fx;
  hostPartKit::partS p(fx);
  PropertySetPtr set = custom(p);
  // These 300 characters give three pieces of 102, 100 and 98, so the shorter text written next
  // has two old pieces to clear away.
  writeLongTextProperty(mzComStringC("KORV_IDENT"), set, digits(100) + "==" + digits(198));
  // A second piece starting with "0" shows that both "=" signs went into the first one.
  EXPECT_EQ(mzComStringC(_bstr_t(PropertyPtr(set.Item(u"KORV_IDENT_1")).Value())).left(1), mzComStringC("0"));
  writeLongTextProperty(mzComStringC("KORV_IDENT"), set, digits(50));
  const auto file = fx.target("Ident.ipt");
  p.doc.SaveAs(file.u16string(), false);
  savedDocC saved(file);
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_EQ(text(saved.property(kCustom, u"KORV_IDENT_0")), digits(50).toStdWString());
  EXPECT_EQ(saved.property(kCustom, u"KORV_IDENT_1").vt, VT_EMPTY);
  EXPECT_EQ(saved.property(kCustom, u"KORV_IDENT_2").vt, VT_EMPTY);
  EXPECT_TRUE(hasIdentProperty(p.doc));
}

TEST_F(DocProps, ARefusedPropertyWarnsOnceAndTheNextIsStillWritten) {
  hostFixtureC fx;
  hostPartKit::partS p(fx);
  treeC tree("EXTATTRLIST { " + str("First", "a") + str("Second", "b") + " }");
  mExtAttrListC list(tree.node(), 0);
  // Only the first Add call is refused, which hits "First". "Second" then shows that the loop over
  // the list goes on after a failure.
  fx.host().faults().add("PropertySet.Add#1=E_INVALIDARG \"refused\"");
  commtest::LogCapture log;
  addInvPropertySet(custom(p), list);
  const auto lines = hostTools::entries(log);
  EXPECT_EQ(hostTools::countOf(lines, u"Creation Warning: Attr 'First' error with value'a"), 1);
  EXPECT_EQ(hostTools::countOf(lines, u"Source=Property Mapping"), 1);
  _variant_t missing;
  // The raw_ form returns the HRESULT, whereas the plain Item wrapper would throw a _com_error for
  // the missing property.
  EXPECT_TRUE(FAILED(custom(p).raw_Item(&missing, u"First")));
  EXPECT_EQ(text(PropertyPtr(custom(p).Item(u"Second")).Value()), u"b");
}

TEST_F(DocProps, WithoutCustomSetTheMapIsStillWrittenAfterOneWarning) {
  hostFixtureC fx;
  hostPartKit::partS p(fx);
  treeC tree(options(pair("Design Tracking Properties", str("Vendor", "KORV"))));
  mDocumentCreationOptionsC opts(tree.node(), 0);
  // The fault hits only the first lookup, the one for the custom set, so the ident has nowhere to
  // go. Later lookups work, both for the map and for the checks below.
  fx.host().faults().add("PropertySets.Item#1=E_INVALIDARG \"no such set\"");
  commtest::LogCapture log;
  addInvProperties(opts, digits(20), p.doc.PropertySets());
  EXPECT_EQ(hostTools::countOf(hostTools::entries(log), u"Source=Add properties"), 1);
  EXPECT_FALSE(hasIdentProperty(p.doc));
  PropertySetPtr tracking(p.doc.PropertySets().Item(u"Design Tracking Properties"));
  EXPECT_EQ(text(PropertyPtr(tracking.Item(u"Vendor")).Value()), u"KORV");
}

// -2147483648 is the smallest 32-bit integer and still fits, while 2147483648 is one above the
// largest. NaN and infinity must be sorted out before any conversion, since casting them to an
// integer is undefined in C++.
TEST_F(DocProps, NumbersBecomeIntegersOnlyWhenTheyAreWhole32BitValues) {
  const struct {
    double x;
    VARTYPE vt;
  } cases[] = {{12.0, VT_I4}, {12.5, VT_R8}, {-2147483648.0, VT_I4}, {2147483648.0, VT_R8},
               {-0.5, VT_R8}, {std::nan(""), VT_R8}, {HUGE_VAL, VT_R8}};
  for (const auto& c : cases) EXPECT_EQ(makeNumberVariant(c.x).vt, c.vt) << c.x;
}

TEST_F(DocProps, AnEqualValueIsNotWrittenAgainAndAChangedOneIs) {
  hostFixtureC fx;
  hostPartKit::partS p(fx);
  // Counts the assignments to a Value property in the whole call log. The log is not cleared
  // between calls, so the results are running totals.
  auto puts = [&] {
    int n = 0;
    for (const hostCallEntryS& e : fx.host().callLog().entries())
      n += (e.member == "Value" && (e.kind & DISPATCH_PROPERTYPUT)) ? 1 : 0;
    return n;
  };
  const _bstr_t name(u"Length");
  ASSERT_TRUE(addInvProperty(name, makeNumberVariant(12.0), custom(p)));
  // The first call creates the property with its value passed to Add, and the second finds an
  // equal value. Neither assigns Value, yet both report success.
  ASSERT_TRUE(addInvProperty(name, makeNumberVariant(12.0), custom(p)));
  EXPECT_EQ(puts(), 0);
  addInvProperty(name, makeNumberVariant(12.5), custom(p));
  EXPECT_EQ(puts(), 1);
  const _variant_t now = PropertyPtr(custom(p).Item(u"Length")).Value();
  EXPECT_EQ(now.vt, VT_R8);
  EXPECT_EQ(static_cast<double>(now), 12.5);
}

TEST_F(DocProps, UserParametersAndFeatureValuesAreReadWithoutFailing) {
  hostFixtureC fx;
  hostPartKit::partS p(fx);
  p.def.Parameters().UserParameters().AddByValue(u"Len", 2.5, u"mm");
  EXPECT_TRUE(hasUserParameter(p.def, mzComStringC("Len")));
  EXPECT_FALSE(hasUserParameter(p.def, mzComStringC("Width")));
  // An empty definition pointer must give false and not a COM error.
  EXPECT_FALSE(hasUserParameter(PartComponentDefinitionPtr(), mzComStringC("Len")));
  treeC partTree("PART { }");
  invPartC part(partTree.node());
  // hasParameter looks in the definition assigned here by hand, since this part was never built
  // from its tree.
  part.componentDefinition = p.def;
  EXPECT_TRUE(part.hasParameter(mzComStringC("Len")));

  treeC tree("DRILLING { CONIC { 1 } }");
  m3dFeatGenC drilling(tree.node(), 0);
  int32_t found = 0;
  EXPECT_EQ(getConicFlag(drilling, found), 1);
  EXPECT_EQ(found, 1);
  // A missing angle also reads as 0.0, so only found tells it apart from a real zero. Each call
  // sets found anew, here from 1 back to 0.
  EXPECT_EQ(getSinkAngle(drilling, found), 0.0);
  EXPECT_EQ(found, 0);
  EXPECT_TRUE(drilling.findChild(mzComStringC("SINKANGLE")));  // left empty in the tree
}

TEST_F(DocProps, IdentPropertyOnlyInPartsAndAssemblies) {
  hostFixtureC fx;
  ApplicationPtr app = fx.application();
  DocumentPtr drawing = app.Documents().Add(12292, u"", true);
  EXPECT_FALSE(hasIdentProperty(drawing));
  DocumentPtr assembly = app.Documents().Add(12291, u"", true);
  EXPECT_FALSE(hasIdentProperty(assembly));
  // Add takes the value first and the name second. The content "x" is arbitrary, as the property's
  // presence in the custom set is what counts.
  PropertySetPtr(assembly.PropertySets().Item(kCustom)).Add(u"x", u"KORV_IDENT_0");
  EXPECT_TRUE(hasIdentProperty(assembly));
}

TEST_F(DocProps, CustomVariablesAreFoundInAnyLetterCaseAndDmOnlyExactly) {
  // "Length" appears first under another set with the value 1, and must be passed over in favour
  // of the 25 in the custom set. That set's key occurs twice, and variables from both entries have
  // to be found.
  treeC tree(options(pair("Other", var("Length", "1", 0, "DM")) +
                     pair("{D5CDD505-2E9C-101B-9397-08002B2CF9AE}", var("Width", "2", 0, "dm")) +
                     pair("{D5CDD505-2E9C-101B-9397-08002B2CF9AE}", var("Length", "25", 0, "DM"))));
  mDocumentCreationOptionsC opts(tree.node(), 0);
  EXPECT_EQ(findCustomPropertyVar(opts, mzComStringC("LENGTH")).getValue(), mzComStringC("25"));
  // A variable that is not found comes back as a wrapper without a node, so callers test getNode
  // before using the value.
  EXPECT_FALSE(findCustomPropertyVar(opts, mzComStringC("Depth")).getNode());
  EXPECT_TRUE(isDMVariable(opts, mzComStringC("length")));
  // "Width" is found, but its type is "dm" in lower case: letter case is ignored for the name and
  // not for the type.
  EXPECT_FALSE(isDMVariable(opts, mzComStringC("Width")));
  EXPECT_FALSE(isDMVariable(opts, mzComStringC("Depth")));
}

}  // namespace
