#pragma once
// OLE drag and drop: drop targets registered on windows, drop sources, and the modal loop that
// carries a drag from the source over the windows under the mouse.
//
// A window's drop target is kept as the window property "OleDropTargetInterface" holding the
// target's IDropTarget pointer (one reference held by the registration), so code that looks at
// the property (GlobalFindAtomW, GetPropW) finds what RegisterDragDrop put there.
#include "com/dataobject.h"
#include "win/cursor.h"
#include "win/window.h"

inline constexpr DWORD DROPEFFECT_NONE = 0;
inline constexpr DWORD DROPEFFECT_COPY = 1;
inline constexpr DWORD DROPEFFECT_MOVE = 2;
inline constexpr DWORD DROPEFFECT_LINK = 4;
inline constexpr DWORD DROPEFFECT_SCROLL = 0x80000000u;

struct POINTL {
  LONG x;
  LONG y;
};

class IDropTarget : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) = 0;
  virtual HRESULT STDMETHODCALLTYPE DragOver(DWORD keyState, POINTL point, DWORD* effect) = 0;
  virtual HRESULT STDMETHODCALLTYPE DragLeave() = 0;
  virtual HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) = 0;

 protected:
  ~IDropTarget() = default;
};

class IDropSource : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escapePressed, DWORD keyState) = 0;
  virtual HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD effect) = 0;

 protected:
  ~IDropSource() = default;
};

KORV_DEFINE_IID(IDropSource, "00000121-0000-0000-C000-000000000046");
KORV_DEFINE_IID(IDropTarget, "00000122-0000-0000-C000-000000000046");

// The name of the window property that holds a window's drop target.
inline constexpr const char16_t* kOleDropTargetProperty = u"OleDropTargetInterface";

// Registers the window's drop target (one reference kept). S_OK; E_INVALIDARG for a null target;
// DRAGDROP_E_INVALIDHWND for an unknown window; DRAGDROP_E_ALREADYREGISTERED when the window has one.
KORVOLE_API HRESULT RegisterDragDrop(HWND window, IDropTarget* target);
// Takes the window's registration away and releases the target. S_OK; DRAGDROP_E_INVALIDHWND;
// DRAGDROP_E_NOTREGISTERED.
KORVOLE_API HRESULT RevokeDragDrop(HWND window);

// Runs a drag until the source drops or cancels. Each poll takes one mouse state (win/cursor.h,
// korvPollMouse; an exhausted script reads as Escape pressed with the buttons up) and asks the
// source's QueryContinueDrag(escape, keys):
//   S_OK: the target under the cursor is found (the window under the point, else its nearest
//     ancestor with a registered target); a new one gets DragEnter (the one left, DragLeave), the
//     same one DragOver; the effect it answers (masked by `allowed`; DROPEFFECT_NONE when it fails)
//     goes to the source's GiveFeedback;
//   DRAGDROP_S_DROP: a target whose last effect was not DROPEFFECT_NONE gets Drop and *effect is
//     its answer masked by `allowed`; otherwise the target gets DragLeave and *effect is
//     DROPEFFECT_NONE. Result DRAGDROP_S_DROP;
//   DRAGDROP_S_CANCEL (or any other answer): the target gets DragLeave, *effect is DROPEFFECT_NONE,
//     result DRAGDROP_S_CANCEL (a failure code of the source is returned as it is).
// A source that keeps answering S_OK after 100 polls without a scripted state is cancelled.
// E_INVALIDARG for a null data object, source or effect.
KORVOLE_API HRESULT DoDragDrop(IDataObject* data, IDropSource* source, DWORD allowed, DWORD* effect);
