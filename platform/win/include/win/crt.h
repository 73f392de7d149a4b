#pragma once
// The C run-time functions the add-in uses beyond <cstdio>: opening files by UTF-16 path, the
// multibyte-to-wide conversion (multibyte text is UTF-8 here), the run-time's wide copy of the
// environment and file existence tests. FILE* streams are read and closed through <cstdio>.
#include <cstddef>
#include <cstdio>

// Opens a file as fopen does. The mode may carry 't' (text; the same as binary on this platform)
// and a ",ccs=..." suffix, both accepted and ignored. Null on failure.
std::FILE* _wfopen(const char16_t* path, const char16_t* mode);
std::FILE* _wfopen(const char16_t* path, const char* mode);

// Converts zero-terminated UTF-8 text to UTF-16, as mbstowcs does: with dest null, returns the
// number of units the whole text needs (without terminator); otherwise writes at most count units
// and a terminator when there is room, and returns the number written (without terminator).
// Returns (size_t)-1 when the text is not valid UTF-8.
std::size_t _mbstowcs16(char16_t* dest, const char* src, std::size_t count);

// The run-time's wide copy of the process environment: null until something makes it (the first
// _wputenv), then an array of "NAME=value" entries ending with a null entry. Its entries stay valid
// for the life of the process; each change makes a new array.
extern char16_t** _wenviron;

// Sets (or, with an empty value "NAME=", removes) a variable in the process environment and in the
// run-time's wide copy, making that copy first when there is none. 0 on success, -1 on bad input.
int _wputenv(const char16_t* assignment);

// 0 when the file or folder exists and grants the mode (0 existence, 2 write, 4 read, 6 both),
// else -1. '\\' in the path separates folders, as '/' does.
int _waccess(const char16_t* path, int mode);
