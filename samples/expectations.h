#pragma once
// The expectations file of a sample: what each document its conversion saves must give. Read by
// the sample tests and by the main job's summary check; standard C++ only.
//
// Lines, one statement each; "#" starts a comment, blank lines are skipped:
//   document <file> <type>          starts a document ("part", "assembly", "drawing"); the lines
//                                   after it belong to it
//   volume <expr> [<relative tol>]  cm3
//   box <expr> x6 [<abs tol>]       min x y z, max x y z, cm
//   feature <kind> <n>              features of the save form's kind ("extrude", "revolve", "hole",
//                                   "fillet", "chamfer", "thread", "rectangularPattern", ...)
//   hole <kind> <n>                 holes by kind ("drilled", "counterbore", "countersink"), a
//                                   tapped one as "<kind>-tapped"
//   threads <n>                     threads saved (cosmetic and tapped holes')
//   material <name>                 the part's material
//   faceColours <n>                 faces with an appearance of their own
//   occurrences <n>                 assembly occurrences
//   constraint <kind> <n>           assembly constraints by kind ("mate", "flush", "angle", "insert")
//   rows <n>                        rows of a table-driven part's table
//   symbols <n>                     a drawing's sketched symbol definitions
//   shapes <kind> <n>               shapes of a kind in them all ("lines", "arcs", "circles",
//                                   "ellipses", "splines", "textBoxes")
//   cut <target> <result>           (whole sample) after the conversion, the assembly's negative
//                                   member is cut into the saved part <target> at the member's
//                                   placement, as a placement does, and the part saved as <result>;
//                                   a later "document <result>" says what it must give
// An <expr> is a number or an arithmetic expression without blanks of numbers, "pi", + - * / and
// parentheses, so that a value stands as it was derived ("384-3+0.75*pi").
#include <cctype>
#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace korvSamples {

struct documentExpectS {
  std::string file, type;
  std::optional<double> volume;
  double volumeTolerance = 1e-9;  // relative
  std::optional<std::vector<double>> box;
  double boxTolerance = 1e-9;  // absolute, cm
  std::map<std::string, int> features, holes, constraints, shapes;
  std::optional<int> threads, faceColours, occurrences, rows, symbols;
  std::optional<std::string> material;
};

struct cutS {
  std::string target, result;
};

struct sampleExpectS {
  std::vector<documentExpectS> documents;
  std::vector<cutS> cuts;
};

// Evaluates an expression of numbers, "pi", + - * / and parentheses; none for anything else.
class exprC {
 public:
  static std::optional<double> eval(const std::string& text) {
    exprC e(text);
    const std::optional<double> v = e.sum();
    if (!v || e.m_at != text.size() || !std::isfinite(*v)) return std::nullopt;
    return v;
  }

 private:
  explicit exprC(const std::string& t) : m_t(t) {}
  std::optional<double> sum() {
    std::optional<double> v = product();
    while (v && m_at < m_t.size() && (m_t[m_at] == '+' || m_t[m_at] == '-')) {
      const char op = m_t[m_at++];
      const std::optional<double> r = product();
      if (!r) return std::nullopt;
      v = op == '+' ? *v + *r : *v - *r;
    }
    return v;
  }
  std::optional<double> product() {
    std::optional<double> v = factor();
    while (v && m_at < m_t.size() && (m_t[m_at] == '*' || m_t[m_at] == '/')) {
      const char op = m_t[m_at++];
      const std::optional<double> r = factor();
      if (!r) return std::nullopt;
      v = op == '*' ? *v * *r : *v / *r;
    }
    return v;
  }
  std::optional<double> factor() {
    if (m_at >= m_t.size() || ++m_depth > 64) return std::nullopt;
    std::optional<double> v;
    if (m_t[m_at] == '-') {
      ++m_at;
      v = factor();
      if (v) v = -*v;
    } else if (m_t[m_at] == '(') {
      ++m_at;
      v = sum();
      if (!v || m_at >= m_t.size() || m_t[m_at] != ')') return std::nullopt;
      ++m_at;
    } else if (m_t.compare(m_at, 2, "pi") == 0) {
      m_at += 2;
      v = 3.141592653589793;
    } else {
      const size_t begin = m_at;
      while (m_at < m_t.size() && (std::isdigit(static_cast<unsigned char>(m_t[m_at])) || m_t[m_at] == '.')) ++m_at;
      if (m_at < m_t.size() && (m_t[m_at] == 'e' || m_t[m_at] == 'E')) {
        ++m_at;
        if (m_at < m_t.size() && (m_t[m_at] == '-' || m_t[m_at] == '+')) ++m_at;
        while (m_at < m_t.size() && std::isdigit(static_cast<unsigned char>(m_t[m_at]))) ++m_at;
      }
      if (m_at == begin) return std::nullopt;
      try {
        size_t used = 0;
        const std::string number = m_t.substr(begin, m_at - begin);
        v = std::stod(number, &used);
        if (used != number.size()) return std::nullopt;
      } catch (...) {
        return std::nullopt;
      }
    }
    --m_depth;
    return v;
  }
  const std::string& m_t;
  size_t m_at = 0;
  int m_depth = 0;
};

