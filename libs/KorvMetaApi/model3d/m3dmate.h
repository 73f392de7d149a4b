#pragma once
// Assembly constraints: the mate interface, the translation mate "TRANSZ" (registered under
// "m3dGeomOpBaseC"), the rotation mate "ROTATEZ" (not registered: scaling and transforming pass it
// by), the list of mates "MATES", whose children of any key are seen as mates, and a mate's member
// references "MEMBER".
//
// A mate ties two members of the assembly that holds "MATES" together at one connection point
// each. Its "MEMBER" list holds two member references, "name@path": the connection point name and
// the member path below the assembly (m3dmember.h), the first member's in element 0 and the second
// member's in element 1. Further elements are ignored; missing ones read as "".
#include "KorvMetaApi/metaread/metaclasses.h"
#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/metaread/metadocument.h"
#include "KorvMetaApi/metaread/pagemem.h"
#include "KorvMetaApi/model3d/m3dconnpoint.h"
#include "KorvMetaApi/model3d/m3dmember.h"

class m3dAsmC;
class m3dMatesC;

// The two member references of a mate: a list of string values.
class m3dMateMembersC : public m3dBaseObjC, public metaObjListStrContainerC {
 public:
  static mzComStringC keyName() { return mzComStringC("MEMBER", -1); }
  META_VIEW_FORMS2(m3dMateMembersC, m3dBaseObjC, metaObjListStrContainerC)
  ~m3dMateMembersC() override = default;

  // Elements 0 and 1 as stored ("" when missing); false only without node.
  bool getReferences(mzComStringC& first, mzComStringC& second) const;
  // The member paths of elements 0 and 1; false (outputs untouched) when the view is no "MEMBER"
  // node.
  bool getMemberPaths(memberPathC& first, memberPathC& second) const;
  // The connection point names of elements 0 and 1; false (outputs untouched) when the view is no
  // "MEMBER" node.
  bool getConnPointNames(mzComStringC& first, mzComStringC& second) const;
  // Writes elements 0 and 1, first appending empty strings until there are two; further elements
  // stay. False without node.
  bool setReferences(const mzComStringC& first, const mzComStringC& second);
  // Gives both references new connection point names and keeps their member paths; false when the
  // view is no "MEMBER" node.
  bool setConnPointNames(const mzComStringC& first, const mzComStringC& second);
  bool isMateMembers() const;
};

class m3dMateC : public m3dGeomOpBaseC {
  META_SUBINTERFACE_CAST(m3dMateC)

 public:
  META_VIEW_FORMS(m3dMateC, m3dGeomOpBaseC)
  // A view of the other mate's node with the owned flag (0: sharing it; see metaViewTakeNode).
  m3dMateC(const m3dMateC& other, int owned) : metaObjectVirtualDataBaseC(), m3dGeomOpBaseC(other, owned) {}
  ~m3dMateC() override = default;

  // "MEMBER", created when missing.
  m3dMateMembersC getMembers();
  // The list the mate belongs to (its parent node).
  m3dMatesC getMates() const;
  bool getMemberPaths(memberPathC& first, memberPathC& second);
  // The two members below the assembly that holds the mate; true when both were found.
  bool resolveMembers(m3dMemberC& first, m3dMemberC& second);
  // The two connection points in the two members' parts. False when a member is not found or holds
  // no part; true otherwise, also when a point name is not found (that view then has no node).
  // Nothing is added under a member; only a part's "CONNECT" may be created.
  bool getConnectionPoints(m3dConnPointC& first, m3dConnPointC& second);
  // How the two connection point frames, placed in the assembly, face each other: 1 when their z
  // axes point against each other, 2 otherwise (also perpendicular); 0 when a member, its placement
  // or a connection point cannot be found.
  int32_t getOrientation();
  // Writes the references of the two members at the named points; false (nothing changed) when a
  // member lies outside the assembly, holds no part, or its part has no point of that name.
  bool setMemberReferences(m3dDocumentContainerC& member1, const mzComStringC& name1,
                           m3dDocumentContainerC& member2, const mzComStringC& name2);
};

