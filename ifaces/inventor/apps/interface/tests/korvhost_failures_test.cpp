// Conversions as a user runs them with `korvhost ... convert`: every failure says what failed and
// why, on standard error and in the log, and leaves nothing in the target folder; a kept result and
// a part without a solid are named; a run stopped by a signal leaves no temporary file, and its
// report says how far it got.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ifaces/inventor/apps/interface/tests/korvhost_kit.h"

namespace {

using namespace korvhostKit;

const std::string kSquare =
    "LINE { POINT { 0 0 } POINT { 4 0 } } LINE { POINT { 4 0 } POINT { 4 2 } } "
    "LINE { POINT { 4 2 } POINT { 0 2 } } LINE { POINT { 0 2 } POINT { 0 0 } }";

// A part "Box.ipt" in the file form with the items given.
std::string partText(const std::string& items) {
  return "PART { CREAOPTS { CREAOPTSETS { CREAOPTSET { KEY { \"FileName\" } VAL { \"Box.ipt\" } } } } "
         "PARTPREFS { UNITBASE { 10 } } ITEMS { " + items + " } }";
}
std::string sketch(const std::string& loop) {
  return "SKETCH { NAME { \"S\" } MAT { 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1 } LOOP { " + loop + " } }";
}
const std::string kBoxItems = sketch(kSquare) + " BASE { NAME { \"B\" } USED { \"S\" } TYP { EXTRUDE } PARAM { 3 0 0 } }";

TEST_F(KorvhostConversion, EveryFailureSaysWhyOnStandardErrorAndWritesNothing) {
  writeMeta(dir / "good.m3d", partText(kBoxItems));
  const std::string good = readFile(dir / "good.m3d");
  const size_t trailer = good.rfind("!END ");
  ASSERT_NE(trailer, std::string::npos) << good;
  const int count = std::stoi(good.substr(trailer + 5));
  const bool root = ::geteuid() == 0;
  const bool canDropRoot = !root || std::system("command -v setpriv > /dev/null") == 0;

  const struct {
    const char* name;
    std::function<void()> make;  // writes doc.m3d (or leaves it out)
    std::string args;            // before `convert doc.m3d`
    std::string prefix;          // what the program runs under
    std::vector<std::string> says;  // in the failure line, on standard error and in the log
  } cases[] = {
      {"missing", [] {}, "--target out", "", {"could not be read: cannot open the file: No such file or directory"}},
      {"empty", [&] { writeFile(dir / "doc.m3d", ""); }, "--target out", "", {"could not be read: line 1, column 1: the file is empty"}},
      {"random bytes", [&] { writeFile(dir / "doc.m3d", std::string("\x8f\x01\xfe\x7f garbage\n\x00\x13", 14)); },
       "--target out", "", {"could not be read: line 1, column 1: not a meta document"}},
      {"cut in half", [&] { writeFile(dir / "doc.m3d", good.substr(0, good.size() / 2)); }, "--target out", "",
       {"could not be read: line ", "missing '}'"}},
      {"wrong !END count",
       [&] { writeFile(dir / "doc.m3d", good.substr(0, trailer) + "!END " + std::to_string(count + 1) + "\n"); },
       "--target out", "", {"could not be read: line ", "'!END' states " + std::to_string(count + 1)}},
      {"unknown command", [&] { writeFile(dir / "doc.m3d", good); }, "--target out --command META3DV3", "",
       {"The CAD system could not create the geometry of the part: the conversion command \"META3DV3\" is not known"}},
      {"open sketch loop",
       [&] {
         writeMeta(dir / "doc.m3d",
                   partText(sketch("LINE { POINT { 0 0 } POINT { 4 0 } } LINE { POINT { 4 0 } POINT { 4 2 } }") +
                            " BASE { NAME { \"B\" } USED { \"S\" } TYP { EXTRUDE } PARAM { 3 0 0 } }"));
       },
       "--target out", "", {"The CAD system could not create the geometry of the part: ", "the profile is not closed"}},
      {"save into a missing folder",
       [&] {
         writeFile(dir / "doc.m3d", good);
         writeFile(dir / "out" / "plain", "a file, not a folder");
       },
       "--target out/plain/sub", "", {"Could not save document as ", "/out/plain/sub/Box.ipt: The folder ", "does not exist"}},
      {"save into a read-only folder",
       [&] {
         writeFile(dir / "doc.m3d", good);
         fs::permissions(dir, fs::perms::all);
         fs::permissions(dir / "doc.m3d", fs::perms::all);
         fs::permissions(dir / "out", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                          fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
       },
       "--target out", root ? "setpriv --reuid=65534 --regid=65534 --clear-groups" : "",
       {"Could not save document as ", "/out/Box.ipt: ", "Permission denied"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.prefix.empty() && !canDropRoot) continue;  // no way to be refused as root here
    fs::remove_all(dir / "out");
    fs::create_directories(dir / "out");
    fs::remove(dir / "doc.m3d");
    c.make();
    const runS r = run(c.args + " convert doc.m3d", c.prefix);
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    const size_t line = r.err.find("korvhost: doc.m3d: conversion failed: ");
    ASSERT_NE(line, std::string::npos) << r.err << r.out;
    const std::string said = r.err.substr(line, r.err.find('\n', line) - line);
    for (const std::string& text : c.says) EXPECT_NE(said.find(text), std::string::npos) << text << "\n" << said;
    EXPECT_NE(r.out.find(said.substr(std::string("korvhost: doc.m3d: ").size())), std::string::npos) << r.out;
    EXPECT_EQ((r.out + r.err).find("Msg_"), std::string::npos) << "no raw message key\n" << r.out << r.err;
    fs::permissions(dir / "out", fs::perms::owner_all, fs::perm_options::add);
    std::vector<std::string> left = entries(dir / "out");
    std::erase(left, "plain");
    EXPECT_TRUE(left.empty()) << left.front();
  }
}

// A result already in the target folder is kept, and the run says so; a part whose items build no
// solid is saved with a warning, not as a plain success.
TEST_F(KorvhostConversion, AKeptResultAndAPartWithoutSolidAreNamed) {
  writeMeta(dir / "doc.m3d", partText(kBoxItems));
  runS r = run("--target out convert doc.m3d");
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
  const std::string first = readFile(dir / "out" / "Box.ipt");
  ASSERT_FALSE(first.empty());

  // The document changed (a taller box), the old result stays.
  writeMeta(dir / "doc.m3d", partText(sketch(kSquare) + " BASE { NAME { \"B\" } USED { \"S\" } TYP { EXTRUDE } PARAM { 5 0 0 } }"));
  r = run("--target out --report r.json convert doc.m3d");
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  const std::string kept = "kept the existing " + (dir / "out" / "Box.ipt").string() + ": the part was not built again";
  EXPECT_NE(r.err.find("korvhost: doc.m3d: warning: " + kept), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("conversion: succeeded with warnings"), std::string::npos) << r.out;
  EXPECT_NE(readFile(dir / "r.json").find("\"warningmessage\": \"" + kept + "\""), std::string::npos);
  EXPECT_EQ(readFile(dir / "out" / "Box.ipt"), first);

  const struct {
    const char* name;
    std::string items;
  } empty[] = {
      {"nested empty item lists", "ITEMS { ITEMS { ITEMS { } } }"},
      {"a sketch and no feature", sketch(kSquare)},
  };
  for (const auto& c : empty) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir / "out");
    writeMeta(dir / "doc.m3d", partText(c.items));
    r = run("--target out convert doc.m3d");
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(r.err.find("korvhost: doc.m3d: warning: the part " + (dir / "out" / "Box.ipt").string() +
                         " has no solid: none of its items built a body"),
              std::string::npos)
        << r.err;
  }
  // A part without items is no empty result.
  fs::remove_all(dir / "out");
  writeMeta(dir / "doc.m3d", partText(""));
  r = run("--target out convert doc.m3d");
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;

  // Two members of one part: the second finds the file the first saved, which is no kept result.
  fs::remove_all(dir / "out");
  const std::string member = "MEMBER { MAT { 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1 } " + partText(kBoxItems) + " }";
  writeMeta(dir / "doc.m3d", "ASSEMBLY { CREAOPTS { CREAOPTSETS { CREAOPTSET { KEY { \"FileName\" } VAL { \"Two.iam\" } } } } "
                             "ASMPREFS { UNITBASE { 10 } } " + member + " " + member + " }");
  r = run("--target out convert doc.m3d");
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("conversion: succeeded\n"), std::string::npos) << r.out;
  ASSERT_FALSE(readFile(dir / "out" / "Two.iam").empty()) << r.out;
  // Converted again, the kept assembly is named (its members are not visited).
  r = run("--target out convert doc.m3d");
  EXPECT_NE(r.err.find("kept the existing " + (dir / "out" / "Two.iam").string()), std::string::npos) << r.err;
}

