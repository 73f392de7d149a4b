#include "KorvMetaApi/modelexchange/moptionpage.h"

#include <cmath>
#include <limits>
#include <string>
#include <unordered_set>

#include "KorvMetaApi/metaread/metaleaf.h"

namespace {

const char* const kId = "ID";
const char* const kTyp = "TYP";
const char* const kVal = "VAL";
const char* const kDefVal = "DEFVAL";

// The text of a keyed child, created (empty) when missing.
mzComStringC keyedText(metaObjectC& view, const char* key) { return metaObjStrC(view.getOrCreateChild(key), 0).get(); }
// The text of a keyed child without creating it.
mzComStringC peekText(const metaObjectC& view, const char* key) {
  return metaObjStrC(view.findChild(mzComStringC(key)), 0).get();
}
void setKeyedText(metaObjectC& view, const char* key, const mzComStringC& text) {
  metaObjStrC(view.getOrCreateChild(key), 0).set(text);
}
bool sameId(const mzComStringC& a, const mzComStringC& b) { return a.compare(b, false) == 0; }

bool inList(const mzComStringC& typ, std::initializer_list<const char*> names) {
  for (const char* name : names)
    if (typ == mzComStringC(name)) return true;
  return false;
}

// Appends text to out unless it is there already (letter case counts); `seen` holds what out holds.
void addDistinct(pageMemC<mzComStringC>& out, std::unordered_set<std::u16string>& seen, const mzComStringC& text) {
  if (seen.insert(text.toStdWString()).second) out.add(text);
}

// Index of the first entry of the list whose "ID" equals id ignoring letter case; -1 when none.
template <class List>
int32_t indexById(const List& list, const mzComStringC& id) {
  if (!list.isValid()) return -1;
  const int32_t n = list.count();
  for (int32_t i = 0; i < n; ++i) {
    auto entry = list.get(i);
    if (sameId(entry.getId(), id)) return i;
  }
  return -1;
}

}  // namespace

// ---- groups, items, types, dependencies ----------------------------------------------------------

mzComStringC mDllIfaceOptGroupC::getId() { return keyedText(*this, kId); }
void mDllIfaceOptGroupC::setId(const mzComStringC& id) { setKeyedText(*this, kId, id); }

mzComStringC mDllIfaceOptDepInfoC::getId() { return keyedText(*this, kId); }
void mDllIfaceOptDepInfoC::setId(const mzComStringC& id) { setKeyedText(*this, kId, id); }

mzComStringC mDllIfaceOptBaseC::getId() { return keyedText(*this, kId); }
void mDllIfaceOptBaseC::setId(const mzComStringC& id) { setKeyedText(*this, kId, id); }
bool mDllIfaceOptBaseC::hasId() const { return hasChild(mzComStringC(kId)); }
mzComStringC mDllIfaceOptBaseC::getTyp() { return keyedText(*this, kTyp); }
void mDllIfaceOptBaseC::setTyp(const char* typ) { setKeyedText(*this, kTyp, mzComStringC(typ)); }
void mDllIfaceOptBaseC::setTyp(const mzComStringC& typ) { setKeyedText(*this, kTyp, typ); }
bool mDllIfaceOptBaseC::hasTyp() const { return hasChild(mzComStringC(kTyp)); }
mzComStringC mDllIfaceOptBaseC::peekTyp() const { return peekText(*this, kTyp); }

bool mDllIfaceOptBaseC::isBaseTypeName(const mzComStringC& typ) {
  return inList(typ, {"int", "str", "dbl", "intsel", "strsel", "file", "bool", "compound", "dir"});
}
bool mDllIfaceOptBaseC::isTextTypeName(const mzComStringC& typ) { return inList(typ, {"str", "strsel", "file", "dir"}); }
bool mDllIfaceOptBaseC::isSelectionTypeName(const mzComStringC& typ) { return inList(typ, {"intsel", "strsel"}); }

bool mDllIfaceOptBaseC::isKnownType() const { return hasTyp() && isBaseTypeName(peekTyp()); }
bool mDllIfaceOptBaseC::isTextType() const { return hasTyp() && isTextTypeName(peekTyp()); }

