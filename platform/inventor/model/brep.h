#pragma once
// B-rep objects of a part: bodies, faces and edges (one COM object per face and edge, carried
// through later features by the kernel's history), their evaluators and the geometry values
// (planes, cylinders, cones, lines, circles, boxes) they answer with.
#include "platform/inventor/model/part.h"
#include <functional>

#include "platform/inventor/kernel/shapes.h"  // proxy evaluators: hostMatrixT

class hostSurfaceBodiesC final : public hostPartCollectionC {
 public:
  explicit hostSurfaceBodiesC(hostDocumentC& doc);

 protected:
  std::vector<hostIdT> ids() const override;
  hostObjectC* objectOf(hostIdT id) override;
};

class hostBRepEntityC : public hostPartObjectC {
 public:
  using hostPartObjectC::hostPartObjectC;
  void getTransientKey(hostCallC& call);
  virtual uint32_t transientKey() const = 0;
};

// A solid of the part by position: answers for the solid at that position now.
class hostSurfaceBodyC final : public hostBRepEntityC {
 public:
  hostSurfaceBodyC(hostDocumentC& doc, uint32_t index);
  void getEdges(hostCallC& call);
  void getFaces(hostCallC& call);
  uint32_t transientKey() const override { return m_index; }
  hostBodyH handle() const;

 protected:
  bool alive() const override;

 private:
  uint32_t m_index;
};

// An object over a face or edge (handle type H) named by its TransientKey and followed through
// later features by the kernel's history; gone when a later feature removed it.
template <class H, class Base>
class hostKeyedT : public Base {
 public:
  hostKeyedT(const hostClassS& cls, hostDocumentC& doc, uint32_t key, uint64_t liveKey = 0)
      : Base(cls, doc, liveKey), m_key(key) {}
  // The handle at the current revision (throws as deleted when it is gone).
  H handle() const {
    const H h = this->kernel().resolve(H{m_key, 0});
    if (h.empty()) throw hostErrorC(E_FAIL, kHostDeletedText);
    return h;
  }

 protected:
  bool alive() const override { return !this->kernel().hasGeometry() || !this->kernel().resolve(H{m_key, 0}).empty(); }
  uint32_t m_key;
};

class hostFaceC : public hostKeyedT<hostFaceH, hostBRepEntityC> {
 public:
  hostFaceC(hostDocumentC& doc, hostFaceH face);
  // A face seen as another class (a proxy), not kept in the part's identity map.
  hostFaceC(const hostClassS& cls, hostDocumentC& doc, hostFaceH face) : hostKeyedT(cls, doc, face.key) {}
  void getEdges(hostCallC& call);
  void getSurfaceType(hostCallC& call);
  void getGeometry(hostCallC& call);
  void getEvaluator(hostCallC& call);
  void getPointOnFace(hostCallC& call);
  void GetClosestPointTo(hostCallC& call);
  void getCreatedByFeature(hostCallC& call);
  void getSurfaceBody(hostCallC& call);
  void CalculateFacets(hostCallC& call);
  void getAppearance(hostCallC& call);  // model/assets.cpp
  void putAppearance(hostCallC& call);
  uint32_t transientKey() const override { return m_key; }
};

class hostEdgeC : public hostKeyedT<hostEdgeH, hostBRepEntityC> {
 public:
  hostEdgeC(hostDocumentC& doc, hostEdgeH edge);
  // An edge seen as another class (a proxy), not kept in the part's identity map.
  hostEdgeC(const hostClassS& cls, hostDocumentC& doc, hostEdgeH edge) : hostKeyedT(cls, doc, edge.key) {}
  void getFaces(hostCallC& call);
  void getCurveType(hostCallC& call);
  void getGeometry(hostCallC& call);
  void getEvaluator(hostCallC& call);
  void getPointOnEdge(hostCallC& call);
  void GetClosestPointTo(hostCallC& call);
  uint32_t transientKey() const override { return m_key; }
};

class hostSurfaceEvaluatorC final : public hostKeyedT<hostFaceH, hostPartObjectC> {
 public:
  hostSurfaceEvaluatorC(hostDocumentC& doc, uint32_t face);
  void getRangeBox(hostCallC& call);
  void getParamRangeRect(hostCallC& call);
  void GetPointAtParam(hostCallC& call);
  void GetNormal(hostCallC& call);
  void IsParamOnFace(hostCallC& call);
  // A face proxy's evaluator: the occurrence's motion into assembly space, read at each call
  // (points, normals and the box are answered there; parameters are the native face's).
  std::function<hostMatrixT()> placement;
};

