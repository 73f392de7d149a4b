#pragma once
// Extended attributes: the interface mExtAttrBaseC and the string, value and variant attributes
// "EXTATTRSTR", "EXTATTRVAL" and "EXTATTRVAR", registered under "mExtAttrBaseC"; attribute lists
// "EXTATTRLIST", per-language lists "EXTLANGATTR" with their fallback to the "default" language
// and to the neutral list, and the brace text that fills a list.
//
// The reading side is defined here inline, so that the 2D model reads attributes of figure items
// without linking the 3D library: the name of an attribute, its value as text through the kind
// registered for its key, and the lookup by name in an attribute list "EXTATTRLIST".
#include <cstdint>

#include "KorvMetaApi/metaread/metaclasses.h"
#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/metaread/metadocument.h"
#include "KorvMetaApi/metaread/metaleaf.h"

// A dictionary entry: the key view over its Key::keyName() child, the value view over its
// Value::keyName() child (each created when missing).
template <class Key, class Value>
class metaObjDictPairTemplateC : public metaObjectC {
 public:
  static mzComStringC keyName() { return mzComStringC("PAIR", -1); }

  metaObjDictPairTemplateC() noexcept = default;
  metaObjDictPairTemplateC(metaTreePtrT node, int owned) noexcept
      : metaObjectVirtualDataBaseC(node, owned), metaObjectC(node, owned) {}
  // The same node; the owned flag is kept.
  explicit metaObjDictPairTemplateC(const metaObjectC& view) : metaObjectVirtualDataBaseC(), metaObjectC(view, -1) {}
  metaObjDictPairTemplateC(const metaObjDictPairTemplateC& other)
      : metaObjectVirtualDataBaseC(), metaObjectC(other, -1) {}
  metaObjDictPairTemplateC& operator=(const metaObjDictPairTemplateC& other) = default;
  ~metaObjDictPairTemplateC() override = default;

  Key getKey() { return Key(getOrCreateChild(Key::keyName()), 0); }
  Value getValue() { return Value(getOrCreateChild(Value::keyName()), 0); }
};

// A dictionary: its "PAIR" children, in the order they were added.
template <class Key, class Value>
class metaObjDictTemplateC : public metaObjKeyContainerTemplateC<metaObjDictPairTemplateC<Key, Value>> {
 public:
  using PairC = metaObjDictPairTemplateC<Key, Value>;
  using metaObjKeyContainerTemplateC<PairC>::metaObjKeyContainerTemplateC;
  metaObjDictTemplateC(const metaObjDictTemplateC& other)
      : metaObjectVirtualDataBaseC(), metaObjKeyContainerTemplateC<PairC>(other) {}
  metaObjDictTemplateC& operator=(const metaObjDictTemplateC& other) = default;
  ~metaObjDictTemplateC() override = default;

  using metaObjKeyContainerTemplateC<PairC>::count;

  // A new last "PAIR" child; a pair view without node when the dictionary has none.
  PairC addPair() {
    if (!this->getNode()) return PairC();
    return PairC(this->createChild(PairC::keyName()), 0);
  }

  // The first pair whose key node equals key's node by the tree's node comparison (name, value
  // and subtree); children that are not pairs are skipped. Gives every pair it passes a key child
  // when it has none. A pair view without node when none matches.
  PairC findPair(const Key& key) {
    if (!this->getNode() || !key.isValid()) return PairC();
    const mzComStringC pairKey = PairC::keyName();
    for (metaTreePtrT child = metaTreeGetFirstChild(this->getNode()); child; child = metaTreeGetNextSibling(child)) {
      PairC pair(child, 0);
      if (!pair.isKey(pairKey)) continue;
      if (pair.getKey().compareNode(key, 1)) return pair;
    }
    return PairC();
  }
};

class mExtAttrBaseC : public metaObjectC {
  META_INTERFACE_CLASS(mExtAttrBaseC, "mExtAttrBaseC")

 public:
  META_VIEW_FORMS(mExtAttrBaseC, metaObjectC)
  // A view of another view's node with the owned flag (0: sharing it, -1: by the copy rules; see
  // metaViewTakeNode).
  mExtAttrBaseC(const metaObjectC& view, int owned) : metaObjectVirtualDataBaseC(), metaObjectC() {
    metaViewTakeNode(*this, view, owned);
  }
  ~mExtAttrBaseC() override = default;

