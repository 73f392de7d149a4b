// Text and file forms (round trip, errors, damaged input) and the matching rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tree_core.h"

using namespace korvtree;

namespace {

struct Owned {
  Node* n;
  explicit Owned(Node* node) : n(node) {}
  ~Owned() { releaseNode(n); }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
};

Node* parseOk(std::string_view text) {
  ParseError error;
  Node* n = parseText(text, &error);
  EXPECT_NE(n, nullptr) << error.text() << "\n" << text;
  return n;
}

uint64_t bitsOf(double d) {
  uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  return b;
}

double fromBits(uint64_t b) {
  double d;
  std::memcpy(&d, &b, sizeof d);
  return d;
}

// A number node is written as std::to_chars writes its value.
void expectWrittenAsToChars(double d) {
  Node* n = newNumber(d);
  std::string written;
  appendNodeText(written, n);
  releaseNode(n);
  char expected[32];
  auto r = std::to_chars(expected, expected + sizeof expected, d);
  ASSERT_EQ(written, std::string(expected, r.ptr)) << std::hexfloat << d;
}

// Node-for-node equality that also tells NaN payloads and -0 apart.
void expectIdentical(const Node* a, const Node* b) {
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(keyText(a->name), keyText(b->name));
  EXPECT_EQ(a->name, b->name);
  ASSERT_EQ(a->kind, b->kind);
  switch (a->kind) {
    case Kind::Number: EXPECT_EQ(bitsOf(a->v.num), bitsOf(b->v.num)); break;
    case Kind::String: EXPECT_EQ(stringValue(a), stringValue(b)); break;
    case Kind::KeyToken: EXPECT_EQ(a->v.token, b->v.token); break;
    case Kind::Variant:
      EXPECT_EQ(a->v.var->kind, b->v.var->kind);
      EXPECT_EQ(a->v.var->b, b->v.var->b);
      EXPECT_EQ(a->v.var->i, b->v.var->i);
      EXPECT_EQ(bitsOf(a->v.var->d), bitsOf(b->v.var->d));
      EXPECT_EQ(a->v.var->s, b->v.var->s);
      break;
    case Kind::None: break;
  }
  const Node* x = a->first;
  const Node* y = b->first;
  for (; x && y; x = x->next, y = y->next) expectIdentical(x, y);
  EXPECT_EQ(x, nullptr);
  EXPECT_EQ(y, nullptr);
}

// A document with every kind of value and name.
Node* sampleTree() {
  Node* root = newNamed("PART");
  const double numbers[] = {0.0, -0.0, 1.0, -2.5, 0.1, 1.0 / 3.0, 1e300, -1e-300, 5e-324,
                            std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
                            123456789012345678.0, HUGE_VAL, -HUGE_VAL,
                            std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
                            fromBits(0x7FF0000000000001ull), fromBits(0xFFF4000000000abcull)};
  Node* vals = createChildAt(root, "VAL", -1);
  for (double d : numbers) appendChain(newNumber(d), vals);
  const std::string strings[] = {"", "plain", "with \"quotes\" and 'single'", "line\nbreak\r\n\ttab",
                                 std::string("nul\0inside", 10), "\x01\x1f\x7f control",
                                 "back\\slash", "Grüße, 日本語, 😀", "\xc2\x85 next line (C1)",
                                 "\xed\xa0\x80 lone surrogate", "\xff\xfe not UTF-8",
                                 "a string that is far longer than thirty-two bytes, to force its own line",
                                 "# not a comment {}="};
  Node* strs = createChildAt(root, "STR", -1);
  for (const std::string& s : strings) appendChain(newString(s), strs);
  const char* names[] = {"FEATURE", "with space", "9starts_with_digit", "", "sym-bol.x", "quote'd",
                         "ÄÖÜ"};
  for (const char* name : names) {
    Node* n = createChildAt(root, name, -1);
    setNumber(n, 1);
    appendChain(newNamed("INNER"), n);
  }
  Node* key = newNode();
  setKeyToken(key, "poolPath");
  appendChain(key, root);
  Node* odd = newNode();
  setKeyToken(odd, "needs quoting");
  appendChain(odd, root);
  appendChain(newNode(), root);  // neither name nor value
  Node* anon = newNode();
  appendChain(newNumber(4), anon);
  appendChain(anon, root);
  VariantValue vars[8];
  vars[0].kind = VarKind::Empty;
  vars[1].kind = VarKind::Null;
  vars[2].kind = VarKind::Bool;
  vars[2].b = true;
  vars[3].kind = VarKind::Int;
  vars[3].i = INT32_MIN;
  vars[4].kind = VarKind::Int64;
  vars[4].i = INT64_MAX;
  vars[5].kind = VarKind::Double;
  vars[5].d = -0.0;
  vars[6].kind = VarKind::String;
  vars[6].s = "v\"s\n";
  vars[7].kind = VarKind::Bool;
  for (VariantValue& v : vars) {
    Node* n = newNode();
    setVariant(n, v);
    appendChain(n, root);
  }
  return root;
}

}  // namespace

TEST(TreeText, RoundTripKeepsEveryNodeAndValue) {
  Owned tree(sampleTree());
  for (bool pretty : {true, false}) {
    std::string text;
    writeTree(text, tree.n, WriteOptions{pretty});
    Owned back(parseOk(text));
    expectIdentical(tree.n, back.n);
    std::string again;
    writeTree(again, back.n, WriteOptions{pretty});
    EXPECT_EQ(text, again);
    if (!pretty) {
      EXPECT_EQ(text.find('\n'), std::string::npos);
    }
  }
}

