#include "KorvMetaApi/modelparam/m3dparamfeatvec.h"

#include "KorvMetaApi/modelparam/m3dparamdocument.h"
#include "KorvMetaApi/modelparam/m3dparamrefs.h"

// ---- feature vectors ---------------------------------------------------------------------------

m3dParamFeatureVectorC::m3dParamFeatureVectorC(int owned)
    : metaObjectVirtualDataBaseC(metaTreeNewElementNode(keyName()), owned), m3dParamEntityC() {}

mzComStringC m3dParamFeatureVectorC::getType(bool* found) { return m3dParamReadString(*this, "TYPE", found); }

void m3dParamFeatureVectorC::setType(const mzComStringC& type) { m3dParamWriteString(*this, "TYPE", type); }
