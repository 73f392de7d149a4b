// Adjustable parts against a running host: an extrusion's length follows a user parameter named
// after the catalogue variable, read back from the saved part's parameters and geometry; the
// cases that leave the dimension fixed; failures reported to the caller.
#include <cmath>
#include <optional>
#include <string>

#include "ifaces/inventor/libs/geomcore/invpart3d.h"
#include "ifaces/inventor/libs/geomcore/tests/host/hosttools.h"

using namespace inventor;

namespace {

using hostPartKit::partS;

// Builds a small box in the host, lets the part builder tie its extrusion distance to a catalogue
// variable, then saves the part and inspects the file. A case starts from the defaults of
// partTextS and changes only the fields it is about; runS turns the text into a meta tree, a host
// part and a builder that work on the same extrusion. check() has to run before save(), because
// the expectations read the saved file. An untied distance shows as no user parameter and the
// built volume of 2 cm³.
class Adjustable : public ::testing::Test {
 protected:
  void SetUp() override { hostTools::useEngine(); }
};

// The defaults describe a part that does become adjustable: the option is "1", the expression is
// just the variable's name, that name is the single dependency and the type is "DM".
struct partTextS {
  std::string adjustable = "1";  // the option's value; empty: no option
  std::string expression = "Length";
  // Carries its own quotes, so that a case can list several names, as in "\"Length\" \"Width\"".
  std::string depends = "\"Length\"";
  std::string variable = "Length";
  std::string value = "25";
  std::string unit = "MM";
  std::string type = "DM";

  std::string text() const {
    // An empty value drops the whole option block, which tests a missing option apart from one set
    // to "0".
    const std::string setting =
        adjustable.empty() ? "" : "CREAOPTSETS { CREAOPTSET { KEY { \"adjustable\" } VAL { \"" + adjustable + "\" } } } ";
    return "PART { BASE { NAME { \"Base\" } TYP { \"EXTRUDE\" } PARAM { 1 0 0 } } "
           "PARTEXPR { PARTEXPRREFS { PARTEXPRREF { EXPR { \"" + expression + "\" } PARTEXPRREFDEP { " + depends +
           " } } } } "
           "CREAOPTS { " + setting +
           "CREAOPTATTRMAP { PAIR { CREAOPTATTRMAPKEY { \"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}\" } EXTATTRLIST { "
           "EXTATTRVAR { NAME { \"" + variable + "\" } VALUE { \"" + value + "\" } DATATYPE { 0 } TYPE { \"" + type +
           "\" } UNIT { \"" + unit + "\" } } } } } } }";
  }
};

// A 2 cm × 1 cm rectangle extruded by 1 cm, and the builder of the meta part whose expression
// points at the extrusion's distance.
struct runS {
  // The order of these members matters: p is constructed from fx and builder from the node of
  // tree. Destruction runs in reverse, so the builder goes before its tree and the part before its
  // host.
  hostFixtureC fx;
  partS p{fx};
  hostTools::treeC tree;
  invPartC builder;
  PartFeaturePtr feature;

