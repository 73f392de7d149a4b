// The exchange format of a file, by content or extension.
#include "platform/inventor/kernel/shapes.h"

#include <algorithm>
#include <fstream>

namespace {

// Only a dot after the last slash counts: "/a.b/part" has its last dot at 2 and slash at 4, so the
// result is empty.
std::string lowerExtension(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string e = path.substr(dot + 1);
  // The unsigned char parameter keeps bytes above 127 from reaching tolower as negative values,
  // which is undefined.
  std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return e;
}

// Searching backwards from position 0 can match only at the start, so the rest of the text is not
// scanned.
bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

// A path that cannot be opened is no error here; its extension alone then decides.
hostShapeFormatE hostShapeFormatOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (in) {
    std::string head(4096, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    // A file shorter than 4096 bytes ends the read early; gcount drops the unused padding.
    head.resize(static_cast<size_t>(in.gcount()));
    const size_t start = head.find_first_not_of(" \t\r\n");
    // Blank or empty content has no start, and substr(npos) would throw.
    const std::string text = start == std::string::npos ? std::string() : head.substr(start);
    if (startsWith(text, "ISO-10303-21")) return hostShapeFormatE::step;
    if (startsWith(text, "DBRep_DrawableShape") || startsWith(text, "CASCADE Topology V")) return hostShapeFormatE::brep;
    // IGES: fixed 80-column records, the first one of the start section ('S' in column 73).
    const std::string first = head.substr(0, head.find('\n'));
    // Tests the untrimmed line, since leading blanks count as columns; the size check must come
    // first to keep the indexing in range.
    if (first.size() >= 80 && first[72] == 'S' && first.substr(73, 7).find_first_not_of(" 0123456789") == std::string::npos)
      return hostShapeFormatE::iges;
  }
  const std::string e = lowerExtension(path);
  if (e == "stp" || e == "step" || e == "ste") return hostShapeFormatE::step;
  if (e == "igs" || e == "iges") return hostShapeFormatE::iges;
  if (e == "brep" || e == "brp") return hostShapeFormatE::brep;
  if (e == "sat" || e == "sab") return hostShapeFormatE::acis;
  if (e == "dwg") return hostShapeFormatE::dwg;
  return hostShapeFormatE::unknown;
}

const char* hostShapeFormatName(hostShapeFormatE format) {
  switch (format) {
    case hostShapeFormatE::step: return "STEP";
    case hostShapeFormatE::iges: return "IGES";
    case hostShapeFormatE::brep: return "BRep";
    case hostShapeFormatE::acis: return "ACIS";
    case hostShapeFormatE::dwg: return "DWG";
    default: return "unknown";
  }
}
