#pragma once
// The assembly document "ASSEMBLY" (registered under "m3dDocumentC" and "m3dGeomOpBaseC", one
// helper), its member list, attributes and preferences.
//
// An assembly holds "MEMBER" children (each one document and a placement "MAT"), its mates
// "MATES" and the children of every 3D document. Its unit base is "UNITBASE" of "ASMPREFS"; a
// missing or zero value counts as 1.
#include "KorvMetaApi/metaread/metaclasses.h"
#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/metaread/metadocument.h"
#include "KorvMetaApi/metaread/pagemem.h"
#include "KorvMetaApi/model3d/m3ddocprefs.h"
#include "KorvMetaApi/model3d/m3dmate.h"
#include "KorvMetaApi/model3d/m3dmember.h"

class m3dAsmAttrC : public m3dDocAttrC {
 public:
  static mzComStringC keyName() { return mzComStringC("ASMATTR", -1); }
  META_VIEW_FORMS(m3dAsmAttrC, m3dDocAttrC)
  ~m3dAsmAttrC() override = default;
};

class m3dAsmDocPrefsC : public m3dDocPrefsC {
 public:
  static mzComStringC keyName() { return mzComStringC("ASMPREFS", -1); }
  META_VIEW_FORMS(m3dAsmDocPrefsC, m3dDocPrefsC)
  ~m3dAsmDocPrefsC() override = default;
};

class m3dAsmC : public m3dDocumentC {
 public:
  META_CLASS_KEYNAME(m3dAsmC)
  META_VIEW_FORMS(m3dAsmC, m3dDocumentC)
  m3dAsmC(const metaObjectVirtualDataBaseC& other, int owned)
      : metaObjectVirtualDataBaseC(), m3dDocumentC(other, owned) {}
  ~m3dAsmC() override = default;

  // ---- the document operations
  // Members (documents and placement translations), mates, and when present the box, connection
  // points and annotation sets; a factor of exactly 1 does nothing. 1.
  int32_t scale(double factor) override;
  // Member placements := M x placement (member documents untouched), mates, and when present the
  // box, connection points and annotation sets. 1.
  int32_t transform(const matrixC4x4<double>& m) override;
  // The members' documents' part nodes / this node, then the members' documents' nodes.
  pageMemC<metaTreePtrT> collectPartNodes() override;
  pageMemC<metaTreePtrT> collectDocumentNodes() override;
  // The members' sketches, gathered in member coordinates and placed back into the assembly's.
  void collectCosmeticSketches(const matrixC4x4<double>& view, metaObjectC& target) override;
  // The members' axes, gathered in member coordinates and mapped into the assembly's.
  void collectAxes(const matrixC4x4<double>& view, pageMemC<m3dFeatAxisS>& axes, int32_t keepAll) override;
  // Rescales the own content by old/new unit base and stores the new one (0 is ignored); with
  // recurse every nested document is converted too, each exactly once (a part with its tools).
  void convertUnitBase(double newUnitBase, bool recurse) override;
  // Nothing without recurse; with it the pass runs once on every part nested at any depth.
  void expandPatterns(bool recurse) override;
  void expandBodyCopies(bool recurse) override;
  void expandSweepCopies(bool recurse) override;
  void expandDrafts(bool recurse) override;
  // "ASMATTR" / "ASMPREFS", created when missing.
  m3dDocAttrC getAttributes() override;
  m3dDocPrefsC getPreferences() override;

  // ---- own content
  m3dMembersC getMembers() const;
  // Each created when missing.
  m3dMatesC getMates();
  m3dAsmAttrC getAsmAttributes();
  m3dAsmDocPrefsC getAsmPreferences();
  // The strings of "ASMATTR" / "DOCNAMEPRE" in list order (both created when missing).
  pageMemC<mzComStringC> getDocumentNamePrefixes();
  // Member placement translations, mates, connection points, box and annotation sets scaled (the
  // representations too with withGeomReps); the member documents stay. 1 does nothing.
  void scaleOwnContent(double factor, bool withGeomReps);
  // Removes the members that hold a negative part, at any depth; how many were removed. 0 when
  // the view is no assembly.
  int32_t removeNegativeMembers();
  bool isAssembly() const;
};

// The levels of documents in the document: 1 for a part or an assembly without member documents,
// one more for each level of assemblies around the deepest document; 0 without a node. Counted
// without recursion, so that any nesting can be measured (and refused) before it is walked.
int32_t m3dDocumentNesting(const m3dDocumentC& document);

// The "MEMBER" children of an assembly node (the list views the assembly node itself).
class m3dMembersC : public metaObjKeyContainerTemplateC<m3dMemberC>, public m3dGeomOpBaseC {
 public:
  META_VIEW_FORMS2(m3dMembersC, metaObjKeyContainerTemplateC<m3dMemberC>, m3dGeomOpBaseC)
  ~m3dMembersC() override = default;
  int32_t getCount() const { return count(); }
  // The index-th member (0-based); a view without node when out of range.
  m3dMemberC getMember(int32_t index) const { return index < 0 ? m3dMemberC() : get(index); }
  m3dAsmC getAssembly() const;
  // Every member scaled (document and placement translation); 1.
  int32_t scale(double factor) override;
  // transform is the base forwarding: the list's node is the assembly, so the assembly's runs.
  // Every placement := M x placement; 1.
  int32_t transformPlacements(const matrixC4x4<double>& m);
};
