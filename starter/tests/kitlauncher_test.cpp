// The starter's steps over the registry, folders, dialogs and a real installer stand-in.
#include "starter/kitlauncher.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "win/commandline.h"
#include "win/messagebox.h"
#include "win/registry.h"
#include "win/shell.h"
#include "win/unicode.h"

namespace fs = std::filesystem;
using namespace kitlauncher;

namespace {

// Serves as both the program path and the first argument in runWith. kPackages is derived from it,
// so the two must change together.
constexpr const char16_t* kProgram = u"/opt/kit/kitlauncher";
constexpr const char16_t* kPackages = u"\"/opt/kit\\packages\"";  // the program's folder + "\packages", quoted
constexpr const char16_t* kNotFound = u"Halvo KORVAdesk installation not found!";
// Compared as a whole with the box text, line feeds included, so any change of wording in the
// starter has to be repeated here.
constexpr const char16_t* kStandardFound =
    u"BRELLIX standard installation found.\nThis CAD interface can only be installed without having BRELLIX "
    u"standard installation!\nSetup will be terminated.";

std::u16string wide(const std::string& text) { return korvUtf8ToUtf16(text); }

// Calls the starter's functions inside the test process. The registry, the queued dialog answers,
// the recorded boxes and the environment are therefore shared by all tests here, and SetUp and
// TearDown both clear them so that no test sees what another left. Each test builds its folders
// below its own root.
class Starter : public testing::Test {
 public:
  void SetUp() override {
    char pattern[] = "/tmp/korv-kit-XXXXXX";
    root = mkdtemp(pattern);
    // The variable goes before the reset, so that a registry file named in the caller's
    // environment plays no part in the tests.
    unsetenv("KORV_REGISTRY_FILE");
    korvRegistryResetForTest();
    korvResetMessageBoxes();
    korvResetFolderDialogs();
    // Both program files folders exist but are empty, so a test decides by the place of its
    // catalogue which of the two can give a guess.
    fs::create_directories(root + "/pf86");
    fs::create_directories(root + "/pf");
    setenv("KORV_PROGRAM_FILES_X86", (root + "/pf86").c_str(), 1);
    setenv("KORV_PROGRAM_FILES", (root + "/pf").c_str(), 1);
    setenv("KORV_TEST_INSTALLER_RECORD", (root + "/record").c_str(), 1);
    unsetenv("KORV_TEST_INSTALLER_EXIT");
  }
  void TearDown() override {
    korvRegistryResetForTest();
    korvResetMessageBoxes();
    korvResetFolderDialogs();
    for (const char* name : {"KORV_PROGRAM_FILES_X86", "KORV_PROGRAM_FILES", "KORV_TEST_INSTALLER_RECORD",
                             "KORV_TEST_INSTALLER_EXIT"})
      unsetenv(name);
    fs::remove_all(root);
  }

  // A catalogue folder below the root: its start.env and, when asked, the installer stand-in.
  std::string catalogue(const std::string& relative, bool installer = true) {
    const std::string folder = root + "/" + relative;
    fs::create_directories(folder);
    std::ofstream(folder + "/start.env") << "BRELLIX=" << folder << "\n";
    // Without the installer the folder still passes the start.env test, so the run gets as far as
    // the start and fails there.
    if (installer) {
      fs::create_directories(folder + "/bin/x86/32");
      fs::create_symlink(KORV_TEST_INSTALLER_STUB, folder + "/bin/x86/32/halvointerfaceinstaller.exe");
    }
    return folder;
  }
  // The standard edition folder below the 32-bit program files.
  std::string standardCatalogue() { return catalogue("pf86/Halvo/CAD 2021/software"); }

