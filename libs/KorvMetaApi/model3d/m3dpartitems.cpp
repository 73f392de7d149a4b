/*
 * Looks up, renames and rewrites the features in a part's lists, where a feature is a tree node
 * and refers to others by the text of their NAME child. Small helpers read and write raw child
 * values, and the collection methods search and rename on top of them. The free m3dFeat functions
 * replace a feature by its alternate history, split or re-base two-sided bodies and cut long
 * sweeps into pairs; the member forms at the end forward to them. Because references are plain
 * names, a rewrite must give copies names of their own and redirect their users in step.
 */
#include "KorvMetaApi/model3d/m3dpartitems.h"

#include <cmath>
#include <map>
#include <vector>

#include "KorvMetaApi/metaread/metaleaf.h"
#include "KorvMetaApi/model3d/m3ddetail.h"

META_REGISTER_HELPER(m3dPartItemsC, m3dGeomOpBaseC, "m3dGeomOpBaseC")

namespace {

using strings = std::vector<mzComStringC>;

mzComStringC str(const char* text) { return mzComStringC(text, -1); }

// ---- raw node values (read through the generic leaf views) -----------------------------------

mzComStringC readString(metaTreePtrT node, const char* key) {
  // Goes through getOrCreateChild, so asking for a missing key can leave an empty child behind.
  // Where the tree has to stay as it is, look the child up with findChild first, as typeOf does.
  metaObjectC view(node, 0);
  if (!view.isValid()) return mzComStringC();
  return metaObjStrC(view.getOrCreateChild(key), 0).get();
}

void writeString(metaTreePtrT node, const char* key, const mzComStringC& value) {
  metaObjectC view(node, 0);
  if (!view.isValid()) return;
  metaObjectC child(view.getOrCreateChild(key), 0);
  // A keyed set leaves a value of another kind alone: start from an empty child.
  child.removeAllChildren();
  metaObjStrC(child.getNode(), 0).set(value);
}

mzComStringC nameOf(metaTreePtrT node) { return readString(node, "NAME"); }

// A null node simply has no key. Callers rely on this and pass in the results of findByName or
// metaTreeGetParent without a check of their own.
bool hasKey(metaTreePtrT node, const char* key) { return node && metaObjectC(node, 0).isKey(str(key)); }

// The "TYP" key token; empty (and nothing created) when there is no "TYP".
mzComStringC typeOf(metaTreePtrT node) {
  metaObjectC view(node, 0);
  metaTreePtrT typ = view.findChild(str("TYP"));
  return typ ? metaObjKeyC(typ, 0).get() : mzComStringC();
}

void writeType(metaTreePtrT node, const char* type) {
  metaObjectC view(node, 0);
  metaObjectC child(view.getOrCreateChild("TYP"), 0);
  child.removeAllChildren();
  metaObjKeyC(child.getNode(), 0).set(str(type));
}

// "PARAM" read as a three-vector: (0, 0, 0) unless it holds exactly three values.
struct param3 {
  double v[3] = {0, 0, 0};
};

param3 readParam(metaTreePtrT node) {
  param3 p;
  metaObjectC view(node, 0);
  if (!view.isValid()) return p;
  metaObjListValContainerT<double> list(view.getOrCreateChild("PARAM"), 0);
  metaObjValueBufferC values;
  list.getValues(values);
  if (values.count() == 3)
    for (int i = 0; i < 3; ++i) p.v[i] = values.data[i];
  return p;
}

void writeParam(metaTreePtrT node, const param3& p) {
  metaObjectC view(node, 0);
  if (!view.isValid()) return;
  metaObjListValContainerT<double>(view.getOrCreateChild("PARAM"), 0).setValues(p.v, 3);
}

// 2 both directions, 1 reversed, 0 forward (exact comparisons).
int directionMode(const param3& p) { return p.v[2] == 1 ? 2 : (p.v[1] == 1 ? 1 : 0); }

matrixC4x4<double> readMatrix(metaTreePtrT node) {
  matrixC4x4<double> m;
  metaObjectC view(node, 0);
  if (!view.isValid()) return m;
  int32_t ok = 0;
  metaObjMatrix4x4C(view.getOrCreateChild("MAT"), 0).getMatrix(m, ok);
  return m;
}

void writeMatrix(metaTreePtrT node, const matrixC4x4<double>& m) {
  metaObjectC view(node, 0);
  if (!view.isValid()) return;
  metaObjMatrix4x4C(view.getOrCreateChild("MAT"), 0).setMatrix(m);
}

// Column-major product a x b, so b acts on a point first and a second. For example r[12], the x
// translation, is a[0]*b[12] + a[4]*b[13] + a[8]*b[14] + a[12]*b[15].
matrixC4x4<double> multiply(const matrixC4x4<double>& a, const matrixC4x4<double>& b) {
  matrixC4x4<double> r;
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += a[k * 4 + row] * b[c * 4 + k];
      r[c * 4 + row] = s;
    }
  return r;
}

