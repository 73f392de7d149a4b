// The text form's writer: node texts, whole trees (pretty or on one line, in pieces to a sink) and
// the file form's writing.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "tree_core.h"
#include "tree_number_write.h"
#include "tree_text_common.h"

namespace korvtree {

using namespace textform;

namespace {

constexpr int kMaxIndent = 64;
constexpr size_t kPieceBytes = 32 * 1024;

// The key texts a writer met last, by token (interned key texts never move). Short texts are also
// kept in the slot, where they can be copied with one fixed-size copy.
class NameCache {
 public:
  static constexpr size_t kShort = 16;
  struct Slot {
    uint32_t token = kNoName;
    uint32_t length = 0;
    bool ident = false;
    const char* text = nullptr;
    char inl[kShort] = {};
  };

  const Slot& slot(uint32_t token) {
    Slot& slot = slots_[token & (kSlots - 1)];
    if (slot.token != token) {
      bool id = false;
      const std::string_view t = keyText(token, &id);
      slot.token = token;
      slot.length = static_cast<uint32_t>(t.size());
      slot.ident = id;
      slot.text = t.data();
      if (t.size() <= kShort) std::memcpy(slot.inl, t.data(), t.size());
    }
    return slot;
  }

 private:
  static constexpr uint32_t kSlots = 256;
  Slot slots_[kSlots];
};

// Output of the writer: appends into a std::string through a raw cursor, growing the string ahead of
// the cursor; finish() (or the destructor) cuts the string to what was written.
class Out {
 public:
  explicit Out(std::string& buffer) : buf_(buffer) {
    const size_t used = buf_.size();
    buf_.resize(used + kAhead);
    p_ = buf_.data() + used;
    end_ = buf_.data() + buf_.size();
  }
  // Scratch use: writes from the start of `storage`, whose size is kept (grown when needed) so that
  // the next use starts without filling it again; view() gives what was written.
  struct Scratch {};
  Out(std::string& storage, Scratch) : buf_(storage), keepSize_(true) {
    if (buf_.size() < kAhead) buf_.resize(kAhead);
    p_ = buf_.data();
    end_ = buf_.data() + buf_.size();
  }
  ~Out() { finish(); }
  Out(const Out&) = delete;
  Out& operator=(const Out&) = delete;

  NameCache* names = nullptr;  // set by writers of whole trees

  void finish() {
    if (keepSize_) return;
    buf_.resize(size());
    end_ = p_;
  }
  size_t size() const { return static_cast<size_t>(p_ - buf_.data()); }
  bool empty() const { return p_ == buf_.data(); }
  char back() const { return p_[-1]; }
  void pop_back() { --p_; }
  void clear() { p_ = buf_.data(); }
  std::string_view view() const { return std::string_view(buf_.data(), size()); }

  // Room for n more bytes at the cursor; advance() takes what was written there.
  char* room(size_t n) {
    if (static_cast<size_t>(end_ - p_) < n) grow(n);
    return p_;
  }
  void advance(size_t n) { p_ += n; }
  // The cursor, for writers that fill room() through a pointer of their own and set it back.
  char* cursor() const { return p_; }
  void setCursor(char* p) { p_ = p; }

  void push_back(char c) {
    room(1);
    *p_++ = c;
  }
  void append(const char* s, size_t n) {
    std::memcpy(room(n), s, n);
    p_ += n;
  }
  void append(std::string_view s) { append(s.data(), s.size()); }
  void append(size_t n, char c) {
    std::memset(room(n), c, n);
    p_ += n;
  }
  // n blanks (indentation), written sixteen at a time.
  void blanks(size_t n) {
    static constexpr char k16[] = "                ";
    char* at = room(n + 16);
    for (size_t i = 0; i < n; i += 16) std::memcpy(at + i, k16, 16);
    p_ += n;
  }
  Out& operator+=(std::string_view s) {
    append(s);
    return *this;
  }
  Out& operator+=(const char* s) {
    append(std::string_view(s));
    return *this;
  }

 private:
  static constexpr size_t kAhead = 256;

