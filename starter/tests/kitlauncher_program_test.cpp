// kitlauncher as a program of its own: started with an argument vector, answered through the
// dialog answers file, its boxes read from the dialog log, the installer stand-in's record checked.
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "win/registry.h"
#include "win/unicode.h"

// Runs each listed starter program as a child process and judges it only by what it leaves behind.
// The fixture gives every test a fresh folder that holds the registry file, the dialog answers,
// the dialog log and the installer record, and names these files to the child through environment
// variables. A test first prepares folders and answers, then calls run(), then compares the exit
// status and the lines of the two output files. The environ list declared here is what run() hands
// on to the child, with the fixture's settings put over it.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// The list is separated by colons, so "a:b" gives two programs and a path must not itself hold a
// colon.
std::vector<std::string> programs() {
  std::vector<std::string> list;
  std::stringstream all(KORV_TEST_KITLAUNCHERS);
  for (std::string item; std::getline(all, item, ':');) list.push_back(item);
  return list;
}

// A file that does not exist gives an empty list, so a test can check with empty() that no
// installer was recorded.
std::vector<std::string> lines(const std::string& file) {
  std::ifstream in(file);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// A text as the dialog log writes it (only the escapes these tests meet).
std::string logged(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    // A quote or backslash gets its escape here and is then added itself by the else branch below,
    // while a line feed is replaced as a whole.
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') out += "\\n";
    else out += c;
  }
  return out + "\"";
}

// The default type 16 is MB_OK with MB_ICONERROR and the default answer 1 is IDOK; a retry box has
// type 21, which is 16 + 5.
std::string box(const std::string& text, int type = 16, int answer = 1) {
  return "box " + std::to_string(type) + " " + std::to_string(answer) + " \"Error\" " + logged(text);
}

class KitLauncherProgram : public testing::TestWithParam<std::string> {
 public:
  void SetUp() override {
    char pattern[] = "/tmp/korv-kitrun-XXXXXX";
    root = mkdtemp(pattern);
    // Program Files points at a folder that is not created, so the default location cannot supply
    // a catalogue by accident.
    env = {{"KORV_REGISTRY_FILE", root + "/registry"},
           {"KORV_DIALOG_ANSWERS", root + "/answers"},
           {"KORV_DIALOG_LOG", root + "/dialogs"},
           {"KORV_TEST_INSTALLER_RECORD", root + "/record"},
           {"KORV_PROGRAM_FILES", root + "/no program files"},
           {"KORV_PROGRAM_FILES_X86", ""}};
    std::ofstream(root + "/answers") << "";
  }
  void TearDown() override { fs::remove_all(root); }

  // Makes a folder that passes the start.env test, with the stub linked under the name the starter
  // launches. The path is returned without a trailing separator.
  std::string catalogue(const std::string& relative) {
    const std::string folder = root + "/" + relative;
    fs::create_directories(folder + "/bin/x86/32");
    std::ofstream(folder + "/start.env") << "";
    fs::create_symlink(KORV_TEST_INSTALLER_STUB, folder + "/bin/x86/32/halvointerfaceinstaller.exe");
    return folder;
  }

  // Writes the registry file that the program reads, through the registry itself.
  void registerEdition(const std::string& installDir) {
    // This process uses the child's registry file only while it writes the entries; the variable
    // is removed and the registry reset again afterwards.
    setenv("KORV_REGISTRY_FILE", (root + "/registry").c_str(), 1);
    korvRegistryResetForTest();
    auto set = [](const char16_t* path, const char16_t* name, const std::u16string& text) {
      HKEY key = nullptr;
      // An ASSERT leaves only this lambda, so after a failure the test itself goes on.
      ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr,
                                &key, nullptr),
                ERROR_SUCCESS);
      // The size is in bytes and includes the terminator: "2021" takes (4 + 1) * 2 = 10.
      RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                     static_cast<DWORD>((text.size() + 1) * 2));
      RegCloseKey(key);
    };
    set(u"SOFTWARE\\Halvo\\CAD", u"Version", u"2021");
    set(u"SOFTWARE\\Halvo\\CAD\\2021", u"InstallDir", korvUtf8ToUtf16(installDir));
    unsetenv("KORV_REGISTRY_FILE");
    korvRegistryResetForTest();
  }

  // Runs the program with the arguments (after its name) and the settings; its exit status.
  int run(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> envp;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      // Inherited entries that the fixture sets itself are dropped, so no name reaches the child
      // twice.
      if (!env.count(entry.substr(0, entry.find('=')))) envp.push_back(entry);
    }
    for (const auto& [name, value] : env) envp.push_back(name + "=" + value);
    // The pointers lead into the strings themselves, so both vectors must stay unchanged until the
    // spawn; the null pointer ends each list.
    auto pointers = [](std::vector<std::string>& texts) {
      std::vector<char*> out;
      for (auto& t : texts) out.push_back(t.data());
      out.push_back(nullptr);
      return out;
    };
    std::vector<char*> argvp = pointers(argv), envpp = pointers(envp);
    pid_t child = 0;
    // Exit statuses lie between 0 and 255, so -1000 and below cannot be mistaken for one; a child
    // ended by signal 11 gives -1011.
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argvp.data(), envpp.data()) != 0) return -1000;
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1000 - WTERMSIG(status);
  }

  std::string packages(const std::string& program) const {
    return program.substr(0, program.rfind('/')) + "\\packages";
  }

  std::string root;
  std::map<std::string, std::string> env;
};

}  // namespace

