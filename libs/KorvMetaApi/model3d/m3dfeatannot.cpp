/*
 * Reads an annotation's description text, adding an empty "FACD" when missing.
 */
#include "KorvMetaApi/model3d/m3dfeatannot.h"

#include "KorvMetaApi/metaread/metaleaf.h"

mzComStringC m3dAnnotationFeatureC::getFacd() {
  const metaTreePtrT node = getOrCreateChild("FACD");
  return node ? metaObjStrC(node, 0).get() : mzComStringC();
}
