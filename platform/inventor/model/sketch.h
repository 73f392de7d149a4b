#pragma once
// Sketches of a part: the planar sketches collection, a sketch with its entity collections,
// constraints and dimensions (recorded), and profiles.
#include "platform/inventor/model/part.h"

class hostPlanarSketchesC final : public hostPartCollectionC {
 public:
  explicit hostPlanarSketchesC(hostDocumentC& doc);
  void Add(hostCallC& call);

 protected:
  std::vector<hostIdT> ids() const override;
  hostObjectC* objectOf(hostIdT id) override { return hostSketchObject(doc(), id); }
  std::string nameOf(hostIdT id) const override;
};

class hostSketchC : public hostPartObjectC {
 public:
  hostSketchC(hostDocumentC& doc, hostIdT id);
  hostIdT id() const noexcept { return m_id; }
  void getSketchLines(hostCallC& call);
  void getSketchPoints(hostCallC& call);
  void getName(hostCallC& call);
  void putName(hostCallC& call);
  void getGeometricConstraints(hostCallC& call);
  void getDimensionConstraints(hostCallC& call);
  void getSketchArcs(hostCallC& call);
  void getSketchSplines(hostCallC& call);
  void getSketchCircles(hostCallC& call);
  // Display state, deletion and editing.
  void getVisible(hostCallC& call);
  void putVisible(hostCallC& call);
  void getDeferUpdates(hostCallC& call);
  void putDeferUpdates(hostCallC& call);
  void Delete(hostCallC& call);
  void Edit(hostCallC& call);
  void ExitEdit(hostCallC& call);

 protected:
  bool alive() const override;
  hostIdT m_id;
};

class hostPlanarSketchC final : public hostSketchC {
 public:
  hostPlanarSketchC(hostDocumentC& doc, hostIdT id);
  void getPlanarEntity(hostCallC& call);
  void getPlanarEntityGeometry(hostCallC& call);
  void ModelToSketchSpace(hostCallC& call);
  void getProfiles(hostCallC& call);
};

// The entity collections of one sketch (kind decides what Count and Item list).
class hostSketchPartC : public hostPartCollectionC {
 public:
  hostSketchPartC(const hostClassS& cls, hostDocumentC& doc, hostIdT sketch, hostSketchEntityKindE kind);

 protected:
  void checkAlive() const override;
  std::vector<hostIdT> ids() const override;
  hostObjectC* objectOf(hostIdT id) override { return hostSketchEntityObject(doc(), m_sketch, id); }
  // A point argument: an existing sketch point, or a new one at a Point2d.
  hostIdT pointArg(hostCallC& call, size_t i);
  hostVec2 positionArg(hostCallC& call, size_t i);
  hostObjectC* entity(hostResultT<hostIdT> r);
  hostIdT m_sketch;
  hostSketchEntityKindE m_kind;
};

class hostSketchPointsC final : public hostSketchPartC {
 public:
  hostSketchPointsC(hostDocumentC& doc, hostIdT sketch);
  void Add(hostCallC& call);
};

class hostSketchLinesC final : public hostSketchPartC {
 public:
  hostSketchLinesC(hostDocumentC& doc, hostIdT sketch);
  void AddByTwoPoints(hostCallC& call);
  void AddAsTwoPointRectangle(hostCallC& call);
};

class hostSketchCirclesC final : public hostSketchPartC {
 public:
  hostSketchCirclesC(hostDocumentC& doc, hostIdT sketch);
  void AddByCenterRadius(hostCallC& call);
};

class hostSketchArcsC final : public hostSketchPartC {
 public:
  hostSketchArcsC(hostDocumentC& doc, hostIdT sketch);
  void AddByCenterStartEndPoint(hostCallC& call);
  void AddByThreePoints(hostCallC& call);
};

class hostSketchSplinesC final : public hostSketchPartC {
 public:
  hostSketchSplinesC(hostDocumentC& doc, hostIdT sketch);
  void Add(hostCallC& call);
};

