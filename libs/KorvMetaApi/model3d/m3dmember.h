#pragma once
// Views that hold a document: the assembly member "MEMBER", the tool document "TOOLDOC" and the
// list of tool documents "TOOLDOCS". All are registered under "m3dGeomOpBaseC".
#include "KorvMetaApi/metaread/metaclasses.h"
#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/metaread/metadocument.h"

class m3dDocumentContainerC : public m3dGeomOpBaseC {
 public:
  META_VIEW_FORMS(m3dDocumentContainerC, m3dGeomOpBaseC)
  ~m3dDocumentContainerC() override = default;
};

class m3dMemberC : public m3dDocumentContainerC {
 public:
  META_CLASS_KEYNAME(m3dMemberC)
  META_VIEW_FORMS(m3dMemberC, m3dDocumentContainerC)
  ~m3dMemberC() override = default;
};

class m3dToolDocumentC : public m3dDocumentContainerC {
 public:
  META_CLASS_KEYNAME(m3dToolDocumentC)
  META_VIEW_FORMS(m3dToolDocumentC, m3dDocumentContainerC)
  ~m3dToolDocumentC() override = default;
  // The tool's document ("PART", else "ASSEMBLY"), through its registered implementation; 0
  // without one.
  int32_t scale(double factor) override;
  int32_t transform(const matrixC4x4<double>& m) override;
  // The tool's document node: its "PART", else its "ASSEMBLY" child; null when neither.
  metaTreePtrT getDocumentNode() const;
};

// The "TOOLDOC" children. Its container base comes second, so it is built after the geometry
// branch and torn down before it.
class m3dToolDocumentsC : public m3dGeomOpBaseC, public metaObjKeyContainerTemplateC<m3dToolDocumentC> {
 public:
  META_CLASS_KEYNAME(m3dToolDocumentsC)
  META_VIEW_FORMS2(m3dToolDocumentsC, m3dGeomOpBaseC, metaObjKeyContainerTemplateC<m3dToolDocumentC>)
  ~m3dToolDocumentsC() override = default;
  // Every "TOOLDOC" child.
  int32_t scale(double factor) override;
  int32_t transform(const matrixC4x4<double>& m) override;
  int32_t getCount() const { return count(); }
  m3dToolDocumentC getToolDocument(int32_t index) const { return get(index); }
};
