/*
 * Resolves the links between classifications, entries, values and their instances, which are
 * stored as positions in document lists. A getter follows one stored position (entityOf), picks an
 * item of a reference list and resolves it (entityAt), searches such a list for a key
 * (firstMatching), or goes backwards and collects the entities that name this one (holdersOf). The
 * small lambdas say which document list a position belongs to. Reference lists are created on
 * first access, so even a count or a lookup can add an empty list to the entity.
 */
#include "KorvMetaApi/modelparam/m3dparamclassify.h"

#include "KorvMetaApi/modelparam/m3dparamdocument.h"
#include "KorvMetaApi/modelparam/m3dparamlookup.h"
#include "KorvMetaApi/modelparam/m3dparamrefs.h"

namespace {

using m3dparamlookup::entityAt;
using m3dparamlookup::entityOf;
using m3dparamlookup::firstMatching;
using m3dparamlookup::holdersOf;

// The first resolved entity of the list whose key (read by keyOf) equals key.
template <class V, class Get, class KeyOf>
V firstWithKey(const m3dParamEntityC& owner, const m3dParamReferenceListC& refs, const mzComStringC& key, Get get,
               KeyOf keyOf) {
  // The predicate takes the entity by non-const reference because the getters behind keyOf are not
  // const.
  return firstMatching<V>(owner, refs, get, [&](V& entity) { return keyOf(entity) == key; });
}

// Each of these ties a position to one document list. The lambda passed with a reference key has
// to fit that key, since a position carries no type: 3 read from "PCLASSREF" but resolved by
// entryOf would give the fourth entry instead of the fourth classification.
auto entryOf = [](m3dParamDocumentC& doc, int32_t p) { return doc.getClassificationEntry(p); };
auto valueOf = [](m3dParamDocumentC& doc, int32_t p) { return doc.getClassificationValue(p); };
auto entryInstanceOf = [](m3dParamDocumentC& doc, int32_t p) { return doc.getClassificationEntryInstance(p); };
auto valueInstanceOf = [](m3dParamDocumentC& doc, int32_t p) { return doc.getClassificationValueInstance(p); };
auto classificationOf = [](m3dParamDocumentC& doc, int32_t p) { return doc.getClassification(p); };

}  // namespace

// ---- classifications ---------------------------------------------------------------------------

m3dParamClassificationEntryReferencesC m3dParamClassificationC::getEntryReferences() {
  return m3dParamClassificationEntryReferencesC(getOrCreateChild(m3dParamClassificationEntryReferencesC::keyName()), 0);
}

// Stores the position only. The entry's own "PCLASSREF" is not set here, so the opposite direction
// has to be written separately, and id is not compared with the document's entry count here.
bool m3dParamClassificationC::addEntryReference(int32_t id) { return getEntryReferences().append(id); }

int32_t m3dParamClassificationC::getEntryCount() { return getEntryReferences().count(); }

// With references {4, 7}, index 1 reads 7 and entryOf fetches entry 7 of the document; index is a
// place in this list, not a document position.
m3dParamClassificationEntryC m3dParamClassificationC::getEntry(int32_t index) {
  return entityAt<m3dParamClassificationEntryC>(*this, getEntryReferences(), index, entryOf);
}

m3dParamClassificationEntryC m3dParamClassificationC::getEntryByClassId(const mzComStringC& classId) {
  return firstWithKey<m3dParamClassificationEntryC>(*this, getEntryReferences(), classId, entryOf,
                                                    [](m3dParamClassificationEntryC& e) { return e.getClassId(); });
}

// ---- entries -----------------------------------------------------------------------------------

mzComStringC m3dParamClassificationEntryC::getClassId(bool* found) {
  return m3dParamReadString(*this, "CLASSID", found);
}

// A result of 0 alone does not tell a stored 0 from a missing reference.
int32_t m3dParamClassificationEntryC::getClassificationRef(bool* found) {
  return m3dParamReadInt(*this, "PCLASSREF", found);
}

// An entry that stores no "PCLASSREF" resolves to the document's first classification, because the
// missing reference reads 0.
m3dParamClassificationC m3dParamClassificationEntryC::getClassification() {
  return entityOf<m3dParamClassificationC>(*this, "PCLASSREF", classificationOf);
}

