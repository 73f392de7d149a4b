#include "KorvMetaApi/model3d/m3dmirror.h"

#include <cmath>

#include "KorvMetaApi/metaread/metaleaf.h"
#include "KorvMetaApi/metaread/metatree.h"
#include "KorvMetaApi/model3d/m3dfeatutil.h"
#include "KorvMetaApi/model3d/m3dpartitems.h"
#include "KorvMetaApi/model3d/m3dplane.h"
#include "KorvMetaApi/model3d/m3dsketch.h"

namespace {

// The string of an existing child, empty when the child or its value is missing.
mzComStringC peekString(metaTreePtrT node, const char* key) {
  const metaTreePtrT child = metaObjectC(node, 0).findChild(mzComStringC(key));
  return child ? metaObjStrC(child, 0).get() : mzComStringC();
}

void writeString(metaTreePtrT node, const char* key, const mzComStringC& value) {
  metaObjectC view(node, 0);
  if (const metaTreePtrT child = view.getOrCreateChild(key)) metaObjStrC(child, 0).set(value);
}

// Depth-first, as the collection's own lookup: the first child named `name`, else the first match
// in that child's alternate history. Reads without creating anything, so that a resolution that
// gives up leaves the tree as it was; an empty name names no feature.
metaTreePtrT findByName(metaTreePtrT collection, const mzComStringC& name) {
  if (name.length() == 0) return nullptr;
  for (metaTreePtrT child = metaTreeGetFirstChild(collection); child; child = metaTreeGetNextSibling(child)) {
    if (peekString(child, "NAME") == name) return child;
    if (const metaTreePtrT history = metaObjectC(child, 0).findChild(mzComStringC("HISTORY")))
      if (const metaTreePtrT found = findByName(history, name)) return found;
  }
  return nullptr;
}

// The feature named by the feature's "USED" in its own collection (no node when none).
metaTreePtrT findSketchOf(metaTreePtrT feature) {
  const metaTreePtrT owner = metaTreeGetParent(feature);
  return owner ? findByName(owner, peekString(feature, "USED")) : nullptr;
}

// A free copy placed at the end of the collection; the view of the placed node.
metaTreePtrT appendFree(m3dFeatureBaseCollectionC& collection, metaTreePtrT copy) {
  const metaTreePtrT placed = collection.insertFeature(m3dFeatGenC(copy, 0), 0, nullptr, nullptr).getNode();
  if (!placed) metaTreeReleaseNode(copy);
  return placed;
}

}  // namespace

// ---- plane helpers ------------------------------------------------------------------------------

matrixC4x4<double> reflectionMatrix(const vectorC3d<double>& p, const vectorC3d<double>& n) {
  const double nv[3] = {n.x, n.y, n.z};
  matrixC4x4<double> r;
  for (int col = 0; col < 3; ++col)
    for (int row = 0; row < 3; ++row) r[col * 4 + row] = (row == col ? 1.0 : 0.0) - 2.0 * nv[row] * nv[col];
  return r.setTranslation(n * (2.0 * p.dot(n)));
}

double planeDistance(const vectorC3d<double>& p, const vectorC3d<double>& n, const vectorC3d<double>& q) {
  return std::fabs((q - p).dot(n));
}

vectorC3d<double> projectOntoPlane(const vectorC3d<double>& p, const vectorC3d<double>& n, const vectorC3d<double>& q) {
  return q - n * (q - p).dot(n);
}

// ---- views --------------------------------------------------------------------------------------

mzComStringC m3dFeatMirrorBaseFeatC::getName() {
  const metaTreePtrT node = getOrCreateChild("NAME");
  return node ? metaObjStrC(node, 0).get() : mzComStringC();
}

mzComStringC m3dFeatMirrorBaseFeatC::peekName() const { return peekString(getNode(), "NAME"); }

mzComStringC m3dFeatGenC::getMirrorPlaneName() const { return peekString(getNode(), "MIRRORPLANENAME"); }

