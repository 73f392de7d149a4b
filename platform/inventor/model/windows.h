#pragma once
// The host's windows: its main frame and one window per document view, real handles of the
// window table (win/window.h), so that an add-in can own dialogs by the frame and put a drop target
// of its own in front of a view's. Each view window has the host's own drop target registered,
// which takes file drops (the standard file-drop format) and keeps the names dropped.
//
// Windows are made when first asked for and go with their document (its views' windows) or the
// application (all of them), their drop-target registrations revoked first.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "win/window.h"

class hostApplicationC;
class hostDocumentC;
class hostViewDropTargetC;

class hostWindowsC {
 public:
  hostWindowsC() = default;
  ~hostWindowsC();
  hostWindowsC(const hostWindowsC&) = delete;
  hostWindowsC& operator=(const hostWindowsC&) = delete;

  // The main frame: a visible top-level window of 1600 x 1000 pixels at (0, 0).
  HWND mainFrame();
  // The window of a document's view: a visible child of the frame covering its client area (from
  // (0, 120) to (1600, 1000)), with the host's drop target registered on it.
  HWND viewWindow(const hostDocumentC* doc, uint64_t viewKey);
  // Destroys the document's view windows.
  void dropDocument(const hostDocumentC* doc);

  // The files dropped on any view window, in the order dropped.
  const std::vector<std::u16string>& droppedFiles() const noexcept { return m_dropped; }

 private:
  void destroyView(HWND window, hostViewDropTargetC* target);

  HWND m_frame = nullptr;
  struct viewWindowS {
    HWND window;
    hostViewDropTargetC* target;  // one reference, besides the registration's
  };
  std::map<std::pair<const hostDocumentC*, uint64_t>, viewWindowS> m_views;
  std::vector<std::u16string> m_dropped;
};
