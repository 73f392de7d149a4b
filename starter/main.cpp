// kitlauncher: starts the customer edition's interface installer (see kitlauncher.h).
#include "starter/kitlauncher.h"

int main() { return kitlauncher::runProgram(); }
