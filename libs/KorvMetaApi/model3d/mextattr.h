#pragma once
// Extended attributes: the interface mExtAttrBaseC and the string, value and variant attributes
// "EXTATTRSTR", "EXTATTRVAL" and "EXTATTRVAR", registered under "mExtAttrBaseC".
//
// The reading side is defined here inline, so that the 2D model reads attributes of figure items
// without linking the 3D library: the name of an attribute, its value as text through the kind
// registered for its key, and the lookup by name in an attribute list "EXTATTRLIST".
#include "KorvMetaApi/metaread/metaclasses.h"
#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/metaread/metadocument.h"
#include "KorvMetaApi/metaread/metaleaf.h"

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

  // The "NAME" string (the child is created when missing).
  mzComStringC getName() {
    const metaTreePtrT node = getOrCreateChild("NAME");
    return node ? metaObjStrC(node, 0).get() : mzComStringC();
  }
  // The value as text, by the kind registered for the node's key; empty when none is.
  virtual mzComStringC getValueString() { return metaForward(this, &mExtAttrBaseC::getValueString); }

 protected:
  // The "VALUE" string (the child is created when missing).
  mzComStringC valueText() {
    const metaTreePtrT node = getOrCreateChild("VALUE");
    return node ? metaObjStrC(node, 0).get() : mzComStringC();
  }
};

#define M_EXT_ATTR_KIND(Cls)                                                                          \
  class Cls : public mExtAttrBaseC {                                                                  \
   public:                                                                                            \
    META_CLASS_KEYNAME(Cls)                                                                           \
    META_VIEW_FORMS(Cls, mExtAttrBaseC)                                                               \
    Cls(const metaObjectC& view, int owned) : metaObjectVirtualDataBaseC(), mExtAttrBaseC(view, owned) {}             \
    ~Cls() override = default;                                                                        \
    mzComStringC getValueString() override;                                                           \
  };

M_EXT_ATTR_KIND(mExtAttrStrC)
M_EXT_ATTR_KIND(mExtAttrValC)
M_EXT_ATTR_KIND(mExtAttrVarC)

inline mzComStringC mExtAttrStrC::getValueString() { return valueText(); }
inline mzComStringC mExtAttrVarC::getValueString() { return valueText(); }
// The number formatted with 'g' and 14 significant digits (0 when missing).
inline mzComStringC mExtAttrValC::getValueString() {
  const metaTreePtrT node = getOrCreateChild("VALUE");
  return mzComStringC::number(node ? metaObjDoubleC(node, 0).get() : 0.0, 'g', 14);
}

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
};
