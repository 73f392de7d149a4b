// The operation table as the system reaches it: the library loaded from the install tree, strings
// and variants through the engine's services.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine_text.h"
#include "korvcore/string_service.h"
#include "korvcore/string_units.h"
#include "korvcore/variant_service.h"
#include "korvmetaapi/tree_api.h"
#include "korvmetaapi/tree_walk_api.h"

namespace {

// Entry points of the two engine libraries, looked up by symbol name at run time. If either
// library fails to load, the constructor returns early and all the pointers stay null, which the
// fixture's SetUp turns into a failed test. The handles are not closed here, so the tables and
// functions stay usable for the rest of the run.
struct Libraries {
  const iKorvMetaApi* api = nullptr;
  const mzStringServiceS* str = nullptr;
  const mzVariantServiceS* var = nullptr;
  int32_t (*lastError)(char*, int32_t) = nullptr;
  void (*stats)(mzMetaTreeStatsS*) = nullptr;

  Libraries() {
    const std::string dir = std::string(KORV_TEST_ENGINE_DIR) + "/";
    void* tree = dlopen((dir + "KorvMetaApi.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    void* core = dlopen((dir + "KorvCore.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!tree || !core) return;
    if (auto fn = reinterpret_cast<mzGetIMetaTreeApiFn>(dlsym(tree, "getIMetaTreeApi"))) fn(&api);
    lastError = reinterpret_cast<int32_t (*)(char*, int32_t)>(dlsym(tree, "getMetaTreeLastError"));
    stats = reinterpret_cast<void (*)(mzMetaTreeStatsS*)>(dlsym(tree, "getMetaTreeStats"));
    reinterpret_cast<mzGetStringServiceFn>(dlsym(core, "getStringService"))(&str);
    reinterpret_cast<mzGetVariantServiceFn>(dlsym(core, "getVariantService"))(&var);
  }
};

// The function-local static loads the libraries on the first call and gives later callers the same
// pointers.
const Libraries& libs() {
  static Libraries l;
  return l;
}

// A caller-side string object: one handle of the engine's string service.
class Str {
 public:
  // Str owns its handle: the constructors obtain it and the destructor releases it. Copying is
  // deleted because two objects would release the same handle. The service pointer is used
  // unchecked, so a Str may be made only once the libraries are known to have loaded.
  Str() { libs().str->createEmpty(&h_); }
  explicit Str(std::u16string_view text) {
    libs().str->createFromUnits(text.data(), static_cast<int32_t>(text.size()), &h_);
  }
  ~Str() { libs().str->release(&h_); }
  Str(const Str&) = delete;
  Str& operator=(const Str&) = delete;
  // Passes the address of the handle, not the handle itself, so a callee can also replace it; the
  // destructor then releases whatever handle is stored at that time.
  mzComStringC* p() { return reinterpret_cast<mzComStringC*>(&h_); }
  // Copies the content out through a sink callback. The callback appends, so the result is right
  // whether the service hands the units over in one call or in several.
  std::u16string text() const {
    std::u16string out;
    mzWCharSinkS sink{&out, [](void* r, const char16_t* d, int32_t n) {
                        static_cast<std::u16string*>(r)->append(d, static_cast<size_t>(n));
                        return 0;
                      }};
    libs().str->toWideString(h_, &sink);
    return out;
  }

 private:
  mzStringHandle h_ = nullptr;
};

// Owns one variant handle in the way Str owns a string handle. The tree table takes the handle's
// address through p(), while the variant service's assign, compare and get calls take the handle
// itself through h().
class Var {
 public:
  Var() { libs().var->createEmpty(&h_); }
  ~Var() { libs().var->release(&h_); }
  Var(const Var&) = delete;
  Var& operator=(const Var&) = delete;
  mzComVariantC* p() { return reinterpret_cast<mzComVariantC*>(&h_); }
  mzVariantH h() const { return h_; }

 private:
  mzVariantH h_ = nullptr;
};

// Fixture for tests of the operation table. A failed ASSERT in SetUp keeps the test body from
// running, so the bodies and the helpers below can use api and Str without checking for null.
class TreeApi : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(libs().api, nullptr);
    ASSERT_NE(libs().str, nullptr);
    ASSERT_NE(libs().var, nullptr);
    api = libs().api;
  }

