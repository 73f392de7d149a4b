/*
 * Stores named options as text in document tree nodes and looks them up by key. A setting view
 * holds no copy of key or value: its methods go to the "KEY" and "VAL" child strings on each call,
 * and the numeric getters convert the text each time. The list hands out views that do not own
 * their nodes, so a setting written through one changes the list's tree directly.
 */
#include "KorvMetaApi/modelexchange/mcreaopts.h"

// ---- a setting ---------------------------------------------------------------------------------

mDocumentCreationOptionSettingC::mDocumentCreationOptionSettingC(int owned)
    : metaObjectVirtualDataBaseC(), metaObjectC() {
  // The temporary view does not own the new node, so the node outlives it; with owned 0 this view
  // does not own it either, and the caller must see to its release or attachment.
  const metaObjectC fresh(keyName(), 0);
  setNode(fresh.getNode(), owned ? 1 : 0);
}

mzComStringC mDocumentCreationOptionSettingC::getKey(int32_t* found) {
  int32_t ok = 0;
  const metaTreePtrT node = getOrCreateChild("KEY");
  mzComStringC key = node ? metaObjStrC(node, 0).get(ok) : mzComStringC();
  if (found) *found = ok;
  return key;
}

// Being free of side effects, this suits scans such as the one in getSetting, which would
// otherwise add "KEY" children to settings it merely passes.
mzComStringC mDocumentCreationOptionSettingC::peekKey(int32_t* found) const {
  int32_t ok = 0;
  const metaTreePtrT node = findChild(mzComStringC("KEY", -1));
  mzComStringC key = node ? metaObjStrC(node, 0).get(ok) : mzComStringC();
  if (found) *found = ok;
  return key;
}

metaObjStrC mDocumentCreationOptionSettingC::getKeyView() { return metaObjStrC(getOrCreateChild("KEY"), 0); }

void mDocumentCreationOptionSettingC::setKey(const mzComStringC& name) {
  const metaTreePtrT node = getOrCreateChild("KEY");
  if (node) metaObjStrC(node, 0).set(name);
}

mzComStringC mDocumentCreationOptionSettingC::getValue(int32_t* found) {
  int32_t ok = 0;
  const metaTreePtrT node = getOrCreateChild("VAL");
  mzComStringC value = node ? metaObjStrC(node, 0).get(ok) : mzComStringC();
  if (found) *found = ok;
  return value;
}

void mDocumentCreationOptionSettingC::setValue(const mzComStringC& text) {
  const metaTreePtrT node = getOrCreateChild("VAL");
  if (node) metaObjStrC(node, 0).set(text);
}

mzComStringC mDocumentCreationOptionSettingC::getValueOrDefault(const mzComStringC& fallback) {
  mzComStringC value = getValue();
  return value.isEmpty() ? fallback : value;
}

// The default stands in for empty text only: a stored "0" gives 0, not the default.
double mDocumentCreationOptionSettingC::getValueDouble(double fallback) {
  const mzComStringC value = getValue();
  return value.isEmpty() ? fallback : value.toDouble();
}

int32_t mDocumentCreationOptionSettingC::getValueInt(int32_t fallback) {
  const mzComStringC value = getValue();
  return value.isEmpty() ? fallback : value.toInt();
}

bool mDocumentCreationOptionSettingC::isSetting(metaTreePtrT node) {
  return node && metaObjectC(node, 0).isKey(keyName());
}

// ---- the list ----------------------------------------------------------------------------------

mDocumentCreationOptionSettingC mDocumentCreationOptionSettingsC::getSetting(const mzComStringC& name, bool create) {
  if (!getNode()) return mDocumentCreationOptionSettingC();
  // A free setting serves as the search pattern; it owns its node, which goes away on return.
  mDocumentCreationOptionSettingC templ(1);
  templ.setKey(name);
  const metaTreePtrT found = metaFindChildMatching(*this, templ);
  if (mDocumentCreationOptionSettingC::isSetting(found)) return mDocumentCreationOptionSettingC(found, 0);
  // The system's readers and writers spell some keys in two letter cases ("PoolPath" and
  // "poolPath", "createiMates" and "createimates"): without an exact match, the first key equal
  // in any letter case is the setting.
  const mzComStringC settingKey = mDocumentCreationOptionSettingC::keyName();
  // Runs after the exact search, so with both "poolPath" and "PoolPath" present, asking for
  // "PoolPath" gives the latter even if it comes second.
  for (metaTreePtrT child = next(nullptr, settingKey); child; child = next(child, settingKey)) {
    int32_t hasKey = 0;
    const mzComStringC key = mDocumentCreationOptionSettingC(child, 0).peekKey(&hasKey);
    // Without the hasKey test, an empty name would match a setting that has no key text. The
    // stored spelling is left as it is.
    if (hasKey && key.compare(name, false) == 0) return mDocumentCreationOptionSettingC(child, 0);
  }
  if (!create) return mDocumentCreationOptionSettingC();
  mDocumentCreationOptionSettingC setting = createSetting();
  setting.setKey(name);
  return setting;
}

// Each call appends another node with no key yet; getSetting sets it right after.
mDocumentCreationOptionSettingC mDocumentCreationOptionSettingsC::createSetting() {
  if (!getNode()) return mDocumentCreationOptionSettingC();
  return mDocumentCreationOptionSettingC(createChild(mDocumentCreationOptionSettingC::keyName()), 0);
}

pageMemC<mzComStringC> mDocumentCreationOptionSettingsC::getKeysWithPrefix(const mzComStringC& prefix) const {
  pageMemC<mzComStringC> keys;
  const mzComStringC settingKey = mDocumentCreationOptionSettingC::keyName();
  for (metaTreePtrT child = next(nullptr, settingKey); child; child = next(child, settingKey)) {
    const mzComStringC key = mDocumentCreationOptionSettingC(child, 0).getKey();
    // Position 0 means a prefix: "Path" is found in "PoolPath" at 4, so that key is left out.
    if (key.indexOf(prefix, 0, true) == 0) keys.add(key);
  }
  return keys;
}
