#pragma once
// Sub-objects of a part document: its attributes "PARTATTR", preferences "PARTPREFS" (with the unit
// base), and the expression references "PARTEXPRREF", each naming through "MOREF" the value node
// that an expression drives.
#include <cstdint>

#include "KorvCore/loader/mzstring.h"
#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/metaread/metadocument.h"
#include "KorvMetaApi/metaread/metareference.h"
#include "KorvMetaApi/model3d/m3ddocprefs.h"

class m3dPartAttrC : public m3dDocAttrC {
 public:
  static mzComStringC keyName() { return mzComStringC("PARTATTR", -1); }
  META_VIEW_FORMS(m3dPartAttrC, m3dDocAttrC)
  ~m3dPartAttrC() override = default;
};

class m3dPartDocPrefsC : public m3dDocPrefsC {
 public:
  static mzComStringC keyName() { return mzComStringC("PARTPREFS", -1); }
  META_VIEW_FORMS(m3dPartDocPrefsC, m3dDocPrefsC)
  ~m3dPartDocPrefsC() override = default;
};

class m3dPartExprRefC : public m3dBaseObjC {
 public:
  static mzComStringC keyName() { return mzComStringC("PARTEXPRREF", -1); }
  META_VIEW_FORMS(m3dPartExprRefC, m3dBaseObjC)
  ~m3dPartExprRefC() override = default;
  // "MOREF", created when missing.
  metaObjectRefC getReference();

  // ---- readers of the host build tools, each child created when missing: the expression text
  // "EXPR" (empty and found 0 without one) and the names of the variables it depends on
  // "PARTEXPRREFDEP".
  mzComStringC getExpression(int32_t* found = nullptr) {
    int32_t ok = 0;
    const metaTreePtrT node = getOrCreateChild("EXPR");
    const mzComStringC text = node ? metaObjStrC(node, 0).get(ok) : mzComStringC();
    if (found) *found = ok;
    return text;
  }
  metaObjListStrContainerC getDependVars() { return metaObjListStrContainerC(getOrCreateChild("PARTEXPRREFDEP"), 0); }
};

// The "PARTEXPRREF" children of the part's expression-reference list.
class m3dPartExprRefsC : public metaObjKeyContainerTemplateC<m3dPartExprRefC> {
 public:
  m3dPartExprRefsC() = default;
  m3dPartExprRefsC(metaTreePtrT node, int owned)
      : metaObjectVirtualDataBaseC(node, owned), metaObjKeyContainerTemplateC(node, owned) {}
  m3dPartExprRefsC(const m3dPartExprRefsC& other)
      : metaObjectVirtualDataBaseC(other, -1), metaObjKeyContainerTemplateC(other) {}
  m3dPartExprRefsC& operator=(const m3dPartExprRefsC& other) = default;
  ~m3dPartExprRefsC() override = default;

  int32_t getCount() const { return count(); }
  m3dPartExprRefC getExprRef(int32_t index) const { return get(index); }
  // The first reference whose target is the node; a view without node when none is.
  m3dPartExprRefC findByTarget(metaTreePtrT target) const;
};

// ---- the part's expressions of the host build tools: "PARTEXPR" with its references.
class m3dPartExprC : public m3dBaseObjC {
 public:
  static mzComStringC keyName() { return mzComStringC("PARTEXPR", -1); }
  META_VIEW_FORMS(m3dPartExprC, m3dBaseObjC)
  ~m3dPartExprC() override = default;
  // "PARTEXPRREFS", created when missing.
  m3dPartExprRefsC getRefs() { return m3dPartExprRefsC(getOrCreateChild("PARTEXPRREFS"), 0); }
};
