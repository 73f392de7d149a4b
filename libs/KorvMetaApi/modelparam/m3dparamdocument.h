#pragma once
// The parametric document "PDOC" (registered under "m3dDocumentC" only) and its preferences
// "PDOCPREFS".
//
// The document keeps twenty entity lists, each a child of the "PDOC" node created on first use.
// Positions and counts run over all children of a list node, whatever their keys; lists only
// grow at the end, so a position once handed out stays valid. Names and types compare whole and
// case-sensitively, the first match in child order wins; reals compare with the tolerance 1e-8.
#include <cstdint>

#include "KorvCore/loader/mzmathtypes.h"
#include "KorvMetaApi/metaread/metaclasses.h"
#include "KorvMetaApi/metaread/metadocument.h"
#include "KorvMetaApi/metaread/pagemem.h"
#include "KorvMetaApi/model3d/m3ddocprefs.h"
#include "KorvMetaApi/modelparam/m3dparamcollections.h"
#include "KorvMetaApi/modelparam/m3dparamentity.h"

// Content searches compare reals with this tolerance; a difference of exactly the tolerance is
// equal.
inline constexpr double kParamTolerance = 1e-8;

// Whether every element pair of the two matrices differs by at most the tolerance.
bool matrixIsEqual(const matrixC4x4<double>& a, const matrixC4x4<double>& b, double tolerance);

class m3dParamDocumentPreferencesC : public m3dDocPrefsC {
 public:
  static mzComStringC keyName() { return mzComStringC("PDOCPREFS", -1); }
  META_VIEW_FORMS(m3dParamDocumentPreferencesC, m3dDocPrefsC)
  ~m3dParamDocumentPreferencesC() override = default;

  // "ROOTMODEL" / "SELECTEDINSTANCE" (key nodes created when missing); "" when they hold none.
  mzComStringC getRootModelName();
  mzComStringC getSelectedInstanceName();
  void setRootModelName(const mzComStringC& name);
  void setSelectedInstanceName(const mzComStringC& name);
};

// One set of list operations per entity list:
// - getXList: the list view (the list node created when missing);
// - getXCount: the number of children of the list node; 0 without node;
// - getX(index): the child at the position; a view without node when there is none;
// - addX(element): links the element's free node itself as the last child and keeps the view on
//   it; true when linked, false (nothing done) when the element or the document has no node or
//   the element's node is linked in a tree already. An element view that owned its node no longer
//   does: the document holds it now.
#define M3D_PARAM_DOCUMENT_LIST(X, ListCls, ElementCls) \
  ListCls get##X##List();                               \
  int32_t get##X##Count();                              \
  ElementCls get##X(int32_t index);                     \
  bool add##X(const ElementCls& element);

class m3dParamDocumentC : public m3dDocumentC {
 public:
  META_CLASS_KEYNAME(m3dParamDocumentC)
  META_VIEW_FORMS(m3dParamDocumentC, m3dDocumentC)
  ~m3dParamDocumentC() override = default;

  M3D_PARAM_DOCUMENT_LIST(Model, m3dParamModelsC, m3dParamModelC)
  M3D_PARAM_DOCUMENT_LIST(ModelInstance, m3dParamModelInstancesC, m3dParamModelInstanceC)
  M3D_PARAM_DOCUMENT_LIST(Feature, m3dParamFeaturesC, m3dParamFeatureC)
  M3D_PARAM_DOCUMENT_LIST(FeatureInstance, m3dParamFeatureInstancesC, m3dParamFeatureInstanceC)
  M3D_PARAM_DOCUMENT_LIST(FeatureVector, m3dParamFeatureVectorsC, m3dParamFeatureVectorC)
  M3D_PARAM_DOCUMENT_LIST(FeatureVectorDesc, m3dParamFeatureVectorDescsC, m3dParamFeatureVectorDescC)
  M3D_PARAM_DOCUMENT_LIST(Location, m3dParamLocationsC, m3dParamLocationC)
  M3D_PARAM_DOCUMENT_LIST(Annotation, m3dParamAnnotationsC, m3dParamAnnotationC)
  M3D_PARAM_DOCUMENT_LIST(AnnotationInstance, m3dParamAnnotationInstancesC, m3dParamAnnotationInstanceC)
  M3D_PARAM_DOCUMENT_LIST(Attribute, m3dParamAttributesC, m3dParamAttributeC)
  M3D_PARAM_DOCUMENT_LIST(AttributeInstance, m3dParamAttributeInstancesC, m3dParamAttributeInstanceC)
  M3D_PARAM_DOCUMENT_LIST(Attachment, m3dParamAttachmentsC, m3dParamAttachmentC)
  M3D_PARAM_DOCUMENT_LIST(AttachmentInstance, m3dParamAttachmentInstancesC, m3dParamAttachmentInstanceC)
  M3D_PARAM_DOCUMENT_LIST(Classification, m3dParamClassificationsC, m3dParamClassificationC)
  M3D_PARAM_DOCUMENT_LIST(ClassificationEntry, m3dParamClassificationEntriesC, m3dParamClassificationEntryC)
  M3D_PARAM_DOCUMENT_LIST(ClassificationEntryInstance, m3dParamClassificationEntryInstancesC,
                          m3dParamClassificationEntryInstanceC)
  M3D_PARAM_DOCUMENT_LIST(ClassificationValue, m3dParamClassificationValuesC, m3dParamClassificationValueC)
  M3D_PARAM_DOCUMENT_LIST(ClassificationValueInstance, m3dParamClassificationValueInstancesC,
                          m3dParamClassificationValueInstanceC)
  M3D_PARAM_DOCUMENT_LIST(RuntimeClass, m3dParamRuntimeClassesC, m3dParamRuntimeClassC)
  M3D_PARAM_DOCUMENT_LIST(RuntimeClassProperty, m3dParamRuntimeClassPropertiesC, m3dParamRuntimeClassPropertyC)

