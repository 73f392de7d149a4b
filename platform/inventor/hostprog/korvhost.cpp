// korvhost: the host program (see hostprogram.h).
#include <iostream>

#include "platform/inventor/hostprog/hostprogram.h"

int main(int argc, char** argv) { return runHostProgram(argc, argv, std::cout, std::cerr); }
