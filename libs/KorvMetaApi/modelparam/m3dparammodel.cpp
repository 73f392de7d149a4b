/*
 * Links models, features and feature instances, which name one another by position in the
 * document's lists instead of containing one another. An access reads a position from the owner's
 * reference list, then asks the document for the entity there; searches by name walk the same kind
 * of list and stop at the first match. Scaling and transforming a model or feature pass down to
 * its instances. Going from a feature instance back to its model instances has no stored link, so
 * it scans the document.
 */
#include "KorvMetaApi/modelparam/m3dparammodel.h"

#include "KorvMetaApi/metaread/metatree.h"
#include "KorvMetaApi/modelparam/m3dparamdocument.h"
#include "KorvMetaApi/modelparam/m3dparamlookup.h"
#include "KorvMetaApi/modelparam/m3dparamrefs.h"

namespace {

// The owner's reference list of the class (the keyed child created when missing).
template <class Refs>
Refs referencesOf(metaObjectC& owner) {
  // Even a plain read or count goes through here, so it can add an empty list to the owner.
  return Refs(owner.getOrCreateChild(Refs::keyName()), 0);
}

// The document's entity at the position stored in entry index of the owner's list (0 for an
// entry without a number); a view without node when there is no such entry.
template <class V, class Refs, class Get>
V entityAt(m3dParamEntityC& owner, int32_t index, Get get) {
  // The flag is needed because a position of 0 is valid and is also what an entry without a number
  // gives; the position alone cannot show that the entry is absent.
  bool exists = false;
  const int32_t position = referencesOf<Refs>(owner).getReference(index, &exists);
  if (!exists) return V();
  m3dParamDocumentC doc = owner.getDocument();
  return get(doc, position);
}

// Takes a position in the document's list, not an index in the owner's list. It is passed on
// without a check that the document has an entity there or that the list already names it.
template <class Refs>
bool appendReference(metaObjectC& owner, int32_t position) {
  return referencesOf<Refs>(owner).append(position);
}

// Takes the common base class, so one comparison serves model instances, features and attributes.
bool sameName(m3dParamEntityC& entity, const mzComStringC& name) { return entity.getName() == name; }

}  // namespace

// ---- models ------------------------------------------------------------------------------------

#define M3D_PARAM_MODEL_REFERENCES(Owner, X, Refs, Entity, DocGet)                                                 \
  Refs Owner::get##X##References() { return referencesOf<Refs>(*this); }                                          \
  int32_t Owner::get##X##Count() { return get##X##References().count(); }                                         \
  Entity Owner::get##X(int32_t index) {                                                                           \
    return entityAt<Entity, Refs>(*this, index, [](m3dParamDocumentC& doc, int32_t p) { return doc.DocGet(p); }); \
  }                                                                                                               \
  bool Owner::add##X##Reference(int32_t position) { return appendReference<Refs>(*this, position); }

// Each use defines four methods of the owner: the reference list, its count, the entity behind an
// entry, and the append. The index of the getter counts entries of the owner's list, while the
// number stored there counts in the document: with features [7, 3], getFeature(1) gives the
// document's feature 3. The last macro argument must be the document getter for the list those
// positions refer to.
M3D_PARAM_MODEL_REFERENCES(m3dParamModelC, Instance, m3dParamModelInstanceReferencesC, m3dParamModelInstanceC,
                           getModelInstance)
M3D_PARAM_MODEL_REFERENCES(m3dParamModelC, Feature, m3dParamFeatureReferencesC, m3dParamFeatureC, getFeature)
M3D_PARAM_MODEL_REFERENCES(m3dParamModelC, Annotation, m3dParamAnnotationReferencesC, m3dParamAnnotationC,
                           getAnnotation)
M3D_PARAM_MODEL_REFERENCES(m3dParamModelC, Attachment, m3dParamAttachmentReferencesC, m3dParamAttachmentC,
                           getAttachment)
M3D_PARAM_MODEL_REFERENCES(m3dParamModelC, Attribute, m3dParamAttributeReferencesC, m3dParamAttributeC,
                           getAttribute)
M3D_PARAM_MODEL_REFERENCES(m3dParamModelC, ClassificationEntry, m3dParamClassificationEntryReferencesC,
                           m3dParamClassificationEntryC, getClassificationEntry)
M3D_PARAM_MODEL_REFERENCES(m3dParamFeatureC, Instance, m3dParamFeatureInstanceReferencesC, m3dParamFeatureInstanceC,
                           getFeatureInstance)