// A sketch point has z = 0, so the third column m[8..10] drops out of the sum.
vectorC3d<double> placePoint(const matrixC4x4<double>& m, double x, double y) {
  return {m[0] * x + m[4] * y + m[12], m[1] * x + m[5] * y + m[13], m[2] * x + m[6] * y + m[14]};
}

// The alternate history node of a feature; null when it has none. Only the stored child counts: a
// pattern's resolved history is built on demand by the pattern and is not looked into here, so a
// lookup never resolves (or re-enters) a pattern.
metaTreePtrT historyOf(metaTreePtrT feature) {
  return feature ? metaObjectC(feature, 0).findChild(m3dFeatAlternateHistoryC::keyName()) : nullptr;
}

bool hasNonEmptyHistory(metaTreePtrT feature) {
  metaTreePtrT h = historyOf(feature);
  return h && metaTreeGetFirstChild(h) != nullptr;
}

// Depth-first search that also enters the alternate history of each child before moving on to the
// next one. The node found may therefore lie inside a history, and its parent need not be the
// collection passed in; use findDirectChildByName where that matters.
metaTreePtrT findByName(metaTreePtrT collection, const mzComStringC& name) {
  for (metaTreePtrT child = metaTreeGetFirstChild(collection); child; child = metaTreeGetNextSibling(child)) {
    if (nameOf(child) == name) return child;
    if (metaTreePtrT history = historyOf(child))
      if (metaTreePtrT found = findByName(history, name)) return found;
  }
  return nullptr;
}

// A direct child of the collection with the name; null when none.
metaTreePtrT findDirectChildByName(metaTreePtrT collection, const mzComStringC& name) {
  for (metaTreePtrT child = metaTreeGetFirstChild(collection); child; child = metaTreeGetNextSibling(child))
    if (nameOf(child) == name) return child;
  return nullptr;
}

// Repeated names are kept as they come. findUsers and the reference counts in
// m3dFeatApplyAlternateHistory count one use per entry, so removing duplicates here would change
// their results.
strings usedNamesOf(metaTreePtrT feature) {
  pageMemC<mzComStringC> list;
  m3dFeatGenC(feature, 0).collectUsedNames(list);
  strings out;
  out.reserve(static_cast<size_t>(list.count()));
  for (int32_t i = 0; i < list.count(); ++i) out.push_back(list[i]);
  return out;
}

pageMemC<mzComStringC> toPage(const strings& names) {
  pageMemC<mzComStringC> out;
  for (const mzComStringC& n : names) out.add(n);
  return out;
}

// Places node before `before` (when given) or after `after` under parent; returns what was placed.
metaTreePtrT place(metaTreePtrT parent, metaTreePtrT node, metaTreePtrT before, metaTreePtrT after) {
  // The final 0 moves the node itself instead of a copy, as in insertFeature. Go on with the
  // returned node.
  return metaObjectC(parent, 0).insertChild(before, after, node, 0);
}

// Removes the node from its tree and releases it.
void removeNode(metaTreePtrT node) {
  if (!node) return;
  metaObjectC view(node, 0);
  view.detach(1);  // the view owns the unlinked node and releases it when it ends
}

// The name of the pattern's base feature ("FPBASEFEAT" / "NAME").
metaTreePtrT patternBaseNode(metaTreePtrT pattern) {
  return metaObjectC(pattern, 0).getOrCreateChild("FPBASEFEAT");
}

// A feature does not know its pattern, so the siblings are searched for a FEATPATTERN whose base
// name equals the feature's name. This works only while both names agree: look the pattern up
// before renaming either side.
metaTreePtrT findPatternOf(metaTreePtrT feature) {
  metaTreePtrT parent = metaTreeGetParent(feature);
  if (!parent) return nullptr;
  const mzComStringC name = nameOf(feature);
  for (metaTreePtrT child = metaTreeGetFirstChild(parent); child; child = metaTreeGetNextSibling(child))
    if (hasKey(child, "FEATPATTERN") && nameOf(patternBaseNode(child)) == name) return child;
  return nullptr;
}