TEST(TreeText, WrittenFormIsReadable) {
  Owned tree(parseOk("PART { FEATURE { VAL { 1.5 } NAME { \"a\" } } POINT { 1 2 3 } }"));
  std::string text;
  writeTree(text, tree.n, WriteOptions{true});
  EXPECT_EQ(text,
            "PART {\n"
            "  FEATURE {\n"
            "    VAL { 1.5 }\n"
            "    NAME { \"a\" }\n"
            "  }\n"
            "  POINT { 1 2 3 }\n"
            "}\n");
  std::string one;
  appendNodeText(one, tree.n->first);
  EXPECT_EQ(one, "FEATURE");
  Node* v = newNamed("K");
  setNumber(v, -0.0);
  one.clear();
  appendNodeText(one, v);
  EXPECT_EQ(one, "K = -0");
  releaseNode(v);
}

TEST(TreeText, LocationsAreSourceLines) {
  Owned tree(parseOk("# comment\nPART {\n  A { 1 }\n\n  B\n}\n"));
  EXPECT_EQ(tree.n->location, 2u);
  EXPECT_EQ(tree.n->first->location, 3u);
  EXPECT_EQ(tree.n->first->first->location, 3u);
  EXPECT_EQ(tree.n->first->next->location, 5u);
  Node* made = newNamed("NEW");
  EXPECT_EQ(made->location, 0u);
  releaseNode(made);
}

TEST(TreeText, BadInputGivesLineColumnAndNoTree) {
  struct Case {
    const char* text;
    uint32_t line, column;
    const char* message;
  } cases[] = {
      {"", 1, 1, "no node"},
      {"  # only a comment\n", 2, 1, "no node"},
      {"PART {\n  A\n", 3, 1, "missing '}'"},
      {"PART }", 1, 6, "unexpected '}'"},
      {"A B", 1, 3, "one top-level node"},
      {"PART {\n  X = \"open\n}", 2, 12, "control character"},
      {"PART { X = \"open", 1, 12, "unterminated"},
      {"P { 1.2.3 }", 1, 8, "number"},
      {"P { 1e999 }", 1, 5, "out of range"},
      {"P { - }", 1, 5, "bad number"},
      {"P { \"a\\q\" }", 1, 7, "unknown escape"},
      {"P { \"\\u{110000}\" }", 1, 6, "\\u{"},
      {"P { $ }", 1, 5, "unexpected '$'"},
      {"P { %float(1) }", 1, 5, "unknown variant"},
      {"P { %int(3000000000) }", 1, 10, "bad integer"},
      {"P {\n\tÄ }", 2, 2, "byte 0xC3"},
      {"P { @ }", 1, 6, "key name"},
      {"P = }", 1, 5, "unexpected '}'"},
      {"A{}{}", 1, 4, "one top-level node"},
      {"P { \"\xff\" }", 1, 6, "invalid UTF-8"},
  };
  for (const Case& c : cases) {
    ParseError error;
    Node* n = parseText(c.text, &error);
    EXPECT_EQ(n, nullptr) << c.text;
    releaseNode(n);
    EXPECT_EQ(error.line, c.line) << c.text << " -> " << error.text();
    EXPECT_EQ(error.column, c.column) << c.text << " -> " << error.text();
    EXPECT_NE(error.message.find(c.message), std::string::npos) << c.text << " -> " << error.text();
  }
}

TEST(TreeText, FailedParsesLeaveNoNodesBehind) {
  uint64_t live = stats().liveNodes;
  ParseError error;
  EXPECT_EQ(parseText("PART { A { 1 2 3 } B { \"x\" %string(\"y\") } C { \\ }", &error), nullptr);
  EXPECT_EQ(stats().liveNodes, live);
}

TEST(TreeFile, SaveAndLoadRoundTrip) {
  Owned tree(sampleTree());
  char path[] = "/tmp/korvtree-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  ASSERT_TRUE(saveFile(path, tree.n));
  ParseError error;
  Owned back(loadFile(path, &error));
  ASSERT_NE(back.n, nullptr) << error.text();
  expectIdentical(tree.n, back.n);
  EXPECT_EQ(back.n->location, 2u);  // the header is line 1
  std::remove(path);
  // The file form handed over as text is read as a file.
  Owned fromText(parseText(fileForm(tree.n), &error));
  ASSERT_NE(fromText.n, nullptr) << error.text();
  expectIdentical(tree.n, fromText.n);

  EXPECT_EQ(loadFile("/nonexistent/dir/file.meta", &error), nullptr);
  EXPECT_FALSE(saveFile("/nonexistent/dir/file.meta", tree.n));
}

// A file is read whole whatever its kind: a regular file of its size, a pipe whose length is not
// known beforehand (read on past the first buffer), a directory (a read error).
TEST(TreeFile, LoadReadsTheWholeFile) {
  std::string text = "DOC {\n";
  for (int i = 0; i < 20000; ++i) text += "  P { " + std::to_string(i) + ".25 }\n";
  text += "}\n";
  Owned tree(parseText(text, nullptr));
  ASSERT_NE(tree.n, nullptr);
  const std::string file = fileForm(tree.n);
  ASSERT_GT(file.size(), 3u * 65536);

  char dir[] = "/tmp/korvtree-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string regular = std::string(dir) + "/doc.meta", fifo = std::string(dir) + "/pipe.meta";
  ASSERT_TRUE(saveFile(regular, tree.n));
  ParseError error;
  Owned back(loadFile(regular, &error));
  ASSERT_NE(back.n, nullptr) << error.text();
  expectIdentical(tree.n, back.n);

  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&] {
    std::FILE* f = std::fopen(fifo.c_str(), "wb");
    if (!f) return;
    for (size_t at = 0; at < file.size(); at += 1000) std::fwrite(file.data() + at, 1, std::min<size_t>(1000, file.size() - at), f);
    std::fclose(f);
  });
  Owned piped(loadFile(fifo, &error));
  writer.join();
  ASSERT_NE(piped.n, nullptr) << error.text();
  expectIdentical(tree.n, piped.n);

  EXPECT_EQ(loadFile(dir, &error), nullptr);
  EXPECT_EQ(error.message, "cannot read the file: Is a directory");
  EXPECT_EQ(loadFile(regular + ".missing", &error), nullptr);
  EXPECT_EQ(error.message, "cannot open the file: No such file or directory");
  std::remove(regular.c_str());
  std::remove(fifo.c_str());
  rmdir(dir);
}

