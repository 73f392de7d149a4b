#pragma once
// File and text utilities on the engine's path, resolver and string services: copies, removal and
// existence tests of files and folders, the name and path of the add-in library itself, resolution
// of environment references and translation with the library's name as context.
//
// Each function writes one log entry at level 5000 with its argument and result. Nothing throws: a
// failed copy, removal or test is false; the text functions give what the engine's service gives,
// an empty text when it gives nothing. The module path and the translation context are cached on
// first use (the first calls come from the host's user-interface thread during activation).
#include "KorvCore/loader/mzstring.h"

namespace KorvCadSystem {

bool copyFile(const mzComStringC& from, const mzComStringC& to);
// Deletes a file.
bool deleteFile(const mzComStringC& file);
// True when the path exists and is a file / a folder.
bool fileExists(const mzComStringC& file);
bool pathExists(const mzComStringC& folder);
// The full path of the add-in library and its file name (the part behind the last '/' or '\').
mzComStringC currentModulName();
mzComStringC currentModulPath();
// The text with every environment reference the engine's resolver knows resolved (all six
// resolution options).
mzComStringC resolveEnvironment(const mzComStringC& text);
// The engine's translation of the text in the context of the library's file name.
mzComStringC translateString(const mzComStringC& text);

// The file-name part of a path: behind its last '/' or '\', the whole path when it has neither.
mzComStringC moduleNameOfPath(const mzComStringC& path);

}  // namespace KorvCadSystem
