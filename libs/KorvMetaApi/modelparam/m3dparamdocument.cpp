/*
 * Implements the parametric document as a set of lists under one tree node, where an entity's
 * position in its list is the reference that other entities store. A macro gives each list the
 * same accessors, built on listCount, listChild and listAppend, and the lookups walk the lists
 * from the front and return the first match. Positions must stay stable, so adding appends at the
 * end and refuses nodes that already have a parent. The preferences name the root model, from
 * which transform and getSelectedInstance start, while scale covers the whole location and feature
 * vector lists.
 */
#include "KorvMetaApi/modelparam/m3dparamdocument.h"

#include <cmath>

#include "KorvMetaApi/modelparam/m3dparamrefs.h"

META_REGISTER_HELPER(m3dParamDocumentC, m3dGeomOpBaseC, "m3dDocumentC")

bool matrixIsEqual(const matrixC4x4<double>& a, const matrixC4x4<double>& b, double tolerance) {
  // The test is a negated <= so that a NaN in either matrix makes them unequal; with a plain > it
  // would pass as equal. A difference of exactly tolerance is still equal.
  for (std::size_t i = 0; i < 16; ++i)
    if (!(std::fabs(a[i] - b[i]) <= tolerance)) return false;
  return true;
}

namespace {

// The document has two metaObjectC parts; its node is reached through the geometric one.
metaObjectC& nodeView(m3dParamDocumentC& doc) { return static_cast<m3dGeomOpBaseC&>(doc); }

// The bound is inclusive, and a NaN on either side compares as different.
bool withinTolerance(double a, double b) { return std::fabs(a - b) <= kParamTolerance; }

// Counts the children of the list without looking at their keys, as listChild does when it
// indexes, so valid positions run from 0 to count - 1. Reading the count creates a missing list.
int32_t listCount(metaObjectC& doc, const mzComStringC& key) {
  return doc.isValid() ? metaObjectC(doc.getOrCreateChild(key), 0).getChildCount() : 0;
}

metaTreePtrT listChild(metaObjectC& doc, const mzComStringC& key, int32_t index) {
  // A negative index gives no element here, unlike in the reference lists, where -1 means the last
  // entry.
  if (!doc.isValid() || index < 0) return nullptr;
  return metaObjectC(doc.getOrCreateChild(key), 0).getChildAt(index);
}

bool listAppend(metaObjectC& doc, const mzComStringC& key, const metaObjectVirtualDataBaseC& element) {
  const metaTreePtrT node = element.getNode();
  if (!doc.isValid() || !node) return false;
  // A node that sits in a tree already stays where it is: moving it would shift the positions that
  // other entities store for the list it came from.
  if (metaTreeGetParent(node)) return false;
  // The list is created only after the checks, so a refused element adds no empty list to the
  // document.
  metaObjectC list(doc.getOrCreateChild(key), 0);
  metaTreeDetach(node);  // out of a free chain, so that its siblings are not linked with it
  list.appendChild(node, 0);
  // The parent link shows whether the append worked. On failure the element's ownership flag stays
  // as it was, so an owning view remains responsible for the node.
  if (metaTreeGetParent(node) != list.getNode()) return false;
  // The list holds the node now: a view that owned it must not release it.
  const_cast<metaObjectVirtualDataBaseC&>(element).setOwned(false);
  return true;
}

}  // namespace

// ---- preferences -------------------------------------------------------------------------------

mzComStringC m3dParamDocumentPreferencesC::getRootModelName() { return m3dParamReadString(*this, "ROOTMODEL", nullptr); }

mzComStringC m3dParamDocumentPreferencesC::getSelectedInstanceName() {
  return m3dParamReadString(*this, "SELECTEDINSTANCE", nullptr);
}

void m3dParamDocumentPreferencesC::setRootModelName(const mzComStringC& name) {
  m3dParamWriteString(*this, "ROOTMODEL", name);
}

