// The text form's reader (the general readers, with the fast paths of tree_text_fast.h for the
// common node forms) and the file form's reading.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "tree_core.h"
#include "tree_number_read.h"
#include "tree_pool.h"
#include "tree_text_common.h"
#include "tree_text_fast.h"

namespace korvtree {

using namespace textform;

namespace {

// The parser reads UTF-8 (files, byte text) and UTF-16 (engine strings, read in place) alike; the
// grammar is ASCII, so only quoted text, error positions and the names of bad characters depend on
// the unit type.
struct Fail {};

template <typename C>
class Parser : FastReader<C> {
  using Base = FastReader<C>;
  using Base::end_;
  using Base::td_;
  using Base::scratch_;
  using Base::kWide;
  using Base::unit;
  using Base::isHigh;
  using Base::isLow;
  using Base::kLookahead;
  using Base::blanksEnd;
  using Base::indentEnd;
  using Base::fastHead;
  using typename Base::Read;

 public:
  Parser(std::basic_string_view<C> text, ParseError* error, uint32_t firstLine, bool fast)
      : Base(text.data() + text.size()), begin_(text.data()), p_(text.data()),
        lineStart_(text.data()), line_(firstLine), error_(error), fast_(fast) {}

  // Parses one top-level node with its subtree. With a trailer, a line "!END <count>" must follow.
  Node* run(bool trailer) {
    Node* root = nullptr;
    try {
      root = parseDocument(trailer);
    } catch (const Fail&) {
      // The nodes made so far enter the live count before they are released; every failure
      // comes after the reader brought made_ up to date.
      td_.pool.addLive(static_cast<int64_t>(made_));
      releaseNode(root ? root : pending_);
      return nullptr;
    }
    return root;
  }

 private:
  [[noreturn]] void fail(const C* at, std::string message) {
    if (error_) {
      // `at` may lie on an earlier line than the scanner (a trailer checked after blank lines).
      const C* ls = lineStart_;
      uint32_t line = line_;
      if (at < ls) {
        for (const C* q = at; q < lineStart_; ++q) line -= *q == '\n';
        ls = at;
        while (ls > begin_ && ls[-1] != '\n') --ls;
      }
      // Columns count characters: UTF-8 lead bytes, UTF-16 units but the second half of a pair.
      uint32_t column = 1;
      for (const C* q = ls; q < at; ++q) {
        if constexpr (kWide) {
          if (!(isLow(unit(*q)) && q > ls && isHigh(unit(q[-1])))) ++column;
        } else {
          if ((unit(*q) & 0xC0) != 0x80) ++column;
        }
      }
      error_->line = line;
      error_->column = column;
      error_->message = std::move(message);
    }
    throw Fail{};
  }

  std::string describe(const C* at) {
    if (at >= end_) return "end of text";
    uint32_t c = unit(*at);
    if (c >= 0x20 && c < 0x7F) return std::string("'") + static_cast<char>(c) + "'";
    if constexpr (kWide) {
      // The first byte of the character's UTF-8 form.
      if (c >= 0x80) {
        if (c < 0x800) {
          c = 0xC0 | (c >> 6);
        } else if (isHigh(c) && at + 1 < end_ && isLow(unit(at[1]))) {
          c = 0xF0 | ((0x10000 + ((c - 0xD800) << 10)) >> 18);
        } else {
          c = 0xE0 | (c >> 12);
        }
      }
    }
    std::string s = "byte 0x";
    s.push_back(kHex[c >> 4]);
    s.push_back(kHex[c & 0xF]);
    return s;
  }

  // True when the text at p_ starts with the ASCII word.
  bool rest(std::string_view w) const {
    if (static_cast<size_t>(end_ - p_) < w.size()) return false;
    for (size_t i = 0; i < w.size(); ++i) {
      if (unit(p_[i]) != static_cast<unsigned char>(w[i])) return false;
    }
    return true;
  }

  // std::from_chars over the units from `from` on (at most `limit` of them); `*stop` receives the
  // first unit not taken. Wide text is narrowed first: the run of units that a number may hold.
  template <typename T, typename... Args>
  std::errc fromChars(const C* from, size_t limit, T& value, const C** stop, Args... args) {
    size_t n = std::min(limit, static_cast<size_t>(end_ - from));
    if constexpr (kWide) {
      size_t k = 0;
      while (k < n) {
        uint32_t c = unit(from[k]);
        if (!(isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '+' ||
              c == '-')) {
          break;
        }
        ++k;
      }
      narrow_.resize(k);
      for (size_t i = 0; i < k; ++i) narrow_[i] = static_cast<char>(from[i]);
      auto r = std::from_chars(narrow_.data(), narrow_.data() + k, value, args...);
      *stop = from + (r.ptr - narrow_.data());
      return r.ec;
    } else {
      auto r = std::from_chars(from, from + n, value, args...);
      *stop = r.ptr;
      return r.ec;
    }
  }


