#pragma once
// Models "PPART"/"PASM" (interface "m3dParamModelC"), features "PFEAT" and feature instances "PFEATI".
#include "KorvMetaApi/modelparam/m3dparamentity.h"

class m3dParamModelC : public m3dParamEntityC {
  META_INTERFACE_CLASS(m3dParamModelC, "m3dParamModelC")

 public:
  META_CLASS_KEYNAME(m3dParamModelC)
  META_VIEW_FORMS(m3dParamModelC, m3dParamEntityC)
  ~m3dParamModelC() override = default;

  // The model's instances: "PMODELIREFS" (created when missing), positions in "PMODELIS".
  m3dParamModelInstanceReferencesC getInstanceReferences();
  int32_t getInstanceCount();
  // The document's model instance named by entry index; a view without node when the entry or
  // the position does not exist.
  m3dParamModelInstanceC getInstance(int32_t index);
  // The first instance whose "NAME" equals name (case-sensitive); a view without node when none.
  m3dParamModelInstanceC getInstanceByName(const mzComStringC& name);
  // Appends a position to "PMODELIREFS"; false when nothing was added (no node).
  bool addInstanceReference(int32_t position);
  // The first of the model's features ("PFEATREFS") / attributes ("PATTRREFS") whose "NAME"
  // equals name; a view without node when none does.
  m3dParamFeatureC getFeatureByName(const mzComStringC& name);
  m3dParamAttributeC getAttributeByName(const mzComStringC& name);
};

M3D_PARAM_ENTITY_KIND(m3dParamPartC, m3dParamModelC)
M3D_PARAM_ENTITY_KIND(m3dParamAssemblyC, m3dParamModelC)

M3D_PARAM_ENTITY_KIND(m3dParamFeatureC, m3dParamEntityC)
M3D_PARAM_ENTITY_KIND(m3dParamFeatureInstanceC, m3dParamEntityC)
