// Parameter expressions: a recursive-descent evaluator over quantities with dimensions.
#include "platform/inventor/kernel/expr.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <numbers>

namespace {

// Reads text such as "15 mm + width / 2" into a number in database units and writes such numbers
// back as text. A parser made for one call walks the text once by recursive descent, carrying a
// value with its length and angle powers and a flag for numbers that have no unit yet. Evaluation
// asks the caller's lookup for each name, settles the default unit last and then checks the
// dimension against the wanted kind. Collecting names runs the same parser without a lookup and
// drops the value. The unit table serves both suffixes and the check of parameter names.
struct unitS {
  const char* name;
  double factor;  // database units per unit
  int lengthPower;
  int anglePower;
};

// A name added here also stops being a valid parameter name, because hostIsParameterName refuses
// whatever findUnit knows. Matching ignores case, so "M" is metres just as "m" is.
constexpr unitS kUnits[] = {
    {"mm", 0.1, 1, 0},  {"cm", 1.0, 1, 0}, {"m", 100.0, 1, 0},
    {"in", 2.54, 1, 0}, {"ft", 30.48, 1, 0},
    {"deg", std::numbers::pi / 180.0, 0, 1}, {"rad", 1.0, 0, 1},
    {"ul", 1.0, 0, 0},
    // Spellings assembly constraint offsets and limits arrive in.
    {"inch", 2.54, 1, 0}, {"grd", std::numbers::pi / 180.0, 0, 1},
};

bool equalsNoCase(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

const unitS* findUnit(std::string_view name) noexcept {
  for (const unitS& u : kUnits)
    if (equalsNoCase(name, u.name)) return &u;
  return nullptr;
}

// The cast matters: the cctype functions are undefined for a negative char, which a non-ASCII byte
// can be.
bool isNameStart(char c) noexcept { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isNameChar(char c) noexcept { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// A quantity during evaluation; `bare` marks a plain number that still takes a default unit.
struct valueS {
  hostQuantityS q;
  bool bare = false;
};

// Binding strength follows the call chain: sum calls product, product calls unary, unary calls
// primary, and a parenthesis goes back to sum. Each step reads from m_pos and leaves it after what
// it took. A false return means m_error is set and the output value must not be used.
class parserC {
 public:
  parserC(std::string_view text, const hostDocUnitsS& units, const hostParameterLookupT* lookup)
      : m_text(text), m_units(units), m_lookup(lookup) {}

  bool parse(valueS& out) {
    skip();
    if (peek() == '=') {
      ++m_pos;
    }
    if (!sum(out)) return false;
    skip();
    // Whatever the grammar could not take ends here, such as the 'x' of "2 x", where an operator
    // is missing.
    if (m_pos != m_text.size()) return fail("unexpected '" + std::string(1, m_text[m_pos]) + "'");
    return true;
  }

  const std::string& error() const noexcept { return m_error; }
  std::vector<std::string>& names() noexcept { return m_names; }

 private:
  char peek() const noexcept { return m_pos < m_text.size() ? m_text[m_pos] : '\0'; }
  void skip() noexcept {
    while (m_pos < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_pos]))) ++m_pos;
  }
  bool fail(const std::string& why) {
    // The first failure is kept, with a position that counts from 1.
    if (m_error.empty()) m_error = why + " at position " + std::to_string(m_pos + 1);
    return false;
  }

  // A bare number takes the default unit of the dimension it meets in a sum.
  void adopt(valueS& bare, const valueS& other) const {
    // Two bare numbers stay bare, so "2 + 3" takes its unit later, as a whole.
    if (!bare.bare || other.bare) return;
    if (other.q.lengthPower == 1 && other.q.anglePower == 0) {
      // In a millimetre document "15 mm + 2" turns the 2 into 0.2 cm, giving 1.7 cm.
      bare.q.value *= hostLengthUnitFactor(m_units.lengthUnit);
      bare.q.lengthPower = 1;
    } else if (other.q.anglePower == 1 && other.q.lengthPower == 0) {
      if (m_units.angleInDegrees) bare.q.value *= std::numbers::pi / 180.0;
      bare.q.anglePower = 1;
    }
    // Beside a value of another dimension, such as "2 ul" or an area, the number stays unitless
    // and can no longer take a default unit.
    bare.bare = false;
  }

  bool sum(valueS& out) {
    if (!product(out)) return false;
    for (;;) {
      skip();
      const char op = peek();
      if (op != '+' && op != '-') return true;
      ++m_pos;
      valueS rhs;
      if (!product(rhs)) return false;
      // At most one of the two calls changes anything, so either side may be the bare one.
      adopt(out, rhs);
      adopt(rhs, out);
      // Without a lookup the dimension of a name is unknown, so a mismatch proves nothing and is
      // let through.
      if (m_lookup && (out.q.lengthPower != rhs.q.lengthPower || out.q.anglePower != rhs.q.anglePower))
        return fail("units do not match");
      out.q.value = op == '+' ? out.q.value + rhs.q.value : out.q.value - rhs.q.value;
      out.bare = out.bare && rhs.bare;
    }
  }

  bool product(valueS& out) {
    if (!unary(out)) return false;
    for (;;) {
      skip();
      const char op = peek();
      if (op != '*' && op != '/') return true;
      ++m_pos;
      valueS rhs;
      if (!unary(rhs)) return false;
      if (op == '*') {
        // Powers may pass through other dimensions on the way: "10 mm * 10 mm / 5 mm" is 1 * 1 /
        // 0.5 = 2 cm with length power 1, which fits a length.
        out.q.value *= rhs.q.value;
        out.q.lengthPower += rhs.q.lengthPower;
        out.q.anglePower += rhs.q.anglePower;
      } else {
        if (rhs.q.value == 0.0) return fail("division by zero");
        out.q.value /= rhs.q.value;
        out.q.lengthPower -= rhs.q.lengthPower;
        out.q.anglePower -= rhs.q.anglePower;
      }
      out.bare = out.bare && rhs.bare;
    }
  }

  bool unary(valueS& out) {
    skip();
    if (peek() == '-' || peek() == '+') {
      const bool negate = peek() == '-';
      ++m_pos;
      if (!unary(out)) return false;
      // The operand already includes its unit suffix, so "-10 grd" negates the converted angle.
      // The recursion also accepts repeated signs, as in "--5".
      if (negate) out.q.value = -out.q.value;
      return true;
    }
    return primary(out);
  }

  // A unit name directly after a number or a closing parenthesis applies to it.
  bool unitSuffix(valueS& v) {
    skip();
    const size_t start = m_pos;
    size_t end = start;
    while (end < m_text.size() && isNameChar(m_text[end])) ++end;
    if (end == start) return true;
    const unitS* u = findUnit(m_text.substr(start, end - start));
    if (!u) return true;  // a name: the caller reports the missing operator
    // "(5 mm) cm" fails here, since its parenthesis already carries a length.
    if (!v.bare) return fail("a unit after a value that has one");
    m_pos = end;
    // "(2 + 3) mm" arrives as a bare 5 and becomes 5 * 0.1 = 0.5 cm.
    v.q.value *= u->factor;
    v.q.lengthPower += u->lengthPower;
    v.q.anglePower += u->anglePower;
    v.bare = false;
    return true;
  }

  bool primary(valueS& out) {
    skip();
    const char c = peek();
    if (c == '(') {
      ++m_pos;
      if (!sum(out)) return false;
      skip();
      if (peek() != ')') return fail("missing ')'");
      ++m_pos;
      return unitSuffix(out);
    }
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') {
      const char* first = m_text.data() + m_pos;
      const char* last = m_text.data() + m_text.size();
      double v = 0.0;
      // from_chars ignores the locale, so the decimal separator is always a point, and it accepts
      // exponents such as "1e3". A number out of range is reported through ec.
      const auto [ptr, ec] = std::from_chars(first, last, v);
      if (ec != std::errc() || !std::isfinite(v)) return fail("bad number");
      m_pos += static_cast<size_t>(ptr - first);
      out = valueS{{v, 0, 0}, true};
      return unitSuffix(out);
    }
    if (isNameStart(c)) {
      const size_t start = m_pos;
      while (m_pos < m_text.size() && isNameChar(m_text[m_pos])) ++m_pos;
      const std::string_view name = m_text.substr(start, m_pos - start);
      // Names are recorded in reading order, repeats included, and before the lookup.
      m_names.emplace_back(name);
      if (!m_lookup) {
        // The value only keeps the parse going. It is not bare, as a real parameter would not be.
        out = valueS{{1.0, 0, 0}, false};
        return true;
      }
      const std::optional<hostQuantityS> q = (*m_lookup) ? (*m_lookup)(name) : std::nullopt;
      if (!q) {
        // Moves back so that the reported position is the start of the name.
        m_pos = start;
        return fail("unknown parameter '" + std::string(name) + "'");
      }
      out = valueS{*q, false};
      // No suffix is read after a name, so "width mm" fails at the 'm'.
      return true;
    }
    if (c == '\0') return fail("unexpected end");
    return fail("unexpected '" + std::string(1, c) + "'");
  }

