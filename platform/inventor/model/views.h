#pragma once
// Views and cameras of a document, its modelling settings and its component definition's
// bill-of-materials structure: state recorded with the document's model and saved with it (the
// stand-in draws nothing).
//
// A camera is a copy of its view's camera: changes to it reach the view when it is applied.
#include "platform/inventor/model/document.h"

// Gives the document a new view (shown, default orientation); its key.
uint64_t hostAddView(hostDocumentC& doc);

class hostViewsC final : public hostCollectionC {
 public:
  explicit hostViewsC(hostDocumentC& doc);
  void Add(hostCallC& call);

  int32_t itemCount() const override;
  hostObjectC* itemAt(int32_t index) override;

 protected:
  void checkAlive() const override;

 private:
  hostRefT<hostDocumentC> m_doc;
};

class hostViewC final : public hostObjectC {
 public:
  hostViewC(hostDocumentC& doc, uint64_t key);
  ~hostViewC() override;
  void Fit(hostCallC& call);
  void Update(hostCallC& call);
  void getVisible(hostCallC& call);
  void putVisible(hostCallC& call);
  void getCamera(hostCallC& call);
  void getHWND(hostCallC& call);  // model/windows.cpp

 protected:
  void checkAlive() const override;

 private:
  hostViewS& view() const;
  hostRefT<hostDocumentC> m_doc;
  uint64_t m_key;
};

class hostCameraC final : public hostObjectC {
 public:
  hostCameraC(hostDocumentC& doc, uint64_t view, int32_t orientation);
  void Apply(hostCallC& call);
  void getViewOrientation(hostCallC& call);
  void putViewOrientation(hostCallC& call);

 private:
  hostRefT<hostDocumentC> m_doc;
  uint64_t m_view;
  int32_t m_orientation;
};

class hostModelingSettingsC final : public hostObjectC {
 public:
  explicit hostModelingSettingsC(hostDocumentC& doc);
  void getAllowSectioning(hostCallC& call);
  void putAllowSectioning(hostCallC& call);

 protected:
  void checkAlive() const override;

 private:
  hostRefT<hostDocumentC> m_doc;
};
