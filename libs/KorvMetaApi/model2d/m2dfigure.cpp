/*
 * Gives typed access to the parts of a 2D document: shapes, texts, dimensions, connection points
 * and the insert point. Values are kept in keyed child nodes and not in the views, and small
 * helpers read, write or scale them. Scaling and transforming run from a list to its entries and
 * from there to the child nodes. Many getters create the child they ask for, so presence has to be
 * tested before reading. The filter at the end removes items from a shape list by their
 * classification text.
 */
#include "KorvMetaApi/model2d/m2dfigure.h"

#include "KorvMetaApi/metaread/metaleaf.h"
#include "KorvMetaApi/metaread/metareference.h"
#include "KorvMetaApi/model3d/mextattr.h"

namespace {

// A non-owning plain view of a node, for keyed access from views with several metaObjectC parts.
metaObjectC plain(metaTreePtrT node) { return metaObjectC(node, 0); }

// The double held by the keyed child, created when missing; 0 when it holds none.
double readDouble(metaTreePtrT owner, const char* key) {
  // Reading can add the child, so a has-test made after a read no longer tells whether the value
  // was there before.
  const metaTreePtrT child = plain(owner).getOrCreateChild(key);
  return child ? metaObjDoubleC(child, 0).get() : 0.0;
}

void writeDouble(metaTreePtrT owner, const char* key, double value) {
  const metaTreePtrT child = plain(owner).getOrCreateChild(key);
  if (child) metaObjDoubleC(child, 0).set(value);
}

// Multiplies the double of the keyed child by the factor when the child exists.
void scaleDoubleIfPresent(metaTreePtrT owner, const char* key, double factor) {
  // Uses findChild, so scaling does not give the owner a size it never had.
  const metaTreePtrT child = plain(owner).findChild(mzComStringC(key, -1));
  if (!child) return;
  metaObjDoubleC value(child, 0);
  value.set(value.get() * factor);
}

mzComStringC readString(metaTreePtrT owner, const char* key) {
  const metaTreePtrT child = plain(owner).getOrCreateChild(key);
  // A missing child therefore reads as an empty string, which callers cannot tell from a stored
  // empty text.
  return child ? metaObjStrC(child, 0).get() : mzComStringC();
}

// Multiplies every value of the list node by the factor.
void scaleValuesOf(metaTreePtrT list, double factor) {
  // The null test lets callers pass the result of findChild directly.
  if (list) metaObjListValContainerT<double>(list, 0).scaleValues(factor);
}

}  // namespace

// ---- figure items ----------------------------------------------------------------------------------

mExtAttrListC m2dShapeBaseC::getExtAttrList() { return mExtAttrListC(getOrCreateChild(mExtAttrListC::keyName()), 0); }

bool m2dShapeBaseC::hasExtAttrList() const { return hasChild(mExtAttrListC::keyName()); }

// Three steps: a "SHAPEATTR" entry answers from its own child, other items from a named extended
// attribute, and items with neither give an empty string. The node's key decides, not the C++ type
// of the view, because the filter below looks at every item as m2dShapeBaseC.
mzComStringC m2dShapeBaseC::getClassification() {
  if (isKey(m2dShapeAttrC::keyName())) return m2dShapeAttrC(getNode(), 0).getClassification();
  // Tested first so that asking for a classification does not create an empty attribute list.
  if (hasExtAttrList()) {
    mExtAttrBaseC attribute = getExtAttrList().findByName(mzComStringC("BRX_CLASSIFICATION", -1));
    if (attribute.isValid()) return attribute.getValueString();
  }
  return mzComStringC();
}

mzComStringC m2dShapeBaseC::getGroup() { return readString(getNode(), "GROUP"); }

void m2dShapeBaseC::setGroup(const mzComStringC& text) {
  const metaTreePtrT child = getOrCreateChild("GROUP");
  if (child) metaObjStrC(child, 0).set(text);
}

void m2dShapeBaseC::setGroupFlag(bool grouped) { setGroup(mzComStringC(grouped ? "YES" : "NO", -1)); }

// Only the exact text "YES" counts; "NO", an empty text or anything else means not grouped.
bool m2dShapeBaseC::isGroup() { return getGroup() == mzComStringC("YES", -1); }

// The result is a view that owns nothing, and an empty one when no reference node can be had, so
// callers should test its node before use.
m2dShapeBaseC m2dShapeBaseC::getShapeRef() {
  const metaTreePtrT ref = getOrCreateChild(metaObjectRefC::keyName());
  if (!ref) return m2dShapeBaseC();
  metaObjectRefC reference(ref, 0);
  return m2dShapeBaseC(reference.getTarget(), 0);
}

void m2dShapeBaseC::setShapeRef(metaTreePtrT target) {
  const metaTreePtrT ref = getOrCreateChild(metaObjectRefC::keyName());
  if (ref) metaObjectRefC(ref, 0).setTarget(target);
}