TEST(TreeFile, EveryTruncationIsRejected) {
  Owned tree(sampleTree());
  std::string file = fileForm(tree.n);
  uint64_t live = stats().liveNodes;
  for (size_t len = 0; len < file.size(); ++len) {
    ParseError error;
    // Dropping only the final line break leaves the document whole.
    Node* n = parseFile(std::string_view(file.data(), len), &error);
    if (len == file.size() - 1) {
      EXPECT_NE(n, nullptr);
    } else {
      EXPECT_EQ(n, nullptr) << "prefix of " << len << " bytes was accepted";
      EXPECT_FALSE(error.message.empty());
    }
    releaseNode(n);
  }
  EXPECT_EQ(stats().liveNodes, live);
}

TEST(TreeFile, RandomAndDamagedBytesGiveNoTree) {
  Owned tree(sampleTree());
  std::string file = fileForm(tree.n);
  std::mt19937 rng(12345);
  for (int i = 0; i < 300; ++i) {
    std::string bytes(static_cast<size_t>(rng() % 2000), '\0');
    for (char& c : bytes) c = static_cast<char>(rng());
    if (i % 2) bytes = "!KORVMETA 1\n" + bytes;  // past the header check
    ParseError error;
    Node* n = parseFile(bytes, &error);
    EXPECT_EQ(n, nullptr);
    releaseNode(n);
  }
  // A damaged node count in the trailer is caught.
  std::string wrong = file;
  size_t at = wrong.rfind("!END ");
  wrong.replace(at, std::string::npos, "!END 3\n");
  ParseError error;
  EXPECT_EQ(parseFile(wrong, &error), nullptr);
  EXPECT_NE(error.message.find("damaged"), std::string::npos) << error.text();
  // Single flipped bytes never crash; most are rejected.
  for (size_t i = 0; i < file.size(); i += 7) {
    std::string flipped = file;
    flipped[i] = static_cast<char>(flipped[i] ^ 0x5A);
    releaseNode(parseFile(flipped, &error));
  }
}

TEST(TreeMatching, ComparisonRules) {
  struct Case {
    const char* a;
    const char* b;
    int32_t mode;
    bool equal;
  } cases[] = {
      {"PoolPath", "poolPath", 1, true},        // names ignore letter case
      {"'ÄBC'", "'äbc'", 1, true},                  // Latin-1 capitals too
      {"A { @PoolPath }", "A { @POOLPATH }", 1, true},
      {"A { \"Text\" }", "A { \"text\" }", 1, false},  // string values keep their case
      {"A { 0 }", "A { -0 }", 1, true},
      {"A { +nan }", "A { -nan }", 1, true},   // NaNs are all alike here
      {"A { 1 }", "A { 1.0000000000000002 }", 1, false},
      {"A { 1 }", "A { \"1\" }", 1, false},
      {"A { 1 }", "A { @X }", 1, false},
      {"A { 1 2 }", "A { 1 }", 1, false},
      {"A { 1 2 }", "A { 1 }", 0, true},        // mode 0: the nodes' own content only
      {"A = 1", "A", 0, false},
      {"A { B { C } }", "A { B { D } }", 1, false},
      {"~", "~", 1, true},
      {"A { %int(1) }", "A { %int64(1) }", 1, false},
  };
  for (const Case& c : cases) {
    Owned a(parseOk(c.a));
    Owned b(parseOk(c.b));
    EXPECT_EQ(nodesEqual(a.n, b.n, c.mode), c.equal) << c.a << " vs " << c.b;
    int32_t ab = compareNodes(a.n, b.n, c.mode);
    int32_t ba = compareNodes(b.n, a.n, c.mode);
    EXPECT_EQ(ab == 0, c.equal) << c.a << " vs " << c.b;
    EXPECT_EQ(ab, -ba) << c.a << " vs " << c.b;
  }
  EXPECT_LT(compareNodes(Owned(parseOk("A { 1 }")).n, Owned(parseOk("A { 2 }")).n, 1), 0);
  EXPECT_LT(compareNodes(Owned(parseOk("A { +inf }")).n, Owned(parseOk("A { +nan }")).n, 1), 0);
  EXPECT_FALSE(nodesEqual(nullptr, nullptr, 1));
}

