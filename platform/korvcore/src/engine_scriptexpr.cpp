// The script manager's expression language and modules (engine_scriptexpr.h): a recursive-descent
// evaluator over the text, and the process-wide list of loaded modules.
#include "engine_scriptexpr.h"

#include <cmath>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <vector>

#include "engine_calls.h"
#include "engine_core.h"
#include "service_support.h"

namespace korv::engine::scriptexpr {
namespace {

using values::ObjectRef;
using values::Value;

// Evaluation starts at depth 0 and a function body runs one deeper than its call, so 64 calls can
// be open at once and the 65th fails. The language has no conditional, so a function that calls
// itself runs until this limit or another failure stops it.
constexpr int kMaxCallDepth = 64;
// Counted per parser in NestS. One pair of parentheses costs two levels, one in expression() and
// one in unary(), so a plain number may stand inside 99 pairs (200 levels) but not inside 100.
constexpr int kMaxNesting = 200;

// One parsed definition line. The body stays as text, checked once by parseDefinition and parsed
// again on each call.
struct FunctionS {
  std::u16string name;
  std::vector<std::u16string> parameters;
  std::u16string body;
};
struct ModuleS {
  std::u16string name;
  std::vector<FunctionS> functions;
};

// The lock guards the list, not the modules in it: those are const once added, so a holder of a
// shared_ptr reads their functions without the lock.
struct ModulesS {
  std::mutex lock;
  std::vector<std::shared_ptr<const ModuleS>> loaded;
};
// The list is allocated once and not destroyed, so it stays usable while other static objects are
// torn down at process exit.
ModulesS& modules() {
  static ModulesS* const m = new ModulesS();
  return *m;
}

// Takes the lock itself, so a caller must not hold it. The returned pointer keeps the module alive
// even if resetModules clears the list afterwards.
std::shared_ptr<const ModuleS> findModule(const std::u16string& name) {
  std::lock_guard<std::mutex> guard(modules().lock);
  for (const auto& m : modules().loaded)
    if (script::sameName(m->name, name)) return m;
  return nullptr;
}

// Carries an error out of the recursive parser. evaluate, parseDefinition and ModuleObjectC::call
// catch it and turn it into their own kind of failure.
struct Failure {
  std::u16string text;
};
[[noreturn]] void fail(const std::u16string& text) { throw Failure{text}; }

bool isNameStart(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_'; }
bool isNameChar(char16_t c) { return isNameStart(c) || (c >= u'0' && c <= u'9'); }
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The parameters visible to a function body: names and values run in parallel, so both vectors
// must have the same length and outlive the parser. Null names mean there are no parameters, as
// for a text given to evaluate.
struct ScopeS {
  const std::vector<std::u16string>* names = nullptr;
  const std::vector<Value>* values = nullptr;
};

bool isNumber(const Value& v) { return v.code() == 3 || v.code() == 5 || v.code() == 4; }
// Dereferences the conversion unchecked, so callers test isNumber first.
double numberOf(const Value& v) { return *values::toDouble(v); }

// Keeps a result an integer only when both operands were integers and it fits: 2147483647 + 1
// becomes the double 2147483648 instead of wrapping. The limit is symmetric, so -2147483648 is a
// double too.
Value numeric(double d, bool integral) {
  if (integral && std::fabs(d) <= 2147483647.0 && d == std::floor(d)) return Value{int32_t(d)};
  return Value{d};
}

// Evaluates (evaluate = true) or only checks the syntax of one expression.
class ParserC {
 public:
  // Keeps a reference to the text, which must therefore outlive the parser.
  ParserC(const std::u16string& text, ScopeS scope, int depth, bool evaluate)
      : m_text(text), m_scope(scope), m_depth(depth), m_evaluate(evaluate) {}

  // Requires the whole text to be used up, so leftovers such as the second "<" in "1 < 2 < 3" are
  // a syntax error. The position is not reset, so a parser serves for one run.
  Value run() {
    Value v = expression();
    skip();
    if (m_at != m_text.size()) syntax();
    return v;
  }

 private:
  [[noreturn]] void syntax() const {
    fail(u"Syntax error at position " + services::fromUtf8(std::to_string(m_at + 1)));
  }
  void skip() {
    while (m_at < m_text.size() && (m_text[m_at] == u' ' || m_text[m_at] == u'\t')) ++m_at;
  }
  // Skips blanks, then consumes the operator if it comes next. On a mismatch only the blanks are
  // consumed, so callers can try one operator after another.
  bool take(const char16_t* op) {
    skip();
    const std::u16string o(op);
    if (m_text.compare(m_at, o.size(), o) != 0) return false;
    m_at += o.size();
    return true;
  }
  // Counts one level for as long as it lives. The destructor also runs when a failure unwinds the
  // stack, and the limit turns runaway recursion into an ordinary failure.
  struct NestS {
    explicit NestS(ParserC& p) : parser(p) {
      if (++parser.m_nesting > kMaxNesting) fail(u"Expression too deeply nested");
    }
    ~NestS() { --parser.m_nesting; }
    ParserC& parser;
  };

  // Lowest precedence level. Each level calls the next tighter one: comparison, &, + and -, * and
  // /, unary minus, primary. At most one comparison is taken per expression; a second one needs
  // parentheses.
  Value expression() {
    NestS nest(*this);
    Value left = concatenation();
    // Two-character operators come first; otherwise "<" would match the start of "<=" and leave
    // "=" behind as a syntax error.
    static const char16_t* const kOps[] = {u"<>", u"<=", u">=", u"=", u"<", u">"};
    for (const char16_t* op : kOps) {
      if (!take(op)) continue;
      Value right = concatenation();
      return compare(op, left, right);
    }
    return left;
  }
  // Binds looser than +, so "n" & 1 + 2 adds the numbers first and then joins the text.
  Value concatenation() {
    Value v = sum();
    while (take(u"&")) {
      Value r = sum();
      if (m_evaluate) v = Value{values::plainText(v) + values::plainText(r)};
    }
    return v;
  }
  Value sum() {
    Value v = product();
    for (;;) {
      if (take(u"+")) {
        Value r = product();
        // When only checking, operands are empty placeholders, so the type tests below must not
        // see them.
        if (!m_evaluate) continue;
        if (v.code() == 6 && r.code() == 6)
          v = Value{std::get<std::u16string>(v.data) + std::get<std::u16string>(r.data)};
        else
          v = arithmetic(u'+', v, r);
      } else if (take(u"-")) {
        v = arithmetic(u'-', v, product());
      } else {
        return v;
      }
    }
  }
  Value product() {
    Value v = unary();
    for (;;) {
      if (take(u"*"))
        v = arithmetic(u'*', v, unary());
      else if (take(u"/"))
        v = arithmetic(u'/', v, unary());
      else
        return v;
    }
  }
  Value unary() {
    NestS nest(*this);
    // Computes 0 - x, so a negated integer stays an integer and text fails as in any other
    // arithmetic. The recursion accepts repeated signs such as "--5".
    if (take(u"-")) return arithmetic(u'-', Value{int32_t(0)}, unary());
    return primary();
  }
  Value primary() {
    skip();
    if (m_at >= m_text.size()) syntax();
    const char16_t c = m_text[m_at];
    if (c == u'(') {
      ++m_at;
      Value v = expression();
      if (!take(u")")) syntax();
      return v;
    }
    if (c == u'"') return stringLiteral();
    // A leading point counts as a number only when a digit follows, as in ".5".
    if (isDigit(c) || (c == u'.' && m_at + 1 < m_text.size() && isDigit(m_text[m_at + 1]))) return numberLiteral();
    if (!isNameStart(c)) syntax();
    std::u16string name = identifier();
    if (script::sameName(name, u"True")) return Value{true};
    if (script::sameName(name, u"False")) return Value{false};
    std::u16string module;
    // No blanks are skipped here, so the dot must directly follow the module name and the function
    // name must directly follow the dot.
    if (m_at < m_text.size() && m_text[m_at] == u'.') {
      ++m_at;
      if (m_at >= m_text.size() || !isNameStart(m_text[m_at])) syntax();
      module = std::move(name);
      name = identifier();
    }
    std::vector<Value> arguments;
    bool called = false;
    if (take(u"(")) {
      called = true;
      if (!take(u")")) {
        // A comma must be followed by another expression, so "F(1,)" is a syntax error. Arguments
        // are evaluated before the function is looked up.
        do arguments.push_back(expression());
        while (take(u","));
        if (!take(u")")) syntax();
      }
    }
    // Checking ends before names are resolved, so a definition may call functions that are not
    // loaded yet; unknown names and wrong argument counts surface only when it is evaluated.
    if (!m_evaluate) return Value{};
    // A bare name is tried as a parameter first and so hides a function of that name; "p()" or
    // "Module.p" skips the parameters and reaches the function.
    if (!called && module.empty() && m_scope.names)
      for (size_t i = 0; i < m_scope.names->size(); ++i)
        if (script::sameName((*m_scope.names)[i], name)) return (*m_scope.values)[i];
    return callFunction(module, name, arguments, m_depth);
  }
  std::u16string identifier() {
    const size_t start = m_at;
    while (m_at < m_text.size() && isNameChar(m_text[m_at])) ++m_at;
    return m_text.substr(start, m_at - start);
  }
  Value stringLiteral() {
    std::u16string out;
    ++m_at;
    for (;;) {
      if (m_at >= m_text.size()) fail(u"Syntax error: unterminated string");
      const char16_t c = m_text[m_at++];
      if (c != u'"') {
        out += c;
        continue;
      }
      // A doubled quote adds one quote and goes on, while a single one ends the literal: "a""b"
      // gives a"b.
      if (m_at < m_text.size() && m_text[m_at] == u'"') {
        out += u'"';
        ++m_at;
        continue;
      }
      return Value{out};
    }
  }
  Value numberLiteral() {
    const size_t start = m_at;
    bool integral = true;
    while (m_at < m_text.size() && isDigit(m_text[m_at])) ++m_at;
    if (m_at < m_text.size() && m_text[m_at] == u'.') {
      integral = false;
      ++m_at;
      while (m_at < m_text.size() && isDigit(m_text[m_at])) ++m_at;
    }
    if (m_at < m_text.size() && (m_text[m_at] == u'e' || m_text[m_at] == u'E')) {
      integral = false;
      ++m_at;
      if (m_at < m_text.size() && (m_text[m_at] == u'+' || m_text[m_at] == u'-')) ++m_at;
      if (m_at >= m_text.size() || !isDigit(m_text[m_at])) syntax();
      while (m_at < m_text.size() && isDigit(m_text[m_at])) ++m_at;
    }
    // Rejects a name character glued to the number, so "2x" fails here instead of being read as 2
    // followed by x.
    if (m_at < m_text.size() && isNameChar(m_text[m_at])) syntax();
    const double d = std::strtod(services::toUtf8(m_text.substr(start, m_at - start)).c_str(), nullptr);
    // A point or exponent makes a double even for a whole value: "1e3" is the double 1000, while
    // "1000" is an integer. Digits beyond 2147483647 also give a double.
    return integral ? numeric(d, true) : Value{d};
  }

  // Works in doubles throughout and lets numeric() turn the result back into an integer when both
  // operands have code 3. Division skips that step, so 6 / 3 is the double 2.
  Value arithmetic(char16_t op, const Value& a, const Value& b) const {
    if (!m_evaluate) return Value{};
    if (!isNumber(a) || !isNumber(b)) fail(u"Type mismatch in arithmetic");
    const double x = numberOf(a), y = numberOf(b);
    const bool integral = a.code() == 3 && b.code() == 3;
    switch (op) {
      case u'+': return numeric(x + y, integral);
      case u'-': return numeric(x - y, integral);
      case u'*': return numeric(x * y, integral);
      default:
        if (y == 0) fail(u"Division by zero");
        return Value{x / y};
    }
  }
  // Reduces both operands to an order of -1, 0 or 1, which the operator is then tested against.
  // Strings compare by UTF-16 unit, so case matters and "B" sorts before "a". Booleans accept only
  // = and <>.
  Value compare(const std::u16string& op, const Value& a, const Value& b) const {
    if (!m_evaluate) return Value{};
    int order = 0;
    if (isNumber(a) && isNumber(b)) {
      const double x = numberOf(a), y = numberOf(b);
      order = x < y ? -1 : x > y ? 1 : 0;
    } else if (a.code() == 6 && b.code() == 6) {
      const auto& x = std::get<std::u16string>(a.data);
      const auto& y = std::get<std::u16string>(b.data);
      order = x < y ? -1 : x > y ? 1 : 0;
    } else if (a.code() == 2 && b.code() == 2 && (op == u"=" || op == u"<>")) {
      order = std::get<bool>(a.data) == std::get<bool>(b.data) ? 0 : 1;
    } else {
      fail(u"Type mismatch in comparison");
    }
    if (op == u"=") return Value{order == 0};
    if (op == u"<>") return Value{order != 0};
    if (op == u"<") return Value{order < 0};
    if (op == u"<=") return Value{order <= 0};
    if (op == u">") return Value{order > 0};
    return Value{order >= 0};
  }

 public:
  // Runs a function by parsing its body with the arguments as scope. Without a module name the
  // modules are searched in load order, so the earliest loaded one that defines the name wins.
  static Value callFunction(const std::u16string& module, const std::u16string& name,
                            const std::vector<Value>& arguments, int depth) {
    if (depth >= kMaxCallDepth) fail(u"Calls nested too deeply");
    std::vector<std::shared_ptr<const ModuleS>> candidates;
    if (!module.empty()) {
      if (auto m = findModule(module)) candidates.push_back(m);
      else fail(u"Unknown module '" + module + u"'");
    } else {
      // The list is copied and the lock released before a body runs, because a body may call
      // further functions and come back here, where locking the same mutex again would deadlock.
      // The copied pointers also keep the modules alive during the call.
      std::lock_guard<std::mutex> guard(modules().lock);
      candidates = modules().loaded;
    }
    for (const auto& m : candidates)
      for (const FunctionS& f : m->functions) {
        if (!script::sameName(f.name, name)) continue;
        // The first function with the name decides: a wrong argument count fails at once and the
        // search does not go on.
        if (f.parameters.size() != arguments.size()) fail(u"Wrong number of arguments for '" + name + u"'");
        ParserC body(f.body, ScopeS{&f.parameters, &arguments}, depth + 1, true);
        return body.run();
      }
    fail(u"Unknown name '" + name + u"'");
  }

 private:
  const std::u16string& m_text;
  size_t m_at = 0;
  ScopeS m_scope;
  int m_depth;
  bool m_evaluate;
  int m_nesting = 0;
};

std::u16string trimmed(const std::u16string& t) {
  size_t a = 0, b = t.size();
  while (a < b && (t[a] == u' ' || t[a] == u'\t' || t[a] == u'\r')) ++a;
  while (b > a && (t[b - 1] == u' ' || t[b - 1] == u'\t' || t[b - 1] == u'\r')) --b;
  return t.substr(a, b - a);
}

// "Function Name(p, q) = body"; false when the line is no such definition or its body does not parse.
bool parseDefinition(const std::u16string& line, FunctionS& out) {
  // The length test comes first because line[8], the blank after the keyword, is read below.
  if (line.size() < 9 || !script::sameName(line.substr(0, 8), u"Function") || (line[8] != u' ' && line[8] != u'\t'))
    return false;
  // The first "=" after the closing parenthesis separates head and body, so later ones belong to
  // the body: "Function Same(a, b) = a = b" has the body "a = b".
  const size_t open = line.find(u'('), close = line.find(u')'), equals = line.find(u'=', close == line.npos ? 0 : close);
  if (open == line.npos || close == line.npos || close < open || equals == line.npos) return false;
  out.name = trimmed(line.substr(8, open - 8));
  if (out.name.empty() || !isNameStart(out.name[0])) return false;
  for (char16_t c : out.name)
    if (!isNameChar(c)) return false;
  const std::u16string parameters = trimmed(line.substr(open + 1, close - open - 1));
  size_t start = 0;
  // The <= allows one more pass after a trailing comma: for "a," start reaches 2, the size, and
  // the empty name found there rejects the line. An empty list skips the loop and gives a function
  // without parameters.
  while (!parameters.empty() && start <= parameters.size()) {
    size_t comma = parameters.find(u',', start);
    if (comma == parameters.npos) comma = parameters.size();
    const std::u16string p = trimmed(parameters.substr(start, comma - start));
    if (p.empty() || !isNameStart(p[0])) return false;
    for (char16_t c : p)
      if (!isNameChar(c)) return false;
    out.parameters.push_back(p);
    start = comma + 1;
  }
  if (!trimmed(line.substr(close + 1, equals - close - 1)).empty()) return false;
  out.body = trimmed(line.substr(equals + 1));
  try {
    // Placeholder values, one per parameter; the check only parses and does not read them.
    const std::vector<Value> none(out.parameters.size());
    ParserC(out.body, ScopeS{&out.parameters, &none}, 0, false).run();
  } catch (const Failure&) {
    return false;
  }
  return true;
}

std::u16string sourceText(const std::u16string& source) {
  if (source.find(u'\n') == source.npos && !source.empty()) {
    std::ifstream in(services::fsName(source), std::ios::binary);
    if (in) {
      std::stringstream text;
      text << in.rdbuf();
      return services::fromUtf8(text.str());
    }
  }
  return source;
}

class ModuleObjectC final : public DispatchObjectC {
 public:
  explicit ModuleObjectC(std::shared_ptr<const ModuleS> module) : m_module(std::move(module)) {}

 protected:
  const char16_t* className() const override { return u"scriptmodule"; }
  uint32_t call(CallS& c) override {
    if (c.is(u"Name", 2, 0)) return c.answer(Value{m_module->name});
    for (const FunctionS& f : m_module->functions) {
      // A different argument count counts as no match, so such a call ends in notMember instead of
      // a failure about the number of arguments.
      if (!script::sameName(f.name, c.name) || f.parameters.size() != c.count()) continue;
      const std::vector<Value> arguments = c.arguments ? c.arguments->items : std::vector<Value>();
      try {
        return c.answer(ParserC::callFunction(m_module->name, f.name, arguments, 0));
      } catch (const Failure& failure) {
        return c.fail(f.name, failure.text);
      }
    }
    return notMember(c);
  }

 private:
  std::shared_ptr<const ModuleS> m_module;
};

// Holds no state of its own: each such object works on the process-wide list, so a module loaded
// through one is visible through the others.
class ModuleCollectionC final : public DispatchObjectC {
 protected:
  const char16_t* className() const override { return u"modules"; }
  uint32_t call(CallS& c) override {
    if (c.is(u"Count", 3, 0)) {
      std::lock_guard<std::mutex> guard(modules().lock);
      return c.answer(Value{int32_t(modules().loaded.size())});
    }
    if (c.is(u"Item", 3, 1)) {
      const std::optional<std::u16string> name = stringArgument(c.arguments, 0);
      if (!name) return c.fail(u"Item", u"type mismatch");
      const auto module = findModule(*name);
      if (!module) return c.fail(u"Item", u"Module '" + *name + u"' not loaded");
      ObjectRef made(new ModuleObjectC(module));
      // Drops the reference the object was created with, leaving the one held by the ObjectRef.
      made.get()->release();
      return c.answer(Value{made});
    }
    if (c.is(u"Load", 1, 2)) {
      const std::optional<std::u16string> source = stringArgument(c.arguments, 0);
      const std::optional<std::u16string> name = stringArgument(c.arguments, 1);
      if (!source || !name) return c.fail(u"Load", u"type mismatch");
      std::u16string error;
      // A source that does not load is answered with 0, not reported as a failed call; a name that
      // is already loaded gives 1.
      return c.answer(Value{int32_t(loadModule(*source, *name, error) ? 1 : 0)});
    }
    return notMember(c);
  }
};

}  // namespace

bool evaluate(const std::u16string& text, Value& out, std::u16string& error) {
  try {
    // A failure is thrown before the assignment, so out keeps its old value when false is
    // returned.
    out = ParserC(text, ScopeS{}, 0, true).run();
    return true;
  } catch (const Failure& failure) {
    error = failure.text;
    return false;
  }
}

bool loadModule(const std::u16string& source, const std::u16string& name, std::u16string& error) {
  if (trimmed(name).empty()) {
    error = u"Module without a name";
    return false;
  }
  // Returns before the source is read, so loading a known name again neither replaces its
  // functions nor checks the new source.
  if (findModule(name)) return true;
  auto module = std::make_shared<ModuleS>();
  module->name = trimmed(name);
  const std::u16string text = sourceText(source);
  int number = 0;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find(u'\n', start);
    if (end == text.npos) end = text.size();
    const std::u16string line = trimmed(text.substr(start, end - start));
    start = end + 1;
    // Blank and comment lines are counted as well, so the number in an error matches the line in
    // the source.
    ++number;
    if (line.empty() || line[0] == u'\'') continue;
    FunctionS f;
    // One bad line rejects the whole module. Nothing has been added to the shared list yet, so no
    // half-loaded module is ever visible.
    if (!parseDefinition(line, f)) {
      error = u"Module '" + module->name + u"': no valid definition in line " +
              services::fromUtf8(std::to_string(number));
      return false;
    }
    module->functions.push_back(std::move(f));
  }
  std::lock_guard<std::mutex> guard(modules().lock);
  // The source was read and parsed without the lock, so another thread may have added the name
  // since the first test. Repeating the test under the same lock as the insertion keeps names
  // unique; the module built here is then dropped.
  for (const auto& m : modules().loaded)
    if (script::sameName(m->name, module->name)) return true;  // loaded meanwhile
  modules().loaded.push_back(std::move(module));
  return true;
}

mzEngineUnknownI* newModuleCollection() { return new ModuleCollectionC(); }

// Only the list lets go of the modules. Module objects and running calls keep theirs through their
// own pointers, but lookups by name no longer find them.
void resetModules() {
  std::lock_guard<std::mutex> guard(modules().lock);
  modules().loaded.clear();
}

}  // namespace korv::engine::scriptexpr