  // Returns the parsed root, which the caller must give to releaseNode, or null when the text does
  // not parse. The temporary string is released on return, so the tree must not depend on it.
  mzMetaNodeH fromText(std::u16string_view text) {
    Str s(text);
    mzMetaNodeH n = nullptr;
    api->fromText(s.p(), &n);
    return n;
  }
  // Layout 1 is the pretty form with line ends and indentation, 0 the form on one line.
  std::u16string treeText(mzMetaNodeH n, int32_t layout = 1) {
    Str s;
    api->treeText(n, s.p(), layout, 0);
    return s.text();
  }
  std::u16string name(mzMetaNodeH n) {
    Str s;
    api->readName(n, s.p());
    return s.text();
  }
  // The index counts from 0: child(n, 0) takes no step from the first child, child(n, 2) takes
  // two.
  mzMetaNodeH child(mzMetaNodeH n, int32_t i) {
    mzMetaNodeH first = nullptr, out = nullptr;
    api->firstChild(n, &first);
    api->stepSiblings(first, i, &out);
    return out;
  }

  const iKorvMetaApi* api = nullptr;
};

}  // namespace

// Reads the table as a plain array of pointers, so a position is the zero-based index of a member
// in the struct. Reordering or removing members shifts the positions after them. Positions left
// out of the list are not checked.
TEST_F(TreeApi, EveryCalledPositionIsFilled) {
  const void* const* slots = reinterpret_cast<const void* const*>(api);
  for (int pos : {3, 7, 9, 11, 12, 13, 14, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 31, 32,
                  33, 34, 35, 37, 38, 39, 42, 45, 46, 47, 49, 50, 51, 52, 54, 55, 57, 59, 60, 61, 62,
                  63, 64, 65, 66, 67, 73, 74, 75, 76}) {
    EXPECT_NE(slots[pos], nullptr) << "position " << pos;
  }
  const iKorvMetaApi* again = nullptr;
  // The export hands out the same table every time.
  void* tree = dlopen((std::string(KORV_TEST_ENGINE_DIR) + "/KorvMetaApi.so").c_str(), RTLD_NOW);
  // Opening a library that is already loaded gives the same instance and raises its reference
  // count. The dlclose below drops just that extra reference, so the shared api pointer stays
  // valid.
  reinterpret_cast<mzGetIMetaTreeApiFn>(dlsym(tree, "getIMetaTreeApi"))(&again);
  EXPECT_EQ(again, api);
  dlclose(tree);
}

TEST_F(TreeApi, TextRoundTripThroughEngineStrings) {
  // The text is already laid out as the writer does it, so parsing and writing must give it back
  // unchanged. PART breaks over lines because NAME and VAL have children; those two stay on one
  // line because their children are short leaves. The values cover negative zero, a tiny exponent
  // and a NaN.
  const std::u16string text =
      u"PART {\n  NAME { \"Grüße \\\"quoted\\\"\\n😀\" }\n  VAL { -0 1e-300 +nan }\n  poolPath = @X\n}\n";
  mzMetaNodeH root = fromText(text);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(treeText(root), text);
  EXPECT_EQ(treeText(root, 0), u"PART { NAME { \"Grüße \\\"quoted\\\"\\n😀\" } VAL { -0 1e-300 +nan } poolPath = @X }");

  Str s;
  api->readString(child(child(root, 0), 0), s.p());
  EXPECT_EQ(s.text(), u"Grüße \"quoted\"\n😀");
  EXPECT_EQ(name(child(root, 2)), u"poolPath");

  // Position 12 writes the node and its subtree, position 14 appends the node alone.
  Str nodeText;
  api->nodeText(child(root, 1), 1, 0, nodeText.p());
  // The sibling poolPath that follows VAL is not written: the output ends with the subtree of the
  // node asked for.
  EXPECT_EQ(nodeText.text(), u"VAL { -0 1e-300 +nan }\n");
  Str appended(u"x:");
  api->appendNodeText(child(root, 2), appended.p());
  api->appendNodeText(child(child(root, 1), 1), appended.p());
  // Appending keeps what the string held and adds neither a separator nor a line end, so the two
  // node texts run together: "x:", then "poolPath = @X", then "1e-300".
  EXPECT_EQ(appended.text(), u"x:poolPath = @X1e-300");
  api->releaseNode(root);
}