TEST_P(KitLauncherProgram, StartsTheInstallerOfTheRegisteredEdition) {
  const std::string folder = catalogue("Halvo/CAD/software");
  registerEdition(root + "/Halvo/CAD");
  // Without escaping, the quote inside would end the value and turn the rest into a "-d" switch.
  const std::string value = "v w\" -d \"x";  // one value, however it is written
  EXPECT_EQ(run(GetParam(), {"-l", value, "-u", "-n"}), 0);
  EXPECT_EQ(lines(root + "/record"), (std::vector<std::string>{"cwd " + folder, "arg -l", "arg " + value, "arg -u",
                                                               "arg -s", "arg " + packages(GetParam()),
                                                               "arg -nodefaultstyle"}));
  EXPECT_TRUE(lines(root + "/dialogs").empty());
}

TEST_P(KitLauncherProgram, AMissingValueShowsTheWholeCommandLine) {
  const std::string folder = catalogue("my kit");
  EXPECT_EQ(run(GetParam(), {"-d", folder, "-l"}), 0);
  // The folder appears in quotes because its name holds a blank. The run continues after the box,
  // and the record shows "-l" without a value.
  EXPECT_EQ(lines(root + "/dialogs"),
            std::vector<std::string>{box("-l argument invalid:\n" + GetParam() + " -d \"" + folder + "\" -l")});
  EXPECT_EQ(lines(root + "/record"), (std::vector<std::string>{"cwd " + folder, "arg -l", "arg -s",
                                                               "arg " + packages(GetParam()), "arg -nodefaultstyle"}));
}

TEST_P(KitLauncherProgram, ACancelledSearchEndsWithMinusOne) {
  std::ofstream(root + "/answers") << "folder-cancel\nbox 2\n";
  // The exit code -1 arrives as 255, since only its low eight bits reach the parent.
  EXPECT_EQ(run(GetParam(), {}), 255);
  const auto dialogs = lines(root + "/dialogs");
  ASSERT_EQ(dialogs.size(), 2u);
  // Only the beginning is compared. The flags 81 are 1 + 16 + 64: file system folders only, edit
  // box and new dialog style.
  EXPECT_EQ(dialogs[0].rfind("folder 81 \"Please select the Halvo KORVAdesk installation path", 0), 0u) << dialogs[0];
  EXPECT_EQ(dialogs[1], box("Halvo KORVAdesk installation not found!", 21, 2));
  EXPECT_TRUE(lines(root + "/record").empty());
}

TEST_P(KitLauncherProgram, TheInstallersExitCodeIsReportedAndTheRunSucceeds) {
  const std::string folder = catalogue("given");
  std::ofstream(root + "/answers") << "folder " << folder << "\n";
  env["KORV_TEST_INSTALLER_EXIT"] = "3";
  EXPECT_EQ(run(GetParam(), {"-d", root + "/elsewhere"}), 0);  // no start.env there: the dialog asks
  const auto dialogs = lines(root + "/dialogs");
  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_EQ(dialogs[1], box("halvo_interface_installer.exe returns: 3\ncommandline was: -s \"" +
                            packages(GetParam()) + "\" -nodefaultstyle"));
  EXPECT_EQ(lines(root + "/record").front(), "cwd " + folder);
}

TEST_P(KitLauncherProgram, AProgramPathBeyondTheLimitIsRefused) {
  // The length comes from many short folder names, because a single name of 300 characters would
  // be refused by the file system.
  std::string deep = root;
  while (deep.size() < 300) deep += "/long-folder-name";
  fs::create_directories(deep);
  const std::string copy = deep + "/kitlauncher";
  fs::copy_file(GetParam(), copy);
  // With a usable catalogue given, the path length is the only reason left for the run to end
  // early.
  catalogue("given");
  EXPECT_EQ(run(copy, {"-d", root + "/given"}), 255);
  const auto dialogs = lines(root + "/dialogs");
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].rfind("box 16 1 \"Error\" \"program path too long (at most 259 characters):\\n" + root, 0), 0u)
      << dialogs[0];
  EXPECT_TRUE(lines(root + "/record").empty());
}

INSTANTIATE_TEST_SUITE_P(Builds, KitLauncherProgram, testing::ValuesIn(programs()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           // The file name becomes part of the test name, so the programs need
                           // distinct names made of letters, digits and underscores.
                           return info.param.substr(info.param.rfind('/') + 1);
                         });
