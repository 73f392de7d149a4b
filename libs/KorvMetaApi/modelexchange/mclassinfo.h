#pragma once
// Classification information of a document: the "CLASSIFICATIONINFO" text below the document
// attributes and its parsed form, the "DOCCLASSIFYLIST" tree kept next to it once parsed, and the
// lookups over the records (a classification by name, the entries of a class with its parents,
// variables by id or name with a default).
//
// Nothing reports an error: missing records give views without node, a missing variable gives the
// caller's default, a view without node gives empty results and creates nothing. A text that does
// not parse as a "DOCCLASSIFYLIST" tree reads as a list without entries.
#include <cstdint>

#include "KorvCore/loader/mzstring.h"
#include "KorvMetaApi/metaread/pagemem.h"
#include "KorvMetaApi/model3d/mdocclassify.h"

// ---- the two forms below the document attributes -----------------------------------------------

// The "CLASSIFICATIONINFO" text (the child created when missing); "" and found 0 without text.
mzComStringC getClassificationInfo(mDocumentAttrC& attrs, int32_t* found = nullptr);
// Stores the text; a parsed "DOCCLASSIFYLIST" child already kept is rebuilt from it.
void setClassificationInfo(mDocumentAttrC& attrs, const mzComStringC& text);
// The kept "DOCCLASSIFYLIST" child; on first use it is parsed from the text and kept.
mDocClassifyListC getClassifyList(mDocumentAttrC& attrs);
// Replaces the kept tree (when there is one) by a copy of the list's tree and stores its text.
void setClassifyList(mDocumentAttrC& attrs, const mDocClassifyListC& list);

// The lookups over the records are operations of the record views (model3d/mdocclassify.h):
// mDocClassifyListC::getInfoByName; mDocClassifyInfoC::findIdInfos, getIdInfo, findIdInfoByVar;
// mDocClassifyIdInfoC::isOfClass, getVarValue, getVarValueById, getVarValueByName, getVarByName;
// mDocClassifyVarListC::findVar; mDocClassifyVarInfoC::isVarInfo.