void m3dParamDocumentPreferencesC::setSelectedInstanceName(const mzComStringC& name) {
  m3dParamWriteString(*this, "SELECTEDINSTANCE", name);
}

// ---- the lists ---------------------------------------------------------------------------------

#define M3D_PARAM_DOCUMENT_LIST_IMPL(X, ListCls, ElementCls)                                          \
  ListCls m3dParamDocumentC::get##X##List() {                                                         \
    return ListCls(nodeView(*this).getOrCreateChild(ListCls::keyName()), 0);                          \
  }                                                                                                   \
  int32_t m3dParamDocumentC::get##X##Count() { return listCount(nodeView(*this), ListCls::keyName()); } \
  ElementCls m3dParamDocumentC::get##X(int32_t index) {                                               \
    return ElementCls(listChild(nodeView(*this), ListCls::keyName(), index), 0);                      \
  }                                                                                                   \
  bool m3dParamDocumentC::add##X(const ElementCls& element) {                                         \
    return listAppend(nodeView(*this), ListCls::keyName(), element);                                  \
  }

// Each line defines four members; for Model these are getModelList, getModelCount, getModel and
// addModel. After a successful addModel the new element's position is the former count, the number
// to store as a reference. An index outside the list gives a view without node.
M3D_PARAM_DOCUMENT_LIST_IMPL(Model, m3dParamModelsC, m3dParamModelC)
M3D_PARAM_DOCUMENT_LIST_IMPL(ModelInstance, m3dParamModelInstancesC, m3dParamModelInstanceC)
M3D_PARAM_DOCUMENT_LIST_IMPL(Feature, m3dParamFeaturesC, m3dParamFeatureC)
M3D_PARAM_DOCUMENT_LIST_IMPL(FeatureInstance, m3dParamFeatureInstancesC, m3dParamFeatureInstanceC)
M3D_PARAM_DOCUMENT_LIST_IMPL(FeatureVector, m3dParamFeatureVectorsC, m3dParamFeatureVectorC)
M3D_PARAM_DOCUMENT_LIST_IMPL(FeatureVectorDesc, m3dParamFeatureVectorDescsC, m3dParamFeatureVectorDescC)
M3D_PARAM_DOCUMENT_LIST_IMPL(Location, m3dParamLocationsC, m3dParamLocationC)
M3D_PARAM_DOCUMENT_LIST_IMPL(Annotation, m3dParamAnnotationsC, m3dParamAnnotationC)
M3D_PARAM_DOCUMENT_LIST_IMPL(AnnotationInstance, m3dParamAnnotationInstancesC, m3dParamAnnotationInstanceC)
M3D_PARAM_DOCUMENT_LIST_IMPL(Attribute, m3dParamAttributesC, m3dParamAttributeC)
M3D_PARAM_DOCUMENT_LIST_IMPL(AttributeInstance, m3dParamAttributeInstancesC, m3dParamAttributeInstanceC)
M3D_PARAM_DOCUMENT_LIST_IMPL(Attachment, m3dParamAttachmentsC, m3dParamAttachmentC)
M3D_PARAM_DOCUMENT_LIST_IMPL(AttachmentInstance, m3dParamAttachmentInstancesC, m3dParamAttachmentInstanceC)
M3D_PARAM_DOCUMENT_LIST_IMPL(Classification, m3dParamClassificationsC, m3dParamClassificationC)
M3D_PARAM_DOCUMENT_LIST_IMPL(ClassificationEntry, m3dParamClassificationEntriesC, m3dParamClassificationEntryC)
M3D_PARAM_DOCUMENT_LIST_IMPL(ClassificationEntryInstance, m3dParamClassificationEntryInstancesC,
                             m3dParamClassificationEntryInstanceC)