// Reads an expectations text; none with `error` ("line n: why") for a line it does not understand.
inline std::optional<sampleExpectS> parseExpectations(const std::string& text, std::string* error = nullptr) {
  sampleExpectS out;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& why) -> std::optional<sampleExpectS> {
    if (error) *error = "line " + std::to_string(number) + ": " + why;
    return std::nullopt;
  };
  while (std::getline(lines, line)) {
    ++number;
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string s; words >> s;) w.push_back(s);
    if (w.empty()) continue;
    const std::string& key = w[0];
    auto count = [&](size_t at) -> std::optional<int> {
      if (at >= w.size()) return std::nullopt;
      const std::optional<double> v = exprC::eval(w[at]);
      if (!v || *v < 0 || *v != std::floor(*v) || *v > 1e6) return std::nullopt;
      return static_cast<int>(*v);
    };
    if (key == "cut") {
      if (w.size() != 3) return fail("cut takes a target and a result");
      out.cuts.push_back({w[1], w[2]});
      continue;
    }
    if (key == "document") {
      if (w.size() != 3) return fail("document takes a file and a type");
      if (w[2] != "part" && w[2] != "assembly" && w[2] != "drawing") return fail("unknown type " + w[2]);
      out.documents.push_back({});
      out.documents.back().file = w[1];
      out.documents.back().type = w[2];
      continue;
    }
    if (out.documents.empty()) return fail(key + " before the first document");
    documentExpectS& d = out.documents.back();
    if (key == "volume") {
      if (w.size() < 2 || w.size() > 3) return fail("volume takes a value and a tolerance");
      d.volume = exprC::eval(w[1]);
      if (!d.volume) return fail("not a value: " + w[1]);
      if (w.size() == 3) {
        const auto t = exprC::eval(w[2]);
        if (!t || !(*t > 0)) return fail("not a tolerance: " + w[2]);
        d.volumeTolerance = *t;
      }
    } else if (key == "box") {
      if (w.size() < 7 || w.size() > 8) return fail("box takes six values and a tolerance");
      std::vector<double> b;
      for (size_t i = 1; i < 7; ++i) {
        const auto v = exprC::eval(w[i]);
        if (!v) return fail("not a value: " + w[i]);
        b.push_back(*v);
      }
      d.box = b;
      if (w.size() == 8) {
        const auto t = exprC::eval(w[7]);
        if (!t || !(*t > 0)) return fail("not a tolerance: " + w[7]);
        d.boxTolerance = *t;
      }
    } else if (key == "feature" || key == "hole" || key == "constraint" || key == "shapes") {
      const auto n = count(2);
      if (w.size() != 3 || !n) return fail(key + " takes a kind and a count");
      (key == "feature" ? d.features : key == "hole" ? d.holes : key == "constraint" ? d.constraints : d.shapes)[w[1]] = *n;
    } else if (key == "material") {
      if (w.size() != 2) return fail("material takes a name");
      d.material = w[1];
    } else if (key == "threads" || key == "faceColours" || key == "occurrences" || key == "rows" || key == "symbols") {
      const auto n = count(1);
      if (w.size() != 2 || !n) return fail(key + " takes a count");
      (key == "threads"       ? d.threads
       : key == "faceColours" ? d.faceColours
       : key == "occurrences" ? d.occurrences
       : key == "rows"        ? d.rows
                              : d.symbols) = n;
    } else {
      return fail("unknown statement " + key);
    }
  }
  if (out.documents.empty()) return fail("no document");
  return out;
}

inline std::optional<sampleExpectS> readExpectations(const std::string& file, std::string* error = nullptr) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    if (error) *error = file + ": cannot be read";
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::string why;
  auto parsed = parseExpectations(text.str(), &why);
  if (!parsed && error) *error = file + ": " + why;
  return parsed;
}

}  // namespace korvSamples