  void skipSpace() {
    // The cursor in a local: the compiler keeps it in a register.
    const C* p = p_;
    const C* const end = end_;
    while (p < end) {
      const uint32_t c = unit(*p);
      if (c > ' ') {
        if (c != '#') break;
        const C* nl = std::char_traits<C>::find(p, static_cast<size_t>(end - p), C('\n'));
        p = nl ? nl : end;
      } else if (c == ' ') {
        // One blank between tokens, or a run of them (indentation).
        ++p;
        if (p < end && *p == ' ') p = blanksEnd(p);
      } else if (c == '\n') {
        ++p;
        ++line_;
        lineStart_ = p;
      } else if (c == '\t' || c == '\r') {
        ++p;
      } else {
        break;
      }
    }
    p_ = p;
  }

  void expectDelimiter(const char* what) {
    if (p_ < end_ && !isDelimiter(unit(*p_))) {
      fail(p_, std::string(what) + ": unexpected " + describe(p_));
    }
  }
  // The document's structure is read with the cursor, line and line start in locals (the members
  // are brought up to date before every call of the general readers below, which report errors,
  // and read back after). Nodes in the common forms are read by the fast paths (FastReader), which
  // look at most kLookahead units ahead of the cursor without checking the end; anything else, and
  // the last units of the text, take the general readers from the node's start, so every text
  // gives the same tree or the same error.
  Node* parseDocument(bool trailer) {
    Node* root = nullptr;
    Node* parent = nullptr;
    uint64_t depth = 0, count = 0;
    const C* p = p_;
    const C* const end = end_;
    const C* const fastEnd = fast_ && end - begin_ > kLookahead ? end - kLookahead : begin_;
    uint32_t line = line_;
    const C* lineStart = lineStart_;
    auto sync = [&] {
      p_ = p;
      line_ = line;
      lineStart_ = lineStart;
      made_ = count;
    };
    auto reload = [&] {
      p = p_;
      line = line_;
      lineStart = lineStart_;
    };
    // Blanks and line ends up to the next token, in the part of the text where the fast paths
    // look ahead: false where the general skipSpace must go on (comments, tabs, the end).
    auto blanks = [&]() __attribute__((always_inline)) -> bool {
      while (p < fastEnd) {
        uint32_t c = unit(*p);
        if (c == '\n') {
          ++line;
          lineStart = ++p;
          p = indentEnd(p);  // the next line's indentation
          if (p >= fastEnd) break;
          c = unit(*p);
        }
        if (c > ' ' && c != '#') return true;
        if (c == ' ') {
          ++p;
          if (*p == ' ') p = blanksEnd(p);
        } else if (c != '\n') {
          break;
        }
      }
      return false;
    };
    // Blanks, line ends and comments up to the next token.
    auto skip = [&]() __attribute__((always_inline)) {
      if (blanks()) return;
      sync();
      skipSpace();
      reload();
    };
    for (;;) {
      if (!blanks()) {
        sync();
        skipSpace();
        reload();
        if (p == end) break;
      }
      const C c = *p;
      if (c == '}') {
        if (depth == 0) {
          sync();
          fail(p, "unexpected '}' without an open '{'");
        }
        ++p;
        parent = parent->parent;
        --depth;
        continue;
      }
      if (depth == 0) {
        sync();
        if (root) {
          if (trailer && c == '!') {
            readTrailer(count);
            td_.pool.addLive(static_cast<int64_t>(count));
            return root;
          }
          fail(p, "a document holds one top-level node; found another at " + describe(p));
        }
        if (c == '!' && trailer) fail(p, "the document has no node");
      }
      Node* n = newChild(td_, depth == 0 ? nullptr : parent, line);
      if (depth == 0) {
        root = n;
        pending_ = n;
      }
      ++count;
      Read read = Read::Head;
      if (const C* after = p < fastEnd ? fastHead(n, p, line, count, read) : nullptr) {
        p = after;
        if (read == Read::Leaf) continue;  // "NAME { value }": no '{' of its own may follow
        if (read == Read::Open) {
          parent = n;
          ++depth;
          continue;
        }
      } else {
        sync();
        parseHead(n);
        reload();
      }
      skip();
      if (p < end && *p == '{') {
        ++p;
        parent = n;
        ++depth;
      }
    }
    sync();
    if (depth > 0) {
      fail(end_, "missing '}': " + std::to_string(depth) + " open '{' at the end of the text");
    }
    if (!root) fail(p_, "the document has no node");
    if (trailer) fail(end_, "the document is truncated: the '!END' line is missing");
    td_.pool.addLive(static_cast<int64_t>(count));
    return root;
  }

