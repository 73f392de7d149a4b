/*
 * Finds the CAD software folder, recognised by its start.env file, and runs the interface
 * installer below it. runProgram collects the program path and arguments, and run takes them
 * through fixed stages: read the options, refuse if a standard installation is registered, find
 * the folder, start the installer and wait for it. Among the folder functions an empty string
 * means "not found", and folders handed on to the checks end with a separator so that names can be
 * appended directly. Problems are shown in message boxes; the return value is -1 only when the run
 * stops before the installer stage.
 */
#include "starter/kitlauncher.h"

#include "win/commandline.h"
#include "win/crt.h"
#include "win/error.h"
#include "win/handle.h"
#include "win/messagebox.h"
#include "win/module.h"
#include "win/registry.h"
#include "win/shell.h"
#include "win/thread.h"
#include "win/window.h"

namespace kitlauncher {

namespace {

constexpr const char16_t* kCaption = u"Error";
constexpr REGSAM kRegistryView = KEY_READ | KEY_WOW64_32KEY;  // the keys of a 32-bit installation
// Counted in bytes, as the registry does; it gives room for 512 UTF-16 units.
constexpr DWORD kRegistryTextBytes = 1024;
constexpr const char16_t* kEditionFolder = u"\\Halvo\\CAD 2021\\software";
constexpr const char16_t* kInstaller = u"bin\\x86\\32\\halvointerfaceinstaller.exe";
constexpr const char16_t* kDialogTitle =
    u"Please select the Halvo KORVAdesk installation path, which must contain the 'start.env' file. "
    u"(Default: %PROGRAMFILES%\\Halvo\\CAD 2021\\software)";

void showError(const std::u16string& text) { MessageBoxW(nullptr, text.c_str(), kCaption, MB_OK | MB_ICONERROR); }

bool isSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// An empty folder stays empty; adding a separator would turn "not found" into the root of the
// current drive.
std::u16string withSeparator(std::u16string folder) {
  if (!folder.empty() && !isSeparator(folder.back())) folder += u'\\';
  return folder;
}

// Mode 0 asks only whether the path exists, so files and folders both count.
bool exists(const std::u16string& path) { return !path.empty() && _waccess(path.c_str(), 0) == 0; }

std::u16string decimal(DWORD value) {
  std::u16string digits;
  // The loop runs at least once, so 0 gives "0" and not an empty text.
  do {
    digits.insert(digits.begin(), static_cast<char16_t>(u'0' + value % 10));
    value /= 10;
  } while (value);
  return digits;
}

std::u16string hex8(DWORD value) {
  std::u16string digits(8, u'0');
  // Fills from the right, four bits at a time, and keeps leading zeros: 31 becomes "0000001f".
  for (int i = 7; i >= 0; --i, value >>= 4) digits[static_cast<size_t>(i)] = u"0123456789abcdef"[value & 15];
  return digits;
}

// A text value read into a buffer of the registry text size. The stored text need not carry its
// terminator, so the text is cut at the length read (and at a terminator inside it). False for a
// missing value, a value that is no text or one longer than the buffer.
bool readText(HKEY key, const char16_t* name, std::u16string& text) {
  char16_t buffer[kRegistryTextBytes / sizeof(char16_t)];
  DWORD size = kRegistryTextBytes;
  DWORD type = REG_NONE;
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS)
    return false;
  // A REG_EXPAND_SZ text is accepted but its %variables% are left as stored.
  if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
  // The size comes back in bytes: 8 bytes are 4 units, and if the last is a terminator the next
  // line leaves 3.
  text.assign(buffer, size / sizeof(char16_t));
  if (const size_t end = text.find(u'\0'); end != std::u16string::npos) text.resize(end);
  return true;
}

bool readMachineText(const std::u16string& path, const char16_t* name, std::u16string& text) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, kRegistryView, &key) != ERROR_SUCCESS) return false;
  const bool read = readText(key, name, text);
  RegCloseKey(key);
  return read;
}

std::u16string specialFolder(int csidl) {
  PIDLIST_ABSOLUTE list = nullptr;
  // The shell allocates the item list and the caller has to free it, which is done once the path
  // has been read.
  if (SHGetSpecialFolderLocation(nullptr, csidl, &list) != 0 || !list) return {};
  char16_t path[MAX_PATH];
  const BOOL found = SHGetPathFromIDListW(list, path);
  ILFree(list);
  return found ? std::u16string(path) : std::u16string();
}

int preselect(HWND dialog, UINT message, LPARAM, LPARAM data) {
  const auto* folder = reinterpret_cast<const char16_t*>(data);
  // The dialog can take a selection only once it is initialised. TRUE says that the parameter is a
  // path text, not an item list.
  if (message == BFFM_INITIALIZED && folder && *folder)
    SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(folder));
  return 0;
}

