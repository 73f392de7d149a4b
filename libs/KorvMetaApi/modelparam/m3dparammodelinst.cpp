/*
 * Resolves what a model instance refers to: its five lists of entity instances, its model, and the
 * properties of a run-time class. A list entry holds only a position, so each access goes from the
 * list view to the stored position and then through a document getter to the entity. The lookups
 * walk the same lists and stop at the first instance whose referenced entity matches, either by
 * node or by name or ident. No result is kept between calls, so changes to lists or document show
 * up at the next call.
 */
#include "KorvMetaApi/modelparam/m3dparammodelinst.h"

#include "KorvMetaApi/modelparam/m3dparamdocument.h"
#include "KorvMetaApi/modelparam/m3dparamlookup.h"
#include "KorvMetaApi/modelparam/m3dparamrefs.h"

namespace {

using m3dparamlookup::entityAt;
using m3dparamlookup::firstMatching;

// The document's entity named by owner's single reference key, read by the document getter.
template <class V>
V referenced(m3dParamEntityC& owner, const char* key, V (m3dParamDocumentC::*get)(int32_t)) {
  // The member pointer is wrapped in a lambda because entityOf, like the list helpers, wants a
  // callable that takes the document and a position.
  return m3dparamlookup::entityOf<V>(owner, key, [get](m3dParamDocumentC& doc, int32_t p) { return (doc.*get)(p); });
}

// One getter per document list. A list must be paired with the getter of the list its positions
// count in; with another one, the same number would name an unrelated entity.
auto annotationInstanceOf = [](m3dParamDocumentC& doc, int32_t p) { return doc.getAnnotationInstance(p); };
auto attachmentInstanceOf = [](m3dParamDocumentC& doc, int32_t p) { return doc.getAttachmentInstance(p); };
auto attributeInstanceOf = [](m3dParamDocumentC& doc, int32_t p) { return doc.getAttributeInstance(p); };
auto entryInstanceOf = [](m3dParamDocumentC& doc, int32_t p) { return doc.getClassificationEntryInstance(p); };
auto featureInstanceOf = [](m3dParamDocumentC& doc, int32_t p) { return doc.getFeatureInstance(p); };
auto propertyOf = [](m3dParamDocumentC& doc, int32_t p) { return doc.getRuntimeClassProperty(p); };

}  // namespace

// ---- lists -------------------------------------------------------------------------------------

#define M3D_PARAM_MODEL_INSTANCE_LIST(X, RefsCls, ElementCls, elementOf)                                            \
  RefsCls m3dParamModelInstanceC::get##X##References() { return RefsCls(getOrCreateChild(RefsCls::keyName()), 0); } \
  bool m3dParamModelInstanceC::add##X##Reference(int32_t id) { return get##X##References().append(id); }            \
  int32_t m3dParamModelInstanceC::get##X##Count() { return get##X##References().count(); }                          \
  ElementCls m3dParamModelInstanceC::get##X(int32_t index) {                                                        \
    return entityAt<ElementCls>(*this, get##X##References(), index, elementOf);                                     \
  }

// Each use defines four methods that all go through the list view, so even a count creates the
// list node when it is missing. With entries 4 and 7 in "PFEATIREFS", getFeatureInstance(1) and
// getFeatureInstance(-1) both give the document's feature instance at position 7, while index 2
// gives a view without node.
M3D_PARAM_MODEL_INSTANCE_LIST(AnnotationInstance, m3dParamAnnotationInstanceReferencesC, m3dParamAnnotationInstanceC,
                              annotationInstanceOf)
M3D_PARAM_MODEL_INSTANCE_LIST(AttachmentInstance, m3dParamAttachmentInstanceReferencesC, m3dParamAttachmentInstanceC,
                              attachmentInstanceOf)
M3D_PARAM_MODEL_INSTANCE_LIST(AttributeInstance, m3dParamAttributeInstanceReferencesC, m3dParamAttributeInstanceC,
                              attributeInstanceOf)
