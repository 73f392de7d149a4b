/*
 * Stores a foreign file in its feature and gives the bytes back as a file or as text. setData
 * fills in the format, version and file name, then replaces the binary data; file names pass
 * through m3dForeignPlainFileName both when stored and when read by getPlainFileName.
 */
#include "KorvMetaApi/model3d/m3dforeign.h"

#include "KorvMetaApi/metaread/metaleaf.h"

namespace {

void writeStr(metaObjectC& view, const char* key, const mzComStringC& value) {
  // Without a node the value is dropped, and the caller is not told.
  if (const metaTreePtrT node = view.getOrCreateChild(key)) metaObjStrC(node, 0).set(value);
}

}  // namespace

mzComStringC m3dForeignPlainFileName(const mzComStringC& path) {
  const int slash = path.lastIndexOf(mzComStringC("/"), -1, true);
  const int backslash = path.lastIndexOf(mzComStringC("\\"), -1, true);
  const int colon = path.lastIndexOf(mzComStringC(":"), -1, true);
  // The rightmost separator wins: "C:part.stp" has only the colon, at 1, so the last 10 - 1 - 1 =
  // 8 characters remain, "part.stp".
  int cut = slash > backslash ? slash : backslash;
  if (colon > cut) cut = colon;
  const mzComStringC name = cut >= 0 ? path.right(path.length() - cut - 1) : path;
  if (name.length() == 0 || name == mzComStringC(".") || name == mzComStringC("..")) return mzComStringC();
  return name;
}

void m3dFeatForeignInfoC::setFileName(const mzComStringC& name) {
  writeStr(*this, "FILENAME", m3dForeignPlainFileName(name));
}

void m3dFeatForeignInfoC::setFormatName(const mzComStringC& name) { writeStr(*this, "FMTNAME", name); }
void m3dFeatForeignInfoC::setFormatVersion(const mzComStringC& version) { writeStr(*this, "FMTVERSION", version); }

mzComStringC m3dFeatForeignInfoC::getPlainFileName() { return m3dForeignPlainFileName(getFileName()); }

int32_t m3dFeatForeignC::writeDataToFile(const mzComStringC& path) {
  if (!isValid()) return 0;
  metaObjBinDataC data(getData().getNode(), 0);
  return data.saveToFile(path) ? 1 : 0;
}

int32_t m3dFeatForeignC::getDataAsText(mzComStringC& out) {
  // Cleared first, so an invalid feature also yields an empty text.
  out = mzComStringC();
  if (!isValid()) return 0;
  metaObjBinDataC data(getData().getNode(), 0);
  const int32_t n = data.getString(out);
  return n > 0 ? n : 0;
}

int32_t m3dFeatForeignC::setData(const mzComStringC& formatName, const mzComStringC& formatVersion,
                                 const mzComStringC& path) {
  if (!isValid()) return 0;
  m3dFeatForeignInfoC info = getInfo();
  info.setFormatName(formatName);
  info.setFormatVersion(formatVersion);
  info.setFileName(path);
  // The old data goes before the load, so after a failed load (result 0) the earlier bytes are
  // gone while the new name, format and version stay.
  removeChild(mzComStringC("FEATDATA"));
  metaObjBinDataC data(getData().getNode(), 0);
  return data.loadFromFile(path) ? 1 : 0;
}
