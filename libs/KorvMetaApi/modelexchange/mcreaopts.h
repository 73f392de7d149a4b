#pragma once
// Document creation options: the node "CREAOPTS" of a meta document with its named settings
// "CREAOPTSETS" (each a "CREAOPTSET" of a "KEY" and a "VAL" string) and its attribute map
// "CREAOPTATTRMAP", whose "PAIR" children assign an extended attribute list to a property group.
//
// Settings have no type: numbers and flags are stored as decimal text. Getters of a keyed child
// create it when missing; a view without a node creates nothing and reads as empty.
#include <cstdint>

#include "KorvCore/loader/mzstring.h"
#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/metaread/metaleaf.h"
#include "KorvMetaApi/metaread/metaobject.h"
#include "KorvMetaApi/metaread/pagemem.h"
#include "KorvMetaApi/model3d/m3dmaterial.h"
#include "KorvMetaApi/model3d/mextattr.h"

// One named setting.
class mDocumentCreationOptionSettingC : public metaObjectC {
 public:
  static mzComStringC keyName() { return mzComStringC("CREAOPTSET", -1); }
  META_VIEW_FORMS(mDocumentCreationOptionSettingC, metaObjectC)
  mDocumentCreationOptionSettingC(const metaObjectC& view, int owned) : metaObjectVirtualDataBaseC(), metaObjectC() {
    metaViewTakeNode(*this, view, owned);
  }
  // A new free "CREAOPTSET" node, owned when owned is non-zero.
  explicit mDocumentCreationOptionSettingC(int owned);
  ~mDocumentCreationOptionSettingC() override = default;

  // The "KEY" string (created when missing); empty and found 0 when it holds none.
  mzComStringC getKey(int32_t* found = nullptr);
  // "KEY" without creating it.
  mzComStringC peekKey(int32_t* found = nullptr) const;
  metaObjStrC getKeyView();
  void setKey(const mzComStringC& name);
  // The "VAL" string; the child is created when missing, also by reading.
  mzComStringC getValue(int32_t* found = nullptr);
  void setValue(const mzComStringC& text);
  // The value, or the default when it is empty.
  mzComStringC getValueOrDefault(const mzComStringC& fallback);
  double getValueDouble(double fallback);
  int32_t getValueInt(int32_t fallback);

  // True when the node exists and is a "CREAOPTSET".
  static bool isSetting(const metaObjectC& view) { return isSetting(view.getNode()); }
  static bool isSetting(metaTreePtrT node);
};

// The list "CREAOPTSETS" of settings, in document order.
class mDocumentCreationOptionSettingsC : public metaObjKeyContainerTemplateC<mDocumentCreationOptionSettingC> {
 public:
  static mzComStringC keyName() { return mzComStringC("CREAOPTSETS", -1); }
  mDocumentCreationOptionSettingsC() = default;
  mDocumentCreationOptionSettingsC(metaTreePtrT node, int owned)
      : metaObjectVirtualDataBaseC(node, owned),
        metaObjKeyContainerTemplateC<mDocumentCreationOptionSettingC>(node, owned) {}
  mDocumentCreationOptionSettingsC(const mDocumentCreationOptionSettingsC& other)
      : metaObjectVirtualDataBaseC(other, -1), metaObjKeyContainerTemplateC<mDocumentCreationOptionSettingC>(other) {}
  mDocumentCreationOptionSettingsC& operator=(const mDocumentCreationOptionSettingsC& other) = default;
  ~mDocumentCreationOptionSettingsC() override = default;

