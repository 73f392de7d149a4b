// The conversion entry over a mutated request: the first input byte picks the command (its value
// modulo 3: META3DV2, M3DPARAM, META2DV2; the seeds start with '0', '1' or '2'), the rest (a tree in
// its text or file form) is written as the request's meta file and converted offline into a fresh
// host, on the geometry-less kernel or (KORV_FUZZ_GEOMETRY 1) on the OCCT kernel. A drawing is
// converted into a new drawing document, the active one. Whatever the input, the conversion gives a
// built document or a clear error: it never crashes or hangs, every file it leaves is a whole saved
// document inside the target folder, the file it reports as built is one of them, and nothing is
// written beside the target folder, into the working folder or into the temporary folder.
//
// Each process has a private folder (made inside the temporary folder it was started with, removed
// at exit) holding its temporary folder (TMPDIR from then on) and the working folder of its
// conversions, so that parallel workers and other programs cannot trip the checks.
#include <sanitizer/lsan_interface.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "KorvCore/loader/proxyobj.h"
#include "fuzz_meta_support.h"
#include "ifaces/inventor/libs/geomcore/build3d.h"
#include "platform/inventor/testing/host_fixture.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

constexpr const char* kCommands[] = {"META3DV2", "M3DPARAM", "META2DV2"};
constexpr int kDrawing = 2;
constexpr int32_t kDrawingDocument = 12292;

fs::path g_private;

void removePrivateFolder() {
  std::error_code ec;
  fs::remove_all(g_private, ec);
}

// libFuzzer writes a failing input (crash, timeout) under its artifact prefix, by default the working
// folder, which while an input runs is the private one: the prefix is made absolute beforehand.
void useAbsoluteArtifactPaths(int* argc, char*** argv) {
  static std::vector<std::string> args;
  static std::vector<char*> pointers;
  bool given = false;
  for (int i = 0; i < *argc; ++i) {
    std::string arg = (*argv)[i];
    for (const char* flag : {"-artifact_prefix=", "-exact_artifact_path="}) {
      const size_t n = std::strlen(flag);
      if (arg.compare(0, n, flag) != 0) continue;
      given = true;
      if (arg.size() > n) arg = flag + fs::absolute(arg.substr(n)).string();
    }
    args.push_back(arg);
  }
  if (!given) args.push_back("-artifact_prefix=" + fs::current_path().string() + "/");
  for (std::string& arg : args) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  *argc = static_cast<int>(args.size());
  *argv = pointers.data();
}

// The conversion's working folder while an input runs.
struct privateWorkingFolderC {
  fs::path before = fs::current_path();
  privateWorkingFolderC() { fs::current_path(g_private / "work"); }
  ~privateWorkingFolderC() { fs::current_path(before); }
};

// The names of a folder's entries.
std::set<std::string> entries(const fs::path& folder) {
  std::set<std::string> out;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    out.insert(it->path().filename().string());
  return out;
}

// Fails with the names of the entries of `folder` that are not in `before`.
void checkNothingNew(const fs::path& folder, const std::set<std::string>& before, const char* where) {
  std::string added;
  for (const std::string& name : entries(folder))
    if (!before.count(name)) added += (added.empty() ? "" : ", ") + name;
  KORV_FUZZ_CHECK(added.empty(), std::string("new ") + where + ": " + added);
}

// Whether `file` names an entry inside `folder` (links resolved).
bool inside(const fs::path& file, const fs::path& folder) {
  std::error_code ec;
  const fs::path f = fs::weakly_canonical(file, ec);
  const fs::path d = fs::canonical(folder, ec);
  if (ec || f == d) return false;
  return std::mismatch(d.begin(), d.end(), f.begin(), f.end()).first == d.end();
}

mzIDispatchC request(const char* command, const std::string& source, const std::string& target) {
  mzIDispatchC dict = mzIDispatchC::createObject("scripting.dictionary");
  const std::pair<const char*, std::string> items[] = {
      {"command", command}, {"source", source}, {"target", target}, {"mode", "offline"}};
  for (const auto& [key, value] : items) {
    mzComVariantArrayC a;
    a.append(mzComVariantC(key));
    a.append(mzComVariantC(value.c_str()));
    mzComVariantC ignored;
    mzComCallByName(dict, mzComStringC("Add"), a, ignored);
  }
  return dict;
}

std::string entryText(const mzIDispatchC& dict, const char* key) {
  mzComVariantArrayC a;
  a.append(mzComVariantC(key));
  mzComVariantC exists;
  mzComCallByName(dict, mzComStringC("Exists"), a, exists);
  bool has = false;
  if (exists.toBool(has) != 0 || !has) return "";
  mzComVariantC value;
  mzComCallByName(dict, mzComStringC("Item"), a, value);
  mzComStringC text;
  return value.toString(text) == 0 ? text.toStdString() : "";
}

}  // namespace

