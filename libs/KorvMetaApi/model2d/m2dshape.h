#pragma once
// The shapes of a 2D figure: each combines the figure-item part m2dShapeBaseC with the base shape
// of its kind; the text is a figure item over a plain base shape. Only the text is registered (for
// "TEXT" under "mBaseShape2dC"); the other kinds are found through their base shapes.
#include "KorvMetaApi/model2d/mbaseshape2d.h"

class mExtAttrListC;
class mObjPoint2dC;

// Base part of every figure item.
class m2dShapeBaseC : public m2dBaseObjC {
 public:
  META_VIEW_FORMS(m2dShapeBaseC, m2dBaseObjC)
  ~m2dShapeBaseC() override = default;

  // Figure-item operations (m2dfigure.cpp).
  // The extended attributes "EXTATTRLIST" (created when missing) / whether the item has them.
  mExtAttrListC getExtAttrList();
  bool hasExtAttrList() const;
  // The item's classification: "CLASSIFICATION" of a "SHAPEATTR" entry, else the text of the
  // extended attribute "BRX_CLASSIFICATION" (name ignoring case); empty when there is none.
  mzComStringC getClassification();
  // The group flag "GROUP" ("YES" or "NO").
  mzComStringC getGroup();
  void setGroup(const mzComStringC& text);
  void setGroupFlag(bool grouped);
  bool isGroup();
  // The item referred to by the reference child "MOREF" (a view without a node when it does not
  // resolve), and storing a new target there.
  m2dShapeBaseC getShapeRef();
  void setShapeRef(metaTreePtrT target);
};

// The node forms hand the node to the figure-item part; the geometry branch is built empty and
// reads the node of the shared virtual base.
#define M2D_SHAPE_FORMS(Cls, Geometry)                                                               \
  Cls() = default;                                                                                   \
  Cls(metaTreePtrT node, int owned) : metaObjectVirtualDataBaseC(node, owned), m2dShapeBaseC(node, owned), Geometry() {} \
  Cls(const Cls& other) : metaObjectVirtualDataBaseC(other, -1), m2dShapeBaseC(other), Geometry(other) {} \
  Cls& operator=(const Cls& other) = default;                                                        \
  META_VIEW_SHARED_NODE_ACCESSORS

class m2dLineC : public m2dShapeBaseC, public mBaseLine2dC {
 public:
  M2D_SHAPE_FORMS(m2dLineC, mBaseLine2dC)
  ~m2dLineC() override = default;
  static mzComStringC keyName() { return mBaseLine2dC::keyName(); }
  // Whether the node's own key is "LINE".
  bool isLine() const { return static_cast<const m2dShapeBaseC&>(*this).isKey(keyName()); }
};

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

  // Text operations (m2dfigure.cpp): "HEIGHT", "TEXTBH" (created when missing) and the position
  // "POINT".
  double getHeight();
  void setHeight(double height);
  double getTextBH();
  void setTextBH(double value);
  mObjPoint2dC getPosition();
  // Scales the position, "HEIGHT" and "TEXTBH" / moves the position only. Both answer 1.
  int32_t scale(double factor) override;
  int32_t transform(const double m[9]) override;
};
