/*
 * Passes scaling and numbering down the tree of hatches. Each level wraps its child nodes in
 * short-lived views and hands the call on, so all state stays in the nodes. Scaling ends at the
 * pattern lines and the loops' own shapes, while numbering takes the other branch, through the
 * references to the figure items.
 */
#include "KorvMetaApi/model2d/m2dhatch.h"

#include "KorvMetaApi/metaread/metaleaf.h"

void m2dHatchShapeC::setHatchIndex(int32_t index) {
  const metaTreePtrT child = getOrCreateChild("HATCHIDX");
  // Without a child node there is nothing to write to, and the index is dropped silently.
  if (child) metaObjIntC(child, 0).set(index);
}

m2dShapeBaseC m2dHatchLoopRefListEntryC::getShape() {
  metaObjectRefC reference(getNode(), 0);
  return m2dShapeBaseC(reference.getTarget(), 0);
}

void m2dHatchLoopRefListC::setHatchIndex(int32_t index) {
  const metaObjectC list(getNode(), 0);
  for (int32_t i = 0; i < list.getChildCount(); ++i) {
    m2dHatchLoopRefListEntryC entry(list.getChildAt(i), 0);
    const m2dShapeBaseC shape = entry.getShape();
    // An entry whose reference does not resolve is skipped; the others still get the index.
    if (shape.isValid()) m2dHatchShapeC(shape.getNode(), 0).setHatchIndex(index);
  }
}

m2dHatchLoopShapeListC m2dHatchLoopShapeListC::createDetached(int owned) {
  // This view takes the node with flag 0, so the returned view's owned flag alone settles who
  // releases it.
  const metaObjectC created(keyName(), 0);
  return m2dHatchLoopShapeListC(created.getNode(), owned);
}

m2dHatchLoopShapeListC m2dHatchLoopC::getGeometry() {
  return m2dHatchLoopShapeListC(getOrCreateChild(m2dHatchLoopShapeListC::keyName()), 0);
}

m2dHatchLoopRefListC m2dHatchLoopC::getShapeRefs() {
  return m2dHatchLoopRefListC(getOrCreateChild(m2dHatchLoopRefListC::keyName()), 0);
}

void m2dHatchLoopC::scaleGeometry(double factor) { getGeometry().scaleShapes(factor); }

void m2dHatchLoopC::setHatchIndex(int32_t index) { getShapeRefs().setHatchIndex(index); }

void m2dHatchLoopsC::scale(double factor) {
  const metaObjectC loops(getNode(), 0);
  for (int32_t i = 0; i < loops.getChildCount(); ++i) m2dHatchLoopC(loops.getChildAt(i), 0).scaleGeometry(factor);
}

void m2dHatchLoopsC::setHatchIndex(int32_t index) {
  const metaObjectC loops(getNode(), 0);
  for (int32_t i = 0; i < loops.getChildCount(); ++i) m2dHatchLoopC(loops.getChildAt(i), 0).setHatchIndex(index);
}

void m2dHatchLinesC::scale(double factor) {
  // Counts through the keyed container, whereas the loops and hatches walk all children by
  // position.
  for (int32_t i = 0; i < countLines(); ++i) getLine(i).scale(factor);
}

m2dHatchLinesC m2dHatchC::getHatchLines() { return m2dHatchLinesC(getOrCreateChild(m2dHatchLinesC::keyName()), 0); }

m2dHatchLoopsC m2dHatchC::getHatchLoops() { return m2dHatchLoopsC(getOrCreateChild(m2dHatchLoopsC::keyName()), 0); }

void m2dHatchC::scale(double factor) {
  // Both getters create what is missing, so scaling a hatch without lines or loops adds empty
  // nodes to it.
  getHatchLines().scale(factor);
  getHatchLoops().scale(factor);
}

void m2dHatchC::setHatchIndex(int32_t index) { getHatchLoops().setHatchIndex(index); }

void m2dHatchesC::scale(double factor) {
  const metaObjectC hatches(getNode(), 0);
  for (int32_t i = 0; i < hatches.getChildCount(); ++i) m2dHatchC(hatches.getChildAt(i), 0).scale(factor);
}

int32_t m2dHatchesC::assignHatchIndices() {
  const metaObjectC hatches(getNode(), 0);
  int32_t numbered = 0;
  // The counter is both the position and the number written: three hatches get 0, 1 and 2, and the
  // loop ends with 3, the count returned.
  for (; numbered < hatches.getChildCount(); ++numbered) m2dHatchC(hatches.getChildAt(numbered), 0).setHatchIndex(numbered);
  return numbered;
}
