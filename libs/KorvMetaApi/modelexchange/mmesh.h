#pragma once
// Mesh documents: a part or an assembly described by its tessellation.
//
// A mesh part ("MESHPART") holds a list of points ("MESH3DPKS"), a list of vertex normals
// ("MESH3DNORS") and a list of facets ("MESHPATCHES"), each facet naming its corners and their
// normals by 0-based position in the two lists; its thread markers hang in "MESHPARTTHRS" under the
// part. A mesh assembly ("MESHASM") keeps every member document once in its document pool
// ("MESHDOCPOOL"); a member ("MESHMEM") names its pool entry by "POOLID" and is placed by its "MAT".
// Both documents carry an axis-aligned size box ("MESHSIZE") and preferences with the length unit.
// A mesh can also be the content of a geometry representation ("MESHREPCONTENT").
//
// Getters of keyed children create the child when it is missing; the has-tests never create.
// The document operations of mMeshDocC are handed to the class registered for the node's key under
// "mMeshDocC" ("MESHASM", "MESHPART"); a node without one is left alone.
#include <cstdint>

#include "KorvCore/loader/mzmathtypes.h"
#include "KorvCore/loader/mzstring.h"
#include "KorvMetaApi/metaread/metaclasses.h"
#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/metaread/metadocument.h"
#include "KorvMetaApi/model3d/m3dmember.h"
#include "KorvMetaApi/model3d/mgeomrep.h"
#include "KorvMetaApi/model3d/mobjpoints3d.h"

class mMeshAsmC;
class mMeshPartC;
class mMeshPrefsC;
class mMeshSizeC;
class mMeshMembersC;
class mMeshMemberC;
class mMeshDocPoolC;
class mMeshPartPointsC;
class mMeshPartNormalsC;
class mMeshPatchesC;
class mMeshPatchC;
class mMeshPartThreadsC;

// Forms shared by the mesh views with one direct base: the prototype form, the node form, the copy
// form and a view of another view's node with an owned flag (-1 keeps the source's).
#define MESH_VIEW_FORMS(Cls, Base)                                                           \
  META_VIEW_FORMS(Cls, Base)                                                                 \
  Cls(const metaObjectVirtualDataBaseC& other, int owned) : metaObjectVirtualDataBaseC(), Base() { \
    metaViewTakeNode(*this, other, owned);                                                   \
  }

// The common base of the mesh schema.
class mMesh3dBaseC : public metaObjectC {
 public:
  MESH_VIEW_FORMS(mMesh3dBaseC, metaObjectC)
  ~mMesh3dBaseC() override = default;
};

// ---- preferences and size box --------------------------------------------------------------------

class mMeshPrefsC : public mMesh3dBaseC, public mDocumentPrefsC {
 public:
  META_VIEW_FORMS2(mMeshPrefsC, mMesh3dBaseC, mDocumentPrefsC)
  mMeshPrefsC(const metaObjectVirtualDataBaseC& other, int owned)
      : metaObjectVirtualDataBaseC(), mMesh3dBaseC(), mDocumentPrefsC() {
    metaViewTakeNode(*this, other, owned);
  }
  ~mMeshPrefsC() override = default;

  // The stored unit; a missing or stored 0 counts as 1.
  double getEffectiveUnitBase();
};

class mMeshAsmPrefsC : public mMeshPrefsC {
 public:
  static mzComStringC keyName() { return mzComStringC("MESHASMPREFS", -1); }
  META_VIEW_FORMS(mMeshAsmPrefsC, mMeshPrefsC)
  ~mMeshAsmPrefsC() override = default;
};

class mMeshPartPrefsC : public mMeshPrefsC {
 public:
  static mzComStringC keyName() { return mzComStringC("MESHPARTPREFS", -1); }
  META_VIEW_FORMS(mMeshPartPrefsC, mMeshPrefsC)
  ~mMeshPartPrefsC() override = default;
};

class mMeshSizeMinPkC : public metaObjPoint3dC {
 public:
  static mzComStringC keyName() { return mzComStringC("MINPK", -1); }
  META_VIEW_FORMS(mMeshSizeMinPkC, metaObjPoint3dC)
  ~mMeshSizeMinPkC() override = default;
};

class mMeshSizeMaxPkC : public metaObjPoint3dC {
 public:
  static mzComStringC keyName() { return mzComStringC("MAXPK", -1); }
  META_VIEW_FORMS(mMeshSizeMaxPkC, metaObjPoint3dC)
  ~mMeshSizeMaxPkC() override = default;
};

// An axis-aligned box as its two corners. A box over nothing holds (1e10, 1e10, 1e10) and
// (-1e10, -1e10, -1e10); any component whose minimum exceeds its maximum marks a box as empty.
class mMeshSizeC : public mMesh3dBaseC {
 public:
  static constexpr double kEmpty = 1e10;
  static mzComStringC keyName() { return mzComStringC("MESHSIZE", -1); }
  META_VIEW_FORMS(mMeshSizeC, mMesh3dBaseC)
  ~mMeshSizeC() override = default;

