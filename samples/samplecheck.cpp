// The main job's check: the documents a sample's conversion saved into a folder, each summarised
// for the user and held against the sample's expectations file. Exit 0 when every document gives
// what the file says; 1 when one differs or is missing; 3 for a wrong call.
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "samples/samplecheck.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: korv_samplecheck <sample.expect> <folder of the saved documents>\n");
    return 3;
  }
  std::string error;
  const auto expect = korvSamples::readExpectations(argv[1], &error);
  if (!expect) {
    std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
    return 3;
  }
  // Documents made by a placement after the conversion (a negative member's cut) are not the
  // conversion's.
  std::set<std::string> placed;
  for (const auto& cut : expect->cuts) placed.insert(cut.result);
  const std::filesystem::path folder(argv[2]);
  int wrong = 0;
  for (const auto& document : expect->documents) {
    if (placed.count(document.file)) {
      std::printf("%s: made by the placement of the negative member, not checked here\n", document.file.c_str());
      continue;
    }
    const std::filesystem::path file = folder / document.file;
    std::printf("%s\n", korvSamples::summaryOf(file).c_str());
    const auto differences = korvSamples::mismatchesOf(document, file);
    for (const std::string& d : differences) std::printf("  DIFFERS: %s\n", d.c_str());
    std::printf("  %s\n", differences.empty() ? "as expected" : "NOT as expected");
    wrong += differences.empty() ? 0 : 1;
  }
  return wrong == 0 ? 0 : 1;
}
