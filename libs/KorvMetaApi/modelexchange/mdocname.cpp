#include "KorvMetaApi/modelexchange/mdocname.h"

#include <atomic>
#include <ctime>
#include <string>

#include "KorvCore/loader/mzcomdsp.h"
#include "KorvCore/loader/mzvariant.h"
#include "KorvMetaApi/metaread/metachecksum.h"
#include "KorvMetaApi/metaread/metaleaf.h"

namespace {

constexpr int32_t kDefaultLimit = 16;
constexpr int32_t kMinKeptCharacters = 9;  // a stripped name needs more than this many characters
constexpr int32_t kMaxDigestBytes = 16;    // the helper gives at most the whole MD5 digest

std::atomic<uint32_t> g_uniqueCounter{0};

// Generated names keep their form but never exceed a positive limit.
mzComStringC fitToLimit(const mzComStringC& text, int32_t limit) {
  return limit > 0 && text.length() > limit ? text.left(limit) : text;
}

}  // namespace

uint32_t crc32(const void* bytes, uint32_t length) { return metaTreeCrcC::crc32(bytes, length); }

mzComStringC getShortName(mDocumentC& doc, int32_t* found) {
  bool ok = false;
  mzComStringC text = metaObjStrC::getChildString(doc, "SHORTNAME", &ok);
  if (found) *found = ok ? 1 : 0;
  return text;
}

mzComStringC getNameLimited(mDocumentC& doc, int32_t limit) {
  mzComStringC name = doc.getName();
  if (!name.isEmpty() && (limit == -1 || limit >= name.length())) return name;
  return getTechnicalName(doc, limit);
}

mzComStringC getTechnicalName(mDocumentC& doc, int32_t limit) {
  if (limit < 0) limit = kDefaultLimit;
  const mzComStringC shortName = getShortName(doc);
  if (!shortName.isEmpty()) return makeValidName(doc.getNode(), shortName, limit);
  mzComStringC digest = computeNameDigest(doc.getNode(), limit);
  if (!digest.isEmpty()) return digest;
  return fitToLimit(makeUniqueName(), limit);
}

mzComStringC makeValidName(metaTreePtrT node, const mzComStringC& name, int32_t limit) {
  if (limit < 0) limit = kDefaultLimit;
  // A name shorter than the limit is kept as it stands, blanks and signs included: stored
  // documents carry such short names.
  if (name.length() < limit) return name;
  const mzComStringC original = name;
  mzComStringC kept = name;
  for (int i = kept.length() - 1; i >= 0; --i) {
    const mzComCharC c = kept[i];
    if (!c.isLetter() && !c.isDigit()) kept.remove(i, 1);
  }
  if (kept.length() > kMinKeptCharacters && kept.length() < limit) return kept;
  if (node) {
    mzComStringC digest = computeNameDigest(node, limit);
    if (!digest.isEmpty()) return digest;
  }
  const std::string bytes = original.toByteString();
  const uint32_t crc = crc32(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return fitToLimit(mzComStringC("BRX_%1").arg(crc, 10, 10, mzComCharC('0')), limit);
}

mzComStringC computeNameDigest(metaTreePtrT node, int32_t length) {
  if (!node || length <= 0) return mzComStringC();
  mzComStringC text;
  metaObjectC(node, 0).writeToString(text, 1, 0);
  if (text.isEmpty()) return mzComStringC();
  const mzIDispatchC helper = mzIDispatchC::createObject("brxtools.helpfu");
  if (!helper) return mzComStringC();
  // The helper gives two characters for each digest byte; ask for no more bytes than it has and
  // cut the text to the length.
  const int32_t digestBytes = length < kMaxDigestBytes ? length : kMaxDigestBytes;
  mzComVariantArrayC arguments;
  arguments.append(mzComVariantC(text));
  arguments.append(mzComVariantC("abcdefghijklmnopqrstuvwxyz0123456789"));
  arguments.append(mzComVariantC(digestBytes));
  mzComVariantC result;
  if (mzComCallByName(helper, mzComStringC("MD5Calculate"), arguments, result) != 0) return mzComStringC();
  mzComStringC digest;
  if (result.toString(digest) != 0) return mzComStringC();
  return digest.length() > length ? digest.left(length) : digest;
}

mzComStringC makeUniqueName() {
  const uint32_t counter = g_uniqueCounter.fetch_add(1) + 1;
  const auto seconds = static_cast<uint32_t>(static_cast<uint64_t>(std::time(nullptr)));
  return mzComStringC("BRX_") + mzComStringC::number(counter) + mzComStringC("_") + mzComStringC::number(seconds);
}