mzComStringC mDllIfaceOptItemC::getGroup() { return keyedText(*this, "GROUP"); }
void mDllIfaceOptItemC::setGroup(const mzComStringC& group) { setKeyedText(*this, "GROUP", group); }
void mDllIfaceOptItemC::setDesc(const char* desc) { setKeyedText(*this, "DESC", mzComStringC(desc)); }
void mDllIfaceOptItemC::setDesc(const mzComStringC& desc) { setKeyedText(*this, "DESC", desc); }
void mDllIfaceOptItemC::setDefVal(double value) { metaObjDoubleC(getOrCreateChild(kDefVal), 0).set(value); }
bool mDllIfaceOptItemC::hasDefVal() const { return hasChild(mzComStringC(kDefVal)); }
void mDllIfaceOptItemC::setHig(double value) { metaObjDoubleC(getOrCreateChild("HIG"), 0).set(value); }

bool mDllIfaceOptItemC::hasValue() const {
  metaTreePtrT val = findChild(mzComStringC(kVal));
  if (!val) return false;
  if (isSelectionTypeName(peekTyp())) return true;
  return metaTreeGetFirstChild(val) != nullptr;
}

void mDllIfaceOptItemC::setValue(const mzComStringC& text) {
  if (!isValid()) return;
  removeChild(mzComStringC(kVal));
  metaTreePtrT value = metaTreeNewValueNode();
  metaTreeSetText(value, text);
  createChild(mzComStringC(kVal), value, 0);
}

void mDllIfaceOptItemC::setValue(double value) {
  if (!isValid()) return;
  removeChild(mzComStringC(kVal));
  metaTreePtrT node = metaTreeNewValueNode();
  metaTreeSetDouble(node, value);
  createChild(mzComStringC(kVal), node, 0);
}

metaTreePtrT mDllIfaceOptItemC::effectiveValueNode() const {
  metaTreePtrT value = metaTreeGetFirstChild(findChild(mzComStringC(kVal)));
  if (!value) value = metaTreeGetFirstChild(findChild(mzComStringC(kDefVal)));
  return value;
}

mzComStringC mDllIfaceOptItemC::getValueString() const {
  metaTreePtrT value = effectiveValueNode();
  if (!value) return mzComStringC();
  if (metaTreeHoldsString(value)) return metaTreeReadString(value);
  if (metaTreeHoldsNumber(value)) return formatDouble(metaTreeReadNumber(value), 'g', 14);
  return mzComStringC();
}

double mDllIfaceOptItemC::getValueDouble() const {
  metaTreePtrT value = effectiveValueNode();
  if (!value) return 0.0;
  if (metaTreeHoldsString(value)) return metaTreeReadString(value).toDouble();
  if (metaTreeHoldsNumber(value)) return metaTreeReadNumber(value);
  return 0.0;
}

namespace {
int32_t truncateToInt(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}
}  // namespace

int32_t mDllIfaceOptItemC::getValueInt() const { return truncateToInt(getValueDouble()); }
bool mDllIfaceOptItemC::getValueBool() const { return getValueDouble() != 0.0; }

mzComStringC mDllIfaceOptItemC::getValueString(const mzComStringC& def) const {
  return hasValue() ? getValueString() : def;
}
mzComStringC mDllIfaceOptItemC::getValueString(const char* def) const {
  return hasValue() ? getValueString() : mzComStringC(def);
}
double mDllIfaceOptItemC::getValueDouble(double def) const { return hasValue() ? getValueDouble() : def; }
int32_t mDllIfaceOptItemC::getValueInt(int32_t def) const { return hasValue() ? getValueInt() : def; }
bool mDllIfaceOptItemC::getValueBool(bool def) const { return hasValue() ? getValueBool() : def; }

mzComStringC mDllIfaceOptItemC::getValueText() const {
  metaTreePtrT val = findChild(mzComStringC(kVal));
  if (!val) return mzComStringC();
  if (!isSelectionTypeName(peekTyp()) && !metaTreeGetFirstChild(val)) return mzComStringC();
  return metaTreeNodeText(val, 1, 0);
}

void mDllIfaceOptItemC::setValueFromText(const mzComStringC& text) {
  if (!isValid()) return;
  removeChild(mzComStringC(kVal));
  if (text.isEmpty()) return;
  metaTreePtrT parsed = metaTreeFromString(text);
  if (!parsed) return;
  if (isSelectionTypeName(peekTyp()) || metaTreeGetFirstChild(parsed)) {
    appendChild(parsed, 0);
  } else {
    metaTreeReleaseNode(parsed);
  }
}

