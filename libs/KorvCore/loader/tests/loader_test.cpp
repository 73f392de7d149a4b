// The engine library loader reads its base folder once per process, so every case runs in a fresh
// process (a death test re-executing this binary) and reports its checks through its exit code.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "KorvCore/loader/tests/fresh_process.h"
#include "KorvCore/loader/mzbuildprofile.h"
#include "KorvCore/loader/mzloader.h"
#include "KorvCore/loader/mzservices.h"
#include "win/messagebox.h"
#include "win/unicode.h"


namespace {

const std::string kBrellix = KORV_TEST_BRELLIX_DIR;

std::string currentFolder() {
  char buffer[4096];
  return getcwd(buffer, sizeof buffer) ? buffer : "";
}

// Resolves symbolic links, so that two spellings of one folder compare equal; a path that cannot
// be resolved gives an empty string.
std::string realPath(const std::string& path) {
  char buffer[4096];
  return realpath(path.c_str(), buffer) ? buffer : "";
}

// dladdr names the shared object that contains the address, which tells from which library file a
// service or function really came.
std::string moduleFileOf(const void* address) {
  Dl_info info{};
  if (!address || dladdr(address, &info) == 0 || !info.dli_fname) return "";
  return realPath(info.dli_fname);
}

std::string makeTempFolder() {
  char pattern[] = "/tmp/korv_loader_XXXXXX";
  // mkdtemp writes the final name into the pattern, so it has to be a writable array. CHILD_CHECK
  // ends the process on failure, hence this helper belongs inside a fresh process only.
  CHILD_CHECK(mkdtemp(pattern) != nullptr);
  return realPath(pattern);
}

// Has to run before the first use of the loader, since a later change of BRELLIX would no longer
// be read.
void useInstallTree(const std::string& brellix) {
  setenv("BRELLIX", brellix.c_str(), 1);
  setenv("BRELLIX_NOSTARTENV", "1", 1);
}

// The low four bits of the type select the buttons; masking them leaves icon and other flags out
// of the comparison.
bool isFatalBox(const korvMessageBoxRecordS& box, const char16_t* text) {
  return box.caption == u"Fatal KORV Startup Error" && box.text == text && (box.type & 0xf) == MB_OK &&
         box.owner == nullptr;
}

}  // namespace

TEST(Smoke, EngineLibraryLoadsFromTheInstallTree) {
  runInFreshProcess([] {
    useInstallTree(kBrellix);
    // The current folder is moved to an empty folder that has nothing to do with the engine, so
    // the check after the load can tell a restored folder from the engine folder.
    const std::string folder = makeTempFolder();
    CHILD_CHECK(chdir(folder.c_str()) == 0);

    const mzStringServiceS* strings = getStringService();  // the first service access loads the engine
    CHILD_CHECK(strings != nullptr);
    const std::string engineDir = realPath(kBrellix + "/bin/x86/" KORV_TEST_OS_SIZE);
    // The service table lies inside the library that provides it, so its address identifies the
    // file.
    CHILD_CHECK(moduleFileOf(strings) == engineDir + "/KorvCore.so");
    CHILD_CHECK(currentFolder() == folder);  // restored after the load
    CHILD_CHECK(getStringService() == strings);

    // During the load the current folder was the engine folder.
    void* loadFolder = nullptr;
    // This export of the test engine reports which folder was current while the library was being
    // loaded.
    CHILD_CHECK(bindKorvCoreExport("korvCoreLoadFolder", &loadFolder));
    CHILD_CHECK(realPath(reinterpret_cast<const char* (*)()>(loadFolder)()) == engineDir);

    mzComGetEngineRemoteExportF engine = nullptr;
    CHILD_CHECK(mzBindEngineExport(&engine) && engine != nullptr);
    CHILD_CHECK(moduleFileOf(reinterpret_cast<void*>(engine)) == engineDir + "/KorvCore.so");
    CHILD_CHECK(korvTakeMessageBoxes().empty());
    rmdir(folder.c_str());
  });
}

TEST(EngineLoader, BindsByNameFromTheProfilesEngineFolder) {
  runInFreshProcess([] {
    useInstallTree(kBrellix);
    KorvStartupLoader& loader = KorvStartupLoader::instance();
    std::u16string expected = mzBuildProfile().engineFolder;
    // "$BRELLIX" is 8 characters long; the rest of the profile's folder stays as it is.
    expected.replace(0, 8, korvUtf8ToUtf16(kBrellix));  // "$BRELLIX" -> the install tree
    CHILD_CHECK(loader.baseFolder() == expected);
    CHILD_CHECK(loader.baseFolderResolved());

    // The extension is appended only where the name has none.
    HMODULE plain = loader.loadLibrary(u"KorvCore");
    CHILD_CHECK(plain != nullptr);
    // Both spellings must lead to the same handle: with the extension appended a second time, the
    // name would match no file.
    CHILD_CHECK(loader.loadLibrary(u"KorvCore.so") == plain);

    void* slot = nullptr;
    // A failed binding must leave the slot null, because the same slot is used for the next call.
    CHILD_CHECK(!bindKorvCoreExport("noSuchExport", &slot) && slot == nullptr);
    CHILD_CHECK(bindKorvCoreExport("korvCoreVersion", &slot) && slot != nullptr);
    void* again = slot;
    // The slot already holds a pointer here; binding again has to succeed and give the same
    // address.
    CHILD_CHECK(bindEngineService(u"KorvCore", "korvCoreVersion", &again) && again == slot);
    CHILD_CHECK(bindEngineService(u"KorvMetaApi", nullptr, nullptr));  // load without an export
    CHILD_CHECK(!bindEngineService(u"NoSuchLibrary", nullptr, nullptr));
    CHILD_CHECK(korvTakeMessageBoxes().empty());
  });
}