// The sketch a body is built on ("USED", looked up in the body's collection); null when it is not
// found or is not a "SKETCH".
metaTreePtrT sketchOf(metaTreePtrT body) {
  metaTreePtrT parent = metaTreeGetParent(body);
  if (!parent) return nullptr;
  // The lookup starts from the body's parent list, so a body inside an alternate history finds
  // only sketches at or below that list.
  metaTreePtrT sketch = findByName(parent, readString(body, "USED"));
  return hasKey(sketch, "SKETCH") ? sketch : nullptr;
}

// The end points of the sketch's centre line in part coordinates; false without one.
bool centerLine3d(metaTreePtrT sketch, vectorC3d<double>& p, vectorC3d<double>& q) {
  metaTreePtrT center = metaObjectC(sketch, 0).findChild(str("CENTER"));
  if (!center) return false;
  metaObjListPoint2dContainerC points(center, 0);
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int32_t ok0 = 0, ok1 = 0;
  points.getPoint(0, x0, y0, ok0);
  points.getPoint(1, x1, y1, ok1);
  const matrixC4x4<double> m = readMatrix(sketch);
  p = placePoint(m, x0, y0);
  q = placePoint(m, x1, y1);
  return true;
}

// The rotation by `degrees` about the axis through p with direction q - p (right-handed):
// T(p) x Rot x T(-p). The identity for a degenerate axis.
matrixC4x4<double> rotationAbout(const vectorC3d<double>& p, const vectorC3d<double>& q, double degrees) {
  matrixC4x4<double> r;
  double ux = q.x - p.x, uy = q.y - p.y, uz = q.z - p.z;
  const double len = std::sqrt(ux * ux + uy * uy + uz * uz);
  // Written as a negated test so that a NaN length also ends here, before the divisions below.
  if (!(len > 0)) return r;
  ux /= len;
  uy /= len;
  uz /= len;
  // Worked example for the matrix below: 90 degrees about the z direction through p = (1, 0, 0)
  // gives c = 0, s = 1, t = 1, hence r[0] = 0, r[1] = 1, r[4] = -1, r[5] = 0. The translation
  // becomes r[12] = 1 - 0 = 1 and r[13] = 0 - 1 = -1, so p maps to (0 + 1, 1 - 1, 0), which is p
  // again.
  const double a = degrees * M_PI / 180.0;
  const double c = std::cos(a), s = std::sin(a), t = 1 - c;
  // Column-major: element [col * 4 + row].
  r[0] = t * ux * ux + c;
  r[1] = t * ux * uy + s * uz;
  r[2] = t * ux * uz - s * uy;
  r[4] = t * ux * uy - s * uz;
  r[5] = t * uy * uy + c;
  r[6] = t * uy * uz + s * ux;
  r[8] = t * ux * uz + s * uy;
  r[9] = t * uy * uz - s * ux;
  r[10] = t * uz * uz + c;
  // Translation p - R p, so that p stays where it is.
  r[12] = p.x - (r[0] * p.x + r[4] * p.y + r[8] * p.z);
  r[13] = p.y - (r[1] * p.x + r[5] * p.y + r[9] * p.z);
  r[14] = p.z - (r[2] * p.x + r[6] * p.y + r[10] * p.z);
  return r;
}

// A new free absolute plane: "NAME", "TYP" "ABS_PLANE" and "MAT".
metaTreePtrT newAbsPlane(const mzComStringC& name, const matrixC4x4<double>& m) {
  metaObjectC plane(str("PLANE"), 0);
  writeString(plane.getNode(), "NAME", name);
  writeType(plane.getNode(), "ABS_PLANE");
  writeMatrix(plane.getNode(), m);
  return plane.getNode();
}

// Puts the sketch on the named plane: "SKETCHON" made anew with only a "PLANE" reference.
void placeSketchOnPlane(metaTreePtrT sketch, const mzComStringC& planeName) {
  metaObjectC view(sketch, 0);
  // Dropping the whole child also drops a FACE reference in it. From then on the sketch follows
  // the plane alone, and m3dFeatApplyAlternateHistory no longer redirects it when a face's feature
  // is replaced.
  view.removeChild(str("SKETCHON"));
  metaObjectC on(view.getOrCreateChild("SKETCHON"), 0);
  writeString(on.getNode(), "PLANE", planeName);
}