  // The "NAME" string (the child is created when missing); found is 0 when it holds none.
  mzComStringC getName(int32_t* found = nullptr) { return childText("NAME", found); }
  void setName(const mzComStringC& name) { setChildText("NAME", name); }
  // Stores the text as the "VALUE" string.
  void setValue(const mzComStringC& text) { setChildText("VALUE", text); }
  // The value as text, by the kind registered for the node's key; empty when none is.
  virtual mzComStringC getValueString() { return metaForward(this, &mExtAttrBaseC::getValueString); }

 protected:
  // The string of the child named key (created when missing); empty and found 0 without one.
  mzComStringC childText(const char* key, int32_t* found) {
    int32_t ok = 0;
    const metaTreePtrT node = getOrCreateChild(key);
    mzComStringC text = node ? metaObjStrC(node, 0).get(ok) : mzComStringC();
    if (found) *found = ok;
    return text;
  }
  void setChildText(const char* key, const mzComStringC& text) {
    const metaTreePtrT node = getOrCreateChild(key);
    if (node) metaObjStrC(node, 0).set(text);
  }
  // The "VALUE" string (the child is created when missing).
  mzComStringC valueText() { return childText("VALUE", nullptr); }
};

#define M_EXT_ATTR_KIND_FORMS(Cls)                                                              \
  META_CLASS_KEYNAME(Cls)                                                                       \
  META_VIEW_FORMS(Cls, mExtAttrBaseC)                                                           \
  Cls(const metaObjectC& view, int owned) : metaObjectVirtualDataBaseC(), mExtAttrBaseC(view, owned) {} \
  ~Cls() override = default;                                                                    \
  mzComStringC getValueString() override;

// A string attribute.
class mExtAttrStrC : public mExtAttrBaseC {
 public:
  M_EXT_ATTR_KIND_FORMS(mExtAttrStrC)
  mzComStringC getValue(int32_t* found = nullptr) { return childText("VALUE", found); }
};

// A number attribute: "VALUE" holds a double.
class mExtAttrValC : public mExtAttrBaseC {
 public:
  M_EXT_ATTR_KIND_FORMS(mExtAttrValC)
  // The number (the child is created when missing); 0 and found 0 without one.
  double getValue(int32_t* found = nullptr) {
    int32_t ok = 0;
    const metaTreePtrT node = getOrCreateChild("VALUE");
    const double value = node ? metaObjDoubleC(node, 0).get(ok) : 0.0;
    if (found) *found = ok;
    return value;
  }
  using mExtAttrBaseC::setValue;
  void setValue(double value) {
    const metaTreePtrT node = getOrCreateChild("VALUE");
    if (node) metaObjDoubleC(node, 0).set(value);
  }
};

// A variant attribute: "VALUE" holds the variant's text.
class mExtAttrVarC : public mExtAttrBaseC {
 public:
  M_EXT_ATTR_KIND_FORMS(mExtAttrVarC)
  mzComStringC getValue(int32_t* found = nullptr) { return childText("VALUE", found); }
  // ---- readers of the host build tools: "DATATYPE" (1: the value is a number), "TYPE" and "UNIT",
  // each created when missing; 0 or empty and found 0 without a value.
  int32_t getDataType(int32_t* found = nullptr) {
    int32_t ok = 0;
    const metaTreePtrT node = getOrCreateChild("DATATYPE");
    const int32_t value = node ? metaObjIntC(node, 0).get(ok) : 0;
    if (found) *found = ok;
    return value;
  }
  mzComStringC getType(int32_t* found = nullptr) { return childText("TYPE", found); }
  mzComStringC getUnit(int32_t* found = nullptr) { return childText("UNIT", found); }
};

#undef M_EXT_ATTR_KIND_FORMS

inline mzComStringC mExtAttrStrC::getValueString() { return valueText(); }
inline mzComStringC mExtAttrVarC::getValueString() { return valueText(); }
// The number formatted with 'g' and 14 significant digits (0 when missing).
inline mzComStringC mExtAttrValC::getValueString() { return mzComStringC::number(getValue(), 'g', 14); }

// The extended attributes of an item: children of any key, each read as mExtAttrBaseC.
class mExtAttrListC : public metaObjListObjectCommonBaseTemplateC<mExtAttrBaseC> {
 public:
  static mzComStringC keyName() { return mzComStringC("EXTATTRLIST", -1); }
  mExtAttrListC() = default;
  mExtAttrListC(metaTreePtrT node, int owned)
      : metaObjectVirtualDataBaseC(node, owned), metaObjListObjectCommonBaseTemplateC<mExtAttrBaseC>(node, owned) {}
  mExtAttrListC(const mExtAttrListC& other)
      : metaObjectVirtualDataBaseC(other, -1), metaObjListObjectCommonBaseTemplateC<mExtAttrBaseC>(other) {}
  mExtAttrListC& operator=(const mExtAttrListC& other) = default;
  ~mExtAttrListC() override = default;

