#pragma once
// Feature vectors "PFEATVEC".
#include "KorvMetaApi/modelparam/m3dparamentity.h"

// A feature vector: a record of typed element lists, named by its descriptor's "TYPE".
class m3dParamFeatureVectorC : public m3dParamEntityC {
 public:
  META_CLASS_KEYNAME(m3dParamFeatureVectorC)
  META_VIEW_FORMS(m3dParamFeatureVectorC, m3dParamEntityC)
  m3dParamFeatureVectorC(const metaObjectC& view, int owned)
      : metaObjectVirtualDataBaseC(), m3dParamEntityC(view, owned) {}
  // A new free-standing "PFEATVEC" node, owned when owned is non-zero.
  explicit m3dParamFeatureVectorC(int owned);
  ~m3dParamFeatureVectorC() override = default;

  // "TYPE": the name of the vector's descriptor.
  mzComStringC getType(bool* found = nullptr);
  void setType(const mzComStringC& type);
};

