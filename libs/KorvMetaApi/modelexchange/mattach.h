#pragma once
// Attachments: files stored inside a meta document as binary data, each with an identifier, a file
// name and a MIME type, and their export to files, converted through the geometry-format manager
// when the target's extension differs.
//
//   "ATTACH"   mAttachmentC      "IDENT", "NAME" (file name with extension), "MIMETYPE", "ATTDATA"
//   "ATTDATA"  mAttachmentDataC  the file's bytes
//
// Any node can hold any number of "ATTACH" children; mAttachmentListC views such a node.
#include <cstdint>

#include "KorvCore/loader/mzcomdsp.h"
#include "KorvCore/loader/mzstring.h"
#include "KorvMetaApi/metaread/metabinary.h"
#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/metaread/metadocument.h"

class mAttachmentDataC : public metaObjBinDataC {
 public:
  static mzComStringC keyName() { return mzComStringC("ATTDATA", -1); }
  META_VIEW_FORMS(mAttachmentDataC, metaObjBinDataC)
  mAttachmentDataC(const metaObjectC& other, int owned) : metaObjectVirtualDataBaseC(), metaObjBinDataC(other, owned) {}
  ~mAttachmentDataC() override = default;
};

class mAttachmentC : public metaObjectC {
 public:
  static mzComStringC keyName() { return mzComStringC("ATTACH", -1); }
  META_VIEW_FORMS(mAttachmentC, metaObjectC)
  mAttachmentC(const metaObjectC& other, int owned) : metaObjectVirtualDataBaseC(), metaObjectC(other, owned) {}
  ~mAttachmentC() override = default;

  // The strings, each child created when missing; found (when given) tells whether it held text.
  mzComStringC getIdent(int32_t* found = nullptr);
  mzComStringC getName(int32_t* found = nullptr);
  mzComStringC getMimeType(int32_t* found = nullptr);
  void setIdent(const mzComStringC& ident);
  void setName(const mzComStringC& name);
  void setMimeType(const mzComStringC& mimeType);
  // "ATTDATA", created when missing.
  mAttachmentDataC getData();

  // Reads the whole file into "ATTDATA": 1 when every byte was read, 0 otherwise.
  int32_t loadFromFile(const mzComStringC& path);
  // Writes the attachment to the target: 1 written directly (the extensions of "NAME" and target
  // are equal ignoring letter case), 2 converted by the first format of the comma-separated list
  // that converts it, 0 on failure. A conversion goes through a temporary file in the target's
  // folder, deleted afterwards.
  int32_t exportToFile(const mzComStringC& target, const mzComStringC& formats);
  // Always converts into the target with the format and fourth argument: 2 on success, else 0.
  int32_t convertToFile(const mzComStringC& target, const mzComStringC& format, const mzComStringC& fourth);

 private:
  // Writes the bytes to a temporary file in the target's folder named after the attachment; its
  // path and path object (for deleting it), or false when it could not be written (nothing left).
  bool writeTemporary(const mzComStringC& target, mzComStringC& path, mzIDispatchC& pathObject);
};

class mAttachmentListC : public metaObjKeyContainerC {
 public:
  static mzComStringC keyName() { return mzComStringC("ATTACH", -1); }
  META_VIEW_FORMS(mAttachmentListC, metaObjKeyContainerC)
  mAttachmentListC(const metaObjectC& other, int owned)
      : metaObjectVirtualDataBaseC(), metaObjKeyContainerC(other, owned) {}
  ~mAttachmentListC() override = default;

  int32_t getAttachmentCount() const { return count(keyName()); }
  // The index-th "ATTACH" child; empty when out of range.
  mAttachmentC getAttachmentAt(int32_t index) const { return mAttachmentC(get(keyName(), index), 0); }
  // The first attachment with the ident (letter case counts) whose "MIMETYPE" contains the mime
  // type when one is given; empty when none.
  mAttachmentC findAttachment(const mzComStringC& ident, const mzComStringC& mimeType) const;
};

// ---- the helper components, called by name -------------------------------------------------------
// Integer results are 0 when the call fails or gives no integer; texts are empty then.

mzIDispatchC createPathname();
mzIDispatchC createGeoFormatManager();
int32_t pathnameAppend(const mzIDispatchC& path, const mzComStringC& text);
mzComStringC pathnameExt(const mzIDispatchC& path);
mzIDispatchC pathnamePath(const mzIDispatchC& path);
mzIDispatchC pathnameName(const mzIDispatchC& path);
mzComStringC dispatchDefaultString(const mzIDispatchC& object);
mzComStringC pathnameNative(const mzIDispatchC& path);
int32_t pathnameUnlink(const mzIDispatchC& path);
int32_t invokeConvertFile(const mzIDispatchC& manager, const mzComStringC& source, const mzComStringC& target,
                          const mzComStringC& format, const mzComStringC& fourth);