  void grow(size_t n) {
    const size_t used = size();
    buf_.resize(std::max(2 * buf_.size(), used + n + kAhead));
    p_ = buf_.data() + used;
    end_ = buf_.data() + buf_.size();
  }

  std::string& buf_;
  char* p_;
  char* end_;
  bool keepSize_ = false;
};

void appendHex(Out& out, uint64_t v) {
  char buf[16];
  int n = 0;
  do {
    buf[n++] = kHex[v & 0xF];
    v >>= 4;
  } while (v);
  while (n) out.push_back(buf[--n]);
}

void appendCodeEscape(Out& out, uint32_t cp) {
  out += "\\u{";
  appendHex(out, cp);
  out.push_back('}');
}

// Bytes written as they are between quotes: printable ASCII but the backslash (bit 0: within
// '...', bit 1: within "...").
constexpr std::array<uint8_t, 256> makePlainBytes() {
  std::array<uint8_t, 256> t{};
  for (int c = 0x20; c < 0x7F; ++c) t[c] = c == '\\' ? 0 : (c == '\'' ? 2 : (c == '"' ? 1 : 3));
  return t;
}
constexpr std::array<uint8_t, 256> kPlainBytes = makePlainBytes();


// Writes s between quotes. Printable text, including non-ASCII characters, is written as it is;
// quotes, backslashes, control characters, surrogate code points and bytes that are not UTF-8 are
// escaped.
void appendQuoted(Out& out, std::string_view s, char quote) {
  out.push_back(quote);
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* e = p + s.size();
  const uint8_t plain = quote == '\'' ? 1 : 2;
  // Eight bytes at a time while none of them needs care: below 0x20, 0x7F and above, the
  // backslash or the quote.
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
  const uint64_t quotes = kOnes * static_cast<unsigned char>(quote), slashes = kOnes * '\\';
  auto hasZero = [&](uint64_t v) { return (v - kOnes) & ~v & kHigh; };
  while (p < e) {
    const auto* run = p;
    while (e - p >= 8) {
      uint64_t x;
      std::memcpy(&x, p, sizeof x);
      if (((x - kOnes * 0x20) | x | (x + kOnes)) & kHigh) break;
      if (hasZero(x ^ quotes) | hasZero(x ^ slashes)) break;
      p += 8;
    }
    while (p < e && (kPlainBytes[*p] & plain)) ++p;
    out.append(reinterpret_cast<const char*>(run), static_cast<size_t>(p - run));
    if (p == e) break;
    unsigned char c = *p;
    if (c == '\\' || c == static_cast<unsigned char>(quote)) {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
      ++p;
    } else if (c == '\n') {
      out += "\\n";
      ++p;
    } else if (c == '\r') {
      out += "\\r";
      ++p;
    } else if (c == '\t') {
      out += "\\t";
      ++p;
    } else if (c < 0x80) {
      appendCodeEscape(out, c);
      ++p;
    } else {
      uint32_t cp = 0;
      int len = decodeUtf8(p, e, &cp);
      if (len == 0) {
        out += "\\x";
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0xF]);
        ++p;
      } else if ((cp >= 0x80 && cp <= 0x9F) || (cp >= 0xD800 && cp <= 0xDFFF)) {
        appendCodeEscape(out, cp);
        p += len;
      } else {
        out.append(reinterpret_cast<const char*>(p), static_cast<size_t>(len));
        p += len;
      }
    }
  }
  out.push_back(quote);
}

void appendName(Out& out, uint32_t token) {
  if (out.names) {
    const NameCache::Slot& slot = out.names->slot(token);
    if (slot.ident && slot.length <= NameCache::kShort) {
      std::memcpy(out.room(NameCache::kShort), slot.inl, NameCache::kShort);
      out.advance(slot.length);
    } else if (slot.ident) {
      out.append(slot.text, slot.length);
    } else {
      appendQuoted(out, std::string_view(slot.text, slot.length), '\'');
    }
    return;
  }
  bool ident = false;
  std::string_view s = keyText(token, &ident);
  if (ident) {
    out.append(s);
  } else {
    appendQuoted(out, s, '\'');
  }
}


