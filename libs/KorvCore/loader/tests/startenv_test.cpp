// Start environment: the start.env reader (on fresh table sets driven from a chosen start path),
// the tokeniser and the expansion with each value source, and the process's own tables.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "KorvCore/loader/tests/test_env.h"
#include "KorvCore/loader/mzstartenv.h"
#include "win/registry.h"
#include "win/unicode.h"

namespace fs = std::filesystem;

namespace {

const std::string kFixtures = std::string(KORV_TEST_SOURCE_DIR) + "/tests/fixtures/startenv";
// Stands for a name without an entry, so that it cannot be confused with an entry whose value is
// empty.
constexpr const char* kAbsent = "<absent>";

std::u16string w(const std::string& text) { return korvUtf8ToUtf16(text); }
std::string n(const std::u16string& text) { return korvUtf16ToUtf8(text); }

// Sets or unsets a process variable for the life of the object.
// Reads the start.env files for a module at modulePath into a fresh table set.
std::unique_ptr<mzSysTables> readFrom(const std::string& modulePath) {
  // A fresh set keeps every reading apart from the process's own tables. The path names a file,
  // and the search begins in the folder holding it. The mutex is held for the whole read.
  auto tables = std::make_unique<mzSysTables>(w(modulePath));
  mzComMutexLockC guard(mzStartEnvMutex());
  tables->readStartEnv();
  return tables;
}

// Looks into the start.env table alone and returns the text as stored, without expanding
// references.
std::string variable(const mzSysTables& tables, const std::string& name) {
  const std::u16string* value = tables.variables.find(w(name));
  return value ? n(*value) : kAbsent;
}

// Expands under the same mutex as the reader, since a first lookup may itself read start.env and
// fill the tables.
std::string expand(mzSysTables& tables, const std::string& text, uint32_t sources = mzVarSourceAll) {
  mzComMutexLockC guard(mzStartEnvMutex());
  return n(tables.expand(w(text), sources));
}

// The base-log lines written while the object lives.
class BaseLogCapture {
 public:
  // The initialisers build on each other: the folder gives the file path, which gives the
  // variable's value. The members must therefore stay declared in this order. On destruction the
  // variable goes first, before the folder.
  BaseLogCapture() : m_file(m_dir.path() + "/base.log"), m_env("ENABLE_BASELOG", m_file.c_str()) {}
  std::string text() const {
    std::ifstream in(m_file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::u16string units;
    // The log is UTF-16 with the low byte first, so the bytes 41 00 become the unit 0x0041, "A".
    // The bound i + 1 leaves out an odd last byte, as may be seen while a line is half written.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
      units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                            (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    return n(units);
  }

 private:
  TempDir m_dir;
  std::string m_file;
  ScopedEnv m_env;
};

}  // namespace

// ---- the start.env format, one fixture folder per case ------------------------------------------

struct FixtureCase {
  const char* folder;  // under the fixtures root; the module is "<folder>/lib/module.so"
  std::map<std::string, std::string> expected;  // variable -> value read, or kAbsent
};

// Lets GoogleTest show a failing case by its folder instead of a dump of the structure's bytes.
void PrintTo(const FixtureCase& c, std::ostream* os) { *os << c.folder; }

class StartEnvFixtures : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(StartEnvFixtures, ReadsWhatTheFileSays) {
  const FixtureCase& c = GetParam();
  // Fixing these two variables, one set and one unset, keeps the fixtures' conditions independent
  // of the machine running the test.
  ScopedEnv domain("USERDOMAIN", "CORP");
  ScopedEnv unset("KORV_STARTENV_UNSET", nullptr);
  // The module path points into a lib folder below the fixture, so the reader has to climb from
  // there to reach the fixture's start.env.
  auto tables = readFrom(kFixtures + "/" + c.folder + "/lib/module.so");
  for (const auto& [name, value] : c.expected) EXPECT_EQ(variable(*tables, name), value) << c.folder << ": " << name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartEnvFixtures,
    ::testing::Values(
        FixtureCase{"sections",
                    {{"FIRST", kAbsent},        // before any header
                     {"A", "11"},               // reassigned in place
                     {"mixedcase", "Value"},    // names caseless, values as written
                     {" spaced ", " value "},   // blanks around '=' are kept
                     {"", "empty name"},
                     {"C", kAbsent},            // an unknown '[' line ends the section
                     {"B", "2"},                // header in capitals
                     {"D", kAbsent},            // false condition
                     {"G", kAbsent},            // a header after a blank is not a header
                     {"H", "a=b"}}},            // the first '=' splits
        FixtureCase{"patterns",
                    {{"P_EXACT", "1"}, {"P_BEGIN", "1"}, {"P_END", "1"}, {"P_MID", "1"}, {"P_ANY", "1"},
                     {"P_CAPITALS", "1"}, {"P_C", kAbsent}, {"P_CO", kAbsent}, {"U_ANY", "1"},
                     {"U_EMPTY", "1"}, {"U_X", kAbsent}, {"BAD_NO_EQUALS", kAbsent}, {"BAD_NO_NAME", kAbsent},
                     {"BAD_NO_CLOSE", kAbsent}, {"BAD_EMPTY", kAbsent}}},
        FixtureCase{"includes",
                    {{"BEFORE", "overridden by the include"},
                     {"FROM_INCLUDE", "$(DirOfThisFile)"},  // stored unexpanded
                     {"AFTER_INCLUDE", kAbsent},             // an include ends the section
                     {"LATE", "1"},
                     {"AFTER_MISSING", kAbsent},
                     {"AFTER_MISSING_SECTION", "1"}}},
        FixtureCase{"exists",
                    {{"HAS_FOLDER", "1"}, {"HAS_FILE", "1"}, {"HAS_NOTHING", kAbsent}, {"HAS_EMPTY", kAbsent},
                     {"HAS_NO_CLOSE", kAbsent}}},
        FixtureCase{"nearest/x/bin", {{"LEVEL", "bin"}, {"ONLY_TOP", kAbsent}}}),
    [](const auto& info) {
      // GoogleTest accepts letters, digits and underscores in parameter names, so "nearest/x/bin"
      // becomes "nearest_x_bin".
      std::string name = info.param.folder;
      for (auto& ch : name)
        if (ch == '/') ch = '_';
      return name;
    });

TEST(StartEnvReader, AssignmentsAreTheOnlyEntriesInOrderAfterDirOfThisFile) {
  ScopedEnv unset("KORV_STARTENV_UNSET", nullptr);
  auto tables = readFrom(kFixtures + "/sections/module.so");
  std::vector<std::string> names;
  for (const auto& entry : tables->variables.entries()) names.push_back(n(entry.first));
  // Names are stored in lower case and keep the place of their first assignment, so A appears once
  // although it is assigned twice. Section headers and failed conditions leave no entry behind.
  EXPECT_EQ(names, (std::vector<std::string>{"dirofthisfile", "a", "mixedcase", " spaced ", "", "b", "h"}));
}

TEST(StartEnvReader, NearestFileOnlyAndItsFolderWithForwardSlashes) {
  const std::string bin = kFixtures + "/nearest/x/bin";
  std::string backslashed = bin + "/module.so";
  // A path written with backslashes must find the same file, and DirOfThisFile still comes out
  // with forward slashes.
  for (auto& ch : backslashed)
    if (ch == '/') ch = '\\';
  auto tables = readFrom(backslashed);
  EXPECT_EQ(variable(*tables, "ONLY_TOP"), kAbsent);
  EXPECT_EQ(variable(*tables, "DirOfThisFile"), bin);
  EXPECT_EQ(expand(*tables, "$WHERE"), bin);
  // The name is not known in this fixture, and an unknown reference is left exactly as written.
  EXPECT_EQ(expand(*tables, "$(FROM_INCLUDE)"), "$(FROM_INCLUDE)");
}

TEST(StartEnvReader, IncludedFilesExpandDirOfThisFileToTheIncludingFile) {
  auto tables = readFrom(kFixtures + "/includes/module.so");
  // The included file's line is stored with its reference intact and is resolved at lookup. By
  // then DirOfThisFile names the folder of the including file.
  EXPECT_EQ(expand(*tables, "$FROM_INCLUDE"), kFixtures + "/includes");
}

TEST(StartEnvReader, IncludeCyclesAreSkippedWithABaseLogNote) {
  BaseLogCapture log;
  auto tables = readFrom(kFixtures + "/cycle/module.so");
  // The names ending in _END show that skipping the repeated include does not stop the reading:
  // both files are read through to their last lines.
  for (const char* name : {"TOP", "B", "B_END", "TOP_END"}) EXPECT_EQ(variable(*tables, name), "1") << name;
  const std::string text = log.text();
  EXPECT_NE(text.find("b.env' skipped: that file is already being read (include cycle)"), std::string::npos) << text;
  EXPECT_NE(text.find("start.env' skipped"), std::string::npos) << text;
}

TEST(StartEnvReader, LinesSplitAtTheLimitDropCarriageReturnsAndWidenUtf8OrSingleBytes) {
  TempDir dir;
  // Here "L=" and 1021 letters make exactly 1023 characters, so the line fits. "M=" with 1021
  // letters also fills the line; the "Z" after it falls on the limit and is lost, and "N=2" starts
  // a new line.
  const std::string full(1021, 'x');  // "L=" + 1021 = 1023 characters, the longest line
  const std::string over(1021, 'y');
  dir.write("start.env", "[environs]\r\nCR=a\rb\r\nL=" + full + "\nM=" + over + "ZN=2\nU8=\xc3\xa9\nL1=\xfc\nLAST=1");
  auto tables = readFrom(dir.path() + "/module.so");
  // The carriage return in the middle of the value is dropped as well, not just the one at the end
  // of the line.
  EXPECT_EQ(variable(*tables, "CR"), "ab");
  EXPECT_EQ(variable(*tables, "L"), full);
  EXPECT_EQ(variable(*tables, "M"), over);  // the 1,024th character 'Z' is dropped
  EXPECT_EQ(variable(*tables, "N"), "2");   // the rest is the next line
  EXPECT_EQ(variable(*tables, "U8"), "\xc3\xa9");
  EXPECT_EQ(variable(*tables, "L1"), "\xc3\xbc");  // not UTF-8: byte 0xFC read as U+00FC
  EXPECT_EQ(variable(*tables, "LAST"), "1");
}

TEST(StartEnvReader, InstallDirStartsASecondSearchWhoseValuesWin) {
  TempDir dir;
  // The install folder is treated like a module path: its last part is taken off and the search
  // starts in the folder above, "second". The values found there are written over the first
  // file's, and names missing from the second file remain.
  dir.write("first/start.env", "[environs]\nBRELLIX_INSTALLDIR=" + dir.path() + "/second/sub\nSHARED=first\nONLY_FIRST=1\n");
  dir.write("second/sub/start.env", "[environs]\nSUB=read\n");  // not read: the value names sub, not its contents
  dir.write("second/start.env", "[environs]\nSHARED=second\n");
  auto tables = readFrom(dir.path() + "/first/module.so");
  EXPECT_EQ(variable(*tables, "SHARED"), "second");
  EXPECT_EQ(variable(*tables, "ONLY_FIRST"), "1");
  EXPECT_EQ(variable(*tables, "SUB"), kAbsent);
  // The second file also replaces DirOfThisFile, so references to it in values from the first file
  // now lead to the second folder.
  EXPECT_EQ(variable(*tables, "DirOfThisFile"), dir.path() + "/second");
}

TEST(StartEnvReader, NoStartEnvSwitchReadsNothingOnlyForOne) {
  TempDir dir;
  dir.write("start.env", "[environs]\nV=1\n");
  const struct {
    // The text is read as a number, and just the value one turns reading off. " 01" therefore
    // counts as 1, while "yes", the empty text, 2 and -1 leave reading on.
    const char* value;
    bool read;
  } cases[] = {{"1", false}, {" 01", false}, {"0", true}, {"yes", true}, {"", true}, {"2", true}, {"-1", true}};
  for (const auto& c : cases) {
    ScopedEnv off("BRELLIX_NOSTARTENV", c.value);
    auto tables = readFrom(dir.path() + "/module.so");
    EXPECT_EQ(variable(*tables, "V"), c.read ? "1" : kAbsent) << "BRELLIX_NOSTARTENV=" << c.value;
  }
}

TEST(StartEnvReader, ReadOncePerTableSetOnTheFirstStartEnvLookup) {
  TempDir dir;
  const std::string file = dir.write("start.env", "[environs]\nV=first\n");
  // Built directly instead of through readFrom, because that helper would read the file at once
  // and hide the moment of the first lookup.
  mzSysTables tables(w(dir.path() + "/module.so"));
  EXPECT_EQ(expand(tables, "$V", mzVarSourceOverrides), "$V");  // no start.env lookup: nothing read yet
  EXPECT_FALSE(tables.startEnvRead);
  EXPECT_EQ(expand(tables, "$V"), "first");
  dir.write("start.env", "[environs]\nV=second\n");
  // The file now says "second", but the table set has noted that its file was read and does not
  // open it again.
  EXPECT_EQ(expand(tables, "$V"), "first");
}

TEST(StartEnvReader, NoFileAnywhereAboveLeavesTheTableEmpty) {
  TempDir dir;
  // The search climbs from a/b towards the root and reads the nearest file it meets, so a
  // start.env in /tmp or / would be picked up. The test is skipped in that case.
  auto tables = readFrom(dir.path() + "/a/b/module.so");
  if (fs::exists("/tmp/start.env") || fs::exists("/start.env")) GTEST_SKIP() << "a start.env lies above /tmp";
  EXPECT_TRUE(tables->variables.entries().empty());
  EXPECT_TRUE(readFrom("module.so")->variables.entries().empty());  // no separator at all
}

// ---- the tokeniser and the text helpers ---------------------------------------------------------

TEST(StartEnvTokens, FindsEveryFormAndOnlyNameCharacters) {
  const struct {
    const char* text;
    std::vector<std::pair<std::string, std::string>> refs;  // text as written, name
  } cases[] = {
      {"$A_b1 $(C) ${D} %E f%", {{"$A_b1", "A_b1"}, {"$(C)", "C"}, {"${D}", "D"}, {"%E f%", "E f"}}},
      {"$NAME9x", {{"$NAME", "NAME"}}},  // 9 ends a name
      {"$(AB C) $(X}", {}},              // no matching bracket after the name
      {"$(OPEN", {}},                    // the name runs to the end: scanning stops
      {"$(A)$", {{"$(A)", "A"}}},        // a trailing '$' stops scanning
      {"100% $ %%", {{"% $ %", " $ "}}},
      {"a$ b", {{"$", ""}}},
      {"%%", {{"%%", ""}}},
      {"50%", {}},
      {"$()", {{"$()", ""}}},
  };
  // Compares both the text as written, which an expansion must replace, and the bare name, which
  // it must look up. In "100% $ %%" the first two percent signs form a pair around " $ ", the next
  // two are taken as one sign closing it and one left over that finds no partner.
  for (const auto& c : cases) {
    std::vector<std::pair<std::string, std::string>> found;
    for (const auto& ref : mzFindVariableRefs(w(c.text))) found.emplace_back(n(ref.text), n(ref.name));
    EXPECT_EQ(found, c.refs) << c.text;
  }
}

TEST(StartEnvText, PatternMatching) {
  const struct {
    // A star has a meaning only at the start or end of the pattern. Inside, it is an ordinary
    // character, so "a*b" matches "a*b" but not "axb". Without a star the whole value must be
    // equal, and an empty pattern matches "corp".
    const char* value;
    const char* pattern;
    bool holds;
  } cases[] = {{"corp", "corp", true}, {"corp", "co*", true},  {"corp", "*rp", true},  {"corp", "*or*", true},
               {"corp", "*", true},    {"corp", "**", true},   {"corp", "", true},     {"corp", "c", false},
               {"corp", "co", false},  {"", "*", true},        {"", "x*", false},      {"a*b", "a*b", true},
               {"axb", "a*b", false},  {"corp", "*x*", false}, {"corp", "*co", false}, {"corp", "rp*", false}};
  for (const auto& c : cases)
    EXPECT_EQ(mzStartEnvPatternMatches(w(c.value), w(c.pattern)), c.holds) << c.value << " ~ " << c.pattern;
}

TEST(StartEnvText, FindAndReplace) {
  // The backslash stands after the four letters of "Path", at index 4. The flag asks for a
  // comparison with case, under which "\to" is not found in "Path\To".
  EXPECT_EQ(mzFindText(u"Path\\To", u"\\to", false), 4u);
  EXPECT_EQ(mzFindText(u"Path\\To", u"\\to", true), std::u16string::npos);
  const struct {
    const char* source;
    const char* pattern;
    const char* replacement;
    size_t start;
    // The largest number of replacements: -1 sets no limit, 0 replaces nothing, and 2 turns
    // "a.b.c.d" into "a-b-c.d".
    int32_t max;
    bool caseSensitive;
    const char* result;
  } cases[] = {
      {"a\\b\\c", "\\", "/", 0, -1, true, "a/b/c"},
      {"\\\\srv\\share\\x", "\\", "/", 2, -1, true, "\\\\srv/share/x"},  // the prefix stays untouched
      {"a.b.c.d", ".", "-", 0, 2, true, "a-b-c.d"},
      {"aXbxc", "x", "_", 0, -1, false, "a_b_c"},
      {"aXbxc", "x", "_", 0, -1, true, "aXb_c"},
      {"aaa", "a", "aa", 0, -1, true, "aaaaaa"},  // a replacement holding the pattern is not rescanned
      {"abc", "", "x", 0, -1, true, "abc"},       // empty pattern: nothing to replace
      {"abc", "b", "x", 9, -1, true, "abc"},      // start beyond the end
      {"abc", "b", "x", 0, 0, true, "abc"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(n(mzReplaceAll(w(c.source), w(c.pattern), w(c.replacement), c.start, c.max, c.caseSensitive)), c.result)
        << c.source;
    // The in-place form is run on the same case, so the two forms cannot drift apart.
    std::u16string inPlace = w(c.source);
    mzReplaceAll(&inPlace, w(c.pattern), w(c.replacement), c.start, c.max, c.caseSensitive);
    EXPECT_EQ(n(inPlace), c.result) << c.source;
  }
  std::u16string text = u"a/b/c";
  // The in-place form returns the number of replacements, here the two slashes.
  EXPECT_EQ(mzReplaceAll(&text, u"/", u"\\", 0, -1, true), 2);
}

// ---- expansion -----------------------------------------------------------------------------------

class StartEnvExpansion : public ::testing::Test {
 protected:
  // Starts every test with an empty registry that is not loaded from a file, so that the values
  // found are the ones the test wrote.
  void SetUp() override {
    korvRegistryResetForTest();
    m_registry.emplace("KORV_REGISTRY_FILE", nullptr);
    m_off.emplace("BRELLIX_NOSTARTENV", "1");  // the default table set would search above the test program
  }
  // The registry belongs to the process, so keys left behind would be visible to later tests.
  void TearDown() override { korvRegistryResetForTest(); }

  // Writes into the override table, the first source asked; tests that pass mzVarSourceOverrides
  // see these values and no others.
  void set(const std::string& name, const std::string& value) { tables.overrides.set(w(name), w(value)); }
  // Writes one value, creating its key when needed. The size is given in bytes, two for each unit,
  // and covers no terminating zero. It returns void because the ASSERT macros leave the function
  // with a plain return.
  static void setRegistry(HKEY root, const std::u16string& key, const std::u16string& name, DWORD type,
                          const std::u16string& text) {
    HKEY handle = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(handle, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(text.data()),
                             static_cast<DWORD>(text.size() * 2)),
              ERROR_SUCCESS);
    RegCloseKey(handle);
  }

  // Held as optionals so that a test which needs a start.env can reset m_off and allow reading
  // again.
  std::optional<ScopedEnv> m_registry, m_off;
  mzSysTables tables{u"/nonexistent/module.so"};
};

TEST_F(StartEnvExpansion, AllFormsOfAReferenceGiveTheSameValue) {
  set("Name", "val");
  const struct {
    const char* text;
    const char* result;
  } cases[] = {
      {"$NAME", "val"},          {"$(name)", "val"},       {"${Name}", "val"},        {"%NAME%", "val"},
      {"<$NAME9>", "<val9>"},    {"$(NAME", "$(NAME"},     {"$(NAME x)", "$(NAME x)"}, {"$NOPE/$NAME", "$NOPE/val"},
      {"$NAME$NAME", "valval"},  {"100%% $ x", "100%% $ x"}, {"%NAME9%", "%NAME9%"},    {"$", "$"},
  };
  // A digit ends the name in the "$" form, so "$NAME9" gives "val" followed by "9". The percent
  // form takes everything up to the next sign, so "%NAME9%" asks for a different, unknown name and
  // stays as written.
  for (const auto& c : cases) EXPECT_EQ(expand(tables, c.text, mzVarSourceOverrides), c.result) << c.text;
}

TEST_F(StartEnvExpansion, ValuesExpandRecursivelyAndSelfReferencesVanish) {
  set("A", "$B/x");
  set("B", "${C}y");
  set("C", "c");
  set("SELF", "a$SELF");
  set("SELF_CASE", "a$(self_case)b");
  set("PARTS", "$(DOLLAR)C");  // the first pass makes a new reference, the second resolves it
  set("DOLLAR", "$");
  // "$A" becomes "$B/x", B gives "${C}y", and C gives "c", which makes "cy/x".
  EXPECT_EQ(expand(tables, "$A", mzVarSourceOverrides), "cy/x");
  // While SELF is being expanded, a reference to itself yields nothing, so "a$SELF" ends as "a".
  // The next check shows that the comparison of names ignores case.
  EXPECT_EQ(expand(tables, "$SELF", mzVarSourceOverrides), "a");
  EXPECT_EQ(expand(tables, "$SELF_CASE", mzVarSourceOverrides), "ab");
  EXPECT_EQ(expand(tables, "$PARTS", mzVarSourceOverrides), "c");
}

TEST_F(StartEnvExpansion, ReferenceCyclesResolveToTheEmptyTextWithABaseLogNote) {
  BaseLogCapture log;
  set("A", "x$B");
  set("B", "y$A");
  set("P", "1$Q");
  set("Q", "2$R");
  set("R", "3$P");
  // A gives "x" and the value of B, which gives "y" and a reference back to A. That one is already
  // in progress and becomes empty, so the result is "xy". Starting from B gives "yx".
  EXPECT_EQ(expand(tables, "$A|$B", mzVarSourceOverrides), "xy|yx");
  EXPECT_EQ(expand(tables, "$P", mzVarSourceOverrides), "123");
  EXPECT_NE(log.text().find("variable cycle through 'A' in the value of 'B'"), std::string::npos) << log.text();
}

TEST_F(StartEnvExpansion, RunawayExpansionsStayAsWrittenWithABaseLogNote) {
  // Each name of a chain refers to the next one twice, so the value doubles at every level; the
  // last one is "x". Thirty levels would be 2^30 characters.
  auto chain = [](char prefix, int levels) {
    // Builds names from letters only, because a digit would end a "$" reference. Numbers turn into
    // two letters: with prefix D, 0 is "Daa" and 27 is "Dbb".
    auto name = [prefix](int i) { return std::string{prefix, char('a' + i / 26), char('a' + i % 26)}; };
    std::string lines;
    // The first line of the D chain reads "Daa=$Dab$Dab".
    for (int i = 0; i < levels; ++i) lines += name(i) + "=$" + name(i + 1) + "$" + name(i + 1) + "\n";
    return lines + name(levels) + "=x\n";
  };
  TempDir dir;
  // The D chain would grow to 2^30 characters, while the S chain ends at 2^8 = 256 and must still
  // expand.
  dir.write("start.env", "[environs]\n" + chain('D', 30) + chain('S', 8));
  m_off.reset();
  mzSysTables fromFile(w(dir.path() + "/module.so"));
  // Longer than a start.env line can be: values set by the program.
  fromFile.overrides.set(u"LONG", std::u16string(32760, u'l') + u"$Saa");
  // Together with LONG this brackets the limit on a single value: 32,000 characters are accepted,
  // 33,016 are refused.
  fromFile.overrides.set(u"FITS", std::u16string(32000, u'f'));
  BaseLogCapture log;
  EXPECT_EQ(expand(fromFile, "<$Daa>"), "<$Daa>");
  // The refused reference in the middle does not affect its neighbours. "Sab" lies one level
  // further down the chain than "Saa" and so has half its length, 128.
  EXPECT_EQ(expand(fromFile, "$Saa|$Daa|$Sab"), std::string(256, 'x') + "|$Daa|" + std::string(128, 'x'));
  EXPECT_EQ(expand(fromFile, "$LONG"), "$LONG");  // 32,760 + 256 characters
  EXPECT_EQ(expand(fromFile, "$FITS$FITS").size(), 64000u);  // each value is bounded, not the text
  EXPECT_NE(log.text().find("the expansion of 'Daa' grows without bound; the reference stays as written"),
            std::string::npos)
      << log.text().substr(0, 400);
}

TEST_F(StartEnvExpansion, SourcesAreAskedInOrderAndOnlyWhenSelected) {
  TempDir dir;
  dir.write("start.env", "[environs]\nKORV_PROBE=startenv\n");
  m_off.reset();
  mzSysTables fromFile(w(dir.path() + "/module.so"));
  fromFile.overrides.set(u"KORV_PROBE", u"override");
  fromFile.systemValues.set(u"KORV_PROBE", u"system");
  // Marks the system table as filled, so the lookup uses the probe value as it stands and does not
  // fill the table first.
  fromFile.systemValuesFilled = true;
  ScopedEnv env("KORV_PROBE", "environment");
  setRegistry(HKEY_CURRENT_USER, u"Software\\BRELLIX\\PATH\\KORV_PROBE", u"", REG_SZ, u"user");
  setRegistry(HKEY_LOCAL_MACHINE, u"Software\\BRELLIX\\PATH\\KORV_PROBE", u"", REG_SZ, u"machine");
  const struct {
    // Each mask down to 0x01 leaves out the source that answered before. The order asked is not
    // the order of the bits: the user registry (0x02) comes before the machine registry (0x04), so
    // 0x07 gives "user" and 0x05 gives "machine". The two highest bits, 0xC0, select no source
    // that answers.
    uint32_t sources;
    const char* result;
  } cases[] = {{255, "override"}, {127, "override"}, {0x1F, "startenv"}, {0x0F, "environment"},
               {0x07, "user"},    {0x05, "machine"}, {0x01, "system"},   {0x00, "$KORV_PROBE"},
               {0xC0, "$KORV_PROBE"}};
  for (const auto& c : cases) EXPECT_EQ(expand(fromFile, "$KORV_PROBE", c.sources), c.result) << c.sources;
}

TEST_F(StartEnvExpansion, SystemValues) {
  EXPECT_EQ(expand(tables, "$OSNAME/$OSSIZE/$OSDLLEXT", mzVarSourceSystem), "x86/" KORV_TEST_OS_SIZE "/dll");
}

TEST_F(StartEnvExpansion, RegistryTextsRules) {
  const std::u16string key = u"Software\\BRELLIX\\PATH\\";
  // The key exists just below Wow6432Node, so finding it shows that the lookup also tries that
  // branch.
  setRegistry(HKEY_CURRENT_USER, u"Software\\Wow6432Node\\BRELLIX\\PATH\\WOW", u"", REG_SZ, u"wow");
  // The explicit length 5 is needed to keep the two zero units, as a plain literal would end at
  // the first of them.
  setRegistry(HKEY_CURRENT_USER, key + u"NULS", u"", REG_EXPAND_SZ, std::u16string(u"%x%\0\0", 5));
  setRegistry(HKEY_CURRENT_USER, key + u"FITS", u"", REG_SZ, std::u16string(127, u'f'));  // 254 bytes
  // One unit more than the line above crosses the limit: 254 bytes are accepted and 256 are not,
  // and the reference then stays unresolved instead of being cut short.
  setRegistry(HKEY_CURRENT_USER, key + u"TOOLONG", u"", REG_SZ, std::u16string(128, u'l'));  // 256 bytes
  // The text sits under a named value, while the lookup reads the key's default value, so the name
  // counts as unknown.
  setRegistry(HKEY_CURRENT_USER, key + u"NAMED", u"other", REG_SZ, u"not the default value");
  HKEY handle = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (key + u"NUMBER").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &handle, nullptr),
            ERROR_SUCCESS);
  const DWORD number = 0x2A;
  // A number is not a text type, and the lookup does not turn it into one; "$NUMBER" stays as
  // written.
  RegSetValueExW(handle, u"", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
  RegCloseKey(handle);

  EXPECT_EQ(expand(tables, "$WOW", mzVarSourceUserRegistry), "wow");
  EXPECT_EQ(expand(tables, "$NULS", mzVarSourceUserRegistry), "%x%");  // not expanded, NULs dropped
  EXPECT_EQ(expand(tables, "$FITS", mzVarSourceUserRegistry), std::string(127, 'f'));
  EXPECT_EQ(expand(tables, "$TOOLONG", mzVarSourceUserRegistry), "$TOOLONG");
  EXPECT_EQ(expand(tables, "$NAMED", mzVarSourceUserRegistry), "$NAMED");
  EXPECT_EQ(expand(tables, "$NUMBER", mzVarSourceUserRegistry), "$NUMBER");
  EXPECT_EQ(expand(tables, "$WOW", mzVarSourceMachineRegistry), "$WOW");  // the user's keys are not the machine's
}

TEST_F(StartEnvExpansion, EnvironmentSourceFallsBackToRegistryAndSpecialFolders) {
  setRegistry(HKEY_CURRENT_USER, u"Environment", u"KORV_USER_ENV", REG_SZ, u"from user");
  setRegistry(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment",
              u"KORV_MACHINE_ENV", REG_SZ, u"from machine");
  setRegistry(HKEY_CURRENT_USER, u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
              u"AppData", REG_SZ, u"/registry/appdata");
  ScopedEnv process("KORV_PROCESS_ENV", "from process");
  ScopedEnv windows("KORV_WINDOWS_DIR", "/opt/win");
  ScopedEnv temp("TMPDIR", "/var/tmp");
  ScopedEnv config("XDG_CONFIG_HOME", "/home/u/.cfg");
  const uint32_t env = mzVarSourceEnvironment;
  EXPECT_EQ(expand(tables, "$korv_process_env", env), "from process");  // caseless, as on the platform
  EXPECT_EQ(expand(tables, "$KORV_USER_ENV|$KORV_MACHINE_ENV", env), "from user|from machine");
  // These names have no process variable of their own and are answered as special folders.
  // SystemTemp gains a closing slash, and the configuration folder from the environment wins over
  // the AppData value in the registry.
  EXPECT_EQ(expand(tables, "$SYSTEMROOT|$SystemTemp|$userappdata", env), "/opt/win|/var/tmp/|/home/u/.cfg");
  {
    // With neither variable present there is no folder to derive, and the registry's Shell Folders
    // value is the one left.
    ScopedEnv noConfig("XDG_CONFIG_HOME", nullptr);
    ScopedEnv noHome("HOME", nullptr);
    EXPECT_EQ(expand(tables, "$UserAppData", env), "/registry/appdata");
  }
  // The same name is unknown once the environment source is switched off, so the registry's
  // Environment keys belong to that source and not to the registry sources.
  EXPECT_EQ(expand(tables, "$KORV_USER_ENV", mzVarSourceAll & ~env), "$KORV_USER_ENV");
}

TEST_F(StartEnvExpansion, ExistsAndIncludeArgumentsExpandWithWhatWasReadSoFar) {
  TempDir dir;
  dir.write("conf/extra.env", "[environs]\nEXTRA=1\n");
  // The lines depend on their order. CONF must be stored before the include line uses it, and the
  // include ends the section, so HAS_CONF needs the exists header that follows. "$conf" finds CONF
  // because names ignore case.
  dir.write("start.env", "[environs]\nCONF=$DirOfThisFile/conf\n[include($conf/extra.env)]\n[exists($(CONF))]\nHAS_CONF=1\n");
  m_off.reset();
  auto read = readFrom(dir.path() + "/module.so");
  EXPECT_EQ(variable(*read, "EXTRA"), "1");
  EXPECT_EQ(variable(*read, "HAS_CONF"), "1");
}

// ---- the process's own tables --------------------------------------------------------------------

TEST(StartEnvProcess, SettersAndExpansionInAFreshProcess) {
  // The threadsafe style runs the test program anew for the child, so the process-wide tables have
  // not been touched by earlier tests. The child reports by exit code, 0 when all checks hold.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("BRELLIX_NOSTARTENV", "1", 1);
        mzSetSystemVariable(u"OSNAME", u"arm");  // set before the first lookup: the filling keeps it
        mzSetOverrideVariable("Korv\xc3\xa9", "v\xc3\xa9");
        mzSetOverrideVariable(u"BRELLIX", u"/opt/brellix");
        const bool ok = mzExpandVariables(u"$BRELLIX/bin/x86/$OSSIZE", 127) == u"/opt/brellix/bin/x86/" KORV_TEST_OS_SIZE &&
                        mzExpandVariables(u"$OSNAME", 255) == u"arm" &&
                        mzExpandVariables(u"%korv\u00e9%", 255) == u"v\u00e9" &&
                        mzSysTables::instance().variables.entries().empty() && mzSysTables::instance().startEnvRead;
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(StartEnvProcess, ConcurrentSettersAndExpansionsSerialise) {
  ScopedEnv off("BRELLIX_NOSTARTENV", "1");
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &wrong] {
      // Every thread has a variable of its own, KORV_THREAD_A to KORV_THREAD_D, so a wrong value
      // can come only from interference between threads. The suffix is a letter because a digit
      // would end the name.
      const std::u16string name = u"KORV_THREAD_" + std::u16string(1, static_cast<char16_t>(u'A' + t));
      for (int i = 0; i < 200; ++i) {
        // The value changes with every pass, so an expansion that returned the previous one would
        // be counted as wrong.
        const std::u16string value = std::u16string(1, static_cast<char16_t>(u'0' + i % 10));
        mzSetOverrideVariable(name, value);
        if (mzExpandVariables(u"$" + name, 255) != value) ++wrong;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}