  // The first setting whose "KEY" holds name (by the tree's template match: the text compares
  // exactly); when there is none, the first whose "KEY" equals name in any letter case (readers
  // and writers spell some keys differently, "PoolPath" and "poolPath"); with create, a new last
  // setting of that key when neither is there. A view without a node otherwise.
  mDocumentCreationOptionSettingC getSetting(const mzComStringC& name, bool create);
  // A new last "CREAOPTSET" (a view without a node when the list has none).
  mDocumentCreationOptionSettingC createSetting();
  int32_t getSettingCount() const { return count(); }
  mDocumentCreationOptionSettingC getSettingAt(int32_t index) const { return get(index); }
  // The keys of the settings that begin with prefix (letter case counts), in child order.
  pageMemC<mzComStringC> getKeysWithPrefix(const mzComStringC& prefix) const;
};

using mDocumentCreationOptionAttrPairC = metaObjDictPairTemplateC<mDocumentCreationOptionAttrMapKeyC, mExtAttrListC>;

// The attribute map "CREAOPTATTRMAP": per property group a list of extended attributes.
class mDocumentCreationOptionAttrMapC
    : public metaObjDictTemplateC<mDocumentCreationOptionAttrMapKeyC, mExtAttrListC> {
 public:
  static mzComStringC keyName() { return mzComStringC("CREAOPTATTRMAP", -1); }
  using metaObjDictTemplateC<mDocumentCreationOptionAttrMapKeyC, mExtAttrListC>::metaObjDictTemplateC;
  mDocumentCreationOptionAttrMapC(const mDocumentCreationOptionAttrMapC& other)
      : metaObjectVirtualDataBaseC(other, -1),
        metaObjDictTemplateC<mDocumentCreationOptionAttrMapKeyC, mExtAttrListC>(other) {}
  mDocumentCreationOptionAttrMapC& operator=(const mDocumentCreationOptionAttrMapC& other) = default;
  ~mDocumentCreationOptionAttrMapC() override = default;

  // The index-th pair (from 0); a view without a node when out of range.
  mDocumentCreationOptionAttrPairC getPair(int32_t index) const { return get(index); }

  // ---- lookup of the host build tools: the first "PAIR" whose key text equals key exactly
  // (letter case counts); a view without a node when none does. Creates nothing.
  mDocumentCreationOptionAttrPairC findPair(const mzComStringC& key) const {
    for (metaTreePtrT child = metaTreeGetFirstChild(getNode()); child; child = metaTreeGetNextSibling(child)) {
      mDocumentCreationOptionAttrPairC pair(child, 0);
      if (!pair.isKey(mDocumentCreationOptionAttrPairC::keyName())) continue;
      int32_t found = 0;
      const metaTreePtrT keyNode = pair.findChild(mDocumentCreationOptionAttrMapKeyC::keyName());
      const mzComStringC text = keyNode ? metaObjStrC(keyNode, 0).get(found) : mzComStringC();
      if (found && text == key) return pair;
    }
    return mDocumentCreationOptionAttrPairC();
  }
};

// The creation options "CREAOPTS" of a meta document.
class mDocumentCreationOptionsC : public metaObjectC {
 public:
  static mzComStringC keyName() { return mzComStringC("CREAOPTS", -1); }
  META_VIEW_FORMS(mDocumentCreationOptionsC, metaObjectC)
  mDocumentCreationOptionsC(const metaObjectC& view, int owned) : metaObjectVirtualDataBaseC(), metaObjectC() {
    metaViewTakeNode(*this, view, owned);
  }
  ~mDocumentCreationOptionsC() override = default;

  mDocumentCreationOptionSettingsC getSettings() {
    return mDocumentCreationOptionSettingsC(getOrCreateChild(mDocumentCreationOptionSettingsC::keyName()), 0);
  }
  mDocumentCreationOptionSettingC getSetting(const mzComStringC& name, bool create) {
    return getSettings().getSetting(name, create);
  }
  mDocumentCreationOptionAttrMapC getAttrMap() {
    return mDocumentCreationOptionAttrMapC(getOrCreateChild(mDocumentCreationOptionAttrMapC::keyName()), 0);
  }
  // The attribute list of the map's first pair; a view without a node when the map has none.
  mExtAttrListC getFirstAttrList() { return getAttrMap().getPair(0).getValue(); }
};