  explicit runS(const partTextS& text) : tree(text.text()), builder(tree.node()) {
    builder.partDocument = p.doc;
    builder.componentDefinition = p.def;
    feature = p.extrude(p.rectangle(p.plane(3), 0, 0, 2, 1), 1.0);
    m3dFeatExtrudeC view = extrusion();
    // extrusion() makes a new view of the same BASE node on each call, so the target set here is
    // still in the tree when check() takes its own view.
    m3dPartExprRefC ref = builder.getPartExpr().getRefs().getExprRef(0);
    ref.getReference().setTarget(view.getParam().getFirstValue().getNode());
  }
  m3dFeatExtrudeC extrusion() { return m3dFeatExtrudeC(metaObjectC(tree.node(), 0).findChild(mzComStringC("BASE")), 0); }
  bool check() {
    m3dFeatExtrudeC view = extrusion();
    return builder.checkAndMakeAdjustable(view, feature);
  }
  // A file that cannot be read back is recorded as a failure and gives an empty result, so callers
  // assert on it before they use it.
  std::optional<savedDocC> save(const std::string& name) {
    p.doc.SaveAs(fx.target(name).u16string(), false);
    savedDocC saved(fx.target(name));
    EXPECT_TRUE(saved.ok()) << saved.error();
    if (!saved.ok()) return std::nullopt;
    return saved;
  }
};

// The pointer leads into `saved` and is valid only as long as that object; null when no parameter
// has the name.
const hostSavedParameterS* parameterNamed(const savedDocC& saved, const std::string& name) {
  for (const hostSavedParameterS& p : saved.doc().parameters)
    if (p.name == name) return &p;
  return nullptr;
}
// The saved parameter of the extrusion's distance (the one model parameter of length).
const hostSavedParameterS* distance(const savedDocC& saved) {
  for (const hostSavedParameterS& p : saved.doc().parameters)
    if (!p.user && p.kind == "length") return &p;
  return nullptr;
}
int userParameters(const savedDocC& saved) {
  int n = 0;
  for (const hostSavedParameterS& p : saved.doc().parameters) n += p.user ? 1 : 0;
  return n;
}

TEST_F(Adjustable, TheDistanceFollowsAUserParameterOfTheVariable) {
  const struct {
    std::string unit, value;
    double cm;
    int32_t unitCode;
  } cases[] = {{"MM", "25", 2.5, 11269}, {"inch", "2", 5.08, 11272}};
  for (const auto& c : cases) {
    partTextS text = partTextS{};
    text.unit = c.unit;
    text.value = c.value;
    runS run(text);
    EXPECT_TRUE(run.check()) << c.unit;
    const auto saved = run.save("Adjustable.ipt");
    ASSERT_TRUE(saved);
    const hostSavedParameterS* length = parameterNamed(*saved, "Length");
    ASSERT_TRUE(length) << c.unit;
    EXPECT_TRUE(length->user);
    EXPECT_NEAR(length->value, c.cm, 1e-12) << c.unit;  // 25 mm = 2.5 cm; 2 inch = 5.08 cm
    EXPECT_EQ(length->unit, c.unitCode) << c.unit;      // the unit text lower-cased: "mm", "inch"
    EXPECT_TRUE(length->exposed);
    ASSERT_TRUE(distance(*saved));
    EXPECT_EQ(distance(*saved)->expression, "= Length") << c.unit;
    // The solid follows: 2 cm × 1 cm × the parameter's length.
    ASSERT_TRUE(saved->geometry());
    // 5 cm³ for 25 mm and 10.16 cm³ for 2 inch: the host has recomputed the solid and not merely
    // stored the expression.
    EXPECT_NEAR(saved->geometry()->volume, 2.0 * c.cm, 1e-9) << c.unit;
  }
}

TEST_F(Adjustable, AnExistingParameterIsTiedAndNotAddedAgain) {
  runS run(partTextS{});
  // The host takes the number in its internal cm whatever the unit text, so this is 3 cm. It
  // differs from the 2.5 cm of the catalogue value, which shows below that the existing value is
  // kept.
  run.p.def.Parameters().UserParameters().AddByValue(u"Length", 3.0, u"mm");
  EXPECT_TRUE(run.check());
  const auto saved = run.save("Existing.ipt");
  ASSERT_TRUE(saved);
  EXPECT_EQ(userParameters(*saved), 1);
  EXPECT_NEAR(parameterNamed(*saved, "Length")->value, 3.0, 1e-12);
  EXPECT_EQ(distance(*saved)->expression, "= Length");
  EXPECT_NEAR(saved->geometry()->volume, 6.0, 1e-9);  // 2 × 1 × 3
}

TEST_F(Adjustable, TheDimensionStaysFixedUnlessTheValueIsABareDmVariable) {
  const auto with = [](auto change) {
    partTextS t = partTextS{};
    change(t);
    return t;
  };
  // Each entry breaks one condition for tying the dimension. The last one shows that the type is
  // compared with regard to case: "dm" is not "DM".
  const struct {
    const char* what;
    partTextS text;
  } cases[] = {
      {"option missing", with([](partTextS& t) { t.adjustable.clear(); })},
      {"option 0", with([](partTextS& t) { t.adjustable = "0"; })},
      {"two variables", with([](partTextS& t) { t.expression = "Length + Width"; t.depends = "\"Length\" \"Width\""; })},
      {"not the bare name", with([](partTextS& t) { t.expression = "Length*2"; })},
      {"not a DM variable", with([](partTextS& t) { t.type = "dm"; })},
  };
  for (const auto& c : cases) {
    runS run(c.text);
    // Staying fixed is a regular outcome and returns true, in contrast to the failures of the next
    // test.
    EXPECT_TRUE(run.check()) << c.what;
    const auto saved = run.save("Fixed.ipt");
    ASSERT_TRUE(saved);
    EXPECT_EQ(userParameters(*saved), 0) << c.what;
    ASSERT_TRUE(distance(*saved));
    // Searching backwards from position 0 can match only at the start, so the result is 0 for "=
    // Length" and npos for a plain value.
    EXPECT_NE(distance(*saved)->expression.rfind("=", 0), 0u) << c.what;  // no driving text
    EXPECT_NEAR(saved->geometry()->volume, 2.0, 1e-9) << c.what;  // 2 × 1 × 1 as built
  }
}

TEST_F(Adjustable, AFailureReachesTheCallerAndLeavesTheDimensionFixed) {
  const auto with = [](auto change) {
    partTextS t = partTextS{};
    change(t);
    return t;
  };
  const std::u16string collision =
      u"Creation Warning: L\u00e4ngenparameter kann nicht angelegt werden, weil der Name mit einer Einheit kollidiert";
  // Expression, variable and dependency change together in the name cases. If only one did, the
  // expression would no longer be the bare variable, and the part would be left fixed with true
  // before the name was ever tried.
  const struct {
    const char* what;
    partTextS text;
    int collisionWarnings;
  } cases[] = {
      {"unit m", with([](partTextS& t) { t.unit = "m"; }), 0},
      {"name of a unit", with([](partTextS& t) { t.expression = t.variable = "mm"; t.depends = "\"mm\""; }), 1},
      // never handed to the host, where "= Length+1" would be an expression of its own
      {"no parameter name", with([](partTextS& t) { t.expression = t.variable = "Length+1"; t.depends = "\"Length+1\""; }), 0},
  };
  for (const auto& c : cases) {
    runS run(c.text);
    // Created after runS, so that it captures the messages of check() and not those of the setup.
    commtest::LogCapture log;
    EXPECT_FALSE(run.check()) << c.what;
    // Only the clash with a unit name logs this warning; the count of 0 for the other two shows
    // that they fail for a different reason.
    EXPECT_EQ(hostTools::countOf(hostTools::entries(log), collision), c.collisionWarnings) << c.what;
    const auto saved = run.save("Failed.ipt");
    ASSERT_TRUE(saved);
    EXPECT_EQ(userParameters(*saved), 0) << c.what;
    ASSERT_TRUE(distance(*saved));
    EXPECT_NE(distance(*saved)->expression.rfind("=", 0), 0u) << c.what;
    EXPECT_NEAR(saved->geometry()->volume, 2.0, 1e-9) << c.what;
  }
}

TEST_F(Adjustable, ADimensionWhoseTypeCannotBeReadIsSkipped) {
  runS run(partTextS{});
  // Added once the part is built, so the first read of a dimension type that fails is the one
  // check() makes.
  ASSERT_TRUE(run.fx.host().faults().add("FeatureDimension.DimensionType#1=E_FAIL"));
  commtest::LogCapture log;
  // The unreadable dimension is logged and passed over, which still counts as success. It is the
  // only one that could be tied, so no user parameter is created.
  EXPECT_TRUE(run.check());
  EXPECT_EQ(hostTools::countOf(hostTools::entries(log), u"Could not get the type of the dimension"), 1);
  // Removed before saving, so that the fault cannot affect the file the expectations read.
  run.fx.host().faults().clear();
  const auto saved = run.save("Skipped.ipt");
  ASSERT_TRUE(saved);
  EXPECT_EQ(userParameters(*saved), 0);
  EXPECT_NEAR(saved->geometry()->volume, 2.0, 1e-9);
}

}  // namespace
