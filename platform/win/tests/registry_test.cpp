/*
 * Exercises the registry calls against a store that lives in memory and, when KORV_REGISTRY_FILE
 * is set, is also kept in a text file. The fixture gives each test a folder of its own and a store
 * that has been reset, and its helpers wrap creating a key, writing text and reading it back.
 * Tests of the file write through the API, reset the store and read again, so that the second read
 * can only be answered from the file. The setting has to be changed before the reset. Handles
 * opened before a reset are dead after it.
 */
#include "win/registry.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "win/unicode.h"

namespace fs = std::filesystem;

namespace {

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/korv-registry-XXXXXX";
    // mkdtemp replaces the X characters in place, so the pattern is a writable local array and not
    // a pointer to a literal; m_dir keeps a copy of the result.
    m_dir = mkdtemp(pattern);
    // Cleared before the reset, so that a setting inherited from the environment of the test run
    // cannot bring a real file into a test that wants memory only.
    unsetenv("KORV_REGISTRY_FILE");
    korvRegistryResetForTest();
  }
  void TearDown() override {
    // The store lets go of its file before the folder is deleted, so that the next test does not
    // start with a setting that names a removed path.
    unsetenv("KORV_REGISTRY_FILE");
    korvRegistryResetForTest();
    fs::remove_all(m_dir);
  }

  // Points the store at a file and forgets what is in memory, as a new process would.
  std::string useFile(const std::string& name = "registry.txt") {
    const std::string path = m_dir + "/" + name;
    // The file need not exist: the path only has to be set before the reset, so that the next
    // registry call starts from it.
    setenv("KORV_REGISTRY_FILE", path.c_str(), 1);
    korvRegistryResetForTest();
    return path;
  }

  // The caller owns the returned key and closes it. A failure is recorded with EXPECT, because the
  // ASSERT macros cannot be used in a function that returns a value; the test then goes on with
  // whatever key was set, null at first.
  static HKEY create(HKEY root, const char16_t* path, DWORD* disposition = nullptr) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                              disposition),
              ERROR_SUCCESS);
    return key;
  }
  // The size is in bytes and includes the terminator: "abc" is stored as (3 + 1) * 2 = 8 bytes.
  static void setText(HKEY key, const char16_t* name, const std::u16string& text, DWORD type = REG_SZ) {
    EXPECT_EQ(RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>((text.size() + 1) * 2)),
              ERROR_SUCCESS);
  }
  // The text of a value read from root\path, or "<error N>".
  static std::u16string readText(HKEY root, const char16_t* path, const char16_t* name) {
    HKEY key = nullptr;
    LSTATUS status = RegOpenKeyExW(root, path, 0, KEY_READ, &key);
    // The code is turned into one digit, which is readable only up to 9. That is enough for
    // ERROR_FILE_NOT_FOUND, which is 2 and gives "<open 2>"; "<query 2>" below means that the key
    // exists but the value does not.
    if (status != ERROR_SUCCESS) return u"<open " + std::u16string(1, char16_t(u'0' + status)) + u">";
    // Zeroed, so that a value stored without a terminator still ends properly when it is shorter
    // than the 128 units.
    char16_t buffer[128] = {};
    DWORD size = sizeof buffer;
    status = RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) return u"<query " + std::u16string(1, char16_t(u'0' + status)) + u">";
    // The conversion stops at the first zero, so a stored terminator does not show up in the
    // result.
    return buffer;
  }

  std::string m_dir;
};

}  // namespace