  std::string_view m_text;
  size_t m_pos = 0;
  // Held by reference, like the text and the lookup, so the caller's objects must outlive the
  // parser.
  const hostDocUnitsS& m_units;
  const hostParameterLookupT* m_lookup;  // null: names are only collected
  std::vector<std::string> m_names;
  std::string m_error;
};

}  // namespace

double hostLengthUnitFactor(int32_t lengthUnit) noexcept {
  switch (lengthUnit) {
    case hostUnitCentimeter: return 1.0;
    case hostUnitMillimeter: return 0.1;
    case hostUnitMeter: return 100.0;
    case hostUnitFoot: return 30.48;
    case hostUnitInch: return 2.54;
    // Zero marks an unknown unit; callers test for it before they multiply or divide.
    default: return 0.0;
  }
}

const char* hostLengthUnitName(int32_t lengthUnit) noexcept {
  switch (lengthUnit) {
    case hostUnitCentimeter: return "cm";
    case hostUnitMillimeter: return "mm";
    case hostUnitMeter: return "m";
    case hostUnitFoot: return "ft";
    case hostUnitInch: return "in";
    default: return "";
  }
}

hostResultT<hostExpressionS> hostEvaluateExpression(std::string_view text, hostUnitKindE kind,
                                                    const hostDocUnitsS& units,
                                                    const hostParameterLookupT& lookup) {
  using resultT = hostResultT<hostExpressionS>;
  if (hostLengthUnitFactor(units.lengthUnit) == 0.0)
    return resultT::failure(hostStatusE::invalidArgument, "unknown document length unit");
  parserC parser(text, units, &lookup);
  valueS v;
  if (!parser.parse(v)) return resultT::failure(hostStatusE::invalidArgument, parser.error());
  // Still bare means no unit appeared anywhere: "15" as a length in a millimetre document becomes
  // 1.5 cm, and "90" as an angle in degrees becomes pi / 2. For other kinds the number stays as it
  // is.
  if (v.bare) {
    if (kind == hostUnitKindE::length) {
      v.q.value *= hostLengthUnitFactor(units.lengthUnit);
      v.q.lengthPower = 1;
    } else if (kind == hostUnitKindE::angle) {
      if (units.angleInDegrees) v.q.value *= std::numbers::pi / 180.0;
      v.q.anglePower = 1;
    }
  }
  const int wantLength = kind == hostUnitKindE::length ? 1 : 0;
  const int wantAngle = kind == hostUnitKindE::angle ? 1 : 0;
  // An explicit "2 ul" is refused for a length: it is not bare, so it took no default unit above.
  if (v.q.lengthPower != wantLength || v.q.anglePower != wantAngle)
    return resultT::failure(hostStatusE::invalidArgument, "the expression's units do not fit the parameter");
  // Finite literals can still overflow when combined, as in "1e300 * 1e300".
  if (!std::isfinite(v.q.value)) return resultT::failure(hostStatusE::invalidArgument, "the value is not finite");
  return resultT::success(hostExpressionS{v.q.value, std::move(parser.names())});
}