TEST(TreeMatching, FindByTemplate) {
  Owned list(parseOk(
      "L { POINT { 1 2 } LINE { 1 2 } point { 1 2 3 } POINT { X = 4 Y } \"s\" POINT N { A { B { 1 } } A { B { 2 } } } }"));
  struct Case {
    const char* tmpl;
    int32_t mode;
    int index;  // of the expected child, -1 for none
  } cases[] = {
      {"POINT", 1, 0},
      {"LINE", 1, 1},
      {"line", 1, 1},             // keys ignore letter case
      {"POINT { 3 }", 1, 2},      // a child of the template matches some child, in order
      {"POINT { 1 3 }", 1, 2},
      {"POINT { 3 1 }", 1, -1},   // order matters
      {"POINT { Y }", 1, 3},
      {"POINT { X = 4 }", 1, 3},
      {"POINT { X = 5 }", 1, -1},
      {"POINT { 3 }", 0, 0},      // mode 0 ignores the template's children
      {"~ { 1 2 3 }", 1, 2},      // no name and no value: any node
      {"\"s\"", 1, 4},
      {"\"S\"", 1, -1},
      {"N { A { B { 2 } } }", 1, 6},                // a deeper mismatch moves on to the next candidate
      {"N { A { B { 1 } } A { B { 2 } } }", 1, 6},
      {"N { A { B { 2 } } A }", 1, -1},              // the second A was taken by the first template child
  };
  for (const Case& c : cases) {
    Owned t(parseOk(c.tmpl));
    Node* found = findMatching(t.n, list.n->first, c.mode);
    Node* expected = c.index < 0 ? nullptr : stepSiblings(list.n->first, c.index);
    EXPECT_EQ(found, expected) << c.tmpl;
  }
  // The search starts at the given node.
  Owned t(parseOk("POINT"));
  EXPECT_EQ(findMatching(t.n, list.n->first->next, 1), stepSiblings(list.n->first, 2));
  EXPECT_EQ(findMatching(t.n, nullptr, 1), nullptr);
}

// Engine strings are read as UTF-16 in place: every text must give the tree, or the error, that its
// UTF-8 form gives.
TEST(TreeText, Utf16TextReadsAsItsUtf8Form) {
  Owned tree(sampleTree());
  std::vector<std::u16string> texts;
  auto add = [&](std::string_view utf8) {
    std::u16string units;
    utf8ToUtf16(utf8, units);
    texts.push_back(units);
  };
  for (bool pretty : {true, false}) {
    std::string text;
    writeTree(text, tree.n, WriteOptions{pretty});
    add(text);
  }
  const std::string file = fileForm(tree.n);
  add(file);
  add(file.substr(0, file.size() / 2));
  for (const char* bad : {"", "PART {\n  A\n", "PART }", "A B", "PART {\n  X = \"open\n}", "P { 1.2.3 }",
                          "P { 1e999 }", "P { - }", "P { \"a\\q\" }", "P { \"\\u{110000}\" }", "P { %float(1) }",
                          "P { %int(3000000000) }", "P {\n\tÄ }", "P { @ }", "A{}{}", "P { +nan(0x) }",
                          "P { \"\\x4\" }", "!KORVMETA 1\nP\n!END 2\n", "!KORVMETA 1\r\nP { 1 }\n!END 2\n",
                          "P { 0.1 1e22 1e23 123456789012345678901 9007199254740993 4.9e-324 1e-400 .5 5. }",
                          "P { 1.5e 2e+ 3e-x 0x10 }"}) {
    add(bad);
  }
  // Text that only UTF-16 can hold: pairs and unpaired surrogates, inside and outside quotes.
  texts.push_back(u"P { \"\U0001F600 \xD800 x\xDC00\" 'k\xDBFF' = 1 }");
  texts.push_back(u"P {\n  \U0001F600\xD800 }");
  texts.push_back(u"P { \"\U0001F600\" \xDC00 }");
  texts.push_back(u"P { 'ab\U0001F600\xD83D' \xD83D }");
  std::mt19937 rng(7);
  for (int i = 0; i < 200; ++i) {
    std::u16string units = texts[static_cast<size_t>(i) % 3];
    for (int k = 0; k < 3; ++k) {
      units[rng() % units.size()] = static_cast<char16_t>("{}\"'\\=~@% \n#x1"[rng() % 15]);
    }
    if (i % 4 == 0) units[rng() % units.size()] = static_cast<char16_t>(0xD800 + rng() % 0x800);
    texts.push_back(units);
  }
  for (const std::u16string& units : texts) {
    std::string utf8;
    utf16ToUtf8(units, utf8);
    ParseError expected, got;
    Owned reference(parseText(utf8, &expected));
    Owned wide(parseText(std::u16string_view(units), &got));
    ASSERT_EQ(reference.n == nullptr, wide.n == nullptr) << utf8 << "\n" << expected.text() << "\n" << got.text();
    if (reference.n) {
      expectIdentical(reference.n, wide.n);
      EXPECT_EQ(reference.n->first ? reference.n->first->location : 0, wide.n->first ? wide.n->first->location : 0);
    } else {
      EXPECT_EQ(got.text(), expected.text()) << utf8;
    }
  }
}

// Numbers are written as std::to_chars writes them (the stored files depend on it), whichever way
// the writer finds the digits: random bit patterns, short decimals, integers and powers of two.
TEST(TreeText, NumbersAreWrittenAsToChars) {
  std::mt19937_64 rng(11);
  std::vector<double> values = {0.0, -0.0, 1.0, -1.0, 0.1, 0.001, 0.0001, 1e-3, 2.44140625e-4, 100000, 10000,
                                123456789012345.0, 9007199254740991.0, 9007199254740992.0, 4503599627370496.5,
                                0.30000000000000004, 18.700000000000003, 1.0 / 3.0, 2.0 / 3.0, 1e21, 1e22, 5e-324};
  for (int i = 0; i < 200000; ++i) {
    uint64_t bits = rng();
    // Exponents around the range the writer computes itself, and some anywhere.
    if (i % 4 != 3) bits = (bits & 0x800FFFFFFFFFFFFFull) | (uint64_t(1011 + rng() % 66) << 52);
    values.push_back(fromBits(bits));
    values.push_back(static_cast<double>(static_cast<int64_t>(rng() % 2000000) - 1000000) / std::pow(10.0, double(rng() % 9)));
    values.push_back(static_cast<double>(rng() >> (11 + rng() % 53)));
    values.push_back(std::ldexp(1.0, static_cast<int>(rng() % 80) - 70) * ((i & 1) ? -1 : 1));
  }
  for (double d : values) {
    if (std::isnan(d) || std::isinf(d)) continue;
    ASSERT_NO_FATAL_FAILURE(expectWrittenAsToChars(d));
  }
}