int32_t m2dShapeAttrC::getShapeType() {
  const metaTreePtrT child = getOrCreateChild("SHAPETYP");
  // The fallback 0 is not the toggle value 2, so mergeCollinearLines treats such an entry as the
  // end of a section.
  return child ? metaObjIntC(child, 0).get() : 0;
}

mzComStringC m2dShapeAttrC::getClassification() { return readString(getNode(), "CLASSIFICATION"); }

bool m2dShapeAttrC::isShapeAttr() const { return hasName() && isKey(keyName()); }

// ---- texts ------------------------------------------------------------------------------------------

double m2dTextC::getHeight() { return readDouble(getNode(), "HEIGHT"); }
void m2dTextC::setHeight(double height) { writeDouble(getNode(), "HEIGHT", height); }
double m2dTextC::getTextBH() { return readDouble(getNode(), "TEXTBH"); }
void m2dTextC::setTextBH(double value) { writeDouble(getNode(), "TEXTBH", value); }

mObjPoint2dC m2dTextC::getPosition() { return mObjPoint2dC(plain(getNode()).getOrCreateChild("POINT"), 0); }

// Scales the two text sizes and the position; the result is 1 in every case and says nothing about
// whether the position was readable.
int32_t m2dTextC::scale(double factor) {
  setTextBH(getTextBH() * factor);
  setHeight(getHeight() * factor);
  mObjPoint2dC position = getPosition();
  int32_t ok = 0;
  const vectorC2d p = position.getPoint(ok);  // (0, 0) unless it holds exactly two values
  // Written even if the point could not be read, which leaves such a text at (0, 0).
  position.setPoint(vectorC2d{p.x * factor, p.y * factor});
  return 1;
}

// Only the position goes through the matrix; "HEIGHT" and "TEXTBH" keep their values even if the
// matrix enlarges.
int32_t m2dTextC::transform(const double m[9]) {
  getPosition().transform(m);
  return 1;
}

// ---- dimensions -------------------------------------------------------------------------------------

mObjPoint2dC m2dDimRefC::getPoint() { return mObjPoint2dC(getOrCreateChild("POINT"), 0); }
double m2dDimRefC::getRadius() { return readDouble(getNode(), "DIMRAD"); }
void m2dDimRefC::setRadius(double radius) { writeDouble(getNode(), "DIMRAD", radius); }
// Has to be asked before getRadius, which creates "DIMRAD" and would make this true.
bool m2dDimRefC::hasRadius() const { return hasChild(mzComStringC("DIMRAD", -1)); }

mObjPoint2dC m2dDimBaseC::getPoint() { return mObjPoint2dC(getOrCreateChild("POINT"), 0); }
bool m2dDimBaseC::hasPoint() const { return hasChild(mzComStringC("POINT", -1)); }
double m2dDimBaseC::getArrowSize() { return readDouble(getNode(), "DIMARSZ"); }
void m2dDimBaseC::setArrowSize(double size) { writeDouble(getNode(), "DIMARSZ", size); }
bool m2dDimBaseC::hasArrowSize() const { return hasChild(mzComStringC("DIMARSZ", -1)); }
double m2dDimBaseC::getFontSize() { return readDouble(getNode(), "DIMFNTSZ"); }
void m2dDimBaseC::setFontSize(double size) { writeDouble(getNode(), "DIMFNTSZ", size); }
bool m2dDimBaseC::hasFontSize() const { return hasChild(mzComStringC("DIMFNTSZ", -1)); }
m2dDimRefsC m2dDimBaseC::getDimRefs() { return m2dDimRefsC(getOrCreateChild(m2dDimRefsC::keyName()), 0); }
m2dExplodedDimsC m2dDimBaseC::getExplodedDims() {
  return m2dExplodedDimsC(getOrCreateChild(m2dExplodedDimsC::keyName()), 0);
}

int32_t m2dDimBaseC::scale(double factor) {
  metaForward(this, &m2dDimBaseC::scale, factor);
  const metaTreePtrT node = getNode();
  // Arrow and font size are lengths in document units too, so they follow the factor; dimensions
  // without them stay without them.
  scaleDoubleIfPresent(node, "DIMARSZ", factor);
  scaleDoubleIfPresent(node, "DIMFNTSZ", factor);
  // The dimension's own point is scaled only if present, whereas the references below get a
  // "POINT" when it is missing.
  scaleValuesOf(findChild(mzComStringC("POINT", -1)), factor);
  m2dDimRefsC refs = getDimRefs();
  for (int32_t i = 0; i < refs.countDimRefs(); ++i) {
    m2dDimRefC ref = refs.getDimRef(i);
    scaleValuesOf(ref.getOrCreateChild("POINT"), factor);
    scaleDoubleIfPresent(ref.getNode(), "DIMRAD", factor);
  }
  // This list belongs to the dimension itself; the document's list of the same key is scaled by
  // the document, so neither is scaled twice.
  getExplodedDims().scaleShapes(factor);
  return 1;
}