TEST(EngineLoader, MissingLibraryShowsTheFatalMessageOnEveryAttempt) {
  runInFreshProcess([] {
    const std::string tree = makeTempFolder();  // an install tree without the engine library
    const std::string engineDir = tree + "/bin/x86/" KORV_TEST_OS_SIZE;
    // mkdir creates one level at a time, so parents come first. The engine folder itself exists,
    // which leaves the library as the only thing missing.
    CHILD_CHECK(mkdir((tree + "/bin").c_str(), 0700) == 0 && mkdir((tree + "/bin/x86").c_str(), 0700) == 0 &&
                mkdir(engineDir.c_str(), 0700) == 0);
    useInstallTree(tree);
    const std::string before = currentFolder();

    // Asked twice, because a failed attempt must neither be remembered as a result nor silence the
    // next message.
    CHILD_CHECK(getStringService() == nullptr);
    CHILD_CHECK(getStringService() == nullptr);
    CHILD_CHECK(getLogService() == nullptr);  // no message for the log service
    CHILD_CHECK(getVariantService() == nullptr);
    // Taking the boxes also empties the record, so the later check for an empty list covers only
    // the engine export. Four calls give three boxes: two for strings, none for the log, one for
    // variants.
    const auto boxes = korvTakeMessageBoxes();
    CHILD_CHECK(boxes.size() == 3);
    CHILD_CHECK(isFatalBox(boxes[0], u"Error Load Service:getStringService"));
    CHILD_CHECK(isFatalBox(boxes[1], u"Error Load Service:getStringService"));
    CHILD_CHECK(isFatalBox(boxes[2], u"Error Load Service:getVariantService"));

    mzComGetEngineRemoteExportF engine = nullptr;
    CHILD_CHECK(!mzBindEngineExport(&engine) && engine == nullptr);
    CHILD_CHECK(korvTakeMessageBoxes().empty());  // the engine export fails quietly
    CHILD_CHECK(currentFolder() == before);
    // rmdir removes only empty folders, so the innermost goes first.
    rmdir(engineDir.c_str());
    rmdir((tree + "/bin/x86").c_str());
    rmdir((tree + "/bin").c_str());
    rmdir(tree.c_str());
  });
}

TEST(EngineLoader, UnresolvedBrellixLoadsNothingFromARelativeFolder) {
  runInFreshProcess([] {
    unsetenv("BRELLIX");
    setenv("BRELLIX_NOSTARTENV", "1", 1);
    // A literal "$BRELLIX/bin/x86/64" below the current folder holding an engine library: loading
    // from the unresolved path would pick it up.
    const std::string root = makeTempFolder();
    const std::string fake = root + "/$BRELLIX";
    const std::string engineDir = fake + "/bin/x86/" KORV_TEST_OS_SIZE;
    const std::string engine = realPath(kBrellix + "/bin/x86/" KORV_TEST_OS_SIZE "/KorvCore.so");
    CHILD_CHECK(mkdir(fake.c_str(), 0700) == 0 && mkdir((fake + "/bin").c_str(), 0700) == 0 &&
                mkdir((fake + "/bin/x86").c_str(), 0700) == 0 && mkdir(engineDir.c_str(), 0700) == 0);
    // The link leads to the real library, so a load through the literal path would succeed and be
    // noticed.
    CHILD_CHECK(symlink(engine.c_str(), (engineDir + "/KorvCore.so").c_str()) == 0);
    // The loader makes the engine folder current during a load, and a relative path would then be
    // resolved from there; this link makes that second lookup succeed too.
    CHILD_CHECK(symlink(fake.c_str(), (engineDir + "/$BRELLIX").c_str()) == 0);  // also relative to itself
    CHILD_CHECK(chdir(root.c_str()) == 0);

    CHILD_CHECK(getStringService() == nullptr);
    const auto boxes = korvTakeMessageBoxes();
    CHILD_CHECK(boxes.size() == 1 && isFatalBox(boxes[0], u"Error Load Service:getStringService"));
    // RTLD_NOLOAD returns a handle only for a library that is already mapped, so the check does
    // not load it itself.
    CHILD_CHECK(dlopen(engine.c_str(), RTLD_LAZY | RTLD_NOLOAD) == nullptr);  // never mapped
    CHILD_CHECK(currentFolder() == root);
    CHILD_CHECK(!KorvStartupLoader::instance().baseFolderResolved());

    unlink((engineDir + "/$BRELLIX").c_str());
    unlink((engineDir + "/KorvCore.so").c_str());
    rmdir(engineDir.c_str());
    rmdir((fake + "/bin/x86").c_str());
    rmdir((fake + "/bin").c_str());
    rmdir(fake.c_str());
    rmdir(root.c_str());
  });
}

TEST(EngineLoader, ConcurrentBindingYieldsOneServicePointer) {
  runInFreshProcess([] {
    useInstallTree(kBrellix);
    constexpr int kThreads = 8;
    // Every thread waits here until all eight have arrived, so that their first bindings overlap
    // as far as possible.
    std::latch start(kThreads);
    // Each thread writes only its own index, and the results are read after the joins, so the
    // vectors need no lock.
    std::vector<const mzStringServiceS*> strings(kThreads);
    std::vector<const mzVariantServiceS*> variants(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&, i] {
        start.arrive_and_wait();
        strings[i] = getStringService();
        variants[i] = getVariantService();
      });
    }
    for (auto& t : threads) t.join();
    for (int i = 0; i < kThreads; ++i) {
      CHILD_CHECK(strings[i] != nullptr && strings[i] == strings[0]);
      CHILD_CHECK(variants[i] != nullptr && variants[i] == variants[0]);
    }
    CHILD_CHECK(korvTakeMessageBoxes().empty());
  });
}
