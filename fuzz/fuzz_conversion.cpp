// The conversion entry over a mutated part document: the input (a tree in its text or file form) is
// written as the request's meta file and converted offline into a fresh host on the geometry-less
// kernel. Whatever the input, the conversion gives a built document or a clear error: it never
// crashes or hangs, every file it leaves is a whole saved document inside the target folder, and
// nothing is written beside it.
#include <filesystem>
#include <set>
#include <string>
#include <system_error>

#include "KorvCore/loader/proxyobj.h"
#include "fuzz_meta_support.h"
#include "ifaces/inventor/libs/geomcore/build3d.h"
#include "platform/inventor/testing/host_fixture.h"

namespace fs = std::filesystem;

namespace {

// The entries of a folder that a document save could have made.
std::set<std::string> savedLooking(const fs::path& folder) {
  std::set<std::string> out;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string ext = it->path().extension().string();
    if (ext == ".ipt" || ext == ".iam" || ext == ".idw" || ext == ".stp" || ext == ".dwf" || ext == ".tmp")
      out.insert(it->path().filename().string());
  }
  return out;
}

mzIDispatchC request(const std::string& source, const std::string& target) {
  mzIDispatchC dict = mzIDispatchC::createObject("scripting.dictionary");
  const std::pair<const char*, std::string> entries[] = {
      {"command", "META3DV2"}, {"source", source}, {"target", target}, {"mode", "offline"}};
  for (const auto& [key, value] : entries) {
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

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  korvfuzz::bindMetaTree();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  korvfuzz::TreeGuard tree{metaObjectC::fromString(korvfuzz::engineText(korvfuzz::bytesOf(data, size)), 0).getNode()};
  if (!tree.root) return 0;

  hostOptionsS options;
  options.geometry = false;
  hostFixtureC fx(options);
  const fs::path work = fx.targetDir().parent_path();
  const fs::path source = work / "request.meta";
  metaObjectC(tree.root, 0).saveToFile(mzComStringC(source.string().c_str()));
  std::error_code ec;
  const fs::path cwd = fs::current_path(ec);
  const std::set<std::string> tmpBefore = savedLooking(fs::temp_directory_path(ec));
  const std::set<std::string> cwdBefore = savedLooking(cwd);
  const std::set<std::string> workBefore = savedLooking(work);

  const mzIDispatchC dict = request(source.string(), fx.targetDir().string());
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

  // Inside the target folder only whole saved documents; nothing new beside it.
  for (const std::string& name : fx.targetFiles()) {
    const fs::path file = fx.target(name);
    // A save's temporary files end in ".tmp"; a document may well be named "..x.dat".
    KORV_FUZZ_CHECK(file.extension() != ".tmp", "temporary file left: " + name);
    if (file.extension() == ".stp" || fs::is_directory(file, ec)) continue;
    const savedDocC saved(file);
    KORV_FUZZ_CHECK(saved.ok(), saved.error());
  }
  KORV_FUZZ_CHECK(savedLooking(work) == workBefore, "a file beside the target folder");
  KORV_FUZZ_CHECK(savedLooking(cwd) == cwdBefore, "a file in the working folder");
  const std::set<std::string> tmpAfter = savedLooking(fs::temp_directory_path(ec));
  for (const std::string& name : tmpAfter)
    KORV_FUZZ_CHECK(tmpBefore.count(name), "a file in the temporary folder: " + name);
  return 0;
}
