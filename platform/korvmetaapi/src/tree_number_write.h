#pragma once
// Numbers of the text form as the writer writes them: the shortest decimal that reads back as the
// same double, NaN payloads and infinities.
#include <cstddef>

namespace korvtree::textform {

// Room putNumber needs at its destination: its fixed-size stores reach past the text itself.
constexpr size_t kNumberRoom = 64;

// Writes the number's text at `at`, which has room for kNumberRoom bytes; returns its end.
char* putNumber(char* at, double d);

}  // namespace korvtree::textform
