/*
 * Passes scaling, transforming, unit conversion and content lookup from a general view of a
 * geometry representation to the class registered for its node's key, and supplies one such class,
 * which carries a foreign file as bytes plus descriptive strings. The list wraps each child node
 * in the general view, so every child is dispatched by its own key. The views made here do not own
 * their nodes, except for the holder in setContent, which owns new content until the tree has
 * accepted it.
 */
#include "KorvMetaApi/model3d/mgeomrep.h"

#include "KorvMetaApi/metaread/metaleaf.h"

// Interface calls on an "ALTFMTREP" node reach the overrides below through this entry. Without it
// getContent would give a view without node and findByContentKey could not match such a
// representation.
META_REGISTER_HELPER(mGeomRepAltFormatC, mGeomRepresentationC, "mGeomRepresentationC")

namespace {
mzComStringC key(const char* text) { return mzComStringC(text, -1); }
}  // namespace

// ---- the interface -----------------------------------------------------------------------------

int32_t mGeomRepresentationC::scale(double factor) { return metaForward(this, &mGeomRepresentationC::scale, factor); }

int32_t mGeomRepresentationC::transform(const matrixC4x4<double>& m) {
  return metaForward(this, &mGeomRepresentationC::transform, m);
}

void mGeomRepresentationC::convertUnitBase(double newUnitBase, bool recurse) {
  metaForward(this, &mGeomRepresentationC::convertUnitBase, newUnitBase, recurse);
}

metaObjectC mGeomRepresentationC::getContent() { return metaForward(this, &mGeomRepresentationC::getContent); }

mzComStringC mGeomRepresentationC::getContentKey() {
  metaObjectC content = getContent();
  return content.isValid() ? content.getKeyName() : mzComStringC();
}

// ---- alternative formats -----------------------------------------------------------------------

namespace {
// The text is dropped without a report when the child can be neither found nor created.
void setStringChild(metaObjectC& self, const char* name, const mzComStringC& text) {
  if (metaTreePtrT node = self.getOrCreateChild(name)) metaObjStrC(node, 0).set(text);
}
}  // namespace

mzComStringC mGeomRepAltFormatContentC::getFormatName(int32_t* found) {
  int32_t ok = 0;
  mzComStringC name;
  // Reading can change the tree: a content node without "FMTNAME" gains that child here.
  if (metaTreePtrT node = getOrCreateChild("FMTNAME")) name = metaObjStrC(node, 0).get(ok);
  if (found) *found = ok;
  return name;
}

void mGeomRepAltFormatContentC::setFileName(const mzComStringC& text) { setStringChild(*this, "FILENAME", text); }
void mGeomRepAltFormatContentC::setFormatName(const mzComStringC& text) { setStringChild(*this, "FMTNAME", text); }
void mGeomRepAltFormatContentC::setFormatVersion(const mzComStringC& text) { setStringChild(*this, "FMTVERSION", text); }
void mGeomRepAltFormatContentC::setFormatOptions(const mzComStringC& text) { setStringChild(*this, "FMTOPTIONS", text); }

// The 0 is visible only to a direct caller, since the list drops it. convertUnitBase has no
// override here, so the inherited version applies and does nothing.
int32_t mGeomRepAltFormatC::scale(double) { return 0; }

int32_t mGeomRepAltFormatC::transform(const matrixC4x4<double>&) { return 0; }

metaObjectC mGeomRepAltFormatC::getContent() {
  if (!isValid()) return metaObjectC();
  return metaObjectC(findChild(mGeomRepAltFormatContentC::keyName()), 0);
}

mGeomRepAltFormatContentC mGeomRepAltFormatC::getAltContent() {
  if (!isValid()) return mGeomRepAltFormatContentC();
  return mGeomRepAltFormatContentC(findChild(mGeomRepAltFormatContentC::keyName()), 0);
}

bool mGeomRepAltFormatC::setContent(const void* data, uint32_t size, const mzComStringC& fileName,
                                    const mzComStringC& formatName, const mzComStringC& formatVersion,
                                    const mzComStringC& formatOptions) {
  if (!isValid()) return false;
  // Filled while free-standing: content that cannot be stored never reaches the representation.
  metaObjectC holder(mGeomRepAltFormatContentC::keyName(), 1);
  // This second view works on the holder's node without owning it, so an early return frees the
  // node once, through the holder.
  mGeomRepAltFormatContentC content(holder.getNode(), 0);
  // The bytes go first because storing them can fail; the four strings are written only once they
  // are in.
  if (!content.isValid() || !content.set(data, size)) return false;
  content.setFormatName(formatName);
  content.setFormatVersion(formatVersion);
  content.setFormatOptions(formatOptions);
  content.setFileName(fileName);
  if (!appendChild(holder.getNode(), 0)) return false;
  // After the append the node belongs to the tree. If the holder kept ownership, its destructor
  // would free a node still linked there; if the append fails, it must keep ownership so the node
  // is freed.
  holder.setOwned(false);
  return true;
}

// ---- the list ----------------------------------------------------------------------------------

mGeomRepresentationC mGeomRepresentationsC::getRepresentation(int32_t index, int32_t* found) const {
  metaTreePtrT node = get(index);
  if (found) *found = node ? 1 : 0;
  return mGeomRepresentationC(node, 0);
}

void mGeomRepresentationsC::convertUnitBase(double newUnitBase, bool recurse) {
  for (int32_t i = 0; i < count(); ++i) mGeomRepresentationC(get(i), 0).convertUnitBase(newUnitBase, recurse);
}

// Results of the single calls are ignored: a list holding only an "ALTFMTREP", whose scale gives
// 0, still returns 1.
int32_t mGeomRepresentationsC::scale(double factor) {
  for (int32_t i = 0; i < count(); ++i) mGeomRepresentationC(get(i), 0).scale(factor);
  return 1;
}

int32_t mGeomRepresentationsC::transform(const matrixC4x4<double>& m) {
  for (int32_t i = 0; i < count(); ++i) mGeomRepresentationC(get(i), 0).transform(m);
  return 1;
}

mGeomRepresentationC mGeomRepresentationsC::findByContentKey(const mzComStringC& contentKey) const {
  for (int32_t i = 0; i < count(); ++i) {
    mGeomRepresentationC rep(get(i), 0);
    if (rep.getContentKey() == contentKey) return rep;
  }
  return mGeomRepresentationC();
}

mGeomRepAltFormatC mGeomRepresentationsC::findAltFormat(const mzComStringC& formatName) const {
  const mzComStringC altKey = key("ALTFMTREP");
  for (int32_t i = 0; i < count(); ++i) {
    mGeomRepAltFormatC rep(get(i), 0);
    // The view was put on the node before its kind was known, so this test must come before any
    // call specific to alternative formats.
    if (!rep.isKey(altKey)) continue;
    mGeomRepAltFormatContentC content = rep.getAltContent();
    if (!content.isValid()) continue;
    // The false turns off case sensitivity, so a stored "Mesh" is found by "MESH".
    if (content.getFormatName().compare(formatName, false) == 0) return rep;
  }
  return mGeomRepAltFormatC();
}
