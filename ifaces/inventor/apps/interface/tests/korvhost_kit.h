#pragma once
// korvhost run as a child process the way a user types it, with the files it reads and writes, and
// a test fixture with a folder of its own (removed after the test) holding the target folder "out".
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "KorvMetaApi/metaread/metaobject.h"
#include "ifaces/inventor/libs/geomcore/tests/host/hosttools.h"
#include "platform/inventor/testing/host_fixture.h"

namespace korvhostKit {

namespace fs = std::filesystem;

inline std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

// The names in a folder, hidden ones included; none for a folder that is not there.
inline std::vector<std::string> entries(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  return names;
}

inline const std::string kAddin = (fs::path(KORV_ADDIN_DIR) / "hostbridge2021_64.addin").string();

struct runS {
  int code = -1;
  std::string out, err;
};

// korvhost run in the folder `cwd` with the arguments after the add-in (`prefix` goes before the
// program); its standard output and error pass through files in `outputs`, removed again.
inline runS runKorvhost(const fs::path& cwd, const std::string& args, const fs::path& outputs,
                        const std::string& prefix = "") {
  const fs::path out = outputs / "stdout.txt", err = outputs / "stderr.txt";
  const std::string command = "cd '" + cwd.string() + "' && " + prefix + " '" + KORV_TEST_KORVHOST + "' --addin '" +
                              kAddin + "' " + args + " > '" + out.string() + "' 2> '" + err.string() + "'";
  const int status = std::system(command.c_str());
  runS r;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = readFile(out);
  r.err = readFile(err);
  fs::remove(out);
  fs::remove(err);
  return r;
}

// A tree in its text form written as a meta file.
inline void writeMeta(const fs::path& file, const std::string& text) {
  hostTools::treeC tree(text);
  ASSERT_NE(tree.node(), nullptr) << text;
  metaObjectC(tree.node(), 0).saveToFile(mzComStringC(file.string().c_str()));
}

}  // namespace korvhostKit

class KorvhostConversion : public ::testing::Test {
 protected:
  void SetUp() override {
    hostTools::useEngine();
    dir = hostMakeTempDir("korvhost-run-");
    std::filesystem::create_directories(dir / "out");
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::permissions(dir / "out", std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ec);
    std::filesystem::remove_all(dir, ec);
  }
  // korvhost run in the test's folder, as a user types it (`prefix` goes before the program).
  korvhostKit::runS run(const std::string& args, const std::string& prefix = "") {
    return korvhostKit::runKorvhost(dir, args, dir, prefix);
  }
  std::filesystem::path dir;
};