void mDllIfaceOptItemC::copyValueFrom(const mDllIfaceOptItemC& source) {
  if (!isValid() || !source.isValid()) return;
  // Copies are taken before anything is removed, so an item may copy from itself.
  metaTreePtrT val = source.hasValue() ? metaTreeCopyNode(source.findChild(mzComStringC(kVal))) : nullptr;
  metaTreePtrT defVal = source.hasDefVal() ? metaTreeCopyNode(source.findChild(mzComStringC(kDefVal))) : nullptr;
  if (val) {
    removeChild(mzComStringC(kVal));
    appendChild(val, 0);
  }
  if (defVal) {
    removeChild(mzComStringC(kDefVal));
    appendChild(defVal, 0);
  }
}

mDllIfaceOptGroupC mDllIfaceOptGroupListC::addGroup() { return mDllIfaceOptGroupC(createChild(mDllIfaceOptGroupC::keyName()), 0); }
mDllIfaceOptItemC mDllIfaceOptItemListC::addItem() { return mDllIfaceOptItemC(createChild(mDllIfaceOptItemC::keyName()), 0); }
mDllIfaceOptTypeC mDllIfaceOptTypeListC::addType() { return mDllIfaceOptTypeC(createChild(mDllIfaceOptTypeC::keyName()), 0); }
bool mDllIfaceOptItemListC::removeAt(int32_t index) {
  return index >= 0 && removeChildByKeyNr(index, mDllIfaceOptItemC::keyName()) != 0;
}
bool mDllIfaceOptTypeListC::removeAt(int32_t index) {
  return index >= 0 && removeChildByKeyNr(index, mDllIfaceOptTypeC::keyName()) != 0;
}

void mDllIfaceListStrContainerC::setList(const pageMemC<double>& values) {
  if (!isValid()) return;
  removeAllChildren();
  for (int32_t i = 0; i < values.count(); ++i) appendChild(metaTreeNewDoubleNode(values[i]), 0);
}
void mDllIfaceListStrContainerC::setList(const pageMemC<int32_t>& values) {
  if (!isValid()) return;
  removeAllChildren();
  for (int32_t i = 0; i < values.count(); ++i) appendChild(metaTreeNewDoubleNode(static_cast<double>(values[i])), 0);
}
void mDllIfaceListStrContainerC::setList(const pageMemC<mzComStringC>& values) {
  if (!isValid()) return;
  removeAllChildren();
  for (int32_t i = 0; i < values.count(); ++i) appendString(values[i]);
}

mDllIfaceOptDepInfoC findDepInfo(const metaObjectC& list, const mzComStringC& id) {
  const int32_t n = list.getChildCount();
  for (int32_t i = 0; i < n; ++i) {
    mDllIfaceOptDepInfoC dep(list.getChildAt(i), 0);
    if (dep.getId() == id) return dep;
  }
  return mDllIfaceOptDepInfoC();
}
bool hasDepInfo(const metaObjectC& list, const mzComStringC& id) { return findDepInfo(list, id).isValid(); }
mDllIfaceOptDepInfoC getOrAddDepInfo(metaObjectC& list, const mzComStringC& id) {
  mDllIfaceOptDepInfoC dep = findDepInfo(list, id);
  if (dep.isValid() || !list.isValid()) return dep;
  dep = mDllIfaceOptDepInfoC(list.createChild(mDllIfaceOptDepInfoC::keyName()), 0);
  dep.setId(id);
  return dep;
}
mDllIfaceOptDepInfoC addDepInfo(metaObjectC& list, const mzComStringC& key) {
  return mDllIfaceOptDepInfoC(list.createChild(key), 0);
}
mDllIfaceOptDepInfoC getDepInfo(const metaObjectC& list, int32_t index) {
  return mDllIfaceOptDepInfoC(list.getChildAt(index), 0);
}

void assignContent(metaObjectC& view, const metaObjectC& source) {
  if (!view.isValid() || !source.isValid() || view.getNode() == source.getNode()) return;
  view.copyContentFrom(source.getNode(), 1);
}

// ---- pages --------------------------------------------------------------------------------------