  void readTrailer(uint64_t count) {
    const C* at = p_;
    if (!rest(kTrailer)) fail(at, "expected the '!END' line");
    p_ += kTrailer.size();
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\t')) ++p_;
    uint64_t stated = 0;
    const C* stop = p_;
    if (fromChars(p_, SIZE_MAX, stated, &stop) != std::errc()) fail(p_, "expected the node count after '!END'");
    p_ = stop;
    skipSpace();
    if (p_ != end_) fail(p_, "unexpected " + describe(p_) + " after the '!END' line");
    if (stated != count) {
      fail(at, "the document is damaged: '!END' states " + std::to_string(stated) +
                   " nodes, the text holds " + std::to_string(count));
    }
  }

  void parseHead(Node* n) {
    uint32_t c = unit(*p_);
    if (isIdentStart(c) || c == '\'') {
      n->name = c == '\'' ? internKey(scanQuoted('\'')) : scanIdentToken();
      expectDelimiter("name");
      skipSpace();
      if (p_ < end_ && *p_ == '=') {
        ++p_;
        skipSpace();
        parseValue(n);
      }
      return;
    }
    if (c == '~') {
      ++p_;
      expectDelimiter("empty node");
      return;
    }
    parseValue(n);
  }

  void parseValue(Node* n) {
    if (p_ == end_) fail(p_, "a value is missing at the end of the text");
    uint32_t c = unit(*p_);
    if (isDigit(c) || c == '+' || c == '-' || c == '.') {
      n->v.num = scanNumber();
      n->kind = Kind::Number;
      expectDelimiter("number");
    } else if (c == '"') {
      assignString(n, scanQuoted('"'));
      expectDelimiter("string");
    } else if (c == '@') {
      ++p_;
      uint32_t token = 0;
      if (p_ < end_ && *p_ == '\'') {
        token = internKey(scanQuoted('\''));
      } else if (p_ < end_ && isIdentStart(unit(*p_))) {
        token = scanIdentToken();
      } else {
        fail(p_, "a key name must follow '@'");
      }
      n->kind = Kind::KeyToken;
      n->v.token = token;
      expectDelimiter("key");
    } else if (c == '%') {
      assignVariant(n, scanVariant());
      expectDelimiter("variant");
    } else {
      fail(p_, "unexpected " + describe(p_));
    }
  }

  double scanNumber() {
    const C* start = p_;
    bool negative = false;
    if (*p_ == '+' || *p_ == '-') {
      negative = *p_ == '-';
      ++p_;
    }
    if (p_ > start && rest("inf")) {
      p_ += 3;
      return negative ? -HUGE_VAL : HUGE_VAL;
    }
    if (p_ > start && rest("nan")) {
      p_ += 3;
      uint64_t mantissa = kQuietNanMantissa;
      if (p_ < end_ && *p_ == '(') {
        if (!rest("(0x")) fail(p_, "a NaN payload is written as (0x...)");
        p_ += 3;
        const C* stop = p_;
        std::errc ec = fromChars(p_, SIZE_MAX, mantissa, &stop, 16);
        if (ec != std::errc() || stop == end_ || *stop != ')' || mantissa == 0 ||
            mantissa > 0xFFFFFFFFFFFFFull) {
          fail(p_, "bad NaN payload");
        }
        p_ = stop + 1;
      }
      uint64_t bits = (negative ? 0x8000000000000000ull : 0) | 0x7FF0000000000000ull | mantissa;
      double d;
      std::memcpy(&d, &bits, sizeof d);
      return d;
    }
    if (p_ == end_ || !(isDigit(unit(*p_)) || *p_ == '.')) fail(start, "bad number");
    double d = 0;
    if (const C* stop = simpleDecimal(p_, end_, &d)) {
      p_ = stop;
      return negative ? -d : d;
    }
    const C* stop = p_;
    std::errc ec = fromChars(p_, SIZE_MAX, d, &stop, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) fail(start, "number out of range");
    if (ec != std::errc()) fail(start, "bad number");
    p_ = stop;
    return negative ? -d : d;
  }

