#pragma once
// Conversions between UTF-16 (the platform's wide text) and UTF-8 (the Linux side's byte text).
// Invalid sequences become U+FFFD.
#include <string>
#include <string_view>

std::string korvUtf16ToUtf8(std::u16string_view text);
std::u16string korvUtf8ToUtf16(std::string_view text);