TEST_F(RegistryTest, KeysAndValueNamesIgnoreCaseAndRootsAreApart) {
  DWORD disposition = 0;
  HKEY key = create(HKEY_CURRENT_USER, u"Software\\Korv\\Path", &disposition);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  setText(key, u"", u"default");
  setText(key, u"Named", u"first");
  setText(key, u"NAMED", u"second");  // the same value
  RegCloseKey(key);
  // Only the case differs from the first path, so no second key may appear; the disposition tells
  // the two outcomes apart.
  RegCloseKey(create(HKEY_CURRENT_USER, u"SOFTWARE\\korv\\PATH", &disposition));
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);

  EXPECT_EQ(readText(HKEY_CURRENT_USER, u"software\\KORV\\path", nullptr), u"default");  // null name: default value
  // The closing backslash must not be taken as an empty key name below Path.
  EXPECT_EQ(readText(HKEY_CURRENT_USER, u"Software\\Korv\\Path\\", u"named"), u"second");
  EXPECT_EQ(readText(HKEY_LOCAL_MACHINE, u"Software\\Korv\\Path", u""), u"<open 2>");  // ERROR_FILE_NOT_FOUND
  // Korv was never created by name. It exists because creating Korv\Path makes the keys on the
  // way, so the open succeeds and only the query fails.
  EXPECT_EQ(readText(HKEY_CURRENT_USER, u"Software\\Korv", u""), u"<query 2>");        // key without values

  HKEY parent = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software", 0, KEY_READ, &parent), ERROR_SUCCESS);
  EXPECT_EQ(readText(parent, u"Korv\\Path", u""), u"default");  // relative to an opened key
  RegCloseKey(parent);
}