void appendNumber(Out& out, double d) {
  char* at = out.room(kNumberRoom);
  out.advance(static_cast<size_t>(putNumber(at, d) - at));
}

void appendVariant(Out& out, const VariantValue& v) {
  switch (v.kind) {
    case VarKind::Empty: out += "%empty"; break;
    case VarKind::Null: out += "%null"; break;
    case VarKind::Bool: out += v.b ? "%bool(true)" : "%bool(false)"; break;
    case VarKind::Int:
    case VarKind::Int64: {
      out += v.kind == VarKind::Int ? "%int(" : "%int64(";
      char buf[24];
      auto r = std::to_chars(buf, buf + sizeof buf, v.i);
      out.append(buf, static_cast<size_t>(r.ptr - buf));
      out.push_back(')');
      break;
    }
    case VarKind::Double:
      out += "%double(";
      appendNumber(out, v.d);
      out.push_back(')');
      break;
    case VarKind::String:
      out += "%string(";
      appendQuoted(out, v.s, '"');
      out.push_back(')');
      break;
    case VarKind::Opaque: out += "%opaque"; break;
  }
}

void appendValue(Out& out, const Node* n) {
  switch (n->kind) {
    case Kind::None: break;
    case Kind::Number: appendNumber(out, n->v.num); break;
    case Kind::String: appendQuoted(out, stringValue(n), '"'); break;
    case Kind::KeyToken:
      out.push_back('@');
      appendName(out, n->v.token);
      break;
    case Kind::Variant: appendVariant(out, *n->v.var); break;
  }
}

void appendNodeText(Out& out, const Node* n) {
  if (n->name != kNoName) {
    appendName(out, n->name);
    if (n->kind != Kind::None) {
      out += " = ";
      appendValue(out, n);
    }
  } else if (n->kind != Kind::None) {
    appendValue(out, n);
  } else {
    out.push_back('~');
  }
}

// Children that are all leaves, few and short are written on their parent's line.
bool childrenFitOnLine(const Node* n) {
  int count = 0;
  for (const Node* c = n->first; c; c = c->next) {
    if (c->first || ++count > 8) return false;
    if (c->kind == Kind::String && stringValue(c).size() > 32) return false;
    if (c->kind == Kind::Variant) return false;
  }
  return true;
}

// Writes a node whose text is short for sure at `o` (room for kNumberRoom + NameCache::kShort + 3
// bytes): no value or a number, and no name or one that is an identifier kept in the cache slot.
// Returns the text's end; null, with nothing written, for other nodes.
inline char* putShortNode(char* o, const Node* n, NameCache& names) {
  if (n->kind != Kind::None && n->kind != Kind::Number) return nullptr;
  if (n->name != kNoName) {
    const NameCache::Slot& slot = names.slot(n->name);
    if (!slot.ident || slot.length > NameCache::kShort) return nullptr;
    std::memcpy(o, slot.inl, NameCache::kShort);
    o += slot.length;
    if (n->kind == Kind::None) return o;
    std::memcpy(o, " = ", 3);
    o += 3;
  } else if (n->kind == Kind::None) {
    *o++ = '~';
    return o;
  }
  return putNumber(o, n->v.num);
}

