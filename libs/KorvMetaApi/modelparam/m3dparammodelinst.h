#pragma once
// Model instances "PPARTI"/"PASMI" (interface "m3dParamModelInstanceC").
#include "KorvMetaApi/modelparam/m3dparamentity.h"

class m3dParamModelInstanceC : public m3dParamEntityC {
  META_INTERFACE_CLASS(m3dParamModelInstanceC, "m3dParamModelInstanceC")

 public:
  META_CLASS_KEYNAME(m3dParamModelInstanceC)
  META_VIEW_FORMS(m3dParamModelInstanceC, m3dParamEntityC)
  ~m3dParamModelInstanceC() override = default;

  // The first of the instance's attribute instances ("PATTRIREFS") whose attribute is named name /
  // of its feature instances ("PFEATIREFS") whose feature ("PFEATUREREF") is named name; a view
  // without node when none is.
  m3dParamAttributeInstanceC getAttributeInstanceByName(const mzComStringC& name);
  m3dParamFeatureInstanceC getFeatureInstanceByName(const mzComStringC& name);
  // The "VALUE" of the attribute instance "MIDENT"; "" when there is none.
  mzComStringC getMIdent();
};

M3D_PARAM_ENTITY_KIND(m3dParamPartInstanceC, m3dParamModelInstanceC)
M3D_PARAM_ENTITY_KIND(m3dParamAssemblyInstanceC, m3dParamModelInstanceC)