TEST_F(RegistryTest, QuerySizesFollowThePlatform) {
  HKEY key = create(HKEY_LOCAL_MACHINE, u"K");
  setText(key, u"v", u"abc", REG_EXPAND_SZ);
  const DWORD number = 42;
  ASSERT_EQ(RegSetValueExW(key, u"n", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4), ERROR_SUCCESS);

  DWORD type = 0, size = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"v", nullptr, &type, nullptr, &size), ERROR_SUCCESS);  // size only
  EXPECT_EQ(type, REG_EXPAND_SZ);
  EXPECT_EQ(size, 8u);
  // One byte less than the 8 needed. The call fails, yet size comes back as 8, which lets a caller
  // allocate the right buffer and try again.
  BYTE small[7];
  size = sizeof small;
  EXPECT_EQ(RegQueryValueExW(key, u"v", nullptr, &type, small, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 8u);
  BYTE exact[8];
  size = sizeof exact;
  EXPECT_EQ(RegQueryValueExW(key, u"v", nullptr, nullptr, exact, &size), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(exact)), u"abc");
  // With a data buffer but no size the call cannot know how much it may write, so it is refused.
  EXPECT_EQ(RegQueryValueExW(key, u"v", nullptr, nullptr, exact, nullptr), ERROR_INVALID_PARAMETER);

  DWORD read = 0;
  size = sizeof read;
  EXPECT_EQ(RegQueryValueExW(key, u"n", nullptr, &type, reinterpret_cast<BYTE*>(&read), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(read, 42u);

  // Deleting ignores case as well: "V" removes "v", and the second delete finds nothing left.
  EXPECT_EQ(RegDeleteValueW(key, u"V"), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExW(key, u"v", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteValueW(key, u"v"), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
}

TEST_F(RegistryTest, HandlesAndAccessRights) {
  HKEY key = create(HKEY_CURRENT_USER, u"K");
  RegCloseKey(key);
  // A closed handle has to be recognised as closed, both by a second close and by later calls that
  // are given it.
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegQueryValueExW(key, u"", nullptr, nullptr, nullptr, nullptr), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"K", 0, KEY_READ, nullptr), ERROR_INVALID_PARAMETER);

  HKEY readOnly = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"K", 0, KEY_READ, &readOnly), ERROR_SUCCESS);
  const BYTE data[2] = {'x', 0};
  // The rights are those asked for when the key was opened, so a KEY_READ handle refuses writes
  // even though the same key can be opened for writing elsewhere.
  EXPECT_EQ(RegSetValueExW(readOnly, u"v", 0, REG_SZ, data, 2), ERROR_ACCESS_DENIED);
  RegCloseKey(readOnly);

  HKEY stale = create(HKEY_CURRENT_USER, u"K");
  // No file is set in this test, so the reset loses the key itself and not only the handle: the
  // open below finds nothing.
  korvRegistryResetForTest();
  EXPECT_EQ(RegSetValueExW(stale, u"v", 0, REG_SZ, data, 2), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"K", 0, KEY_READ, &readOnly), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, FileKeepsEveryChangeAndRoundTripsAnyData) {
  const std::string file = useFile();
  EXPECT_EQ(readText(HKEY_CURRENT_USER, u"K", u""), u"<open 2>");  // absent file: empty registry
  // Only backslashes separate keys. This path has the parts Software, Na"me with a space after it,
  // and x with a space before it; the file must keep both the quote and the spaces.
  HKEY key = create(HKEY_CURRENT_USER, u"Software\\Na\"me \\ x");
  RegCloseKey(create(HKEY_LOCAL_MACHINE, u"Empty\\Key"));
  // Nine units, 18 bytes: q, a quote, a backslash, a newline, an accented letter and a surrogate
  // pair make 7, then come a lone surrogate and a zero. The lone surrogate has no UTF-8 form, so
  // the file needs another way to hold it.
  const std::u16string odd = std::u16string(u"q\"\\\n\u00e9\U0001F600", 7) + char16_t(0xD800) + u'\0';
  EXPECT_EQ(RegSetValueExW(key, u"Odd", 0, REG_SZ, reinterpret_cast<const BYTE*>(odd.data()),
                           static_cast<DWORD>(odd.size() * 2)),
            ERROR_SUCCESS);
  const BYTE blob[3] = {1, 0xFF, 0};
  EXPECT_EQ(RegSetValueExW(key, u"Blob", 0, REG_BINARY, blob, 3), ERROR_SUCCESS);
  // Three bytes are not a whole number of UTF-16 units, yet the type has to stay REG_SZ and the
  // bytes have to come back unchanged.
  EXPECT_EQ(RegSetValueExW(key, u"ShortSz", 0, REG_SZ, blob, 3), ERROR_SUCCESS);  // odd length
  const DWORD number = 0xFFFFFFFFu;
  EXPECT_EQ(RegSetValueExW(key, u"N", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4), ERROR_SUCCESS);
  RegCloseKey(key);
  // No temporary file carrying the process id may be left beside the registry file once the
  // changes are written.
  EXPECT_FALSE(fs::exists(file + ".tmp" + std::to_string(getpid())));

  korvRegistryResetForTest();  // reload from the file
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"software\\NA\"ME \\ X", 0, KEY_READ, &key), ERROR_SUCCESS);
  std::vector<BYTE> buffer(64);
  // size goes in as the room available, 64, and comes back as the stored length. The copy is cut
  // to that length, so a missing or an extra byte makes the comparison fail.
  auto read = [&](const char16_t* name, DWORD expectedType) {
    DWORD size = static_cast<DWORD>(buffer.size()), type = 0;
    EXPECT_EQ(RegQueryValueExW(key, name, nullptr, &type, buffer.data(), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, expectedType);
    return std::vector<BYTE>(buffer.begin(), buffer.begin() + size);
  };
  const auto* oddBytes = reinterpret_cast<const BYTE*>(odd.data());
  EXPECT_EQ(read(u"odd", REG_SZ), std::vector<BYTE>(oddBytes, oddBytes + odd.size() * 2));
  EXPECT_EQ(read(u"blob", REG_BINARY), std::vector<BYTE>(blob, blob + 3));
  EXPECT_EQ(read(u"shortsz", REG_SZ), std::vector<BYTE>(blob, blob + 3));
  EXPECT_EQ(read(u"n", REG_DWORD), std::vector<BYTE>(4, 0xFF));
  RegCloseKey(key);
  HKEY empty = nullptr;
  // A key without values has no value line to imply it, so the file must record the key itself.
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Empty\\Key", 0, KEY_READ, &empty), ERROR_SUCCESS);
  RegCloseKey(empty);

  HKEY machine = create(HKEY_LOCAL_MACHINE, u"Empty");
  EXPECT_EQ(RegDeleteValueW(machine, u"missing"), ERROR_FILE_NOT_FOUND);
  RegCloseKey(machine);
}

