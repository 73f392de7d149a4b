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

namespace paramtest {

// The nodes of a list of views, in order.
template <class T>
std::vector<metaTreePtrT> nodesOf(const pageMemC<T>& views) {
  std::vector<metaTreePtrT> nodes;
  for (int32_t i = 0; i < views.count(); ++i) nodes.push_back(views[i].getNode());
  return nodes;
}

// A classified document. Model "Bolt" lists entries 0, 1, 0 and 4; "Nut" lists entry 2 and a
// position past the end. Classification "DIN" has the entries C1 (values D, L) and C2 (value M),
// "ISO" two entries of class id C1, "din" one entry without class id. Instance "M8x20" uses the
// entry instances I1 (DIN C1: D 8 mm, L 20 mm), I2 (DIN C2, no values) and I3 (ISO C1 with a value
// instance whose value is past the end); "M8x30" uses I4 (DIN C1, one value instance listed twice);
// "Bare" has no model and no lists. Features 0 and 1 share the name "Hole"; annotations 0 and 1 are
// equal copies; annotation instance 1 and attachment lists hold positions past the end.
inline const char* const kClassifiedDocument = R"(PDOC {
  PMODELS {
    PPART { NAME { "Bolt" } PMODELIREFS { 0 1 } PCLASSENTRYREFS { 0 1 0 4 } }
    PPART { NAME { "Nut" } PCLASSENTRYREFS { 2 9 } }
  }
  PMODELIS {
    PPARTI { NAME { "M8x20" } PMODELREF { 0 } PCLASSENTRYIREFS { 0 1 2 } PATTRIREFS { 0 } PFEATIREFS { 1 0 }
             PANNOIREFS { 1 0 } PATTACHIREFS { 0 1 } }
    PPARTI { NAME { "M8x30" } PMODELREF { 0 } PCLASSENTRYIREFS { 3 } PATTRIREFS { 1 2 } }
    PPARTI { NAME { "Bare" } }
  }
  PCLASSES {
    PCLASS { NAME { "DIN" } PCLASSENTRYREFS { 0 1 } }
    PCLASS { NAME { "ISO" } PCLASSENTRYREFS { 2 3 } }
    PCLASS { NAME { "din" } PCLASSENTRYREFS { 4 } }
  }
  PCLASSENTRIES {
    PCLASSENTRY { CLASSID { "C1" } PCLASSREF { 0 } PCLASSVALUEREFS { 0 1 } PCLASSENTRYIREFS { 0 3 } }
    PCLASSENTRY { CLASSID { "C2" } PCLASSREF { 0 } PCLASSVALUEREFS { 2 } PCLASSENTRYIREFS { 1 } }
    PCLASSENTRY { CLASSID { "C1" } PCLASSREF { 1 } PCLASSENTRYIREFS { 2 } }
    PCLASSENTRY { CLASSID { "C1" } PCLASSREF { 1 } }
    PCLASSENTRY { PCLASSVALUEREFS { 7 } }
  }
  PCLASSVALUES {
    PCLASSVALUE { VALUEID { "D" } VALUENAME { "Diameter" } PCLASSENTRYREF { 0 } PCLASSVALUEIREFS { 0 2 } }
    PCLASSVALUE { VALUEID { "L" } VALUENAME { "Length" } PCLASSENTRYREF { 0 } PCLASSVALUEIREFS { 1 } }
    PCLASSVALUE { VALUEID { "M" } VALUENAME { "Material" } PCLASSENTRYREF { 1 } }
  }
  PCLASSENTRYIS {
    PCLASSENTRYI { INSTANCEID { "I1" } PCLASSENTRYREF { 0 } PCLASSVALUEIREFS { 0 1 } }
    PCLASSENTRYI { INSTANCEID { "I2" } PCLASSENTRYREF { 1 } }
    PCLASSENTRYI { INSTANCEID { "I3" } PCLASSENTRYREF { 2 } PCLASSVALUEIREFS { 3 } }
    PCLASSENTRYI { INSTANCEID { "I4" } PCLASSENTRYREF { 0 } PCLASSVALUEIREFS { 2 2 } }
  }
  PCLASSVALUEIS {
    PCLASSVALUEI { VALUE { "8" } UNIT { "mm" } PCLASSVALUEREF { 0 } }
    PCLASSVALUEI { VALUE { "20" } UNIT { "mm" } PCLASSVALUEREF { 1 } }
    PCLASSVALUEI { VALUE { "10" } UNIT { "mm" } PCLASSVALUEREF { 0 } }
    PCLASSVALUEI { VALUE { "x" } PCLASSVALUEREF { 9 } }
  }
  PATTRS { PATTR { NAME { "MIDENT" } } PATTR { NAME { "midENT" } } }
  PATTRIS {
    PATTRI { PATTRIBUTEREF { 0 } VALUE { "4710" } }
    PATTRI { PATTRIBUTEREF { 1 } VALUE { "lower" } }
    PATTRI { PATTRIBUTEREF { 0 } }
  }
  PFEATS { PFEAT { NAME { "Hole" } } PFEAT { NAME { "Hole" } } }
  PFEATIS { PFEATI { PFEATUREREF { 0 } } PFEATI { PFEATUREREF { 1 } } }
  PANNOS { PANNO { TYPE { 1 } } PANNO { TYPE { 1 } } }
  PANNOIS { PANNOI { PANNOREF { 1 } } PANNOI { PANNOREF { 9 } } }
  PATTACHS { PATTACH { IDENT { "drawing" } } PATTACH { IDENT { "photo" } } }
  PATTACHIS { PATTACHI { PATTACHREF { 1 } } PATTACHI { PATTACHREF { 0 } } }
  PRCCS { RCCDEF { NAME { "Thread" } PRCCPREFS { 1 0 5 } } }
  PRCCPS { PRCCP { PNAME { "Pitch" } } PRCCP { PNAME { "Diameter" } } }
})";

}  // namespace paramtest