// The copy lands directly behind the original and still carries the same NAME and references.
// Until the caller renames it, a lookup by that name finds the original, because it comes first.
metaTreePtrT copyAfter(metaTreePtrT node) {
  metaTreePtrT copy = metaObjectC(node, 0).copyNode(1);
  return place(metaTreeGetParent(node), copy, nullptr, node);
}

}  // namespace

// ---- collections -------------------------------------------------------------------------------

int32_t m3dFeatureBaseCollectionC::scale(double factor) {
  scaleChildren(factor, mzComStringC());
  return 1;
}

int32_t m3dFeatureBaseCollectionC::transform(const matrixC4x4<double>& m) {
  transformChildren(m, mzComStringC());
  return 1;
}

m3dFeatGenC m3dFeatureBaseCollectionC::getFeature(int32_t index) const {
  return m3dFeatGenC(metaObjListContainerC::get(index), 0);
}

m3dFeatGenC m3dFeatureBaseCollectionC::findFeatureByName(const mzComStringC& name) const {
  return m3dFeatGenC(findByName(getNode(), name), 0);
}

m3dFeatGenC m3dFeatureBaseCollectionC::insertFeature(const m3dFeatGenC& feature, int copy, metaTreePtrT before,
                                                     metaTreePtrT after) {
  if (!getNode() || !feature.getNode()) return m3dFeatGenC();
  return m3dFeatGenC(metaObjListContainerC::insertChild(before, after, feature.getNode(), copy ? 1 : 0), 0);
}

// The name is written before the references, so by the time the children are asked to follow, the
// feature can already be found under newName; m3dFeatPatternC::renameReference needs that to
// resolve its copies. newName should be free in the collection, because lookups return the first
// match.
bool m3dFeatureBaseCollectionC::renameFeature(const mzComStringC& oldName, const mzComStringC& newName) {
  metaTreePtrT feature = findByName(getNode(), oldName);
  if (!feature) return false;
  writeString(feature, "NAME", newName);
  renameReference(oldName, newName);
  m3dPartDetailLevelC lod = m3dDetailLevelOfPartAbove(metaObjectC(getNode(), 0).findAncestorWithKey(str("PART")));
  if (lod.isValid()) lod.replaceExcludedFeature(oldName, strings{newName});
  return true;
}

bool m3dFeatureBaseCollectionC::appendSuffixToNames(const mzComStringC& suffix) {
  metaTreePtrT first = metaTreeGetFirstChild(getNode());
  if (!first) return false;
  for (metaTreePtrT child = first; child; child = metaTreeGetNextSibling(child)) {
    // Goes through renameFeature and not a plain write, so that siblings follow: with suffix "_X",
    // a sketch S1 becomes S1_X, the body B1 that uses it is pointed at S1_X, and B1 is then
    // renamed to B1_X in its own turn.
    const mzComStringC name = nameOf(child);
    renameFeature(name, name + suffix);
  }
  return true;
}

// Asks the direct children only. What lies below them is up to their own renameReference; a
// pattern, for instance, passes the call on to its resolved copies.
int32_t m3dFeatureBaseCollectionC::renameReference(const mzComStringC& oldName, const mzComStringC& newName) {
  int32_t total = 0;
  for (metaTreePtrT child = metaTreeGetFirstChild(getNode()); child; child = metaTreeGetNextSibling(child))
    total += m3dFeatGenC(child, 0).renameReference(oldName, newName);
  return total;
}

// A child that uses the name twice is listed twice. m3dFeatSplitSymmetric depends on this to
// notice a body that refers to its sketch more than once.
pageMemC<mzComStringC> m3dFeatureBaseCollectionC::findUsers(const mzComStringC& name) const {
  pageMemC<mzComStringC> users;
  for (metaTreePtrT child = metaTreeGetFirstChild(getNode()); child; child = metaTreeGetNextSibling(child)) {
    const strings used = usedNamesOf(child);
    for (const mzComStringC& u : used)
      if (u == name) users.add(nameOf(child));
  }
  return users;
}

