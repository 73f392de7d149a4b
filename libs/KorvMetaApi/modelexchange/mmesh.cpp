/*
 * Navigates and edits mesh documents held as node trees: parts with points, normals, facets and
 * thread markers, and assemblies whose members refer to documents in a pool. Getters going down
 * find or create a keyed child, getters going up wrap the parent node, and both return views that
 * do not own the node. A member finds its document by climbing to its assembly and taking its pool
 * id as a child position in the pool, so stored ids depend on the order of the pool's children.
 * Operations called on the document base are passed to the class registered for the node's key.
 */
#include "KorvMetaApi/modelexchange/mmesh.h"

#include "KorvMetaApi/metaread/metaleaf.h"

// The name given here has to match the one mMeshDocC declares for its interface, as metaForward
// looks for the class of a node's key under that name.
META_REGISTER_HELPER(mMeshAsmC, mMesh3dBaseC, "mMeshDocC")
META_REGISTER_HELPER(mMeshPartC, mMesh3dBaseC, "mMeshDocC")
META_REGISTER_HELPER(mMeshGeomRepContentC, mGeomRepresentationC, "mGeomRepresentationC")

namespace {
// The node's parent; null without node.
metaTreePtrT parentOf(metaTreePtrT node) { return node ? metaTreeGetParent(node) : nullptr; }

// Appends a node under the parent: a copy of the node alone with copy set, else the node itself,
// taken out of any parent first. What was appended, or null.
metaTreePtrT appendDocumentNode(metaTreePtrT parent, metaTreePtrT node, bool copy) {
  if (!parent || !node) return nullptr;
  metaObjectC holder(parent, 0);
  if (copy) {
    // The source node stays in its own tree; if the copy fails, the parent is left unchanged.
    metaTreePtrT duplicate = metaTreeCopyNode(node);
    if (!duplicate) return nullptr;
    return holder.appendChild(duplicate, 0);
  }
  // The node must leave its old parent before it gets a new one, or two trees would refer to it. A
  // free node needs no detaching.
  if (parentOf(node)) metaTreeDetach(node);
  return holder.appendChild(node, 0);
}
}  // namespace

// ---- preferences and size box --------------------------------------------------------------------

double mMeshPrefsC::getEffectiveUnitBase() {
  // A conversion factor of old / unit formed from a raw 0 would be 0 and collapse all coordinates
  // into the origin.
  const double unit = getUnitBase();
  return unit == 0.0 ? 1.0 : unit;
}

mMeshSizeMinPkC mMeshSizeC::getMinPk() { return mMeshSizeMinPkC(getOrCreateChild(mMeshSizeMinPkC::keyName()), 0); }
mMeshSizeMaxPkC mMeshSizeC::getMaxPk() { return mMeshSizeMaxPkC(getOrCreateChild(mMeshSizeMaxPkC::keyName()), 0); }
bool mMeshSizeC::hasMinPk() const { return hasChild(mMeshSizeMinPkC::keyName()); }
bool mMeshSizeC::hasMaxPk() const { return hasChild(mMeshSizeMaxPkC::keyName()); }

vectorC3d<double> mMeshSizeC::getMin(vectorC3d<double>& out) {
  int32_t ok = 0;
  // Cleared up front because ok is not looked at afterwards: a corner that cannot be read leaves
  // the origin and not the caller's earlier value.
  out = {};
  getMinPk().getPoint(out, ok);
  return out;
}

vectorC3d<double> mMeshSizeC::getMax(vectorC3d<double>& out) {
  int32_t ok = 0;
  out = {};
  getMaxPk().getPoint(out, ok);
  return out;
}

void mMeshSizeC::setMin(const vectorC3d<double>& p) {
  if (isValid()) getMinPk().setPoint(p);
}

void mMeshSizeC::setMax(const vectorC3d<double>& p) {
  if (isValid()) getMaxPk().setPoint(p);
}

// ---- documents -----------------------------------------------------------------------------------

void mMeshDocC::convertUnitBase(double unit, bool recurse) {
  // A pointer to a virtual member dispatches on the object it is applied to, so on the registered
  // prototype this runs the override of mMeshPartC or mMeshAsmC and not this body. A further
  // document class needs its own overrides for the same reason.
  metaForward(this, &mMeshDocC::convertUnitBase, unit, recurse);
}

void mMeshDocC::transform(const matrixC4x4<double>& m) { metaForward(this, &mMeshDocC::transform, m); }

