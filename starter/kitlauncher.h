#pragma once
// The installer starter of the customer edition: makes sure that the maker's standard catalogue
// installation is absent, finds the folder of the edition's catalogue installation (the folder
// that holds its start.env), asks the user for it when it cannot be found, starts the
// installation's interface installer with the starter's arguments and waits for it.
//
// Paths are Windows paths: folders end with '\\'. Folders that the platform hands back may use '/';
// both count as separators wherever a path is cut or tested for its trailing separator.
//
// Every message is a box without owner, caption "Error", error icon. Exit codes: 0 after an attempt
// to start the installer (whatever its outcome), -1 when the standard installation was found, the
// user cancelled the search, or the program's own path is unusable.
#include <string>
#include <vector>

namespace kitlauncher {

// What the command line asks for.
struct kitOptionsS {
  std::vector<std::u16string> installerArguments;  // joined with single spaces for the installer
  bool checkStandardInstallation = true;            // false with "-n"
  bool folderGiven = false;                         // "-d" was given
  std::u16string catalogueFolder;                   // the "-d" folder, as given
};

// ---- command line ----------------------------------------------------------------------------
// The package folder beside the program: its path cut at the last separator (not when there is
// none or it is the first character), plus "\packages".
std::u16string packageFolderOf(const std::u16string& programPath);

// Reads the switches from the second argument on (compared exactly): "-l" value, "-u", "-n",
// "-d" folder; anything else is ignored. A "-l" or "-d" without its argument shows
// "-l argument invalid:\n" (or "-d ...") followed by commandLine. The installer arguments end with
// "-s", the quoted package folder and "-nodefaultstyle".
kitOptionsS readArguments(const std::vector<std::u16string>& arguments, const std::u16string& commandLine,
                          const std::u16string& packageFolder);

// One argument written for the installer's command line so that it reads back as exactly this
// text: in double quotes when `always` is set or the text is empty or holds a blank or a quote,
// with the quotes and the backslashes before them escaped. Other texts stay as they are.
std::u16string quoteArgument(const std::u16string& text, bool always);

// The installer's parameter string: the arguments joined with single spaces.
std::u16string installerParameters(const std::vector<std::u16string>& arguments);

// ---- finding the catalogue folder ------------------------------------------------------------
// Whether HKEY_LOCAL_MACHINE\SOFTWARE\BRELLIX exists (in the 32-bit registry view).
bool standardInstallationPresent();

// The program-files folder of 32-bit programs, else the one of the platform's programs, without a
// trailing separator; empty when neither is available.
std::u16string programFilesFolder();

// Whether "start.env" exists in the folder (which ends with a separator); false for an empty folder.
bool holdsStartEnv(const std::u16string& folder);

// The first guess: with "-d" the given folder (with a separator added) when it holds start.env;
// otherwise the registry's InstallDir + "software\" when that folder exists and holds start.env,
// else Program Files + "\Halvo\CAD 2021\software\" when that holds start.env; else empty.
std::u16string firstGuess(const kitOptionsS& options);

// The registry's guess: HKLM\SOFTWARE\Halvo\CAD "Version", then HKLM\SOFTWARE\Halvo\CAD\<version>
// "InstallDir", + "software\" when that folder exists; empty when a key or value is missing.
std::u16string registryGuess();

// ---- the run ---------------------------------------------------------------------------------
// Asks for the folder until it holds start.env (then returns it, with a trailing separator), or the
// user cancels (then returns empty).
std::u16string searchCatalogueFolder(std::u16string folder);

// Starts "<folder>bin\x86\32\halvointerfaceinstaller.exe" with the parameters in the folder, waits
// for it and reports a failed start or a non-zero exit code.
void startInstaller(const std::u16string& folder, const std::u16string& parameters);

// One run over the program's path and its arguments (the program first); the exit code.
int run(const std::u16string& programPath, const std::vector<std::u16string>& arguments,
        const std::u16string& commandLine);

// The program: reads its own path and command line from the platform and runs.
int runProgram();

}  // namespace kitlauncher
