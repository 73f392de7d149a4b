#pragma once
// Option pages of an interface module ("OPTIONS"/"TRANSFEROPTPAGES"): pages with groups, items
// (the settings: type, description, group, value, default value), type definitions and the list of
// applications showing the page. Lookups by "ID" ignore letter case and take the first match;
// creation on demand appends at the end; values read with "DEFVAL" as fallback. A view without node
// answers false, empty text, 0 or a view without node.
#include <cstdint>

#include "KorvCore/loader/mzstring.h"
#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/metaread/metaobject.h"
#include "KorvMetaApi/metaread/metatree.h"
#include "KorvMetaApi/metaread/pagemem.h"
#include "KorvMetaApi/modelexchange/mifacemodule.h"

// Stores a text into a value node.
inline void metaTreeSetText(metaTreePtrT node, const mzComStringC& text) { metaTreeSetString(node, text); }
// A number as text with a printf format letter and a precision.
inline mzComStringC formatDouble(double value, char format, int precision) {
  return mzComStringC::number(value, format, precision);
}

class mDllIfaceOptGroupC;
class mDllIfaceOptItemC;
class mDllIfaceOptTypeC;
class mDllIfaceOptGroupListC;
class mDllIfaceOptItemListC;
class mDllIfaceOptTypeListC;
class mDllIfaceOptShowInAppC;

class mDllIfaceOptGroupC : public metaObjectC {
 public:
  static mzComStringC keyName() { return mzComStringC("OPTGROUP", -1); }
  MIFACE_VIEW_FORMS(mDllIfaceOptGroupC, metaObjectC)

  // "ID"; the child is created (empty) when missing.
  mzComStringC getId();
  void setId(const mzComStringC& id);
};

// Common base of items and types: "ID" and "TYP".
class mDllIfaceOptBaseC : public metaObjectC {
 public:
  MIFACE_VIEW_FORMS(mDllIfaceOptBaseC, metaObjectC)

  // Getters create their child (empty) when missing; the has-tests only look.
  mzComStringC getId();
  void setId(const mzComStringC& id);
  bool hasId() const;
  mzComStringC getTyp();
  void setTyp(const char* typ);
  void setTyp(const mzComStringC& typ);
  bool hasTyp() const;
  // "TYP" is present and one of "int", "str", "dbl", "intsel", "strsel", "file", "bool", "compound",
  // "dir" / one of the text types "str", "strsel", "file", "dir" (letter case counts).
  bool isKnownType() const;
  bool isTextType() const;

  static bool isBaseTypeName(const mzComStringC& typ);
  static bool isTextTypeName(const mzComStringC& typ);
  static bool isSelectionTypeName(const mzComStringC& typ);

 protected:
  // "TYP" without creating it; empty when missing.
  mzComStringC peekTyp() const;
};

class mDllIfaceOptItemC : public mDllIfaceOptBaseC {
 public:
  static mzComStringC keyName() { return mzComStringC("OPTITEM", -1); }
  MIFACE_VIEW_FORMS(mDllIfaceOptItemC, mDllIfaceOptBaseC)

  mzComStringC getGroup();
  void setGroup(const mzComStringC& group);
  void setDesc(const char* desc);
  void setDesc(const mzComStringC& desc);
  void setDefVal(double value);
  bool hasDefVal() const;
  void setHig(double value);

  // Selection types: a "VAL" child exists; other types: "VAL" exists and holds a value node.
  bool hasValue() const;
  // Replaces "VAL" by a new one holding the value (appended as the item's last child).
  void setValue(const mzComStringC& text);
  void setValue(double value);

  // The value of "VAL", else of "DEFVAL"; empty text / 0 without either. Numbers read as text in
  // the 'g' form with 14 digits, texts as numbers through their conversion.
  mzComStringC getValueString() const;
  double getValueDouble() const;
  // Truncated toward zero (NaN gives 0, values beyond the range the nearest limit).
  int32_t getValueInt() const;
  // Not 0 (a NaN counts as true).
  bool getValueBool() const;
  // The value when hasValue(), else the given default ("DEFVAL" is not consulted).
  mzComStringC getValueString(const mzComStringC& def) const;
  mzComStringC getValueString(const char* def) const;
  double getValueDouble(double def) const;
  int32_t getValueInt(int32_t def) const;
  bool getValueBool(bool def) const;

  // "VAL" in the tree's text form; empty when missing, and for non-selection types when it holds
  // no value.
  mzComStringC getValueText() const;
  // Replaces "VAL" by the node parsed from its text form (see getValueText); an empty or unreadable
  // text leaves the item without "VAL".
  void setValueFromText(const mzComStringC& text);
  // Takes over the source's "VAL" (when it has a value) and "DEFVAL" (when it has one).
  void copyValueFrom(const mDllIfaceOptItemC& source);