  // The first attribute, in child order, whose "NAME" equals the name ignoring letter case (reading
  // a child's name creates an empty "NAME" in it); a view without a node when none does.
  mExtAttrBaseC findByName(const mzComStringC& name) const {
    for (metaTreePtrT child = metaTreeGetFirstChild(getNode()); child; child = metaTreeGetNextSibling(child)) {
      mExtAttrBaseC attribute(child, 0);
      if (attribute.getName().compare(name, false) == 0) return attribute;
    }
    return mExtAttrBaseC();
  }

  // Adds the pairs "{name=value}" of a brace text (after its header) as variant attributes; a name
  // the list already holds keeps its attribute. In a value a backslash escapes the next character
  // and is kept, as is the character. Returns 0.
  int32_t addFromString(const mzComStringC& text);

  // ---- reader of the host build tools: the index-th attribute; a view without node and found 0
  // when out of range.
  mExtAttrBaseC getAttribute(int32_t index, int32_t* found = nullptr) const {
    const metaTreePtrT node = (index >= 0 && index < count()) ? get(index) : nullptr;
    if (found) *found = node ? 1 : 0;
    return mExtAttrBaseC(node, 0);
  }
};

// The language id of a per-language attribute list, a string leaf.
class mExtAttrLanguageIdentC : public metaObjStrC {
 public:
  static mzComStringC keyName() { return mzComStringC("ATTRLANGIDENT", -1); }
  mExtAttrLanguageIdentC() noexcept = default;
  mExtAttrLanguageIdentC(metaTreePtrT node, int owned) noexcept
      : metaObjectVirtualDataBaseC(node, owned), metaObjStrC(node, owned) {}
  mExtAttrLanguageIdentC(const metaObjectC& view, int owned) : metaObjectVirtualDataBaseC(), metaObjStrC() {
    metaViewTakeNode(*this, view, owned);
  }
  mExtAttrLanguageIdentC(const mExtAttrLanguageIdentC& other)
      : metaObjectVirtualDataBaseC(other, -1), metaObjStrC(other) {}
  mExtAttrLanguageIdentC& operator=(const mExtAttrLanguageIdentC& other) = default;
  // A new free "ATTRLANGIDENT" node, owned when owned is non-zero (a lookup template).
  explicit mExtAttrLanguageIdentC(int owned);
  ~mExtAttrLanguageIdentC() override = default;
};

using mExtAttrLanguagePairC = metaObjDictPairTemplateC<mExtAttrLanguageIdentC, mExtAttrListC>;

// The attribute lists of an item per language: "PAIR" children of a language id and a list.
class mExtAttrLanguageListC : public metaObjDictTemplateC<mExtAttrLanguageIdentC, mExtAttrListC> {
 public:
  static mzComStringC keyName() { return mzComStringC("EXTLANGATTR", -1); }
  using metaObjDictTemplateC<mExtAttrLanguageIdentC, mExtAttrListC>::metaObjDictTemplateC;
  mExtAttrLanguageListC(const mExtAttrLanguageListC& other)
      : metaObjectVirtualDataBaseC(), metaObjDictTemplateC<mExtAttrLanguageIdentC, mExtAttrListC>(other) {}
  mExtAttrLanguageListC& operator=(const mExtAttrLanguageListC& other) = default;
  ~mExtAttrLanguageListC() override = default;

  // The first pair whose language id equals the language by the tree's node comparison; a pair
  // view without a node when there is none.
  mExtAttrLanguagePairC getPair(const mzComStringC& language);
};

// The neutral list ("EXTATTRLIST") and the per-language lists ("EXTLANGATTR") of an item, each
// created when missing (views without a node when the item has none).
mExtAttrListC getExtAttrList(metaObjectC& object);
mExtAttrLanguageListC getExtAttrLanguageList(metaObjectC& object);
// The attribute named name in the language's list; when that fails and useDefault is not 0, in
// the "default" language's list, then in the neutral list. A view without a node when none holds it.
mExtAttrBaseC findExtAttr(metaObjectC& object, const mzComStringC& language, const mzComStringC& name,
                          int useDefault);
// The language's list; else, with useDefault, the "default" language's list, else the neutral
// list; else a view without a node.
mExtAttrListC getExtAttrListForLanguage(metaObjectC& object, const mzComStringC& language, int useDefault);

// The header of a brace text: its length (0 when the text has none) and the text of its "{M=...}".
int32_t getExtAttrHeaderLength(const mzComStringC& text);
mzComStringC getExtAttrHeaderMValue(const mzComStringC& text);