m3dParamClassificationValueReferencesC m3dParamClassificationEntryC::getValueReferences() {
  return m3dParamClassificationValueReferencesC(getOrCreateChild(m3dParamClassificationValueReferencesC::keyName()), 0);
}

bool m3dParamClassificationEntryC::addValueReference(int32_t id) { return getValueReferences().append(id); }

int32_t m3dParamClassificationEntryC::getValueCount() { return getValueReferences().count(); }

m3dParamClassificationValueC m3dParamClassificationEntryC::getValue(int32_t index) {
  return entityAt<m3dParamClassificationValueC>(*this, getValueReferences(), index, valueOf);
}

// Searches only the values this entry refers to, so the same "VALUEID" under another entry does
// not interfere.
m3dParamClassificationValueC m3dParamClassificationEntryC::getValueByValueId(const mzComStringC& valueId) {
  return firstWithKey<m3dParamClassificationValueC>(*this, getValueReferences(), valueId, valueOf,
                                                    [](m3dParamClassificationValueC& v) { return v.getValueId(); });
}

m3dParamClassificationEntryInstanceReferencesC m3dParamClassificationEntryC::getInstanceReferences() {
  return m3dParamClassificationEntryInstanceReferencesC(
      getOrCreateChild(m3dParamClassificationEntryInstanceReferencesC::keyName()), 0);
}

bool m3dParamClassificationEntryC::addInstanceReference(int32_t id) { return getInstanceReferences().append(id); }

int32_t m3dParamClassificationEntryC::getInstanceCount() { return getInstanceReferences().count(); }

m3dParamClassificationEntryInstanceC m3dParamClassificationEntryC::getInstance(int32_t index) {
  return entityAt<m3dParamClassificationEntryInstanceC>(*this, getInstanceReferences(), index, entryInstanceOf);
}

// The keys are, in order, the document list to scan, the reference list inside each of its
// elements, and the list that gives this entry its position. An entry at position 2 gets a model
// with references {2, 5, 2} twice.
pageMemC<m3dParamModelC> m3dParamClassificationEntryC::getModels() {
  return holdersOf<m3dParamModelC>(*this, "PMODELS", "PCLASSENTRYREFS", "PCLASSENTRIES");
}

// ---- values ------------------------------------------------------------------------------------

mzComStringC m3dParamClassificationValueC::getValueId(bool* found) {
  return m3dParamReadString(*this, "VALUEID", found);
}

mzComStringC m3dParamClassificationValueC::getValueName(bool* found) {
  return m3dParamReadString(*this, "VALUENAME", found);
}

int32_t m3dParamClassificationValueC::getEntryRef(bool* found) {
  return m3dParamReadInt(*this, "PCLASSENTRYREF", found);
}

m3dParamClassificationEntryC m3dParamClassificationValueC::getEntry() {
  return entityOf<m3dParamClassificationEntryC>(*this, "PCLASSENTRYREF", entryOf);
}

m3dParamClassificationValueInstanceReferencesC m3dParamClassificationValueC::getInstanceReferences() {
  return m3dParamClassificationValueInstanceReferencesC(
      getOrCreateChild(m3dParamClassificationValueInstanceReferencesC::keyName()), 0);
}

bool m3dParamClassificationValueC::addInstanceReference(int32_t id) { return getInstanceReferences().append(id); }

int32_t m3dParamClassificationValueC::getInstanceCount() { return getInstanceReferences().count(); }

m3dParamClassificationValueInstanceC m3dParamClassificationValueC::getInstance(int32_t index) {
  return entityAt<m3dParamClassificationValueInstanceC>(*this, getInstanceReferences(), index, valueInstanceOf);
}

// ---- entry instances ---------------------------------------------------------------------------

mzComStringC m3dParamClassificationEntryInstanceC::getInstanceId(bool* found) {
  return m3dParamReadString(*this, "INSTANCEID", found);
}

int32_t m3dParamClassificationEntryInstanceC::getEntryRef(bool* found) {
  return m3dParamReadInt(*this, "PCLASSENTRYREF", found);
}