TEST_F(TreeApi, UnpairedSurrogatesSurvive) {
  const std::u16string odd = std::u16string(u"a") + char16_t(0xD800) + u"b" + char16_t(0xDFFF);
  Str value(odd);
  mzMetaNodeH n = nullptr;
  api->newStringNode(value.p(), &n);
  std::u16string text = treeText(n);
  EXPECT_EQ(text, u"\"a\\u{D800}b\\u{DFFF}\"\n");
  mzMetaNodeH back = fromText(text);
  Str s;
  api->readString(back, s.p());
  EXPECT_EQ(s.text(), odd);
  api->releaseNode(n);
  api->releaseNode(back);
}

TEST_F(TreeApi, BadTextGivesNoTreeAndAClearError) {
  // Starts from a non-null dummy value, so the null check below proves that the failing call
  // stored null itself.
  mzMetaNodeH root = reinterpret_cast<mzMetaNodeH>(1);
  Str s(u"PART {\n  VAL { 1 2 \n");
  EXPECT_EQ(api->fromText(s.p(), &root), MZ_TREE_FAILED);
  EXPECT_EQ(root, nullptr);
  char buffer[200];
  libs().lastError(buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "line 3, column 1: missing '}': 2 open '{' at the end of the text");
  // A successful parse clears the message left by the failed one.
  mzMetaNodeH ok = fromText(u"A");
  libs().lastError(buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "");
  api->releaseNode(ok);
}

TEST_F(TreeApi, FileSaveAndLoad) {
  char path[] = "/tmp/korvtree-api-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  // mkstemp is used just to get a unique existing path; the descriptor is closed because saveFile
  // and loadFile open the file by name.
  close(fd);
  // Widens the path char by char, which is correct because it is plain ASCII.
  std::u16string wide(path, path + std::char_traits<char>::length(path));
  mzMetaNodeH root = fromText(u"PART { FEATURE { VAL { 2.5 } } }");
  Str p(wide);
  int32_t result = -1;
  EXPECT_EQ(api->saveFile(root, p.p(), 1, 0, &result), MZ_TREE_OK);
  EXPECT_EQ(result, 1);
  mzMetaNodeH loaded = nullptr;
  EXPECT_EQ(api->loadFile(p.p(), &loaded), MZ_TREE_OK);
  int32_t equal = 0;
  api->nodesEqual(root, loaded, 1, &equal);
  EXPECT_EQ(equal, 1);
  uint32_t line = 0;
  api->location(child(loaded, 0), &line);
  EXPECT_EQ(line, 3u);

  // A text document is not a file of the file form.
  std::FILE* f = std::fopen(path, "wb");
  std::fputs("PART { }", f);
  std::fclose(f);
  mzMetaNodeH none = reinterpret_cast<mzMetaNodeH>(1);
  EXPECT_EQ(api->loadFile(p.p(), &none), MZ_TREE_FAILED);
  EXPECT_EQ(none, nullptr);
  std::remove(path);
  // The directory does not exist, so the file cannot be created; both the return code and the
  // result must report it.
  Str missing(u"/nonexistent/x.meta");
  EXPECT_EQ(api->saveFile(root, missing.p(), 1, 0, &result), MZ_TREE_FAILED);
  EXPECT_EQ(result, 0);
  api->releaseNode(root);
  api->releaseNode(loaded);
}