// Writes the node and its subtree; returns the number of nodes written. With a sink, the text is
// handed over in pieces of about kPieceBytes (always whole lines or nodes) and `out` holds only the
// rest; *refused is set, and writing stops, when the sink refuses a piece.
uint64_t writeTreeCounted(Out& out, const Node* root, WriteOptions opts, const TextSink* sink = nullptr,
                          bool* refused = nullptr) {
  if (!root) return 0;
  NameCache names;
  out.names = &names;
  uint64_t count = 0;
  const char eol = opts.pretty ? '\n' : ' ';
  int depth = 0;
  // Each line is written through a local cursor into room taken once for the line: indentation,
  // the braces and the nodes that are short for sure (most); other nodes go through the checked
  // appends, after which the room is taken again.
  constexpr size_t kNodeRoom = kNumberRoom + NameCache::kShort + 4;
  constexpr size_t kLineRoom = 2 * kMaxIndent + 16 + 10 * kNodeRoom;  // a line of at most 9 nodes
  char* o = out.room(kLineRoom);
  auto line = [&] {
    out.setCursor(o);
    o = out.room(kLineRoom);
  };
  auto indent = [&](int d) {
    if (!opts.pretty) return;
    static constexpr char k16[] = "                ";
    const int n = 2 * (d < kMaxIndent ? d : kMaxIndent);
    for (int i = 0; i < n; i += 16) std::memcpy(o + i, k16, 16);
    o += n;
  };
  auto node = [&](const Node* n) {
    if (char* end = putShortNode(o, n, names)) {
      o = end;
    } else {
      out.setCursor(o);
      appendNodeText(out, n);
      o = out.room(kLineRoom);
    }
  };
  const Node* s = root;
  for (;;) {
    // Pieces leave before a node is written, so the compact form's final blank stays here.
    line();
    if (sink && out.size() >= kPieceBytes) {
      if (!sink->take(sink->context, out.view())) {
        out.names = nullptr;
        *refused = true;
        return count;
      }
      out.clear();
      o = out.room(kLineRoom);
    }
    indent(depth);
    node(s);
    ++count;
    if (!s->first) {
      *o++ = eol;
    } else if (childrenFitOnLine(s)) {
      *o++ = ' ';
      *o++ = '{';
      for (const Node* c = s->first; c; c = c->next) {
        *o++ = ' ';
        node(c);
        ++count;
      }
      *o++ = ' ';
      *o++ = '}';
      *o++ = eol;
    } else {
      *o++ = ' ';
      *o++ = '{';
      *o++ = eol;
      s = s->first;
      ++depth;
      continue;
    }
    while (s != root && !s->next) {
      s = s->parent;
      --depth;
      line();
      indent(depth);
      *o++ = '}';
      *o++ = eol;
    }
    if (s == root) break;
    s = s->next;
  }
  out.setCursor(o);
  if (!opts.pretty && !out.empty() && out.back() == ' ') out.pop_back();
  out.names = nullptr;
  return count;
}

}  // namespace

void appendNodeText(std::string& out, const Node* n) {
  if (!n) return;
  Out o(out);
  appendNodeText(o, n);
}

std::string_view nodeText(const Node* n, std::string& scratch) {
  if (!n) return {};
  Out o(scratch, Out::Scratch{});
  appendNodeText(o, n);
  return o.view();
}

void writeTree(std::string& out, const Node* root, WriteOptions opts) {
  Out o(out);
  writeTreeCounted(o, root, opts);
}

bool writeTree(const Node* root, WriteOptions opts, const TextSink& sink) {
  std::string buffer;
  buffer.reserve(kPieceBytes + 1024);
  Out piece(buffer);
  bool refused = false;
  writeTreeCounted(piece, root, opts, &sink, &refused);
  return !refused && (piece.empty() || sink.take(sink.context, piece.view()));
}

namespace {

// The file form: header, tree, trailer with the node count.
bool writeFileForm(const Node* root, const TextSink& sink) {
  std::string buffer;
  buffer.reserve(kPieceBytes + 1024);
  Out piece(buffer);
  piece.append(kHeader);
  piece.push_back('\n');
  bool refused = false;
  uint64_t count = writeTreeCounted(piece, root, WriteOptions{true}, &sink, &refused);
  if (refused) return false;
  piece.append(kTrailer);
  piece.push_back(' ');
  piece += std::to_string(count);
  piece.push_back('\n');
  return sink.take(sink.context, piece.view());
}

}  // namespace

std::string fileForm(const Node* root) {
  std::string out;
  TextSink sink{&out, [](void* context, std::string_view piece) {
                  static_cast<std::string*>(context)->append(piece);
                  return true;
                }};
  writeFileForm(root, sink);
  return out;
}

bool saveFile(const std::string& path, const Node* root) {
  if (!root) return false;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  TextSink sink{f, [](void* context, std::string_view piece) {
                  return std::fwrite(piece.data(), 1, piece.size(), static_cast<std::FILE*>(context)) == piece.size();
                }};
  bool ok = writeFileForm(root, sink);
  ok = std::fclose(f) == 0 && ok;
  return ok;
}

}  // namespace korvtree