m3dFeatMirrorBaseFeatsC m3dFeatGenC::getMirrorBaseFeats() {
  return m3dFeatMirrorBaseFeatsC(getOrCreateChild(m3dFeatMirrorBaseFeatsC::keyName()), 0);
}

int32_t m3dFeatGenC::hasPlane() const { return hasChild(mzComStringC("PLANE")) ? 1 : 0; }

m3dFeatGenC m3dFeatureBaseCollectionC::appendNewFeature(const mzComStringC& key) {
  if (!getNode()) return m3dFeatGenC();
  return m3dFeatGenC(metaObjectC(getNode(), 0).createChild(key), 0);
}

// ---- resolution ---------------------------------------------------------------------------------

bool m3dFeatGenC::resolveMirror() {
  m3dFeatureBaseCollectionC collection = getParentCollection();
  if (!collection.isValid()) return false;
  const metaTreePtrT planeNode = findByName(collection.getNode(), getMirrorPlaneName());
  if (!planeNode) return false;

  // Every base feature and its sketch is found before anything changes.
  struct BaseS {
    metaTreePtrT feature;
    metaTreePtrT sketch;
  };
  pageMemC<BaseS> bases;
  if (const metaTreePtrT refs = findChild(m3dFeatMirrorBaseFeatsC::keyName())) {
    const m3dFeatMirrorBaseFeatsC list(refs, 0);
    for (int32_t i = 0; i < list.count(); ++i) {
      const metaTreePtrT feature = findByName(collection.getNode(), list.get(i).peekName());
      if (!feature) return false;
      const metaTreePtrT sketch = findSketchOf(feature);
      if (!sketch) return false;
      bases.add(BaseS{feature, sketch});
    }
  }

  const matrixC4x4<double> mq = m3dChildMatrix(planeNode);
  const matrixC4x4<double> r = reflectionMatrix(mq.getTranslation(), mq.getZAxis());
  const mzComStringC suffix =
      mzComStringC("_MIOP") + mzComStringC::number(static_cast<unsigned>(collection.getFeatureCount()), 10);

  for (int32_t i = 0; i < bases.count(); ++i) {
    const BaseS base = bases[i];
    // The sketch, and the plane it lies on.
    m3dSketchC sketch(metaObjectC(base.sketch, 0).copyNode(1), 0);
    writeString(sketch.getNode(), "NAME", peekString(base.sketch, "NAME") + suffix);
    sketch.transform(r);
    const metaTreePtrT on = metaObjectC(base.sketch, 0).findChild(mzComStringC("SKETCHON"));
    if (on && m3dSketchOnC(on, 0).hasPlane()) {
      const metaTreePtrT plane = findByName(collection.getNode(), m3dSketchOnC(on, 0).getPlaneName());
      m3dPlaneC mirrored(collection.appendNewFeature(m3dPlaneC::keyName()).getNode(), 0);
      mirrored.setMatrix(m3dChildMatrix(plane));
      mirrored.transform(r);
      mirrored.setName(peekString(plane, "NAME") + suffix);
      metaObjectC copyView(sketch.getNode(), 0);
      copyView.removeChild(mzComStringC("SKETCHON"));
      m3dSketchOnC(copyView.getOrCreateChild("SKETCHON"), 0).setPlaneName(mirrored.getName());
    }
    const mzComStringC sketchName = peekString(sketch.getNode(), "NAME");
    appendFree(collection, sketch.getNode());

    // The feature, built from the mirrored sketch.
    m3dFeatBodyC body(metaObjectC(base.feature, 0).copyNode(1), 0);
    body.transform(r);
    body.setName(peekString(base.feature, "NAME") + suffix);
    body.setUsed(sketchName);
    appendFree(collection, body.getNode());
  }

  // The mirror feature goes; this view is left without a node rather than with a dead one.
  const metaTreePtrT self = getNode();
  const bool owned = isOwned();
  metaObjectC(self, 0).detach(0);
  setNode(nullptr, 0);  // releases the node when this view owned it
  if (!owned) metaTreeReleaseNode(self);
  return true;
}
