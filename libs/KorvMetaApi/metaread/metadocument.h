#pragma once
// Document base views: the small layer of views under the 2D and 3D models.
//
// - mDocumentC under every document (2D, 3D, mesh), mDocumentAttrC under every document
//   attribute view;
// - m2dBaseObjC and m3dBaseObjC under every 2D and 3D model view;
// - m3dGeomOpBaseC under every 3D view that can be scaled and transformed: its scale and transform
//   forward to the implementation registered for the node's key under "m3dGeomOpBaseC";
// - m2dDocumentC (m2dBaseObjC, mDocumentC) and m3dDocumentC (m3dGeomOpBaseC, mDocumentC), the two
//   document interfaces, and the attribute views m2dDocAttrC and m3dDocAttrC (their bases in
//   opposite orders).
// The string leaf metaObjStrC, the last view of this layer, lives with the other leaves
// (metaleaf.h).
//
// None of these classes holds data: the node handle and the owned bit live in the one virtual base
// metaObjectVirtualDataBaseC, however many metaObjectC parts a view combines (m3dDocumentC has
// two). Only the most-derived class initialises the virtual base: every constructor below names it
// with the node it is given, which takes effect only when that class is the complete object; the
// metaObjectC parts then keep the node the virtual base holds. Bases are built in declaration
// order and torn down in reverse; a throw from a later part destroys the parts already built, and
// the virtual base (releasing an owned node) only when the throwing object's most-derived
// constructor built it. Destroying a view through a pointer to any of its bases destroys the whole
// object (the destructor is the virtual base's one virtual operation).
//
// Views over nodes that a view does not own never release them; a view that owns its node releases
// it exactly once, in the virtual base's destructor.
#include <cstdint>

#include "KorvCore/loader/mzmathtypes.h"
#include "KorvCore/loader/mzstring.h"
#include "KorvMetaApi/metaread/metaleaf.h"
#include "KorvMetaApi/metaread/metaobject.h"
#include "KorvMetaApi/metaread/metaregistry.h"
#include "KorvMetaApi/metaread/metatree.h"
#include "KorvMetaApi/metaread/pagemem.h"

// ---- construction forms ------------------------------------------------------------------------

// Points an empty view at other's node with the owned flag, for the forms that build a view from
// another view with an owned flag. With owned 0 the view shares other's node and owns nothing:
// taking a copy of an owned node and then clearing the owned bit would leave a copy that nobody
// releases. Otherwise the copy rules apply (an owned node is copied and the copy owned, a shared
// one shared), then the owned bit is set from owned unless it is -1. Nothing when the view holds a
// node already (a more-derived part has set it) or other holds none.
void metaViewTakeNode(metaObjectVirtualDataBaseC& self, const metaObjectVirtualDataBaseC& other, int owned);

// The construction forms of a view class with one direct base:
// - the prototype form (no node; how the registry's prototypes are built);
// - the node form (node, owned): the view holds the node and owns it when owned is non-zero;
// - the copy form: a view of the source's node by the ownership rules, keeping the source's bit;
// - assignment through the virtual base's rules.
#define META_VIEW_FORMS(Cls, Base)                                                                   \
  Cls() = default;                                                                                   \
  Cls(metaTreePtrT node, int owned) : metaObjectVirtualDataBaseC(node, owned), Base(node, owned) {} \
  Cls(const Cls& other) : metaObjectVirtualDataBaseC(other, -1), Base(other) {}                      \
  Cls& operator=(const Cls& other) = default;

// The same for a class with two direct bases, each holding a metaObjectC part. The accessors of
// the shared node are restated so that they are not ambiguous between the two parts.
#define META_VIEW_FORMS2(Cls, Base1, Base2)                                                         \
  Cls() = default;                                                                                  \
  Cls(metaTreePtrT node, int owned)                                                                 \
      : metaObjectVirtualDataBaseC(node, owned), Base1(node, owned), Base2(node, owned) {}          \
  Cls(const Cls& other) : metaObjectVirtualDataBaseC(other, -1), Base1(other), Base2(other) {}      \
  Cls& operator=(const Cls& other) = default;                                                       \
  META_VIEW_SHARED_NODE_ACCESSORS

// The node accessors of a view with several metaObjectC parts: all of them read the one node of
// the virtual base.
#define META_VIEW_SHARED_NODE_ACCESSORS                                          \
  metaTreePtrT getNodeOfBase() const noexcept { return getNode(); }             \
  bool isValid() const noexcept { return getNode() != nullptr; }

// The typed cast of a class that is looked up under its interface base's name but must be an X:
// the prototype registered for the node's key under that name, when it is an X.
#define META_SUBINTERFACE_CAST(X)                                                             \
 public:                                                                                      \
  static metaObjPrototypeRefC<X> castFromNode(metaTreePtrT node) { return metaCastFromNode<X>(node); }

