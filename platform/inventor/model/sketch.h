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
  // Ellipses and text boxes (text boxes: drawing sketches only, model/drawing.cpp).
  void getSketchEllipses(hostCallC& call);
  void getTextBoxes(hostCallC& call);
  // Display state, deletion and editing.
  void getVisible(hostCallC& call);
  void putVisible(hostCallC& call);
  void getDeferUpdates(hostCallC& call);
  void putDeferUpdates(hostCallC& call);
  void Delete(hostCallC& call);
  void Edit(hostCallC& call);
  void ExitEdit(hostCallC& call);

 protected:
  hostSketchC(const hostClassS& cls, hostDocumentC& doc, hostIdT id);  // a drawing sketch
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
  hostObjectC* entity(::hostResultT<hostIdT> r);
  hostIdT m_sketch;
  hostSketchEntityKindE m_kind;
};

extern const hostClassS kHostClass_SketchPoints;
extern const hostClassS kHostClass_SketchLines;
extern const hostClassS kHostClass_SketchCircles;
extern const hostClassS kHostClass_SketchArcs;
extern const hostClassS kHostClass_SketchSplines;
extern const hostClassS kHostClass_SketchEllipses;
extern const hostClassS kHostClass_GeometricConstraints;
extern const hostClassS kHostClass_DimensionConstraints;

// The entities of kind K of one sketch, as collection class Cls.
template <hostSketchEntityKindE K, const hostClassS& Cls>
class hostSketchEntitiesT : public hostSketchPartC {
 public:
  hostSketchEntitiesT(hostDocumentC& doc, hostIdT sketch) : hostSketchPartC(Cls, doc, sketch, K) {}
};

class hostSketchPointsC final : public hostSketchEntitiesT<hostSketchEntityKindE::point, kHostClass_SketchPoints> {
 public:
  using hostSketchEntitiesT::hostSketchEntitiesT;
  void Add(hostCallC& call);
};

class hostSketchLinesC final : public hostSketchEntitiesT<hostSketchEntityKindE::line, kHostClass_SketchLines> {
 public:
  using hostSketchEntitiesT::hostSketchEntitiesT;
  void AddByTwoPoints(hostCallC& call);
  void AddAsTwoPointRectangle(hostCallC& call);
};

class hostSketchCirclesC final : public hostSketchEntitiesT<hostSketchEntityKindE::circle, kHostClass_SketchCircles> {
 public:
  using hostSketchEntitiesT::hostSketchEntitiesT;
  void AddByCenterRadius(hostCallC& call);
};

class hostSketchArcsC final : public hostSketchEntitiesT<hostSketchEntityKindE::arc, kHostClass_SketchArcs> {
 public:
  using hostSketchEntitiesT::hostSketchEntitiesT;
  void AddByCenterStartEndPoint(hostCallC& call);
  void AddByThreePoints(hostCallC& call);
};

class hostSketchSplinesC final : public hostSketchEntitiesT<hostSketchEntityKindE::spline, kHostClass_SketchSplines> {
 public:
  using hostSketchEntitiesT::hostSketchEntitiesT;
  void Add(hostCallC& call);
};

class hostSketchEllipsesC final : public hostSketchEntitiesT<hostSketchEntityKindE::ellipse, kHostClass_SketchEllipses> {
 public:
  using hostSketchEntitiesT::hostSketchEntitiesT;
  // Centre, direction of the first radius (a 2D unit vector), that radius and the one across it.
  void Add(hostCallC& call);
};

// A recorded constraint or dimension of a sketch: the record of that id in the sketch's list L
// (hostSketchS::constraints or ::dimensions); gone with it or with its sketch.
template <auto L>
class hostSketchRecordT : public hostPartObjectC {
 public:
  hostSketchRecordT(const hostClassS& cls, hostDocumentC& doc, hostIdT sketch, hostIdT id)
      : hostPartObjectC(cls, doc, kHostKeyElement | id), m_sketch(sketch), m_id(id) {}

 protected:
  // The record, or null.
  const auto* record() const {
    const hostSketchS* s = model().sketch(m_sketch);
    using recordT = typename std::remove_reference_t<decltype(s->*L)>::value_type;
    if (s)
      for (const recordT& r : s->*L)
        if (r.id == m_id) return &r;
    return static_cast<const recordT*>(nullptr);
  }
  bool alive() const override { return record() != nullptr; }
  hostIdT m_sketch, m_id;
};

class hostSketchConstraintC final : public hostSketchRecordT<&hostSketchS::constraints> {
 public:
  hostSketchConstraintC(hostDocumentC& doc, hostIdT sketch, hostIdT id);
};