TEST_F(TreeApi, KindTestsAndReads) {
  mzMetaNodeH root = fromText(u"R { 4.5 \"text\" KEY @TOKEN %int(3) }");
  struct Case {
    // Expected answers of the four tests for the child at that index. The key token @TOKEN answers
    // 0 to all four, since it is a value but neither string, number nor variant, and the node has
    // no name.
    int index;
    uint8_t name, string, number, variant;
  } cases[] = {{0, 0, 0, 1, 0}, {1, 0, 1, 0, 0}, {2, 1, 0, 0, 0}, {3, 0, 0, 0, 0}, {4, 0, 0, 0, 1}};
  for (const Case& c : cases) {
    mzMetaNodeH n = child(root, c.index);
    // 9 is neither of the expected answers, so a first call that left the flag untouched would be
    // noticed.
    uint8_t v = 9;
    api->hasName(n, &v);
    EXPECT_EQ(v, c.name) << c.index;
    api->holdsString(n, &v);
    EXPECT_EQ(v, c.string) << c.index;
    api->holdsNumber(n, &v);
    EXPECT_EQ(v, c.number) << c.index;
    api->holdsVariant(n, &v);
    EXPECT_EQ(v, c.variant) << c.index;
  }
  double d = 0;
  api->readNumber(child(root, 0), &d);
  EXPECT_EQ(d, 4.5);
  EXPECT_EQ(api->readNumber(child(root, 1), &d), MZ_TREE_FAILED);
  // A failed read overwrites the 4.5 from the previous read with 0, so callers cannot keep an old
  // number by mistake.
  EXPECT_EQ(d, 0.0);
  Str s;
  EXPECT_EQ(api->readString(child(root, 0), s.p()), MZ_TREE_FAILED);
  EXPECT_EQ(s.text(), u"");
  // Null handles give the absence results.
  uint8_t flag = 1;
  api->hasName(nullptr, &flag);
  EXPECT_EQ(flag, 0);
  int32_t count = 7;
  api->chainLength(nullptr, &count);
  EXPECT_EQ(count, 0);
  mzMetaNodeH out = root;
  api->firstChild(nullptr, &out);
  EXPECT_EQ(out, nullptr);
  api->releaseNode(root);
}

TEST_F(TreeApi, VariantsGoThroughTheEngine) {
  mzMetaNodeH n = nullptr;
  api->newValueNode(&n);
  Var in;
  Str text(u"grün");
  libs().var->assignString(in.h(), text.p());
  EXPECT_EQ(api->setVariant(n, in.p()), MZ_TREE_OK);
  Var out;
  EXPECT_EQ(api->readVariant(n, out.p()), MZ_TREE_OK);
  uint8_t equal = 0;
  libs().var->compare(in.h(), out.h(), 2, &equal);
  EXPECT_EQ(equal, 1);
  EXPECT_EQ(treeText(n), u"%string(\"grün\")\n");

  // Setting a variant again replaces the node's string value. The copy made next must carry the
  // new integer, which is read back from the copy and not from the original.
  libs().var->assignInt64(in.h(), -5);
  api->setVariant(n, in.p());
  mzMetaNodeH copy = nullptr;
  api->copyNode(n, &copy);
  Var fromCopy;
  api->readVariant(copy, fromCopy.p());
  int64_t i = 0;
  EXPECT_EQ(libs().var->getInt64(fromCopy.h(), &i), 0);
  EXPECT_EQ(i, -5);

  // A caller's null variant handle receives a new value object.
  mzVariantH nullHandle = nullptr;
  // No Var wraps this handle, so the test has to release the new object itself.
  EXPECT_EQ(api->readVariant(copy, reinterpret_cast<mzComVariantC*>(&nullHandle)), MZ_TREE_OK);
  ASSERT_NE(nullHandle, nullptr);
  libs().var->release(&nullHandle);
  api->releaseNode(n);
  api->releaseNode(copy);
}

