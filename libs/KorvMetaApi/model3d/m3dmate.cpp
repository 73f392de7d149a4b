/*
 * Works on the mates of an assembly through light views on tree nodes. A mate's parent node is the
 * list of mates and the list's parent is the assembly, so member paths can be resolved only for a
 * mate that hangs in such a list. A mate names its two sides by references of the form name@path:
 * the path leads to a member, the name picks a connection point in that member's part. Setters
 * build these strings from existing members, while queries split and resolve them again on every
 * call. On top of this the list groups its mates by member path or by joint, and the translation
 * mate keeps its distances as child values that scaling multiplies.
 */
#include "KorvMetaApi/model3d/m3dmate.h"

#include "KorvMetaApi/metaread/metaleaf.h"
#include "KorvMetaApi/model3d/m3dasm.h"
#include "KorvMetaApi/model3d/m3dpart.h"

META_REGISTER_HELPER(m3dMateTransZC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
META_REGISTER_HELPER(m3dMatesC, m3dGeomOpBaseC, "m3dGeomOpBaseC")

namespace {

mzComStringC key(const char* text) { return mzComStringC(text, -1); }

// Null passes through, so getMates().getAssembly() can be chained on a mate without a node;
// callers then test the resulting assembly instead of each step.
metaTreePtrT parentOf(metaTreePtrT node) { return node ? metaObjectC(node, 0).getParentNode() : nullptr; }

// ---- values of a "TRANSZ" mate

double readDouble(const metaObjectC& mate, const char* name, bool* ok) {
  // A missing key and a key without a value both read as 0.0 with ok false; only ok tells them
  // from a stored 0.
  int32_t found = 0;
  double value = 0.0;
  if (metaTreePtrT node = mate.findChild(key(name))) value = metaObjDoubleC(node, 0).get(found);
  if (ok) *ok = found != 0;
  return found ? value : 0.0;
}

void writeDouble(metaObjectC& mate, const char* name, double value) {
  // Unlike scaleDouble, this adds the key when it is absent, so setting a limit also makes the
  // matching has... query true.
  if (metaTreePtrT node = mate.getOrCreateChild(name)) metaObjDoubleC(node, 0).set(value);
}

// Multiplies the value of the keyed child when it holds one; a key node without value stays as it
// is rather than receiving an invented 0.
void scaleDouble(metaObjectC& mate, const char* name, double factor) {
  const metaTreePtrT node = mate.findChild(key(name));
  if (!node) return;
  metaObjDoubleC value(node, 0);
  int32_t found = 0;
  const double v = value.get(found);
  if (found) value.set(v * factor);
}

// ---- joints

// What makes a mate one joint: its two member paths and the names of its two connection points
// (a name reads "" when the point is not found).
struct jointKeyS {
  mzComStringC firstPath;
  mzComStringC secondPath;
  mzComStringC firstName;
  mzComStringC secondName;

  // The sides are compared in order: a mate from A to B and one from B to A count as two joints,
  // even when they use the same two points.
  bool operator==(const jointKeyS& other) const {
    return firstPath == other.firstPath && secondPath == other.secondPath && firstName == other.firstName &&
           secondName == other.secondName;
  }
};

mzComStringC pointName(m3dConnPointC& point) { return point.getNode() ? point.getName() : mzComStringC(); }

// Takes the mate by value because the queries it calls are not const. Mates with equal paths whose
// points cannot be resolved all get "" as names and so share one key.
jointKeyS jointKeyOf(m3dMateC mate) {
  jointKeyS k;
  m3dConnPointC first;
  m3dConnPointC second;
  mate.getConnectionPoints(first, second);  // both stay without node when it fails
  memberPathC p1;
  memberPathC p2;
  mate.getMemberPaths(p1, p2);
  k.firstPath = p1.fullPath;
  k.secondPath = p2.fullPath;
  k.firstName = pointName(first);
  k.secondName = pointName(second);
  return k;
}

}  // namespace

// ---- member references -------------------------------------------------------------------------

bool isMateMembersNode(metaTreePtrT node) { return node && metaObjectC(node, 0).isKey(m3dMateMembersC::keyName()); }

bool m3dMateMembersC::isMateMembers() const { return isMateMembersNode(getNode()); }

// Checks only that there is a node, not its key, and overwrites both outputs even when it returns
// false. getMemberPaths and getConnPointNames test the key first and leave their outputs untouched
// on failure.
bool m3dMateMembersC::getReferences(mzComStringC& first, mzComStringC& second) const {
  first = metaObjListStrContainerC::get(0);
  second = metaObjListStrContainerC::get(1);
  return getNode() != nullptr;
}

bool m3dMateMembersC::getMemberPaths(memberPathC& first, memberPathC& second) const {
  if (!isMateMembers()) return false;
  first = splitMemberReference(metaObjListStrContainerC::get(0));
  second = splitMemberReference(metaObjListStrContainerC::get(1));
  return true;
}

bool m3dMateMembersC::getConnPointNames(mzComStringC& first, mzComStringC& second) const {
  if (!isMateMembers()) return false;
  first = textBeforeFirstAt(metaObjListStrContainerC::get(0));
  second = textBeforeFirstAt(metaObjListStrContainerC::get(1));
  return true;
}

bool m3dMateMembersC::setReferences(const mzComStringC& first, const mzComStringC& second) {
  if (!getNode()) return false;
  // The list must have entries 0 and 1 before they are set; a newly created members node may have
  // none.
  resize(2, mzComStringC());
  int32_t found = 0;
  setString(0, first, found);
  setString(1, second, found);
  return true;
}

// Renames the points and keeps the members: with references "A@p" and "B@q", the names "C" and "D"
// give "C@p" and "D@q".
bool m3dMateMembersC::setConnPointNames(const mzComStringC& first, const mzComStringC& second) {
  if (!isMateMembers()) return false;
  mzComStringC r1 = metaObjListStrContainerC::get(0);
  mzComStringC r2 = metaObjListStrContainerC::get(1);
  setReferenceConnPoint(r1, first);
  setReferenceConnPoint(r2, second);
  return setReferences(r1, r2);
}

void setReferenceConnPoint(mzComStringC& reference, const mzComStringC& name) {
  reference = name + "@" + splitMemberReference(reference).fullPath;
}

// An empty string means failure: the member has no path in this assembly, its document is not a
// part, or the part has no such connection point. The part test comes before getPartDocument,
// which is meant for parts only. The name written is the one the found point reports, not the
// argument.
mzComStringC buildMateMemberReference(const m3dAsmC& assembly, m3dDocumentContainerC& member,
                                      const mzComStringC& name) {
  memberPathC path;
  if (!m3dMemberC(member.getNode(), 0).getMemberPath(path, assembly)) return mzComStringC();
  if (!member.getDocument().isPart()) return mzComStringC();
  m3dConnPointC point = member.getPartDocument().getConnections().findConnPoint(name);
  if (!point.isConnPoint()) return mzComStringC();
  return point.getName() + "@" + path.fullPath;
}

// ---- one mate ----------------------------------------------------------------------------------

m3dMateMembersC m3dMateC::getMembers() { return m3dMateMembersC(getOrCreateChild(m3dMateMembersC::keyName()), 0); }

m3dMatesC m3dMateC::getMates() const { return m3dMatesC(parentOf(getNode()), 0); }

// getMembers creates the members node when it is missing, so this query, and those built on it,
// may add a node to the mate.
bool m3dMateC::getMemberPaths(memberPathC& first, memberPathC& second) {
  return getMembers().getMemberPaths(first, second);
}

// True only when both sides resolve. On false one of the outputs may still hold a resolved member,
// so test each before using it.
bool m3dMateC::resolveMembers(m3dMemberC& first, m3dMemberC& second) {
  const m3dAsmC assembly = getMates().getAssembly();
  if (!assembly.isAssembly()) return false;
  memberPathC p1;
  memberPathC p2;
  getMemberPaths(p1, p2);
  resolveMemberPath(p1, first, assembly);
  resolveMemberPath(p2, second, assembly);
  return first.isMember() && second.isMember();
}

// False leaves both outputs as they were, which jointKeyOf relies on. True means only that both
// parts were reached: a name that is absent from its part gives an output that fails isConnPoint,
// so callers test that as well.
bool m3dMateC::getConnectionPoints(m3dConnPointC& first, m3dConnPointC& second) {
  memberPathC p1;
  memberPathC p2;
  m3dMateMembersC members = getMembers();
  if (!members.getMemberPaths(p1, p2)) return false;
  const m3dAsmC assembly = getMates().getAssembly();
  m3dMemberC m1;
  m3dMemberC m2;
  resolveMemberPath(p1, m1, assembly);
  resolveMemberPath(p2, m2, assembly);
  // Tested before anything is asked of the members, so that no document is added under them.
  if (!m1.isMember() || !m2.isMember() || !m1.hasPart() || !m2.hasPart()) return false;
  mzComStringC n1;
  mzComStringC n2;
  if (!members.getConnPointNames(n1, n2)) return false;
  first = m1.getPartDocument().getConnections().findConnPoint(n1);
  second = m2.getPartDocument().getConnections().findConnPoint(n2);
  return true;
}

// Returns 1 when the z axes of the two connection points oppose each other in the assembly, 2
// otherwise, and 0 when this cannot be determined. Axes (0,0,1) and (0,0,-1) have the dot product
// -1 and give 1; perpendicular axes have 0 and give 2.
int32_t m3dMateC::getOrientation() {
  const m3dAsmC assembly = getMates().getAssembly();
  if (!assembly.isAssembly()) return 0;
  m3dMemberC m1;
  m3dMemberC m2;
  resolveMembers(m1, m2);
  matrixC4x4<double> p1;
  matrixC4x4<double> p2;
  if (!m1.getMatrixInAssembly(assembly, p1) || !m2.getMatrixInAssembly(assembly, p2)) return 0;
  m3dConnPointC c1;
  m3dConnPointC c2;
  if (!getConnectionPoints(c1, c2)) return 0;
  // A point that is not there has no frame to compare (its identity stand-in would make up an
  // answer).
  if (!c1.isConnPoint() || !c2.isConnPoint()) return 0;
  // A point's matrix is relative to its own part. Multiplying by the member's placement from the
  // left brings both frames into assembly coordinates, where their axes can be compared.
  const matrixC4x4<double> w1 = p1 * c1.getMatrix();
  const matrixC4x4<double> w2 = p2 * c2.getMatrix();
  return w1.getZAxis().dot(w2.getZAxis()) < 0 ? 1 : 2;
}

bool m3dMateC::setMemberReferences(m3dDocumentContainerC& member1, const mzComStringC& name1,
                                   m3dDocumentContainerC& member2, const mzComStringC& name2) {
  // Both references are built before either is stored, so a failure on the second side leaves the
  // mate as it was instead of half changed.
  const m3dAsmC assembly = getMates().getAssembly();
  const mzComStringC r1 = buildMateMemberReference(assembly, member1, name1);
  if (r1.isEmpty()) return false;
  const mzComStringC r2 = buildMateMemberReference(assembly, member2, name2);
  if (r2.isEmpty()) return false;
  return getMembers().setReferences(r1, r2);
}

// ---- the translation mate ----------------------------------------------------------------------

int32_t m3dMateTransZC::scale(double factor) {
  // A VALUE key takes precedence, and FREEVAL is then left alone. With factor 2, VALUE 10, FREEVAL
  // 4, MINVAL 0 and MAXVAL 20 become 20, 4, 0 and 40. The result is 1 for any mate with a node,
  // even if none of the keys exist.
  if (!getNode()) return 0;
  if (hasValue())
    scaleDouble(*this, "VALUE", factor);
  else
    scaleDouble(*this, "FREEVAL", factor);
  scaleDouble(*this, "MINVAL", factor);
  scaleDouble(*this, "MAXVAL", factor);
  return 1;
}

double m3dMateTransZC::getValue(bool* ok) const { return readDouble(*this, "VALUE", ok); }
double m3dMateTransZC::getFreeValue(bool* ok) const { return readDouble(*this, "FREEVAL", ok); }
double m3dMateTransZC::getMinValue(bool* ok) const { return readDouble(*this, "MINVAL", ok); }
double m3dMateTransZC::getMaxValue(bool* ok) const { return readDouble(*this, "MAXVAL", ok); }
bool m3dMateTransZC::hasValue() const { return hasChild(key("VALUE")); }
bool m3dMateTransZC::hasFreeValue() const { return hasChild(key("FREEVAL")); }
bool m3dMateTransZC::hasMinValue() const { return hasChild(key("MINVAL")); }
bool m3dMateTransZC::hasMaxValue() const { return hasChild(key("MAXVAL")); }
void m3dMateTransZC::setValue(double value) { writeDouble(*this, "VALUE", value); }
void m3dMateTransZC::setFreeValue(double value) { writeDouble(*this, "FREEVAL", value); }
void m3dMateTransZC::setMinValue(double value) { writeDouble(*this, "MINVAL", value); }
void m3dMateTransZC::setMaxValue(double value) { writeDouble(*this, "MAXVAL", value); }

// ---- the list of mates -------------------------------------------------------------------------

int32_t m3dMatesC::scale(double factor) {
  scaleChildren(factor, mzComStringC());
  return 1;
}

int32_t m3dMatesC::transform(const matrixC4x4<double>& m) {
  transformChildren(m, mzComStringC());
  return 1;
}

int32_t m3dMatesC::getCount() const { return count(); }

m3dMateC m3dMatesC::getMate(int32_t index) const {
  // A negative index gives a mate without a node rather than reaching the list.
  return index < 0 ? m3dMateC() : m3dMateC(metaObjListObjectCommonBaseTemplateC<m3dMateC>::get(index), 0);
}

m3dAsmC m3dMatesC::getAssembly() const { return m3dAsmC(parentOf(getNode()), 0); }

// The mates, in order, whose first (second false) or second member path is path.
pageMemC<m3dMateC> m3dMatesC::getMatesByMember(const mzComStringC& path, bool second) const {
  pageMemC<m3dMateC> out;
  const int32_t n = getCount();
  for (int32_t i = 0; i < n; ++i) {
    m3dMateC mate = getMate(i);
    memberPathC paths[2];
    mate.getMemberPaths(paths[0], paths[1]);
    // Paths are compared as whole strings, so a mate to a member nested below path does not match.
    if (paths[second ? 1 : 0].fullPath == path) out.add(mate);
  }
  return out;
}

pageMemC<m3dMateC> m3dMatesC::getMatesByFirstMember(const mzComStringC& path) const {
  return getMatesByMember(path, false);
}

pageMemC<m3dMateC> m3dMatesC::getMatesBySecondMember(const mzComStringC& path) const {
  return getMatesByMember(path, true);
}

// Groups appear in the order in which their second path first occurs: second paths a, b, a give
// the groups {0, 2} and {1}. Each new path costs another full pass over the list.
pageMemC<pageMemC<m3dMateC>> m3dMatesC::groupMatesBySecondMember() const {
  pageMemC<pageMemC<m3dMateC>> groups;
  pageMemC<mzComStringC> seen;
  const int32_t n = getCount();
  for (int32_t i = 0; i < n; ++i) {
    memberPathC first;
    memberPathC second;
    getMate(i).getMemberPaths(first, second);
    // Without this test a path used by three mates would produce the same group three times.
    if (seen.indexOf(second.fullPath) >= 0) continue;
    seen.add(second.fullPath);
    groups.next() = getMatesBySecondMember(second.fullPath);
  }
  return groups;
}

pageMemC<pageMemC<m3dMateC>> m3dMatesC::groupMatesByJoint() const {
  pageMemC<pageMemC<m3dMateC>> groups;
  // The joint of each group, read once from the mate that opened it: every mate of a group has the
  // same one.
  pageMemC<jointKeyS> joints;
  const int32_t n = getCount();
  for (int32_t i = 0; i < n; ++i) {
    const m3dMateC mate = getMate(i);
    // Building the key resolves members and searches their parts, so it is done once per mate and
    // the result kept in joints.
    const jointKeyS joint = jointKeyOf(mate);
    const int32_t g = joints.indexOf(joint);
    if (g >= 0) {
      groups[g].add(mate);
      continue;
    }
    // joints and groups run in parallel, with joints[g] describing groups[g]. Both must grow
    // together here, or the index found above would select the wrong group.
    joints.add(joint);
    groups.next().add(mate);
  }
  return groups;
}
