/*
 * Gives access to files embedded in a model tree and writes them to disk, either as they are or
 * converted to another format. Exporting compares the stored name's extension with the target's:
 * if they match, the data is saved directly, otherwise it goes through a temporary file that an
 * external converter component reads. Path handling and conversion go through late-bound COM
 * objects, wrapped by the helper functions at the end, which turn a failed call into 0 or an empty
 * text. Whoever gets a temporary file from writeTemporary has to unlink it.
 */
#include "KorvMetaApi/modelexchange/mattach.h"

#include "KorvCore/loader/mzpath.h"
#include "KorvCore/loader/mzvariant.h"
#include "KorvMetaApi/metaread/metaleaf.h"

namespace {

// Attempts at a free temporary name before giving up.
constexpr int32_t kMaxTemporaryNames = 100;

// found may be null. Otherwise it is written in either case, and is 0 when the view has no node.
mzComStringC childText(metaObjectC& view, const char* key, int32_t* found) {
  bool ok = false;
  mzComStringC text = view.getNode() ? metaObjStrC::getChildString(view, key, &ok) : mzComStringC();
  if (found) *found = ok ? 1 : 0;
  return text;
}

void setChildText(metaObjectC& view, const char* key, const mzComStringC& text) {
  // If the child can't be obtained, the text is dropped without any report.
  if (metaTreePtrT node = view.getOrCreateChild(key)) metaObjStrC(node, 0).set(text);
}

// The text from the last "." on; empty without one.
mzComStringC extensionOf(const mzComStringC& name) {
  const int dot = name.lastIndexOf(mzComStringC("."));
  // The dot is part of the result, so "part.stp" gives ".stp".
  return dot < 0 ? mzComStringC() : name.mid(dot);
}

// The text before the first ",", removed from rest with the separator; the whole rest without one.
mzComStringC splitFirst(mzComStringC& rest) {
  // "a,b" yields "a" and leaves "b"; the next call yields "b" and leaves nothing, and the one
  // after that returns an empty text. Callers stop at the first empty text, so an empty entry, as
  // in "a,,b", ends the list early.
  const int comma = rest.indexOf(mzComStringC(","));
  if (comma < 0) {
    mzComStringC all = rest;
    rest = mzComStringC();
    return all;
  }
  mzComStringC first = rest.left(comma);
  rest = rest.mid(comma + 1);
  return first;
}

int32_t integerResult(uint32_t status, const mzComVariantC& result) {
  int value = 0;
  // Status 0 and a conversion code of 0 both mean success. A failed call therefore looks the same
  // as a call that returned 0.
  if (status != 0 || result.toInt(value) != 0) return 0;
  return value;
}

mzComStringC stringResult(uint32_t status, const mzComVariantC& result) {
  mzComStringC text;
  if (status != 0 || result.toString(text) != 0) return mzComStringC();
  return text;
}

// A path object holding folder + name, and its native form.
mzIDispatchC joinedPath(const mzComStringC& folder, const mzComStringC& name, mzComStringC& native) {
  // The object is returned along with the text because unlinking later works on the object, while
  // saving and converting take the native text.
  mzIDispatchC path = createPathname();
  pathnameAppend(path, folder);
  pathnameAppend(path, name);
  native = pathnameNative(path);
  return path;
}

}  // namespace

// ---- attachment ----------------------------------------------------------------------------------

mzComStringC mAttachmentC::getIdent(int32_t* found) { return childText(*this, "IDENT", found); }
mzComStringC mAttachmentC::getName(int32_t* found) { return childText(*this, "NAME", found); }
mzComStringC mAttachmentC::getMimeType(int32_t* found) { return childText(*this, "MIMETYPE", found); }
void mAttachmentC::setIdent(const mzComStringC& ident) { setChildText(*this, "IDENT", ident); }
void mAttachmentC::setName(const mzComStringC& name) { setChildText(*this, "NAME", name); }
void mAttachmentC::setMimeType(const mzComStringC& mimeType) { setChildText(*this, "MIMETYPE", mimeType); }

// Creates the data child when it is missing, so even a read can change the tree. The public
// operations check for a node first.
mAttachmentDataC mAttachmentC::getData() { return mAttachmentDataC(getOrCreateChild(mAttachmentDataC::keyName()), 0); }

int32_t mAttachmentC::loadFromFile(const mzComStringC& path) {
  if (!getNode()) return 0;
  return getData().loadFromFile(path) ? 1 : 0;
}

// Writes the data into the target's folder under the attachment's own name, so the converter sees
// the original extension. On true the caller owns the file and must unlink pathObject; on false
// nothing is left for the caller to remove.
bool mAttachmentC::writeTemporary(const mzComStringC& target, mzComStringC& path, mzIDispatchC& pathObject) {
  const mzIDispatchC targetPath = createPathname();
  pathnameAppend(targetPath, target);
  const mzIDispatchC namePath = createPathname();
  pathnameAppend(namePath, getName());
  const mzComStringC folder = dispatchDefaultString(pathnamePath(targetPath));
  // Only the last part of the stored name is used; any folder in it is dropped in favour of the
  // target's folder.
  const mzComStringC name = dispatchDefaultString(pathnameName(namePath));
  if (name.isEmpty()) return false;
  pathObject = joinedPath(folder, name, path);
  // A file of that name may already be there (the user's own): it is neither overwritten nor
  // deleted; the temporary file then gets a prefixed name of its own.
  for (int32_t n = 1; !path.isEmpty() && mzComPathC(path).exists(); ++n) {
    if (n > kMaxTemporaryNames) return false;
    pathObject = joinedPath(folder, mzComStringC("~tmp") + mzComStringC::number(n) + "_" + name, path);
  }
  if (path.isEmpty()) return false;
  if (!getData().saveToFile(path)) {
    // A failed save may leave a partial file, which is removed here because the caller won't clean
    // up after false.
    pathnameUnlink(pathObject);
    return false;
  }
  return true;
}

