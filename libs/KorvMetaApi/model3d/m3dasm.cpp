/*
 * Carries out document operations on an assembly: scaling, moving, unit conversion, collecting
 * sketches and axes, expanding the nested parts and removing negative members. The member list is
 * a view of the assembly's own node, so members are direct children of it. Operations on nested
 * documents use a walk with an explicit stack, while the collectors and the removal recurse
 * through the members. Collectors carry the view down into a member's coordinates and bring the
 * results back up through its placement, one level at a time.
 */
#include "KorvMetaApi/model3d/m3dasm.h"

#include <vector>

#include "KorvMetaApi/model3d/m3dannotation.h"
#include "KorvMetaApi/model3d/m3dconnpoint.h"
#include "KorvMetaApi/model3d/m3dfeataxis.h"
#include "KorvMetaApi/model3d/m3dpart.h"
#include "KorvMetaApi/model3d/mgeomrep.h"

// Registered under two names, so that the node is found both as a document and as something that
// can be scaled and moved.
META_REGISTER_HELPER(m3dAsmC, m3dGeomOpBaseC, "m3dDocumentC")
META_REGISTER_HELPER(m3dAsmC, m3dGeomOpBaseC, "m3dGeomOpBaseC")

namespace {

// The assembly's node seen through one metaObjectC part (the document view has two).
metaObjectC nodeView(const m3dAsmC& assembly) { return metaObjectC(assembly.getNode(), 0); }

// Visits every document nested in the assembly once, with its level (the assembly's members' are
// 2), depth first in member order: a member's document and all it holds before the next member.
// Without recursion, so that no nesting depth runs out of stack.
template <class Visit>
void forEachNestedDocument(const m3dAsmC& assembly, Visit visit) {
  // One open assembly of the walk. The count is taken when the level opens, so a visit must not
  // add or remove members of an assembly that is still open.
  struct Level {
    m3dMembersC members;
    int32_t count;
    int32_t next;
  };
  std::vector<Level> open;
  const m3dMembersC top = assembly.getMembers();
  open.push_back({top, top.getCount(), 0});
  while (!open.empty()) {
    // This reference dies when push_back below reallocates the vector, so next is advanced before
    // that and level is not used afterwards.
    Level& level = open.back();
    if (level.next >= level.count) {
      open.pop_back();
      continue;
    }
    m3dDocumentC document = level.members.getMember(level.next++).getDocument();
    if (!document.getNode()) continue;
    // With just the top list open the size is 1 and the level 2. For an assembly holding part P
    // and assembly B, which holds part Q, the visits are P at 2, B at 2 and Q at 3.
    visit(document, static_cast<int32_t>(open.size()) + 1);
    if (document.isPart()) continue;
    // Read after the visit, so changes the visit made to this document's own members are seen.
    const m3dMembersC members = m3dAsmC(document.getNode(), 0).getMembers();
    open.push_back({members, members.getCount(), 0});
  }
}

// Runs the pass on every part nested in the assembly, in the order of the walk above.
template <class Pass>
void forEachPartDocument(const m3dAsmC& assembly, Pass pass) {
  forEachNestedDocument(assembly, [&pass](m3dDocumentC& d, int32_t) {
    if (d.isPart()) pass(d);
  });
}

}  // namespace

// Gives 0 without a node, 1 for a part or an assembly without nested documents, and 3 for an
// assembly that holds an assembly with a part in it.
int32_t m3dDocumentNesting(const m3dDocumentC& document) {
  if (!document.getNode()) return 0;
  int32_t deepest = 1;
  if (!document.isPart())
    forEachNestedDocument(m3dAsmC(document.getNode(), 0), [&deepest](m3dDocumentC&, int32_t level) {
      if (level > deepest) deepest = level;
    });
  return deepest;
}

// ---- the document operations -------------------------------------------------------------------

int32_t m3dAsmC::scale(double factor) {
  if (!getNode()) return 0;
  // Leaves the tree untouched for factor 1; going on would create a missing mates child through
  // getMates.
  if (factor == 1.0) return 1;
  getMembers().scale(factor);
  getMates().scale(factor);
  if (hasBoundingBox()) getBoundingBox().scale(factor);
  if (hasConnections()) getConnections().scale(factor);
  if (hasAnnotationSets()) getAnnotationSets().scale(factor);
  return 1;
}

int32_t m3dAsmC::transform(const matrixC4x4<double>& m) {
  if (!getNode()) return 0;
  // The move goes into the members' placements and not into the nested documents, which keep their
  // own coordinates; moving both would apply m twice.
  getMembers().transformPlacements(m);
  getMates().transform(m);
  if (hasBoundingBox()) getBoundingBox().transform(m);
  if (hasConnections()) getConnections().transform(m);
  if (hasAnnotationSets()) getAnnotationSets().transform(m);
  return 1;
}