M3D_PARAM_MODEL_INSTANCE_LIST(ClassificationEntryInstance, m3dParamClassificationEntryInstanceReferencesC,
                              m3dParamClassificationEntryInstanceC, entryInstanceOf)
M3D_PARAM_MODEL_INSTANCE_LIST(FeatureInstance, m3dParamFeatureInstanceReferencesC, m3dParamFeatureInstanceC,
                              featureInstanceOf)

#undef M3D_PARAM_MODEL_INSTANCE_LIST

// ---- lookups -----------------------------------------------------------------------------------

m3dParamAnnotationInstanceC m3dParamModelInstanceC::getAnnotationInstance(const m3dParamAnnotationC& annotation) {
  // The comparison is by node, so another annotation with equal content does not match. The null
  // check has to come first: an instance whose annotation does not resolve has a null node too and
  // would otherwise equal a null target.
  const metaTreePtrT target = annotation.getNode();
  if (!target) return m3dParamAnnotationInstanceC();
  return firstMatching<m3dParamAnnotationInstanceC>(
      *this, getAnnotationInstanceReferences(), annotationInstanceOf,
      [target](m3dParamAnnotationInstanceC& instance) { return instance.getAnnotation().getNode() == target; });
}

m3dParamAttachmentInstanceC m3dParamModelInstanceC::getAttachmentInstanceByIdent(const mzComStringC& ident) {
  return firstMatching<m3dParamAttachmentInstanceC>(*this, getAttachmentInstanceReferences(), attachmentInstanceOf,
                                                    [&ident](m3dParamAttachmentInstanceC& instance) {
                                                      // Validity is tested before the ident is read, so
                                                      // that searching for "" cannot hit an instance whose
                                                      // attachment does not resolve.
                                                      m3dParamAttachmentC attachment = instance.getAttachment();
                                                      return attachment.isValid() && attachment.getIdent() == ident;
                                                    });
}

m3dParamAttachmentInstanceC m3dParamModelInstanceC::getAttachmentInstance(const m3dParamAttachmentC& attachment) {
  if (!attachment.isValid()) return m3dParamAttachmentInstanceC();
  // The match is made by ident, not by node: a different attachment with the same ident is found
  // as well, and the earliest in the list wins. The getter is called on a local view because the
  // argument is const.
  m3dParamAttachmentC view(attachment);
  return getAttachmentInstanceByIdent(view.getIdent());
}

m3dParamAttributeInstanceC m3dParamModelInstanceC::getAttributeInstanceByName(const mzComStringC& name) {
  return firstMatching<m3dParamAttributeInstanceC>(*this, getAttributeInstanceReferences(), attributeInstanceOf,
                                                   [&name](m3dParamAttributeInstanceC& instance) {
                                                     // As with attachments, an unresolved attribute is
                                                     // turned away before its name is compared, so an
                                                     // empty name does not match it.
                                                     m3dParamAttributeC attribute = instance.getAttribute();
                                                     return attribute.isValid() && attribute.getName() == name;
                                                   });
}

m3dParamAttributeInstanceC m3dParamModelInstanceC::getAttributeInstance(const m3dParamAttributeC& attribute) {
  if (!attribute.isValid()) return m3dParamAttributeInstanceC();
  m3dParamAttributeC view(attribute);
  // Goes by name only, so attributes that share a name cannot be told apart here.
  return getAttributeInstanceByName(view.getName());
}

m3dParamFeatureInstanceC m3dParamModelInstanceC::getFeatureInstanceByName(const mzComStringC& name) {
  return firstMatching<m3dParamFeatureInstanceC>(
      *this, getFeatureInstanceReferences(), featureInstanceOf, [&name](m3dParamFeatureInstanceC& instance) {
        // The feature is resolved anew for each instance visited, so the cost of a lookup grows
        // with the length of the list.
        m3dParamFeatureC feature = referenced(instance, "PFEATUREREF", &m3dParamDocumentC::getFeature);
        return feature.isValid() && feature.getName() == name;
      });
}

