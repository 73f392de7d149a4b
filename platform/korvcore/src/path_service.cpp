// The path service: path objects holding a normalised path text, with name parts, tests and file
// operations on the real file system.
#include "korvcore/path_service.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include "service_support.h"

// The object behind a handle. Functions below rely on its text using forward slashes, so code that
// stores new text has to pass it through normalisedPath or edit it without breaking that form.
struct mzPathObjS {
  std::u16string text;  // normalised
};

using namespace korv::services;

namespace {

const std::u16string kEmpty;

// Lets a null handle read as an empty path, so the queries need no null check of their own. The
// reference points into the object and lasts no longer than the handle.
const std::u16string& textOf(mzPathH h) { return h ? h->text : kEmpty; }

// Hands ownership of the new object to the caller, who gives it back through release or releaseV1.
// A null out is refused before anything is allocated.
int32_t newPath(std::u16string_view text, mzPathH* out) {
  if (!out) return 1;
  *out = new mzPathObjS{normalisedPath(text)};
  return 0;
}

// Start of the last element.
size_t elementStart(const std::u16string& t) {
  const size_t slash = t.rfind(u'/');
  return slash == std::u16string::npos ? 0 : slash + 1;
}

// Position of the extension's dot in t, or npos.
size_t extensionDot(const std::u16string& t) {
  const size_t start = elementStart(t);
  const size_t dot = t.rfind(u'.');
  // A dot that opens the element is part of the name, so "/d/.profile" has no extension. A dot
  // before the element's start belongs to a folder, as in "/d.x/file", and does not count either.
  if (dot == std::u16string::npos || dot <= start) return std::u16string::npos;
  const std::u16string_view element(t.data() + start, t.size() - start);
  // In ".." the last dot is not the first character, so the test above lets it through and it must
  // be excluded here.
  if (element == u"..") return std::u16string::npos;
  return dot;
}

// Used to keep an extension or prefix inside one path element. A null character is refused too,
// because it would cut the name short in the system calls.
bool hasSeparator(std::u16string_view s) {
  return s.find_first_of(u"/\\") != std::u16string_view::npos || s.find(u'\0') != std::u16string_view::npos;
}

std::u16string withoutLeadingDot(std::u16string s) {
  if (!s.empty() && s.front() == u'.') s.erase(0, 1);
  return s;
}

// Follows symbolic links, so a link whose target is missing counts as not existing. An empty path
// fails without asking the system.
bool statOf(const std::u16string& t, struct stat& st) {
  return !t.empty() && ::stat(fsName(t).c_str(), &st) == 0;
}

// Puts name below base even when name starts with a slash: "/a" and "/b/c" give "/a/b/c". An empty
// part yields the other part, and base "/" does not get a second slash.
std::u16string joined(const std::u16string& base, std::u16string_view name) {
  std::u16string child = normalisedPath(name);
  while (!child.empty() && child.front() == u'/') child.erase(0, 1);
  if (child.empty()) return base;
  if (base.empty()) return child;
  return base.back() == u'/' ? base + child : base + u'/' + child;
}

// "/a/b" gives "/a", "/a" gives "/", and a lone name such as "a" gives an empty text.
std::u16string containingFolder(const std::u16string& t) {
  const size_t slash = t.rfind(u'/');
  if (slash == std::u16string::npos) return {};
  if (slash == 0) return u"/";
  return t.substr(0, slash);
}

bool removeFile(const std::u16string& t) {
  struct stat st{};
  // lstat looks at the link itself, so a symbolic link to a folder is removed as a link, while a
  // real folder is refused.
  if (t.empty() || ::lstat(fsName(t).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return ::unlink(fsName(t).c_str()) == 0;
}

// Copies regular files only and replaces an existing destination. Returns false, without throwing,
// when the copy fails.
bool copyFile(const std::u16string& source, std::u16string destination) {
  struct stat from{}, to{};
  if (destination.empty() || !statOf(source, from) || !S_ISREG(from.st_mode)) return false;
  // A folder as destination means a copy inside it under the source's name: "/a/b.txt" to "/tmp"
  // goes to "/tmp/b.txt".
  if (statOf(destination, to) && S_ISDIR(to.st_mode))
    destination = joined(destination, std::u16string_view(source).substr(elementStart(source)));
  // Checked after the folder case, on the final name. Equal device and inode numbers mean the same
  // file, also when reached through a link or another spelling.
  if (statOf(destination, to) && to.st_dev == from.st_dev && to.st_ino == from.st_ino) return false;
  std::error_code ec;
  return std::filesystem::copy_file(fsName(source), fsName(destination),
                                    std::filesystem::copy_options::overwrite_existing, ec) &&
         !ec;
}

bool prepare(const std::u16string& t) {
  if (t.empty()) return false;
  std::error_code ec;
  std::filesystem::create_directories(fsName(t), ec);
  // Asks whether the folder is there now, since create_directories also returns false when it
  // already existed.
  return std::filesystem::is_directory(fsName(t), ec);
}

std::u16string currentFolder() {
  std::error_code ec;
  const auto cwd = std::filesystem::current_path(ec);
  return ec ? std::u16string() : fromUtf8(cwd.string());
}

// Expands variable references first, because their values decide whether the path is absolute. A
// relative result is placed below the current folder; if that folder cannot be read, it stays
// relative.
std::u16string derivedPath(const std::u16string& t) {
  std::u16string resolved = normalisedPath(resolveVariables(t, 63));
  if (resolved.empty() || resolved.front() != u'/') resolved = joined(currentFolder(), resolved);
  return resolved;
}

// TMP, then TEMP, then the system's temporary folder.
std::u16string temporaryFolder() {
  for (const char* name : {"TMP", "TEMP"})
    if (const char* v = std::getenv(name); v && *v) return normalisedPath(fromUtf8(v));
  std::error_code ec;
  const auto system = std::filesystem::temp_directory_path(ec);
  return normalisedPath(fromUtf8(ec ? std::string("/tmp") : system.string()));
}

// A new, created file in the temporary folder; empty on failure.
std::u16string reserveTempName(const std::u16string& prefix, const std::u16string& extension) {
  const std::u16string folder = temporaryFolder();
  std::random_device device;
  // Mixes the process id into the seed, so two processes differ even if the device gave them equal
  // numbers.
  std::mt19937_64 random((uint64_t(device()) << 32) ^ device() ^ uint64_t(getpid()));
  // Another name is tried only when the chosen one exists; any other error, such as a missing
  // folder, ends the loop at once.
  for (int attempt = 0; attempt < 100; ++attempt) {
    char unique[17];
    std::snprintf(unique, sizeof unique, "%016llx", static_cast<unsigned long long>(random()));
    // Takes the first 8 of the 16 hex digits. Prefix "ab" and extension "txt" give a name like
    // "ab1f2e3d4c.txt".
    std::u16string name = prefix + fromUtf8(std::string(unique, 8));
    if (!extension.empty()) name += u'.' + extension;
    const std::u16string full = joined(folder, name);
    // O_EXCL makes the test and the creation one step, so no other process can take the name in
    // between. Mode 0600 limits access to the owner. The empty file stays on disk for the caller
    // to use or remove.
    const int fd = ::open(fsName(full).c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return full;
    }
    if (errno != EEXIST) break;
  }
  return {};
}

// Shared frame for the functions that answer yes or no. The predicate runs before putByte looks at
// out, so predicates with an effect, such as removeFile, have acted by then.
template <class F>
int32_t test(mzPathH h, uint8_t* out, F&& predicate) {
  return guarded([&] { return putByte(out, predicate(textOf(h))); });
}

int32_t giveText(const std::u16string& text, mzComStringC* out) { return writeText(out, text) ? 0 : 1; }

int32_t serviceQuery(const mzEngineIIDS* id, void** out);
int32_t serviceCount() { return 1; }

int32_t create(const mzComStringC* text, mzPathH* out) {
  return guarded([&] { return newPath(readText(text), out); });
}

// Takes the address of the handle and clears it, unlike release, which takes the handle itself and
// leaves the caller's copy dangling. A null handle inside is accepted.
int32_t releaseV1(mzPathH* handle) {
  if (!handle) return 1;
  delete *handle;
  *handle = nullptr;
  return 0;
}

int32_t exists(mzPathH h, uint8_t* out) {
  return test(h, out, [](const std::u16string& t) {
    struct stat st{};
    return statOf(t, st);
  });
}

int32_t isFile(mzPathH h, uint8_t* out) {
  return test(h, out, [](const std::u16string& t) {
    struct stat st{};
    return statOf(t, st) && S_ISREG(st.st_mode);
  });
}

int32_t isDirectory(mzPathH h, uint8_t* out) {
  return test(h, out, [](const std::u16string& t) {
    struct stat st{};
    return statOf(t, st) && S_ISDIR(st.st_mode);
  });
}

int32_t isAbsolute(mzPathH h, uint8_t* out) {
  return test(h, out, [](const std::u16string& t) { return !t.empty() && t.front() == u'/'; });
}

int32_t isEmpty(mzPathH h, uint8_t* out) {
  return test(h, out, [](const std::u16string& t) { return t.empty(); });
}

int32_t text(mzPathH h, mzComStringC* out) {
  return guarded([&] { return giveText(textOf(h), out); });
}

// The unnamed last argument has no effect on the result.
int32_t join(mzPathH h, const mzComStringC* name, mzPathH* out, int32_t) {
  return guarded([&] { return newPath(joined(textOf(h), readText(name)), out); });
}

int32_t extension(mzPathH h, mzComStringC* out) {
  return guarded([&] {
    const std::u16string& t = textOf(h);
    const size_t dot = extensionDot(t);
    return giveText(dot == std::u16string::npos ? std::u16string() : t.substr(dot + 1), out);
  });
}

// Replaces the last extension, so "a.tar.gz" with "zip" becomes "a.tar.zip". The new one may come
// with or without its dot, and an empty one removes the old. On refusal the path is unchanged.
int32_t setExtension(mzPathH h, const mzComStringC* extension) {
  return guarded([&] {
    const std::u16string ext = withoutLeadingDot(readText(extension));
    if (!h || hasSeparator(ext)) return 1;
    std::u16string& t = h->text;
    // A view into the text, so it must not be used after the erase or append below.
    const std::u16string_view element = std::u16string_view(t).substr(elementStart(t));
    if (element.empty() || element == u"." || element == u"..") return 1;
    if (const size_t dot = extensionDot(t); dot != std::u16string::npos) t.erase(dot);
    if (!ext.empty()) t += u'.' + ext;
    return 0;
  });
}

int32_t remove(mzPathH h, uint8_t* out) { return test(h, out, removeFile); }

int32_t copyTo(mzPathH h, const mzComStringC* destination, uint8_t* out) {
  return guarded([&] { return putByte(out, copyFile(textOf(h), normalisedPath(readText(destination)))); });
}

int32_t prepareFolder(mzPathH h, uint8_t* out) { return test(h, out, prepare); }

int32_t folder(mzPathH h, mzPathH* out) {
  return guarded([&] { return newPath(containingFolder(textOf(h)), out); });
}

int32_t nativeText(mzPathH h, mzComStringC* out) {
  return guarded([&] {
    // A copy, because the stored text has to keep its forward slashes.
    std::u16string t = textOf(h);
    for (char16_t& c : t)
      if (c == u'/') c = u'\\';
    return giveText(t, out);
  });
}

// The last element up to its extension: in "/d/a.tar.gz" the element starts at 3 and the dot is at
// 8, which gives the 5 characters "a.tar".
int32_t baseName(mzPathH h, mzComStringC* out) {
  return guarded([&] {
    const std::u16string& t = textOf(h);
    const size_t start = elementStart(t);
    const size_t dot = extensionDot(t);
    return giveText(t.substr(start, dot == std::u16string::npos ? std::u16string::npos : dot - start), out);
  });
}

int32_t derived(mzPathH h, mzPathH* out) {
  return guarded([&] { return newPath(derivedPath(textOf(h)), out); });
}

int32_t release(mzPathH h) {
  delete h;
  return 0;
}

int32_t copy(mzPathH source, mzPathH* out) {
  return guarded([&] { return newPath(textOf(source), out); });
}

int32_t assign(mzPathH h, mzPathH source) {
  return guarded([&] {
    if (!h) return 1;
    // A null source empties the path, as textOf then supplies the empty text.
    if (h != source) h->text = textOf(source);
    return 0;
  });
}

// Creates the file and points the handle at it. The handle keeps its old text when the prefix or
// extension is refused or no file could be made.
int32_t makeTempName(mzPathH h, const mzComStringC* prefix, const mzComStringC* extension) {
  return guarded([&] {
    const std::u16string p = readText(prefix), e = withoutLeadingDot(readText(extension));
    if (!h || hasSeparator(p) || hasSeparator(e)) return 1;
    std::u16string name = reserveTempName(p, e);
    if (name.empty()) return 1;
    h->text = std::move(name);
    return 0;
  });
}

int32_t setTempFolder(mzPathH h) {
  return guarded([&] {
    if (!h) return 1;
    // Sets the name only; the folder is neither created nor checked.
    h->text = temporaryFolder();
    return 0;
  });
}

const mzPathService2S kService2 = {
    {serviceQuery, serviceCount, serviceCount, create, releaseV1, exists, isFile, isDirectory, isAbsolute,
     isEmpty, text, join, extension, setExtension, remove, copyTo, prepareFolder, folder, nativeText, baseName,
     derived},
    release,
    copy,
    assign,
    makeTempName,
    setTempFolder,
};

// The second interface gets the whole table, while mzIUnknown gets the v1 table embedded in it.
int32_t serviceQuery(const mzEngineIIDS* id, void** out) {
  if (!out) return 1;
  if (idNames(id, "mzIPathService2")) {
    *out = const_cast<mzPathService2S*>(&kService2);
    return 0;
  }
  if (idNames(id, "mzIUnknown")) {
    *out = const_cast<mzPathServiceS*>(&kService2.v1);
    return 0;
  }
  return 1;
}

}  // namespace

KORV_ENGINE_EXPORT void getPathService(const mzPathServiceS** out) {
  if (out) *out = &kService2.v1;
}