  uint32_t scanIdentToken() {
    const C* s = p_;
    const C* p = s + 1;  // the caller saw an identifier's first character
    while (p < end_ && unit(*p) < 128 && kIdentChars[unit(*p)]) ++p;
    p_ = p;
    auto len = static_cast<uint32_t>(p - s);
    // Keys repeat a great deal within one document: a small table of the keys met so far saves
    // the shared lookup. Its slot comes from the length and the first, second and last characters.
    const uint32_t h = (unit(s[0]) * 31u + unit(s[len > 1 ? 1 : 0])) * 31u + unit(s[len - 1]) + len * 0x9E37u;
    for (uint32_t probe = 0; probe < 8; ++probe) {
      KeySlot& slot = keys_[(h + probe) & (kKeySlots - 1)];
      if (!slot.text) {
        slot.text = s;
        slot.length = len;
        slot.token = internKey(identText(s, len));
        return slot.token;
      }
      if (slot.length == len && sameUnits(slot.text, s, len)) return slot.token;
    }
    return internKey(identText(s, len));
  }

  // Identifiers are short: compared in place, eight bytes at a time; `a` lies before `b` in the
  // text, so where eight bytes follow b they follow a too and a shorter one is compared masked.
  bool sameUnits(const C* a, const C* b, uint32_t len) const {
    const size_t bytes = len * sizeof(C);
    const char* x = reinterpret_cast<const char*>(a);
    const char* y = reinterpret_cast<const char*>(b);
    uint64_t u, v;
    if (bytes >= 8) {
      for (size_t i = 0; i + 8 < bytes; i += 8) {
        std::memcpy(&u, x + i, 8);
        std::memcpy(&v, y + i, 8);
        if (u != v) return false;
      }
      std::memcpy(&u, x + bytes - 8, 8);  // the last eight, overlapping the ones before
      std::memcpy(&v, y + bytes - 8, 8);
      return u == v;
    }
    if (reinterpret_cast<const char*>(end_) - y >= 8) {
      std::memcpy(&u, x, 8);
      std::memcpy(&v, y, 8);
      return ((u ^ v) & (~uint64_t{0} >> (64 - 8 * bytes))) == 0;
    }
    return std::memcmp(x, y, bytes) == 0;
  }

  // The UTF-8 text of an identifier (ASCII).
  std::string_view identText(const C* s, uint32_t len) {
    if constexpr (kWide) {
      narrow_.resize(len);
      for (uint32_t i = 0; i < len; ++i) narrow_[i] = static_cast<char>(s[i]);
      return narrow_;
    } else {
      return std::string_view(s, len);
    }
  }

  // Appends the character at p_ (not ASCII) to scratch_ in UTF-8 and moves past it.
  void takeNonAscii() {
    if constexpr (kWide) {
      uint32_t c = unit(*p_++);
      if (isHigh(c) && p_ < end_ && isLow(unit(*p_))) c = 0x10000 + ((c - 0xD800) << 10) + (unit(*p_++) - 0xDC00);
      appendUtf8(scratch_, c);  // an unpaired surrogate keeps its three-byte form
    } else {
      uint32_t cp = 0;
      int len = decodeUtf8(reinterpret_cast<const unsigned char*>(p_),
                           reinterpret_cast<const unsigned char*>(end_), &cp);
      if (len == 0) fail(p_, "invalid UTF-8 in quoted text");
      scratch_.append(p_, static_cast<size_t>(len));
      p_ += len;
    }
  }