void mMeshDocC::scale(double factor) { metaForward(this, &mMeshDocC::scale, factor); }

mMeshPrefsC mMeshDocC::getPrefs() {
  // The prototype's result refers to this node; hand it out as a plain view of it.
  const mMeshPrefsC prefs = metaForward(this, &mMeshDocC::getPrefs);
  return mMeshPrefsC(prefs.getNode(), 0);
}

mMeshSizeC mMeshDocC::getSize() {
  if (!isValid()) return mMeshSizeC();
  return mMeshSizeC(mMesh3dBaseC::getOrCreateChild(mMeshSizeC::keyName()), 0);
}

// The node's key alone decides, whatever class of view is asked; a document view over a node of
// another key is neither assembly nor part.
bool mMeshDocC::isAssembly() const { return mMesh3dBaseC::isKey(mMeshAsmC::keyName()); }
bool mMeshDocC::isPart() const { return mMesh3dBaseC::isKey(mMeshPartC::keyName()); }

mMeshPartC::mMeshPartC(int owned) : metaObjectVirtualDataBaseC(), mMeshDocC() {
  // The local view creates the node but does not own it, so the node outlives it and is taken over
  // with the caller's flag. With owned 0 this view does not release the node either.
  const metaObjectC fresh(keyName(), 0);
  setNode(fresh.getNode(), owned);
}

// The result is cut down to the base type but still refers to the same "MESHPARTPREFS" node.
mMeshPrefsC mMeshPartC::getPrefs() { return getPartPrefs(); }

mMeshPartPrefsC mMeshPartC::getPartPrefs() {
  if (!isValid()) return mMeshPartPrefsC();
  return mMeshPartPrefsC(mMesh3dBaseC::getOrCreateChild(mMeshPartPrefsC::keyName()), 0);
}

mMeshPartPointsC mMeshPartC::getPoints() {
  if (!isValid()) return mMeshPartPointsC();
  return mMeshPartPointsC(mMesh3dBaseC::getOrCreateChild(mMeshPartPointsC::keyName()), 0);
}

mMeshPartNormalsC mMeshPartC::getNormals() {
  if (!isValid()) return mMeshPartNormalsC();
  return mMeshPartNormalsC(mMesh3dBaseC::getOrCreateChild(mMeshPartNormalsC::keyName()), 0);
}

mMeshPatchesC mMeshPartC::getPatches() {
  if (!isValid()) return mMeshPatchesC();
  return mMeshPatchesC(mMesh3dBaseC::getOrCreateChild(mMeshPatchesC::keyName()), 0);
}

mMeshPartThreadsC mMeshPartC::getThreads() {
  if (!isValid()) return mMeshPartThreadsC();
  return mMeshPartThreadsC(mMesh3dBaseC::getOrCreateChild(mMeshPartThreadsC::keyName()), 0);
}

mMeshPrefsC mMeshAsmC::getPrefs() { return getAsmPrefs(); }

mMeshAsmPrefsC mMeshAsmC::getAsmPrefs() {
  if (!isValid()) return mMeshAsmPrefsC();
  return mMeshAsmPrefsC(mMesh3dBaseC::getOrCreateChild(mMeshAsmPrefsC::keyName()), 0);
}

mMeshMembersC mMeshAsmC::getMembers() {
  if (!isValid()) return mMeshMembersC();
  return mMeshMembersC(mMesh3dBaseC::getOrCreateChild(mMeshMembersC::keyName()), 0);
}

mMeshDocPoolC mMeshAsmC::getDocPool() {
  if (!isValid()) return mMeshDocPoolC();
  return mMeshDocPoolC(mMesh3dBaseC::getOrCreateChild(mMeshDocPoolC::keyName()), 0);
}

// ---- assembly members and the document pool -----------------------------------------------------

mMeshMembersC mMeshMemberC::getMembers() const { return mMeshMembersC(parentOf(getNode()), 0); }

int32_t mMeshMemberC::getPoolId(bool* found) {
  int32_t ok = 0;
  int32_t id = 0;
  if (metaTreePtrT node = getOrCreateChild("POOLID")) id = metaObjIntC(node, 0).get(ok);
  // 0 is also the position of the first pool document, so the returned id alone cannot tell a
  // missing id from a real one; callers need found for that.
  if (!ok) id = 0;
  if (found) *found = ok != 0;
  return id;
}

void mMeshMemberC::setPoolId(int32_t id) {
  if (metaTreePtrT node = getOrCreateChild("POOLID")) metaObjIntC(node, 0).set(id);
}