// The folder the user chooses in the folder dialog; empty when cancelled.
std::u16string browseForFolder(const std::u16string& preselected) {
  BROWSEINFOW info{};
  info.hwndOwner = nullptr;
  info.pidlRoot = nullptr;
  info.lpszTitle = kDialogTitle;
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_NEWDIALOGSTYLE;
  info.lpfn = &preselect;
  // Only the pointer is passed, so the text must live until the dialog closes; the caller's string
  // does.
  info.lParam = reinterpret_cast<LPARAM>(preselected.c_str());
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
  if (!chosen) return {};
  char16_t path[MAX_PATH];
  const BOOL found = SHGetPathFromIDListW(chosen, path);
  ILFree(chosen);
  return found ? std::u16string(path) : std::u16string();
}

}  // namespace

// ---- command line ----------------------------------------------------------------------------

std::u16string packageFolderOf(const std::u16string& programPath) {
  // Cuts the file name off: "C:\kit\start.exe" gives "C:\kit\packages".
  std::u16string folder = programPath;
  const size_t cut = folder.find_last_of(u"\\/");
  if (cut != std::u16string::npos && cut > 0) folder.resize(cut);
  return folder + u"\\packages";
}

// Quotes a text so that the usual Windows argument splitting gives it back unchanged. Backslashes
// are special only in front of a quote, so they are counted and written out once the next
// character is known.
std::u16string quoteArgument(const std::u16string& text, bool always) {
  // An empty text must be quoted, or the argument would vanish from the command line.
  bool plain = !always && !text.empty();
  for (char16_t c : text)
    if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'"') plain = false;
  if (plain) return text;
  std::u16string out = u"\"";
  size_t backslashes = 0;
  for (char16_t c : text) {
    if (c == u'\\') {
      ++backslashes;
      continue;
    }
    // Before a quote the backslashes are doubled and one more escapes the quote: one backslash and
    // a quote become three and the quote. Before other characters they stay as they are.
    out.append(c == u'"' ? 2 * backslashes + 1 : backslashes, u'\\');
    backslashes = 0;
    out += c;
  }
  // A folder ending in a backslash gets two here; a single one would escape the closing quote and
  // let the argument run on.
  out.append(2 * backslashes, u'\\');  // the closing quote follows
  return out + u"\"";
}

kitOptionsS readArguments(const std::vector<std::u16string>& arguments, const std::u16string& commandLine,
                          const std::u16string& packageFolder) {
  kitOptionsS options;
  // Starts at 1 because the first entry is the program itself. Unknown arguments are ignored; -n
  // and -d steer this launcher and are not passed on.
  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::u16string& a = arguments[i];
    const bool hasNext = i + 1 < arguments.size();
    if (a == u"-l") {
      options.installerArguments.push_back(u"-l");
      if (hasNext) {
        // Quoted where needed, so that the value stays one argument of the installer.
        options.installerArguments.push_back(quoteArgument(arguments[++i], false));
      } else {
        showError(u"-l argument invalid:\n" + commandLine);
      }
    } else if (a == u"-u") {
      options.installerArguments.push_back(u"-u");
    } else if (a == u"-n") {
      options.checkStandardInstallation = false;
    } else if (a == u"-d") {
      // Set even if the value is missing. The folder is then empty, so firstGuess skips the
      // registry and the default folder and the user is asked.
      options.folderGiven = true;
      if (hasNext) options.catalogueFolder = arguments[++i];
      else showError(u"-d argument invalid:\n" + commandLine);
    }
  }
  options.installerArguments.push_back(u"-s");
  // Always quoted, whether or not the path has blanks.
  options.installerArguments.push_back(quoteArgument(packageFolder, true));
  options.installerArguments.push_back(u"-nodefaultstyle");
  return options;
}

std::u16string installerParameters(const std::vector<std::u16string>& arguments) {
  std::u16string parameters;
  // The entries arrive already quoted where needed; quoting them again here would change what the
  // installer reads.
  for (const auto& a : arguments) {
    if (!parameters.empty()) parameters += u' ';
    parameters += a;
  }
  return parameters;
}

// ---- finding the catalogue folder ------------------------------------------------------------