 private:
  // The effective value node: the first child of "VAL", else of "DEFVAL"; null without either.
  metaTreePtrT effectiveValueNode() const;
};

class mDllIfaceOptTypeC : public mDllIfaceOptBaseC {
 public:
  static mzComStringC keyName() { return mzComStringC("OPTTYPE", -1); }
  MIFACE_VIEW_FORMS(mDllIfaceOptTypeC, mDllIfaceOptBaseC)
};

class mDllIfaceOptDepInfoC : public metaObjectC {
 public:
  static mzComStringC keyName() { return mzComStringC("DEP", -1); }
  MIFACE_VIEW_FORMS(mDllIfaceOptDepInfoC, metaObjectC)

  mzComStringC getId();
  void setId(const mzComStringC& id);
};

class mDllIfaceOptGroupListC : public metaObjKeyContainerTemplateC<mDllIfaceOptGroupC> {
 public:
  static mzComStringC keyName() { return mzComStringC("OPTGROUPS", -1); }
  MIFACE_VIEW_FORMS(mDllIfaceOptGroupListC, metaObjKeyContainerTemplateC<mDllIfaceOptGroupC>)

  mDllIfaceOptGroupC getGroup(int32_t index) const { return get(index); }
  mDllIfaceOptGroupC addGroup();
};

class mDllIfaceOptItemListC : public metaObjKeyContainerTemplateC<mDllIfaceOptItemC> {
 public:
  static mzComStringC keyName() { return mzComStringC("OPTITEMS", -1); }
  MIFACE_VIEW_FORMS(mDllIfaceOptItemListC, metaObjKeyContainerTemplateC<mDllIfaceOptItemC>)

  mDllIfaceOptItemC getItem(int32_t index) const { return get(index); }
  mDllIfaceOptItemC addItem();
  // Deletes the index-th "OPTITEM"; true when there was one.
  bool removeAt(int32_t index);
};

class mDllIfaceOptTypeListC : public metaObjKeyContainerTemplateC<mDllIfaceOptTypeC> {
 public:
  static mzComStringC keyName() { return mzComStringC("OPTTYPES", -1); }
  MIFACE_VIEW_FORMS(mDllIfaceOptTypeListC, metaObjKeyContainerTemplateC<mDllIfaceOptTypeC>)

  mDllIfaceOptTypeC getType(int32_t index) const { return get(index); }
  mDllIfaceOptTypeC addType();
  bool removeAt(int32_t index);
};

// A list of value entries.
class mDllIfaceListStrContainerC : public metaObjListStrContainerC {
 public:
  MIFACE_VIEW_FORMS(mDllIfaceListStrContainerC, metaObjListStrContainerC)

  // Replaces all entries by one value node per element, in order (integers as numbers).
  void setList(const pageMemC<double>& values);
  void setList(const pageMemC<int32_t>& values);
  void setList(const pageMemC<mzComStringC>& values);
};

// Names of the applications that show the page.
class mDllIfaceOptShowInAppC : public mDllIfaceListStrContainerC {
 public:
  static mzComStringC keyName() { return mzComStringC("SHOWINAPP", -1); }
  MIFACE_VIEW_FORMS(mDllIfaceOptShowInAppC, mDllIfaceListStrContainerC)
};

class mDllIfaceOptionPageC : public metaObjectC {
 public:
  static mzComStringC keyName() { return mzComStringC("OPTPAGE", -1); }
  MIFACE_VIEW_FORMS(mDllIfaceOptionPageC, metaObjectC)

  mzComStringC getId();
  void setId(const mzComStringC& id);
  void setId(const char* id);
  void setDesc(const mzComStringC& desc);
  void setDesc(const char* desc);
  void setModule(const char* module);
  void setPriority(int32_t priority);

  // The lists, each created when missing.
  mDllIfaceOptGroupListC getGroups();
  mDllIfaceOptItemListC getItems();
  mDllIfaceOptTypeListC getTypes();
  mDllIfaceOptShowInAppC getShowInApp();

  // Lookups by "ID" ignoring letter case (a missing list is not created); no node when none.
  mDllIfaceOptGroupC findGroup(const mzComStringC& id) const;
  bool hasGroup(const mzComStringC& id) const { return findGroup(id).isValid(); }
  // With lookUpFirst the found group; otherwise (or when none) a new "OPTGROUP" with the "ID".
  mDllIfaceOptGroupC getOrAddGroup(const mzComStringC& id, bool lookUpFirst);
  mDllIfaceOptGroupC getGroup(const mzComStringC& id) { return getOrAddGroup(id, true); }
  bool removeGroup(const mzComStringC& id);

