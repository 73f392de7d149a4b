#pragma once
// Names of meta documents: the short name and a technical name of limited length made of letters
// and digits (the short name made safe, else a digest of the document's content, else a generated
// name).
#include <cstdint>

#include "KorvCore/loader/mzstring.h"
#include "KorvMetaApi/metaread/metadocument.h"

// "SHORTNAME" of the document, the child created when missing; found (when given) tells whether
// it held a text.
mzComStringC getShortName(mDocumentC& doc, int32_t* found = nullptr);

// "NAME" when it is not empty and fits the limit (-1: no limit); otherwise the technical name with
// the same limit.
mzComStringC getNameLimited(mDocumentC& doc, int32_t limit);

// The technical name of the document, at most limit characters long (a negative limit means 16):
// the short name made valid, else the content digest, else a unique generated name.
mzComStringC getTechnicalName(mDocumentC& doc, int32_t limit);

// The name as it stands when it is shorter than the limit (blanks and signs included); otherwise
// its letters and digits when more than 9 remain and they are shorter than the limit; otherwise the
// digest of the node (when one is given), else "BRX_" and the ten-digit CRC-32 of the name.
// A negative limit means 16. Generated forms are cut to the limit when it is shorter.
mzComStringC makeValidName(metaTreePtrT node, const mzComStringC& name, int32_t limit);

// A digest of the node's subtree text over letters and digits, at most length characters; "" when
// there is no text or the helper component cannot compute it.
mzComStringC computeNameDigest(metaTreePtrT node, int32_t length);

// "BRX_" + a process-wide counter (raised before use) + "_" + the time in seconds since 1970.
mzComStringC makeUniqueName();

// The standard CRC-32 (reflected, start value all ones, final complement); 0 for no bytes.
uint32_t crc32(const void* bytes, uint32_t length);