pageMemC<mzComStringC> m3dFeatureBaseCollectionC::getUsedNames(const mzComStringC& featureName,
                                                               bool topLevelOnly) const {
  metaTreePtrT feature = findByName(getNode(), featureName);
  if (!feature) return pageMemC<mzComStringC>();
  strings names = usedNamesOf(feature);
  if (topLevelOnly) {
    for (size_t i = 0; i < names.size();) {
      // A listed name without a feature behind it uses nothing, so it stays and removes nothing.
      metaTreePtrT item = findByName(getNode(), names[i]);
      const strings inner = item ? usedNamesOf(item) : strings();
      size_t removedUpToHere = 0;
      strings kept;
      for (size_t k = 0; k < names.size(); ++k) {
        bool usedByItem = false;
        for (const mzComStringC& u : inner) usedByItem = usedByItem || u == names[k];
        if (usedByItem) {
          if (k <= i) ++removedUpToHere;
        } else {
          kept.push_back(names[k]);
        }
      }
      names.swap(kept);
      // Steps to the entry after the current one, less the entries dropped at or before it. With
      // names [P1, S1] where S1 uses P1: at i = 1 P1 is dropped, the list is [S1] and i becomes 1
      // + 1 - 1 = 1, which ends the loop. At most i + 1 entries can be dropped up to here, so the
      // unsigned index cannot wrap.
      i = i + 1 - removedUpToHere;
    }
  }
  return toPage(names);
}

void m3dFeatureBaseCollectionC::swapBaseAndCutFeatures() {
  for (int32_t i = 0; i < metaObjListContainerC::count(); ++i) {
    metaTreePtrT child = metaObjListContainerC::get(i);
    // The tests form one else-if chain so that a BASE just turned into a CUT is not turned
    // straight back. The history of a BASE or CUT child is left alone; only children with other
    // keys have theirs swapped.
    metaObjectC view(child, 0);
    if (view.isKey(str("BASE"))) {
      view.setKeyName(str("CUT"));
    } else if (view.isKey(str("CUT"))) {
      view.setKeyName(str("BASE"));
    } else if (metaTreePtrT history = historyOf(child)) {
      m3dFeatAlternateHistoryC(history, 0).swapBaseAndCutFeatures();
    }
  }
}

// ---- part items --------------------------------------------------------------------------------

m3dFeatGenC m3dPartItemsC::findFeatureByKey(const mzComStringC& key) const {
  for (metaTreePtrT child = metaTreeGetFirstChild(getNode()); child; child = metaTreeGetNextSibling(child))
    if (metaObjectC(child, 0).isKey(key)) return m3dFeatGenC(child, 0);
  return m3dFeatGenC();
}

// Visits the extrude and rotate bodies of the list and hands the selected ones to
// m3dFeatSplitSymmetric, which turns down those that are not two-sided. A copy made for a drafted
// body is visited next, but it is one-sided by then and so is not split again.
bool m3dPartItemsC::copyBodies(unsigned mode) {
  bool any = false;
  for (metaTreePtrT child = metaTreeGetFirstChild(getNode()); child;) {
    // Copies go behind the body, planes before its sketch: walk on from the body itself.
    metaTreePtrT current = child;
    if (hasKey(current, "BASE") || hasKey(current, "CUT")) {
      const mzComStringC type = typeOf(current);
      const bool extrude = type == str("EXTRUDE");
      const bool rotate = type == str("ROTATE");
      if (extrude || rotate) {
        bool drafted = false;
        if (extrude) {
          metaTreePtrT angle = metaObjectC(current, 0).findChild(str("EXTDFTANGLE"));
          drafted = angle && metaObjDoubleC(angle, 0).get() != 0.0;
        }
        // The bits add up: mode 10 (2 + 8) takes drafted extrudes and all rotates but leaves an
        // extrude without draft alone, while bit 1 takes both kinds whatever the draft.
        const bool selected = (mode & copyAllBodies) || ((mode & copyExtrudes) && extrude) ||
                              ((mode & copyRotates) && rotate) || ((mode & copyDraftedExtrudes) && drafted);
        if (selected && m3dFeatSplitSymmetric(m3dFeatGenC(current, 0))) any = true;
      }
    }
    child = metaTreeGetNextSibling(current);
  }
  return any;
}

bool m3dPartItemsC::expandPatterns() {
  bool found = false;
  for (int32_t i = metaObjListContainerC::count() - 1; i >= 0; --i) {
    // expand() can change the length of the list, so the index is checked against the current
    // count before it is used.
    if (i >= metaObjListContainerC::count()) continue;
    metaTreePtrT child = metaObjListContainerC::get(i);
    if (!hasKey(child, "FEATPATTERN")) continue;
    found = true;
    m3dFeatPatternC(child, 0).expand();
  }
  return found;
}