// Short decimals, which the writer writes from their digits directly, around the limits of that
// path: up to 15 digits and 8 decimals, their neighbouring doubles (which need 16 or 17 digits),
// whole numbers about 10^5, fractions about 10^-3 (where scientific notation can be shorter) and
// the largest such decimals.
TEST(TreeText, ShortDecimalsAreWrittenAsToChars) {
  std::mt19937_64 rng(17);
  std::vector<double> values = {99999, 100000, 100001, 120000, 1e5 - 0.5, 0.001, 0.00123, 0.0009999, 0.01,
                                1e-8, 1.5e-8, 9999999.99999999, 9999999.999999991, 1e7, 0.00100001, 5e-5};
  for (int i = 0; i < 60000; ++i) {
    const uint64_t m = rng() % (uint64_t{1} << (1 + rng() % 50));
    const double d = static_cast<double>(m) / std::pow(10.0, static_cast<double>(rng() % 10));
    values.insert(values.end(), {d, std::nextafter(d, 0.0), std::nextafter(d, 1e300)});
    values.push_back(static_cast<double>(999999999999999ull - rng() % 100000) / 1e8);
    values.push_back(static_cast<double>(static_cast<int64_t>(rng() % 400000) - 200000));
    values.push_back(static_cast<double>(rng() % 300000) * 1e-8);
  }
  for (double d : values) {
    for (double v : {d, -d}) ASSERT_NO_FATAL_FAILURE(expectWrittenAsToChars(v));
  }
}

// The writer's line layout where lines mix nodes of every kind: long and quoted names, strings,
// tokens, special numbers and nodes with neither name nor value, nested deeper than the indentation
// goes, in both layouts.
TEST(TreeText, LinesMixingNodesOfEveryKind) {
  std::string deep = "D {";
  for (int i = 0; i < 70; ++i) deep += " L {";
  deep += " 1 2";
  for (int i = 0; i < 70; ++i) deep += " }";
  deep += " }";
  // Written in the compact layout as it stands.
  const std::string text = "P { A_name_longer_than_sixteen = 1.25 { 'quoted name' = -0.5 K = 2 @key \"s\" ~ } "
                           "Q { +nan -inf 1e-300 ABCDEFGHIJKLMNOP = 0.1 ABCDEFGHIJKLMNOPQ = 1e+21 } "
                           "R { \"a string that is longer than thirty-two bytes\" 3 } " + deep + " }";
  Owned tree(parseOk(text));
  std::string pretty, compact;
  writeTree(pretty, tree.n, WriteOptions{true});
  writeTree(compact, tree.n, WriteOptions{false});
  std::string expectedDeep = "  D {\n";
  for (int i = 1; i <= 70; ++i) expectedDeep += std::string(2 * std::min(i + 1, 64), ' ') + "L {\n";
  expectedDeep.replace(expectedDeep.rfind('\n'), 1, " 1 2 }\n");
  for (int i = 69; i >= 1; --i) expectedDeep += std::string(2 * std::min(i + 1, 64), ' ') + "}\n";
  expectedDeep += "  }\n";
  EXPECT_EQ(pretty,
            "P {\n"
            "  A_name_longer_than_sixteen = 1.25 { 'quoted name' = -0.5 K = 2 @key \"s\" ~ }\n"
            "  Q { +nan -inf 1e-300 ABCDEFGHIJKLMNOP = 0.1 ABCDEFGHIJKLMNOPQ = 1e+21 }\n"
            "  R {\n"
            "    \"a string that is longer than thirty-two bytes\"\n"
            "    3\n"
            "  }\n" +
                expectedDeep + "}\n");
  EXPECT_EQ(compact, text);
}

