/*
 * Resolves the links between parametric annotations, attachments, attributes and their instances,
 * which are stored as integer positions in the document's lists. A definition holds a list of
 * instance positions, and an instance holds the single position of its definition; both directions
 * go through getDocument() to turn a position into a view. Lookups from an instance or annotation
 * to its holders scan the document instead. The two sides of a link are written separately, so
 * code that adds an instance has to keep the definition's list and the instance's own reference in
 * step.
 */
#include "KorvMetaApi/modelparam/m3dparamrefs.h"

#include "KorvMetaApi/metaread/metaleaf.h"
#include "KorvMetaApi/modelparam/m3dparamdocument.h"
#include "KorvMetaApi/modelparam/m3dparamlookup.h"

namespace {

using m3dparamlookup::holdersOf;

}  // namespace

// ---- reference lists ---------------------------------------------------------------------------

int32_t m3dParamReferenceListC::getReference(int32_t index, bool* exists) const {
  // Cleared before the lookup, so the early return for a missing entry already reports false.
  if (exists) *exists = false;
  const metaTreePtrT node = index == -1 ? getLast() : metaObjListContainerC::get(index);
  if (!node) return 0;
  if (exists) *exists = true;
  // The entry counts as existing from here on: one without a number gives 0 with exists true, and
  // callers then resolve position 0.
  if (!metaTreeHoldsNumber(node)) return 0;
  int32_t ok = 0;
  // Truncation makes an entry of 7.8 name position 7. A number the conversion rejects leaves ok at
  // 0 and is read as 0, again with exists true.
  const int32_t value = metaNumberToInt32(metaTreeReadNumber(node), ok);
  return ok ? value : 0;
}

// The single value is handed over as an array of length one. Nothing here compares it with the
// entries already present or with the size of the document list, so a repeated append is passed on
// as it is.
bool m3dParamReferenceListC::append(int32_t reference) {
  if (!isValid()) return false;
  appendValues(&reference, 1);
  return true;
}

// ---- annotations -------------------------------------------------------------------------------

m3dParamAnnotationInstanceReferencesC m3dParamAnnotationC::getInstanceReferences() {
  return m3dParamAnnotationInstanceReferencesC(getOrCreateChild(m3dParamAnnotationInstanceReferencesC::keyName()), 0);
}

int32_t m3dParamAnnotationC::getInstanceCount() { return getInstanceReferences().count(); }

// Two steps: index selects an entry of the reference list, and the number in that entry selects
// the instance in the document. With the entries 7, 3, 9, index 1 gives the document's annotation
// instance 3, and index -1 gives instance 9.
m3dParamAnnotationInstanceC m3dParamAnnotationC::getInstance(int32_t index) {
  bool exists = false;
  const int32_t position = getInstanceReferences().getReference(index, &exists);
  // The exists flag is needed because a missing entry also reads 0; without the test an index past
  // the end would return the document's instance 0.
  return exists ? getDocument().getAnnotationInstance(position) : m3dParamAnnotationInstanceC();
}

// Extends only the annotation's list; the instance's own "PANNOREF" is not written. The position
// must be final, so the instance has to be in the document list before its reference is added, as
// moveInstances does in m3dparamshared.cpp.
int32_t m3dParamAnnotationC::addInstanceReference(int32_t reference) {
  return getInstanceReferences().append(reference) ? 1 : 0;
}

// Linear search that compares the two reference numbers, not the contents of the location or the
// vector. It relies on equal locations and vectors being shared through one position; two equal
// locations stored at positions 2 and 5 count as different here.
int32_t m3dParamAnnotationC::findInstanceByReferences(int32_t locationRef, int32_t featureVectorRef) {
  for (int32_t i = 0; i < getInstanceCount(); ++i) {
    m3dParamAnnotationInstanceC instance = getInstance(i);
    // An entry that does not resolve would read 0 for both references and so match a search for 0
    // and 0.
    if (!instance.isValid()) continue;
    const int32_t location = instance.getLocationRef();
    const int32_t vector = instance.getFeatureVectorRef();
    // Returns the document position held in the entry, not the index i: with the entries 7, 3, 9
    // and a match at i = 1 the result is 3. moveInstances writes this value straight into another
    // owner's reference list.
    if (location == locationRef && vector == featureVectorRef) return getInstanceReferences().getReference(i);
  }
  return -1;
}

int32_t m3dParamAnnotationC::getRuntimeClassRef(bool* found) { return m3dParamReadInt(*this, "PRCCREF", found); }

m3dParamRuntimeClassC m3dParamAnnotationC::getRuntimeClass() {
  return getDocument().getRuntimeClass(getRuntimeClassRef());
}

int32_t m3dParamAnnotationC::getType(bool* found) { return m3dParamReadInt(*this, "TYPE", found); }

// The link is stored on the feature's side, so the holders are found by searching the document's
// features for this annotation's position.
pageMemC<m3dParamFeatureC> m3dParamAnnotationC::getFeatures() {
  return holdersOf<m3dParamFeatureC>(*this, "PFEATS", "PANNOREFS", "PANNOS");
}

