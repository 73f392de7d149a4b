#pragma once
// B-rep objects of a part: bodies, faces and edges (one COM object per face and edge, carried
// through later features by the kernel's history), their evaluators and the geometry values
// (planes, cylinders, cones, lines, circles, boxes) they answer with.
#include "platform/inventor/model/part.h"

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

class hostFaceC final : public hostBRepEntityC {
 public:
  hostFaceC(hostDocumentC& doc, hostFaceH face);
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
  // The handle at the current revision (throws as deleted when the face is gone).
  hostFaceH handle() const;

 protected:
  bool alive() const override;

 private:
  uint32_t m_key;
};

class hostEdgeC final : public hostBRepEntityC {
 public:
  hostEdgeC(hostDocumentC& doc, hostEdgeH edge);
  void getFaces(hostCallC& call);
  void getCurveType(hostCallC& call);
  void getGeometry(hostCallC& call);
  void getEvaluator(hostCallC& call);
  void getPointOnEdge(hostCallC& call);
  void GetClosestPointTo(hostCallC& call);
  uint32_t transientKey() const override { return m_key; }
  hostEdgeH handle() const;

 protected:
  bool alive() const override;

 private:
  uint32_t m_key;
};

class hostSurfaceEvaluatorC final : public hostPartObjectC {
 public:
  hostSurfaceEvaluatorC(hostDocumentC& doc, uint32_t face);
  void getRangeBox(hostCallC& call);
  void getParamRangeRect(hostCallC& call);
  void GetPointAtParam(hostCallC& call);
  void GetNormal(hostCallC& call);
  void IsParamOnFace(hostCallC& call);

 protected:
  bool alive() const override;

 private:
  hostFaceH face() const;
  uint32_t m_key;
};

class hostCurveEvaluatorC final : public hostPartObjectC {
 public:
  hostCurveEvaluatorC(hostDocumentC& doc, uint32_t edge);
  void GetEndPoints(hostCallC& call);
  void GetParamExtents(hostCallC& call);
  void GetParamAtPoint(hostCallC& call);
  void GetPointAtParam(hostCallC& call);

 protected:
  bool alive() const override;

 private:
  hostEdgeH edge() const;
  uint32_t m_key;
};

// ---- geometry values (new objects per call) ----

class hostPlaneC final : public hostObjectC {
 public:
  hostPlaneC(hostApplicationC& app, hostVec3 root, hostVec3 normal);
  void getRootPoint(hostCallC& call);
  void getNormal(hostCallC& call);
  hostVec3 root, normal;
};

// Line (a work axis) and StraightCurve (a straight edge) share the same values.
class hostLineC final : public hostObjectC {
 public:
  hostLineC(hostApplicationC& app, hostVec3 root, hostVec3 direction);
  void getRootPoint(hostCallC& call);
  void getDirection(hostCallC& call);
  hostVec3 root, direction;
};

class hostStraightCurveC final : public hostObjectC {
 public:
  hostStraightCurveC(hostApplicationC& app, hostVec3 root, hostVec3 direction);
  void getRootPoint(hostCallC& call);
  void getDirection(hostCallC& call);
  hostVec3 root, direction;
};

class hostLineSegmentC final : public hostObjectC {
 public:
  hostLineSegmentC(hostApplicationC& app, hostVec3 start, hostVec3 end);
  void getStartPoint(hostCallC& call);
  void getDirection(hostCallC& call);
  hostVec3 start, end;
};

// A full circle; an arc adds its end points.
class hostCircleC final : public hostObjectC {
 public:
  hostCircleC(hostApplicationC& app, const hostCurveS& curve);
  void getCenter(hostCallC& call);
  void getNormal(hostCallC& call);
  void getRadius(hostCallC& call);
  hostCurveS curve;
};

class hostArcC final : public hostObjectC {
 public:
  hostArcC(hostApplicationC& app, const hostCurveS& curve);
  void getCenter(hostCallC& call);
  void getNormal(hostCallC& call);
  void getRadius(hostCallC& call);
  void getStartPoint(hostCallC& call);
  void getEndPoint(hostCallC& call);
  hostCurveS curve;
};

class hostCylinderC final : public hostObjectC {
 public:
  hostCylinderC(hostApplicationC& app, const hostSurfaceS& s);
  void getAxisVector(hostCallC& call);
  void getBasePoint(hostCallC& call);
  void getRadius(hostCallC& call);
  hostSurfaceS s;
};

class hostConeC final : public hostObjectC {
 public:
  hostConeC(hostApplicationC& app, const hostSurfaceS& s);
  void getAxisVector(hostCallC& call);
  void getBasePoint(hostCallC& call);
  void getHalfAngle(hostCallC& call);
  hostSurfaceS s;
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
