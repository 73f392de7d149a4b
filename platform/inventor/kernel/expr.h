#pragma once
// Parameter expressions: "10 mm", "d0 * 2 + 1 cm", "= width / 2", "90 deg", "(a + b) / 3 ul".
//
// Grammar: an optional leading "=", then sums and differences of products and quotients of
// factors; a factor is a number (with an optional unit right after it), a parameter name, a
// parenthesised expression (with an optional unit after it) or a unary sign. Units: mm cm m in ft
// (length), deg rad (angle), ul (unitless), and inch and grd for in and deg. Names are
// case-sensitive; unit names are not.
//
// Values are in database units: centimetres and radians. A bare number takes the document's unit
// of what it is added to, or of the parameter's kind when the whole expression is a bare number
// ("10" in a length parameter of a millimetre document is 1 cm). Adding a length to an angle, or a
// result whose dimension does not match the parameter's kind, is an error. Errors never throw:
// the result's status is invalidArgument with a message naming the position.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/inventor/kernel/codes.h"
#include "platform/inventor/kernel/status.h"

enum class hostUnitKindE { unitless, length, angle };

// The units a document reads bare numbers in.
struct hostDocUnitsS {
  int32_t lengthUnit = hostUnitMillimeter;  // one of the hostUnit* codes
  bool angleInDegrees = true;
};

// Centimetres per document length unit; 0 for an unknown code.
double hostLengthUnitFactor(int32_t lengthUnit) noexcept;
// The unit's name as written in expressions ("mm"); "" for an unknown code.
const char* hostLengthUnitName(int32_t lengthUnit) noexcept;

// A value with its dimension: length and angle powers.
struct hostQuantityS {
  double value = 0.0;
  int lengthPower = 0;
  int anglePower = 0;
};

// Finds a parameter's value by name; nullopt when there is none (the expression is then an error).
using hostParameterLookupT = std::function<std::optional<hostQuantityS>(std::string_view name)>;

struct hostExpressionS {
  double value = 0.0;               // in database units
  std::vector<std::string> names;   // parameter names the expression reads, in order of appearance
};

// Evaluates `text` as the value of a parameter of `kind`.
hostResultT<hostExpressionS> hostEvaluateExpression(std::string_view text, hostUnitKindE kind,
                                                    const hostDocUnitsS& units,
                                                    const hostParameterLookupT& lookup);

// The names an expression reads, without evaluating it; empty when it does not parse.
std::vector<std::string> hostExpressionNames(std::string_view text);

// The shortest text that reads back as the same double ("2.5", "1e-07").
std::string hostShortestNumber(double value);

// The expression text of a database value in document units: "10 mm", "5 deg", "2 ul".
std::string hostFormatExpression(double value, hostUnitKindE kind, const hostDocUnitsS& units);

// True when `name` can name a parameter: a letter or "_", then letters, digits or "_", and not a
// unit name.
bool hostIsParameterName(std::string_view name) noexcept;