mzComStringC mDllIfaceOptionPageC::getId() { return keyedText(*this, kId); }
void mDllIfaceOptionPageC::setId(const mzComStringC& id) { setKeyedText(*this, kId, id); }
void mDllIfaceOptionPageC::setId(const char* id) { setKeyedText(*this, kId, mzComStringC(id)); }
void mDllIfaceOptionPageC::setDesc(const mzComStringC& desc) { setKeyedText(*this, "DESC", desc); }
void mDllIfaceOptionPageC::setDesc(const char* desc) { setKeyedText(*this, "DESC", mzComStringC(desc)); }
void mDllIfaceOptionPageC::setModule(const char* module) { setKeyedText(*this, "MODULE", mzComStringC(module)); }
void mDllIfaceOptionPageC::setPriority(int32_t priority) { metaObjIntC(getOrCreateChild("PRIORITY"), 0).set(priority); }

mDllIfaceOptGroupListC mDllIfaceOptionPageC::getGroups() {
  return mDllIfaceOptGroupListC(getOrCreateChild(mDllIfaceOptGroupListC::keyName()), 0);
}
mDllIfaceOptItemListC mDllIfaceOptionPageC::getItems() {
  return mDllIfaceOptItemListC(getOrCreateChild(mDllIfaceOptItemListC::keyName()), 0);
}
mDllIfaceOptTypeListC mDllIfaceOptionPageC::getTypes() {
  return mDllIfaceOptTypeListC(getOrCreateChild(mDllIfaceOptTypeListC::keyName()), 0);
}
mDllIfaceOptShowInAppC mDllIfaceOptionPageC::getShowInApp() {
  return mDllIfaceOptShowInAppC(getOrCreateChild(mDllIfaceOptShowInAppC::keyName()), 0);
}
mDllIfaceOptGroupListC mDllIfaceOptionPageC::peekGroups() const {
  return mDllIfaceOptGroupListC(findChild(mDllIfaceOptGroupListC::keyName()), 0);
}
mDllIfaceOptItemListC mDllIfaceOptionPageC::peekItems() const {
  return mDllIfaceOptItemListC(findChild(mDllIfaceOptItemListC::keyName()), 0);
}
mDllIfaceOptTypeListC mDllIfaceOptionPageC::peekTypes() const {
  return mDllIfaceOptTypeListC(findChild(mDllIfaceOptTypeListC::keyName()), 0);
}

mDllIfaceOptGroupC mDllIfaceOptionPageC::findGroup(const mzComStringC& id) const {
  mDllIfaceOptGroupListC list = peekGroups();
  return list.getGroup(indexById(list, id));
}
mDllIfaceOptGroupC mDllIfaceOptionPageC::getOrAddGroup(const mzComStringC& id, bool lookUpFirst) {
  if (!isValid()) return mDllIfaceOptGroupC();
  if (lookUpFirst) {
    mDllIfaceOptGroupC found = findGroup(id);
    if (found.isValid()) return found;
  }
  mDllIfaceOptGroupC group = getGroups().addGroup();
  group.setId(id);
  return group;
}
bool mDllIfaceOptionPageC::removeGroup(const mzComStringC& id) {
  mDllIfaceOptGroupC found = findGroup(id);
  if (!found.isValid()) return false;
  found.detach(1);  // released with the view
  return true;
}

mDllIfaceOptItemC mDllIfaceOptionPageC::findItem(const mzComStringC& id) const {
  mDllIfaceOptItemListC list = peekItems();
  return list.getItem(indexById(list, id));
}
mDllIfaceOptItemC mDllIfaceOptionPageC::getOrAddItem(const mzComStringC& id, bool lookUpFirst) {
  if (!isValid()) return mDllIfaceOptItemC();
  if (lookUpFirst) {
    mDllIfaceOptItemC found = findItem(id);
    if (found.isValid()) return found;
  }
  mDllIfaceOptItemC item = getItems().addItem();
  item.setId(id);
  return item;
}
bool mDllIfaceOptionPageC::removeItem(const mzComStringC& id) {
  mDllIfaceOptItemListC list = peekItems();
  return list.removeAt(indexById(list, id));
}

mDllIfaceOptTypeC mDllIfaceOptionPageC::findType(const mzComStringC& id) const {
  mDllIfaceOptTypeListC list = peekTypes();
  return list.getType(indexById(list, id));
}
mDllIfaceOptTypeC mDllIfaceOptionPageC::getOrAddType(const mzComStringC& id) {
  if (!isValid()) return mDllIfaceOptTypeC();
  mDllIfaceOptTypeC found = findType(id);
  if (found.isValid()) return found;
  mDllIfaceOptTypeC type = getTypes().addType();
  type.setId(id);
  return type;
}
bool mDllIfaceOptionPageC::removeType(const mzComStringC& id) {
  mDllIfaceOptTypeListC list = peekTypes();
  return list.removeAt(indexById(list, id));
}