class m3dMateTransZC : public m3dMateC {
 public:
  META_CLASS_KEYNAME(m3dMateTransZC)
  META_VIEW_FORMS(m3dMateTransZC, m3dMateC)
  m3dMateTransZC(const m3dMateTransZC& other, int owned) : metaObjectVirtualDataBaseC(), m3dMateC(other, owned) {}
  ~m3dMateTransZC() override = default;

  // "VALUE" when present, else "FREEVAL" when present; then the limits where present. 1.
  // transform is not overridden: a translation distance does not change with a placement, so the
  // forwarding base finds this class again and gives 0.
  int32_t scale(double factor) override;

  // The distance between the two connection points along z / a second distance that builders take
  // in place of "VALUE" when present / the limits. Missing: 0 with ok false. Nothing is created.
  double getValue(bool* ok = nullptr) const;
  double getFreeValue(bool* ok = nullptr) const;
  double getMinValue(bool* ok = nullptr) const;
  double getMaxValue(bool* ok = nullptr) const;
  bool hasValue() const;
  bool hasFreeValue() const;
  bool hasMinValue() const;
  bool hasMaxValue() const;
  // Each creates its key node when missing.
  void setValue(double value);
  void setFreeValue(double value);
  void setMinValue(double value);
  void setMaxValue(double value);
};

class m3dMateRotateZC : public m3dMateC {
 public:
  static mzComStringC keyName() { return mzComStringC("ROTATEZ", -1); }
  META_VIEW_FORMS(m3dMateRotateZC, m3dMateC)
  m3dMateRotateZC(const m3dMateRotateZC& other, int owned) : metaObjectVirtualDataBaseC(), m3dMateC(other, owned) {}
  ~m3dMateRotateZC() override = default;
};

class m3dMatesC : public metaObjListObjectCommonBaseTemplateC<m3dMateC>, public m3dGeomOpBaseC {
 public:
  META_CLASS_KEYNAME(m3dMatesC)
  META_VIEW_FORMS2(m3dMatesC, metaObjListObjectCommonBaseTemplateC<m3dMateC>, m3dGeomOpBaseC)
  ~m3dMatesC() override = default;

  // Every child through the implementation registered for its key; 1.
  int32_t scale(double factor) override;
  int32_t transform(const matrixC4x4<double>& m) override;

  // All children, whatever their key.
  int32_t getCount() const;
  // The index-th child; a view without node when out of range.
  m3dMateC getMate(int32_t index) const;
  // The assembly that holds the list (its parent node).
  m3dAsmC getAssembly() const;
  // The mates, in order, whose first / second member path is the text.
  pageMemC<m3dMateC> getMatesByFirstMember(const mzComStringC& path) const;
  pageMemC<m3dMateC> getMatesBySecondMember(const mzComStringC& path) const;
  // The mates grouped by their second member path, groups in the order of first appearance.
  pageMemC<pageMemC<m3dMateC>> groupMatesBySecondMember() const;
  // The mates grouped by joint: one group holds the mates that join the same two members in the
  // same order at the same two connection points. Groups are in order of first appearance.
  pageMemC<pageMemC<m3dMateC>> groupMatesByJoint() const;

 private:
  pageMemC<m3dMateC> getMatesByMember(const mzComStringC& path, bool second) const;
};

// The node is non-null, has a key and the key is "MEMBER".
bool isMateMembersNode(metaTreePtrT node);
// "name@path" for the named connection point of the member's part, the path taken relative to the
// assembly; "" when the member lies outside the assembly, holds no part, or its part has no point
// of that name.
mzComStringC buildMateMemberReference(const m3dAsmC& assembly, m3dDocumentContainerC& member,
                                      const mzComStringC& name);
// reference := name + "@" + the reference's member path.
void setReferenceConnPoint(mzComStringC& reference, const mzComStringC& name);
