// Drop-target registration on windows and the drag loop.
#include "com/dragdrop.h"

namespace {

// The window property itself holds the target pointer. The result is borrowed; a caller that keeps
// it must call AddRef.
IDropTarget* targetOf(HWND window) { return static_cast<IDropTarget*>(GetPropW(window, kOleDropTargetProperty)); }

// The window under the point, or its nearest ancestor, that has a drop target.
HWND targetWindowAt(POINT point) {
  // The climb goes only through child windows, because GetParent of a popup window can return its
  // owner, which is not an ancestor.
  for (HWND w = WindowFromPoint(point); w; w = (GetWindowLongW(w, GWL_STYLE) & WS_CHILD) ? GetParent(w) : nullptr)
    if (targetOf(w)) return w;
  return nullptr;
}

constexpr int kPollsAfterScript = 100;

}  // namespace

HRESULT RegisterDragDrop(HWND window, IDropTarget* target) {
  if (!target) return E_INVALIDARG;
  if (!IsWindow(window)) return DRAGDROP_E_INVALIDHWND;
  if (targetOf(window)) return DRAGDROP_E_ALREADYREGISTERED;
  // This reference belongs to the window property, and RevokeDragDrop releases it.
  target->AddRef();
  if (!SetPropW(window, kOleDropTargetProperty, target)) {
    target->Release();
    return DRAGDROP_E_INVALIDHWND;
  }
  return S_OK;
}

HRESULT RevokeDragDrop(HWND window) {
  if (!IsWindow(window)) return DRAGDROP_E_INVALIDHWND;
  auto* target = static_cast<IDropTarget*>(RemovePropW(window, kOleDropTargetProperty));
  if (!target) return DRAGDROP_E_NOTREGISTERED;
  target->Release();
  return S_OK;
}

HRESULT DoDragDrop(IDataObject* data, IDropSource* source, DWORD allowed, DWORD* effect) {
  if (!data || !source || !effect) return E_INVALIDARG;
  // Held for the whole loop, since the callbacks may drop other references to either object.
  data->AddRef();
  source->AddRef();
  IDropTarget* current = nullptr;  // one reference while the drag is over it
  DWORD lastEffect = DROPEFFECT_NONE;
  HRESULT result = DRAGDROP_S_CANCEL;
  *effect = DROPEFFECT_NONE;
  int pollsAfterScript = 0;
  for (;;) {
    korvMouseStateS state{};
    const bool scripted = korvPollMouse(&state) != FALSE;
    // Counts unscripted polls over the whole drag and is not reset by a scripted one.
    if (!scripted) ++pollsAfterScript;
    const POINTL at{state.position.x, state.position.y};
    const HRESULT answer = source->QueryContinueDrag(state.escape ? TRUE : FALSE, state.keys);
    // The 101st unscripted poll ends the drag even if the source answers S_OK: it takes the last
    // branch below and gives DRAGDROP_S_CANCEL.
    if (answer == S_OK && pollsAfterScript <= kPollsAfterScript) {
      const HWND window = targetWindowAt(state.position);
      IDropTarget* under = window ? targetOf(window) : nullptr;
      DWORD e = allowed;
      HRESULT hr = S_OK;
      // Targets are compared, not windows, so moving between children that share an ancestor's
      // target is a DragOver. On a change the old target is left before the new one is entered.
      if (under != current) {
        if (current) {
          current->DragLeave();
          current->Release();
        }
        current = under;
        if (current) {
          current->AddRef();
          hr = current->DragEnter(data, state.keys, at, &e);
        }
      } else if (current) {
        hr = current->DragOver(state.keys, at, &e);
      }
      // A target cannot choose an effect that the source did not allow, and a failed call counts
      // as a refusal.
      lastEffect = current && SUCCEEDED(hr) ? (e & allowed) : DROPEFFECT_NONE;
      source->GiveFeedback(lastEffect);
      continue;
    }
    if (answer == DRAGDROP_S_DROP) {
      // The drop goes to the target of the previous poll. One that last refused gets DragLeave
      // instead, and the result is still DRAGDROP_S_DROP with effect DROPEFFECT_NONE.
      if (current && lastEffect != DROPEFFECT_NONE) {
        DWORD e = lastEffect;
        const HRESULT hr = current->Drop(data, state.keys, at, &e);
        *effect = SUCCEEDED(hr) ? (e & allowed) : DROPEFFECT_NONE;
      } else if (current) {
        current->DragLeave();
      }
      result = DRAGDROP_S_DROP;
    } else {
      if (current) current->DragLeave();
      // An error from the source is passed on unchanged; any other answer here counts as a cancel.
      result = FAILED(answer) ? answer : DRAGDROP_S_CANCEL;
    }
    break;
  }
  if (current) current->Release();
  source->Release();
  data->Release();
  return result;
}
