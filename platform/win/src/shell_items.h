#pragma once
// Item lists: one block from malloc holding the item's path.
#include <string_view>

#include "win/shell.h"

struct ITEMIDLIST {
  DWORD length;  // characters of the path, which follows with its terminator
};

inline const char16_t* korvItemPath(const ITEMIDLIST* list) { return reinterpret_cast<const char16_t*>(list + 1); }

// A new list for the path; null when memory runs out.
ITEMIDLIST* korvNewItemList(std::u16string_view path);
