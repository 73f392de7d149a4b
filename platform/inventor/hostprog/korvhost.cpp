// korvhost: the host program (see hostprogram.h).
#include <iostream>

#include "platform/inventor/hostprog/hostprogram.h"

int main(int argc, char** argv) {
  // Every line out at once: a run that is stopped keeps its log also when the output is redirected.
  std::cout << std::unitbuf;
  return runHostProgram(argc, argv, std::cout, std::cerr);
}
