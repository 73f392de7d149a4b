#pragma once
// Geometry representations of a document ("GEOMREPS"): further forms of the same geometry, such as
// a mesh or a file in another CAD format. The interface mGeomRepresentationC hands its operations
// to the class registered for the node's key under "mGeomRepresentationC"; the alternative-format
// representation "ALTFMTREP" keeps its file content unchanged whatever happens to the document.
#include <cstdint>

#include "KorvCore/loader/mzmathtypes.h"
#include "KorvCore/loader/mzstring.h"
#include "KorvMetaApi/metaread/metabinary.h"
#include "KorvMetaApi/metaread/metaclasses.h"
#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/metaread/metadocument.h"

class mGeomRepresentationC : public metaObjectC {
  META_INTERFACE_CLASS(mGeomRepresentationC, "mGeomRepresentationC")

 public:
  META_VIEW_FORMS(mGeomRepresentationC, metaObjectC)
  ~mGeomRepresentationC() override = default;

  // Forwarded to the implementation registered for the node's key; without one (or when this is
  // that implementation) scale and transform return 0, convertUnitBase does nothing and getContent
  // gives a view without node.
  virtual int32_t scale(double factor);
  virtual int32_t transform(const matrixC4x4<double>& m);
  // The document's length unit becomes newUnitBase (the unit itself, not a ratio).
  virtual void convertUnitBase(double newUnitBase, bool recurse);
  virtual metaObjectC getContent();

  // The key of the content node; empty when there is none.
  mzComStringC getContentKey();
};

// The content of an alternative-format representation: the file's bytes as binary data, and the
// strings "FILENAME", "FMTNAME", "FMTVERSION", "FMTOPTIONS".
class mGeomRepAltFormatContentC : public metaObjBinDataC {
 public:
  static mzComStringC keyName() { return mzComStringC("ALTFMTREPCONTENT", -1); }
  mGeomRepAltFormatContentC() noexcept = default;
  mGeomRepAltFormatContentC(metaTreePtrT node, int owned) noexcept
      : metaObjectVirtualDataBaseC(node, owned), metaObjBinDataC(node, owned) {}
  mGeomRepAltFormatContentC(const mGeomRepAltFormatContentC& other)
      : metaObjectVirtualDataBaseC(other, -1), metaObjBinDataC(other) {}
  mGeomRepAltFormatContentC& operator=(const mGeomRepAltFormatContentC& other) = default;
  ~mGeomRepAltFormatContentC() override = default;

  // "FMTNAME" (created when missing); found is 0 when it holds no string.
  mzComStringC getFormatName(int32_t* found = nullptr);
  // Each writes its string child (created when missing), replacing the value.
  void setFileName(const mzComStringC& text);
  void setFormatName(const mzComStringC& text);
  void setFormatVersion(const mzComStringC& text);
  void setFormatOptions(const mzComStringC& text);
};

class mGeomRepAltFormatC : public mGeomRepresentationC {
 public:
  META_CLASS_KEYNAME(mGeomRepAltFormatC)
  META_VIEW_FORMS(mGeomRepAltFormatC, mGeomRepresentationC)
  ~mGeomRepAltFormatC() override = default;

  // The file in another format does not follow the document's geometry: nothing, 0.
  int32_t scale(double factor) override;
  int32_t transform(const matrixC4x4<double>& m) override;
  // The first "ALTFMTREPCONTENT" child (not created); a view without node when there is none.
  metaObjectC getContent() override;
  mGeomRepAltFormatContentC getAltContent();
  // Appends a new content child holding the bytes and the four strings; an existing content child
  // stays (getContent keeps finding the first). False when there is no node or the bytes cannot be
  // stored (the new child is then not appended).
  bool setContent(const void* data, uint32_t size, const mzComStringC& fileName, const mzComStringC& formatName,
                  const mzComStringC& formatVersion, const mzComStringC& formatOptions);
};

// The representations of a document: every child, whatever its key.
class mGeomRepresentationsC : public metaObjListObjectCommonBaseTemplateC<mGeomRepresentationC> {
 public:
  static mzComStringC keyName() { return mzComStringC("GEOMREPS", -1); }
  mGeomRepresentationsC() = default;
  mGeomRepresentationsC(metaTreePtrT node, int owned)
      : metaObjectVirtualDataBaseC(node, owned), metaObjListObjectCommonBaseTemplateC(node, owned) {}
  mGeomRepresentationsC(const mGeomRepresentationsC& other)
      : metaObjectVirtualDataBaseC(other, -1), metaObjListObjectCommonBaseTemplateC(other) {}
  mGeomRepresentationsC& operator=(const mGeomRepresentationsC& other) = default;
  ~mGeomRepresentationsC() override = default;

  // The index-th child as a representation; a view without node when out of range.
  mGeomRepresentationC getRepresentation(int32_t index, int32_t* found = nullptr) const;
  // Each representation in order (the count is read again before every step).
  void convertUnitBase(double newUnitBase, bool recurse);
  int32_t scale(double factor);                      // always 1
  int32_t transform(const matrixC4x4<double>& m);  // always 1
  // The first representation whose content key equals key (case-sensitive); no node when none.
  mGeomRepresentationC findByContentKey(const mzComStringC& key) const;
  // The first "ALTFMTREP" whose content's "FMTNAME" equals the name ignoring letter case; no node
  // when none. A representation without content never matches and gains nothing.
  mGeomRepAltFormatC findAltFormat(const mzComStringC& formatName) const;
};