bool standardInstallationPresent() {
  HKEY key = nullptr;
  // The key's existence alone decides; none of its values is read.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\BRELLIX", 0, kRegistryView, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

std::u16string programFilesFolder() {
  // The 32-bit program folder comes first and the general one is the fallback. Trailing separators
  // are then removed because kEditionFolder begins with one.
  std::u16string folder = specialFolder(CSIDL_PROGRAM_FILESX86);
  if (folder.empty()) folder = specialFolder(CSIDL_PROGRAM_FILES);
  while (folder.size() > 1 && isSeparator(folder.back())) folder.pop_back();
  return folder;
}

// Expects the folder to end with a separator, as the file name is appended directly.
bool holdsStartEnv(const std::u16string& folder) { return !folder.empty() && exists(folder + u"start.env"); }

std::u16string registryGuess() {
  std::u16string version, installDir;
  // The Version value names the subkey to read next: with "1.2", InstallDir is taken from
  // SOFTWARE\Halvo\CAD\1.2.
  if (!readMachineText(u"SOFTWARE\\Halvo\\CAD", u"Version", version)) return {};
  if (!readMachineText(u"SOFTWARE\\Halvo\\CAD\\" + version, u"InstallDir", installDir)) return {};
  const std::u16string folder = withSeparator(installDir) + u"software\\";
  return exists(folder) ? folder : std::u16string();
}

std::u16string firstGuess(const kitOptionsS& options) {
  // A folder given by the user is final: if it lacks start.env, no other place is tried silently.
  if (options.folderGiven) {
    const std::u16string folder = withSeparator(options.catalogueFolder);
    return holdsStartEnv(folder) ? folder : std::u16string();
  }
  const std::u16string fromRegistry = registryGuess();
  // registryGuess only checks that the folder exists, so start.env is still tested here before
  // falling back to the default folder.
  if (holdsStartEnv(fromRegistry)) return fromRegistry;
  const std::u16string standard = programFilesFolder() + kEditionFolder + u"\\";
  return holdsStartEnv(standard) ? standard : std::u16string();
}

// ---- the run ---------------------------------------------------------------------------------

std::u16string searchCatalogueFolder(std::u16string folder) {
  for (;;) {
    // A good first guess returns here without any dialog; a good choice from the dialog comes back
    // here through the continue.
    if (holdsStartEnv(folder)) return folder;
    const std::u16string programFiles = programFilesFolder();
    const std::u16string standard = programFiles + kEditionFolder;
    // Opens at the default software folder if it exists, otherwise at the program folder. A
    // cancelled dialog gives an empty folder, which fails the next test and leads to the retry
    // question.
    folder = withSeparator(browseForFolder(exists(standard) ? standard : programFiles));
    if (holdsStartEnv(folder)) continue;
    folder.clear();
    // Only Retry asks again; Cancel (or the box closed any other way) ends the search.
    if (MessageBoxW(nullptr, u"Halvo KORVAdesk installation not found!", kCaption, MB_RETRYCANCEL | MB_ICONERROR) !=
        IDRETRY)
      return {};
  }
}

void startInstaller(const std::u16string& folder, const std::u16string& parameters) {
  const std::u16string file = folder + kInstaller;
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  // The first flag makes the call hand back a process handle to wait on, which this function must
  // close. The second makes the call complete its work before it returns.
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC;
  info.hwnd = nullptr;
  info.lpVerb = u"open";
  info.lpFile = file.c_str();
  info.lpParameters = parameters.c_str();
  info.lpDirectory = folder.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&info)) {
    // Read at once, since building and showing the message could overwrite the thread's last
    // error.
    const DWORD error = GetLastError();
    showError(u"failed to start: " + file + u"\narguments: " + parameters + u"\nerror code: 0x" + hex8(error) + u"\n");
    return;
  }
  // The call can succeed without starting a new process; then there is nothing to wait for.
  if (!info.hProcess) return;
  WaitForSingleObject(info.hProcess, INFINITE);
  DWORD code = 0;
  // The code must be fetched before the handle is closed.
  const BOOL read = GetExitCodeProcess(info.hProcess, &code);
  CloseHandle(info.hProcess);
  if (read && code != 0)
    showError(u"halvo_interface_installer.exe returns: " + decimal(code) + u"\ncommandline was: " + parameters);
}

int run(const std::u16string& programPath, const std::vector<std::u16string>& arguments,
        const std::u16string& commandLine) {
  const kitOptionsS options = readArguments(arguments, commandLine, packageFolderOf(programPath));
  // Tested before any folder search, so a refused setup never shows the folder dialog. The -n
  // option skips this test.
  if (options.checkStandardInstallation && standardInstallationPresent()) {
    showError(
        u"BRELLIX standard installation found.\nThis CAD interface can only be installed without having BRELLIX "
        u"standard installation!\nSetup will be terminated.");
    return -1;
  }
  const std::u16string folder = searchCatalogueFolder(firstGuess(options));
  if (folder.empty()) return -1;
  startInstaller(folder, installerParameters(options.installerArguments));
  return 0;
}

int runProgram() {
  // The program's path must be whole: a cut path would name another package folder.
  char16_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  // A path that does not fit is cut and reported with a length equal to the buffer size. MAX_PATH
  // is 260 with the terminator, hence 259 usable characters.
  if (length == 0 || length >= MAX_PATH) {
    showError(length == 0 ? std::u16string(u"program path not available")
                          : u"program path too long (at most 259 characters):\n" + std::u16string(path) + u"...");
    return -1;
  }
  const LPCWSTR commandLine = GetCommandLineW();
  int count = 0;
  LPWSTR* split = CommandLineToArgvW(commandLine, &count);
  std::vector<std::u16string> arguments;
  // Each argument is copied, since the split array and its texts are one block that is freed right
  // after. If splitting fails the list stays empty and the defaults apply.
  for (int i = 0; split && i < count; ++i) arguments.emplace_back(split[i]);
  LocalFree(split);
  return run(std::u16string(path, length), arguments, commandLine);
}

}  // namespace kitlauncher