pageMemC<metaTreePtrT> m3dAsmC::collectPartNodes() {
  pageMemC<metaTreePtrT> nodes;
  forEachNestedDocument(*this, [&nodes](m3dDocumentC& d, int32_t) {
    if (d.isPart()) nodes.add(d.getNode());
  });
  return nodes;
}

pageMemC<metaTreePtrT> m3dAsmC::collectDocumentNodes() {
  pageMemC<metaTreePtrT> nodes;
  if (!getNode()) return nodes;
  // The assembly itself comes first, ahead of the nested documents. The pointers refer to nodes
  // still in the tree and give the caller no ownership.
  nodes.add(getNode());
  forEachNestedDocument(*this, [&nodes](m3dDocumentC& d, int32_t) { nodes.add(d.getNode()); });
  return nodes;
}

void m3dAsmC::collectCosmeticSketches(const matrixC4x4<double>& view, metaObjectC& target) {
  if (!getNode() || !target.isValid()) return;
  const mzComStringC sketchKey = m3dAnnotationCosSketchC::keyName();
  const m3dMembersC members = getMembers();
  const int32_t n = members.getCount();
  for (int32_t i = 0; i < n; ++i) {
    const m3dMemberC member = members.getMember(i);
    const matrixC4x4<double> placement = member.getMatrix();
    // Marks where this member's sketches will begin. With 2 sketches already in the target and 3
    // added by the member, the loop below places indices 2 to 4. This relies on new sketches being
    // appended behind the old ones, which are already in assembly coordinates.
    const int32_t start = target.countChildrenWithKey(sketchKey);
    // The view expressed in the member document's coordinates.
    matrixC4x4<double> inverse;
    // With a member placed at x 10, a view whose origin is at x 15 has its origin at x 5 for the
    // member.
    placement.invertRigid(inverse);
    member.getDocument().collectCosmeticSketches(inverse * view, target);
    // What the member added is placed into the assembly's coordinates.
    pageMemC<metaTreePtrT> sketches;
    metaObjKeyContainerC(target.getNode(), 0).getAll(sketchKey, sketches);
    for (int32_t j = start; j < sketches.count(); ++j) {
      m3dAnnotationCosSketchC sketch(sketches[j], 0);
      // Nested assemblies have applied their inner placements by now, so a sketch two levels down
      // ends up with outer * inner * own matrix.
      sketch.setMatrix(placement * sketch.getMatrix());
    }
  }
}

void m3dAsmC::collectAxes(const matrixC4x4<double>& view, pageMemC<m3dFeatAxisS>& axes, int32_t keepAll) {
  if (!getNode()) return;
  const m3dMembersC members = getMembers();
  const int32_t n = members.getCount();
  for (int32_t i = 0; i < n; ++i) {
    const m3dMemberC member = members.getMember(i);
    const matrixC4x4<double> placement = member.getMatrix();
    const int32_t start = axes.count();
    matrixC4x4<double> inverse;
    placement.invertRigid(inverse);
    member.getDocument().collectAxes(inverse * view, axes, keepAll);
    // Places the axes this member added, in the same way as the sketches above; earlier entries
    // must keep their positions in the list, or they would be placed again.
    for (int32_t j = start; j < axes.count(); ++j) {
      m3dFeatAxisS& axis = axes[j];
      axis.start = placement.mapPoint(axis.start);
      axis.end = placement.mapPoint(axis.end);
    }
  }
}

void m3dAsmC::convertUnitBase(double newUnitBase, bool recurse) {
  if (newUnitBase == 0 || !getNode()) return;
  m3dAsmDocPrefsC prefs = getAsmPreferences();
  double old = prefs.getUnitBase();
  // An unset unit base counts as 1, which also keeps the factor below from being 0.
  if (old == 0) old = 1;
  if (newUnitBase != old) {
    // Length times unit base stays the same: going from base 1 to 10 gives factor 0.1, and a
    // length of 50 becomes 5. The false leaves out the geometry representations, which convert
    // themselves next and would otherwise be scaled twice.
    scaleOwnContent(old / newUnitBase, false);
    if (hasGeomRepresentations()) getGeomRepresentations().convertUnitBase(newUnitBase, true);
    prefs.setUnitBase(newUnitBase);
  }
  // Reached even when this assembly already has the new base, since nested documents keep unit
  // bases of their own.
  if (!recurse) return;
  // Each nested document converts its own content once (a part with its tools); the walk reaches
  // the documents of nested assemblies itself.
  forEachNestedDocument(*this, [newUnitBase](m3dDocumentC& d, int32_t) { d.convertUnitBase(newUnitBase, d.isPart()); });
}

