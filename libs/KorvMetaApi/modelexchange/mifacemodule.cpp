/*
 * Fills a module description held as a tree of keyed child nodes. The block getters find or create
 * one keyed child and wrap it in a view with owned flag 0, so views made by separate calls write
 * to the same node. The public format adders differ in the mode number they hand to the two
 * private adders, which append a new item and write its fields through the setters of the item
 * classes; those setters end in setText or setInt. Because a getter creates what it does not find,
 * merely asking for a block can extend the description.
 */
#include "KorvMetaApi/modelexchange/mifacemodule.h"

#include "KorvMetaApi/metaread/metaleaf.h"

// The leaf view over the child lasts for this one write; the text itself stays in the node.
void mBaseDllC::setText(const char* key, const mzComStringC& text) {
  metaObjStrC(getOrCreateChild(key), 0).set(text);
}

void mBaseDllC::setInt(const char* key, int32_t value) { metaObjIntC(getOrCreateChild(key), 0).set(value); }

mDllIfaceInfoC mBaseDllC::getInfo() { return mDllIfaceInfoC(getOrCreateChild(mDllIfaceInfoC::keyName()), 0); }

mOutFormatItemsC mBaseDllC::getOutFormats() {
  return mOutFormatItemsC(getOrCreateChild(mOutFormatItemsC::keyName()), 0);
}

mIoPairsC mBaseDllC::getIoPairs() { return mIoPairsC(getOrCreateChild(mIoPairsC::keyName()), 0); }

mDllIfaceOptionsC mBaseDllC::getOptions() {
  return mDllIfaceOptionsC(getOrCreateChild(mDllIfaceOptionsC::keyName()), 0);
}

// Each getInfo() call resolves the same "INFO" child, the first one creating it if need be, so the
// four setters and the returned view work on one node.
mDllIfaceInfoC mBaseDllC::setInfo(mzComStringC name, mzComStringC version, mzComStringC desc, mzComStringC date) {
  getInfo().setName(name);
  getInfo().setVersion(version);
  getInfo().setDesc(desc);
  getInfo().setDate(date);
  return getInfo();
}

mOutFormatItemC mBaseDllC::addOutFormat(int32_t mode, const mzComStringC& name, const mzComStringC& group,
                                        const mzComStringC& fileExt, const mzComStringC& toolbarBmp,
                                        const mzComStringC& desc) {
  // Without a node there is no list to append to; the caller can recognise the empty item by
  // isValid().
  if (!isValid()) return mOutFormatItemC();
  // getOutFormats() finds the one "OUTFMTS" list again, while addItem() creates on each call.
  mOutFormatItemC item = getOutFormats().addItem();
  item.setName(name);
  item.setGroup(group);
  item.setFileExt(fileExt);
  item.setToolbarBmp(toolbarBmp);
  item.setDesc(desc);
  item.setOutMode(mode);
  return item;
}

mIoPairC mBaseDllC::addIoPair(int32_t mode, const mzComStringC& name, const mzComStringC& group,
                              const mzComStringC& fileExt, const mzComStringC& toolbarBmp, const mzComStringC& desc) {
  if (!isValid()) return mIoPairC();
  mIoPairC pair = getIoPairs().addPair();
  // The values go to the "INFMT" below the pair, not to the pair itself. A caller holding the
  // returned pair reaches the same item again through getInFormat().
  mInFormatItemC in = pair.getInFormat();
  in.setName(name);
  in.setInMode(mode);
  in.setGroup(group);
  in.setFileExt(fileExt);
  in.setToolbarBmp(toolbarBmp);
  in.setDesc(desc);
  return pair;
}

mOutFormatItemC mBaseDllC::addOutFormatMode0(mzComStringC name, mzComStringC group, mzComStringC fileExt,
                                             mzComStringC toolbarBmp, mzComStringC desc) {
  return addOutFormat(0, name, group, fileExt, toolbarBmp, desc);
}
mOutFormatItemC mBaseDllC::addOutFormatMode1(mzComStringC name, mzComStringC group, mzComStringC fileExt,
                                             mzComStringC toolbarBmp, mzComStringC desc) {
  return addOutFormat(1, name, group, fileExt, toolbarBmp, desc);
}
mOutFormatItemC mBaseDllC::addOutFormatMode2(mzComStringC name, mzComStringC group, mzComStringC fileExt,
                                             mzComStringC toolbarBmp, mzComStringC desc) {
  return addOutFormat(2, name, group, fileExt, toolbarBmp, desc);
}
mOutFormatItemC mBaseDllC::addOutFormatMode3(mzComStringC name, mzComStringC group, mzComStringC fileExt,
                                             mzComStringC toolbarBmp, mzComStringC desc) {
  return addOutFormat(3, name, group, fileExt, toolbarBmp, desc);
}

// The digit in the name is the value stored in "INMODE": addIoPairMode2 stores 2.
mIoPairC mBaseDllC::addIoPairMode0(mzComStringC name, mzComStringC group, mzComStringC fileExt,
                                   mzComStringC toolbarBmp, mzComStringC desc) {
  return addIoPair(0, name, group, fileExt, toolbarBmp, desc);
}
mIoPairC mBaseDllC::addIoPairMode2(mzComStringC name, mzComStringC group, mzComStringC fileExt,
                                   mzComStringC toolbarBmp, mzComStringC desc) {
  return addIoPair(2, name, group, fileExt, toolbarBmp, desc);
}
mIoPairC mBaseDllC::addIoPairMode3(mzComStringC name, mzComStringC group, mzComStringC fileExt,
                                   mzComStringC toolbarBmp, mzComStringC desc) {
  return addIoPair(3, name, group, fileExt, toolbarBmp, desc);
}

mOutFormatItemC mOutFormatItemsC::addItem() {
  // createChild and not getOrCreateChild, since the items share one key and a lookup would hand
  // back an existing item.
  return mOutFormatItemC(mBaseDllC::createChild(mOutFormatItemC::keyName()), 0);
}

mInFormatItemC mIoPairC::getInFormat() { return mInFormatItemC(getOrCreateChild(mInFormatItemC::keyName()), 0); }

mIoPairC mIoPairsC::addPair() { return mIoPairC(mBaseDllC::createChild(mIoPairC::keyName()), 0); }
