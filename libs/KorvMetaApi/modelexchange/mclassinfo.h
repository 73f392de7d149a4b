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

// ---- lookups -------------------------------------------------------------------------------------

// The first "DOCCLASSIFYINFO" whose "NAME" equals name (letter case counts); empty when none.
mDocClassifyInfoC getInfoByName(const mDocClassifyListC& list, const mzComStringC& name);

// True when the entry's "CLASSID" equals classId, or its parent list holds classId.
bool isOfClass(mDocClassifyIdInfoC& idInfo, const mzComStringC& classId);
// The entries of the classification that are of the class, in child order (views sharing nodes).
pageMemC<mDocClassifyIdInfoC> findIdInfos(mDocClassifyInfoC& info, const mzComStringC& classId);
// The index-th of those entries; empty when index is out of range.
mDocClassifyIdInfoC getIdInfo(mDocClassifyInfoC& info, const mzComStringC& classId, int32_t index);
// The first of those entries whose variable (key "VARID" or "VARNAME" holding match) has the value
// (letter case counts); empty when none.
mDocClassifyIdInfoC findIdInfoByVar(mDocClassifyInfoC& info, const mzComStringC& classId, const mzComStringC& key,
                                    const mzComStringC& match, const mzComStringC& value);

// The first "DOCCLASSIFYVARINFO" of the list whose child named key holds value; empty when none.
mDocClassifyVarInfoC findVar(const mDocClassifyVarListC& list, const mzComStringC& key, const mzComStringC& value);
// "VALUE" of the entry's variable found by key and match; the default when there is none.
mzComStringC getVarValue(mDocClassifyIdInfoC& idInfo, const mzComStringC& key, const mzComStringC& match,
                         const mzComStringC& defaultValue);
mzComStringC getVarValueById(mDocClassifyIdInfoC& idInfo, const mzComStringC& varId, const mzComStringC& defaultValue);
mzComStringC getVarValueByName(mDocClassifyIdInfoC& idInfo, const mzComStringC& varName,
                               const mzComStringC& defaultValue);
mDocClassifyVarInfoC getVarByName(mDocClassifyIdInfoC& idInfo, const mzComStringC& varName);

// True when there is a node and its key is "DOCCLASSIFYVARINFO".
bool isVarInfo(metaTreePtrT node);
inline bool isVarInfo(const metaObjectC& view) { return isVarInfo(view.getNode()); }
