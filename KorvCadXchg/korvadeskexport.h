#pragma once
// Exports from the catalogue application and geometry format conversion.
//
// Every failure is a false result; only exportFileFromKorvaDesk shows an engine error. An old file
// of the target's name never counts as a result: it is removed before the catalogue is asked.
#include "KorvCore/loader/mzstring.h"

namespace KorvCadXchg {

// The exchange service does the whole export ("ExportFileFromKorvaDesk"); its boolean answer.
bool exportFileFromKorvaDesk(const mzComStringC& cadDescription, const mzComStringC& formatName,
                             const mzComStringC& versionName, const mzComStringC& outputTarget);
// Drives the catalogue through a remote CAD connection and waits for the user: true when a part
// was inserted and `outputTarget` exists afterwards; false on cancel, when the catalogue drops the
// connection or is not running.
bool exportFileFromKorvaDeskDirect(const mzComStringC& cadDescription, const mzComStringC& formatName,
                                   const mzComStringC& versionName, const mzComStringC& outputTarget);
// The catalogue's current document exports itself ("Export" with the three texts); true for a
// non-zero integer answer, false without a running catalogue or a current document.
bool exportCurrentProject(const mzComStringC& first, const mzComStringC& second, const mzComStringC& third);
// "convertFile"(source, target, format, fourth) of the engine's geometry format manager, in this
// process / created inside the engine's 64-bit host process; true for a non-zero integer answer.
bool convertGeometryFile(const mzComStringC& source, const mzComStringC& target, const mzComStringC& format,
                         const mzComStringC& fourth);
bool convertGeometryFileHosted(const mzComStringC& source, const mzComStringC& target, const mzComStringC& format,
                               const mzComStringC& fourth);

}  // namespace KorvCadXchg