TEST_F(TreeApi, BuildingWithTheTable) {
  Str part(u"PART"), val(u"VAL"), poolPath(u"PoolPath");
  mzMetaNodeH root = nullptr, a = nullptr, b = nullptr, c = nullptr;
  api->newElementNode(part.p(), &root);
  api->newKeyNode(val.p(), &a);
  api->newIntNode(7, &b);
  api->newNumberNode(0.25, &c);
  api->linkAfter(b, a);   // a free chain a, b, c
  api->insertAfter(c, b);
  // Appending the head of a free chain brings its followers along, hence the count of 3. From here
  // the nodes belong to root's tree and need no release of their own.
  api->append(a, root);
  int32_t count = 0;
  mzMetaNodeH first = nullptr;
  api->firstChild(root, &first);
  api->chainLength(first, &count);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(treeText(root, 0), u"PART { VAL 7 0.25 }");

  mzMetaNodeH made = nullptr;
  // Index 1 counts from 0, so the new node lands between VAL and 7.
  api->createChildAt(root, poolPath.p(), 1, &made);
  EXPECT_EQ(treeText(root, 0), u"PART { VAL PoolPath 7 0.25 }");
  // Keys match ignoring letter case.
  Str lower(u"poolPath");
  mzMetaNodeH tmpl = nullptr, found = nullptr;
  api->newKeyNode(lower.p(), &tmpl);
  api->findMatching(tmpl, first, 1, &found);
  EXPECT_EQ(found, made);

  uint32_t before = 0, after = 0;
  api->changeCounter(&before);
  api->setInt(b, 8);
  api->changeCounter(&after);
  // Compares for difference only, so the test does not depend on how far one change moves the
  // counter.
  EXPECT_NE(before, after);

  mzMetaNodeH parent = nullptr, detached = nullptr;
  api->detach(made, &detached);
  EXPECT_EQ(detached, made);
  api->parent(made, &parent);
  EXPECT_EQ(parent, nullptr);
  uint64_t key = 0;
  uint32_t id = 0;
  api->sortKey(made, &key);
  api->nodeIdentity(made, &id);
  EXPECT_NE(key, 0u);
  EXPECT_NE(id, 0u);

  // Puts the detached node back in front of b, giving the order a, made, b, c that the next two
  // lookups confirm. It is again part of root's tree, so releasing root covers it.
  api->insertBefore(made, b);
  api->firstSibling(b, &found);
  EXPECT_EQ(found, a);
  api->previousSibling(b, &found);
  EXPECT_EQ(found, made);
  // The handles a, b, c and made must not be used after this call. With no children left, the
  // writer drops the braces too.
  api->deleteChildren(root);
  EXPECT_EQ(treeText(root, 0), u"PART");
  api->releaseNode(tmpl);
  api->releaseNode(root);

  mzMetaTreeStatsS s{};
  libs().stats(&s);
  EXPECT_GT(s.poolBytes, 0u);
}

// Texts far longer than the writer's pieces: the caller's string is replaced, not appended to, in
// both layouts (the compact form's last blank is dropped wherever a piece ends), and the text reads
// back to the same tree.
TEST_F(TreeApi, LongTextsGoThroughWhole) {
  std::u16string text = u"PART {\n";
  // In the compact form a FEATURE takes about 46 units, so 6000 of them come to roughly 270,000
  // units and the writer's 32 KiB pieces end at many different places in the tree.
  for (int i = 0; i < 6000; ++i) {
    text += u"  FEATURE {\n    NAME { \"Grüße " + std::u16string(1, char16_t(u'a' + i % 26)) + u"\" }\n";
    text += u"    VAL { " + std::u16string(i % 7 == 0 ? u"-0.5" : u"1e-300") + u" }\n  }\n";
  }
  text += u"}\n";
  mzMetaNodeH root = fromText(text);
  ASSERT_NE(root, nullptr);
  Str out(u"old content that must go");
  EXPECT_EQ(api->treeText(root, out.p(), 1, 0), MZ_TREE_OK);
  EXPECT_EQ(out.text(), text);
  EXPECT_EQ(api->treeText(root, out.p(), 0, 0), MZ_TREE_OK);
  const std::u16string compact = out.text();
  EXPECT_GT(compact.size(), 100000u);
  EXPECT_EQ(compact.find(u'\n'), std::u16string::npos);
  EXPECT_NE(compact.back(), u' ');
  mzMetaNodeH back = fromText(compact);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(treeText(back), text);
  // A null node empties the string and fails.
  EXPECT_EQ(api->treeText(nullptr, out.p(), 1, 0), MZ_TREE_FAILED);
  EXPECT_EQ(out.text(), u"");
  api->releaseNode(root);
  api->releaseNode(back);
}