class hostCurveEvaluatorC final : public hostKeyedT<hostEdgeH, hostPartObjectC> {
 public:
  hostCurveEvaluatorC(hostDocumentC& doc, uint32_t edge);
  void GetEndPoints(hostCallC& call);
  void GetParamExtents(hostCallC& call);
  void GetParamAtPoint(hostCallC& call);
  void GetPointAtParam(hostCallC& call);
  // An edge proxy's evaluator: as the face proxy's.
  std::function<hostMatrixT()> placement;
};

// ---- geometry values (new objects per call) ----

class hostPlaneC final : public hostObjectC {
 public:
  hostPlaneC(hostApplicationC& app, hostVec3 root, hostVec3 normal);
  void getRootPoint(hostCallC& call);
  void getNormal(hostCallC& call);
  // Comparison within a tolerance and the signed distance of a point (model/planes.cpp).
  void IsCoplanarTo(hostCallC& call);
  void DistanceTo(hostCallC& call);
  hostVec3 root, normal;
};

extern const hostClassS kHostClass_Line;
extern const hostClassS kHostClass_StraightCurve;

// Line (a work axis) and StraightCurve (a straight edge) share the same values.
template <const hostClassS& Cls>
class hostRootDirectionT final : public hostObjectC {
 public:
  hostRootDirectionT(hostApplicationC& app, hostVec3 r, hostVec3 d) : hostObjectC(Cls, &app), root(r), direction(d) {}
  void getRootPoint(hostCallC& call) { call.setResultObject(hostNewPoint(app(), root)); }
  void getDirection(hostCallC& call) { call.setResultObject(hostNewUnitVector(app(), direction)); }
  hostVec3 root, direction;
};
using hostLineC = hostRootDirectionT<kHostClass_Line>;
using hostStraightCurveC = hostRootDirectionT<kHostClass_StraightCurve>;

class hostLineSegmentC final : public hostObjectC {
 public:
  hostLineSegmentC(hostApplicationC& app, hostVec3 start, hostVec3 end);
  void getStartPoint(hostCallC& call);
  void getDirection(hostCallC& call);
  hostVec3 start, end;
};

// A full circle or an arc: centre, normal and radius; an arc adds its end points.
class hostCircularC : public hostObjectC {
 public:
  hostCircularC(const hostClassS& cls, hostApplicationC& app, const hostCurveS& curve);
  void getCenter(hostCallC& call);
  void getNormal(hostCallC& call);
  void getRadius(hostCallC& call);
  hostCurveS curve;
};

class hostCircleC final : public hostCircularC {
 public:
  hostCircleC(hostApplicationC& app, const hostCurveS& curve);
};

class hostArcC final : public hostCircularC {
 public:
  hostArcC(hostApplicationC& app, const hostCurveS& curve);
  void getStartPoint(hostCallC& call);
  void getEndPoint(hostCallC& call);
};

// Cylinders and cones: axis and base point.
class hostAxialSurfaceC : public hostObjectC {
 public:
  hostAxialSurfaceC(const hostClassS& cls, hostApplicationC& app, const hostSurfaceS& s);
  void getAxisVector(hostCallC& call);
  void getBasePoint(hostCallC& call);
  hostSurfaceS s;
};

class hostCylinderC final : public hostAxialSurfaceC {
 public:
  hostCylinderC(hostApplicationC& app, const hostSurfaceS& s);
  void getRadius(hostCallC& call);
};

class hostConeC final : public hostAxialSurfaceC {
 public:
  hostConeC(hostApplicationC& app, const hostSurfaceS& s);
  void getHalfAngle(hostCallC& call);
};

class hostSphereC final : public hostObjectC {
 public:
  hostSphereC(hostApplicationC& app, const hostSurfaceS& s);
  void getCenterPoint(hostCallC& call);
  void getRadius(hostCallC& call);
  hostSurfaceS s;
};

class hostBoxC final : public hostObjectC {
 public:
  hostBoxC(hostApplicationC& app, const hostBoxS& box);
  void getMinPoint(hostCallC& call);
  void getMaxPoint(hostCallC& call);
  hostBoxS box;
};

class hostBox2dC final : public hostObjectC {
 public:
  hostBox2dC(hostApplicationC& app, const hostBox2dS& box);
  void getMinPoint(hostCallC& call);
  void getMaxPoint(hostCallC& call);
  hostBox2dS box;
};
