#pragma once
// Model instances "PPARTI"/"PASMI" (interface "m3dParamModelInstanceC"): one variant of a model,
// with its model ("PMODELREF") and five lists of the entity instances that carry the variant's
// values, each a list of positions in a document list:
//   "PANNOIREFS" -> "PANNOIS", "PATTACHIREFS" -> "PATTACHIS", "PATTRIREFS" -> "PATTRIS",
//   "PCLASSENTRYIREFS" -> "PCLASSENTRYIS", "PFEATIREFS" -> "PFEATIS".
// An entry (-1: the last one) holding no number names position 0; an entry past the end and a
// position the document list does not have give a view without node. Lookups return the first
// match in list order; an argument view without node, and an instance whose referenced entity
// does not resolve, match nothing.
#include "KorvMetaApi/modelparam/m3dparamentity.h"

class m3dParamAnnotationC;
class m3dParamAnnotationInstanceC;
class m3dParamAnnotationInstanceReferencesC;
class m3dParamAttachmentC;
class m3dParamAttachmentInstanceC;
class m3dParamAttachmentInstanceReferencesC;
class m3dParamAttributeInstanceReferencesC;
class m3dParamClassificationC;
class m3dParamClassificationEntryC;
class m3dParamClassificationEntryInstanceC;
class m3dParamClassificationEntryInstanceReferencesC;
class m3dParamFeatureInstanceReferencesC;
class m3dParamModelC;
class mDocClassifyListC;

class m3dParamModelInstanceC : public m3dParamEntityC {
  META_INTERFACE_CLASS(m3dParamModelInstanceC, "m3dParamModelInstanceC")

 public:
  META_CLASS_KEYNAME(m3dParamModelInstanceC)
  META_VIEW_FORMS(m3dParamModelInstanceC, m3dParamEntityC)
  ~m3dParamModelInstanceC() override = default;

  // ---- the five lists: the list view (created when missing), append a position (false when
  // nothing was appended: no node), the number of entries, the document's entity of an entry.
  m3dParamAnnotationInstanceReferencesC getAnnotationInstanceReferences();
  bool addAnnotationInstanceReference(int32_t id);
  int32_t getAnnotationInstanceCount();
  m3dParamAnnotationInstanceC getAnnotationInstance(int32_t index);

  m3dParamAttachmentInstanceReferencesC getAttachmentInstanceReferences();
  bool addAttachmentInstanceReference(int32_t id);
  int32_t getAttachmentInstanceCount();
  m3dParamAttachmentInstanceC getAttachmentInstance(int32_t index);

  m3dParamAttributeInstanceReferencesC getAttributeInstanceReferences();
  bool addAttributeInstanceReference(int32_t id);
  int32_t getAttributeInstanceCount();
  m3dParamAttributeInstanceC getAttributeInstance(int32_t index);

  m3dParamClassificationEntryInstanceReferencesC getClassificationEntryInstanceReferences();
  bool addClassificationEntryInstanceReference(int32_t id);
  int32_t getClassificationEntryInstanceCount();
  m3dParamClassificationEntryInstanceC getClassificationEntryInstance(int32_t index);

  m3dParamFeatureInstanceReferencesC getFeatureInstanceReferences();
  bool addFeatureInstanceReference(int32_t id);
  int32_t getFeatureInstanceCount();
  m3dParamFeatureInstanceC getFeatureInstance(int32_t index);

  // ---- lookups
  // The annotation instance of this very annotation node ("PANNOREF").
  m3dParamAnnotationInstanceC getAnnotationInstance(const m3dParamAnnotationC& annotation);
  // The attachment instance whose attachment ("PATTACHREF") has the "IDENT" ident / the
  // attachment's "IDENT".
  m3dParamAttachmentInstanceC getAttachmentInstanceByIdent(const mzComStringC& ident);
  m3dParamAttachmentInstanceC getAttachmentInstance(const m3dParamAttachmentC& attachment);
  // The attribute instance whose attribute ("PATTRIBUTEREF") is named name / the attribute's name.
  m3dParamAttributeInstanceC getAttributeInstanceByName(const mzComStringC& name);
  m3dParamAttributeInstanceC getAttributeInstance(const m3dParamAttributeC& attribute);
  // The feature instance whose feature ("PFEATUREREF") is named name / the feature's name.
  m3dParamFeatureInstanceC getFeatureInstanceByName(const mzComStringC& name);
  m3dParamFeatureInstanceC getFeatureInstance(const m3dParamFeatureC& feature);
  // The entry instance of this very entry node ("PCLASSENTRYREF"); of the model's entry of the
  // classification with the class id; of the classification named classificationName.
  m3dParamClassificationEntryInstanceC getClassificationEntryInstance(const m3dParamClassificationEntryC& entry);
  m3dParamClassificationEntryInstanceC getClassificationEntryInstance(const m3dParamClassificationC& classification,
                                                                      const mzComStringC& classId);
  m3dParamClassificationEntryInstanceC getClassificationEntryInstance(const mzComStringC& classificationName,
                                                                      const mzComStringC& classId);

  // ---- the model
  int32_t getModelRef(bool* found = nullptr);
  m3dParamModelC getModel();

  // The "VALUE" of the attribute instance "MIDENT"; "" when there is none.
  mzComStringC getMIdent();

  // ---- classification records (include m3dparamdocclassify.h to use them)
  // A new free "DOCCLASSIFYLIST" filled with this instance's classification. Neither the instance
  // nor the returned view owns the node: the caller links it into a tree
  // (metaObjectC::appendChild) or releases it (metaTreeReleaseNode).
  mDocClassifyListC getDocClassifyList();
  // Adds this instance's classification to the list: one "DOCCLASSIFYINFO" per classification
  // name (an existing record of that name is reused), one id record per entry instance, one
  // variable record per value instance.
  void fillDocClassifyList(mDocClassifyListC& list);

  // ---- scale and transform (m3dparamshared.cpp)
  // Each entry of "PFEATIREFS" / "PANNOIREFS" re-pointed at a scaled or transformed instance: an
  // instance whose references do not change keeps its entry; otherwise an equal instance of the
  // same feature / annotation is reused, or the changed copy is appended to the document and to
  // its feature's / annotation's instances. Shared entries are never changed in place. False when
  // an entry did not resolve (it is left as it is).
  bool scaleFeatureInstances(double factor);
  bool transformFeatureInstances(const matrixC4x4<double>& t);
  bool scaleAnnotationInstances(double factor);
  bool transformAnnotationInstances(const matrixC4x4<double>& t);
  // Feature instances, then annotation instances. 1, or 0 without node; the other instance lists
  // are left unchanged.
  int32_t scale(double factor) override;
  int32_t transform(const matrixC4x4<double>& m) override;
};

M3D_PARAM_ENTITY_KIND(m3dParamPartInstanceC, m3dParamModelInstanceC)
M3D_PARAM_ENTITY_KIND(m3dParamAssemblyInstanceC, m3dParamModelInstanceC)
