/*
 * Reads and edits the document and placement under a member node, and turns a member's position in
 * the tree into a path text and back. The walks alternate between "MEMBER" nodes and the
 * "ASSEMBLY" nodes that hold them: going up they multiply placements or collect indices, going
 * down they use up a path from its end. The results of edits live in the tree, which the views
 * here mostly look at without owning it. Lookups through findChild add nothing, while the getters
 * built on getOrCreateChild change the tree when the child is missing.
 */
#include "KorvMetaApi/model3d/m3dmember.h"

#include "KorvMetaApi/model3d/m3dasm.h"
#include "KorvMetaApi/model3d/m3dpart.h"

META_REGISTER_HELPER(m3dMemberC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
META_REGISTER_HELPER(m3dToolDocumentC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
META_REGISTER_HELPER(m3dToolDocumentsC, m3dGeomOpBaseC, "m3dGeomOpBaseC")

namespace {

mzComStringC key(const char* text) { return mzComStringC(text, -1); }
const mzComStringC& memberKey() {
  // Built on the first call and reused, as the walks compare keys at each level.
  static const mzComStringC k = m3dMemberC::keyName();
  return k;
}
const mzComStringC& partKey() {
  static const mzComStringC k = m3dPartC::keyName();
  return k;
}
const mzComStringC& assemblyKey() {
  static const mzComStringC k = m3dAsmC::keyName();
  return k;
}

bool isAssemblyNode(metaTreePtrT node) { return node && metaObjectC(node, 0).isKey(assemblyKey()); }
metaTreePtrT parentOf(metaTreePtrT node) { return node ? metaObjectC(node, 0).getParentNode() : nullptr; }

// The placement of a member node; the identity when it holds no 16 values.
matrixC4x4<double> placementOf(metaTreePtrT member) {
  matrixC4x4<double> m;
  int32_t ok = 0;
  if (metaTreePtrT mat = metaObjectC(member, 0).findChild(mObjMatrix4x4C::keyName()))
    metaObjMatrix4x4C(mat, 0).getMatrix(m, ok);
  return m;
}

}  // namespace

// ---- document containers -----------------------------------------------------------------------

int32_t m3dDocumentContainerC::scale(double factor) {
  if (!getNode()) return 0;
  // Both the geometry and the placement's translation are lengths, so both take the factor. With
  // factor 2, a part point at x = 1 in a member shifted by x = 10 goes from 11 to 2 + 20 = 22 in
  // the assembly.
  getDocument().scale(factor);
  scaleTranslation(factor);
  return 1;
}

int32_t m3dDocumentContainerC::transform(const matrixC4x4<double>& m) {
  if (!getNode()) return 0;
  getDocument().transform(m);
  transformPlacement(m);
  return 1;
}

m3dDocumentC m3dDocumentContainerC::getDocument() const {
  // The part wins when both children are present. The views are built with owned flag 0, so
  // dropping them leaves the node in the tree.
  if (metaTreePtrT part = findChild(partKey())) return m3dDocumentC(part, 0);
  if (metaTreePtrT assembly = findChild(assemblyKey())) return m3dDocumentC(assembly, 0);
  return m3dDocumentC();
}

// On a member that holds only an assembly this adds a part beside it, and getDocument then returns
// that part. Check with hasPart or getDocument first when only reading.
m3dPartC m3dDocumentContainerC::getPartDocument() { return m3dPartC(getOrCreateChild(partKey()), 0); }

m3dAsmC m3dDocumentContainerC::getAssemblyDocument() { return m3dAsmC(getOrCreateChild(assemblyKey()), 0); }

mzComStringC m3dDocumentContainerC::getDocumentName() const {
  m3dDocumentC document = getDocument();
  return document.getNode() ? document.getName() : mzComStringC();
}

// The new document is linked before the old one is taken out, so a failed copy or append leaves
// the document held so far in place.
void m3dDocumentContainerC::setDocument(metaTreePtrT node, bool own) {
  if (!getNode() || !node) return;
  const metaObjectC given(node, 0);
  // The node is a held document already: it stays as it is.
  if (given.getParentNode() == getNode() && (given.isKey(partKey()) || given.isKey(assemblyKey()))) return;
  // A node that holds this member cannot go under it: nothing changes.
  for (metaTreePtrT up = getNode(); up; up = parentOf(up))
    if (up == node) return;
  // With own the node itself goes in (the tree holds it from then on), taken out of its place or
  // free chain first so that no sibling comes along; without, a copy of the node alone, and the
  // caller keeps its node.
  if (own) metaObjectC(node, 0).detach(0);
  // A copy belongs to this view until it hangs in the tree, so the early returns below release it.
  // The caller's own node is viewed without ownership.
  metaObjectC linked(own ? node : given.copyNode(1), own ? 0 : 1);
  if (!linked.isValid()) return;
  const metaTreePtrT added = appendChild(linked.getNode(), 0);
  if (!added || metaObjectC(added, 0).getParentNode() != getNode()) return;
  // The tree holds the node from here on; an owning view would release it at the end of this
  // method while it is still linked.
  linked.setOwned(false);
  // Every other held document leaves and is released, so the new one is the member's only one.
  for (int32_t i = getChildCount() - 1; i >= 0; --i) {
    // Counting down keeps the indices still to be visited valid after a child is detached.
    const metaTreePtrT child = getChildAt(i);
    if (child == added) continue;
    metaObjectC old(child, 0);
    if (!old.isKey(partKey()) && !old.isKey(assemblyKey())) continue;
    old.detach(1);  // released with the view
  }
}

mObjMatrix4x4C m3dDocumentContainerC::getMatrixObject() {
  return mObjMatrix4x4C(getOrCreateChild(mObjMatrix4x4C::keyName()), 0);
}

matrixC4x4<double> m3dDocumentContainerC::getMatrix(bool* ok) const {
  matrixC4x4<double> m;
  int32_t valid = 0;
  if (metaTreePtrT mat = findChild(mObjMatrix4x4C::keyName())) metaObjMatrix4x4C(mat, 0).getMatrix(m, valid);
  if (ok) *ok = valid != 0;
  return m;
}

void m3dDocumentContainerC::scaleTranslation(double factor) {
  // Without a stored placement the member sits at the identity, whose translation scales to itself.
  if (metaTreePtrT mat = findChild(mObjMatrix4x4C::keyName())) metaObjMatrix4x4C(mat, 0).scaleTranslation(factor);
}

void m3dDocumentContainerC::transformPlacement(const matrixC4x4<double>& m) {
  if (!getNode()) return;
  // M stands on the left, so it acts in the assembly's frame after the member's placement: a
  // quarter turn about z takes a member at (10, 0, 0) to (0, 10, 0). A member without "MAT" counts
  // as the identity and gets the node in the next step.
  const matrixC4x4<double> placed = m * getMatrix();
  getMatrixObject().setMatrix(placed);
}

// The list is a view over the assembly node itself, since members are its direct children.
m3dMembersC m3dDocumentContainerC::getParentMembers() const { return m3dMembersC(getParentNode(), 0); }

// ---- members -----------------------------------------------------------------------------------

m3dAsmC m3dMemberC::getAssembly() const { return m3dAsmC(getParentNode(), 0); }

bool m3dMemberC::hasAssembly() const { return hasChild(assemblyKey()); }

bool m3dMemberC::hasPart() const { return hasChild(partKey()); }

bool m3dMemberC::isMember() const { return isMemberNode(getNode()); }

bool m3dMemberC::getMatrixInAssembly(const m3dAsmC& ancestor, matrixC4x4<double>& out) const {
  metaTreePtrT member = getNode();
  if (!isMemberNode(member)) return false;
  matrixC4x4<double> m;
  while (isMemberNode(member)) {
    // Each holder's placement goes on the left, as it applies after those below it. A member at x
    // = 2 in an assembly whose member sits at x = 10 ends at x = 12.
    m = placementOf(member) * m;
    const metaTreePtrT owner = parentOf(member);
    if (!isAssemblyNode(owner)) return false;
    // Nodes are compared, not views, so another view of the same assembly matches too.
    if (owner == ancestor.getNode()) {
      out = m;
      return true;
    }
    member = parentOf(owner);
  }
  return false;
}

bool m3dMemberC::getMemberPath(memberPathC& out, const m3dDocumentC& ancestor) const {
  out = memberPathC();
  if (!isAssemblyNode(ancestor.getNode())) return false;
  m3dMemberC member(getNode(), 0);
  if (!member.isMember()) return false;
  mzComStringC text;
  for (;;) {
    const int32_t index = indexOfMember(member.getParentMembers(), member);
    if (index < 0) return false;
    // Indices are 0-based in the tree and 1-based in the text. The innermost comes first: the
    // second member of an assembly held by the third member gives "2", then "2@3".
    const mzComStringC number = mzComStringC::number(index + 1);
    text = text.isEmpty() ? number : text + "@" + number;
    const metaTreePtrT owner = member.getParentNode();
    if (!isAssemblyNode(owner)) return false;
    if (owner == ancestor.getNode()) {
      out.fullPath = text;
      out.remainingPath = text;
      return true;
    }
    // Steps from the assembly to the member that holds it; an assembly without one is the top, so
    // the ancestor does not lie above this member.
    member = m3dMemberDocumentC(owner, 0).getParentMember();
    if (!member.isMember()) return false;
  }
}

m3dMemberC m3dMemberDocumentC::getParentMember() const { return m3dMemberC(parentOf(getNode()), 0); }

// ---- member paths ------------------------------------------------------------------------------

bool isMemberNode(metaTreePtrT node) { return node && metaObjectC(node, 0).isKey(memberKey()); }

int32_t splitNameAtIndex(memberPathC& path) {
  // Reads from the end, where the outermost index stands: "2@3" returns 3 and leaves "2", and the
  // next call returns 2 and leaves "".
  const int32_t at = path.remainingPath.lastIndexOf(key("@"));
  int32_t index = 0;
  if (at < 0) {
    index = path.remainingPath.toInt();
    path.remainingPath = mzComStringC();
  } else {
    index = path.remainingPath.mid(at + 1).toInt();
    path.remainingPath = path.remainingPath.left(at);
  }
  return index;
}

void resolveMemberPath(memberPathC& path, m3dMemberC& out, const m3dAsmC& reference) {
  metaTreePtrT current = reference.getNode();
  metaTreePtrT found = nullptr;
  while (isAssemblyNode(current)) {
    // Back to a 0-based index: "1" becomes 0, while "0" becomes -1 and ends the walk without a
    // member.
    const int32_t index = splitNameAtIndex(path) - 1;
    const m3dMembersC members(current, 0);
    if (index < 0 || index >= members.getCount()) break;
    found = members.getNodeAt(index);
    if (!isMemberNode(found) || !hasRemainingPath(path)) break;
    // The path goes on below this member: only an assembly member has members to go on to. A part
    // member ends the walk without anything being added under it.
    current = metaObjectC(found, 0).findChild(assemblyKey());
    // Cleared so that a path running on below a part member gives a view without node, not the
    // part member itself.
    found = nullptr;
  }
  out = m3dMemberC(found, 0);
}

memberPathC splitMemberReference(const mzComStringC& reference) {
  memberPathC path;
  // The first "@" ends the connection point name and later ones belong to the path, so a name must
  // not contain "@".
  const int32_t at = reference.indexOf(key("@"));
  if (at < 0) return path;
  path.fullPath = reference.mid(at + 1);
  path.remainingPath = path.fullPath;
  return path;
}

mzComStringC textBeforeFirstAt(const mzComStringC& reference) {
  const int32_t at = reference.indexOf(key("@"));
  return at < 0 ? mzComStringC() : reference.left(at);
}

void memberOfReference(const mzComStringC& reference, m3dMemberC& out, const m3dAsmC& reference_assembly) {
  memberPathC path = splitMemberReference(reference);
  resolveMemberPath(path, out, reference_assembly);
}

// Needed before the same path is resolved again, since resolving uses up the remaining text.
void rewindMemberPath(memberPathC& path) { path.remainingPath = path.fullPath; }

bool hasRemainingPath(const memberPathC& path) { return !path.remainingPath.isEmpty(); }

int32_t indexOfMember(const m3dMembersC& members, const m3dMemberC& member) {
  if (!members.getNode() || !member.getNode()) return -1;
  // Only "MEMBER" children count, so other children of the assembly do not shift the indices
  // written into paths.
  return metaObjectC(members.getNode(), 0).indexOfChildWithKey(memberKey(), member.getNode());
}

m3dAsmC getRootDocument(const m3dDocumentC& document) {
  metaTreePtrT doc = document.getNode();
  metaTreePtrT member = parentOf(doc);
  // Each pass climbs two levels, from a document to its member and on to the assembly around it.
  // If the topmost member has no parent, the result is a view without node.
  while (isMemberNode(member)) {
    doc = parentOf(member);
    member = parentOf(doc);
  }
  return m3dAsmC(doc, 0);
}

bool isNotEmpty(const mzComStringC& text) { return !text.isEmpty(); }
