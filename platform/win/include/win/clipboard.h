#pragma once
// The global atom table and the clipboard formats, which share it: a registered format is the atom
// of its name. Atom names compare without regard to case; the first spelling added is kept.
#include <cstdint>

#include "win/types.h"

using ATOM = WORD;
using CLIPFORMAT = WORD;

// A small integer (an atom, a resource id) passed where a name is expected.
inline LPCWSTR MAKEINTATOM(ATOM atom) { return reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(atom)); }
inline bool IS_INTRESOURCE(const void* name) { return reinterpret_cast<uintptr_t>(name) >> 16 == 0; }

// Standard clipboard formats.
inline constexpr CLIPFORMAT CF_TEXT = 1;
inline constexpr CLIPFORMAT CF_BITMAP = 2;
inline constexpr CLIPFORMAT CF_UNICODETEXT = 13;
inline constexpr CLIPFORMAT CF_HDROP = 15;

// Adds a name (or counts one more use of it): its atom, from 0xC000 up; 0 for a null or empty name
// or one of more than 255 code units. MAKEINTATOM(n) with n below 0xC000 gives n back.
ATOM GlobalAddAtomW(LPCWSTR name);
// The atom of a name added before; 0 when there is none.
ATOM GlobalFindAtomW(LPCWSTR name);
// Drops one use of the atom; the name goes when its last use does. 0 on success, the atom when it
// is unknown.
ATOM GlobalDeleteAtom(ATOM atom);
// The atom's name with a NUL, cut to the buffer: the code units copied; 0 for an unknown atom.
UINT GlobalGetAtomNameW(ATOM atom, LPWSTR buffer, int capacity);

// The format number of a format name (the same in every module of the process for the same name,
// whatever its case): from 0xC000 up; 0 for a null or empty name. Formats are never unregistered.
UINT RegisterClipboardFormatW(LPCWSTR name);
UINT RegisterClipboardFormatA(LPCSTR name);
// The name of a registered format with a NUL, cut to the buffer: the code units copied; 0 for a
// standard or unknown format.
int GetClipboardFormatNameW(UINT format, LPWSTR buffer, int capacity);