pageMemC<mzComStringC> mDllIfaceOptionPageC::itemIdsOfGroup(const mzComStringC& group) const {
  pageMemC<mzComStringC> out;
  mDllIfaceOptItemListC list = peekItems();
  const int32_t n = list.count();
  for (int32_t i = 0; i < n; ++i) {
    mDllIfaceOptItemC item = list.getItem(i);
    if (item.getGroup() == group) out.add(item.getId());
  }
  return out;
}
pageMemC<mDllIfaceOptItemC> mDllIfaceOptionPageC::itemsOfGroup(const mzComStringC& group) const {
  pageMemC<mDllIfaceOptItemC> out;
  mDllIfaceOptItemListC list = peekItems();
  const int32_t n = list.count();
  for (int32_t i = 0; i < n; ++i) {
    mDllIfaceOptItemC item = list.getItem(i);
    if (item.getGroup() == group) out.add(item);
  }
  return out;
}
pageMemC<mzComStringC> mDllIfaceOptionPageC::groupNames() const {
  pageMemC<mzComStringC> out;
  mDllIfaceOptItemListC list = peekItems();
  const int32_t n = list.count();
  std::unordered_set<std::u16string> seen;
  for (int32_t i = 0; i < n; ++i) addDistinct(out, seen, list.getItem(i).getGroup());
  return out;
}
pageMemC<mzComStringC> mDllIfaceOptionPageC::itemIds() const {
  pageMemC<mzComStringC> out;
  mDllIfaceOptItemListC list = peekItems();
  const int32_t n = list.count();
  std::unordered_set<std::u16string> seen;
  for (int32_t i = 0; i < n; ++i) addDistinct(out, seen, list.getItem(i).getId());
  return out;
}

bool mDllIfaceOptionPageC::isTextItem(const mzComStringC& id) const {
  mDllIfaceOptItemC item = findItem(id);
  if (!item.isValid()) return false;
  if (item.isKnownType()) return item.isTextType();
  mDllIfaceOptTypeC type = findType(metaObjStrC(item.findChild(mzComStringC(kTyp)), 0).get());
  return type.isValid() && type.isTextType();
}

void mDllIfaceOptionPageC::merge(const mDllIfaceOptionPageC& other) {
  if (!isValid() || !other.isValid() || getNode() == other.getNode()) return;
  mDllIfaceOptGroupListC groups = other.peekGroups();
  for (int32_t i = 0; i < groups.count(); ++i) {
    mDllIfaceOptGroupC group = groups.getGroup(i);
    if (!hasGroup(group.getId())) getGroups().addGroup().copyContentFrom(group.getNode(), 0);
  }
  mDllIfaceOptTypeListC types = other.peekTypes();
  for (int32_t i = 0; i < types.count(); ++i) {
    mDllIfaceOptTypeC type = types.getType(i);
    if (!hasType(type.getId())) getTypes().addType().copyContentFrom(type.getNode(), 0);
  }
  // An item on both pages keeps this page's entry, its value included.
  mDllIfaceOptItemListC items = other.peekItems();
  for (int32_t i = 0; i < items.count(); ++i) {
    mDllIfaceOptItemC item = items.getItem(i);
    if (!hasItem(item.getId())) getItems().addItem().copyContentFrom(item.getNode(), 0);
  }
}

mDllIfaceOptionPageC mDllIfaceOptionPageC::mergedWith(const mDllIfaceOptionPageC& other) const {
  if (!isValid()) return mDllIfaceOptionPageC();
  mDllIfaceOptionPageC copy(metaTreeCopyNode(getNode()), 1);
  copy.merge(other);
  return copy;
}

void mDllIfaceOptionPageC::copyValuesFrom(const mDllIfaceOptionPageC& source) {
  if (!isValid() || !source.isValid()) return;
  mDllIfaceOptItemListC items = source.peekItems();
  for (int32_t i = 0; i < items.count(); ++i) {
    mDllIfaceOptItemC from = items.getItem(i);
    mDllIfaceOptItemC to = findItem(from.getId());
    if (!to.isValid()) continue;
    const bool sameTyp = from.hasTyp() == to.hasTyp() &&
                         metaObjStrC(from.findChild(mzComStringC(kTyp)), 0).get() ==
                             metaObjStrC(to.findChild(mzComStringC(kTyp)), 0).get();
    if (sameTyp) to.copyValueFrom(from);
  }
}