m3dParamClassificationEntryC m3dParamClassificationEntryInstanceC::getEntry() {
  return entityOf<m3dParamClassificationEntryC>(*this, "PCLASSENTRYREF", entryOf);
}

// Classification values use the same list type: there it holds the uses of one value, here the
// values that one use of an entry takes.
m3dParamClassificationValueInstanceReferencesC m3dParamClassificationEntryInstanceC::getValueInstanceReferences() {
  return m3dParamClassificationValueInstanceReferencesC(
      getOrCreateChild(m3dParamClassificationValueInstanceReferencesC::keyName()), 0);
}

bool m3dParamClassificationEntryInstanceC::addValueInstanceReference(int32_t id) {
  return getValueInstanceReferences().append(id);
}

int32_t m3dParamClassificationEntryInstanceC::getValueInstanceCount() { return getValueInstanceReferences().count(); }

m3dParamClassificationValueInstanceC m3dParamClassificationEntryInstanceC::getValueInstance(int32_t index) {
  return entityAt<m3dParamClassificationValueInstanceC>(*this, getValueInstanceReferences(), index, valueInstanceOf);
}

m3dParamClassificationValueInstanceC m3dParamClassificationEntryInstanceC::getValueInstanceByValueId(
    const mzComStringC& valueId) {
  // A value instance whose classification value does not resolve has no value id.
  return firstMatching<m3dParamClassificationValueInstanceC>(
      *this, getValueInstanceReferences(), valueInstanceOf, [&valueId](m3dParamClassificationValueInstanceC& vi) {
        // Two steps lead to the id: the value instance's "PCLASSVALUEREF" and then the value's
        // "VALUEID". The validity test comes first, so searching for "" cannot hit an instance
        // whose value is unresolved.
        m3dParamClassificationValueC value = vi.getClassificationValue();
        return value.isValid() && value.getValueId() == valueId;
      });
}

// Reads the link backwards: the elements of "PMODELIS" are scanned for this instance's position in
// "PCLASSENTRYIS", so the result follows the model instances' own reference lists.
pageMemC<m3dParamModelInstanceC> m3dParamClassificationEntryInstanceC::getModelInstances() {
  return holdersOf<m3dParamModelInstanceC>(*this, "PMODELIS", "PCLASSENTRYIREFS", "PCLASSENTRYIS");
}

// ---- value instances ---------------------------------------------------------------------------

mzComStringC m3dParamClassificationValueInstanceC::getValue(bool* found) {
  return m3dParamReadString(*this, "VALUE", found);
}

mzComStringC m3dParamClassificationValueInstanceC::getUnit(bool* found) {
  return m3dParamReadString(*this, "UNIT", found);
}

int32_t m3dParamClassificationValueInstanceC::getValueRef(bool* found) {
  return m3dParamReadInt(*this, "PCLASSVALUEREF", found);
}

m3dParamClassificationValueC m3dParamClassificationValueInstanceC::getClassificationValue() {
  return entityOf<m3dParamClassificationValueC>(*this, "PCLASSVALUEREF", valueOf);
}

// An empty result can also be a stored empty id; test getClassificationValue() for validity to
// tell the cases apart.
mzComStringC m3dParamClassificationValueInstanceC::getValueId() {
  m3dParamClassificationValueC value = getClassificationValue();
  return value.isValid() ? value.getValueId() : mzComStringC();
}

mzComStringC m3dParamClassificationValueInstanceC::getValueName() {
  m3dParamClassificationValueC value = getClassificationValue();
  return value.isValid() ? value.getValueName() : mzComStringC();
}

// Classification values also keep a "PCLASSVALUEIREFS" list, but only "PCLASSENTRYIS" is scanned,
// so they do not appear in the result.
pageMemC<m3dParamClassificationEntryInstanceC> m3dParamClassificationValueInstanceC::getEntryInstances() {
  return holdersOf<m3dParamClassificationEntryInstanceC>(*this, "PCLASSENTRYIS", "PCLASSVALUEIREFS", "PCLASSVALUEIS");
}