M3D_PARAM_DOCUMENT_LIST_IMPL(ClassificationValue, m3dParamClassificationValuesC, m3dParamClassificationValueC)
M3D_PARAM_DOCUMENT_LIST_IMPL(ClassificationValueInstance, m3dParamClassificationValueInstancesC,
                             m3dParamClassificationValueInstanceC)
M3D_PARAM_DOCUMENT_LIST_IMPL(RuntimeClass, m3dParamRuntimeClassesC, m3dParamRuntimeClassC)
M3D_PARAM_DOCUMENT_LIST_IMPL(RuntimeClassProperty, m3dParamRuntimeClassPropertiesC, m3dParamRuntimeClassPropertyC)

#undef M3D_PARAM_DOCUMENT_LIST_IMPL

// ---- lookups -----------------------------------------------------------------------------------

m3dParamClassificationC m3dParamDocumentC::getClassificationByName(const mzComStringC& name) {
  for (int32_t p = 0; p < getClassificationCount(); ++p) {
    m3dParamClassificationC classification = getClassification(p);
    if (classification.getName() == name) return classification;
  }
  return m3dParamClassificationC();
}

m3dParamModelC m3dParamDocumentC::getModelByName(const mzComStringC& name) {
  // An empty name gets no special treatment: it is compared like any other and would match a model
  // whose name is empty.
  for (int32_t p = 0; p < getModelCount(); ++p) {
    m3dParamModelC model = getModel(p);
    if (model.getName() == name) return model;
  }
  return m3dParamModelC();
}

m3dParamFeatureVectorDescC m3dParamDocumentC::getFeatureVectorDescByType(const mzComStringC& type) {
  for (int32_t p = 0; p < getFeatureVectorDescCount(); ++p) {
    m3dParamFeatureVectorDescC desc = getFeatureVectorDesc(p);
    if (m3dParamReadString(desc, "TYPE", nullptr) == type) return desc;
  }
  return m3dParamFeatureVectorDescC();
}

namespace {

// The feature vector's element lists, read without creating them: a missing list or element reads
// 0, (0, 0), (0, 0, 0) or "".
struct featureVectorElementsS {
  explicit featureVectorElementsS(const metaObjectC& vector)
      : longs(vector.findChild(mzComStringC("PLELS", -1)), 0),
        doubles(vector.findChild(mzComStringC("PDELS", -1)), 0),
        strings(vector.findChild(mzComStringC("PSELS", -1)), 0),
        vectors2d(vector.findChild(mzComStringC("PV2ELS", -1)), 0),
        vectors3d(vector.findChild(mzComStringC("PV3ELS", -1)), 0) {}

  static double number(metaTreePtrT node) { return node && metaTreeHoldsNumber(node) ? metaTreeReadNumber(node) : 0.0; }
  int32_t longAt(int32_t i) const {
    // The element arrives as a double, so the conversion can fail; a failed one counts as 0, like
    // a missing element.
    int32_t ok = 0;
    const int32_t value = metaNumberToInt32(number(longs.get(i)), ok);
    return ok ? value : 0;
  }
  double doubleAt(int32_t i) const { return number(doubles.get(i)); }