  // Writes one text below HKEY_LOCAL_MACHINE, in the 32-bit view unless told otherwise. A null
  // name creates the key alone, which is enough where only the key's existence counts. With
  // terminated false the value is stored without its closing null, as a registry text may be.
  static void setMachineText(const std::u16string& path, const char16_t* name, const std::u16string& text,
                             REGSAM view = KEY_WOW64_32KEY, bool terminated = true) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    if (name) {
      // The registry counts bytes, not characters: "2021" takes 10 bytes with the terminator and 8
      // without it.
      const DWORD bytes = static_cast<DWORD>((text.size() + (terminated ? 1 : 0)) * sizeof(char16_t));
      ASSERT_EQ(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), bytes),
                ERROR_SUCCESS);
    }
    RegCloseKey(key);
  }
  // Writes both steps of the lookup: the Version value, and the key named after that version which
  // holds InstallDir.
  static void registerEdition(const std::u16string& version, const std::string& installDir) {
    setMachineText(u"SOFTWARE\\Halvo\\CAD", u"Version", version);
    setMachineText(u"SOFTWARE\\Halvo\\CAD\\" + version, u"InstallDir", wide(installDir));
  }

  // Runs the starter with these arguments after the program.
  static int runWith(std::vector<std::u16string> arguments) {
    // The program has to come first, because the starter reads its switches from the second
    // argument on.
    arguments.insert(arguments.begin(), kProgram);
    std::vector<std::u16string> line = arguments;
    return run(kProgram, arguments, korvCommandLineFromArguments(line));
  }
  // What the installer stand-in recorded: "cwd <folder>" and "arg <text>" lines.
  std::vector<std::string> recorded() const {
    std::ifstream in(root + "/record");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  static std::vector<std::string> started(const std::string& folder, const std::vector<std::string>& arguments) {
    std::vector<std::string> lines{"cwd " + folder};
    for (const auto& a : arguments) lines.push_back("arg " + a);
    return lines;
  }

  std::string root;
};

// The brackets keep the boxes apart, so two boxes cannot pass for one longer text.
std::string texts(const std::vector<korvMessageBoxRecordS>& boxes) {
  std::string out;
  for (const auto& b : boxes) out += "[" + korvUtf16ToUtf8(b.text) + "]";
  return out;
}

}  // namespace

// ---- command line ----------------------------------------------------------------------------

TEST(StarterArguments, SwitchesGiveTheInstallerParameters) {
  // One row of switches with everything readArguments makes of them; message holds only the part
  // of the box text before the command line.
  struct Case {
    std::vector<std::u16string> arguments;  // after the program
    std::u16string parameters;
    bool check;
    bool folderGiven;
    std::u16string folder;
    std::u16string message;  // empty: none
  };
  // Every row ends with this tail, whatever switches were given, even when one of them lacks its
  // argument.
  const std::u16string tail = std::u16string(u"-s ") + kPackages + u" -nodefaultstyle";
  const Case cases[] = {
      {{}, tail, true, false, u"", u""},
      {{u"-l", u"v", u"-u"}, u"-l v -u " + tail, true, false, u"", u""},
      {{u"-u", u"-l", u"v"}, u"-u -l v " + tail, true, false, u"", u""},
      {{u"-l"}, u"-l " + tail, true, false, u"", u"-l argument invalid:\n"},
      {{u"-l", u"-u"}, u"-l -u " + tail, true, false, u"", u""},  // the value is whatever follows
      {{u"-n", u"-d", u"C:\\kit"}, tail, false, true, u"C:\\kit", u""},
      {{u"-d", u""}, tail, true, true, u"", u""},
      {{u"-d"}, tail, true, true, u"", u"-d argument invalid:\n"},
      {{u"-U", u"-N", u"/x", u"--l", u"v"}, tail, true, false, u"", u""},  // exact, case-sensitive
      // A value cannot add or split installer switches.
      {{u"-l", u"en us"}, u"-l \"en us\" " + tail, true, false, u"", u""},
      {{u"-l", u"x\" -d \"y"}, u"-l \"x\\\" -d \\\"y\" " + tail, true, false, u"", u""},
      {{u"-l", u""}, u"-l \"\" " + tail, true, false, u"", u""},
  };
  for (const Case& c : cases) {
    // Boxes pile up across rows, so an earlier row's message would otherwise be counted for this
    // one.
    korvResetMessageBoxes();
    std::vector<std::u16string> arguments{kProgram};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    // The package folder goes in without quotes, while the expected tail has them: adding them is
    // the work of readArguments. For "-l", "v", "-u" the result starts with "-l v -u" and the tail
    // follows.
    const kitOptionsS options = readArguments(arguments, u"kitlauncher ARGS", u"/opt/kit\\packages");
    const std::string label = korvUtf16ToUtf8(korvCommandLineFromArguments(arguments));
    // Both sides are turned into UTF-8 so that a failure prints readable text.
    EXPECT_EQ(korvUtf16ToUtf8(installerParameters(options.installerArguments)), korvUtf16ToUtf8(c.parameters))
        << label;
    EXPECT_EQ(options.checkStandardInstallation, c.check) << label;
    EXPECT_EQ(options.folderGiven, c.folderGiven) << label;
    EXPECT_EQ(options.catalogueFolder, c.folder) << label;
    const auto boxes = korvTakeMessageBoxes();
    if (c.message.empty()) {
      EXPECT_TRUE(boxes.empty()) << label << texts(boxes);
    } else {
      // Stops here on a wrong count, because the checks below read the first box.
      ASSERT_EQ(boxes.size(), 1u) << label;
      EXPECT_EQ(boxes[0].text, c.message + u"kitlauncher ARGS");
      EXPECT_EQ(boxes[0].caption, u"Error");
      EXPECT_EQ(boxes[0].type, MB_OK | MB_ICONERROR);
      EXPECT_EQ(boxes[0].owner, nullptr);
    }
  }
}