  mDllIfaceOptItemC findItem(const mzComStringC& id) const;
  bool hasItem(const mzComStringC& id) const { return findItem(id).isValid(); }
  mDllIfaceOptItemC getOrAddItem(const mzComStringC& id, bool lookUpFirst);
  mDllIfaceOptItemC getItem(const mzComStringC& id) { return getOrAddItem(id, true); }
  bool removeItem(const mzComStringC& id);

  mDllIfaceOptTypeC findType(const mzComStringC& id) const;
  bool hasType(const mzComStringC& id) const { return findType(id).isValid(); }
  mDllIfaceOptTypeC getOrAddType(const mzComStringC& id);
  bool removeType(const mzComStringC& id);

  // Items whose "GROUP" equals the group (letter case counts), in item order.
  pageMemC<mzComStringC> itemIdsOfGroup(const mzComStringC& group) const;
  pageMemC<mDllIfaceOptItemC> itemsOfGroup(const mzComStringC& group) const;
  // Distinct "GROUP" / "ID" texts of the items in order of first appearance (letter case counts).
  pageMemC<mzComStringC> groupNames() const;
  pageMemC<mzComStringC> itemIds() const;

  // The item's type, resolved one level through "OPTTYPES", is a text type; false for a missing
  // item or an unknown type.
  bool isTextItem(const mzComStringC& id) const;

  // Adds the other page's groups, types and items that this page lacks (by "ID"), as copies after
  // the existing ones. Entries present on both pages stay as they are, values included.
  void merge(const mDllIfaceOptionPageC& other);
  // A free copy of this page, owned by the result, with the other page merged into it.
  mDllIfaceOptionPageC mergedWith(const mDllIfaceOptionPageC& other) const;
  // Items of equal "ID" and equal "TYP" take the source's values.
  void copyValuesFrom(const mDllIfaceOptionPageC& source);

 private:
  mDllIfaceOptGroupListC peekGroups() const;
  mDllIfaceOptItemListC peekItems() const;
  mDllIfaceOptTypeListC peekTypes() const;
};

// A list of option pages: every child counts as a page, whatever its key.
class mDllIfaceOptionPageListBaseC : public metaObjListObjectCommonBaseTemplateC<mDllIfaceOptionPageC> {
 public:
  MIFACE_VIEW_FORMS(mDllIfaceOptionPageListBaseC, metaObjListObjectCommonBaseTemplateC<mDllIfaceOptionPageC>)

  mDllIfaceOptionPageC getPage(int32_t index) const;
  mDllIfaceOptionPageC addPage(const mzComStringC& key);
  // First page whose "ID" equals id ignoring letter case; no node when none.
  mDllIfaceOptionPageC findPage(const mzComStringC& id) const;
  bool hasPage(const mzComStringC& id) const { return findPage(id).isValid(); }
  mDllIfaceOptionPageC getOrAddPage(const mzComStringC& id, const mzComStringC& desc);
  bool removePage(const mzComStringC& id);

  // A copy of the page when no page of its "ID" is present; false for a page without node or "ID".
  bool addMissingPage(const mDllIfaceOptionPageC& page);
  bool addMissingPages(const mDllIfaceOptionPageListBaseC& list);
  // Merges the page into the page of its "ID", or adds a copy; false for a page without node or "ID".
  bool mergePage(const mDllIfaceOptionPageC& page);
  bool mergePages(const mDllIfaceOptionPageListBaseC& list);
  // This list's page of the same "ID" takes the page's values / gives its values to the page.
  bool takeValues(const mDllIfaceOptionPageC& page);
  bool giveValues(const mDllIfaceOptionPageC& page);
  bool giveValuesToAll(const mDllIfaceOptionPageListBaseC& list);
};

class mDllIfaceLocalOptionPagesC : public mDllIfaceOptionPageListBaseC {
 public:
  static mzComStringC keyName() { return mzComStringC("TRANSFEROPTPAGES", -1); }
  MIFACE_VIEW_FORMS(mDllIfaceLocalOptionPagesC, mDllIfaceOptionPageListBaseC)
};

// Dependency entries ("DEP") held in a list node of the caller's choosing; "ID" compared exactly.
mDllIfaceOptDepInfoC findDepInfo(const metaObjectC& list, const mzComStringC& id);
bool hasDepInfo(const metaObjectC& list, const mzComStringC& id);
mDllIfaceOptDepInfoC getOrAddDepInfo(metaObjectC& list, const mzComStringC& id);
mDllIfaceOptDepInfoC addDepInfo(metaObjectC& list, const mzComStringC& key);
mDllIfaceOptDepInfoC getDepInfo(const metaObjectC& list, int32_t index);

// The view's children become a copy of the source's children (name and value stay).
void assignContent(metaObjectC& view, const metaObjectC& source);