pageMemC<m3dParamModelC> m3dParamAnnotationC::getModels() {
  return holdersOf<m3dParamModelC>(*this, "PMODELS", "PANNOREFS", "PANNOS");
}

int32_t m3dParamAnnotationInstanceC::getAnnotationRef(bool* found) { return m3dParamReadInt(*this, "PANNOREF", found); }

m3dParamAnnotationC m3dParamAnnotationInstanceC::getAnnotation() {
  return getDocument().getAnnotation(getAnnotationRef());
}

// Follows "PANNOREF" on each call, so a change of the annotation's "TYPE" shows at once in its
// instances.
int32_t m3dParamAnnotationInstanceC::getAnnotationType() {
  m3dParamAnnotationC annotation = getAnnotation();
  return annotation.getType();
}

int32_t m3dParamAnnotationInstanceC::getFeatureVectorRef(bool* found) {
  return m3dParamReadInt(*this, "PFEATUREVECTORREF", found);
}

// Only the number on this instance changes. The vector it named before stays in the document,
// where other instances may still use it, and the new position is not checked here.
void m3dParamAnnotationInstanceC::setFeatureVectorRef(int32_t reference) {
  m3dParamWriteInt(*this, "PFEATUREVECTORREF", reference);
}

m3dParamFeatureVectorC m3dParamAnnotationInstanceC::getFeatureVector() {
  return getDocument().getFeatureVector(getFeatureVectorRef());
}

int32_t m3dParamAnnotationInstanceC::getLocationRef(bool* found) { return m3dParamReadInt(*this, "PLOCATIONREF", found); }

// Re-points this instance alone. placeAt in m3dparamshared.cpp calls it last, once the target
// location has been found or appended, so a failed placement leaves the old reference in force.
void m3dParamAnnotationInstanceC::setLocationRef(int32_t reference) { m3dParamWriteInt(*this, "PLOCATIONREF", reference); }

m3dParamLocationC m3dParamAnnotationInstanceC::getLocation() {
  return getDocument().getLocation(getLocationRef());
}

pageMemC<m3dParamFeatureInstanceC> m3dParamAnnotationInstanceC::getFeatureInstances() {
  return holdersOf<m3dParamFeatureInstanceC>(*this, "PFEATIS", "PANNOIREFS", "PANNOIS");
}

pageMemC<m3dParamModelInstanceC> m3dParamAnnotationInstanceC::getModelInstances() {
  return holdersOf<m3dParamModelInstanceC>(*this, "PMODELIS", "PANNOIREFS", "PANNOIS");
}

// ---- attachments -------------------------------------------------------------------------------

m3dParamAttachmentInstanceReferencesC m3dParamAttachmentC::getInstanceReferences() {
  return m3dParamAttachmentInstanceReferencesC(getOrCreateChild(m3dParamAttachmentInstanceReferencesC::keyName()), 0);
}

int32_t m3dParamAttachmentC::getInstanceCount() { return getInstanceReferences().count(); }

// Same two-step lookup as for annotations: the list entry gives a position, and exists keeps a
// missing entry from being taken for position 0.
m3dParamAttachmentInstanceC m3dParamAttachmentC::getInstance(int32_t index) {
  bool exists = false;
  const int32_t position = getInstanceReferences().getReference(index, &exists);
  return exists ? getDocument().getAttachmentInstance(position) : m3dParamAttachmentInstanceC();
}

int32_t m3dParamAttachmentC::addInstanceReference(int32_t reference) {
  return getInstanceReferences().append(reference) ? 1 : 0;
}

int32_t m3dParamAttachmentC::getModelRef(bool* found) { return m3dParamReadInt(*this, "PMODELREF", found); }

m3dParamModelC m3dParamAttachmentC::getModel() {
  return getDocument().getModel(getModelRef());
}

mzComStringC m3dParamAttachmentC::getIdent(bool* found) { return m3dParamReadString(*this, "IDENT", found); }

int32_t m3dParamAttachmentInstanceC::getAttachmentRef(bool* found) { return m3dParamReadInt(*this, "PATTACHREF", found); }

m3dParamAttachmentC m3dParamAttachmentInstanceC::getAttachment() {
  return getDocument().getAttachment(getAttachmentRef());
}

mzComStringC m3dParamAttachmentInstanceC::getAttachmentIdent() {
  m3dParamAttachmentC attachment = getAttachment();
  return attachment.getIdent();
}

// Searches the model instances' "PATTACHIREFS", since the attachment instance itself only refers
// to its attachment.
pageMemC<m3dParamModelInstanceC> m3dParamAttachmentInstanceC::getModelInstances() {
  return holdersOf<m3dParamModelInstanceC>(*this, "PMODELIS", "PATTACHIREFS", "PATTACHIS");
}

// ---- attributes --------------------------------------------------------------------------------

m3dParamAttributeInstanceReferencesC m3dParamAttributeC::getInstanceReferences() {
  return m3dParamAttributeInstanceReferencesC(getOrCreateChild(m3dParamAttributeInstanceReferencesC::keyName()), 0);
}