bool m3dPartItemsC::splitSweeps() {
  bool any = false;
  // Runs backwards because the new sweeps are inserted behind the one being split: they land at
  // indices already passed, and the lower indices still to come do not shift.
  for (int32_t i = metaObjListContainerC::count() - 1; i >= 0; --i) {
    metaTreePtrT child = metaObjListContainerC::get(i);
    if (hasKey(child, "SWEEP") && m3dFeatSplitSections(m3dFeatGenC(child, 0))) any = true;
  }
  return any;
}

// ---- the feature side --------------------------------------------------------------------------

m3dFeatureBaseCollectionC m3dFeatGetParentCollection(const m3dFeatGenC& feature) {
  return m3dFeatureBaseCollectionC(metaTreeGetParent(feature.getNode()), 0);
}

m3dFeatGenC m3dFeatFindPatternOfFeature(const m3dFeatGenC& feature) {
  return m3dFeatGenC(findPatternOf(feature.getNode()), 0);
}

// Moves the history's features in front of the feature, points the pattern and the sketch faces at
// the last of them, then removes the feature and whatever loses its last user. References are
// redirected before uses are counted, so that the counts describe the new state.
int32_t m3dFeatApplyAlternateHistory(const m3dFeatGenC& feature) {
  metaTreePtrT f = feature.getNode();
  metaTreePtrT parent = metaTreeGetParent(f);
  // An empty history replaces the feature by nothing: that would only delete it.
  if (!parent || !hasNonEmptyHistory(f)) return 0;
  const mzComStringC n = nameOf(f);
  m3dFeatAlternateHistoryC history(historyOf(f), 0);
  // Makes the names distinct before they enter the parent list: a history item Cut of feature E1
  // becomes Cut_ALT_E1, and references within the history follow.
  history.appendSuffixToNames(str("_ALT_") + n);

  // The last history feature stands in for the replaced one wherever it was referred to. The check
  // for an empty history above guarantees that there is one.
  metaTreePtrT last = nullptr;
  for (metaTreePtrT c = metaTreeGetFirstChild(history.getNode()); c; c = metaTreeGetNextSibling(c)) last = c;
  const mzComStringC lastName = nameOf(last);

  if (metaTreePtrT pattern = findPatternOf(f)) writeString(patternBaseNode(pattern), "NAME", lastName);

  for (metaTreePtrT c = metaTreeGetFirstChild(parent); c; c = metaTreeGetNextSibling(c)) {
    if (!hasKey(c, "SKETCH")) continue;
    metaTreePtrT on = metaObjectC(c, 0).findChild(str("SKETCHON"));
    metaTreePtrT face = on ? metaObjectC(on, 0).findChild(str("FACE")) : nullptr;
    if (face && nameOf(face) == n) writeString(face, "NAME", lastName);  // point and direction stay
  }

  strings moved;
  // The nodes are gathered first because place() unlinks each one from the history, and a sibling
  // walk would then continue in the parent list. Placing them one by one before f keeps their
  // order.
  std::vector<metaTreePtrT> nodes;
  for (metaTreePtrT c = metaTreeGetFirstChild(history.getNode()); c; c = metaTreeGetNextSibling(c)) {
    moved.push_back(nameOf(c));
    nodes.push_back(c);
  }
  for (metaTreePtrT c : nodes) place(parent, c, f, nullptr);

  // Reference counts over the collection: solid features count once for themselves, every item
  // once for each use.
  std::map<mzComStringC, strings> uses;
  std::map<mzComStringC, int32_t> count;
  // Counted after the move and while f is still in the list, so a sketch that a moved feature also
  // uses keeps a count above zero when the uses of f are taken away.
  for (metaTreePtrT g = metaTreeGetFirstChild(parent); g; g = metaTreeGetNextSibling(g)) {
    const mzComStringC name = nameOf(g);
    uses[name] = usedNamesOf(g);
    const int32_t op = m3dFeatGenC(g, 0).getBooleanOperation();
    // The 1 for itself keeps a solid feature in the list even when its last user goes, because
    // dropped uses can bring its count down to 1 but not to 0. Only helper items such as sketches
    // and planes can reach 0.
    count[name] = (op == 0 || op == 1) ? 1 : 0;
  }
  for (const auto& entry : uses)
    for (const mzComStringC& u : entry.second) ++count[u];

  // Worklist starting from the replaced feature. If E1 lists S1 and P1, and S1 lists P1, the
  // counts start at S1 = 1 and P1 = 2. Taking away E1 brings S1 to 0 and P1 to 1; taking away S1
  // then brings P1 to 0, and the list becomes E1, S1, P1.
  strings work{n}, remove;
  for (size_t w = 0; w < work.size(); ++w) {
    // Taken as a copy, because push_back below may move the contents of work.
    const mzComStringC m = work[w];
    remove.push_back(m);
    const auto it = uses.find(m);
    if (it == uses.end()) continue;
    for (const mzComStringC& u : it->second)
      if (--count[u] == 0) work.push_back(u);
  }

  m3dPartDetailLevelC lod = m3dDetailLevelOfPartAbove(metaObjectC(parent, 0).findAncestorWithKey(str("PART")));
  if (lod.isValid()) lod.replaceExcludedFeature(n, moved);

  // Goes from the end, so in the example P1 leaves first and E1 last. Names are looked up among
  // direct children only, so an item of the same name inside another feature's history stays; a
  // name that is not found is skipped by removeNode.
  for (auto it = remove.rbegin(); it != remove.rend(); ++it) removeNode(findDirectChildByName(parent, *it));
  return 1;
}