  // ---- lookups (a view without node, or -1, when nothing matches)
  m3dParamClassificationC getClassificationByName(const mzComStringC& name);
  m3dParamModelC getModelByName(const mzComStringC& name);
  // The first descriptor whose "TYPE" string equals type.
  m3dParamFeatureVectorDescC getFeatureVectorDescByType(const mzComStringC& type);
  // The position in "PFEATVECS" of the first feature vector of the type ("TYPE", case-sensitive)
  // whose leading elements of each kind equal the given ones (integers exactly, reals within the
  // tolerance); elements beyond the given counts are not looked at, missing ones read 0 or "".
  int32_t findFeatureVector(const mzComStringC& type, const pageMemC<int32_t>& longs, const pageMemC<double>& doubles,
                            const pageMemC<mzComStringC>& strings, const pageMemC<vectorC2d>& vectors2d,
                            const pageMemC<vectorC3d<double>>& vectors3d);
  // The position in "PLOCS" of the first location of the type whose placement equals the 16
  // column-major values within the tolerance.
  int32_t findLocation(int32_t type, const double values[16]);
  // The same, comparing the location's leading stored values with the given ones.
  int32_t findLocationByValues(int32_t type, const pageMemC<double>& values);
  // What the owner's own lookup by name finds.
  m3dParamModelInstanceC getModelInstanceByName(m3dParamModelC& model, const mzComStringC& name);
  m3dParamFeatureC getFeatureByName(m3dParamModelC& model, const mzComStringC& name);
  m3dParamAttributeC getAttributeByName(m3dParamModelC& model, const mzComStringC& name);
  m3dParamAttributeInstanceC getAttributeInstanceByName(m3dParamModelInstanceC& instance, const mzComStringC& name);
  m3dParamFeatureInstanceC getFeatureInstanceByName(m3dParamModelInstanceC& instance, const mzComStringC& name);
  // What the classification's own lookup by class id finds.
  m3dParamClassificationEntryC getClassificationEntryByClassId(m3dParamClassificationC& classification,
                                                               const mzComStringC& classId);

  // ---- preferences
  m3dParamDocumentPreferencesC getDocumentPreferences();
  // The model named by "ROOTMODEL", and its instance named by "SELECTEDINSTANCE".
  m3dParamModelC getRootModel();
  m3dParamModelInstanceC getSelectedInstance();

  // ---- document operations
  // Scales every location, then every feature vector; 1 (0 without node).
  int32_t scale(double factor) override;
  // Transforms the root model; 1 (0 without node).
  int32_t transform(const matrixC4x4<double>& m) override;
  // This document's node alone.
  pageMemC<metaTreePtrT> collectDocumentNodes() override;
  // Rescales the document by old / new unit base and stores the new one ("UNITBASE" 0 or missing
  // counts as 1); nothing for 0 or an unchanged unit base. The document holds no nested
  // documents, so the flag has no use here.
  void convertUnitBase(double newUnitBase, bool alsoTools) override;
  // A view over "PDOCPREFS" (created when missing).
  m3dDocPrefsC getPreferences() override;
};

#undef M3D_PARAM_DOCUMENT_LIST