// Checks the quoting by its purpose: the platform's own parser must give back the exact text. "tr
// ail\" is the hard case, since it is quoted for its blank and its last backslash must be doubled,
// or it would escape the closing quote. "trail\" needs no quotes and keeps its single backslash.
TEST(StarterArguments, QuotedValuesReadBackAsOneArgument) {
  for (const std::u16string value : {u"a b", u"x\" -d \"y", u"trail\\", u"tr ail\\", u"\\\\\"", u"", u"plain"}) {
    const std::u16string line = u"installer -l " + quoteArgument(value, false) + u" -s " +
                                quoteArgument(u"C:\\Kit Folder\\packages", true) + u" -nodefaultstyle";
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(line.c_str(), &count);
    // The six are the program, "-l", the value, "-s", the folder and "-nodefaultstyle"; a value
    // that split or merged would change the count and shift the indexes read below.
    ASSERT_EQ(count, 6) << korvUtf16ToUtf8(line);
    EXPECT_EQ(std::u16string(argv[2]), value) << korvUtf16ToUtf8(line);
    EXPECT_EQ(std::u16string(argv[4]), u"C:\\Kit Folder\\packages");
    // CommandLineToArgvW returns the pointers and texts in one block, so a single call frees them
    // all.
    LocalFree(argv);
  }
  // Backslashes that do not stand before a quote are not doubled, even in quoted text.
  EXPECT_EQ(quoteArgument(u"C:\\pk\\packages", true), u"\"C:\\pk\\packages\"");  // the plain path: unchanged
}

// Either separator is accepted for the cut, but the part added always starts with a backslash,
// which is why "/opt/kit\packages" mixes both.
TEST(StarterArguments, PackageFolderBesideTheProgram) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"C:\\Kits\\kitlauncher.exe", u"C:\\Kits\\packages"},
      {u"/opt/kit/kitlauncher", u"/opt/kit\\packages"},
      {u"kitlauncher.exe", u"kitlauncher.exe\\packages"},    // no separator: not cut
      {u"\\kitlauncher.exe", u"\\kitlauncher.exe\\packages"},  // only the first character: not cut
  };
  for (const auto& [program, folder] : cases) EXPECT_EQ(packageFolderOf(program), folder) << korvUtf16ToUtf8(program);
}

// ---- standard installation -------------------------------------------------------------------

TEST_F(Starter, AStandardInstallationEndsTheRunUnlessSwitchedOff) {
  // With a complete catalogue in place the run could start the installer, so the -1 below can come
  // only from the check.
  standardCatalogue();
  // The key has no values; its existence alone counts as an installation.
  setMachineText(u"SOFTWARE\\BRELLIX", nullptr, u"");
  EXPECT_TRUE(standardInstallationPresent());
  EXPECT_EQ(runWith({}), -1);
  const auto boxes = korvTakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, kStandardFound);
  EXPECT_EQ(boxes[0].type, MB_OK | MB_ICONERROR);
  EXPECT_TRUE(recorded().empty());

  // The same registry and folders are used again, so the switch alone makes the difference.
  EXPECT_EQ(runWith({u"-n"}), 0);
  EXPECT_TRUE(korvTakeMessageBoxes().empty());
  EXPECT_EQ(recorded().size(), 4u);  // started: folder and three arguments
}

