#pragma once
// Keys of names that compare ignoring (ASCII) case: monikers' display names, ProgIDs.
#include <string>
#include <string_view>

namespace korvole {

inline std::u16string foldedKey(std::u16string_view text) {
  std::u16string key(text);
  for (char16_t& c : key)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return key;
}

}  // namespace korvole