// Numbers are read as std::from_chars reads them, bit for bit, from UTF-8 and UTF-16 alike: the
// shortest forms the writer writes, 17 to 25 significant digits, runs of digits of every length
// around the 8-digit steps and the 19-digit limit, leading zeros and exponents.
TEST(TreeText, NumbersAreReadAsFromChars) {
  std::mt19937_64 rng(29);
  std::vector<std::string> forms = {"0", "-0", "0.0", "1", "9007199254740993", "18446744073709551615",
                                    "18446744073709551616", "9999999999999999999", "10000000000000000000",
                                    "0.30000000000000004", "1.7976931348623157e308", "2.2250738585072014e-308",
                                    "4.9e-324", "123456789012345678e-19", "1e19", "1e-19", "12345678.12345678",
                                    "0.00000000000000000000001", "000000001.500000000000000000000",
                                    // Exactly midway between two doubles: ties to even.
                                    "4503599627370497.5", "4503599627370496.5", "2251799813685248.25",
                                    "1125899906842624.125", "562949953421312.0625", "1801439850948199e1",
                                    // Just above the midpoint between two doubles: they round up.
                                    "9386726390219439220e-19", "5533554294765841708e-19", "5829015926925263269e-18",
                                    "9416344633425503541e-19", "9478711489182858885e-19", "5629509284715626394e-19"};
  char buf[64];
  for (int i = 0; i < 20000; ++i) {
    uint64_t bits = rng();
    if (i % 3 != 2) bits = (bits & 0x800FFFFFFFFFFFFFull) | (uint64_t(1011 + rng() % 80) << 52);
    const double d = fromBits(bits);
    if (std::isnan(d) || std::isinf(d)) continue;
    forms.emplace_back(buf, std::to_chars(buf, buf + sizeof buf, d).ptr);
    std::snprintf(buf, sizeof buf, "%.*g", 17 + static_cast<int>(rng() % 9), d);
    forms.emplace_back(buf);
    // A run of 1 to 24 digits with the point anywhere in it (or none), maybe an exponent.
    std::string digits;
    const int n = 1 + static_cast<int>(rng() % 24);
    for (int k = 0; k < n; ++k) digits.push_back(static_cast<char>('0' + rng() % 10));
    const size_t point = rng() % (digits.size() + 1);
    if (point > 0 && point < digits.size()) digits.insert(point, ".");
    if (rng() % 4 == 0) digits += "e" + std::to_string(static_cast<int>(rng() % 61) - 30);
    forms.push_back((rng() & 1 ? "-" : "") + digits);
  }
  std::string text = "N {";
  for (const std::string& f : forms) text += " " + f;
  text += " }";
  const std::u16string wide(text.begin(), text.end());
  Owned narrow(parseOk(text));
  ParseError error;
  Owned units(parseText(std::u16string_view(wide), &error));
  ASSERT_NE(narrow.n, nullptr);
  ASSERT_NE(units.n, nullptr) << error.text();
  const Node* a = narrow.n->first;
  const Node* b = units.n->first;
  for (const std::string& f : forms) {
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    double expected = 0;
    const auto r = std::from_chars(f.data(), f.data() + f.size(), expected);
    ASSERT_TRUE(r.ec == std::errc() && r.ptr == f.data() + f.size()) << f;
    ASSERT_EQ(a->kind, Kind::Number) << f;
    EXPECT_EQ(bitsOf(a->v.num), bitsOf(expected)) << f;
    EXPECT_EQ(bitsOf(b->v.num), bitsOf(expected)) << f << " (UTF-16)";
    a = a->next;
    b = b->next;
  }
  EXPECT_EQ(a, nullptr);
}

namespace {

// The same tree with the same source lines, node for node.
void expectSameReading(const Node* a, const Node* b, const std::string& text) {
  ASSERT_EQ(compareNodes(a, b, 1), 0) << text;
  for (; a && b; a = a->next, b = b->next) {
    ASSERT_EQ(a->location, b->location) << text;
    if (a->kind == Kind::Number) {
      ASSERT_EQ(bitsOf(a->v.num), bitsOf(b->v.num)) << text;  // -0 and NaN payloads too
    }
    expectSameReading(a->first, b->first, text);
    if (!a->parent) break;  // a top-level node: its free chain is not part of the reading
  }
}

// Reads the text from a buffer of exactly its size, so that AddressSanitizer sees any read past
// its end.
template <typename C>
void expectReadersAgree(std::basic_string_view<C> original, const std::string& shown) {
  const std::vector<C> exact(original.begin(), original.end());
  const std::basic_string_view<C> text(exact.data(), exact.size());
  const uint64_t live = stats().liveNodes;
  {
    ParseError fastError, generalError;
    Owned fast(parseText(text, &fastError));
    Owned general(parseTextGeneral(text, &generalError));
    ASSERT_EQ(fast.n != nullptr, general.n != nullptr) << shown << "\n" << fastError.text() << generalError.text();
    if (fast.n) {
      expectSameReading(fast.n, general.n, shown);
    } else {
      EXPECT_EQ(fastError.text(), generalError.text()) << shown;
    }
  }
  EXPECT_EQ(stats().liveNodes, live) << shown;  // failed readings leave nothing; the count stays right
}

}  // namespace