TEST_F(Starter, OnlyTheThirtyTwoBitViewCounts) {
  setMachineText(u"SOFTWARE\\BRELLIX", nullptr, u"", KEY_WOW64_64KEY);
  EXPECT_FALSE(standardInstallationPresent());
  registerEdition(u"2021", root + "/elsewhere");  // written to the 64-bit view only below
  korvRegistryResetForTest();
  setMachineText(u"SOFTWARE\\Halvo\\CAD", u"Version", u"2021", KEY_WOW64_64KEY);
  setMachineText(u"SOFTWARE\\Halvo\\CAD\\2021", u"InstallDir", wide(root + "/ed64"), KEY_WOW64_64KEY);
  // The catalogue itself is complete, so the empty guess can be due only to the entries lying in
  // the 64-bit view.
  catalogue("ed64/software");
  EXPECT_EQ(registryGuess(), u"");
}

// ---- the first guess -------------------------------------------------------------------------

TEST_F(Starter, FirstGuessTriesTheRegistryThenTheProgramFiles) {
  // Each row prepares the registry and folders in setUp and names the folder that firstGuess must
  // then return.
  struct Case {
    const char* name;
    std::function<void(Starter&)> setUp;
    std::string expected;  // below the root, with the trailing separator; empty: no guess
  };
  const Case cases[] = {
      {"registry with software folder",
       [](Starter& t) {
         // Both places hold a valid catalogue here, which shows that the registry is preferred to
         // the program files.
         t.catalogue("ed/software");
         t.standardCatalogue();
         registerEdition(u"2021", t.root + "/ed");
       },
       "ed\\software\\"},
      {"InstallDir ending with a separator",
       [](Starter& t) {
         t.catalogue("ed/software");
         // The trailing "/" counts as a separator, so none is added and the result keeps it. The
         // version "7.1" shows that the key name is taken from the value.
         registerEdition(u"7.1", t.root + "/ed/");
       },
       "ed/software\\"},
      {"registry folder without software: program files",
       [](Starter& t) {
         fs::create_directories(t.root + "/ed");
         t.standardCatalogue();
         registerEdition(u"2021", t.root + "/ed");
       },
       "pf86\\Halvo\\CAD 2021\\software\\"},
      {"registry software folder without start.env: program files",
       [](Starter& t) {
         // The folder exists, so registryGuess still returns it; the missing start.env makes
         // firstGuess pass on to the program files.
         fs::create_directories(t.root + "/ed/software");
         t.standardCatalogue();
         registerEdition(u"2021", t.root + "/ed");
       },
       "pf86\\Halvo\\CAD 2021\\software\\"},
      {"no version: program files",
       [](Starter& t) {
         t.catalogue("ed/software");
         t.standardCatalogue();
         // The edition's key exists but has no Version, so the InstallDir below it cannot be
         // reached although it leads to a valid catalogue.
         setMachineText(u"SOFTWARE\\Halvo\\CAD", u"Other", u"2021");
         setMachineText(u"SOFTWARE\\Halvo\\CAD\\2021", u"InstallDir", wide(t.root + "/ed"));
       },
       "pf86\\Halvo\\CAD 2021\\software\\"},
      {"no key of the version: program files",
       [](Starter& t) {
         t.standardCatalogue();
         setMachineText(u"SOFTWARE\\Halvo\\CAD", u"Version", u"2021");
       },
       "pf86\\Halvo\\CAD 2021\\software\\"},
      {"no 32-bit program files: the platform's",
       [](Starter& t) {
         t.catalogue("pf/Halvo/CAD 2021/software");
         // The fallback is tried only when the 32-bit folder is unavailable, so its variable has
         // to go and not just its catalogue.
         unsetenv("KORV_PROGRAM_FILES_X86");
       },
       "pf\\Halvo\\CAD 2021\\software\\"},
      {"program files folder without start.env", [](Starter& t) { fs::create_directories(t.root + "/pf86/Halvo/CAD 2021/software"); },
       ""},
      {"nothing", [](Starter&) {}, ""},
  };
  for (const Case& c : cases) {
    // Rows share one root, so what the last row left is removed before its successor prepares
    // anything; a leftover catalogue would give a guess where none is expected.
    korvRegistryResetForTest();
    fs::remove_all(root + "/ed");
    fs::remove_all(root + "/pf86/Halvo");
    fs::remove_all(root + "/pf/Halvo");
    // Set again for every row, because one of them removes it.
    setenv("KORV_PROGRAM_FILES_X86", (root + "/pf86").c_str(), 1);
    c.setUp(*this);
    const std::u16string guess = firstGuess(kitOptionsS{});
    // An empty expectation must stay empty and not become the root folder itself.
    EXPECT_EQ(korvUtf16ToUtf8(guess), c.expected.empty() ? "" : root + "/" + c.expected) << c.name;
  }
}