  // Reads a quoted text starting at the opening quote; the result (UTF-8) stays valid until the
  // next call.
  std::string_view scanQuoted(char quote) {
    const C* open = p_;
    ++p_;
    const C* s = p_;
    while (p_ < end_) {
      uint32_t c = unit(*p_);
      if (c == static_cast<unsigned char>(quote)) {
        if constexpr (kWide) {
          scratch_.resize(static_cast<size_t>(p_ - s));
          for (size_t i = 0; i < scratch_.size(); ++i) scratch_[i] = static_cast<char>(s[i]);
          ++p_;
          return scratch_;
        } else {
          ++p_;
          return std::string_view(s, static_cast<size_t>(p_ - 1 - s));
        }
      }
      if (c == '\\' || c < 0x20 || c >= 0x80) break;
      ++p_;
    }
    if constexpr (kWide) {
      scratch_.resize(static_cast<size_t>(p_ - s));
      for (size_t i = 0; i < scratch_.size(); ++i) scratch_[i] = static_cast<char>(s[i]);
    } else {
      scratch_.assign(s, p_);
    }
    while (p_ < end_) {
      uint32_t c = unit(*p_);
      if (c == static_cast<unsigned char>(quote)) {
        ++p_;
        return scratch_;
      }
      if (c < 0x20) fail(p_, "control character in quoted text; write it as an escape");
      if (c >= 0x80) {
        takeNonAscii();
        continue;
      }
      if (c != '\\') {
        scratch_.push_back(static_cast<char>(c));
        ++p_;
        continue;
      }
      const C* esc = p_;
      ++p_;
      if (p_ == end_) break;
      uint32_t e = unit(*p_++);
      switch (e) {
        case '\\': scratch_.push_back('\\'); break;
        case '"': scratch_.push_back('"'); break;
        case '\'': scratch_.push_back('\''); break;
        case 'n': scratch_.push_back('\n'); break;
        case 'r': scratch_.push_back('\r'); break;
        case 't': scratch_.push_back('\t'); break;
        case 'x': {
          unsigned v = 0;
          const C* stop = p_;
          std::errc ec = fromChars(p_, 2, v, &stop, 16);
          if (ec != std::errc() || stop != p_ + 2) fail(esc, "\\x takes two hex digits");
          scratch_.push_back(static_cast<char>(v));
          p_ += 2;
          break;
        }
        case 'u': {
          if (p_ == end_ || *p_ != '{') fail(esc, "\\u is written as \\u{hex}");
          ++p_;
          uint32_t cp = 0;
          const C* stop = p_;
          std::errc ec = fromChars(p_, SIZE_MAX, cp, &stop, 16);
          if (ec != std::errc() || stop == end_ || *stop != '}' || stop - p_ > 6 || cp > 0x10FFFF) {
            fail(esc, "bad \\u{...} escape");
          }
          p_ = stop + 1;
          appendUtf8(scratch_, cp);
          break;
        }
        default:
          fail(esc, std::string("unknown escape \\") + (e >= 0x20 && e < 0x7F ? std::string(1, static_cast<char>(e)) : "?"));
      }
    }
    fail(open, "unterminated quoted text");
  }

  int64_t scanInteger(int64_t lo, int64_t hi) {
    const C* s = p_;
    if (p_ < end_ && *p_ == '+') ++p_;
    int64_t v = 0;
    const C* stop = p_;
    std::errc ec = fromChars(p_, SIZE_MAX, v, &stop);
    if (ec != std::errc() || v < lo || v > hi) fail(s, "bad integer");
    p_ = stop;
    return v;
  }

  VariantValue scanVariant() {
    const C* at = p_;
    ++p_;
    const C* s = p_;
    while (p_ < end_ && isIdentChar(unit(*p_))) ++p_;
    const std::string kind(identText(s, static_cast<uint32_t>(p_ - s)));
    VariantValue v;
    auto open = [&] {
      if (p_ == end_ || *p_ != '(') fail(p_, "'(' expected after %" + kind);
      ++p_;
    };
    auto close = [&] {
      if (p_ == end_ || *p_ != ')') fail(p_, "')' expected");
      ++p_;
    };
    if (kind == "empty") {
      v.kind = VarKind::Empty;
    } else if (kind == "null") {
      v.kind = VarKind::Null;
    } else if (kind == "opaque") {
      // Engine values without a text form read back as an empty variant.
      v.kind = VarKind::Empty;
    } else if (kind == "bool") {
      open();
      v.kind = VarKind::Bool;
      if (rest("true")) {
        v.b = true;
        p_ += 4;
      } else if (rest("false")) {
        p_ += 5;
      } else {
        fail(p_, "true or false expected");
      }
      close();
    } else if (kind == "int") {
      open();
      v.kind = VarKind::Int;
      v.i = scanInteger(INT32_MIN, INT32_MAX);
      close();
    } else if (kind == "int64") {
      open();
      v.kind = VarKind::Int64;
      v.i = scanInteger(INT64_MIN, INT64_MAX);
      close();
    } else if (kind == "double") {
      open();
      v.kind = VarKind::Double;
      if (p_ == end_) fail(p_, "number expected");
      v.d = scanNumber();
      close();
    } else if (kind == "string") {
      open();
      v.kind = VarKind::String;
      if (p_ == end_ || *p_ != '"') fail(p_, "quoted text expected");
      v.s = std::string(scanQuoted('"'));
      close();
    } else {
      fail(at, "unknown variant kind %" + kind);
    }
    return v;
  }

