#pragma once
// Extended attributes: the interface mExtAttrBaseC and the string, value and variant attributes
// "EXTATTRSTR", "EXTATTRVAL" and "EXTATTRVAR", registered under "mExtAttrBaseC".
#include "KorvMetaApi/metaread/metaclasses.h"
#include "KorvMetaApi/metaread/metadocument.h"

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
};

#define M_EXT_ATTR_KIND(Cls)                                                                          \
  class Cls : public mExtAttrBaseC {                                                                  \
   public:                                                                                            \
    META_CLASS_KEYNAME(Cls)                                                                           \
    META_VIEW_FORMS(Cls, mExtAttrBaseC)                                                               \
    Cls(const metaObjectC& view, int owned) : metaObjectVirtualDataBaseC(), mExtAttrBaseC(view, owned) {}             \
    ~Cls() override = default;                                                                        \
  };

M_EXT_ATTR_KIND(mExtAttrStrC)
M_EXT_ATTR_KIND(mExtAttrValC)
M_EXT_ATTR_KIND(mExtAttrVarC)