TEST_F(RegistryTest, MalformedFilesAreReportedTreatedAsEmptyAndKeptAside) {
  // Each text breaks one rule. Among the less obvious ones, 4294967296 is 2^32, one more than a
  // DWORD can hold, and "abc" is an odd number of hex digits.
  const char* files[] = {
      "no header\n",
      "KORVREG 1\nval \"x\" sz \"y\"\n",                      // a value before any key
      "KORVREG 1\nkey HKEY_CLASSES_ROOT\n",                    // unknown root
      "KORVREG 1\nkey HKEY_CURRENT_USER \"a\nval \"\" sz \"\"\n",  // unterminated text
      "KORVREG 1\nkey HKEY_CURRENT_USER \"K\"\nval \"v\" dword 4294967296\n",
      "KORVREG 1\nkey HKEY_CURRENT_USER \"K\"\nval \"v\" hex 3 abc\n",
      "KORVREG 1\nkey HKEY_CURRENT_USER \"K\"\nval \"v\" sz \"\\q\"\n",
      "KORVREG 1\nkey HKEY_CURRENT_USER \"K\"\nval \"v\" sz \"\xff\"\n",  // not UTF-8
  };
  for (const char* text : files) {
    const std::string file = useFile();
    std::ofstream(file, std::ios::binary) << text;
    ::testing::internal::CaptureStderr();
    // This first lookup reads the file, so the message appears here. Several texts name K
    // correctly before the bad line, yet K is not found: nothing is taken from a file that fails
    // part way.
    EXPECT_EQ(readText(HKEY_CURRENT_USER, u"K", u"v"), u"<open 2>") << text;
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("registry.txt: line "), std::string::npos) << text;

    ::testing::internal::CaptureStderr();
    // The first change is what would replace the malformed file, so this is when the old text has
    // to be moved to ".bad". Stderr is captured only to keep the test output quiet.
    HKEY key = create(HKEY_CURRENT_USER, u"K");
    ::testing::internal::GetCapturedStderr();
    RegCloseKey(key);
    std::ifstream bad(file + ".bad", std::ios::binary);
    std::stringstream kept;
    kept << bad.rdbuf();
    EXPECT_EQ(kept.str(), text);
    // Removed so that the next round cannot pass on the copy left by this one.
    fs::remove(file + ".bad");
  }
  const std::string file = useFile();  // a well-formed file with comments and blank lines
  // The terminator is written out as an escaped zero, because strings in the file hold exactly the
  // units that were stored.
  std::ofstream(file) << "KORVREG 1\n\n# comment\nkey HKEY_CURRENT_USER \"K\"\nval \"v\" sz \"ok\\u0000\"\n";
  EXPECT_EQ(readText(HKEY_CURRENT_USER, u"K", u"V"), u"ok");
}