// The assembly has nothing of its own to expand, so without recurse this does nothing; the three
// passes below work alike.
void m3dAsmC::expandPatterns(bool recurse) {
  if (recurse) forEachPartDocument(*this, [](m3dDocumentC& d) { d.expandPatterns(true); });
}

void m3dAsmC::expandBodyCopies(bool recurse) {
  if (recurse) forEachPartDocument(*this, [](m3dDocumentC& d) { d.expandBodyCopies(true); });
}

void m3dAsmC::expandSweepCopies(bool recurse) {
  if (recurse) forEachPartDocument(*this, [](m3dDocumentC& d) { d.expandSweepCopies(true); });
}

void m3dAsmC::expandDrafts(bool recurse) {
  if (recurse) forEachPartDocument(*this, [](m3dDocumentC& d) { d.expandDrafts(true); });
}

// The same node as getAsmAttributes, created when missing, seen through the general document view.
m3dDocAttrC m3dAsmC::getAttributes() { return m3dDocAttrC(getAsmAttributes().getNode(), 0); }

m3dDocPrefsC m3dAsmC::getPreferences() { return m3dDocPrefsC(getAsmPreferences().getNode(), 0); }

// ---- own content -------------------------------------------------------------------------------

m3dMembersC m3dAsmC::getMembers() const { return m3dMembersC(getNode(), 0); }

m3dMatesC m3dAsmC::getMates() { return m3dMatesC(nodeView(*this).getOrCreateChild(m3dMatesC::keyName()), 0); }

m3dAsmAttrC m3dAsmC::getAsmAttributes() {
  return m3dAsmAttrC(nodeView(*this).getOrCreateChild(m3dAsmAttrC::keyName()), 0);
}

m3dAsmDocPrefsC m3dAsmC::getAsmPreferences() {
  return m3dAsmDocPrefsC(nodeView(*this).getOrCreateChild(m3dAsmDocPrefsC::keyName()), 0);
}

pageMemC<mzComStringC> m3dAsmC::getDocumentNamePrefixes() {
  pageMemC<mzComStringC> names;
  // Returns before getAsmAttributes, which would otherwise be asked to create a child without a
  // node to hold it.
  if (!getNode()) return names;
  getAsmAttributes().getDocumentNamePrefix().getAll(names);
  return names;
}

void m3dAsmC::scaleOwnContent(double factor, bool withGeomReps) {
  if (factor == 1.0 || !getNode()) return;
  const m3dMembersC members = getMembers();
  const int32_t n = members.getCount();
  // Moves the members' origins but does not scale what they hold: convertUnitBase lets the nested
  // documents convert themselves, each with its own old base.
  for (int32_t i = 0; i < n; ++i) members.getMember(i).scaleTranslation(factor);
  getMates().scaleChildren(factor, mzComStringC());
  if (hasConnections()) getConnections().scale(factor);
  if (hasBoundingBox()) getBoundingBox().scale(factor);
  if (hasAnnotationSets()) getAnnotationSets().scale(factor);
  if (withGeomReps && hasGeomRepresentations()) getGeomRepresentations().scale(factor);
}

// Counts the removals at all levels: one negative part here and two in a nested assembly give 3. A
// nested assembly stays in place even when its last member is removed.
int32_t m3dAsmC::removeNegativeMembers() {
  if (!isAssembly()) return 0;
  const m3dMembersC members = getMembers();
  int32_t removed = 0;
  // Backwards, so that removing a member does not move the ones still to visit.
  for (int32_t i = members.getCount() - 1; i >= 0; --i) {
    m3dMemberC member = members.getMember(i);
    if (metaTreePtrT assembly = member.findChild(m3dAsmC::keyName()))
      removed += m3dAsmC(assembly, 0).removeNegativeMembers();
    if (metaTreePtrT part = member.findChild(m3dPartC::keyName())) {
      if (m3dPartC(part, 0).isNegative()) {
        // The node goes when member leaves scope at the end of this pass, so part must not be used
        // after that.
        member.detach(1);  // released with the view
        ++removed;
      }
    }
  }
  return removed;
}

bool m3dAsmC::isAssembly() const { return nodeView(*this).isKey(keyName()); }

// ---- the member list ---------------------------------------------------------------------------

m3dAsmC m3dMembersC::getAssembly() const { return m3dAsmC(getNode(), 0); }

// Hands the factor to the members' own scale, unlike scaleOwnContent, which changes their
// translations alone.
int32_t m3dMembersC::scale(double factor) {
  scaleChildren(factor, m3dMemberC::keyName());
  return 1;
}

int32_t m3dMembersC::transformPlacements(const matrixC4x4<double>& m) {
  for (int32_t i = 0; i < getCount(); ++i) getMember(i).transformPlacement(m);
  return 1;
}