// korvhost started with its standard error on a pipe and its log in a file; the save is held before
// its rename, when both temporary files are written.
class heldRunC {
 public:
  heldRunC(const fs::path& dir, const std::string& args) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    const std::string command = "cd '" + dir.string() + "' && KORV_HOST_HOLD_SAVE=rename exec '" + KORV_TEST_KORVHOST +
                                "' --addin '" + kAddin + "' " + args + " > stdout.txt";
    m_pid = ::fork();
    if (m_pid == 0) {
      ::dup2(fds[1], 2);
      ::close(fds[0]);
      ::close(fds[1]);
      ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    m_err = fds[0];
  }
  ~heldRunC() {
    if (m_pid > 0 && !m_waited) {
      ::kill(m_pid, SIGKILL);
      wait();
    }
    if (m_err >= 0) ::close(m_err);
  }
  // Reads standard error until the save is held; false when the program ended first.
  bool held() {
    const std::string mark = "korvhost: save held before the rename step\n";
    char buf[4096];
    while (m_said.find(mark) == std::string::npos) {
      const ssize_t n = ::read(m_err, buf, sizeof buf);
      if (n <= 0) return false;
      m_said.append(buf, static_cast<size_t>(n));
    }
    return true;
  }
  int wait() {
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_waited = true;
    return status;
  }
  pid_t pid() const { return m_pid; }
  const std::string& said() const { return m_said; }