  mMeshSizeMinPkC getMinPk();
  mMeshSizeMaxPkC getMaxPk();
  bool hasMinPk() const;
  bool hasMaxPk() const;
  // The corner (exactly three values, else (0, 0, 0)); the keyed child is created when missing.
  vectorC3d<double> getMin(vectorC3d<double>& out);
  vectorC3d<double> getMax(vectorC3d<double>& out);
  void setMin(const vectorC3d<double>& p);
  void setMax(const vectorC3d<double>& p);

  // Widens this box by the other (a missing corner of this box counts as empty, one of the other
  // box as the origin).
  void merge(mMeshSizeC& other);
  // Replaces the box by the axis-aligned box around the images of its eight corners, so that the
  // minimum stays the componentwise minimum under rotations and mirrors. An empty box stays as it is.
  void transform(const matrixC4x4<double>& m);
};

// ---- documents -----------------------------------------------------------------------------------

// The common base of mesh parts and mesh assemblies.
class mMeshDocC : public mMesh3dBaseC, public mDocumentC {
  META_INTERFACE_CLASS(mMeshDocC, "mMeshDocC")

 public:
  META_VIEW_FORMS2(mMeshDocC, mMesh3dBaseC, mDocumentC)
  mMeshDocC(const metaObjectVirtualDataBaseC& other, int owned)
      : metaObjectVirtualDataBaseC(), mMesh3dBaseC(), mDocumentC() {
    metaViewTakeNode(*this, other, owned);
  }
  ~mMeshDocC() override = default;

  // Handed to the class registered for the node's key; nothing (an empty view for getPrefs) when
  // there is none. The prototype is pointed back at its previous node afterwards, also on a throw.
  // convertUnitBase: the length unit becomes unit (0 changes nothing) and the geometry is rescaled.
  virtual void convertUnitBase(double unit, bool recurse);
  virtual void transform(const matrixC4x4<double>& m);
  virtual void scale(double factor);
  virtual mMeshPrefsC getPrefs();

  mMeshSizeC getSize();
  bool isAssembly() const;
  bool isPart() const;
};

class mMeshPartC : public mMeshDocC {
 public:
  META_CLASS_KEYNAME(mMeshPartC)
  META_VIEW_FORMS(mMeshPartC, mMeshDocC)
  mMeshPartC(const metaObjectVirtualDataBaseC& other, int owned) : metaObjectVirtualDataBaseC(), mMeshDocC(other, owned) {}
  // A new free "MESHPART" node, owned when owned is non-zero.
  explicit mMeshPartC(int owned);
  ~mMeshPartC() override = default;

  // Unit conversion scales by old / unit (the recurse flag has no meaning for a part).
  void convertUnitBase(double unit, bool recurse) override;
  // Points, normals (by the inverse transpose of the linear part, then unit length), the size box
  // and the part's thread markers.
  void transform(const matrixC4x4<double>& m) override;
  void scale(double factor) override;
  mMeshPrefsC getPrefs() override;

  mMeshPartPrefsC getPartPrefs();
  mMeshPartPointsC getPoints();
  mMeshPartNormalsC getNormals();
  mMeshPatchesC getPatches();
  // The thread markers of the part ("MESHPARTTHRS", created).
  mMeshPartThreadsC getThreads();
  void transformThreads(const matrixC4x4<double>& m);
};

class mMeshAsmC : public mMeshDocC {
 public:
  META_CLASS_KEYNAME(mMeshAsmC)
  META_VIEW_FORMS(mMeshAsmC, mMeshDocC)
  ~mMeshAsmC() override = default;

  // Writes the unit, scales the assembly's own values by old / unit and, with recurse, converts
  // every member's document (a shared pool entry is converted once: later calls find its unit set).
  void convertUnitBase(double unit, bool recurse) override;
  // The size box, then every member's "MAT" becomes M x MAT; pool documents are not changed.
  void transform(const matrixC4x4<double>& m) override;
  // scaleOwn, then every pool document.
  void scale(double factor) override;
  mMeshPrefsC getPrefs() override;

  // The translations of the members' "MAT" and "EXPMAT", and the size box.
  void scaleOwn(double factor);
  // The size box around the members' boxes placed by their "MAT" (all eight corners of each).
  void computeSize();

  mMeshAsmPrefsC getAsmPrefs();
  mMeshMembersC getMembers();
  mMeshDocPoolC getDocPool();
};

// ---- assembly members and the document pool -----------------------------------------------------