// Returns 1 when the data was saved unchanged, 2 when it was converted and 0 on failure. The
// formats are a comma-separated list, tried in order until one conversion succeeds.
int32_t mAttachmentC::exportToFile(const mzComStringC& target, const mzComStringC& formats) {
  if (!getNode()) return 0;
  if (extensionOf(getName()).compare(extensionOf(target), false) == 0) return getData().saveToFile(target) ? 1 : 0;

  mzComStringC temporary;
  mzIDispatchC temporaryPath;
  if (!writeTemporary(target, temporary, temporaryPath)) return 0;
  const mzIDispatchC manager = createGeoFormatManager();
  mzComStringC rest = formats;
  for (mzComStringC format = splitFirst(rest); !format.isEmpty(); format = splitFirst(rest)) {
    if (invokeConvertFile(manager, temporary, target, format, mzComStringC()) != 0) {
      // The temporary file has to go on this exit as well as after the last format has failed.
      pathnameUnlink(temporaryPath);
      return 2;
    }
  }
  pathnameUnlink(temporaryPath);
  return 0;
}

// Unlike exportToFile, this converts even when the extensions match, and it tries a single format.
// Success is therefore 2, never 1.
int32_t mAttachmentC::convertToFile(const mzComStringC& target, const mzComStringC& format,
                                    const mzComStringC& fourth) {
  if (!getNode()) return 0;
  mzComStringC temporary;
  mzIDispatchC temporaryPath;
  if (!writeTemporary(target, temporary, temporaryPath)) return 0;
  const int32_t converted = invokeConvertFile(createGeoFormatManager(), temporary, target, format, fourth);
  pathnameUnlink(temporaryPath);
  return converted != 0 ? 2 : 0;
}

// ---- attachment list -----------------------------------------------------------------------------

mAttachmentC mAttachmentListC::findAttachment(const mzComStringC& ident, const mzComStringC& mimeType) const {
  const int32_t n = getAttachmentCount();
  for (int32_t i = 0; i < n; ++i) {
    mAttachmentC attachment = getAttachmentAt(i);
    if (attachment.getIdent() != ident) continue;
    // The identifier must be equal, but the MIME type need only contain the given text; an empty
    // one accepts any attachment with that identifier. The first match in list order wins.
    if (mimeType.isEmpty() || attachment.getMimeType().contains(mimeType, true)) return attachment;
  }
  return mAttachmentC();
}

// ---- helper components ---------------------------------------------------------------------------

mzIDispatchC createPathname() { return mzIDispatchC::createObject("brxtools.pathname"); }
mzIDispatchC createGeoFormatManager() { return mzIDispatchC::createObject("brxtools.geoformatmgr"); }

int32_t pathnameAppend(const mzIDispatchC& path, const mzComStringC& text) {
  mzComVariantArrayC arguments;
  arguments.append(mzComVariantC(text));
  mzComVariantC result;
  const uint32_t status = mzComCallByName(path, mzComStringC("append"), arguments, result);
  return integerResult(status, result);
}

// Ext is called like a method without arguments, whereas Path and Name are read as properties that
// return objects.
mzComStringC pathnameExt(const mzIDispatchC& path) {
  mzComVariantC result;
  const uint32_t status = mzComCallByName(path, mzComStringC("Ext"), mzComVariantArrayC(), result);
  return stringResult(status, result);
}

mzIDispatchC pathnamePath(const mzIDispatchC& path) {
  return path ? path.getPropertyObject(mzComStringC("Path")) : mzIDispatchC();
}

mzIDispatchC pathnameName(const mzIDispatchC& path) {
  return path ? path.getPropertyObject(mzComStringC("Name")) : mzIDispatchC();
}

mzComStringC dispatchDefaultString(const mzIDispatchC& object) {
  // Path and Name come back as objects, so their text is read through the default property. A null
  // object gives an empty text, which writeTemporary treats as a missing name.
  if (!object) return mzComStringC();
  mzComVariantC result;
  const uint32_t status = object.getDefaultProperty(result);
  return stringResult(status, result);
}

mzComStringC pathnameNative(const mzIDispatchC& path) {
  mzComVariantC result;
  const uint32_t status = mzComCallByName(path, mzComStringC("native"), mzComVariantArrayC(), result);
  return stringResult(status, result);
}

int32_t pathnameUnlink(const mzIDispatchC& path) {
  mzComVariantC result;
  const uint32_t status = mzComCallByName(path, mzComStringC("unlink"), mzComVariantArrayC(), result);
  return integerResult(status, result);
}

int32_t invokeConvertFile(const mzIDispatchC& manager, const mzComStringC& source, const mzComStringC& target,
                          const mzComStringC& format, const mzComStringC& fourth) {
  // The arguments are positional, so their order here is the converter's interface. Callers take
  // any non-zero result as success, and a failed call comes back as 0.
  mzComVariantArrayC arguments;
  arguments.append(mzComVariantC(source));
  arguments.append(mzComVariantC(target));
  arguments.append(mzComVariantC(format));
  arguments.append(mzComVariantC(fourth));
  mzComVariantC result;
  const uint32_t status = mzComCallByName(manager, mzComStringC("convertFile"), arguments, result);
  return integerResult(status, result);
}