 private:
  pid_t m_pid = -1;
  int m_err = -1;
  bool m_waited = false;
  std::string m_said;
};

std::vector<std::string> temporaries(const fs::path& folder) {
  std::vector<std::string> found;
  for (const std::string& name : entries(folder))
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) found.push_back(name);
  return found;
}

TEST_F(KorvhostConversion, AStoppedRunLeavesNoTemporaryFileAndReportsHowFarItGot) {
  writeMeta(dir / "doc.m3d", partText(kBoxItems));
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    fs::remove(dir / "r.json");
    heldRunC run(dir, "--target out --report r.json convert doc.m3d");
    ASSERT_TRUE(run.held()) << run.said();
    const std::string pid = std::to_string(run.pid());
    const std::vector<std::string> written = temporaries(dir / "out");
    ASSERT_EQ(written.size(), 2u) << "the STEP file and the document, before their rename";
    for (const std::string& name : written) EXPECT_NE(name.find("." + pid + "."), std::string::npos) << name;
    ASSERT_EQ(::kill(run.pid(), signal), 0);
    const int status = run.wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_TRUE(entries(dir / "out").empty()) << entries(dir / "out").front();
    const std::string report = readFile(dir / "r.json");
    EXPECT_NE(report.find(std::string("\"interrupted\": \"") + (signal == SIGINT ? "SIGINT" : "SIGTERM") + "\""),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("\"stage\": \"converting " + (dir / "doc.m3d").string() + "\""), std::string::npos) << report;
    EXPECT_EQ(report.find("\"watchdogPings\": 0}"), std::string::npos) << report;
    EXPECT_NE(report.find("\"steps\": [{\"step\": \"DllGetClassObject\""), std::string::npos) << report;
    // The log up to the stop is in the file the output went to.
    EXPECT_NE(readFile(dir / "stdout.txt").find("convert: " + (dir / "doc.m3d").string()), std::string::npos);
  }

  // Killed outright, the run leaves its temporary files and the report as it last wrote it; the
  // next save of the document removes them.
  {
    heldRunC run(dir, "--target out --report r.json convert doc.m3d");
    ASSERT_TRUE(run.held()) << run.said();
    ASSERT_EQ(::kill(run.pid(), SIGKILL), 0);
    run.wait();
  }
  EXPECT_EQ(temporaries(dir / "out").size(), 2u);
  const std::string report = readFile(dir / "r.json");
  EXPECT_NE(report.find("\"stage\": \"converting "), std::string::npos) << report;
  EXPECT_NE(report.find("\"interrupted\": null,\n  \"exitCode\": -1\n}"), std::string::npos) << report;
  // Another document's leftovers, and those of a process that still runs (this test), are not this
  // save's to remove.
  const std::string live = ".Box.ipt." + std::to_string(::getpid()) + ".7.tmp";
  writeFile(dir / "out" / ".Other.ipt.1.1.tmp", "");
  writeFile(dir / "out" / live, "");
  const runS r = run("--target out convert doc.m3d");
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  std::vector<std::string> left = temporaries(dir / "out");
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{live, ".Other.ipt.1.1.tmp"}));
  EXPECT_TRUE(fs::exists(dir / "out" / "Box.ipt"));
  EXPECT_TRUE(fs::exists(dir / "out" / "Box.ipt.stp"));
}

}  // namespace