class mMemberExplosionMatrixC : public metaObjMatrix4x4C {
 public:
  static mzComStringC keyName() { return mzComStringC("EXPMAT", -1); }
  META_VIEW_FORMS(mMemberExplosionMatrixC, metaObjMatrix4x4C)
  ~mMemberExplosionMatrixC() override = default;
};

class mMeshMemberC : public mMesh3dBaseC {
 public:
  static mzComStringC keyName() { return mzComStringC("MESHMEM", -1); }
  MESH_VIEW_FORMS(mMeshMemberC, mMesh3dBaseC)
  ~mMeshMemberC() override = default;

  mMeshMembersC getMembers() const;
  // "POOLID"; 0 and found false when it holds no number (the keyed child is created).
  int32_t getPoolId(bool* found = nullptr);
  void setPoolId(int32_t id);
  mObjMatrix4x4C getMatrixObject();
  // Exactly sixteen values, else the identity.
  matrixC4x4<double> getMatrix();
  void setMatrix(const matrixC4x4<double>& m);
  mMemberExplosionMatrixC getExplosionMatrix();

  // The pool entry at "POOLID" of the assembly holding this member (not owning); an empty view when
  // the member is not in an assembly or the position is out of range.
  mMeshDocC getDocument();
  // Appends the node (a deep copy with copy set) to the holding assembly's pool and names it by
  // "POOLID". Nothing when the member is not in an assembly.
  void setDocument(metaTreePtrT node, bool copy);
  bool isAssembly();
  bool isPart();

 private:
  metaTreePtrT poolNode() const;
};

class mMeshMembersC : public mMesh3dBaseC, public metaObjKeyContainerTemplateC<mMeshMemberC> {
 public:
  static mzComStringC keyName() { return mzComStringC("MESHMEMS", -1); }
  META_VIEW_FORMS2(mMeshMembersC, mMesh3dBaseC, metaObjKeyContainerTemplateC<mMeshMemberC>)
  ~mMeshMembersC() override = default;

  int32_t getCount() const { return count(); }
  // The i-th member (0-based); an empty view when out of range.
  mMeshMemberC getMember(int32_t i) const;
  mMeshAsmC getAssembly() const;
};

class mMeshDocPoolC : public mMesh3dBaseC, public metaObjListContainerC {
 public:
  static mzComStringC keyName() { return mzComStringC("MESHDOCPOOL", -1); }
  META_VIEW_FORMS2(mMeshDocPoolC, mMesh3dBaseC, metaObjListContainerC)
  ~mMeshDocPoolC() override = default;

  // Appends the node (a deep copy of it alone with copy set; otherwise the node itself, taken out
  // of any parent first) and returns its position; -1 when nothing was appended.
  int32_t addDocument(metaTreePtrT node, bool copy);
};

// ---- point lists ---------------------------------------------------------------------------------

// "POINT3D" children, each a list of three numbers.
class mMeshPointListC : public metaObjListPoint3dContainerC {
 public:
  META_VIEW_FORMS(mMeshPointListC, metaObjListPoint3dContainerC)
  ~mMeshPointListC() override = default;

  // The i-th "POINT3D" as a view; an empty view when out of range.
  mObjPoint3dC getPoint(int32_t i) const;
  // The i-th point's coordinates; (0, 0, 0) when missing or not three values.
  vectorC3d<double> getPointValue(int32_t i) const;
  // Writes three values into the i-th "POINT3D" (created, with any before it, when missing).
  void setPoint(int32_t i, const double* xyz);
  // Appends a "POINT3D" holding the point.
  void appendPoint(const vectorC3d<double>& p);
  // Appends empty "POINT3D" children until there are at least n; never removes.
  void ensurePointCount(int32_t n);
  void getPointPair(vectorC3d<double>& a, vectorC3d<double>& b) const;
  void setPointPair(const vectorC3d<double>& a, const vectorC3d<double>& b);
};

class mMeshPartPointsC : public mMeshPointListC {
 public:
  static mzComStringC keyName() { return mzComStringC("MESH3DPKS", -1); }
  META_VIEW_FORMS(mMeshPartPointsC, mMeshPointListC)
  ~mMeshPartPointsC() override = default;
};

class mMeshPartNormalsC : public mMeshPointListC {
 public:
  static mzComStringC keyName() { return mzComStringC("MESH3DNORS", -1); }
  META_VIEW_FORMS(mMeshPartNormalsC, mMeshPointListC)
  ~mMeshPartNormalsC() override = default;
};

// ---- patches -------------------------------------------------------------------------------------

class mMeshPointNumbersC : public metaObjListValContainerT<int32_t> {
 public:
  static mzComStringC keyName() { return mzComStringC("MPKNRS", -1); }
  META_VIEW_FORMS(mMeshPointNumbersC, metaObjListValContainerT<int32_t>)
  ~mMeshPointNumbersC() override = default;
};

