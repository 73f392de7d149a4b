#pragma once
// The entity lists of a parametric document: each a key container over the list node (found or
// created by the document's getters under the list's own key), listing the children of its
// element class's key. The lists of run-time classes and their properties, whose elements have no
// key of their own, are views of their list node only.
#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/metaread/metadocument.h"
#include "KorvMetaApi/modelparam/m3dparamentity.h"

#define M3D_PARAM_COLLECTION(Cls, Element, Key)                                    \
  class Cls : public metaObjKeyContainerTemplateC<Element> {                       \
   public:                                                                         \
    static mzComStringC keyName() { return mzComStringC(Key, -1); }                \
    META_VIEW_FORMS(Cls, metaObjKeyContainerTemplateC<Element>)                    \
    ~Cls() override = default;                                                     \
  };

M3D_PARAM_COLLECTION(m3dParamAnnotationInstancesC, m3dParamAnnotationInstanceC, "PANNOIS")
M3D_PARAM_COLLECTION(m3dParamAnnotationsC, m3dParamAnnotationC, "PANNOS")
M3D_PARAM_COLLECTION(m3dParamAttachmentInstancesC, m3dParamAttachmentInstanceC, "PATTACHIS")
M3D_PARAM_COLLECTION(m3dParamAttachmentsC, m3dParamAttachmentC, "PATTACHS")
M3D_PARAM_COLLECTION(m3dParamAttributeInstancesC, m3dParamAttributeInstanceC, "PATTRIS")
M3D_PARAM_COLLECTION(m3dParamAttributesC, m3dParamAttributeC, "PATTRS")
M3D_PARAM_COLLECTION(m3dParamClassificationEntriesC, m3dParamClassificationEntryC, "PCLASSENTRIES")
M3D_PARAM_COLLECTION(m3dParamClassificationEntryInstancesC, m3dParamClassificationEntryInstanceC, "PCLASSENTRYIS")
M3D_PARAM_COLLECTION(m3dParamClassificationValueInstancesC, m3dParamClassificationValueInstanceC, "PCLASSVALUEIS")
M3D_PARAM_COLLECTION(m3dParamClassificationValuesC, m3dParamClassificationValueC, "PCLASSVALUES")
M3D_PARAM_COLLECTION(m3dParamClassificationsC, m3dParamClassificationC, "PCLASSES")
M3D_PARAM_COLLECTION(m3dParamFeatureInstancesC, m3dParamFeatureInstanceC, "PFEATIS")
M3D_PARAM_COLLECTION(m3dParamFeatureVectorDescsC, m3dParamFeatureVectorDescC, "PFEATVECDESCS")
M3D_PARAM_COLLECTION(m3dParamFeatureVectorsC, m3dParamFeatureVectorC, "PFEATVECS")
M3D_PARAM_COLLECTION(m3dParamFeaturesC, m3dParamFeatureC, "PFEATS")
M3D_PARAM_COLLECTION(m3dParamLocationsC, m3dParamLocationC, "PLOCS")
M3D_PARAM_COLLECTION(m3dParamModelInstancesC, m3dParamModelInstanceC, "PMODELIS")
M3D_PARAM_COLLECTION(m3dParamModelsC, m3dParamModelC, "PMODELS")
M3D_PARAM_COLLECTION(m3dParamRuntimeClassPropertiesC, m3dParamRuntimeClassPropertyC, "PRCCPS")
M3D_PARAM_COLLECTION(m3dParamRuntimeClassesC, m3dParamRuntimeClassC, "PRCCS")
