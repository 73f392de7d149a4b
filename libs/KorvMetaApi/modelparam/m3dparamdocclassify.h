#pragma once
// Building document classification records from the classification of a parametric model
// instance (the operations m3dParamModelInstanceC::getDocClassifyList / fillDocClassifyList and
// their steps).
#include "KorvMetaApi/model3d/mdocclassify.h"
#include "KorvMetaApi/modelparam/m3dparamdocument.h"

// The list's first classification record named name (whole, case-sensitive); a new last record of
// that name when there is none.
mDocClassifyInfoC findOrAddDocClassifyInfo(const mzComStringC& name, mDocClassifyListC& list);
// A new last id record of the list with the class id of the entry instance's entry and the
// instance's "INSTANCEID".
mDocClassifyIdInfoC addDocClassifyIdInfo(mDocClassifyIdListC idList,
                                         m3dParamClassificationEntryInstanceC& entryInstance);
// One variable record per value instance of the entry instance, in list order, under the id
// record's "DOCCLASSIFYVARLIST" (created even when there is none).
void fillDocClassifyVarList(mDocClassifyIdInfoC& idInfo, m3dParamClassificationEntryInstanceC& entryInstance);