M3D_PARAM_MODEL_REFERENCES(m3dParamFeatureC, Annotation, m3dParamAnnotationReferencesC, m3dParamAnnotationC,
                           getAnnotation)
M3D_PARAM_MODEL_REFERENCES(m3dParamFeatureInstanceC, AnnotationInstance, m3dParamAnnotationInstanceReferencesC,
                           m3dParamAnnotationInstanceC, getAnnotationInstance)

#undef M3D_PARAM_MODEL_REFERENCES

m3dParamModelInstanceC m3dParamModelC::getInstanceByName(const mzComStringC& name) {
  // The key is written out here, while getInstance takes it from the reference class; both have to
  // name the same list, or the search and the indexed access would see different instances.
  return m3dParamFindNamed<m3dParamModelInstanceC>(
      *this, "PMODELIREFS", name, [](m3dParamDocumentC& doc, int32_t p) { return doc.getModelInstance(p); },
      [](m3dParamModelInstanceC& instance, const mzComStringC& n) { return sameName(instance, n); });
}

m3dParamFeatureC m3dParamModelC::getFeatureByName(const mzComStringC& name) {
  return m3dParamFindNamed<m3dParamFeatureC>(
      *this, "PFEATREFS", name, [](m3dParamDocumentC& doc, int32_t p) { return doc.getFeature(p); },
      [](m3dParamFeatureC& feature, const mzComStringC& n) { return sameName(feature, n); });
}

m3dParamAttributeC m3dParamModelC::getAttributeByName(const mzComStringC& name) {
  return m3dParamFindNamed<m3dParamAttributeC>(
      *this, "PATTRREFS", name, [](m3dParamDocumentC& doc, int32_t p) { return doc.getAttribute(p); },
      [](m3dParamAttributeC& attribute, const mzComStringC& n) { return sameName(attribute, n); });
}

m3dParamClassificationEntryC m3dParamModelC::findClassificationEntry(const m3dParamClassificationC& classification,
                                                                     const mzComStringC& classId) {
  const metaTreePtrT wanted = classification.getNode();
  // Without this return, a null wanted would match entries whose own classification does not
  // resolve, as both nodes would be null.
  if (!wanted) return m3dParamClassificationEntryC();
  return m3dParamFindNamed<m3dParamClassificationEntryC>(
      *this, "PCLASSENTRYREFS", classId,
      [](m3dParamDocumentC& doc, int32_t p) { return doc.getClassificationEntry(p); },
      [wanted](m3dParamClassificationEntryC& entry, const mzComStringC& id) {
        // The class id alone is not enough, since two classifications may use the same id. The
        // classification is compared by node, so it has to be the same one in the tree, not one
        // with equal contents.
        return entry.getClassification().getNode() == wanted && entry.getClassId() == id;
      });
}

mzComStringC m3dParamModelC::getMIdent() {
  // Only the first listed instance supplies the value; later ones are not consulted.
  if (getInstanceCount() <= 0) return mzComStringC();
  return getInstance(0).getMIdent();
}

int32_t m3dParamModelC::scale(double factor) {
  if (!isValid()) return 0;
  // Runs once per list entry, so an instance named by two entries receives the factor twice. The
  // instances' own results are not looked at: a model with a node gives 1 even when its list is
  // empty.
  for (int32_t i = 0; i < getInstanceCount(); ++i) getInstance(i).scale(factor);
  return 1;
}

int32_t m3dParamModelC::transform(const matrixC4x4<double>& m) {
  if (!isValid()) return 0;
  for (int32_t i = 0; i < getInstanceCount(); ++i) getInstance(i).transform(m);
  return 1;
}

// ---- features ----------------------------------------------------------------------------------

mzComStringC m3dParamFeatureC::getType(bool* found) { return m3dParamReadString(*this, "TYPE", found); }

// Returns the instance's position in the document, not its index in this feature's list. With
// references [12, 40], where the instance at 40 names location 5 and vector 2, a search for (5, 2)
// gives 40. The first match wins, and -1 means none.
int32_t m3dParamFeatureC::findInstanceByReferences(int32_t locationRef, int32_t featureVectorRef) {
  for (int32_t i = 0; i < getInstanceCount(); ++i) {
    m3dParamFeatureInstanceC instance = getInstance(i);
    // An entry that does not resolve has to be skipped, or its default references could match a
    // search for position 0.
    if (!instance.isValid()) continue;
    const int32_t location = instance.getLocationRef();
    const int32_t vector = instance.getFeatureVectorRef();
    if (location == locationRef && vector == featureVectorRef) return getInstanceReferences().getReference(i);
  }
  return -1;
}