class hostGeometricConstraintsC final : public hostPartCollectionC {
 public:
  hostGeometricConstraintsC(hostDocumentC& doc, hostIdT sketch);
  void AddGround(hostCallC& call);
  void AddMidpoint(hostCallC& call);

 protected:
  void checkAlive() const override;
  std::vector<hostIdT> ids() const override;
  hostObjectC* objectOf(hostIdT id) override;

 private:
  hostIdT m_sketch;
};

class hostDimensionConstraintsC final : public hostPartCollectionC {
 public:
  hostDimensionConstraintsC(hostDocumentC& doc, hostIdT sketch);
  void AddTwoPointDistance(hostCallC& call);
  void AddDiameter(hostCallC& call);

 protected:
  void checkAlive() const override;
  std::vector<hostIdT> ids() const override;
  hostObjectC* objectOf(hostIdT id) override;

 private:
  hostIdT m_sketch;
};

// A recorded geometric constraint.
class hostSketchConstraintC final : public hostPartObjectC {
 public:
  hostSketchConstraintC(hostDocumentC& doc, hostIdT sketch, hostIdT id);

 protected:
  bool alive() const override;

 private:
  hostIdT m_sketch, m_id;
};

class hostDimensionConstraintC final : public hostPartObjectC {
 public:
  hostDimensionConstraintC(hostDocumentC& doc, hostIdT sketch, hostIdT id);
  void getParameter(hostCallC& call);

 protected:
  bool alive() const override;

 private:
  hostIdT m_sketch, m_id;
};

// A sketch entity: point, line, circle, arc or spline (the class says which).
class hostSketchEntityC : public hostPartObjectC {
 public:
  hostSketchEntityC(const hostClassS& cls, hostDocumentC& doc, hostIdT sketch, hostIdT entity);
  hostIdT sketch() const noexcept { return m_sketch; }
  hostIdT entity() const noexcept { return m_entity; }
  const hostSketchEntityS& record() const;

 protected:
  bool alive() const override;
  hostIdT m_sketch, m_entity;
};

class hostSketchPointC final : public hostSketchEntityC {
 public:
  hostSketchPointC(hostDocumentC& doc, hostIdT sketch, hostIdT entity);
  void getHoleCenter(hostCallC& call);
  void putHoleCenter(hostCallC& call);
  void setHoleCenter(bool on) noexcept { m_holeCenter = on; }

 private:
  bool m_holeCenter = false;
};

class hostSketchLineC final : public hostSketchEntityC {
 public:
  hostSketchLineC(hostDocumentC& doc, hostIdT sketch, hostIdT entity);
  void getConstruction(hostCallC& call);
  void putConstruction(hostCallC& call);
};

class hostSketchCircleC final : public hostSketchEntityC {
 public:
  hostSketchCircleC(hostDocumentC& doc, hostIdT sketch, hostIdT entity);
  void getCenterSketchPoint(hostCallC& call);
};

class hostSketchArcC final : public hostSketchEntityC {
 public:
  hostSketchArcC(hostDocumentC& doc, hostIdT sketch, hostIdT entity);
  void getCenterSketchPoint(hostCallC& call);
};

class hostSketchSplineC final : public hostSketchEntityC {
 public:
  hostSketchSplineC(hostDocumentC& doc, hostIdT sketch, hostIdT entity);
};

class hostProfilesC final : public hostPartCollectionC {
 public:
  hostProfilesC(hostDocumentC& doc, hostIdT sketch);
  void AddForSolid(hostCallC& call);

 protected:
  std::vector<hostIdT> ids() const override;
  hostObjectC* objectOf(hostIdT id) override { return hostProfileObject(doc(), id); }

 private:
  hostIdT m_sketch;
};

class hostProfileC final : public hostPartObjectC {
 public:
  hostProfileC(hostDocumentC& doc, hostIdT id);
  hostIdT id() const noexcept { return m_id; }

 protected:
  bool alive() const override;

 private:
  hostIdT m_id;
};