// ---- the base views ----------------------------------------------------------------------------

// Under every document view. Its node comes from the other parts of the document.
class mDocumentC : public metaObjectC {
 public:
  META_VIEW_FORMS(mDocumentC, metaObjectC)
  ~mDocumentC() override = default;
  // "NAME" (the key node is created when missing); "" and ok false when it holds no text.
  mzComStringC getName(bool* ok = nullptr);
};

// Under every document attribute view.
class mDocumentAttrC : public metaObjectC {
 public:
  META_VIEW_FORMS(mDocumentAttrC, metaObjectC)
  ~mDocumentAttrC() override = default;
};

// Under every 2D model view.
class m2dBaseObjC : public metaObjectC {
 public:
  META_VIEW_FORMS(m2dBaseObjC, metaObjectC)
  ~m2dBaseObjC() override = default;
};

// Under every 3D model view.
class m3dBaseObjC : public metaObjectC {
 public:
  META_VIEW_FORMS(m3dBaseObjC, metaObjectC)
  // A view of another view's node (by the ownership rules), with the owned flag (-1 keeps it).
  m3dBaseObjC(const metaObjectVirtualDataBaseC& other, int owned) : metaObjectVirtualDataBaseC(), metaObjectC() {
    metaViewTakeNode(*this, other, owned);
  }
  ~m3dBaseObjC() override = default;
};

// Under every 3D view that can be scaled and transformed.
class m3dGeomOpBaseC : public m3dBaseObjC {
  META_INTERFACE_CLASS(m3dGeomOpBaseC, "m3dGeomOpBaseC")

 public:
  META_VIEW_FORMS(m3dGeomOpBaseC, m3dBaseObjC)
  m3dGeomOpBaseC(const metaObjectVirtualDataBaseC& other, int owned)
      : metaObjectVirtualDataBaseC(), m3dBaseObjC(other, owned) {}
  ~m3dGeomOpBaseC() override = default;

  // Scales by the factor / transforms by the column-major matrix. These versions hand the call to
  // the implementation registered for the node's key; 0 (and nothing changes) when there is none
  // or when that implementation does not override the operation. An exception passes on after the
  // prototype is pointed back at its previous node.
  virtual int32_t scale(double factor);
  virtual int32_t transform(const matrixC4x4<double>& m);

  // Scale / transform every child of the node (only those named key when key is not empty)
  // through the implementation registered for the child's key; children without one are skipped,
  // and results are ignored.
  void scaleChildren(double factor, const mzComStringC& key);
  void transformChildren(const matrixC4x4<double>& m, const mzComStringC& key);
};

// Under every document's preferences; carries the unit base "UNITBASE", the size of the
// document's length unit.
class mDocumentPrefsC : public metaObjectC {
 public:
  META_VIEW_FORMS(mDocumentPrefsC, metaObjectC)
  ~mDocumentPrefsC() override = default;

  // The stored unit base (the child is created when missing); 0 when it holds no value.
  double getUnitBase();
  // Stores the unit base (the child is created when missing).
  void setUnitBase(double unitBase);
};

class m2dDocAttrC;
class m2dDocPrefsC;
class m2dDimsC;
class m2dExplodedDimsC;

// The 2D document interface (drawings and figures). A view of this class forwards each of its
// seven operations to the class registered for its node's key ("DRAWING", "FIGURE"); the results
// below are those of a node without one. The operations' bodies for drawings and figures are the
// 2D model's (model2d).
class m2dDocumentC : public m2dBaseObjC, public mDocumentC {
  META_INTERFACE_CLASS(m2dDocumentC, "m2dDocumentC")

 public:
  META_VIEW_FORMS2(m2dDocumentC, m2dBaseObjC, mDocumentC)
  ~m2dDocumentC() override = default;

  // Replaces curves by lines, arcs and circles (mode 1: the listed keys stay; mode 0: the listed
  // keys are converted); the number of pieces made. 0 here.
  virtual int32_t approximateShapes(int32_t mode, const pageMemC<mzComStringC>& keys);
  // Rewrites every coordinate in the new unit base and stores it. Nothing here.
  virtual void convertUnitBase(double newUnitBase);
  // The nodes of this document and of the documents it holds. Empty here.
  virtual pageMemC<metaTreePtrT> collectDocumentNodes();
  // The box of the document's shapes: 1 when found, 0 when not. 0 here.
  virtual int32_t getBoundingBox(double min[2], double max[2]);
  // Scales every coordinate and length by the factor. Nothing here.
  virtual void scale(double factor);
  // The attribute / preference child as the base view; a view without a node here.
  virtual m2dDocAttrC getAttributes();
  virtual m2dDocPrefsC getPreferences();

  // "DIMS" and "EXPLDIMS", created when missing (defined by the 2D model).
  m2dDimsC getDims();
  m2dExplodedDimsC getExplodedDims();
};