TEST_F(RegistryTest, AFailedWriteIsReportedAndUndone) {
  // The parent folder does not exist, so each attempt to write the file fails.
  setenv("KORV_REGISTRY_FILE", (m_dir + "/missing-folder/registry.txt").c_str(), 1);
  korvRegistryResetForTest();
  HKEY key = nullptr;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"K", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_ACCESS_DENIED);
  // A root can be used as a key without opening it. The 4 bytes are x and its terminator.
  EXPECT_EQ(RegSetValueExW(HKEY_CURRENT_USER, u"v", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"x"), 4),
            ERROR_ACCESS_DENIED);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("cannot write"), std::string::npos);
  // The failed changes must also be gone from memory; otherwise this process would see a key and a
  // value that the file never received.
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"K", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(HKEY_CURRENT_USER, u"v", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, ThreadsShareOneStoreAndFile) {
  useFile();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // t is captured by value, since the loop goes on changing it while the threads run. An ASSERT
    // that fails in here ends only this thread's function.
    threads.emplace_back([t] {
      const std::u16string path = u"Threads\\T" + std::u16string(1, char16_t(u'0' + t));
      for (DWORD i = 0; i < 20; ++i) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(key, u"i", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&i), 4), ERROR_SUCCESS);
        RegCloseKey(key);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  korvRegistryResetForTest();  // what the file holds
  for (int t = 0; t < 4; ++t) {
    const std::u16string path = u"Threads\\T" + std::u16string(1, char16_t(u'0' + t));
    HKEY key = nullptr;
    // Each thread wrote to its own key, but all of them saved the same file. A save made from an
    // outdated picture of the store would lose another thread's key or leave a value below 19, the
    // last of the 20 rounds.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD value = 0, size = 4;
    EXPECT_EQ(RegQueryValueExW(key, u"i", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
    EXPECT_EQ(value, 19u);
    RegCloseKey(key);
  }
}

TEST_F(RegistryTest, TheThirtyTwoBitViewLiesBelowWow6432Node) {
  const std::string file = useFile();
  const REGSAM view32 = KEY_ALL_ACCESS | KEY_WOW64_32KEY;
  HKEY key = nullptr;
  // With the 32-bit flag this path leads to SOFTWARE\WOW6432Node\Vendor, so the same path without
  // the flag, created next, is a separate key with its own V.
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vendor", 0, nullptr, 0, view32, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  setText(key, u"V", u"32");
  RegCloseKey(key);
  key = create(HKEY_LOCAL_MACHINE, u"Software\\Vendor");
  setText(key, u"V", u"64");
  RegCloseKey(key);

  struct Case {
    HKEY root;
    const char16_t* base;  // opened first (in the 64-bit view) when given
    const char16_t* path;
    REGSAM access;
    const char16_t* expected;
  };
  // A path that already names Wow6432Node must not be redirected a second time. The last two cases
  // open a base key first: redirection has to go by the full path from the root, whether Software
  // comes from the base or from the path.
  const Case cases[] = {
      {HKEY_LOCAL_MACHINE, nullptr, u"software\\vendor", KEY_READ | KEY_WOW64_32KEY, u"32"},
      {HKEY_LOCAL_MACHINE, nullptr, u"software\\vendor", KEY_READ, u"64"},
      {HKEY_LOCAL_MACHINE, nullptr, u"software\\vendor", KEY_READ | KEY_WOW64_64KEY, u"64"},
      {HKEY_LOCAL_MACHINE, nullptr, u"SOFTWARE\\Wow6432Node\\Vendor", KEY_READ | KEY_WOW64_32KEY, u"32"},
      {HKEY_LOCAL_MACHINE, nullptr, u"SOFTWARE\\Wow6432Node\\Vendor", KEY_READ, u"32"},
      {HKEY_LOCAL_MACHINE, u"Software", u"Vendor", KEY_READ | KEY_WOW64_32KEY, u"32"},
      {HKEY_LOCAL_MACHINE, u"", u"Software\\Vendor", KEY_READ | KEY_WOW64_32KEY, u"32"},
  };
  for (const Case& c : cases) {
    HKEY base = c.root;
    if (c.base) {
      ASSERT_EQ(RegOpenKeyExW(c.root, c.base, 0, KEY_READ, &base), ERROR_SUCCESS);
    }
    HKEY opened = nullptr;
    ASSERT_EQ(RegOpenKeyExW(base, c.path, 0, c.access, &opened), ERROR_SUCCESS) << korvUtf16ToUtf8(c.path);
    char16_t buffer[8] = {};
    DWORD size = sizeof buffer;
    EXPECT_EQ(RegQueryValueExW(opened, u"V", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(buffer), c.expected) << korvUtf16ToUtf8(c.path) << " " << c.access;
    RegCloseKey(opened);
    if (c.base) RegCloseKey(base);
  }
  // The current user has one view; the file keeps the 32-bit key under its real name.
  RegCloseKey(create(HKEY_CURRENT_USER, u"Software\\Mine"));
  HKEY mine = nullptr;
  // The key was created without the flag and is found with it, so there is no redirection below
  // this root.
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Mine", 0, KEY_READ | KEY_WOW64_32KEY, &mine), ERROR_SUCCESS);
  RegCloseKey(mine);
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  // The file quotes each part of the path separately. SOFTWARE keeps the spelling it was first
  // created with, although a later call wrote Software.
  EXPECT_NE(text.str().find("key HKEY_LOCAL_MACHINE \"SOFTWARE\" \"WOW6432Node\" \"Vendor\""), std::string::npos)
      << text.str();
}
