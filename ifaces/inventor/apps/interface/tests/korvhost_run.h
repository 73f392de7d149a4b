#pragma once
// korvhost run as a user types it, for the tests that convert documents through it: a test folder
// (removed after the test) with a target folder "out", the run's exit code and output, and the
// files around it.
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

namespace korvhostRun {

inline std::string readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

// A tree in its text form written as a meta file.
inline void writeMeta(const std::filesystem::path& file, const std::string& text) {
  hostTools::treeC tree(text);
  ASSERT_NE(tree.node(), nullptr) << text;
  metaObjectC(tree.node(), 0).saveToFile(mzComStringC(file.string().c_str()));
}

// The names in a folder, hidden ones included.
inline std::vector<std::string> entries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  return names;
}

inline const std::string kAddin = (std::filesystem::path(KORV_ADDIN_DIR) / "hostbridge2021_64.addin").string();

struct runS {
  int code = -1;  // -1: ended by a signal
  std::string out, err;
};

}  // namespace korvhostRun

class KorvhostConversion : public ::testing::Test {
 protected:
  void SetUp() override {
    hostTools::useEngine();
    dir = hostMakeTempDir("korvhost-run-");
    std::filesystem::create_directories(dir / "out");
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::permissions(dir / "out", std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(dir, ec);
  }
  // korvhost run in the test's folder, as a user types it (`prefix` goes before the program).
  korvhostRun::runS run(const std::string& args, const std::string& prefix = "") {
    const std::string command = "cd '" + dir.string() + "' && " + prefix + " '" + KORV_TEST_KORVHOST + "' --addin '" +
                                korvhostRun::kAddin + "' " + args + " > stdout.txt 2> stderr.txt";
    const int status = std::system(command.c_str());
    korvhostRun::runS r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = korvhostRun::readFile(dir / "stdout.txt");
    r.err = korvhostRun::readFile(dir / "stderr.txt");
    std::filesystem::remove(dir / "stdout.txt");
    std::filesystem::remove(dir / "stderr.txt");
    return r;
  }
  std::filesystem::path dir;
};
