#pragma once
// The 2D base shapes, shared by 2D drawings and 3D sketches: the interface mBaseShape2dC and one
// view class per shape node ("SPOINT", "LINE", "ARC", "CIRCLE", "ELLIPSE", "ELLIPSEARC",
// "ICRV2D"). Each shape kind is registered under "mBaseShape2dC" for its key. The line and the arc
// also list their "POINT" children through a point-list container; that container's metaObjectC
// part shares the view's one node.
#include "KorvMetaApi/metaread/metaclasses.h"
#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/metaread/metadocument.h"

// Base of every 2D and sketch shape; the shape operations are forwarded by node key.
class mBaseShape2dC : public metaObjectC {
  META_INTERFACE_CLASS(mBaseShape2dC, "mBaseShape2dC")

 public:
  META_VIEW_FORMS(mBaseShape2dC, metaObjectC)
  ~mBaseShape2dC() override = default;
};

class mBasePoint2dC : public mBaseShape2dC {
 public:
  META_CLASS_KEYNAME(mBasePoint2dC)
  META_VIEW_FORMS(mBasePoint2dC, mBaseShape2dC)
  ~mBasePoint2dC() override = default;
};

class mBaseLine2dC : public mBaseShape2dC, public metaObjListPoint2dContainerC {
 public:
  META_CLASS_KEYNAME(mBaseLine2dC)
  META_VIEW_FORMS2(mBaseLine2dC, mBaseShape2dC, metaObjListPoint2dContainerC)
  ~mBaseLine2dC() override = default;
};

class mBaseArc2dC : public mBaseShape2dC, public metaObjListPoint2dContainerC {
 public:
  META_CLASS_KEYNAME(mBaseArc2dC)
  META_VIEW_FORMS2(mBaseArc2dC, mBaseShape2dC, metaObjListPoint2dContainerC)
  ~mBaseArc2dC() override = default;
};

class mBaseCircle2dC : public mBaseShape2dC {
 public:
  META_CLASS_KEYNAME(mBaseCircle2dC)
  META_VIEW_FORMS(mBaseCircle2dC, mBaseShape2dC)
  ~mBaseCircle2dC() override = default;
};

// The common part of the two ellipse kinds.
class mBaseEllipseCore2dC : public mBaseShape2dC {
 public:
  META_VIEW_FORMS(mBaseEllipseCore2dC, mBaseShape2dC)
  ~mBaseEllipseCore2dC() override = default;
};

class mBaseEllipse2dC : public mBaseEllipseCore2dC {
 public:
  META_CLASS_KEYNAME(mBaseEllipse2dC)
  META_VIEW_FORMS(mBaseEllipse2dC, mBaseEllipseCore2dC)
  ~mBaseEllipse2dC() override = default;
};

class mBaseEllipseArc2dC : public mBaseEllipseCore2dC {
 public:
  META_CLASS_KEYNAME(mBaseEllipseArc2dC)
  META_VIEW_FORMS(mBaseEllipseArc2dC, mBaseEllipseCore2dC)
  ~mBaseEllipseArc2dC() override = default;
};

// Marker base of interpolated curves.
class mBaseIntCrvC : public metaObjectC {
 public:
  META_VIEW_FORMS(mBaseIntCrvC, metaObjectC)
  ~mBaseIntCrvC() override = default;
};

class mBaseIntCrv2dC : public mBaseShape2dC, public mBaseIntCrvC {
 public:
  META_CLASS_KEYNAME(mBaseIntCrv2dC)
  META_VIEW_FORMS2(mBaseIntCrv2dC, mBaseShape2dC, mBaseIntCrvC)
  ~mBaseIntCrv2dC() override = default;
};