m3dParamFeatureInstanceC m3dParamModelInstanceC::getFeatureInstance(const m3dParamFeatureC& feature) {
  if (!feature.isValid()) return m3dParamFeatureInstanceC();
  m3dParamFeatureC view(feature);
  // Several instances of one feature may be listed; this yields the first of them, and the others
  // can be reached only by index.
  return getFeatureInstanceByName(view.getName());
}

m3dParamClassificationEntryInstanceC m3dParamModelInstanceC::getClassificationEntryInstance(
    const m3dParamClassificationEntryC& entry) {
  // Compares nodes, with the same need for the early null check as the annotation lookup. The
  // overloads below rely on it: when they find no entry, the null node ends the search here.
  const metaTreePtrT target = entry.getNode();
  if (!target) return m3dParamClassificationEntryInstanceC();
  return firstMatching<m3dParamClassificationEntryInstanceC>(
      *this, getClassificationEntryInstanceReferences(), entryInstanceOf,
      [target](m3dParamClassificationEntryInstanceC& instance) { return instance.getEntry().getNode() == target; });
}

m3dParamClassificationEntryInstanceC m3dParamModelInstanceC::getClassificationEntryInstance(
    const m3dParamClassificationC& classification, const mzComStringC& classId) {
  if (!isValid() || !classification.isValid()) return m3dParamClassificationEntryInstanceC();
  // The class id is looked up among the model's entries, not the instance's, because the
  // instance's list refers to entries only by reference. The entry found there is then matched by
  // node against this instance's list.
  m3dParamModelC model = getModel();
  if (!model.isValid()) return m3dParamClassificationEntryInstanceC();
  return getClassificationEntryInstance(model.findClassificationEntry(classification, classId));
}

m3dParamClassificationEntryInstanceC m3dParamModelInstanceC::getClassificationEntryInstance(
    const mzComStringC& classificationName, const mzComStringC& classId) {
  if (!isValid()) return m3dParamClassificationEntryInstanceC();
  m3dParamDocumentC doc = getDocument();
  // The name becomes a classification, the classification and id become a model entry, and that
  // entry selects the instance; a step that yields no node makes the whole result a view without
  // node.
  return getClassificationEntryInstance(doc.getClassificationByName(classificationName), classId);
}

// ---- the model ---------------------------------------------------------------------------------

int32_t m3dParamModelInstanceC::getModelRef(bool* found) { return m3dParamReadInt(*this, "PMODELREF", found); }

m3dParamModelC m3dParamModelInstanceC::getModel() {
  return referenced(*this, "PMODELREF", &m3dParamDocumentC::getModel);
}

mzComStringC m3dParamModelInstanceC::getMIdent() {
  // The ident is an ordinary attribute value, reached through the attribute's name, so it depends
  // on both the attribute instance and its attribute resolving.
  m3dParamAttributeInstanceC midEnt = getAttributeInstanceByName(mzComStringC("MIDENT", -1));
  return midEnt.isValid() ? midEnt.getValue() : mzComStringC();
}

// ---- run-time class properties -----------------------------------------------------------------

m3dParamRuntimeClassPropertyReferencesC m3dParamRuntimeClassC::getPropertyReferences() {
  return m3dParamRuntimeClassPropertyReferencesC(getOrCreateChild(m3dParamRuntimeClassPropertyReferencesC::keyName()),
                                                 0);
}

bool m3dParamRuntimeClassC::addPropertyReference(int32_t id) { return getPropertyReferences().append(id); }

int32_t m3dParamRuntimeClassC::getPropertyCount() { return getPropertyReferences().count(); }

m3dParamRuntimeClassPropertyC m3dParamRuntimeClassC::getProperty(int32_t index) {
  // Follows the same path as the model instance lists, but with positions that count in the
  // document's run-time class properties.
  return entityAt<m3dParamRuntimeClassPropertyC>(*this, getPropertyReferences(), index, propertyOf);
}