int32_t m3dParamFeatureC::scale(double factor) {
  if (!isValid()) return 0;
  // Reaches only instances in this feature's own list; an instance that names the feature through
  // PFEATUREREF but is not listed here stays as it is.
  for (int32_t i = 0; i < getInstanceCount(); ++i) getInstance(i).scale(factor);
  return 1;
}

int32_t m3dParamFeatureC::transform(const matrixC4x4<double>& m) {
  if (!isValid()) return 0;
  for (int32_t i = 0; i < getInstanceCount(); ++i) getInstance(i).transform(m);
  return 1;
}

// ---- feature instances -------------------------------------------------------------------------

int32_t m3dParamFeatureInstanceC::getFeatureRef(bool* found) { return m3dParamReadInt(*this, "PFEATUREREF", found); }

int32_t m3dParamFeatureInstanceC::getLocationRef(bool* found) { return m3dParamReadInt(*this, "PLOCATIONREF", found); }

int32_t m3dParamFeatureInstanceC::getFeatureVectorRef(bool* found) {
  return m3dParamReadInt(*this, "PFEATUREVECTORREF", found);
}

// Points this instance at another location; the location named before is not changed or removed.
void m3dParamFeatureInstanceC::setLocationRef(int32_t position) { m3dParamWriteInt(*this, "PLOCATIONREF", position); }

void m3dParamFeatureInstanceC::setFeatureVectorRef(int32_t position) {
  m3dParamWriteInt(*this, "PFEATUREVECTORREF", position);
}

// A missing number reads as 0, so an instance without PFEATUREREF resolves to the document's
// feature 0.
m3dParamFeatureC m3dParamFeatureInstanceC::getFeatureByRef() { return getDocument().getFeature(getFeatureRef()); }

mzComStringC m3dParamFeatureInstanceC::getFeatureName() {
  m3dParamFeatureC feature = getFeatureByRef();
  // The position may lead to no feature, in which case the name is the empty string.
  return feature.isValid() ? feature.getName() : mzComStringC();
}

mzComStringC m3dParamFeatureInstanceC::getFeatureType() {
  m3dParamFeatureC feature = getFeatureByRef();
  return feature.isValid() ? feature.getType() : mzComStringC();
}

// A holder is found through its own list of feature instances, not by feature name: a model
// instance may hold several instances of one feature.
pageMemC<m3dParamModelInstanceC> m3dParamFeatureInstanceC::getModelInstances() {
  pageMemC<m3dParamModelInstanceC> out;
  const metaTreePtrT self = getNode();
  // A null self would otherwise match each reference that resolves to nothing.
  if (!self) return out;
  m3dParamDocumentC doc = getDocument();
  const int32_t count = doc.getModelInstanceCount();
  for (int32_t i = 0; i < count; ++i) {
    m3dParamModelInstanceC holder = doc.getModelInstance(i);
    // Holders without such a list get an empty one here, so this search can add nodes to the
    // document.
    const m3dParamFeatureInstanceReferencesC refs = referencesOf<m3dParamFeatureInstanceReferencesC>(holder);
    const int32_t refCount = refs.count();
    for (int32_t j = 0; j < refCount; ++j) {
      // Compares nodes because an instance view does not know its own position in the document.
      if (doc.getFeatureInstance(refs.getReference(j)).getNode() == self) {
        out.add(holder);
        // Stops at the first hit, so a holder appears once in the result even when its list names
        // this instance several times.
        break;
      }
    }
  }
  return out;
}

// scale and transform of feature instances: m3dparamshared.cpp

// ---- integer lists -----------------------------------------------------------------------------

void setIntAt(metaObjListContainerC& list, int32_t index, int32_t value, bool* found) {
  // A negative index is stopped before it reaches the list. Only an entry without a name counts as
  // a value; a named node at that index is treated as absent and left alone. The list does not
  // grow: with three values, index 3 sets found to false and writes nothing.
  const metaTreePtrT entry = index >= 0 ? list.get(index) : nullptr;
  const bool exists = entry && !metaTreeHasName(entry);
  if (found) *found = exists;
  if (exists) metaTreeSetInt(entry, value);
}
