// Views, cameras, modelling settings and the bill-of-materials structure.
#include "platform/inventor/model/views.h"

#include <algorithm>

#include "platform/inventor/model/application.h"
#include "platform/inventor/model/part.h"

// Implements the calls on a document's views, cameras, modelling settings and bill-of-materials
// structure. The state itself lies in the document's model: a view object holds its document and a
// key, and looks its record up again on each use. A camera instead carries its own orientation,
// which goes back to the view's record on Apply. Settings and structure are written straight to
// the model, and the document is then marked dirty.
extern const hostClassS kHostClass_Views;
extern const hostClassS kHostClass_View;
extern const hostClassS kHostClass_Camera;
extern const hostClassS kHostClass_ModelingSettings;

namespace {

// The result points into the vector of views, so it must be used at once: adding a view may move
// the records.
hostViewS* findView(hostDocumentC& doc, uint64_t key) {
  auto& views = doc.model().views;
  auto it = std::find_if(views.begin(), views.end(), [&](const hostViewS& v) { return v.key == key; });
  return it == views.end() ? nullptr : &*it;
}

// Keeps one object per view key: while an earlier one is registered with the document, asking
// again returns that same object. The destructor of the view object takes the entry out again.
hostObjectC* viewObject(hostDocumentC& doc, uint64_t key) {
  if (hostObjectC* live = doc.liveObject(key)) return live;
  auto* o = new hostViewC(doc, key);
  doc.setLiveObject(key, o);
  return o;
}

void checkOpen(const hostDocumentC& doc) {
  if (doc.closed()) throw hostErrorC(E_FAIL, kHostDeletedText);
}

}  // namespace

uint64_t hostAddView(hostDocumentC& doc) {
  hostViewS v;
  // Just the key is set here; the other fields keep the defaults of the record.
  v.key = doc.newKey();
  doc.model().views.push_back(v);
  return v.key;
}

// ---- document members ----

void hostDocumentC::getViews(hostCallC& call) { call.setResultObject(new hostViewsC(*this)); }

void hostDocumentC::getModelingSettings(hostCallC& call) {
  if (!partState()) throw hostErrorC(E_FAIL, "Only a part document has modelling settings");
  call.setResultObject(new hostModelingSettingsC(*this));
}

void hostComponentDefinitionC::getBOMStructure(hostCallC& call) { call.setResult(doc().model().bomStructure); }
void hostComponentDefinitionC::putBOMStructure(hostCallC& call) {
  const int32_t structure = call.i4(0);
  // Refuses zero and negative values; a positive number is stored without being compared with a
  // list of known structures. The test comes before the write, so a refused call changes nothing
  // and does not mark the document dirty.
  if (structure <= 0) throw hostErrorC(E_INVALIDARG, "Unknown bill-of-materials structure " + std::to_string(structure));
  doc().model().bomStructure = structure;
  doc().markDirty();
}

// ---- views ----

hostViewsC::hostViewsC(hostDocumentC& doc) : hostCollectionC(kHostClass_Views, &doc.app(), &doc), m_doc(&doc) {}
void hostViewsC::checkAlive() const { checkOpen(*m_doc); }
int32_t hostViewsC::itemCount() const { return static_cast<int32_t>(m_doc->model().views.size()); }
// Indexes count from 1, so index 1 reads element 0. The index must lie between 1 and itemCount(),
// as it is not tested here.
hostObjectC* hostViewsC::itemAt(int32_t index) {
  return viewObject(*m_doc, m_doc->model().views[static_cast<size_t>(index - 1)].key);
}
void hostViewsC::Add(hostCallC& call) { call.setResultObject(viewObject(*m_doc, hostAddView(*m_doc))); }

hostViewC::hostViewC(hostDocumentC& doc, uint64_t key)
    : hostObjectC(kHostClass_View, &doc.app(), &doc), m_doc(&doc), m_key(key) {}
hostViewC::~hostViewC() { m_doc->dropLiveObject(m_key, this); }

void hostViewC::checkAlive() const {
  checkOpen(*m_doc);
  if (!findView(*m_doc, m_key)) throw hostErrorC(E_FAIL, kHostDeletedText);
}
// Relies on the record being there, which is what checkAlive establishes.
hostViewS& hostViewC::view() const { return *findView(*m_doc, m_key); }

void hostViewC::Fit(hostCallC&) { ++view().fits; }
void hostViewC::Update(hostCallC&) { ++view().updates; }
void hostViewC::getVisible(hostCallC& call) { call.setResult(view().visible); }
void hostViewC::putVisible(hostCallC& call) { view().visible = call.flag(0); }
void hostViewC::getCamera(hostCallC& call) {
  call.setResultObject(new hostCameraC(*m_doc, m_key, view().orientation));
}

hostCameraC::hostCameraC(hostDocumentC& doc, uint64_t view, int32_t orientation)
    : hostObjectC(kHostClass_Camera, &doc.app(), &doc), m_doc(&doc), m_view(view), m_orientation(orientation) {}
void hostCameraC::getViewOrientation(hostCallC& call) { call.setResult(m_orientation); }
void hostCameraC::putViewOrientation(hostCallC& call) { m_orientation = call.i4(0); }
// The view can be deleted while a camera taken from it is still held, so both the document and the
// view's record are looked up before the write.
void hostCameraC::Apply(hostCallC&) {
  checkOpen(*m_doc);
  hostViewS* v = findView(*m_doc, m_view);
  if (!v) throw hostErrorC(E_FAIL, "The camera's view has been deleted");
  v->orientation = m_orientation;
}

// ---- modelling settings ----

hostModelingSettingsC::hostModelingSettingsC(hostDocumentC& doc)
    : hostObjectC(kHostClass_ModelingSettings, &doc.app(), &doc), m_doc(&doc) {}
void hostModelingSettingsC::checkAlive() const { checkOpen(*m_doc); }
void hostModelingSettingsC::getAllowSectioning(hostCallC& call) { call.setResult(m_doc->model().allowSectioning); }
void hostModelingSettingsC::putAllowSectioning(hostCallC& call) {
  m_doc->model().allowSectioning = call.flag(0);
  m_doc->markDirty();
}