mObjMatrix4x4C mMeshMemberC::getMatrixObject() {
  if (!isValid()) return mObjMatrix4x4C();
  return mObjMatrix4x4C(getOrCreateChild(mObjMatrix4x4C::keyName()), 0);
}

matrixC4x4<double> mMeshMemberC::getMatrix() {
  matrixC4x4<double> m;
  int32_t ok = 0;
  getMatrixObject().getMatrix(m, ok);
  return m;
}

void mMeshMemberC::setMatrix(const matrixC4x4<double>& m) {
  if (isValid()) getMatrixObject().setMatrix(m);
}

mMemberExplosionMatrixC mMeshMemberC::getExplosionMatrix() {
  if (!isValid()) return mMemberExplosionMatrixC();
  return mMemberExplosionMatrixC(getOrCreateChild(mMemberExplosionMatrixC::keyName()), 0);
}

// Climbs from the member to "MESHMEMS" and on to "MESHASM", checking both keys, because a member
// may be free or hang elsewhere. The pool is fetched after both checks pass and is created when
// missing, so even a lookup can add an empty "MESHDOCPOOL".
metaTreePtrT mMeshMemberC::poolNode() const {
  const metaTreePtrT members = parentOf(getNode());
  if (!members || !metaObjectC(members, 0).isKey(mMeshMembersC::keyName())) return nullptr;
  const metaTreePtrT assembly = parentOf(members);
  if (!assembly || !metaObjectC(assembly, 0).isKey(mMeshAsmC::keyName())) return nullptr;
  return mMeshAsmC(assembly, 0).getDocPool().getNode();
}

mMeshDocC mMeshMemberC::getDocument() {
  const metaTreePtrT pool = poolNode();
  if (!pool) return mMeshDocC();
  bool found = false;
  const int32_t id = getPoolId(&found);
  // Without the test of found, a member with no stored id would resolve to the document at
  // position 0.
  if (!found || id < 0) return mMeshDocC();
  return mMeshDocC(metaObjectC(pool, 0).getChildAt(id), 0);
}

void mMeshMemberC::setDocument(metaTreePtrT node, bool copy) {
  const metaTreePtrT pool = poolNode();
  if (!pool) return;
  // The id is rewritten only after a successful append, so a failure leaves the member's reference
  // as it was. The document named before is not deleted from the pool.
  const int32_t id = mMeshDocPoolC(pool, 0).addDocument(node, copy);
  if (id >= 0) setPoolId(id);
}

bool mMeshMemberC::isAssembly() { return getDocument().isAssembly(); }
bool mMeshMemberC::isPart() { return getDocument().isPart(); }

mMeshMemberC mMeshMembersC::getMember(int32_t i) const {
  if (i < 0 || i >= count()) return mMeshMemberC();
  return get(i);
}

mMeshAsmC mMeshMembersC::getAssembly() const { return mMeshAsmC(parentOf(getNode()), 0); }

int32_t mMeshDocPoolC::addDocument(metaTreePtrT node, bool copy) {
  if (!appendDocumentNode(getNode(), node, copy)) return -1;
  // The new node is the last child, so its 0-based position is the count less one: beside three
  // other documents it gets 3. This counts all children of the pool, as getChildAt in getDocument
  // does.
  return mMesh3dBaseC::getChildCount() - 1;
}

// ---- point lists ---------------------------------------------------------------------------------

mObjPoint3dC mMeshPointListC::getPoint(int32_t i) const {
  if (i < 0 || i >= count()) return mObjPoint3dC();
  return mObjPoint3dC(getNodeAt(i), 0);
}

vectorC3d<double> mMeshPointListC::getPointValue(int32_t i) const {
  vectorC3d<double> p{};
  int32_t ok = 0;
  if (i >= 0) metaObjListPoint3dContainerC::getPoint(i, p, ok);
  // ok decides and not p, so coordinates from a point with the wrong number of values are dropped.
  return ok ? p : vectorC3d<double>{};
}

void mMeshPointListC::setPoint(int32_t i, const double* xyz) {
  if (!isValid() || i < 0 || !xyz) return;
  // Unlike in getPoint, an index past the end grows the list: with two points present, index 4
  // leaves five, of which 2 and 3 are empty and read as (0, 0, 0). xyz has to point to three
  // doubles.
  metaObjPoint3dC(getOrCreate(keyName(), i), 0).setPoint({xyz[0], xyz[1], xyz[2]});
}

