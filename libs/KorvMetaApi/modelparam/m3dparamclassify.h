#pragma once
// The classification of a parametric model: classifications "PCLASS" (a classification system,
// known by "NAME"), their entries "PCLASSENTRY" (a class, "CLASSID"), the entries' values
// "PCLASSVALUE" (a property, "VALUEID"/"VALUENAME"), and the uses of entries and values by model
// instances: entry instances "PCLASSENTRYI" ("INSTANCEID") and value instances "PCLASSVALUEI"
// ("VALUE"/"UNIT", text as stored).
//
// The entities refer to each other by position in the document lists "PCLASSES", "PCLASSENTRIES",
// "PCLASSVALUES", "PCLASSENTRYIS" and "PCLASSVALUEIS" (m3dparamrefs.h): a reference or list entry
// that holds no value reads 0 (the first entity of the list); getX(-1) is the last list entry; a
// list index past the end and a position the document list does not have give a view without
// node. Lookups return the first match in list order (whole, case-sensitive strings); an entity
// that does not resolve matches nothing. Adds return false when nothing was appended (no node).
#include "KorvMetaApi/modelparam/m3dparamentity.h"

class m3dParamClassificationEntryC;
class m3dParamClassificationEntryReferencesC;
class m3dParamClassificationEntryInstanceReferencesC;
class m3dParamClassificationValueReferencesC;
class m3dParamClassificationValueInstanceReferencesC;
class m3dParamClassificationValueC;
class m3dParamClassificationEntryInstanceC;
class m3dParamClassificationValueInstanceC;

class m3dParamClassificationC : public m3dParamEntityC {
 public:
  META_CLASS_KEYNAME(m3dParamClassificationC)
  META_VIEW_FORMS(m3dParamClassificationC, m3dParamEntityC)
  ~m3dParamClassificationC() override = default;

  // "PCLASSENTRYREFS", created when missing.
  m3dParamClassificationEntryReferencesC getEntryReferences();
  bool addEntryReference(int32_t id);
  int32_t getEntryCount();
  m3dParamClassificationEntryC getEntry(int32_t index);
  // The first referenced entry whose "CLASSID" equals classId.
  m3dParamClassificationEntryC getEntryByClassId(const mzComStringC& classId);
};

class m3dParamClassificationEntryC : public m3dParamEntityC {
 public:
  META_CLASS_KEYNAME(m3dParamClassificationEntryC)
  META_VIEW_FORMS(m3dParamClassificationEntryC, m3dParamEntityC)
  ~m3dParamClassificationEntryC() override = default;

  mzComStringC getClassId(bool* found = nullptr);
  // "PCLASSREF" and the classification it names.
  int32_t getClassificationRef(bool* found = nullptr);
  m3dParamClassificationC getClassification();

  // "PCLASSVALUEREFS": the entry's values.
  m3dParamClassificationValueReferencesC getValueReferences();
  bool addValueReference(int32_t id);
  int32_t getValueCount();
  m3dParamClassificationValueC getValue(int32_t index);
  // The first referenced value whose "VALUEID" equals valueId.
  m3dParamClassificationValueC getValueByValueId(const mzComStringC& valueId);

  // "PCLASSENTRYIREFS": the entry's instances.
  m3dParamClassificationEntryInstanceReferencesC getInstanceReferences();
  bool addInstanceReference(int32_t id);
  int32_t getInstanceCount();
  m3dParamClassificationEntryInstanceC getInstance(int32_t index);

  // The document's models whose "PCLASSENTRYREFS" name this entry, once per naming entry, in
  // document order; nothing for a view without node.
  pageMemC<m3dParamModelC> getModels();
};

class m3dParamClassificationValueC : public m3dParamEntityC {
 public:
  META_CLASS_KEYNAME(m3dParamClassificationValueC)
  META_VIEW_FORMS(m3dParamClassificationValueC, m3dParamEntityC)
  ~m3dParamClassificationValueC() override = default;

  mzComStringC getValueId(bool* found = nullptr);
  mzComStringC getValueName(bool* found = nullptr);
  // "PCLASSENTRYREF" and the entry it names.
  int32_t getEntryRef(bool* found = nullptr);
  m3dParamClassificationEntryC getEntry();

  // "PCLASSVALUEIREFS": the value's instances.
  m3dParamClassificationValueInstanceReferencesC getInstanceReferences();
  bool addInstanceReference(int32_t id);
  int32_t getInstanceCount();
  m3dParamClassificationValueInstanceC getInstance(int32_t index);
};

class m3dParamClassificationEntryInstanceC : public m3dParamEntityC {
 public:
  META_CLASS_KEYNAME(m3dParamClassificationEntryInstanceC)
  META_VIEW_FORMS(m3dParamClassificationEntryInstanceC, m3dParamEntityC)
  ~m3dParamClassificationEntryInstanceC() override = default;

  mzComStringC getInstanceId(bool* found = nullptr);
  // "PCLASSENTRYREF" and the entry it names.
  int32_t getEntryRef(bool* found = nullptr);
  m3dParamClassificationEntryC getEntry();

  // "PCLASSVALUEIREFS": the values this use of the entry takes.
  m3dParamClassificationValueInstanceReferencesC getValueInstanceReferences();
  bool addValueInstanceReference(int32_t id);
  int32_t getValueInstanceCount();
  m3dParamClassificationValueInstanceC getValueInstance(int32_t index);
  // The first referenced value instance whose classification value has the "VALUEID" valueId.
  m3dParamClassificationValueInstanceC getValueInstanceByValueId(const mzComStringC& valueId);

  // The document's model instances whose "PCLASSENTRYIREFS" name this entry instance, once per
  // naming entry, in document order; nothing for a view without node.
  pageMemC<m3dParamModelInstanceC> getModelInstances();
};

class m3dParamClassificationValueInstanceC : public m3dParamEntityC {
 public:
  META_CLASS_KEYNAME(m3dParamClassificationValueInstanceC)
  META_VIEW_FORMS(m3dParamClassificationValueInstanceC, m3dParamEntityC)
  ~m3dParamClassificationValueInstanceC() override = default;

  mzComStringC getValue(bool* found = nullptr);
  mzComStringC getUnit(bool* found = nullptr);
  // "PCLASSVALUEREF" and the classification value it names.
  int32_t getValueRef(bool* found = nullptr);
  m3dParamClassificationValueC getClassificationValue();
  // "VALUEID" / "VALUENAME" of the classification value; "" when it does not resolve.
  mzComStringC getValueId();
  mzComStringC getValueName();

  // The document's entry instances whose "PCLASSVALUEIREFS" name this value instance, once per
  // naming entry, in document order; nothing for a view without node.
  pageMemC<m3dParamClassificationEntryInstanceC> getEntryInstances();
};