// Works in one of two ways. An extrusion with a draft angle becomes two one-sided bodies, each on
// its own sketch; other bodies stay single, with the sketch moved to one end and the distance or
// angle doubled. The checks that can return false all come before the first change to a name,
// matrix or parameter.
bool m3dFeatSplitSymmetric(const m3dFeatGenC& body) {
  metaTreePtrT b = body.getNode();
  metaTreePtrT parent = metaTreeGetParent(b);
  if (!b || !hasKey(parent, "ITEMS")) return false;
  param3 p = readParam(b);
  if (directionMode(p) != 2) return false;
  const mzComStringC type = typeOf(b);
  const bool extrude = type == str("EXTRUDE"), rotate = type == str("ROTATE");
  if (!extrude && !rotate) return false;
  metaTreePtrT sketch = sketchOf(b);
  if (!sketch) return false;
  const mzComStringC bodyName = nameOf(b);
  const mzComStringC sketchName = nameOf(sketch);
  const mzComStringC copySuffix = str("_CPY");

  metaTreePtrT angle = metaObjectC(b, 0).findChild(str("EXTDFTANGLE"));
  const double draft = angle ? metaObjDoubleC(angle, 0).get() : 0.0;
  if (extrude && draft != 0.0) {  // a NaN counts as a draft angle
    // With E1 on sketch S1 and values (10, 0, 1), the result is E1 with (10, 0, 0) on S1 and
    // E1_CPY with (10, 1, 0) on S1_CPY: the same distance, once forward and once reversed.
    metaTreePtrT sketchCopy = copyAfter(sketch);
    metaTreePtrT bodyCopy = copyAfter(b);
    writeString(sketchCopy, "NAME", sketchName + copySuffix);
    writeString(bodyCopy, "NAME", bodyName + copySuffix);
    writeString(bodyCopy, "USED", sketchName + copySuffix);
    const double d = p.v[0];
    writeParam(b, param3{{d, 0, 0}});
    writeParam(bodyCopy, param3{{d, 1, 0}});
    // A pattern names a single base feature, so the copied half needs a copied pattern, or it
    // would appear at the base position only. The lookup still works here because b keeps its
    // name.
    if (metaTreePtrT pattern = findPatternOf(b)) {
      const mzComStringC patternName = nameOf(pattern);
      metaTreePtrT patternCopy = copyAfter(pattern);
      writeString(patternCopy, "NAME", patternName + copySuffix);
      writeString(patternBaseNode(patternCopy), "NAME", bodyName + copySuffix);
    }
    return true;
  }

  // Re-basing moves the sketch; when other features are built on it too, the body gets a copy of
  // its own so that they stay where they are.
  bool shared = false;
  {
    const pageMemC<mzComStringC> users = m3dFeatureBaseCollectionC(parent, 0).findUsers(sketchName);
    for (int32_t i = 0; i < users.count(); ++i) shared = shared || users[i] != bodyName;
    int32_t byBody = 0;
    for (int32_t i = 0; i < users.count(); ++i) byBody += users[i] == bodyName ? 1 : 0;
    // A second use by the body itself also counts as sharing: that other reference keeps the
    // unmoved sketch.
    shared = shared || byBody > 1;
  }

  matrixC4x4<double> m = readMatrix(sketch);
  if (extrude) {
    // m[8..10] is the sketch normal and m[12..14] its origin. With d = 5 and a normal along z, an
    // origin at z = 0 moves to z = -5 and the length becomes 10, which covers -5 to 5 as before.
    const double d = p.v[0];
    m[12] -= d * m[8];
    m[13] -= d * m[9];
    m[14] -= d * m[10];
    p = param3{{2 * d, 0, 0}};
  } else {
    vectorC3d<double> a, q;
    if (!centerLine3d(sketch, a, q)) return false;
    const double degrees = p.v[0];
    // The rotation is given in part coordinates, so it multiplies from the left and acts after the
    // sketch's own matrix. For 30 degrees the sketch turns by +30 and the body sweeps 60 reversed,
    // back over the same range to -30.
    m = multiply(rotationAbout(a, q, degrees), m);
    p = param3{{2 * degrees, 1, 0}};
  }

  if (shared) {
    metaTreePtrT own = copyAfter(sketch);
    writeString(own, "NAME", sketchName + copySuffix);
    writeString(b, "USED", sketchName + copySuffix);
    sketch = own;
  }
  // Built from the name of the sketch now in use, which keeps the two apart: an unshared S1 gets
  // the plane S1_CPY, while a shared one gets the sketch S1_CPY and the plane S1_CPY_CPY.
  const mzComStringC planeName = nameOf(sketch) + copySuffix;
  // The plane goes in front of the sketch that refers to it, and both get the same matrix, so
  // sketch and plane agree.
  place(parent, newAbsPlane(planeName, m), sketch, nullptr);
  writeMatrix(sketch, m);
  placeSketchOnPlane(sketch, planeName);
  writeParam(b, p);
  return true;
}

