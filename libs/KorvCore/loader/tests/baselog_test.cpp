/*
 * Checks the text that the base log appends to the file named by ENABLE_BASELOG. The fixture gives
 * each test its own path and sets the variable; the tests then trigger messages through singletons
 * or direct calls, and lines() decodes the file for comparison with strings built on prefix().
 * Covered are the exact line formats, the length limits, waiting for a file held open elsewhere,
 * and silence while the variable is unset. The last test checks type display names and needs no
 * log file.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "KorvCore/loader/mzprocess.h"
#include "win/file.h"
#include "win/unicode.h"

namespace baselogtest {
// Lives in a named namespace so that its demangled name is the plain baselogtest::Probe that the
// expected lines spell out.
struct Probe {};
}  // namespace baselogtest

namespace {
class BaseLog : public testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep runs in parallel from writing to the same file.
    m_path = testing::TempDir() + "korv_baselog_" + std::to_string(getpid()) + "_" +
             testing::UnitTest::GetInstance()->current_test_info()->name();
    std::remove(m_path.c_str());
    setenv("ENABLE_BASELOG", m_path.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("ENABLE_BASELOG");
    std::remove(m_path.c_str());
  }

  // The file read as UTF-16LE, split after each newline.
  std::vector<std::u16string> lines() const {
    std::ifstream in(m_path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(bytes.size() % 2, 0u);
    std::u16string text;
    // Low byte first: 0x68 0x00 becomes u'h'. The unsigned char casts stop bytes from 0x80 up from
    // being sign-extended into the other half.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
      text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                           (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    std::vector<std::u16string> result;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == u'\n') {
        result.push_back(text.substr(start, i + 1 - start));
        start = i + 1;
      }
    }
    // Each message must end in a newline, so nothing may be left over. A missing file reads as
    // empty and gives no lines.
    EXPECT_EQ(start, text.size()) << "text after the last newline";
    return result;
  }

  static std::u16string prefix() {
    char buffer[32];
    // Both ids are padded to ten characters, so the prefix is 12 + 12 + 1 = 25 characters long. It
    // holds the calling thread's id, so messages to compare must be logged on the thread that
    // builds it.
    std::snprintf(buffer, sizeof buffer, "[%10d][%10d] ", static_cast<int>(getpid()),
                  static_cast<int>(mzCurrentThreadId()));
    return korvUtf8ToUtf16(buffer);
  }

  std::string m_path;
};

std::u16string executablePath() {
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
  // readlink does not terminate the string, so its return value sets the length; a failure gives
  // an empty path.
  return korvUtf8ToUtf16(std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0));
}
}  // namespace

TEST_F(BaseLog, ASingletonsLifeAppendsThreeLinesInTheExactFormat) {
  using S = mzSingletonT<baselogtest::Probe, -42>;
  S::instance();
  ASSERT_EQ(lines().size(), 1u);
  S::destroy();
  const std::u16string tail = u" class baselogtest::Probe [" + executablePath() + u", loader_tests]\n";
  // The key is right-aligned in eleven characters. DESTROYED is padded to the twelve of
  // INSTANTIATED, but DESTROYING is not.
  const std::vector<std::u16string> expected = {
      prefix() + u"[        -42] SINGLETON INSTANTIATED" + tail,
      prefix() + u"[        -42] SINGLETON DESTROYING" + tail,
      prefix() + u"[        -42] SINGLETON DESTROYED   " + tail,
  };
  EXPECT_EQ(lines(), expected);
}

TEST_F(BaseLog, MessagesAreReplacedOrCutAtTheirLimits) {
  baselog_message(u"hello");
  // A message of 4071 characters is replaced as a whole by the failure line, while one of 2000 is
  // cut.
  baselog_message(std::u16string(4071, u'x').c_str());
  baselog_message(std::u16string(2000, u'y').c_str());
  baselog_global_cleanup(u"/opt/lib/module.so");
  const std::vector<std::u16string> got = lines();
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0], prefix() + u"hello\n");
  EXPECT_EQ(got[1], prefix() + u"baselog_message(): LOG FAILURE\n");
  EXPECT_EQ(got[2].size(), 1024u);
  // The limit counts prefix and newline: with a prefix of 25, 998 of the 2000 characters remain,
  // and 25 + 998 + 1 = 1024.
  EXPECT_EQ(got[2], prefix() + std::u16string(1023 - prefix().size(), u'y') + u"\n");
  EXPECT_EQ(got[3], prefix() + u"[           ] GLOBAL CLEANUP OF      /opt/lib/module.so\n");
}

TEST_F(BaseLog, AWriterThatFindsTheFileOpenRetriesAndLosesNothing) {
  const std::u16string path = korvUtf8ToUtf16(m_path);
  // Share mode 0 makes other opens fail until the handle is closed, so the message below can only
  // be written once the releaser has run, about 100 ms later.
  HANDLE held = CreateFileW(path.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  std::thread releaser([held] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    CloseHandle(held);
  });
  baselog_message(u"after the wait");
  // Joined before the assertions, since ASSERT_EQ may return early and destroying a joinable
  // thread ends the process.
  releaser.join();
  const std::vector<std::u16string> got = lines();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], prefix() + u"after the wait\n");
}

TEST_F(BaseLog, NothingIsWrittenWhileTheVariableIsUnset) {
  unsetenv("ENABLE_BASELOG");
  EXPECT_FALSE(mzBaseLogEnabled());
  baselog_message(u"lost");
  // A key other than -42 makes this a separate singleton type, so instance() has a first creation
  // that could have been logged.
  mzSingletonT<baselogtest::Probe, -43>::instance();
  EXPECT_NE(access(m_path.c_str(), F_OK), 0);
}

TEST(TypeDisplayName, ClassesReadAsTheirDemangledName) {
  // Probe is declared as a struct, yet the prefix is "class"; a built-in type such as int gets
  // none.
  EXPECT_EQ(mzTypeDisplayName(typeid(baselogtest::Probe)), "class baselogtest::Probe");
  EXPECT_EQ(mzTypeDisplayName(typeid(std::vector<int>)), "class std::vector<int, std::allocator<int> >");
  EXPECT_EQ(mzTypeDisplayName(typeid(int)), "int");
}