// Moves the dimension's point, the points of its references and its exploded shapes; arrow size,
// font size and "DIMRAD" are left as they are.
int32_t m2dDimBaseC::transform(const double m[9]) {
  metaForward(this, &m2dDimBaseC::transform, m);
  getPoint().transform(m);
  m2dDimRefsC refs = getDimRefs();
  for (int32_t i = 0; i < refs.countDimRefs(); ++i) refs.getDimRef(i).getPoint().transform(m);
  getExplodedDims().transformShapes(m);
  return 1;
}

// An empty list also gives 1, so the result is no count of scaled dimensions.
int32_t m2dDimsC::scaleDims(double factor) {
  for (int32_t i = 0; i < countDims(); ++i) getDim(i).scale(factor);
  return 1;
}

int32_t m2dDimsC::transformDims(const double m[9]) {
  for (int32_t i = 0; i < countDims(); ++i) getDim(i).transform(m);
  return 1;
}

m2dDimsC m2dDocumentC::getDims() { return m2dDimsC(plain(getNode()).getOrCreateChild(m2dDimsC::keyName()), 0); }

m2dExplodedDimsC m2dDocumentC::getExplodedDims() {
  return m2dExplodedDimsC(plain(getNode()).getOrCreateChild(m2dExplodedDimsC::keyName()), 0);
}

// ---- connection and insert points -------------------------------------------------------------------

mObjPoint3dC m2dConnPointC::getPosition() { return mObjPoint3dC(getOrCreateChild(mObjPoint3dC::keyName()), 0); }
mObjVec3dC m2dConnPointC::getDirection() { return mObjVec3dC(getOrCreateChild(mObjVec3dC::keyName()), 0); }

int32_t m2dConnPointC::scale(double factor) {
  // The direction is left out, as it states where the point faces and not a place in document
  // units.
  getPosition().scaleValues(factor);
  return 1;
}

int32_t m2dConnPointC::transform(const matrixC4x4<double>& m) {
  getPosition().transform(m);
  mObjVec3dC direction = getDirection();
  vectorC3d<double> v;
  int32_t ok = 0;
  direction.getPoint(v, ok);
  // The matrix is stored by columns, and only its upper 3x3 part is applied: a direction must not
  // shift with the translation in m[12] to m[14]. With a quarter turn about z (m[1] = 1, m[4] =
  // -1, m[0] = m[5] = 0), (1,0,0) becomes (0,1,0). The length is not normalised afterwards.
  const vectorC3d<double> turned{m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
                                 m[2] * v.x + m[6] * v.y + m[10] * v.z};
  direction.setPoint(turned);
  return 1;
}

int32_t m2dConnectionsC::scale(double factor) {
  for (int32_t i = 0; i < countConnPoints(); ++i) getConnPoint(i).scale(factor);
  return 1;
}

int32_t m2dConnectionsC::transform(const matrixC4x4<double>& m) {
  for (int32_t i = 0; i < countConnPoints(); ++i) getConnPoint(i).transform(m);
  return 1;
}

mObjPoint2dC m2dInsertPointC::getPoint() { return mObjPoint2dC(getOrCreateChild("POINT"), 0); }

void m2dInsertPointC::scale(double factor) { getPoint().scaleValues(factor); }

// ---- classification filter --------------------------------------------------------------------------

void m2dFilterByClassification(mBaseShapes2dC& shapes, const mzComStringC& filter) {
  // The filter is split at commas, so "A,B" gives the tokens A and B.
  pageMemC<mzComStringC> tokens;
  const mzComStringC separator(",", -1);
  mzComStringC rest = filter;
  while (!rest.isEmpty()) {
    const int cut = rest.indexOf(separator, 0, true);
    const mzComStringC token = cut < 0 ? rest : rest.left(cut);
    rest = cut < 0 ? mzComStringC() : rest.mid(cut + 1);
    // An empty token ends the splitting: "A,,B" gives only A, and a leading comma gives no token
    // at all.
    if (token.isEmpty()) break;
    tokens.add(token);
  }
  // Runs backwards because detaching an item moves the later ones down by one; the indices still
  // to come stay valid.
  for (int32_t i = shapes.metaObjListContainerC::count() - 1; i >= 0; --i) {
    m2dShapeBaseC item(shapes.metaObjListContainerC::get(i), 0);
    const mzComStringC classification = item.getClassification();
    bool keep = false;
    if (tokens.isEmpty()) {
      // Without tokens the meaning turns round: only items that have no classification stay.
      keep = classification.isEmpty();
    } else {
      // One matching token is enough, and it may be just a part of the text: the token "AB" keeps
      // an item classified "XABY". Unclassified items match no token and are removed.
      for (int32_t t = 0; t < tokens.count() && !keep; ++t) keep = classification.contains(tokens[t], true);
    }
    if (!keep) item.detach(1);  // released with the view
  }
}
