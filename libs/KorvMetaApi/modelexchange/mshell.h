#pragma once
// Shell documents: a configurable catalogue document as the catalogue side sees it, with its CAD
// identification, a default-number template, the current variable values, member documents, the
// files it uses and wants, and variant entries.
//
//   "DOCUMENT" (any key for a root)  pShellDocBaseC        "CADIDENT", "DEFAULTNB", "CURVARSET",
//                                                          "MEMBERS", "USEDFILES", "WANTFILES"
//   "CURVARSET"                      pShellCurVarSetC      any number of "VAR"
//   "VAR"                            pShellVarDescC /      "VARNAME"; a value also "VARVALUE"
//                                    pShellVarValueC
//   "MEMBERS"                        pShellMemberSetC      any number of "DOCUMENT"
//   "USEDFILES", "WANTFILES"         string lists          file paths
//   "VARIANT"                        pShellVariantC        "VARNAME", "VARVALUE"
//
// Getters of keyed children and values create the child when it is missing; views from getters do
// not own their nodes. Variable names compare without regard to case, CAD identifications exactly,
// file paths with "/" for "\" and without regard to case. The classes are used directly, not
// through the registry.
#include <cstdint>

#include "KorvCore/loader/mzstring.h"
#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/metaread/metadocument.h"

class pShellVariantC;

class pShellBaseC : public metaObjectC {
 public:
  META_VIEW_FORMS(pShellBaseC, metaObjectC)
  pShellBaseC(const metaObjectVirtualDataBaseC& other, int owned) : metaObjectVirtualDataBaseC(), metaObjectC() {
    metaViewTakeNode(*this, other, owned);
  }
  ~pShellBaseC() override = default;

  // A "VARIANT" entry with the name and value under this view's node: an equal entry already there
  // is returned, or with replace removed, and a new entry appended last. Empty without a node.
  pShellVariantC addVariant(const mzComStringC& name, const mzComStringC& value, bool replace);

 protected:
  // The text of the keyed child (created when missing); found tells whether it held a text.
  mzComStringC childText(const char* key, bool* found);
  void setChildText(const char* key, const mzComStringC& text);
};

class pShellVarBaseC : public pShellBaseC {
 public:
  META_VIEW_FORMS(pShellVarBaseC, pShellBaseC)
  pShellVarBaseC(const metaObjectVirtualDataBaseC& other, int owned)
      : metaObjectVirtualDataBaseC(), pShellBaseC(other, owned) {}
  ~pShellVarBaseC() override = default;

  mzComStringC getVarName(bool* found = nullptr) { return childText("VARNAME", found); }
  void setVarName(const mzComStringC& name) { setChildText("VARNAME", name); }
};

class pShellVarDescC : public pShellVarBaseC {
 public:
  static mzComStringC keyName() { return mzComStringC("VAR", -1); }
  META_VIEW_FORMS(pShellVarDescC, pShellVarBaseC)
  pShellVarDescC(const metaObjectVirtualDataBaseC& other, int owned)
      : metaObjectVirtualDataBaseC(), pShellVarBaseC(other, owned) {}
  ~pShellVarDescC() override = default;
};

class pShellVarValueC : public pShellVarBaseC {
 public:
  static mzComStringC keyName() { return mzComStringC("VAR", -1); }
  META_VIEW_FORMS(pShellVarValueC, pShellVarBaseC)
  pShellVarValueC(const metaObjectVirtualDataBaseC& other, int owned)
      : metaObjectVirtualDataBaseC(), pShellVarBaseC(other, owned) {}
  ~pShellVarValueC() override = default;

  mzComStringC getVarValue(bool* found = nullptr) { return childText("VARVALUE", found); }
  void setVarValue(const mzComStringC& value) { setChildText("VARVALUE", value); }
  // "VARVALUE" as a number, a comma read as the decimal point; 0 when it is no number.
  double getValueAsDouble();
};

class pShellVarValueSetBaseC : public metaObjKeyContainerTemplateC<pShellVarValueC> {
 public:
  META_VIEW_FORMS(pShellVarValueSetBaseC, metaObjKeyContainerTemplateC<pShellVarValueC>)
  ~pShellVarValueSetBaseC() override = default;

  int32_t getValueCount() const { return count(); }
  int32_t getDescCount() const { return count(); }
  pShellVarValueC getValue(int32_t i) const { return get(i); }
  pShellVarDescC getDesc(int32_t i) const { return pShellVarDescC(getNodeAt(i), 0); }
  // A new last "VAR" child with nothing in it; empty without a node.
  pShellVarValueC appendValue();
  pShellVarDescC appendDesc() { return pShellVarDescC(appendValue().getNode(), 0); }
  // The first "VAR" whose "VARNAME" equals the name without regard to case; empty when none.
  pShellVarValueC findValue(const mzComStringC& name) const;
  pShellVarDescC findDesc(const mzComStringC& name) const { return pShellVarDescC(findValue(name).getNode(), 0); }
  // The find, else a new "VAR" (which gets no "VARNAME").
  pShellVarValueC findOrAppendValue(const mzComStringC& name);
  pShellVarDescC findOrAppendDesc(const mzComStringC& name) {
    return pShellVarDescC(findOrAppendValue(name).getNode(), 0);
  }
};