bool m3dFeatSplitSections(const m3dFeatGenC& sweep) {
  metaTreePtrT w = sweep.getNode();
  if (!w || !metaTreeGetParent(w)) return false;  // the copies need a list to go into
  metaObjListStrContainerC list(metaObjectC(w, 0).getOrCreateChild("SWEEPSKLIST"), 0);
  pageMemC<mzComStringC> sections;
  list.getAll(sections);
  const int32_t k = sections.count();
  if (k <= 2) return false;
  const mzComStringC name = nameOf(w);
  auto writePair = [](metaTreePtrT node, const mzComStringC& a, const mzComStringC& b) {
    metaObjListStrContainerC l(metaObjectC(node, 0).getOrCreateChild("SWEEPSKLIST"), 0);
    pageMemC<mzComStringC> pair;
    pair.add(a);
    pair.add(b);
    l.assign(pair);
  };
  // The copies are made from the original before its list is cut.
  metaTreePtrT previous = w;
  // With W over sections A, B, C, D (k = 4), the copies are W1_CPY with B, C and W2_CPY with C, D,
  // while W keeps A, B. Neighbours share a section, so the chain stays closed. Inserting each copy
  // behind the previous one keeps the list in path order.
  for (int32_t i = 1; i <= k - 2; ++i) {
    metaTreePtrT copy = metaObjectC(w, 0).copyNode(1);
    copy = place(metaTreeGetParent(w), copy, nullptr, previous);
    writeString(copy, "NAME", name + mzComStringC::number(static_cast<unsigned>(i), 10) + str("_CPY"));
    writePair(copy, sections[i], sections[i + 1]);
    previous = copy;
  }
  writePair(w, sections[0], sections[1]);
  return true;
}

// ---- member forms ------------------------------------------------------------------------------

m3dFeatureBaseCollectionC m3dFeatGenC::getParentCollection() const { return m3dFeatGetParentCollection(*this); }
m3dFeatGenC m3dFeatGenC::findPatternOfFeature() const { return m3dFeatFindPatternOfFeature(*this); }
int32_t m3dFeatGenC::applyAlternateHistory() { return m3dFeatApplyAlternateHistory(*this); }
bool m3dFeatBodyC::splitSymmetric() { return m3dFeatSplitSymmetric(*this); }
bool m3dFeatSweepC::splitSections() { return m3dFeatSplitSections(*this); }
