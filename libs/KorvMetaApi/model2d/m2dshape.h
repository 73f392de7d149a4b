#pragma once
// The shapes of a 2D figure: each combines the figure-item part m2dShapeBaseC with the base shape
// of its kind; the text is a figure item over a plain base shape. Only the text is registered (for
// "TEXT" under "mBaseShape2dC"); the other kinds are found through their base shapes.
#include "KorvMetaApi/model2d/mbaseshape2d.h"

// Base part of every figure item.
class m2dShapeBaseC : public m2dBaseObjC {
 public:
  META_VIEW_FORMS(m2dShapeBaseC, m2dBaseObjC)
  ~m2dShapeBaseC() override = default;
};

// The node forms hand the node to the figure-item part; the geometry branch is built empty and
// reads the node of the shared virtual base.
#define M2D_SHAPE_FORMS(Cls, Geometry)                                                               \
  Cls() = default;                                                                                   \
  Cls(metaTreePtrT node, int owned) : metaObjectVirtualDataBaseC(node, owned), m2dShapeBaseC(node, owned), Geometry() {} \
  Cls(const Cls& other) : metaObjectVirtualDataBaseC(other, -1), m2dShapeBaseC(other), Geometry(other) {} \
  Cls& operator=(const Cls& other) = default;                                                        \
  META_VIEW_SHARED_NODE_ACCESSORS

class m2dArcC : public m2dShapeBaseC, public mBaseArc2dC {
 public:
  M2D_SHAPE_FORMS(m2dArcC, mBaseArc2dC)
  ~m2dArcC() override = default;
};

class m2dCircleC : public m2dShapeBaseC, public mBaseCircle2dC {
 public:
  M2D_SHAPE_FORMS(m2dCircleC, mBaseCircle2dC)
  ~m2dCircleC() override = default;
};

class m2dEllipseC : public m2dShapeBaseC, public mBaseEllipse2dC {
 public:
  M2D_SHAPE_FORMS(m2dEllipseC, mBaseEllipse2dC)
  ~m2dEllipseC() override = default;
};

class m2dEllipseArcC : public m2dShapeBaseC, public mBaseEllipseArc2dC {
 public:
  M2D_SHAPE_FORMS(m2dEllipseArcC, mBaseEllipseArc2dC)
  ~m2dEllipseArcC() override = default;
};

class m2dIntCrvC : public m2dShapeBaseC, public mBaseIntCrv2dC {
 public:
  M2D_SHAPE_FORMS(m2dIntCrvC, mBaseIntCrv2dC)
  ~m2dIntCrvC() override = default;
};

// The text: its figure-item part is built empty and the node goes to the base shape part.
class m2dTextC : public m2dShapeBaseC, public mBaseShape2dC {
 public:
  META_CLASS_KEYNAME(m2dTextC)
  m2dTextC() = default;
  m2dTextC(metaTreePtrT node, int owned)
      : metaObjectVirtualDataBaseC(node, owned), m2dShapeBaseC(), mBaseShape2dC(node, owned) {}
  m2dTextC(const m2dTextC& other)
      : metaObjectVirtualDataBaseC(other, -1), m2dShapeBaseC(other), mBaseShape2dC(other) {}
  m2dTextC& operator=(const m2dTextC& other) = default;
  META_VIEW_SHARED_NODE_ACCESSORS
  ~m2dTextC() override = default;
};
