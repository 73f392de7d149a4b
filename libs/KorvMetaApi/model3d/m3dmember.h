#pragma once
// Views that hold a document: the assembly member "MEMBER", the tool document "TOOLDOC" and the
// list of tool documents "TOOLDOCS" (all registered under "m3dGeomOpBaseC"); the view of a
// member's document; member paths.
//
// A member path addresses a member anywhere below a reference assembly: 1-based member indices
// joined by "@", the innermost member first and the index in the reference assembly last ("2@3" is
// member 2 of the assembly held by member 3). A mate member reference is a connection point name,
// "@" and a member path ("CP1@2@3").
#include "KorvMetaApi/metaread/metaclasses.h"
#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/metaread/metadocument.h"

class m3dPartC;
class m3dAsmC;
class m3dMembersC;
class m3dMemberC;

// A member path: the full text, and what resolution has still to consume (read from its end).
struct memberPathC {
  mzComStringC fullPath;
  mzComStringC remainingPath;
};

// The stored placement or frame "MAT" of members, connection points and cosmetic sketches.
class mObjMatrix4x4C : public metaObjMatrix4x4C {
 public:
  static mzComStringC keyName() { return mzComStringC("MAT", -1); }
  using metaObjMatrix4x4C::metaObjMatrix4x4C;
  mObjMatrix4x4C(const mObjMatrix4x4C& other) : metaObjectVirtualDataBaseC(), metaObjMatrix4x4C(other) {}
  mObjMatrix4x4C& operator=(const mObjMatrix4x4C& other) = default;
};

class m3dDocumentContainerC : public m3dGeomOpBaseC {
 public:
  META_VIEW_FORMS(m3dDocumentContainerC, m3dGeomOpBaseC)
  ~m3dDocumentContainerC() override = default;

  // The held document's scale, then the placement's translation scaled; 1.
  int32_t scale(double factor) override;
  // The held document's transform, then placement := M x placement; 1.
  int32_t transform(const matrixC4x4<double>& m) override;

  // A part view over the "PART" child, else an assembly view over the "ASSEMBLY" child, else a
  // view without node. Creates nothing.
  m3dDocumentC getDocument() const;
  // Each created when missing.
  m3dPartC getPartDocument();
  m3dAsmC getAssemblyDocument();
  // "NAME" of getDocument() ("" without document).
  mzComStringC getDocumentName() const;
  // Replaces the held document by node. With own set the node itself is linked (the tree takes it
  // over from the caller); otherwise a copy is linked and the caller keeps its node.
  void setDocument(metaTreePtrT node, bool own);
  // "MAT", created when missing.
  mObjMatrix4x4C getMatrixObject();
  // The placement; the identity with ok false when it does not hold 16 values.
  matrixC4x4<double> getMatrix(bool* ok = nullptr) const;
  // Placement translation multiplied by the factor / placement := M x placement.
  void scaleTranslation(double factor);
  void transformPlacement(const matrixC4x4<double>& m);
  // The member list of the parent node (the assembly that holds this member).
  m3dMembersC getParentMembers() const;
};

class m3dMemberC : public m3dDocumentContainerC {
 public:
  META_CLASS_KEYNAME(m3dMemberC)
  META_VIEW_FORMS(m3dMemberC, m3dDocumentContainerC)
  ~m3dMemberC() override = default;

  // An assembly view over the parent node.
  m3dAsmC getAssembly() const;
  bool hasAssembly() const;
  bool hasPart() const;
  bool isMember() const;
  // out = P1 x ... x Pk from the member directly under ancestor down to this one; false (out
  // unchanged) when this is no member, the chain breaks or ancestor is never reached.
  bool getMatrixInAssembly(const m3dAsmC& ancestor, matrixC4x4<double>& out) const;
  // The path of this member relative to ancestor; false (out two empty texts) when the chain
  // breaks or ancestor is never reached.
  bool getMemberPath(memberPathC& out, const m3dDocumentC& ancestor) const;
};

// The document held by a member; its operations are those registered for its key.
class m3dMemberDocumentC : public m3dDocumentC {
 public:
  META_VIEW_FORMS(m3dMemberDocumentC, m3dDocumentC)
  m3dMemberDocumentC(const metaObjectVirtualDataBaseC& other, int owned)
      : metaObjectVirtualDataBaseC(), m3dDocumentC(other, owned) {}
  ~m3dMemberDocumentC() override = default;
  // A member view over the parent node.
  m3dMemberC getParentMember() const;
};

// The node is non-null, has a key and the key is "MEMBER".
bool isMemberNode(metaTreePtrT node);
// Takes the last index off the remaining path and returns it (the text after the last "@", or
// the whole remaining text, read as an integer); the full path stays.
int32_t splitNameAtIndex(memberPathC& path);
// The member the path addresses below reference (out without node when the path leaves the
// tree). Consumes the remaining path.
void resolveMemberPath(memberPathC& path, m3dMemberC& out, const m3dAsmC& reference);
// The member path of a mate member reference: the text after the first "@" in both texts; two
// empty texts when there is no "@".
memberPathC splitMemberReference(const mzComStringC& reference);
// The text before the first "@"; "" when there is none.
mzComStringC textBeforeFirstAt(const mzComStringC& reference);
// resolveMemberPath of the reference's member path.
void memberOfReference(const mzComStringC& reference, m3dMemberC& out, const m3dAsmC& reference_assembly);
void rewindMemberPath(memberPathC& path);
bool hasRemainingPath(const memberPathC& path);
// 0-based position of the member's node among the list's "MEMBER" children; -1 when absent.
int32_t indexOfMember(const m3dMembersC& members, const m3dMemberC& member);
// The outermost assembly above the document through the members that hold it (the document's
// own node when no member holds it).
m3dAsmC getRootDocument(const m3dDocumentC& document);
bool isNotEmpty(const mzComStringC& text);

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
