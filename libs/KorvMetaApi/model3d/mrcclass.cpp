#include "KorvMetaApi/model3d/mrcclass.h"

#include "KorvMetaApi/metaread/metaleaf.h"
#include "KorvMetaApi/metaread/metatree.h"

namespace {

// Base-class instances nest as deep as the tree they sit in; a text can nest them deeper than
// the stack allows, so the property search stops descending here.
constexpr int32_t kMaxBaseClassDepth = 256;

mzComStringC readString(metaObjectC& view, const char* key) {
  const metaTreePtrT node = view.getOrCreateChild(key);
  return node ? metaObjStrC(node, 0).get() : mzComStringC();
}

void writeString(metaObjectC& view, const char* key, const mzComStringC& value) {
  if (const metaTreePtrT node = view.getOrCreateChild(key)) metaObjStrC(node, 0).set(value);
}

// `wanted` is already lower-cased when the search ignores case.
mRCClassInstancePropertyC findPropertyIn(mRCClassInstanceC& instance, const mzComStringC& wanted, bool caseSensitive,
                                         int32_t depth) {
  if (!instance.isValid()) return mRCClassInstancePropertyC();
  mRCClassInstancePropertiesC properties = instance.getProperties();
  for (int32_t i = 0; i < properties.count(); ++i) {
    mRCClassInstancePropertyC property = properties.getProperty(i);
    mzComStringC name = property.getName();
    if (!caseSensitive) name.makeLower();
    if (name == wanted) return property;
  }
  if (depth >= kMaxBaseClassDepth) return mRCClassInstancePropertyC();
  mRCClassInstanceBaseClassesC bases = instance.getBaseClasses();
  for (int32_t i = 0; i < bases.count(); ++i) {
    mRCClassInstanceC base = bases.get(i);
    mRCClassInstancePropertyC found = findPropertyIn(base, wanted, caseSensitive, depth + 1);
    if (found.isValid() && found.hasName()) return found;
  }
  return mRCClassInstancePropertyC();
}

}  // namespace

mzComStringC mRCBaseC::getName() { return readString(*this, "NAME"); }

void mRCBaseC::setName(const mzComStringC& name) { writeString(*this, "NAME", name); }

mzComStringC mRCBaseC::peekName() const {
  const metaTreePtrT node = findChild(mzComStringC("NAME"));
  return node ? metaObjStrC(node, 0).get() : mzComStringC();
}

double mRCClassInstanceDoublePropertyC::getValue() {
  const metaTreePtrT node = getOrCreateChild("VALUE");
  return node ? metaObjDoubleC(node, 0).get() : 0.0;
}

void mRCClassInstanceDoublePropertyC::setValue(double value) {
  if (const metaTreePtrT node = getOrCreateChild("VALUE")) metaObjDoubleC(node, 0).set(value);
}

mzComStringC mRCClassInstanceStringPropertyC::getValue() { return readString(*this, "VALUE"); }

void mRCClassInstanceStringPropertyC::setValue(const mzComStringC& value) { writeString(*this, "VALUE", value); }

mRCClassInstancePropertyC mRCClassInstancePropertyListBaseC::getProperty(int32_t index, bool* found) const {
  const metaTreePtrT node = get(index);  // null below 0 and past the end
  if (found) *found = node != nullptr;
  return mRCClassInstancePropertyC(node, 0);
}

mRCClassInstancePropertyC mRCClassInstancePropertyListBaseC::appendPropertyWithKey(const mzComStringC& key) {
  if (!getNode()) return mRCClassInstancePropertyC();
  return mRCClassInstancePropertyC(metaObjListContainerC::createChild(key), 0);
}

mRCClassInstancePropertyC mRCClassInstancePropertiesC::findProperty(const mzComStringC& name,
                                                                    const mzComStringC& createKey) {
  for (metaTreePtrT child = metaTreeGetFirstChild(getNode()); child; child = metaTreeGetNextSibling(child)) {
    if (mRCClassInstancePropertyC(child, 0).peekName() == name) return mRCClassInstancePropertyC(child, 0);
  }
  if (createKey.length() == 0 || !getNode()) return mRCClassInstancePropertyC();
  mRCClassInstancePropertyC created = appendPropertyWithKey(createKey);
  created.setName(name);
  return created;
}

mRCClassInstancePropertiesC mRCClassInstanceC::getProperties() {
  return mRCClassInstancePropertiesC(getOrCreateChild("RCIPL"), 0);
}

mRCClassInstanceBaseClassesC mRCClassInstanceC::getBaseClasses() {
  return mRCClassInstanceBaseClassesC(getOrCreateChild("RCCIBC"), 0);
}

bool mRCClassInstanceC::hasBaseClasses() const { return hasChild(mRCClassInstanceBaseClassesC::keyName()); }

mRCClassInstancePropertyC mRCClassInstanceC::findProperty(const mzComStringC& name, bool caseSensitive) {
  return findPropertyIn(*this, caseSensitive ? name : name.toLower(), caseSensitive, 0);
}

bool mRCClassInstanceC::isClassInstance(const metaObjectVirtualDataBaseC& view) {
  const metaObjectC node(view.getNode(), 0);
  return node.hasName() && node.isKey(keyName());
}

mRCClassInstanceC newRCClassInstance(int owned) {
  // The temporary only names the new node; the result takes it over with the caller's flag.
  const metaObjectC fresh(mRCClassInstanceC::keyName(), 0);
  return mRCClassInstanceC(fresh.getNode(), owned ? 1 : 0);
}
