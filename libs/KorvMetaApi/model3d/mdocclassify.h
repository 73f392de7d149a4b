#pragma once
// Document classification records: which classes of which classification systems a document
// belongs to, and the variable values it has in each class.
//
//   "DOCCLASSIFYLIST"       mDocClassifyListC       any number of "DOCCLASSIFYINFO"
//   "DOCCLASSIFYINFO"       mDocClassifyInfoC       "NAME" (the classification), "DOCCLASSIFYIDLIST"
//   "DOCCLASSIFYIDLIST"     mDocClassifyIdListC     any number of "DOCCLASSIFYIDINFO"
//   "DOCCLASSIFYIDINFO"     mDocClassifyIdInfoC     "CLASSID", "INSTID", "DOCCLASSIFYVARLIST",
//                                                   optionally "DOCCLASSPARENTLST" (further class ids)
//   "DOCCLASSIFYVARLIST"    mDocClassifyVarListC    any number of "DOCCLASSIFYVARINFO"
//   "DOCCLASSIFYVARINFO"    mDocClassifyVarInfoC    "VARID", "VARNAME", "VALUE", "UNIT"
//
// All values are strings held by the first child of their keyed node, text as stored. Getters
// create the keyed child when it is missing and read "" (found false) when it holds no text;
// setters replace its value. Nothing happens without a node. The list classes count and index only
// their children of the element key; index -1 names the last one.
#include "KorvCore/loader/mzstring.h"
#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/metaread/metadocument.h"
#include "KorvMetaApi/metaread/pagemem.h"

class mDocClassifyVarInfoC : public metaObjectC {
 public:
  static mzComStringC keyName() { return mzComStringC("DOCCLASSIFYVARINFO", -1); }
  META_VIEW_FORMS(mDocClassifyVarInfoC, metaObjectC)
  ~mDocClassifyVarInfoC() override = default;

  mzComStringC getVarId(bool* found = nullptr);
  mzComStringC getVarName(bool* found = nullptr);
  mzComStringC getValue(bool* found = nullptr);
  mzComStringC getUnit(bool* found = nullptr);
  void setVarId(const mzComStringC& varId);
  void setVarName(const mzComStringC& varName);
  void setValue(const mzComStringC& value);
  void setUnit(const mzComStringC& unit);

  // True when there is a node and its key is "DOCCLASSIFYVARINFO".
  static bool isVarInfo(metaTreePtrT node);
  static bool isVarInfo(const metaObjectC& view) { return isVarInfo(view.getNode()); }
};

class mDocClassifyVarListC : public metaObjKeyContainerTemplateC<mDocClassifyVarInfoC> {
 public:
  static mzComStringC keyName() { return mzComStringC("DOCCLASSIFYVARLIST", -1); }
  META_VIEW_FORMS(mDocClassifyVarListC, metaObjKeyContainerTemplateC<mDocClassifyVarInfoC>)
  ~mDocClassifyVarListC() override = default;

  int32_t getVarInfoCount() const { return count(); }
  mDocClassifyVarInfoC getVarInfo(int32_t index) const { return get(index == -1 ? count() - 1 : index); }
  // A new last "DOCCLASSIFYVARINFO" child; a view without node when the list has none.
  mDocClassifyVarInfoC addVarInfo();
  // The first "DOCCLASSIFYVARINFO" whose child named key holds value (the tree's template match);
  // a view without node when none does or key is empty.
  mDocClassifyVarInfoC findVar(const mzComStringC& key, const mzComStringC& value) const;
};

// "DOCCLASSPARENTLST": string values, each a further class id the record counts as.
class mDocClassifyIdInfoParentListC : public metaObjListStrContainerC {
 public:
  static mzComStringC keyName() { return mzComStringC("DOCCLASSPARENTLST", -1); }
  using metaObjListStrContainerC::metaObjListStrContainerC;
  mDocClassifyIdInfoParentListC(const mDocClassifyIdInfoParentListC& other)
      : metaObjectVirtualDataBaseC(), metaObjListStrContainerC(other) {}
  mDocClassifyIdInfoParentListC& operator=(const mDocClassifyIdInfoParentListC& other) = default;
  ~mDocClassifyIdInfoParentListC() override = default;
};

class mDocClassifyIdInfoC : public metaObjectC {
 public:
  static mzComStringC keyName() { return mzComStringC("DOCCLASSIFYIDINFO", -1); }
  META_VIEW_FORMS(mDocClassifyIdInfoC, metaObjectC)
  ~mDocClassifyIdInfoC() override = default;