// ---- page lists ---------------------------------------------------------------------------------

mDllIfaceLocalOptionPagesC mDllIfaceOptionsC::getTransferOptPages() {
  return mDllIfaceLocalOptionPagesC(getOrCreateChild(mDllIfaceLocalOptionPagesC::keyName()), 0);
}

mDllIfaceOptionPageC mDllIfaceOptionPageListBaseC::getPage(int32_t index) const {
  return mDllIfaceOptionPageC(get(index), 0);
}
mDllIfaceOptionPageC mDllIfaceOptionPageListBaseC::addPage(const mzComStringC& key) {
  return mDllIfaceOptionPageC(createChild(key), 0);
}
mDllIfaceOptionPageC mDllIfaceOptionPageListBaseC::findPage(const mzComStringC& id) const {
  if (!isValid()) return mDllIfaceOptionPageC();
  const int32_t n = count();
  for (int32_t i = 0; i < n; ++i) {
    mDllIfaceOptionPageC page = getPage(i);
    if (sameId(page.getId(), id)) return page;
  }
  return mDllIfaceOptionPageC();
}
mDllIfaceOptionPageC mDllIfaceOptionPageListBaseC::getOrAddPage(const mzComStringC& id, const mzComStringC& desc) {
  mDllIfaceOptionPageC page = findPage(id);
  if (page.isValid() || !isValid()) return page;
  page = addPage(mDllIfaceOptionPageC::keyName());
  page.setId(id);
  page.setDesc(desc);
  return page;
}
bool mDllIfaceOptionPageListBaseC::removePage(const mzComStringC& id) {
  mDllIfaceOptionPageC page = findPage(id);
  if (!page.isValid()) return false;
  page.detach(1);  // released with the view
  return true;
}

namespace {
bool hasIdentity(const mDllIfaceOptionPageC& page) { return page.isValid() && page.hasChild(mzComStringC(kId)); }
mzComStringC idOf(const mDllIfaceOptionPageC& page) { return peekText(page, kId); }
}  // namespace

bool mDllIfaceOptionPageListBaseC::addMissingPage(const mDllIfaceOptionPageC& page) {
  if (!isValid() || !hasIdentity(page) || hasPage(idOf(page))) return false;
  addPage(mDllIfaceOptionPageC::keyName()).copyContentFrom(page.getNode(), 0);
  return true;
}
bool mDllIfaceOptionPageListBaseC::addMissingPages(const mDllIfaceOptionPageListBaseC& list) {
  if (!list.isValid()) return false;
  const int32_t n = list.count();
  for (int32_t i = 0; i < n; ++i) addMissingPage(list.getPage(i));
  return true;
}
bool mDllIfaceOptionPageListBaseC::mergePage(const mDllIfaceOptionPageC& page) {
  if (!isValid() || !hasIdentity(page)) return false;
  mDllIfaceOptionPageC mine = findPage(idOf(page));
  if (mine.isValid()) {
    mine.merge(page);
  } else {
    addPage(mDllIfaceOptionPageC::keyName()).copyContentFrom(page.getNode(), 0);
  }
  return true;
}
bool mDllIfaceOptionPageListBaseC::mergePages(const mDllIfaceOptionPageListBaseC& list) {
  for (int32_t i = 0; i < list.count(); ++i) mergePage(list.getPage(i));
  return true;
}
bool mDllIfaceOptionPageListBaseC::takeValues(const mDllIfaceOptionPageC& page) {
  if (!hasIdentity(page)) return false;
  mDllIfaceOptionPageC mine = findPage(idOf(page));
  if (!mine.isValid()) return false;
  mine.copyValuesFrom(page);
  return true;
}
bool mDllIfaceOptionPageListBaseC::giveValues(const mDllIfaceOptionPageC& page) {
  if (!hasIdentity(page)) return false;
  mDllIfaceOptionPageC mine = findPage(idOf(page));
  if (!mine.isValid()) return false;
  mDllIfaceOptionPageC target(page.getNode(), 0);  // the given page's own node, also when it owns it
  target.copyValuesFrom(mine);
  return true;
}
bool mDllIfaceOptionPageListBaseC::giveValuesToAll(const mDllIfaceOptionPageListBaseC& list) {
  if (!list.isValid()) return false;
  const int32_t n = list.count();
  for (int32_t i = 0; i < n; ++i) giveValues(list.getPage(i));
  return true;
}