class pShellCurVarSetC : public pShellVarValueSetBaseC {
 public:
  static mzComStringC keyName() { return mzComStringC("CURVARSET", -1); }
  META_VIEW_FORMS(pShellCurVarSetC, pShellVarValueSetBaseC)
  ~pShellCurVarSetC() override = default;
};

class pShellDocUsedFilesC : public metaObjListStrContainerC {
 public:
  static mzComStringC keyName() { return mzComStringC("USEDFILES", -1); }
  META_VIEW_FORMS(pShellDocUsedFilesC, metaObjListStrContainerC)
  ~pShellDocUsedFilesC() override = default;
};

class pShellDocWantFilesC : public metaObjListStrContainerC {
 public:
  static mzComStringC keyName() { return mzComStringC("WANTFILES", -1); }
  META_VIEW_FORMS(pShellDocWantFilesC, metaObjListStrContainerC)
  ~pShellDocWantFilesC() override = default;
};

class pShellDocBaseRootC : public pShellBaseC {
 public:
  META_VIEW_FORMS(pShellDocBaseRootC, pShellBaseC)
  pShellDocBaseRootC(const metaObjectVirtualDataBaseC& other, int owned)
      : metaObjectVirtualDataBaseC(), pShellBaseC(other, owned) {}
  ~pShellDocBaseRootC() override = default;
};

class pShellMemberSetC;

class pShellDocBaseC : public pShellDocBaseRootC {
 public:
  static mzComStringC keyName() { return mzComStringC("DOCUMENT", -1); }
  META_VIEW_FORMS(pShellDocBaseC, pShellDocBaseRootC)
  pShellDocBaseC(const metaObjectVirtualDataBaseC& other, int owned)
      : metaObjectVirtualDataBaseC(), pShellDocBaseRootC(other, owned) {}
  ~pShellDocBaseC() override = default;

  mzComStringC getCadIdent(bool* found = nullptr) { return childText("CADIDENT", found); }
  void setCadIdent(const mzComStringC& ident) { setChildText("CADIDENT", ident); }
  void getDefaultNb(mzComStringC& out, bool* found = nullptr) { out = childText("DEFAULTNB", found); }
  void setDefaultNb(const mzComStringC& text) { setChildText("DEFAULTNB", text); }
  pShellCurVarSetC getCurVarSet();
  pShellMemberSetC getMembers();
  pShellDocUsedFilesC getUsedFiles();
  pShellDocWantFilesC getWantFiles();

  // This document, or else the first member document at any depth (depth first, a member before
  // the members inside it), whose "CADIDENT" equals the identification exactly; empty when none.
  pShellDocBaseC findDocument(const mzComStringC& cadIdent);
  // The entry of "USEDFILES", else of "WANTFILES", equal to the path ("/" for "\", letter case
  // ignored), with "/" separators; empty when none or when the path is empty.
  mzComStringC findFile(const mzComStringC& path);
  // "DEFAULTNB" with every placeholder "$name." replaced by the value of that current variable
  // (nothing when it does not exist). Values that bring in placeholders are expanded as well; a
  // cycle is cut off after a bounded number of replacements and the text returned as it stands.
  mzComStringC getDefaultNumber();

  static constexpr int32_t kMaxPlaceholderReplacements = 1000;
};

class pShellMemberSetC : public metaObjKeyContainerTemplateC<pShellDocBaseC> {
 public:
  static mzComStringC keyName() { return mzComStringC("MEMBERS", -1); }
  META_VIEW_FORMS(pShellMemberSetC, metaObjKeyContainerTemplateC<pShellDocBaseC>)
  ~pShellMemberSetC() override = default;

  int32_t getCount() const { return count(); }
  pShellDocBaseC getDocument(int32_t i) const { return get(i); }
};

class pShellVariantC : public pShellBaseC {
 public:
  static mzComStringC keyName() { return mzComStringC("VARIANT", -1); }
  pShellVariantC(metaTreePtrT node, int owned) : metaObjectVirtualDataBaseC(node, owned), pShellBaseC(node, owned) {}
  pShellVariantC(const pShellVariantC& other) : metaObjectVirtualDataBaseC(other, -1), pShellBaseC(other) {}
  pShellVariantC(const metaObjectVirtualDataBaseC& other, int owned)
      : metaObjectVirtualDataBaseC(), pShellBaseC(other, owned) {}
  // A new free-standing "VARIANT" node, owned as the flag says.
  explicit pShellVariantC(int owned);
  pShellVariantC& operator=(const pShellVariantC& other) = default;
  ~pShellVariantC() override = default;

  mzComStringC getVarName(bool* found = nullptr) { return childText("VARNAME", found); }
  mzComStringC getVarValue(bool* found = nullptr) { return childText("VARVALUE", found); }
  void setVarName(const mzComStringC& name) { setChildText("VARNAME", name); }
  void setVarValue(const mzComStringC& value) { setChildText("VARVALUE", value); }
  bool isVariant() const { return getNode() && isKey(keyName()); }
};