// The reader takes the common node forms by fast paths that look ahead of the cursor; they must
// give exactly what the general reader gives, wherever the form lies relative to the end of the
// text, in UTF-8 and in UTF-16.
TEST(TreeText, FastPathsReadAsTheGeneralReader) {
  // Nodes held for the whole test keep the live count well above zero, where a miscount shows.
  std::string held = "HELD {";
  for (int i = 0; i < 1000; ++i) held += " 1";
  Owned keep(parseOk(held + " }"));
  const std::vector<std::string> forms = {
      "X { 1.5 }", "X { -2.25 }", "X { +3 }", "X { -0 }", "X { 0 }", "X { 007 }", "X { 5. }", "X { .5 }",
      "X { 1e5 }", "X { 1.5e-3 }", "X { 1.5E+3 }", "X { 1.5e }", "X { 1.2.3 }", "X { 1.5x }", "X { 1.5- }",
      "X { 123456789012345 }", "X { 1234567890123456 }", "X { 0.30000000000000004 }",
      "X { 1234567.12345678 }", "X { 12345678.12345678 }", "X { 99999999999999999999 }",
      "X { 0000000000000000000000000000000000000001.5 }",
      // Numbers about the first eight units and the 24-unit window, with 15 to 20 digits.
      "X { 1234567 }", "X { -1234567 }", "X { 12345678 }", "X { 1234.567 }", "X { 1.234567 }", "X { 0.1234567 }",
      "X { 123456.7 }", "X { 1234567. }", "X { 12345678.5e2 }", "X { 1.5e3 }", "X { 12.5E-3 }",
      "X { 12345678901234567 }", "X { 1234567890123456789 }", "X { 12345678901234567890 }",
      "X { 1.234567890123456789 }", "X { 1.2345678901234567890 }", "X { 0.0010000000000000002 }",
      "X { 0.00010000000000000002 }", "X { 0.000000000000000000001 }", "X { 1.0000000000000000000001 }",
      "X { 123456789012345678901.5 }", "X { 9007199254740993 }", "X { 9007199254740995 }",
      "X { 9007199254740993.0 }", "X { 1.5.5 }", "X { 12345678.1.5 }", "X { 1234567890.123x }",
      // Names that share their first four characters with a name met before.
      "ABCDE { 1 }\n  ABCDE' { 1 }", "ABCDE { 1 }\n  ABCDEF { 1 }", "ABCDE { 1 }\n  ABCD { 1 }",
      "ABCDE { 1 }\n  ABCDE\xc4\x80 { 1 }", "ABCDE { 1 }\n  ABCDE=2", "ABCDEFGH { 1 }\n  ABCDEFGH { 2 }",
      "ABCDEFGHI { 1 }\n  ABCDEFGHI { 2 }", "ABCDEFG { 1 }\n  ABCDEFG { 2 }",
      // Indentation of up to sixteen blanks and longer, and not only blanks.
      "X {\n        Y { 1 }\n                Z { 2 }\n                 W { 3 }\n}", "X {\n\t Y { 1 }\n \t Z { 2 }\n}",
      // Quoted texts: plain, empty, long, with escapes, non-ASCII or control characters, unclosed.
      "X { \"\" }", "X { \"abc\"}", "X { \"abc\" \"d\" }", "X { \"a text longer than sixteen units\" }",
      "X { \"a\\\\b\" }", "X { \"q\\\"q\" }", "X { \"caf\xc3\xa9\" }", "X { \"a\x01\" }", "X { \"tab\there\" }",
      "X { \"s\"x }", "X { \"unclosed }", "X = \"s\"", "\"s\" { 1 }", "X { \"a\x7f\" }",
      // Opening braces read with the name.
      "X{ 1 }", "X{\n  Y { 1 }\n}", "X {# c\n  Y { 1 }\n}", "X { { 1 } }", "X { = 1 }",
      "X { 1.5}", "X {1.5 }", "X { 1.5 2 }",
      "X { 1.5 } Y { 2 }", "X { 1.5 } { 2 }", "X { 1.5 }\n{ 2 }", "X { 1.5 }}", "X { \"s\" }", "X { @key }", "X { 1.5 { 2 } }", "X = 1.5", "X=1.5",
      "X =\n 1.5", "X\n= 2", "X = 1.5 { Y }", "X = -inf", "X = +nan", "X = 1.5e400", "X 1.5",
      "A_b.c-d { 1 }", "ABCDEFGHIJKLMNO { 1 }", "ABCDEFGHIJKLMNOP { 1 }", "ABCDEFGHIJKLMNOPQ { 1 }",
      "X# comment\n{ 1 }", "X\t{ 1 }", "X\r\n{ 1 }", "X\xc3\xa4 { 1 }", "X\xc4\x80 { 1 }", "X' { 1 }",
      "'q n' { 1 }", "~ { 1 }", "1.5", "-7 { 2 }", "X { }", "X {\n}", "X {", "}", "X { 1.5 } # c",
      "X = %int(3)", "X = %double(1.5)", "X {\n  Y {\n    Z { 4 }\n  }\n}"};
  for (const std::string& form : forms) {
    for (size_t pad = 0; pad <= 40; ++pad) {
      const std::string text = "R {\n  " + form + std::string(pad, ' ') + "\n}\n";
      expectReadersAgree(std::string_view(text), text);
      std::u16string wide;
      utf8ToUtf16(text, wide);
      expectReadersAgree(std::u16string_view(wide), text + " (UTF-16)");
    }
  }
}

// Leaves read with their value count twice in a file's node count.
TEST(TreeFile, NodeCountCoversLeavesReadWithTheirValue) {
  std::string doc = "R {\n";
  for (int i = 0; i < 10; ++i) doc += "  X { 1.5 }\n";
  doc += "}\n";
  const std::string good = "!KORVMETA 1\n" + doc + "!END 21\n";
  const std::string bad = "!KORVMETA 1\n" + doc + "!END 11\n";
  ParseError error;
  Owned tree(parseFile(good, &error));
  EXPECT_NE(tree.n, nullptr) << error.text();
  Owned damaged(parseFile(bad, &error));
  EXPECT_EQ(damaged.n, nullptr);
  EXPECT_NE(error.message.find("states 11 nodes, the text holds 21"), std::string::npos) << error.text();
}