  metaObjListContainerC longs;
  metaObjListContainerC doubles;
  metaObjListStrContainerC strings;
  metaObjListPoint2dContainerC vectors2d;
  metaObjListPoint3dContainerC vectors3d;
};

bool sameElements(const featureVectorElementsS& e, const pageMemC<int32_t>& longs, const pageMemC<double>& doubles,
                  const pageMemC<mzComStringC>& strings, const pageMemC<vectorC2d>& vectors2d,
                  const pageMemC<vectorC3d<double>>& vectors3d) {
  // Only the wanted elements are compared. Wanted {3} matches stored {3, 9}, and wanted {3, 0}
  // matches stored {3}, since missing elements read 0. Five empty lists match any vector.
  for (int32_t i = 0; i < longs.count(); ++i)
    if (e.longAt(i) != longs[i]) return false;
  for (int32_t i = 0; i < doubles.count(); ++i)
    if (!withinTolerance(e.doubleAt(i), doubles[i])) return false;
  for (int32_t i = 0; i < strings.count(); ++i)
    if (e.strings.get(i) != strings[i]) return false;
  for (int32_t i = 0; i < vectors2d.count(); ++i) {
    // The zeros set here stand for a missing element, which is why ok is not tested after the
    // call.
    double x = 0.0;
    double y = 0.0;
    int32_t ok = 0;
    e.vectors2d.getPoint(i, x, y, ok);
    if (!withinTolerance(x, vectors2d[i].x) || !withinTolerance(y, vectors2d[i].y)) return false;
  }
  for (int32_t i = 0; i < vectors3d.count(); ++i) {
    vectorC3d<double> p{};
    int32_t ok = 0;
    e.vectors3d.getPoint(i, p, ok);
    if (!withinTolerance(p.x, vectors3d[i].x) || !withinTolerance(p.y, vectors3d[i].y) ||
        !withinTolerance(p.z, vectors3d[i].z))
      return false;
  }
  return true;
}

}  // namespace

int32_t m3dParamDocumentC::findFeatureVector(const mzComStringC& type, const pageMemC<int32_t>& longs,
                                             const pageMemC<double>& doubles, const pageMemC<mzComStringC>& strings,
                                             const pageMemC<vectorC2d>& vectors2d,
                                             const pageMemC<vectorC3d<double>>& vectors3d) {
  for (int32_t p = 0; p < getFeatureVectorCount(); ++p) {
    m3dParamFeatureVectorC vector = getFeatureVector(p);
    if (vector.getType() != type) continue;
    // The result is a position, usable as a reference to the feature vector. The type test before
    // it spares reading the element lists of other types.
    if (sameElements(featureVectorElementsS(vector), longs, doubles, strings, vectors2d, vectors3d)) return p;
  }
  return -1;
}

int32_t m3dParamDocumentC::findLocation(int32_t type, const double values[16]) {
  if (!values) return -1;
  // The 16 numbers are copied in the matrix's own index order with no transposition, so values
  // must follow the layout that getMatrix uses.
  matrixC4x4<double> wanted(false);
  for (std::size_t i = 0; i < 16; ++i) wanted[i] = values[i];
  for (int32_t p = 0; p < getLocationCount(); ++p) {
    m3dParamLocationC location = getLocation(p);
    if (location.getType() != type) continue;
    if (matrixIsEqual(location.getMatrix(), wanted, kParamTolerance)) return p;
  }
  return -1;
}

int32_t m3dParamDocumentC::findLocationByValues(int32_t type, const pageMemC<double>& values) {
  for (int32_t p = 0; p < getLocationCount(); ++p) {
    m3dParamLocationC location = getLocation(p);
    if (location.getType() != type) continue;
    // Compares only as many values as the caller gives: with two values the rest of the location
    // is ignored, and with none the first location of the type is returned. findLocation compares
    // the full matrix instead.
    bool equal = true;
    for (int32_t k = 0; k < values.count() && equal; ++k) equal = withinTolerance(location.getValue(k), values[k]);
    if (equal) return p;
  }
  return -1;
}

// This and the by-name forwards after it use only the object passed in; the document's own lists
// are not searched here.
m3dParamModelInstanceC m3dParamDocumentC::getModelInstanceByName(m3dParamModelC& model, const mzComStringC& name) {
  return model.getInstanceByName(name);
}

m3dParamFeatureC m3dParamDocumentC::getFeatureByName(m3dParamModelC& model, const mzComStringC& name) {
  return model.getFeatureByName(name);
}

m3dParamAttributeC m3dParamDocumentC::getAttributeByName(m3dParamModelC& model, const mzComStringC& name) {
  return model.getAttributeByName(name);
}