class mMeshNormalNumbersC : public metaObjListValContainerT<int32_t> {
 public:
  static mzComStringC keyName() { return mzComStringC("MNORNRS", -1); }
  META_VIEW_FORMS(mMeshNormalNumbersC, metaObjListValContainerT<int32_t>)
  ~mMeshNormalNumbersC() override = default;
};

// One facet: its first three point numbers are the corners, its normal numbers the corners' normals.
class mMeshPatchC : public mMesh3dBaseC {
 public:
  static mzComStringC keyName() { return mzComStringC("MESHPATCH", -1); }
  MESH_VIEW_FORMS(mMeshPatchC, mMesh3dBaseC)
  ~mMeshPatchC() override = default;

  mMeshPointNumbersC getPointNumbers();
  mMeshNormalNumbersC getNormalNumbers();
  mMeshPatchesC getPatches() const;

  // The unit normal of the facet's plane, turned to the side of its first corner normal; (0, 0, 0)
  // for a facet whose corners are collinear. Without arguments the lists of the holding part.
  vectorC3d<double> computeNormal(const mMeshPartPointsC& points, const mMeshPartNormalsC& normals);
  vectorC3d<double> computeNormal();
};

class mMeshPatchesC : public mMesh3dBaseC, public metaObjKeyContainerTemplateC<mMeshPatchC> {
 public:
  static mzComStringC keyName() { return mzComStringC("MESHPATCHES", -1); }
  META_VIEW_FORMS2(mMeshPatchesC, mMesh3dBaseC, metaObjKeyContainerTemplateC<mMeshPatchC>)
  ~mMeshPatchesC() override = default;

  // A new last "MESHPATCH"; an empty view without a node.
  mMeshPatchC appendPatch();
  mMeshPartC getPart() const;
};

// ---- thread markers ------------------------------------------------------------------------------

class mMeshPartThreadStartPointC : public metaObjPoint3dC {
 public:
  static mzComStringC keyName() { return mzComStringC("MPTS", -1); }
  META_VIEW_FORMS(mMeshPartThreadStartPointC, metaObjPoint3dC)
  ~mMeshPartThreadStartPointC() override = default;
};

class mMeshPartThreadEndPointC : public metaObjPoint3dC {
 public:
  static mzComStringC keyName() { return mzComStringC("MPTE", -1); }
  META_VIEW_FORMS(mMeshPartThreadEndPointC, metaObjPoint3dC)
  ~mMeshPartThreadEndPointC() override = default;
};

// A thread marker: the axis from "MPTS" to "MPTE" and the length value "MPTD".
class mMeshPartThreadC : public mMesh3dBaseC {
 public:
  static mzComStringC keyName() { return mzComStringC("MESHPARTTHR", -1); }
  MESH_VIEW_FORMS(mMeshPartThreadC, mMesh3dBaseC)
  ~mMeshPartThreadC() override = default;

  mMeshPartThreadStartPointC getStartPoint();
  mMeshPartThreadEndPointC getEndPoint();
  // "MPTD"; 0 and found false when it holds no number (the keyed child is created).
  double getThreadValue(bool* found = nullptr);
  void setThreadValue(double value);
  // Maps both axis points; the length value is multiplied by the length the matrix gives a unit
  // vector along the axis (translation excluded), or along x when the axis has no length.
  void transform(const matrixC4x4<double>& m);
};

class mMeshPartThreadsC : public metaObjKeyContainerTemplateC<mMeshPartThreadC> {
 public:
  static mzComStringC keyName() { return mzComStringC("MESHPARTTHRS", -1); }
  META_VIEW_FORMS(mMeshPartThreadsC, metaObjKeyContainerTemplateC<mMeshPartThreadC>)
  ~mMeshPartThreadsC() override = default;

  int32_t getCount() const { return count(); }
  // The i-th marker; an empty view when out of range.
  mMeshPartThreadC getThread(int32_t i) const;
  void transform(const matrixC4x4<double>& m);
};

// ---- mesh content of a geometry representation ---------------------------------------------------

class mMeshGeomRepContentC : public mGeomRepresentationC {
 public:
  META_CLASS_KEYNAME(mMeshGeomRepContentC)
  META_VIEW_FORMS(mMeshGeomRepContentC, mGeomRepresentationC)
  ~mMeshGeomRepContentC() override = default;

  // Forward to the content document; 1 (also without content).
  int32_t scale(double factor) override;
  int32_t transform(const matrixC4x4<double>& m) override;
  void convertUnitBase(double unit, bool recurse) override;
  // The "MESHPART" child, else the "MESHASM" child, else an empty view (not owning; creates nothing).
  metaObjectC getContent() override;

  // Appends the document as the last child: a deep copy when the view owns its node (the view keeps
  // its own), else the node itself.
  void addDocument(const mMeshDocC& document);
};
