// The persistent execution counter against the engine's configuration file component.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "KorvCadComm/korvcadcommbatch.h"
#include "KorvCadComm/tests/commtest.h"
#include "KorvCore/loader/tests/test_env.h"

using namespace commtest;

namespace {

using KorvCadComm::PersistentCounterC;

// Binary mode keeps line ends as they are on disk, so comparisons cover the exact bytes.
std::string contents(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

using PersistentCounter = commtest::CommTest;

// The constructor alone writes the file: 7 is on disk before the first increment. After it the
// counter is 8, which reaches a limit of 8 but not one of 9.
TEST_F(PersistentCounter, MissingFileIsCreatedWithTheInitialValue) {
  TempDir folder;
  const std::string file = folder / "counter.ini";
  PersistentCounterC counter(s(file), s("Runs"), s("Export"), 7);
  EXPECT_EQ(counter.getExecutionCounter(), 7);
  EXPECT_EQ(contents(file), "[Runs]\nExport=7\n");
  counter.incrementExecutionCounter();
  EXPECT_EQ(counter.getExecutionCounter(), 8);
  EXPECT_TRUE(counter.isExecutionCounterReached(8));
  EXPECT_FALSE(counter.isExecutionCounterReached(9));
  // No temporary file of the atomic save stays behind.
  int files = 0;
  // Each regular file adds 1, so the sum of 1 is counter.ini by itself.
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) files += entry.is_regular_file();
  EXPECT_EQ(files, 1);
}

// The file says "runs" and "export" with blanks around the equals sign, the counter "Runs" and
// "Export". Reading 41 instead of the initial 0 shows that neither case nor blanks matter.
TEST_F(PersistentCounter, ExistingEntryKeepsItsValue) {
  TempDir folder;
  const std::string file = folder.write("counter.ini", "; kept\n[runs]\nexport = 41\n");
  PersistentCounterC counter(s(file), s("Runs"), s("Export"), 0);
  EXPECT_EQ(counter.getExecutionCounter(), 41);
}

// An entry that exists but is no number does not fall back to the initial 5: it reads 0, and the
// increment gives 0 + 1 = 1.
TEST_F(PersistentCounter, NonNumericEntryReadsZeroAndIncrementsToOne) {
  TempDir folder;
  const std::string file = folder.write("counter.ini", "[Runs]\nExport=many\n");
  PersistentCounterC counter(s(file), s("Runs"), s("Export"), 5);
  EXPECT_EQ(counter.getExecutionCounter(), 0);
  counter.incrementExecutionCounter();
  EXPECT_EQ(counter.getExecutionCounter(), 1);
}

// Both counters are open before either changes its entry. The final 3 and 10 + 1 = 11 show that a
// save by one does not write back an outdated entry of the other.
TEST_F(PersistentCounter, TwoCountersInOneFileKeepEachOthersEntries) {
  TempDir folder;
  const std::string file = folder / "counter.ini";
  PersistentCounterC first(s(file), s("Runs"), s("Export"), 1);
  PersistentCounterC second(s(file), s("Runs"), s("Import"), 10);
  first.setExecutionCounter(3);
  second.incrementExecutionCounter();
  EXPECT_EQ(first.getExecutionCounter(), 3);
  EXPECT_EQ(second.getExecutionCounter(), 11);
}

// The reference is resolved when the counter is constructed, as the file is already in the folder
// without a further call.
TEST_F(PersistentCounter, EnvironmentReferenceInThePathIsResolved) {
  TempDir folder;
  ScopedEnv where("KORV_COUNTER_DIR", folder.path().c_str());
  PersistentCounterC counter(s("$(KORV_COUNTER_DIR)/c.ini"), s("Runs"), s("Export"), 2);
  EXPECT_EQ(contents(folder / "c.ini"), "[Runs]\nExport=2\n");
}

// The initial 4 is not kept in memory as a substitute: the increment has no effect, the counter
// reads 0 and no file appears.
TEST_F(PersistentCounter, WithoutTheComponentEverythingReadsZero) {
  commtest::app().hideComponent("brxtools.config", 1);
  TempDir folder;
  PersistentCounterC counter(s(folder / "c.ini"), s("Runs"), s("Export"), 4);
  counter.incrementExecutionCounter();
  EXPECT_EQ(counter.getExecutionCounter(), 0);
  EXPECT_FALSE(std::filesystem::exists(folder / "c.ini"));
}

}  // namespace
