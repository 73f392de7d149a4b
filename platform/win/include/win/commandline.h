#pragma once
// The process's command line as one text, and its split into arguments.
//
// Here a process is started with an argument vector, not a command line: GetCommandLineW joins
// the vector the process was started with, quoting each argument so that CommandLineToArgvW gives
// the same vector back (the first argument, the program, comes back unchanged unless it holds a
// '"', which a program name cannot hold on Windows).
//
// Splitting rules (those of the C run-time and CommandLineToArgvW):
// - Spaces and tabs outside double quotes separate arguments; quotes group and are removed.
// - The first argument is the program: up to the next space or tab, or, when it begins with '"',
//   up to the next '"'; backslashes are plain characters in it. A line beginning with a space or
//   tab has an empty first argument.
// - 2n backslashes followed by '"' give n backslashes and the quote groups; 2n+1 backslashes
//   followed by '"' give n backslashes and a literal '"'; other backslashes are plain characters.
// - Inside quotes, '""' gives a literal '"' and the quoted part goes on.
#include <string>
#include <string_view>
#include <vector>

#include "win/memory.h"
#include "win/types.h"

// The command line of this process; valid for the life of the process.
LPCWSTR GetCommandLineW();

// Splits a command line into arguments. The result is one block (free it with LocalFree) holding
// the array of *numArgs texts and the texts. An empty or null line gives the path of the program
// (GetModuleFileNameW) as the one argument. Null when numArgs is null (ERROR_INVALID_PARAMETER) or
// memory runs out.
LPWSTR* CommandLineToArgvW(LPCWSTR commandLine, int* numArgs);

// ---- helpers ---------------------------------------------------------------------------------
// The command-line text that CommandLineToArgvW splits into exactly these arguments (the first
// one taken as the program). GetCommandLineW uses it.
std::u16string korvCommandLineFromArguments(const std::vector<std::u16string>& arguments);