TEST_F(Starter, TheGivenFolderIsUsedOnlyWithStartEnv) {
  const std::string folder = catalogue("given kit");
  catalogue("ed/software");
  // The registry leads to a valid catalogue throughout, so the empty guesses below prove that a
  // given folder rules it out.
  registerEdition(u"2021", root + "/ed");
  kitOptionsS options;
  options.folderGiven = true;
  options.catalogueFolder = wide(folder);
  // A missing separator is added as a backslash, while the "/" of the next case is kept as it is.
  EXPECT_EQ(firstGuess(options), wide(folder + "\\"));
  options.catalogueFolder = wide(folder + "/");
  EXPECT_EQ(firstGuess(options), wide(folder + "/"));
  options.catalogueFolder = wide(root + "/ed");  // no start.env there: no guess, the registry is not asked
  EXPECT_EQ(firstGuess(options), u"");
  // An empty folder that was given differs from none given: folderGiven decides, so the registry
  // is still not used.
  options.catalogueFolder = u"";
  EXPECT_EQ(firstGuess(options), u"");
}

TEST_F(Starter, RegistryTextsAreCutAtTheirLengthAndMustFitTheBuffer) {
  catalogue("ed/software");
  // Without a stored terminator the text has to end at the length the registry reports.
  setMachineText(u"SOFTWARE\\Halvo\\CAD", u"Version", u"2021", KEY_WOW64_32KEY, false);  // no terminator
  setMachineText(u"SOFTWARE\\Halvo\\CAD\\2021", u"InstallDir", wide(root + "/ed"), KEY_WOW64_32KEY, false);
  EXPECT_EQ(registryGuess(), wide(root + "/ed\\software\\"));

  // Here the stored length reaches past an inner null, and the text has to end at that null, so
  // "junk" must not show up in the path.
  setMachineText(u"SOFTWARE\\Halvo\\CAD\\2021", u"InstallDir", wide(root + "/ed") + u'\0' + u"junk");
  EXPECT_EQ(registryGuess(), wide(root + "/ed\\software\\"));

  // 512 characters fill the 1024 bytes: with a terminator they do not fit, without one they do.
  const std::u16string longVersion(512, u'v');
  setMachineText(u"SOFTWARE\\Halvo\\CAD", u"Version", longVersion);
  // The key of the long version exists in both checks, so the size of the Version value alone
  // decides: 513 * 2 = 1026 bytes are refused and 512 * 2 = 1024 are accepted.
  setMachineText(u"SOFTWARE\\Halvo\\CAD\\" + longVersion, u"InstallDir", wide(root + "/ed"));
  EXPECT_EQ(registryGuess(), u"");
  setMachineText(u"SOFTWARE\\Halvo\\CAD", u"Version", longVersion, KEY_WOW64_32KEY, false);
  EXPECT_EQ(registryGuess(), wide(root + "/ed\\software\\"));

  HKEY key = nullptr;  // a version that is no text
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Halvo\\CAD", 0, nullptr, 0,
                            KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // Replaces the Version text with a number; its type has to be checked, or its four bytes would
  // be taken for characters.
  const DWORD number = 2021;
  RegSetValueExW(key, u"Version", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4);
  RegCloseKey(key);
  EXPECT_EQ(registryGuess(), u"");
}

// ---- the search and the installer --------------------------------------------------------------

TEST_F(Starter, ACancelledDialogAsksRetryOrCancel) {
  // An answer without a value stands for a cancelled dialog. Answers are queued before the run,
  // since the starter asks for them while it runs.
  korvQueueFolderDialogAnswer(std::nullopt);
  korvQueueMessageBoxAnswer(IDCANCEL);
  EXPECT_EQ(runWith({}), -1);
  const auto dialogs = korvTakeFolderDialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].title,
            u"Please select the Halvo KORVAdesk installation path, which must contain the 'start.env' file. "
            u"(Default: %PROGRAMFILES%\\Halvo\\CAD 2021\\software)");
  EXPECT_EQ(dialogs[0].flags, BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_NEWDIALOGSTYLE);
  EXPECT_EQ(dialogs[0].owner, nullptr);
  // The dialog opens at the program files folder without a trailing separator.
  EXPECT_EQ(dialogs[0].selection, wide(root + "/pf86"));  // no edition folder: the program files
  const auto boxes = korvTakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, kNotFound);
  EXPECT_EQ(boxes[0].type, MB_RETRYCANCEL | MB_ICONERROR);
  EXPECT_TRUE(recorded().empty());
}