m3dParamAttributeInstanceC m3dParamDocumentC::getAttributeInstanceByName(m3dParamModelInstanceC& instance,
                                                                         const mzComStringC& name) {
  return instance.getAttributeInstanceByName(name);
}

m3dParamFeatureInstanceC m3dParamDocumentC::getFeatureInstanceByName(m3dParamModelInstanceC& instance,
                                                                     const mzComStringC& name) {
  return instance.getFeatureInstanceByName(name);
}

m3dParamClassificationEntryC m3dParamDocumentC::getClassificationEntryByClassId(
    m3dParamClassificationC& classification, const mzComStringC& classId) {
  return classification.getEntryByClassId(classId);
}

// ---- preferences, root model, selected instance --------------------------------------------------

m3dParamDocumentPreferencesC m3dParamDocumentC::getDocumentPreferences() {
  return m3dParamDocumentPreferencesC(nodeView(*this).getOrCreateChild(m3dParamDocumentPreferencesC::keyName()), 0);
}

m3dParamModelC m3dParamDocumentC::getRootModel() {
  // The validity test comes first because fetching the preferences creates their node.
  if (!isValid()) return m3dParamModelC();
  return getModelByName(getDocumentPreferences().getRootModelName());
}

m3dParamModelInstanceC m3dParamDocumentC::getSelectedInstance() {
  if (!isValid()) return m3dParamModelInstanceC();
  const mzComStringC name = getDocumentPreferences().getSelectedInstanceName();
  // Only instances of the root model are searched, so an equally named instance of another model
  // is not found. Without a root model the lookup runs on a view without node.
  m3dParamModelC root = getRootModel();
  return root.getInstanceByName(name);
}

// Opens the same node as getDocumentPreferences under another view type, so a change made through
// one is visible through the other.
m3dDocPrefsC m3dParamDocumentC::getPreferences() {
  return m3dDocPrefsC(nodeView(*this).getOrCreateChild(m3dParamDocumentPreferencesC::keyName()), 0);
}

// ---- document operations -----------------------------------------------------------------------

int32_t m3dParamDocumentC::scale(double factor) {
  if (!isValid()) return 0;
  // Walks the lists, not the references to them, so a location used by several entities is scaled
  // once per call and not once per use.
  for (int32_t p = 0; p < getLocationCount(); ++p) getLocation(p).scale(factor);
  for (int32_t p = 0; p < getFeatureVectorCount(); ++p) getFeatureVector(p).scale(factor);
  return 1;
}

int32_t m3dParamDocumentC::transform(const matrixC4x4<double>& m) {
  if (!isValid()) return 0;
  m3dParamModelC root = getRootModel();
  // Only the root model is transformed. The result is 1 even when there is none, as 0 is kept for
  // a document without node.
  if (root.isValid()) root.transform(m);
  return 1;
}

pageMemC<metaTreePtrT> m3dParamDocumentC::collectDocumentNodes() {
  pageMemC<metaTreePtrT> nodes;
  // The result holds at most the document node itself, not the nodes of its entities.
  if (getNode()) nodes.add(getNode());
  return nodes;
}

void m3dParamDocumentC::convertUnitBase(double newUnitBase, bool /*alsoTools*/) {
  if (newUnitBase == 0.0 || !isValid()) return;
  m3dParamDocumentPreferencesC prefs = getDocumentPreferences();
  double old = prefs.getUnitBase();
  // A stored 0 counts as 1. Asking for 1 then ends at the next test, with nothing scaled and
  // nothing stored.
  if (old == 0.0) old = 1.0;
  if (old == newUnitBase) return;
  // Numbers shrink as the unit grows: from 1 to 25.4 the factor is 1 / 25.4, so a length of 50.8
  // becomes 2. The qualified call keeps an override of scale in a derived class from running. The
  // new base is stored afterwards, so a repeated call finds it equal and does not scale again.
  m3dParamDocumentC::scale(old / newUnitBase);
  prefs.setUnitBase(newUnitBase);
}
