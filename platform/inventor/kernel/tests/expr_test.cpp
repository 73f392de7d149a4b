// Parameter expressions: units, default units of bare numbers, parameter names, precedence, and
// the errors (unknown names, mismatched units, malformed text), as one table.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/inventor/kernel/expr.h"

namespace {

// Evaluates a table of expression texts, each paired with the unit kind asked for and either an
// expected number or a refusal, through one shared parameter lookup. Expected lengths are in
// centimetres and angles in radians, so "10 mm" gives 1.0 and degree rows are scaled by this
// constant. Two further tests cover what the table cannot: the names and positions reported from a
// text, and the path back from a number to text, which must evaluate to the same number again.
constexpr double kDegree = std::numbers::pi / 180.0;

struct caseS {
  const char* text;
  hostUnitKindE kind;
  bool ok;
  // Compared only when ok is true; the 0 in the error rows is a filler.
  double value;  // database units
};

const caseS kCases[] = {
    {"10 mm", hostUnitKindE::length, true, 1.0},
    {"10", hostUnitKindE::length, true, 1.0},  // document unit: mm
    {"2.5 cm", hostUnitKindE::length, true, 2.5},
    {"1 m + 1 in", hostUnitKindE::length, true, 102.54},
    {"1 ft", hostUnitKindE::length, true, 30.48},
    {"= width / 2", hostUnitKindE::length, true, 2.0},
    {"width * 2 + 10", hostUnitKindE::length, true, 9.0},  // bare 10 in a sum with a length: mm
    {"(width + 1 cm) / 5 ul", hostUnitKindE::length, true, 1.0},
    {"2 * (3 + 4) mm", hostUnitKindE::length, true, 1.4},
    {"-5 deg", hostUnitKindE::angle, true, -5 * kDegree},
    {"90", hostUnitKindE::angle, true, 90 * kDegree},
    {"0.5 rad + 10 deg", hostUnitKindE::angle, true, 0.5 + 10 * kDegree},
    {"3", hostUnitKindE::unitless, true, 3.0},
    {"width / 1 cm", hostUnitKindE::unitless, true, 4.0},
    {"1e2 MM", hostUnitKindE::length, true, 10.0},
    {"0.5 inch", hostUnitKindE::length, true, 1.27},    // as constraint offsets are written
    {"-10 grd", hostUnitKindE::angle, true, -10 * kDegree},  // as constraint limits are written
    // errors
    {"10 deg", hostUnitKindE::length, false, 0},
    {"1 cm + 1 deg", hostUnitKindE::length, false, 0},
    {"width * width", hostUnitKindE::length, false, 0},
    {"height", hostUnitKindE::length, false, 0},
    {"10 mm mm", hostUnitKindE::length, false, 0},
    {"(1 + 2", hostUnitKindE::length, false, 0},
    {"1 / 0", hostUnitKindE::unitless, false, 0},
    {"", hostUnitKindE::length, false, 0},
    {"3 $", hostUnitKindE::length, false, 0},
    {"1e999", hostUnitKindE::length, false, 0},
};

TEST(Expressions, EvaluateTable) {
  const hostDocUnitsS units;  // mm, degrees
  const hostParameterLookupT lookup = [](std::string_view name) -> std::optional<hostQuantityS> {
    // With width at 4 cm, "width * 2 + 10" is 8 cm plus 10 mm, which is 9.0. Other names find
    // nothing, so the "height" row must fail.
    if (name == "width") return hostQuantityS{4.0, 1, 0};
    return std::nullopt;
  };
  for (const caseS& c : kCases) {
    SCOPED_TRACE(c.text);
    const auto r = hostEvaluateExpression(c.text, c.kind, units, lookup);
    // ASSERT leaves the whole test, so the first row with the wrong outcome stops the rows after
    // it.
    ASSERT_EQ(r.ok(), c.ok) << r.message;
    if (c.ok) {
      // The tolerance is relative above 1 and absolute below it: 102.54 may be off by about 1e-10,
      // but 1.0 by only 1e-12.
      EXPECT_NEAR(r.value.value, c.value, 1e-12 * std::max(1.0, std::fabs(c.value)));
    } else {
      EXPECT_EQ(r.status, hostStatusE::invalidArgument);
      EXPECT_FALSE(r.message.empty());
    }
  }
}

TEST(Expressions, NamesAndErrorsNamePositions) {
  // Names come back in order of appearance with repeats kept, and the unit mm is not among them.
  EXPECT_EQ(hostExpressionNames("a + b * 2 mm - a"), (std::vector<std::string>{"a", "b", "a"}));
  EXPECT_TRUE(hostExpressionNames("1 +").empty());
  const auto r = hostEvaluateExpression("1 mm + nope", hostUnitKindE::length, {}, {});
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.message.find("'nope'"), std::string::npos) << r.message;
  // Positions count from one: the n of "nope" is the eighth character.
  EXPECT_NE(r.message.find("position 8"), std::string::npos) << r.message;
}

TEST(Expressions, FormatReadsBackAndNamesCheck) {
  const hostDocUnitsS mm;
  const hostDocUnitsS inch{hostUnitInch, false};
  EXPECT_EQ(hostFormatExpression(1.0, hostUnitKindE::length, mm), "10 mm");
  EXPECT_EQ(hostFormatExpression(2.54, hostUnitKindE::length, inch), "1 in");
  EXPECT_EQ(hostFormatExpression(std::numbers::pi / 2, hostUnitKindE::angle, mm), "90 deg");
  EXPECT_EQ(hostFormatExpression(0.25, hostUnitKindE::angle, inch), "0.25 rad");
  // These values need many digits or a small exponent in mm, so a formatter that rounded to a few
  // digits would fail the near-exact comparison below.
  for (double v : {1.0 / 3.0, 1e-7, 12345.678901234}) {
    const std::string text = hostFormatExpression(v, hostUnitKindE::length, mm);
    const auto back = hostEvaluateExpression(text, hostUnitKindE::length, mm, {});
    ASSERT_TRUE(back.ok()) << text;
    EXPECT_DOUBLE_EQ(back.value.value, v) << text;
  }
  EXPECT_TRUE(hostIsParameterName("d0"));
  EXPECT_TRUE(hostIsParameterName("_Width2"));
  EXPECT_FALSE(hostIsParameterName("2d"));
  // Unit names are refused, as mm inside an expression reads as a unit.
  EXPECT_FALSE(hostIsParameterName("mm"));
  EXPECT_FALSE(hostIsParameterName("a b"));
  EXPECT_FALSE(hostIsParameterName(""));
}

}  // namespace