TEST_F(TreeApi, WalkInterfaceReadsLinksTokensAndOwnText) {
  void* tree = dlopen((std::string(KORV_TEST_ENGINE_DIR) + "/KorvMetaApi.so").c_str(), RTLD_NOW);
  auto entry = reinterpret_cast<mzGetIMetaTreeWalkApiFn>(dlsym(tree, "getIMetaTreeWalkApi"));
  ASSERT_NE(entry, nullptr);
  const iKorvMetaWalkApi* walk = nullptr;
  entry(&walk);
  ASSERT_NE(walk, nullptr);
  mzMetaNodeH root = fromText(u"PART {\n  A = \"x\"\n  'a b' = 2 {\n    A\n  }\n  a\n  @K\n}\n");
  ASSERT_NE(root, nullptr);
  mzMetaNodeInfoS info{};
  ASSERT_EQ(walk->nodeInfo(root, &info), MZ_TREE_OK);
  EXPECT_EQ(info.firstChild, child(root, 0));
  EXPECT_EQ(info.nextSibling, nullptr);
  EXPECT_EQ(info.location, 1u);
  EXPECT_EQ(info.valueKind, MZ_META_VALUE_NONE);
  mzMetaNodeInfoS a{}, spaced{}, inner{}, lower{}, key{};
  walk->nodeInfo(child(root, 0), &a);
  walk->nodeInfo(child(root, 1), &spaced);
  walk->nodeInfo(child(child(root, 1), 0), &inner);
  walk->nodeInfo(child(root, 2), &lower);
  walk->nodeInfo(child(root, 3), &key);
  EXPECT_EQ(a.nextSibling, child(root, 1));
  EXPECT_EQ(a.valueKind, MZ_META_VALUE_STRING);
  EXPECT_EQ(spaced.valueKind, MZ_META_VALUE_NUMBER);
  EXPECT_EQ(spaced.location, 3u);
  EXPECT_EQ(key.valueKind, MZ_META_VALUE_KEY);
  // Equal names have equal tokens; names differing in case only do not.
  EXPECT_EQ(a.nameToken, inner.nameToken);
  EXPECT_NE(a.nameToken, lower.nameToken);
  EXPECT_NE(a.nameToken, 0u);
  // @K is a value, not a name, so the node has no name token and reports 0.
  EXPECT_EQ(key.nameToken, 0u);

  char buffer[16];
  int32_t length = -1;
  ASSERT_EQ(walk->nodeTextUtf8(child(root, 1), buffer, sizeof buffer, &length), MZ_TREE_OK);
  // The node's own text leaves out its child. The length is needed to build the string, as the
  // test does not count on a terminating zero.
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(length)), "'a b' = 2");
  // Too short a buffer: the full length, and what fits.
  ASSERT_EQ(walk->nodeTextUtf8(child(root, 0), buffer, 3, &length), MZ_TREE_OK);
  // The whole text, A = "x", has 7 bytes. The length reports that and not the 3 bytes copied, so a
  // caller can tell that its buffer was too small and how much it needs.
  EXPECT_EQ(length, 7);
  EXPECT_EQ(std::string(buffer, 3), "A =");
  EXPECT_EQ(walk->nodeTextUtf8(nullptr, buffer, sizeof buffer, &length), MZ_TREE_FAILED);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(walk->nodeInfo(nullptr, &info), MZ_TREE_FAILED);
  // The structure still held the root's data, so these checks show that a failed call clears it.
  EXPECT_EQ(info.firstChild, nullptr);
  EXPECT_EQ(info.nameToken, 0u);
  api->releaseNode(root);
  dlclose(tree);
}