namespace {

// Doubles of every class the writer and the reader tell apart: subnormals and the normals next to
// them, powers of ten and their neighbours, computed values of 16-17 significant digits, decimals
// of 15-16 digits and the next doubles, which need 17, whole numbers about 2^53, and random bit
// patterns of any exponent. Neither NaN nor infinity (their forms have tests of their own).
std::vector<double> numbersOfEveryClass() {
  std::mt19937_64 rng(43);
  std::vector<double> values;
  for (int i = 0; i < 40000; ++i) {
    const uint64_t r = rng();
    values.push_back(fromBits((r & 0x800FFFFFFFFFFFFFull) | (i % 5 == 0 ? 0 : uint64_t(i % 4) << 52)));
    values.push_back(fromBits(r >> (i % 2) | 1));
    const double t = 0.001 * i;
    values.push_back(25.4 * std::cos(t) + (i % 9000) * 1.5);
    values.push_back(-std::sin(t) * std::sin(2 * t));
    const double decimal = static_cast<double>(rng() % 10000000000000000ull) / std::pow(10.0, double(rng() % 20));
    values.insert(values.end(), {decimal, std::nextafter(decimal, 0.0), std::nextafter(decimal, 1e300)});
    const double whole = std::ldexp(1.0, 52 + static_cast<int>(rng() % 3)) + static_cast<double>(rng() % 1000);
    values.push_back(whole);
  }
  for (int e = -323; e <= 308; ++e) {
    const std::string form = "1e" + std::to_string(e);
    double p = 0;
    std::from_chars(form.data(), form.data() + form.size(), p);
    values.insert(values.end(), {p, std::nextafter(p, 0.0), std::nextafter(p, 1e308)});
  }
  for (double d : {5e-324, 1e-323, 2.2250738585072009e-308, 2.2250738585072014e-308, 1.7976931348623157e308}) {
    values.push_back(d);
  }
  values.erase(std::remove_if(values.begin(), values.end(), [](double d) { return !std::isfinite(d); }), values.end());
  return values;
}

// Reads `text` with the fast reader (UTF-8 and UTF-16) and with the general one; each number must be
// from_chars's value of its form, bit for bit. The forms are the value nodes of the top node's
// children, in order.
void expectNumbersReadAsFromChars(const std::string& text, const std::vector<std::string>& forms) {
  const std::u16string wide(text.begin(), text.end());
  ParseError error;
  Owned narrow(parseText(text, &error));
  ASSERT_NE(narrow.n, nullptr) << error.text();
  Owned units(parseText(std::u16string_view(wide), &error));
  ASSERT_NE(units.n, nullptr) << error.text();
  Owned general(parseTextGeneral(text, &error));
  ASSERT_NE(general.n, nullptr) << error.text();
  const Node* readings[] = {narrow.n->first, units.n->first, general.n->first};
  for (const std::string& f : forms) {
    double expected = 0;
    const auto r = std::from_chars(f.data(), f.data() + f.size(), expected);
    ASSERT_TRUE(r.ec == std::errc() && r.ptr == f.data() + f.size()) << f;
    for (const Node*& n : readings) {
      ASSERT_NE(n, nullptr) << f;
      // "NAME { value }" holds its value in a child; "NAME = value" is the number itself.
      const Node* value = n->kind == Kind::Number ? n : n->first;
      ASSERT_NE(value, nullptr) << f;
      ASSERT_EQ(value->kind, Kind::Number) << f;
      ASSERT_EQ(bitsOf(value->v.num), bitsOf(expected)) << f << " (reading " << (&n - readings) << ")";
      n = n->next;
    }
  }
  for (const Node* n : readings) EXPECT_EQ(n, nullptr);
}

}  // namespace

// A document laid out as the writer lays it out, of numbers of every class: each number is written
// as std::to_chars writes it (the document written back is the same text, byte for byte), and read
// back as std::from_chars reads it, by the fast and the general reader alike.
TEST(TreeText, NumbersOfEveryClassRoundTripInDocuments) {
  std::vector<std::string> forms;
  std::string text = "DOC {\n";
  char buf[40];
  const std::vector<double> values = numbersOfEveryClass();
  for (size_t i = 0; i < values.size(); ++i) {
    for (double d : {values[i], -values[i]}) {
      forms.emplace_back(buf, std::to_chars(buf, buf + sizeof buf, d).ptr);
      text += i % 2 ? "  X { " + forms.back() + " }\n" : "  V = " + forms.back() + "\n";
    }
  }
  text += "}\n";
  ASSERT_NO_FATAL_FAILURE(expectNumbersReadAsFromChars(text, forms));
  Owned tree(parseOk(text));
  std::string written;
  writeTree(written, tree.n, WriteOptions{true});
  ASSERT_EQ(written.size(), text.size());
  EXPECT_TRUE(written == text);  // (not the texts themselves: they are megabytes)
}

// Forms the writer does not write, in the same layout: 15, 16 and 17 significant digits of the same
// values (the 17-digit boundary from both sides), 18 to 20 digits, and decimals exactly halfway
// between two doubles (odd whole numbers past 2^53, halves and quarters below it), which round to
// the even one, with their neighbours a last digit away.
TEST(TreeText, LongAndHalfwayDecimalsInDocumentsAreReadAsFromChars) {
  std::mt19937_64 rng(47);
  std::vector<std::string> forms;
  char buf[64];
  const std::vector<double> values = numbersOfEveryClass();
  for (size_t i = 0; i < values.size(); i += 3) {
    for (int digits : {15, 16, 17, 18 + static_cast<int>(i % 3)}) {
      const int n = std::snprintf(buf, sizeof buf, "%.*g", digits, values[i]);
      double d = 0;
      // Shortened below the smallest subnormal, a form is out of range (a reading error, tested apart).
      if (std::from_chars(buf, buf + n, d).ec == std::errc()) forms.emplace_back(buf, n);
    }
  }
  for (int i = 0; i < 20000; ++i) {
    const uint64_t k = rng() % (uint64_t{1} << 51);
    const uint64_t odd = (uint64_t{1} << 53) + 2 * k + 1;  // between two doubles 2 apart
    forms.push_back(std::to_string(odd));
    forms.push_back(std::to_string(odd - 1) + ".9999999");
    forms.push_back(std::to_string((uint64_t{1} << 52) + k) + ".5");
    forms.push_back(std::to_string((uint64_t{1} << 51) + k / 2) + (k & 1 ? ".25" : ".75"));
    forms.push_back(std::to_string((uint64_t{1} << 52) + k) + ".50000001");
  }
  std::string text = "DOC {\n";
  for (size_t i = 0; i < forms.size(); ++i) text += (i % 2 ? "  X { " + forms[i] + " }\n" : "  V = " + forms[i] + "\n");
  text += "}\n";
  expectNumbersReadAsFromChars(text, forms);
}