struct m3dFeatAxisS;
class m3dDocAttrC;
class m3dDocPrefsC;
class m3dAnnotationSetsC;
class m3dConnectionsC;
class m3dBoundingBoxC;
class mGeomRepresentationsC;

// The 3D document interface (parts, assemblies, parametric documents). Its first two operations
// are scale and transform; the others are the 3D model's.
class m3dDocumentC : public m3dGeomOpBaseC, public mDocumentC {
  META_INTERFACE_CLASS(m3dDocumentC, "m3dDocumentC")

 public:
  META_VIEW_FORMS2(m3dDocumentC, m3dGeomOpBaseC, mDocumentC)
  m3dDocumentC(const metaObjectVirtualDataBaseC& other, int owned)
      : metaObjectVirtualDataBaseC(), m3dGeomOpBaseC(other, owned), mDocumentC() {}
  ~m3dDocumentC() override = default;

  // The document operations after scale and transform. Each hands the call to the class
  // registered for the node's key under "m3dDocumentC"; the results below are those of a node
  // without one (nothing changes).
  // The part nodes of the document / the document nodes it holds, itself included. Empty here.
  virtual pageMemC<metaTreePtrT> collectPartNodes();
  virtual pageMemC<metaTreePtrT> collectDocumentNodes();
  // Appends copies of the cosmetic sketches that can be shown for the view (third column of the
  // view matrix) to target. Nothing here.
  virtual void collectCosmeticSketches(const matrixC4x4<double>& view, metaObjectC& target);
  // Appends the feature axes parallel or perpendicular to the view (all with keepAll). Nothing here.
  virtual void collectAxes(const matrixC4x4<double>& view, pageMemC<m3dFeatAxisS>& axes, int32_t keepAll);
  // Rewrites every length for the new unit base (the tool documents too with alsoTools).
  virtual void convertUnitBase(double newUnitBase, bool alsoTools);
  // The feature-list passes (the tool documents too with alsoTools, where the pass visits them).
  virtual void expandPatterns(bool alsoTools);
  virtual void expandBodyCopies(bool alsoTools);
  virtual void expandSweepCopies(bool alsoTools);
  virtual void expandDrafts(bool flag);
  // The attribute / preference child; a view without node here.
  virtual m3dDocAttrC getAttributes();
  virtual m3dDocPrefsC getPreferences();

  // ---- the document's own values and children (defined by the 3D model, m3ddocument.cpp)
  // "DOCNR" (the key node is created when missing by both); 0 and ok false when it holds none.
  int32_t getDocNumber(bool* ok = nullptr);
  void setDocNumber(int32_t number);
  // "ANNOTATIONSETS", "CONNECT", "BBOX3D", "GEOMREPS", each created when missing.
  m3dAnnotationSetsC getAnnotationSets();
  m3dConnectionsC getConnections();
  m3dBoundingBoxC getBoundingBox();
  mGeomRepresentationsC getGeomRepresentations();
  // The same children tested, nothing created.
  bool hasAnnotationSets() const;
  bool hasConnections() const;
  bool hasBoundingBox() const;
  bool hasGeomRepresentations() const;
  // The node's key is "PART".
  bool isPart() const;
  // 1 when the document's model type "MTYP" is "NEG" (a negative body), else 0.
  int32_t isNegative();
  // Writes "DOCNR" = first, first + 1, ... over collectDocumentNodes in order; the last number
  // written (first - 1 for an empty list).
  int32_t numberDocuments(int32_t first);
  // The first node of collectDocumentNodes whose "DOCNR" is number (a missing one reads 0); null
  // when none.
  metaTreePtrT findDocumentNodeByNumber(int32_t number);
  // The prototype registered for the node's key under "m3dDocumentC", not bound; null when none.
  static m3dDocumentC* findImplementation(metaTreePtrT node);
};

class m2dDocAttrC : public mDocumentAttrC, public m2dBaseObjC {
 public:
  META_VIEW_FORMS2(m2dDocAttrC, mDocumentAttrC, m2dBaseObjC)
  ~m2dDocAttrC() override = default;
};

class m2dDocPrefsC : public mDocumentPrefsC {
 public:
  META_VIEW_FORMS(m2dDocPrefsC, mDocumentPrefsC)
  ~m2dDocPrefsC() override = default;
};

class mDocumentNamePrefixC;

// Under every 3D document's attribute view (the part's and the assembly's).
class m3dDocAttrC : public m3dBaseObjC, public mDocumentAttrC {
 public:
  META_VIEW_FORMS2(m3dDocAttrC, m3dBaseObjC, mDocumentAttrC)
  ~m3dDocAttrC() override = default;

  // The document name prefixes "DOCNAMEPRE", created when missing (defined by the 3D model,
  // m3ddocument.cpp).
  mDocumentNamePrefixC getDocumentNamePrefix();
};
