#pragma once
// Debugger output: each text goes to standard error and to an in-process sink that tests read.
#include <string>

#include "win/types.h"

// Nothing for a null text. The wide form is written as UTF-8.
void OutputDebugStringA(LPCSTR text);
void OutputDebugStringW(LPCWSTR text);

// Everything written since the sink was last cleared (UTF-8), and clearing it.
std::string korvDebugOutputText();
void korvDebugOutputClear();