  mzComStringC getClassId(bool* found = nullptr);
  mzComStringC getInstId(bool* found = nullptr);
  void setClassId(const mzComStringC& classId);
  void setInstId(const mzComStringC& instId);
  // "DOCCLASSIFYVARLIST", created when missing.
  mDocClassifyVarListC getVarList();
  // "DOCCLASSPARENTLST" when present (a view without node otherwise; nothing is created).
  mDocClassifyIdInfoParentListC getParentList() const;

  // True when "CLASSID" equals classId (letter case counts), or the parent list holds classId.
  bool isOfClass(const mzComStringC& classId);
  // "VALUE" of the variable whose child named key holds match; defaultValue when there is none.
  // The key is "VARID" / "VARNAME" in the two short forms.
  mzComStringC getVarValue(const mzComStringC& key, const mzComStringC& match, const mzComStringC& defaultValue);
  mzComStringC getVarValueById(const mzComStringC& varId, const mzComStringC& defaultValue);
  mzComStringC getVarValueByName(const mzComStringC& varName, const mzComStringC& defaultValue);
  // The variable named varName; a view without node when there is none.
  mDocClassifyVarInfoC getVarByName(const mzComStringC& varName);
};

class mDocClassifyIdListC : public metaObjKeyContainerTemplateC<mDocClassifyIdInfoC> {
 public:
  static mzComStringC keyName() { return mzComStringC("DOCCLASSIFYIDLIST", -1); }
  META_VIEW_FORMS(mDocClassifyIdListC, metaObjKeyContainerTemplateC<mDocClassifyIdInfoC>)
  ~mDocClassifyIdListC() override = default;

  int32_t getIdInfoCount() const { return count(); }
  mDocClassifyIdInfoC getIdInfo(int32_t index) const { return get(index == -1 ? count() - 1 : index); }
  // A new last "DOCCLASSIFYIDINFO" child; a view without node when the list has none.
  mDocClassifyIdInfoC addIdInfo();
};

class mDocClassifyInfoC : public metaObjectC {
 public:
  static mzComStringC keyName() { return mzComStringC("DOCCLASSIFYINFO", -1); }
  META_VIEW_FORMS(mDocClassifyInfoC, metaObjectC)
  ~mDocClassifyInfoC() override = default;

  mzComStringC getName(bool* found = nullptr);
  void setName(const mzComStringC& name);
  // "DOCCLASSIFYIDLIST", created when missing.
  mDocClassifyIdListC getIdList();

  // The id records that are of the class (isOfClass), in child order (views sharing the nodes).
  pageMemC<mDocClassifyIdInfoC> findIdInfos(const mzComStringC& classId);
  // The index-th of those records; a view without node when index is out of range.
  mDocClassifyIdInfoC getIdInfo(const mzComStringC& classId, int32_t index);
  // The first of those records whose variable found by key and match has the value (letter case
  // counts); a view without node when none has.
  mDocClassifyIdInfoC findIdInfoByVar(const mzComStringC& classId, const mzComStringC& key, const mzComStringC& match,
                                      const mzComStringC& value);
};

class mDocClassifyListC : public metaObjKeyContainerTemplateC<mDocClassifyInfoC> {
 public:
  static mzComStringC keyName() { return mzComStringC("DOCCLASSIFYLIST", -1); }
  META_VIEW_FORMS(mDocClassifyListC, metaObjKeyContainerTemplateC<mDocClassifyInfoC>)
  // A new free "DOCCLASSIFYLIST" node, held with the owned flag.
  explicit mDocClassifyListC(int owned) : mDocClassifyListC(metaTreeNewElementNode(keyName()), owned) {}
  // A view of another view's node with the owned flag (-1 keeps the view's).
  mDocClassifyListC(const metaObjectC& view, int owned)
      : metaObjectVirtualDataBaseC(), metaObjKeyContainerTemplateC<mDocClassifyInfoC>(view, owned) {}
  ~mDocClassifyListC() override = default;

  int32_t getInfoCount() const { return count(); }
  // The index-th "DOCCLASSIFYINFO" (-1: the last); a view without node out of range.
  mDocClassifyInfoC getInfo(int32_t index) const { return get(index == -1 ? count() - 1 : index); }
  // A new last "DOCCLASSIFYINFO" child; a view without node when the list has none.
  mDocClassifyInfoC addInfo();
  // The first "DOCCLASSIFYINFO" whose "NAME" equals name (letter case counts); a view without
  // node when there is none.
  mDocClassifyInfoC getInfoByName(const mzComStringC& name) const;
};