TEST_F(Starter, RetryAsksAgainUntilAFolderHoldsStartEnv) {
  fs::create_directories(root + "/pf86/Halvo/CAD 2021/software");  // the default exists, without start.env
  fs::create_directories(root + "/empty");
  const std::string chosen = catalogue("chosen");
  // Each failed round uses one dialog answer and one box answer: first a folder without start.env,
  // then a cancelled dialog. The third dialog answer succeeds and needs no box, which gives three
  // dialogs and two boxes.
  korvQueueFolderDialogAnswer(wide(root + "/empty"));
  korvQueueMessageBoxAnswer(IDRETRY);
  korvQueueFolderDialogAnswer(std::nullopt);
  korvQueueMessageBoxAnswer(IDRETRY);
  korvQueueFolderDialogAnswer(wide(chosen));
  // The given folder exists but has no start.env, so the first guess is empty and the search
  // begins.
  EXPECT_EQ(runWith({u"-d", wide(root + "/empty")}), 0);
  const auto dialogs = korvTakeFolderDialogs();
  ASSERT_EQ(dialogs.size(), 3u);
  // Every round starts at the default folder again, not at the folder chosen the time before.
  for (const auto& d : dialogs) EXPECT_EQ(d.selection, wide(root + "/pf86\\Halvo\\CAD 2021\\software"));
  EXPECT_EQ(texts(korvTakeMessageBoxes()), "[" + korvUtf16ToUtf8(kNotFound) + "][" + korvUtf16ToUtf8(kNotFound) + "]");
  EXPECT_EQ(recorded(), started(chosen, {"-s", "/opt/kit\\packages", "-nodefaultstyle"}));
}

TEST_F(Starter, TheInstallerStartsInTheCatalogueFolderWithTheParameters) {
  const std::string folder = catalogue("given kit");
  EXPECT_EQ(runWith({u"-l", u"de DE", u"-u", u"-d", wide(folder)}), 0);
  EXPECT_TRUE(korvTakeFolderDialogs().empty());
  EXPECT_TRUE(korvTakeMessageBoxes().empty());
  // "de DE" is recorded as one argument without quotes: they are there only for the command line
  // and vanish when it is read.
  EXPECT_EQ(recorded(), started(folder, {"-l", "de DE", "-u", "-s", "/opt/kit\\packages", "-nodefaultstyle"}));
}

TEST_F(Starter, ANonZeroExitCodeIsReportedAndTheRunStillSucceeds) {
  const std::string folder = standardCatalogue();
  setenv("KORV_TEST_INSTALLER_EXIT", "3", 1);
  EXPECT_EQ(runWith({u"-l", u"v"}), 0);
  const auto boxes = korvTakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  // The box shows the parameters as they were joined, so the package folder still has its quotes
  // here, unlike in the record below.
  EXPECT_EQ(boxes[0].text, std::u16string(u"halvo_interface_installer.exe returns: 3\ncommandline was: -l v -s ") +
                               kPackages + u" -nodefaultstyle");
  EXPECT_EQ(boxes[0].type, MB_OK | MB_ICONERROR);
  EXPECT_EQ(recorded(), started(folder, {"-l", "v", "-s", "/opt/kit\\packages", "-nodefaultstyle"}));
}

TEST_F(Starter, AMissingInstallerIsReportedAndTheRunStillSucceeds) {
  catalogue("pf86/Halvo/CAD 2021/software", false);
  EXPECT_EQ(runWith({}), 0);
  const auto boxes = korvTakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  // The path mixes separators because the test sets the program files folder with "/" and the
  // starter adds the rest with backslashes. The code is ERROR_FILE_NOT_FOUND, written with eight
  // hexadecimal digits.
  EXPECT_EQ(boxes[0].text, wide("failed to start: " + root + "/pf86\\Halvo\\CAD 2021\\software\\bin\\x86\\32\\halvointerfaceinstaller.exe\n") +
                               u"arguments: -s " + kPackages + u" -nodefaultstyle\nerror code: 0x00000002\n");
  EXPECT_EQ(boxes[0].type, MB_OK | MB_ICONERROR);
}