std::vector<std::string> hostExpressionNames(std::string_view text) {
  hostDocUnitsS units;
  parserC parser(text, units, nullptr);
  valueS v;
  // Text that does not parse gives an empty list, the same answer as text without names.
  if (!parser.parse(v)) return {};
  return std::move(parser.names());
}

std::string hostShortestNumber(double value) {
  char buf[64];
  // Without a precision, to_chars writes the shortest digits that read back as the same double; 64
  // characters are ample for that.
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

std::string hostFormatExpression(double value, hostUnitKindE kind, const hostDocUnitsS& units) {
  double shown = value;
  const char* unit = "ul";
  if (kind == hostUnitKindE::length) {
    const double f = hostLengthUnitFactor(units.lengthUnit);
    // With an unknown document unit the value is written unconverted in cm, which is already its
    // database unit.
    if (f != 0.0) {
      // The reverse of the parser's scaling: 1.5 cm in a millimetre document is 1.5 / 0.1, shown
      // as "15 mm".
      shown = value / f;
      unit = hostLengthUnitName(units.lengthUnit);
    } else {
      unit = "cm";
    }
  } else if (kind == hostUnitKindE::angle) {
    if (units.angleInDegrees) {
      shown = value * 180.0 / std::numbers::pi;
      unit = "deg";
    } else {
      unit = "rad";
    }
  }
  // The unit is written out, so the text keeps its meaning if it is later read under other
  // document units.
  return hostShortestNumber(shown) + " " + unit;
}

bool hostIsParameterName(std::string_view name) noexcept {
  if (name.empty() || !isNameStart(name[0])) return false;
  for (char c : name)
    if (!isNameChar(c)) return false;
  // A parameter called "mm" would be ambiguous, since after a number the parser takes that word as
  // a unit.
  return findUnit(name) == nullptr;
}