  static constexpr uint32_t kKeySlots = 1024;
  struct KeySlot {
    const C* text = nullptr;
    uint32_t length = 0;
    uint32_t token = 0;
  };

  const C* begin_;
  const C* p_;
  const C* lineStart_;
  uint32_t line_;
  ParseError* error_;
  bool fast_;
  Node* pending_ = nullptr;
  uint64_t made_ = 0;  // nodes made, up to the last hand-over to the general readers
  std::string narrow_;
  KeySlot keys_[kKeySlots];
};

template <typename C>
Node* parseFileForm(std::basic_string_view<C> bytes, ParseError* error, bool fast = true) {
  size_t skip = kHeader.size();
  bool headerOk = bytes.size() > kHeader.size() && startsWithHeader(bytes);
  if (headerOk) {
    if (bytes[skip] == '\r' && skip + 1 < bytes.size()) ++skip;
    headerOk = bytes[skip] == '\n';
  }
  if (!headerOk) {
    if (error) {
      error->line = 1;
      error->column = 1;
      error->message = bytes.empty() ? "the file is empty: a meta document starts with the line '!KORVMETA 1'"
                                     : "not a meta document: the first line must be '!KORVMETA 1'";
    }
    return nullptr;
  }
  Parser<C> parser(bytes.substr(skip + 1), error, 2, fast);
  return parser.run(true);
}

template <typename C>
Node* parseTextForm(std::basic_string_view<C> text, ParseError* error, bool fast = true) {
  // A text that holds a whole file (read by the caller) is taken in the file form.
  if (startsWithHeader(text)) return parseFileForm(text, error, fast);
  Parser<C> parser(text, error, 1, fast);
  return parser.run(false);
}

thread_local std::string tlLastError;

}  // namespace

bool isIdentifier(std::string_view s) {
  bool ident = !s.empty() && isIdentStart(static_cast<unsigned char>(s[0]));
  for (size_t i = 1; ident && i < s.size(); ++i) ident = isIdentChar(static_cast<unsigned char>(s[i]));
  return ident;
}

std::string ParseError::text() const {
  if (line == 0) return message;  // a file that could not be read has no place to name
  return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + message;
}
Node* parseText(std::string_view utf8, ParseError* error) { return parseTextForm(utf8, error); }
Node* parseText(std::u16string_view utf16, ParseError* error) { return parseTextForm(utf16, error); }
Node* parseTextGeneral(std::string_view utf8, ParseError* error) { return parseTextForm(utf8, error, false); }
Node* parseTextGeneral(std::u16string_view utf16, ParseError* error) { return parseTextForm(utf16, error, false); }

Node* parseFile(std::string_view bytes, ParseError* error) { return parseFileForm(bytes, error); }

Node* loadFile(const std::string& path, ParseError* error) {
  // The system's reason is kept: a missing file and one the user may not read call for other fixes.
  auto failWith = [error](const char* message, int code) -> Node* {
    if (error) {
      error->line = 0;
      error->column = 0;
      error->message = std::string(message) + ": " + std::strerror(code);
    }
    return nullptr;
  };
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failWith("cannot open the file", errno);
  // One read into a buffer of the file's size; a file that grows meanwhile is read on to its end.
  struct stat info {};
  size_t capacity = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? static_cast<size_t>(info.st_size) + 1 : 65536;
  std::unique_ptr<char[]> bytes(new char[capacity]);
  size_t size = 0;
  int readError = 0;
  for (;;) {
    if (size == capacity) {
      std::unique_ptr<char[]> larger(new char[2 * capacity]);
      std::memcpy(larger.get(), bytes.get(), size);
      bytes = std::move(larger);
      capacity *= 2;
    }
    const ssize_t n = ::read(fd, bytes.get() + size, capacity - size);
    if (n > 0) {
      size += static_cast<size_t>(n);
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      readError = errno;
      break;
    }
  }
  ::close(fd);
  if (readError) return failWith("cannot read the file", readError);
  return parseFile(std::string_view(bytes.get(), size), error);
}

const std::string& lastLoadError() { return tlLastError; }
void setLastLoadError(std::string text) { tlLastError = std::move(text); }

}  // namespace korvtree
