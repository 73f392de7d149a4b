#pragma once
// A small parametric document shared by the document and reference tests.
#include <string>

#include "../../metaread/tests/metatest.h"
#include "KorvMetaApi/modelparam/m3dparamdocument.h"
#include "KorvMetaApi/modelparam/m3dparamrefs.h"

namespace paramtest {

inline mzComStringC s(const char* text) { return mzComStringC(text, -1); }

// Models: the part "Bolt" (instances at positions 1 and 0) and the model "Nut". Attribute "MIDENT"
// with instance values "4710" and "4711"; a third attribute instance refers past the end of
// "PATTRS". Annotation 0 lists its instances as 1, 0; feature "Hole" names annotation 0 twice.
inline const char* const kBoltDocument = R"(PDOC {
  PMODELS {
    PPART { NAME { "Bolt" } PMODELIREFS { 1 0 } PFEATREFS { 0 } PATTRREFS { 0 } PANNOREFS { 0 } }
    PMODEL { NAME { "Nut" } PANNOREFS { 1 0 } }
  }
  PMODELIS {
    PPARTI { NAME { "M8x20" } PATTRIREFS { 0 } PANNOIREFS { 1 } PATTACHIREFS { 0 0 } PFEATIREFS { 1 0 } }
    PPARTI { NAME { "M8x30" } PATTRIREFS { 1 } PANNOIREFS { 0 0 } }
  }
  PFEATS { PFEAT { NAME { "Hole" } PANNOREFS { 0 1 0 } } PFEAT { NAME { "Chamfer" } } }
  PFEATIS { PFEATI { PFEATUREREF { 0 } PANNOIREFS { 1 } } PFEATI { PANNOIREFS { 0 } } }
  PATTRS {
    PATTR { NAME { "MIDENT" } TYPE { 5 } PMODELREF { 0 } PATTRIREFS { 0 1 } }
    PATTR { NAME { "LENGTH" } }
  }
  PATTRIS {
    PATTRI { PATTRIBUTEREF { 0 } VALUE { "4710" } }
    PATTRI { PATTRIBUTEREF { 0 } VALUE { "4711" } }
    PATTRI { PATTRIBUTEREF { 9 } VALUE { "2" } }
  }
  PANNOS { PANNO { TYPE { 3 } PANNOIREFS { 1 0 } PRCCREF { 0 } } PANNO { TYPE { 4 } } }
  PANNOIS {
    PANNOI { PANNOREF { 0 } PLOCATIONREF { 0 } PFEATUREVECTORREF { 0 } }
    PANNOI { PANNOREF { 1 } PLOCATIONREF { 1 } PFEATUREVECTORREF { 0 } }
  }
  PATTACHS { PATTACH { IDENT { "drawing" } PMODELREF { 1 } PATTACHIREFS { 0 } } }
  PATTACHIS { PATTACHI { PATTACHREF { 0 } } }
  PCLASSES { PCLASS { NAME { "DIN" } CLASSID { "first" } } PCLASS { NAME { "DIN" } CLASSID { "second" } } }
  PLOCS { PLOC { TYPE { 2 } PLOCVALS { 0 2 3 } } PLOC { TYPE { 2 } PLOCVALS { 10 20 30 } } }
  PRCCS { RCCDEF { NAME { "Thread" } } }
  PDOCPREFS { UNITBASE { 1 } ROOTMODEL { "Bolt" } SELECTEDINSTANCE { "M8x30" } }
})";

// The document's list node of the key, found without creating anything.
inline metaTreePtrT listNode(metaTreePtrT doc, const char* key) { return metaObjectC(doc, 0).findChild(s(key)); }
// The child at the position of the document's list of the key.
inline metaTreePtrT element(metaTreePtrT doc, const char* key, int position) {
  return metatest::child(listNode(doc, key), position);
}

}  // namespace paramtest
