#pragma once
// COM objects of a part's coordinate systems, iMate definitions and model annotations (recorded in
// the part model, kernel/partdata.h; annotations are never drawn).
//
// Definitions (coordinate system, dimension, leader note, annotation plane) and geometry intents
// are transient values the caller fills and hands to Add; the added elements are model records
// with one object each.
#include "platform/inventor/model/part.h"

class hostUserCoordinateSystemsC final : public hostPartCollectionC {
 public:
  explicit hostUserCoordinateSystemsC(hostDocumentC& doc);
  void CreateDefinition(hostCallC& call);
  void Add(hostCallC& call);

 protected:
  std::vector<hostIdT> ids() const override;
  hostObjectC* objectOf(hostIdT id) override;
  std::string nameOf(hostIdT id) const override;
};

class hostUserCoordinateSystemDefinitionC final : public hostPartObjectC {
 public:
  explicit hostUserCoordinateSystemDefinitionC(hostDocumentC& doc);
  void getTransformation(hostCallC& call);
  void putTransformation(hostCallC& call);
  hostPlacementS placement;
};

class hostUserCoordinateSystemC final : public hostPartObjectC {
 public:
  hostUserCoordinateSystemC(hostDocumentC& doc, hostIdT id);
  void Delete(hostCallC& call);
  void getTransformation(hostCallC& call);
  void putTransformation(hostCallC& call);
  void getXAngle(hostCallC& call) { parameterOf(call, 3); }
  void getXOffset(hostCallC& call) { parameterOf(call, 0); }
  void getYAngle(hostCallC& call) { parameterOf(call, 4); }
  void getYOffset(hostCallC& call) { parameterOf(call, 1); }
  void getZAngle(hostCallC& call) { parameterOf(call, 5); }
  void getZOffset(hostCallC& call) { parameterOf(call, 2); }
  void getXYPlane(hostCallC& call) { workOf(call, model().ucs(m_id)->planes[0]); }
  void getXZPlane(hostCallC& call) { workOf(call, model().ucs(m_id)->planes[1]); }
  void getYZPlane(hostCallC& call) { workOf(call, model().ucs(m_id)->planes[2]); }
  void getXAxis(hostCallC& call) { workOf(call, model().ucs(m_id)->axes[0]); }
  void getYAxis(hostCallC& call) { workOf(call, model().ucs(m_id)->axes[1]); }
  void getZAxis(hostCallC& call) { workOf(call, model().ucs(m_id)->axes[2]); }
  void getOrigin(hostCallC& call) { workOf(call, model().ucs(m_id)->point); }
  void getVisible(hostCallC& call);
  void putVisible(hostCallC& call);
  void getName(hostCallC& call);

 protected:
  bool alive() const override;

 private:
  void parameterOf(hostCallC& call, int index);
  void workOf(hostCallC& call, hostIdT work);
  hostIdT m_id;
};

class hostiMateDefinitionsC final : public hostPartCollectionC {
 public:
  explicit hostiMateDefinitionsC(hostDocumentC& doc);
  void AddMateiMateDefinition(hostCallC& call);
  void AddInsertiMateDefinition(hostCallC& call);

 protected:
  std::vector<hostIdT> ids() const override;
  hostObjectC* objectOf(hostIdT id) override;
  std::string nameOf(hostIdT id) const override;
};

// An iMate definition, a model dimension or a leader note: a named record of the part.
class hostPartRecordC final : public hostPartObjectC {
 public:
  hostPartRecordC(const hostClassS& cls, hostDocumentC& doc, hostIdT id);
  void getName(hostCallC& call);

 protected:
  bool alive() const override;

 private:
  const std::string* name() const;
  hostIdT m_id;
};
using hostiMateDefinitionC = hostPartRecordC;
using hostLinearModelDimensionC = hostPartRecordC;
using hostModelLeaderNoteC = hostPartRecordC;

class hostModelAnnotationsC final : public hostPartObjectC {
 public:
  explicit hostModelAnnotationsC(hostDocumentC& doc);
  void getModelDimensions(hostCallC& call);
  void getModelLeaderNotes(hostCallC& call);
  void CreateAnnotationPlaneDefinition(hostCallC& call);
};

class hostModelDimensionsC final : public hostPartObjectC {
 public:
  explicit hostModelDimensionsC(hostDocumentC& doc);
  void getLinearModelDimensions(hostCallC& call);
};

class hostLinearModelDimensionsC final : public hostPartCollectionC {
 public:
  explicit hostLinearModelDimensionsC(hostDocumentC& doc);
  void Add(hostCallC& call);
  void CreateDefinition(hostCallC& call);

 protected:
  std::vector<hostIdT> ids() const override;
  hostObjectC* objectOf(hostIdT id) override;
  std::string nameOf(hostIdT id) const override;
};

class hostModelLeaderNotesC final : public hostPartCollectionC {
 public:
  explicit hostModelLeaderNotesC(hostDocumentC& doc);
  void Add(hostCallC& call);
  void CreateDefinition(hostCallC& call);

 protected:
  std::vector<hostIdT> ids() const override;
  hostObjectC* objectOf(hostIdT id) override;
  std::string nameOf(hostIdT id) const override;
};

// What CreateGeometryIntent gives: an entity of the part and, optionally, where on it.
class hostGeometryIntentC final : public hostPartObjectC {
 public:
  hostGeometryIntentC(hostDocumentC& doc, hostIntentS intent);
  hostIntentS intent;
};

class hostAnnotationPlaneDefinitionC final : public hostPartObjectC {
 public:
  hostAnnotationPlaneDefinitionC(hostDocumentC& doc, hostIdT plane);
  hostIdT plane;
};

class hostLinearModelDimensionDefinitionC final : public hostPartObjectC {
 public:
  explicit hostLinearModelDimensionDefinitionC(hostDocumentC& doc);
  void getHideValue(hostCallC& call);
  void putHideValue(hostCallC& call);
  void getText(hostCallC& call);
  hostModelDimensionS record;
};

// The text of a dimension definition (changes go to the definition).
class hostAnnotationTextC final : public hostObjectC {
 public:
  explicit hostAnnotationTextC(hostLinearModelDimensionDefinitionC& definition);
  void getFormattedText(hostCallC& call);
  void putFormattedText(hostCallC& call);

 private:
  hostRefT<hostLinearModelDimensionDefinitionC> m_definition;
};

class hostModelLeaderNoteDefinitionC final : public hostPartObjectC {
 public:
  explicit hostModelLeaderNoteDefinitionC(hostDocumentC& doc);
  hostLeaderNoteS record;
};

// The entity an argument names (face, edge, work geometry, a point), as a reference; throws
// E_INVALIDARG for anything else or an entity of another document.
hostEntityRefS hostEntityRefOf(hostDocumentC& doc, hostObjectC* object);
