#pragma once
// The file-drop format (CF_HDROP): a global memory block that begins with a DROPFILES record and
// holds, from its file-list offset, a list of NUL-terminated file names ended by an empty one, in
// UTF-16 (fWide) or in byte text (UTF-8 here, the platform's byte code page).
#include "win/globalmem.h"
#include "win/window.h"

struct HDROP__;
using HDROP = HDROP__*;

struct DROPFILES {
  DWORD pFiles;  // offset of the file list from the start of the block
  POINT pt;      // the drop point
  BOOL fNC;      // the point lies in the non-client area
  BOOL fWide;    // the names are UTF-16
};
static_assert(sizeof(DROPFILES) == 20, "the record's layout is the platform's");

// With index 0xFFFFFFFF: the number of names. Otherwise the length of name `index` in code units
// without its NUL when `buffer` is null; else the name copied with a NUL, cut to `capacity`, and
// the code units copied. 0 for a bad handle or index. A block whose list runs past its end, or
// whose offset lies outside it, has only the names that end inside it: nothing is read beyond the
// block.
UINT DragQueryFileW(HDROP drop, UINT index, LPWSTR buffer, UINT capacity);
UINT DragQueryFileA(HDROP drop, UINT index, LPSTR buffer, UINT capacity);
// The drop point; TRUE when it lies in the client area (fNC false). FALSE for a bad handle.
BOOL DragQueryPoint(HDROP drop, POINT* point);
// Frees the block.
void DragFinish(HDROP drop);