void mMeshPointListC::appendPoint(const vectorC3d<double>& p) {
  if (!isValid()) return;
  metaObjPoint3dC(createChild(keyName()), 0).setPoint(p);
}

void mMeshPointListC::ensurePointCount(int32_t n) {
  if (isValid() && n > 0) ensureCount(keyName(), n);
}

void mMeshPointListC::getPointPair(vectorC3d<double>& a, vectorC3d<double>& b) const {
  a = getPointValue(0);
  b = getPointValue(1);
}

void mMeshPointListC::setPointPair(const vectorC3d<double>& a, const vectorC3d<double>& b) {
  if (!isValid()) return;
  // Makes both positions exist before they are written; a longer list keeps its points from index
  // 2 on.
  ensurePointCount(2);
  const double pa[3] = {a.x, a.y, a.z};
  const double pb[3] = {b.x, b.y, b.z};
  setPoint(0, pa);
  setPoint(1, pb);
}

// ---- patches -------------------------------------------------------------------------------------

mMeshPointNumbersC mMeshPatchC::getPointNumbers() {
  if (!isValid()) return mMeshPointNumbersC();
  return mMeshPointNumbersC(getOrCreateChild(mMeshPointNumbersC::keyName()), 0);
}

mMeshNormalNumbersC mMeshPatchC::getNormalNumbers() {
  if (!isValid()) return mMeshNormalNumbersC();
  return mMeshNormalNumbersC(getOrCreateChild(mMeshNormalNumbersC::keyName()), 0);
}

// Creates nothing, unlike the getters for children; a facet without a parent gives a view without
// a node.
mMeshPatchesC mMeshPatchC::getPatches() const { return mMeshPatchesC(parentOf(getNode()), 0); }

mMeshPatchC mMeshPatchesC::appendPatch() {
  if (!isValid()) return mMeshPatchC();
  // Facets share one key, so getOrCreateChild would return an existing facet and its numbers would
  // be overwritten.
  const metaTreePtrT patch = mMesh3dBaseC::createChild(mMeshPatchC::keyName());
  return mMeshPatchC(patch, 0);
}

mMeshPartC mMeshPatchesC::getPart() const { return mMeshPartC(parentOf(getNode()), 0); }

// ---- thread markers ------------------------------------------------------------------------------

mMeshPartThreadStartPointC mMeshPartThreadC::getStartPoint() {
  if (!isValid()) return mMeshPartThreadStartPointC();
  return mMeshPartThreadStartPointC(getOrCreateChild(mMeshPartThreadStartPointC::keyName()), 0);
}

mMeshPartThreadEndPointC mMeshPartThreadC::getEndPoint() {
  if (!isValid()) return mMeshPartThreadEndPointC();
  return mMeshPartThreadEndPointC(getOrCreateChild(mMeshPartThreadEndPointC::keyName()), 0);
}

double mMeshPartThreadC::getThreadValue(bool* found) {
  int32_t ok = 0;
  double value = 0.0;
  if (metaTreePtrT node = getOrCreateChild("MPTD")) value = metaObjDoubleC(node, 0).get(ok);
  // As with the pool id, a stored 0 and a missing value both come back as 0, and found tells them
  // apart.
  if (!ok) value = 0.0;
  if (found) *found = ok != 0;
  return value;
}

void mMeshPartThreadC::setThreadValue(double value) {
  if (metaTreePtrT node = getOrCreateChild("MPTD")) metaObjDoubleC(node, 0).set(value);
}

mMeshPartThreadC mMeshPartThreadsC::getThread(int32_t i) const {
  if (i < 0 || i >= count()) return mMeshPartThreadC();
  return get(i);
}

// ---- mesh content of a geometry representation ---------------------------------------------------

metaObjectC mMeshGeomRepContentC::getContent() {
  if (!isValid()) return metaObjectC();
  // A part takes precedence when both kinds are present. findChild keeps this read from adding an
  // empty document to the representation.
  if (metaTreePtrT part = findChild(mMeshPartC::keyName())) return metaObjectC(part, 0);
  return metaObjectC(findChild(mMeshAsmC::keyName()), 0);
}

void mMeshGeomRepContentC::addDocument(const mMeshDocC& document) {
  if (!isValid() || !document.getNode()) return;
  // The document's owned flag selects the way: an owning view keeps its node, so a copy goes into
  // this tree, while the node of a non-owning view is moved here and leaves any former parent.
  appendDocumentNode(getNode(), document.getNode(), document.isOwned());
}

