/*
 * Answers questions about dropped files from a global memory block that holds a DROPFILES header
 * and a list of names. Each query parses the block afresh through readNames, which turns wide and
 * narrow lists alike into UTF-16, and then counts, picks or copies. DragFinish frees the block, so
 * the handle must not be used afterwards.
 */
#include "win/dropfiles.h"

#include <cstring>
#include <string>
#include <vector>

#include "win/unicode.h"

namespace {

// The names of a file-drop block as UTF-16, read within the block's size.
bool readNames(HDROP drop, std::vector<std::u16string>* names, DROPFILES* header) {
  const HGLOBAL block = reinterpret_cast<HGLOBAL>(drop);
  const size_t size = GlobalSize(block);
  // Refused before the block is locked, so the early returns leave no lock behind.
  if (size < sizeof(DROPFILES)) return false;
  const auto* bytes = static_cast<const unsigned char*>(GlobalLock(block));
  if (!bytes) return false;
  DROPFILES h;
  std::memcpy(&h, bytes, sizeof h);
  if (header) *header = h;
  if (names) {
    // pFiles is the list's offset from the start of the block. A list of a, zero, bc, zero, zero
    // gives two names.
    size_t at = h.pFiles;
    const size_t unit = h.fWide ? 2 : 1;
    while (at < size) {
      std::u16string wide;
      std::string narrow;
      bool ended = false;
      // Requires a whole unit, so a block with an odd byte at its end is not read past its size.
      for (; at + unit <= size; at += unit) {
        if (h.fWide) {
          char16_t c;
          // Copied bytewise because the offset need not be even.
          std::memcpy(&c, bytes + at, 2);
          if (c == 0) { ended = true; break; }
          wide.push_back(c);
        } else {
          if (bytes[at] == 0) { ended = true; break; }
          narrow.push_back(static_cast<char>(bytes[at]));
        }
      }
      if (!ended) break;  // a name cut off by the block's end does not count
      at += unit;
      if (wide.empty() && narrow.empty()) break;  // the empty name ends the list
      names->push_back(h.fWide ? wide : korvUtf8ToUtf16(narrow));
    }
  }
  GlobalUnlock(block);
  return true;
}

template <class CharT>
UINT copyOut(const std::basic_string<CharT>& name, CharT* buffer, UINT capacity) {
  if (!buffer) return static_cast<UINT>(name.size());
  if (capacity == 0) return 0;
  const size_t n = std::min<size_t>(name.size(), capacity - 1);
  name.copy(buffer, n);
  buffer[n] = 0;
  return static_cast<UINT>(n);
}

}  // namespace

UINT DragQueryFileW(HDROP drop, UINT index, LPWSTR buffer, UINT capacity) {
  std::vector<std::u16string> names;
  if (!readNames(drop, &names, nullptr)) return 0;
  // This index asks for the number of names, so it is handled before the range check.
  if (index == 0xFFFFFFFFu) return static_cast<UINT>(names.size());
  if (index >= names.size()) return 0;
  return copyOut(names[index], buffer, capacity);
}

UINT DragQueryFileA(HDROP drop, UINT index, LPSTR buffer, UINT capacity) {
  std::vector<std::u16string> names;
  if (!readNames(drop, &names, nullptr)) return 0;
  if (index == 0xFFFFFFFFu) return static_cast<UINT>(names.size());
  if (index >= names.size()) return 0;
  // Lengths and capacity count UTF-8 bytes here, not UTF-16 units.
  return copyOut(korvUtf16ToUtf8(names[index]), buffer, capacity);
}

BOOL DragQueryPoint(HDROP drop, POINT* point) {
  DROPFILES header;
  if (!readNames(drop, nullptr, &header)) return FALSE;
  if (point) *point = header.pt;
  // The point is filled in either way; the result tells whether it lies in the client area.
  return header.fNC ? FALSE : TRUE;
}

void DragFinish(HDROP drop) { GlobalFree(reinterpret_cast<HGLOBAL>(drop)); }
