#include "KorvMetaApi/model3d/mrcclass.h"

#include "KorvMetaApi/metaread/metaleaf.h"
#include "KorvMetaApi/metaread/metatree.h"

mzComStringC mRCBaseC::getName() {
  const metaTreePtrT node = getOrCreateChild("NAME");
  return node ? metaObjStrC(node, 0).get() : mzComStringC();
}

void mRCBaseC::setName(const mzComStringC& name) {
  if (const metaTreePtrT node = getOrCreateChild("NAME")) metaObjStrC(node, 0).set(name);
}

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

mRCClassInstancePropertyC mRCClassInstancePropertiesC::getProperty(int32_t index, bool* found) const {
  const metaTreePtrT node = index >= 0 ? get(index) : nullptr;
  if (found) *found = node != nullptr;
  return mRCClassInstancePropertyC(node, 0);
}

mRCClassInstancePropertyC mRCClassInstancePropertiesC::findProperty(const mzComStringC& name,
                                                                    const mzComStringC& createKey) {
  for (metaTreePtrT child = metaTreeGetFirstChild(getNode()); child; child = metaTreeGetNextSibling(child)) {
    if (mRCClassInstancePropertyC(child, 0).peekName() == name) return mRCClassInstancePropertyC(child, 0);
  }
  if (createKey.length() == 0 || !getNode()) return mRCClassInstancePropertyC();
  mRCClassInstancePropertyC created = appendProperty(createKey);
  created.setName(name);
  return created;
}

mRCClassInstancePropertyC mRCClassInstancePropertiesC::appendProperty(const mzComStringC& key) {
  if (!getNode()) return mRCClassInstancePropertyC();
  return mRCClassInstancePropertyC(createChild(key), 0);
}

mRCClassInstancePropertiesC mRCClassInstanceC::getProperties() {
  return mRCClassInstancePropertiesC(getOrCreateChild("RCIPL"), 0);
}

mRCClassInstanceC createRCClassInstance(int owned) {
  // The temporary only names the new node; the result takes it over with the caller's flag.
  const metaObjectC fresh(mRCClassInstanceC::keyName(), 0);
  return mRCClassInstanceC(fresh.getNode(), owned ? 1 : 0);
}