class hostDimensionConstraintC final : public hostSketchRecordT<&hostSketchS::dimensions> {
 public:
  hostDimensionConstraintC(hostDocumentC& doc, hostIdT sketch, hostIdT id);
  void getParameter(hostCallC& call);

 protected:
  bool alive() const override;
};

// The constraints or dimensions (list L, objects O) of one sketch, as collection class Cls.
template <auto L, class O, const hostClassS& Cls>
class hostSketchRecordsT : public hostPartCollectionC {
 public:
  hostSketchRecordsT(hostDocumentC& doc, hostIdT sketch) : hostPartCollectionC(Cls, doc), m_sketch(sketch) {}

 protected:
  void checkAlive() const override {
    hostPartCollectionC::checkAlive();
    if (!part().model.sketch(m_sketch)) throw hostErrorC(E_FAIL, kHostDeletedText);
  }
  std::vector<hostIdT> ids() const override {
    const hostSketchS* s = part().model.sketch(m_sketch);
    if (!s) throw hostErrorC(E_FAIL, kHostDeletedText);
    std::vector<hostIdT> out;
    for (const auto& r : s->*L) out.push_back(r.id);
    return out;
  }
  hostObjectC* objectOf(hostIdT id) override {
    return hostLiveObject(part(), kHostKeyElement | id, [&] { return new O(doc(), m_sketch, id); });
  }
  // The object of a record just made.
  hostObjectC* added(::hostResultT<hostIdT> made) {
    const hostIdT id = hostCheck(std::move(made));
    doc().markDirty();
    return objectOf(id);
  }
  hostIdT m_sketch;
};

class hostGeometricConstraintsC final
    : public hostSketchRecordsT<&hostSketchS::constraints, hostSketchConstraintC, kHostClass_GeometricConstraints> {
 public:
  using hostSketchRecordsT::hostSketchRecordsT;
  void AddGround(hostCallC& call);
  void AddMidpoint(hostCallC& call);
};

class hostDimensionConstraintsC final
    : public hostSketchRecordsT<&hostSketchS::dimensions, hostDimensionConstraintC, kHostClass_DimensionConstraints> {
 public:
  using hostSketchRecordsT::hostSketchRecordsT;
  void AddTwoPointDistance(hostCallC& call);
  void AddDiameter(hostCallC& call);
};

// A sketch entity: point, line, circle, arc or spline (the class says which); its parent is its
// sketch.
class hostSketchEntityC : public hostPartObjectC {
 public:
  hostSketchEntityC(const hostClassS& cls, hostDocumentC& doc, hostIdT sketch, hostIdT entity);
  hostIdT sketch() const noexcept { return m_sketch; }
  hostIdT entity() const noexcept { return m_entity; }
  const hostSketchEntityS& record() const;
  // Line style of a curve (recorded): the host's line type code, weight (cm) and scale.
  void getLineType(hostCallC& call);
  void putLineType(hostCallC& call);
  void getLineWeight(hostCallC& call);
  void putLineWeight(hostCallC& call);
  void getLineScale(hostCallC& call);
  void putLineScale(hostCallC& call);

 protected:
  bool alive() const override;
  hostIdT m_sketch, m_entity;
};

class hostSketchPointC : public hostSketchEntityC {
 public:
  hostSketchPointC(hostDocumentC& doc, hostIdT sketch, hostIdT entity);
  // Seen as another class (a proxy).
  hostSketchPointC(const hostClassS& cls, hostDocumentC& doc, hostIdT sketch, hostIdT entity)
      : hostSketchEntityC(cls, doc, sketch, entity) {}
  void getHoleCenter(hostCallC& call);
  void putHoleCenter(hostCallC& call);
};

class hostSketchLineC final : public hostSketchEntityC {
 public:
  hostSketchLineC(hostDocumentC& doc, hostIdT sketch, hostIdT entity);
  void getConstruction(hostCallC& call);
  void putConstruction(hostCallC& call);
};

// Circles and arcs: their first point is the centre.
class hostSketchCurveC : public hostSketchEntityC {
 public:
  using hostSketchEntityC::hostSketchEntityC;
  void getCenterSketchPoint(hostCallC& call);
};

class hostSketchCircleC final : public hostSketchCurveC {
 public:
  hostSketchCircleC(hostDocumentC& doc, hostIdT sketch, hostIdT entity);
};

class hostSketchArcC final : public hostSketchCurveC {
 public:
  hostSketchArcC(hostDocumentC& doc, hostIdT sketch, hostIdT entity);
};

class hostSketchSplineC final : public hostSketchEntityC {
 public:
  hostSketchSplineC(hostDocumentC& doc, hostIdT sketch, hostIdT entity);
};

class hostSketchEllipseC final : public hostSketchEntityC {
 public:
  hostSketchEllipseC(hostDocumentC& doc, hostIdT sketch, hostIdT entity);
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