// Writing into engine strings with the engine's in-place appending and without it (an engine that
// does not export it: every piece then travels through a string object of its own). Both give the
// writer's text, across many pieces and with characters beyond 16 bits, in both layouts, replacing
// what the string held; a failed step or a null node leaves the string empty.
TEST(EngineText, SameTextWithAndWithoutInPlaceAppending) {
  void* core = dlopen((std::string(KORV_TEST_ENGINE_DIR) + "/KorvCore.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(core, nullptr);
  const mzStringUnitsServiceS* inPlace = nullptr;
  reinterpret_cast<mzGetStringUnitsServiceFn>(dlsym(core, "getStringUnitsService"))(&inPlace);
  const mzStringServiceS* str = libs().str;
  ASSERT_NE(inPlace, nullptr);
  ASSERT_NE(str, nullptr);
  std::string source = "PART {\n";
  for (int i = 0; i < 5000; ++i) {
    // The emoji is four UTF-8 bytes and a surrogate pair in UTF-16, the euro sign three bytes and
    // one unit, so byte and unit counts differ throughout the text.
    source += "  FEATURE { NAME { \"Grüße \xF0\x9F\x98\x80 " + std::to_string(i) + "\" } 'K \xE2\x82\xAC' = " +
              std::to_string(i * 0.37) + " }\n";
  }
  source += "}\n";
  korvtree::ParseError error;
  korvtree::Node* root = korvtree::parseText(source, &error);
  ASSERT_NE(root, nullptr) << error.text();
  auto read = [&](mzStringHandle h) {
    std::u16string out;
    mzWCharSinkS sink{&out, [](void* r, const char16_t* d, int32_t n) {
                        static_cast<std::u16string*>(r)->append(d, static_cast<size_t>(n));
                        return 0;
                      }};
    str->toWideString(h, &sink);
    return out;
  };
  for (bool pretty : {true, false}) {
    std::string utf8;
    // The expected text comes from the plain string writer, not from source: the source keeps a
    // FEATURE on one line and has numbers like 0.370000, which the writer lays out in its own way.
    korvtree::writeTree(utf8, root, korvtree::WriteOptions{pretty});
    std::u16string expected;
    korvtree::utf8ToUtf16(utf8, expected);
    ASSERT_GT(expected.size(), 200000u);
    // The cast gives both list elements the same type, without which the list would not compile.
    for (const mzStringUnitsServiceS* units : {inPlace, static_cast<const mzStringUnitsServiceS*>(nullptr)}) {
      mzStringHandle h = nullptr;
      str->createFromUnits(u"old content", 11, &h);
      EXPECT_TRUE(korvtree::writeIntoEngineString(root, korvtree::WriteOptions{pretty}, &h, str, units));
      // Comparing inside EXPECT_TRUE keeps a failure from printing two texts of over 200,000
      // units.
      EXPECT_TRUE(read(h) == expected) << "pretty " << pretty << ", in place " << (units != nullptr);
      EXPECT_FALSE(korvtree::writeIntoEngineString(nullptr, korvtree::WriteOptions{pretty}, &h, str, units));
      EXPECT_EQ(read(h), u"");
      str->release(&h);
      // A null handle gets a string of its own.
      EXPECT_TRUE(korvtree::writeIntoEngineString(root, korvtree::WriteOptions{pretty}, &h, str, units));
      EXPECT_TRUE(read(h) == expected);
      str->release(&h);
    }
  }
  // An engine that stops making string objects after two pieces fails the write half-way: the
  // string is emptied.
  static const mzStringServiceS* real = str;
  static int made = 0;
  // Works on a copy of the table with one entry replaced, so the real service is unaffected and
  // the other calls still reach it.
  mzStringServiceS failing = *str;
  failing.createFromUnits = [](const char16_t* units, int32_t count, mzStringHandle* out) -> int32_t {
    // Calls 1 and 2 are passed on and call 3 fails. The count of 3 checked below therefore also
    // shows that the write stops at the first failure.
    return ++made > 2 ? MZ_STRING_FAILED : real->createFromUnits(units, count, out);
  };
  mzStringHandle h = nullptr;
  // Made through the real service, so this string does not add to the counter.
  str->createFromUnits(u"old content", 11, &h);
  EXPECT_FALSE(korvtree::writeIntoEngineString(root, korvtree::WriteOptions{true}, &h, &failing, nullptr));
  EXPECT_EQ(made, 3);
  EXPECT_EQ(read(h), u"");
  str->release(&h);
  korvtree::releaseNode(root);
  dlclose(core);
}
