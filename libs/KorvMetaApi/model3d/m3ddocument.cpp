// The 3D document interface's own values, children and walks over the document tree.
#include "KorvMetaApi/metaread/metadocument.h"

#include "KorvMetaApi/metaread/metaleaf.h"
#include "KorvMetaApi/model3d/m3dannotation.h"
#include "KorvMetaApi/model3d/m3dconnpoint.h"
#include "KorvMetaApi/model3d/m3ddocprefs.h"
#include "KorvMetaApi/model3d/mgeomrep.h"

namespace {
mzComStringC key(const char* text) { return mzComStringC(text, -1); }
// The document's node seen through one metaObjectC part (the document has two).
metaObjectC nodeView(const m3dDocumentC& doc) { return metaObjectC(doc.getNode(), 0); }
}  // namespace

// A missing "DOCNR" child is created by the read, so even this query can change the tree. ok may
// be null; it turns false when there is no node or the integer view finds no value, which tells an
// unset number from a stored 0.
int32_t m3dDocumentC::getDocNumber(bool* ok) {
  const metaTreePtrT node = nodeView(*this).getOrCreateChild("DOCNR");
  int32_t found = 0;
  const int32_t number = node ? metaObjIntC(node, 0).get(found) : 0;
  if (ok) *ok = found != 0;
  return number;
}

void m3dDocumentC::setDocNumber(int32_t number) {
  const metaTreePtrT node = nodeView(*this).getOrCreateChild("DOCNR");
  if (node) metaObjIntC(node, 0).set(number);
}

// Like the three getters after it, this creates its child when missing and returns a view that
// does not own the node (flag 0). Ask the matching has method first when the tree must stay as it
// is.
m3dAnnotationSetsC m3dDocumentC::getAnnotationSets() {
  return m3dAnnotationSetsC(nodeView(*this).getOrCreateChild(m3dAnnotationSetsC::keyName()), 0);
}
m3dConnectionsC m3dDocumentC::getConnections() {
  return m3dConnectionsC(nodeView(*this).getOrCreateChild(m3dConnectionsC::keyName()), 0);
}
m3dBoundingBoxC m3dDocumentC::getBoundingBox() {
  return m3dBoundingBoxC(nodeView(*this).getOrCreateChild(m3dBoundingBoxC::keyName()), 0);
}
mGeomRepresentationsC m3dDocumentC::getGeomRepresentations() {
  return mGeomRepresentationsC(nodeView(*this).getOrCreateChild(mGeomRepresentationsC::keyName()), 0);
}

// The has methods only look for the child and add nothing.
bool m3dDocumentC::hasAnnotationSets() const { return nodeView(*this).hasChild(m3dAnnotationSetsC::keyName()); }
bool m3dDocumentC::hasConnections() const { return nodeView(*this).hasChild(m3dConnectionsC::keyName()); }
bool m3dDocumentC::hasBoundingBox() const { return nodeView(*this).hasChild(m3dBoundingBoxC::keyName()); }
bool m3dDocumentC::hasGeomRepresentations() const { return nodeView(*this).hasChild(mGeomRepresentationsC::keyName()); }

bool m3dDocumentC::isPart() const { return nodeView(*this).isKey(key("PART")); }

// Not const because asking for the type creates "MTYP" when it is missing. The result is 1 only
// for the key "NEG"; a view without a node gives 0.
int32_t m3dDocumentC::isNegative() {
  if (!getNode()) return 0;
  const metaTreePtrT node = nodeView(*this).getOrCreateChild("MTYP");
  int32_t ok = 0;
  return node && metaObjKeyC(node, 0).get(ok) == key("NEG") ? 1 : 0;
}

int32_t m3dDocumentC::numberDocuments(int32_t first) {
  const pageMemC<metaTreePtrT> nodes = collectDocumentNodes();
  // Counted wide so that numbering up to the end of the int range cannot overflow; numbers past it
  // wrap as the stored int does.
  int64_t number = first;
  for (int32_t i = 0; i < nodes.count(); ++i, ++number)
    m3dDocumentC(nodes[i], 0).setDocNumber(static_cast<int32_t>(number));
  // This is the last number given: first 5 with three documents stores 5, 6 and 7 and returns 7.
  // With no documents it returns first - 1, here 4.
  return static_cast<int32_t>(number - 1);
}

// The first match in collection order wins when numbers repeat, and null means no match. Each
// document compared gains a "DOCNR" child if it had none, because getDocNumber creates it.
metaTreePtrT m3dDocumentC::findDocumentNodeByNumber(int32_t number) {
  const pageMemC<metaTreePtrT> nodes = collectDocumentNodes();
  for (int32_t i = 0; i < nodes.count(); ++i)
    if (m3dDocumentC(nodes[i], 0).getDocNumber() == number) return nodes[i];
  return nullptr;
}

m3dDocumentC* m3dDocumentC::findImplementation(metaTreePtrT node) { return castFromNode(node).prototype; }

// ---- attributes ----------------------------------------------------------------------------------

mDocumentNamePrefixC m3dDocAttrC::getDocumentNamePrefix() {
  return mDocumentNamePrefixC(metaObjectC(getNode(), 0).getOrCreateChild(mDocumentNamePrefixC::keyName()), 0);
}
