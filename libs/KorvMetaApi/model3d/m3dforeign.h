#pragma once
// Foreign features "FOEFEAT": a whole file of a foreign format kept in the tree. "FEATINFO" holds
// the file's plain name "FILENAME", its format "FMTNAME" and version "FMTVERSION"; "FEATDATA"
// holds the file's bytes as binary data. The views are m3dFeatForeignC, m3dFeatForeignInfoC and
// m3dFeatForeignDataC (m3dfeature.h).
//
// A file name read from a document is never trusted as a path: it is reduced to a plain file
// name before it is stored or handed out, so that joining it to a target folder cannot reach
// outside that folder.
#include "KorvCore/loader/mzstring.h"
#include "KorvMetaApi/model3d/m3dfeature.h"

// The last component of a path, cut at the last "/" or "\" (either counts) and behind a drive
// ("C:"); empty when what is left is no file name ("", "." or "..").
mzComStringC m3dForeignPlainFileName(const mzComStringC& path);
