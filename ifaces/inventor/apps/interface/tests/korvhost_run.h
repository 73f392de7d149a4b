#pragma once
// korvhost run as a child process in a folder of the test's own, as a user types it: documents
// written in the file form, the run's exit code, standard output and standard error.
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

namespace fs = std::filesystem;

inline std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

inline const std::string kSquare =
    "LINE { POINT { 0 0 } POINT { 4 0 } } LINE { POINT { 4 0 } POINT { 4 2 } } "
    "LINE { POINT { 4 2 } POINT { 0 2 } } LINE { POINT { 0 2 } POINT { 0 0 } }";

// A part "Box.ipt" in the file form with the items given.
inline std::string partText(const std::string& items) {
  return "PART { CREAOPTS { CREAOPTSETS { CREAOPTSET { KEY { \"FileName\" } VAL { \"Box.ipt\" } } } } "
         "PARTPREFS { UNITBASE { 10 } } ITEMS { " + items + " } }";
}
inline std::string sketch(const std::string& loop) {
  return "SKETCH { NAME { \"S\" } MAT { 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1 } LOOP { " + loop + " } }";
}
inline const std::string kBoxItems = sketch(kSquare) + " BASE { NAME { \"B\" } USED { \"S\" } TYP { EXTRUDE } PARAM { 3 0 0 } }";

inline void writeMeta(const fs::path& file, const std::string& text) {
  hostTools::treeC tree(text);
  ASSERT_NE(tree.node(), nullptr) << text;
  metaObjectC(tree.node(), 0).saveToFile(mzComStringC(file.string().c_str()));
}

// The names in a folder, hidden ones included.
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

class KorvhostConversion : public ::testing::Test {
 protected:
  void SetUp() override {
    hostTools::useEngine();
    dir = hostMakeTempDir("korvhost-failures-");
    fs::create_directories(dir / "out");
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(dir / "out", fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir, ec);
  }
  // korvhost run in the test's folder, as a user types it (`prefix` goes before the program).
  runS run(const std::string& args, const std::string& prefix = "") {
    const std::string command = "cd '" + dir.string() + "' && " + prefix + " '" + KORV_TEST_KORVHOST + "' --addin '" +
                                kAddin + "' " + args + " > stdout.txt 2> stderr.txt";
    const int status = std::system(command.c_str());
    runS r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = readFile(dir / "stdout.txt");
    r.err = readFile(dir / "stderr.txt");
    fs::remove(dir / "stdout.txt");
    fs::remove(dir / "stderr.txt");
    return r;
  }
  fs::path dir;
};

}  // namespace korvhostRun