int32_t m3dParamAttributeC::getInstanceCount() { return getInstanceReferences().count(); }

m3dParamAttributeInstanceC m3dParamAttributeC::getInstance(int32_t index) {
  bool exists = false;
  const int32_t position = getInstanceReferences().getReference(index, &exists);
  return exists ? getDocument().getAttributeInstance(position) : m3dParamAttributeInstanceC();
}

int32_t m3dParamAttributeC::addInstanceReference(int32_t reference) {
  return getInstanceReferences().append(reference) ? 1 : 0;
}

// Compares the stored text, not a converted value, so "1" does not find an instance holding "1.0".
// With several equal instances the one earliest in the reference list wins, which need not be the
// earliest in the document.
m3dParamAttributeInstanceC m3dParamAttributeC::findInstanceByValue(const mzComStringC& text) {
  for (int32_t i = 0; i < getInstanceCount(); ++i) {
    m3dParamAttributeInstanceC instance = getInstance(i);
    if (instance.isValid() && instance.getValue() == text) return instance;
  }
  return m3dParamAttributeInstanceC();
}

int32_t m3dParamAttributeC::getModelRef(bool* found) { return m3dParamReadInt(*this, "PMODELREF", found); }

m3dParamModelC m3dParamAttributeC::getModel() {
  return getDocument().getModel(getModelRef());
}

int32_t m3dParamAttributeC::getType(bool* found) { return m3dParamReadInt(*this, "TYPE", found); }

// The paired types differ by 5. A value outside the four pairs, such as 4 or 9, makes all four
// tests false, so callers cannot treat the last test as an implied else.
bool m3dParamAttributeC::isType0Or5() {
  const int32_t type = getType();
  return type == 0 || type == 5;
}

bool m3dParamAttributeC::isType1Or6() {
  const int32_t type = getType();
  return type == 1 || type == 6;
}

bool m3dParamAttributeC::isType2Or7() {
  const int32_t type = getType();
  return type == 2 || type == 7;
}

bool m3dParamAttributeC::isType3Or8() {
  const int32_t type = getType();
  return type == 3 || type == 8;
}

int32_t m3dParamAttributeInstanceC::getAttributeRef(bool* found) {
  return m3dParamReadInt(*this, "PATTRIBUTEREF", found);
}

m3dParamAttributeC m3dParamAttributeInstanceC::getAttribute() {
  return getDocument().getAttribute(getAttributeRef());
}

mzComStringC m3dParamAttributeInstanceC::getAttributeName() {
  m3dParamAttributeC attribute = getAttribute();
  return attribute.getName();
}

int32_t m3dParamAttributeInstanceC::getAttributeType() {
  m3dParamAttributeC attribute = getAttribute();
  return attribute.getType();
}

// Each test resolves the attribute afresh and reads its "TYPE" there; the instance holds no type
// of its own.
bool m3dParamAttributeInstanceC::isAttributeType0Or5() { return getAttribute().isType0Or5(); }
bool m3dParamAttributeInstanceC::isAttributeType1Or6() { return getAttribute().isType1Or6(); }
bool m3dParamAttributeInstanceC::isAttributeType2Or7() { return getAttribute().isType2Or7(); }
bool m3dParamAttributeInstanceC::isAttributeType3Or8() { return getAttribute().isType3Or8(); }

mzComStringC m3dParamAttributeInstanceC::getValue(bool* found) { return m3dParamReadString(*this, "VALUE", found); }

void m3dParamAttributeInstanceC::setValue(const mzComStringC& value) { m3dParamWriteString(*this, "VALUE", value); }

// Goes through the integer conversion: "2" gives true, while the word "true" is no number and
// gives false.
bool m3dParamAttributeInstanceC::getValueAsBool() { return getValue().toInt() != 0; }

double m3dParamAttributeInstanceC::getValueAsDouble() { return getValue().toDouble(); }

int32_t m3dParamAttributeInstanceC::getValueAsLong() { return getValue().toInt(); }

// Unlike the other holder lookups, this one asks every model instance for its attribute instance
// under the attribute's name and compares nodes. A holder is therefore listed at most once, and
// one with a different instance of equal "VALUE" is left out.
pageMemC<m3dParamModelInstanceC> m3dParamAttributeInstanceC::getModelInstances() {
  pageMemC<m3dParamModelInstanceC> out;
  const metaTreePtrT node = getNode();
  // Needed for the comparison below: a holder lacking the attribute yields a null node, which
  // would equal a null node here and be listed wrongly.
  if (!node) return out;
  m3dParamAttributeC attribute = getAttribute();
  if (!attribute.isValid()) return out;  // without attribute no holder finds it by name
  const mzComStringC name = attribute.getName();
  m3dParamDocumentC doc = getDocument();
  const int32_t count = doc.getModelInstanceCount();
  for (int32_t i = 0; i < count; ++i) {
    m3dParamModelInstanceC holder = doc.getModelInstance(i);
    if (holder.getAttributeInstanceByName(name).getNode() == node) out.add(holder);
  }
  return out;
}