#if KORV_FUZZ_GEOMETRY
// Under fast unwinding the stack of an allocation made inside the geometry kernel ends in the
// kernel's library that made it (those libraries keep no frame pointers), so where a leak of the
// kernel's own comes from cannot be told: OCCT 7.6 leaks part of a solid classifier's explorer in
// some booleans (BRepClass3d_SolidExplorer::InitShape, lsan.supp), with the curves it holds. Leaks
// allocated in the kernel's libraries are left to the sanitizer suite's full stacks; every
// allocation of our own is still checked here.
extern "C" const char* __lsan_default_suppressions() { return "leak:libTK\n"; }
#endif

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  korvfuzz::bindMetaTree();
  useAbsoluteArtifactPaths(argc, argv);
  g_private = hostMakeTempDir("korv-fuzz-conversion-");
  fs::create_directory(g_private / "tmp");
  fs::create_directory(g_private / "work");
  setenv("TMPDIR", (g_private / "tmp").c_str(), 1);
  atexit(removePrivateFolder);
#if KORV_FUZZ_GEOMETRY
  // The geometry kernel's STEP translator keeps session data in statics that are never freed. Its
  // leak suppressions (lsan.supp) match only with slow unwinding, which makes a conversion six to
  // twenty times slower; the statics are made here instead, in a first conversion whose allocations
  // the leak check ignores.
  static const char kFirst[] =
      "0PART { CREAOPTS { CREAOPTSETS { CREAOPTSET { KEY { \"FileName\" } VAL { \"First.ipt\" } } } } "
      "ITEMS { SKETCH { NAME { \"S\" } MAT { 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 } LOOP { CIRCLE { POINT { 0 0 } "
      "RAD { 5 } } } } BASE { NAME { \"B\" } USED { \"S\" } TYP { EXTRUDE } PARAM { 3 0 0 } } } }";
  __lsan::ScopedDisabler unchecked;
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(kFirst), sizeof kFirst - 1);
#endif
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int command = data[0] % 3;
  korvfuzz::TreeGuard tree{
      metaObjectC::fromString(korvfuzz::engineText(korvfuzz::bytesOf(data + 1, size - 1)), 0).getNode()};
  if (!tree.root) return 0;

  hostOptionsS options;
  options.geometry = KORV_FUZZ_GEOMETRY;
  hostFixtureC fx(options);
  if (command == kDrawing) fx.application().Documents().Add(kDrawingDocument, u"", true);
  const fs::path work = fx.targetDir().parent_path();
  const fs::path source = work / "request.meta";
  metaObjectC(tree.root, 0).saveToFile(mzComStringC(source.string().c_str()));
  const fs::path tmp = fs::temp_directory_path();
  const std::set<std::string> tmpBefore = entries(tmp);
  const std::set<std::string> workBefore = entries(work);

  const privateWorkingFolderC cwd;
  const mzIDispatchC dict = request(kCommands[command], source.string(), fx.targetDir().string());
  int result = -1;
  bool thrown = false;
  try {
    invCreation3dS ctrl;
    metaTreePtrT node = nullptr;
    mzComVariantC args{mzComPtrT<mzIUnknown>(dict)};
    result = BuildStarter::Start(args, ctrl, node);
  } catch (const proxyExecuteExceptionC&) {
    thrown = true;
  } catch (const _com_error&) {
    thrown = true;
  }
  const std::string message = entryText(dict, "errormessage");
  KORV_FUZZ_CHECK(thrown || result == 1 || !message.empty(), "a failure without an error message");

  // Inside the target folder only whole saved documents; the one reported as built among them.
  std::error_code ec;
  for (const std::string& name : fx.targetFiles()) {
    const fs::path file = fx.target(name);
    // A save's temporary files end in ".tmp"; a document may well be named "..x.dat".
    KORV_FUZZ_CHECK(file.extension() != ".tmp", "temporary file left: " + name);
    if (file.extension() == ".stp" || fs::is_directory(file, ec)) continue;
    const savedDocC saved(file);
    KORV_FUZZ_CHECK(saved.ok(), saved.error());
  }
  if (result == 1 && command != kDrawing) {
    const std::string built = entryText(dict, "targetfilename");
    KORV_FUZZ_CHECK(inside(built, fx.targetDir()) && fs::is_regular_file(built, ec),
                    "reported as built: \"" + built + "\"");
  }
  // Nothing new beside the target folder, in the working folder or in the temporary folder (which
  // holds the fixture's folder).
  checkNothingNew(work, workBefore, "beside the target folder");
  checkNothingNew(g_private / "work", {}, "in the working folder");
  checkNothingNew(tmp, tmpBefore, "in the temporary folder");
  return 0;
}
