#pragma once
// The save form of a host document: an XML file (pugixml), written atomically, plus in a geometry
// host a STEP file of the solid beside it (the same name + ".stp").
//
//   <korvhostdoc version="1" type="part" release="2021" lengthUnit="11269" angleUnit="10497">
//     <file fullName="..." displayName="..." marker="..." modelStateFlags="0"/>
//     <propertySets><propertySet name= internalName= displayName= nextId=>
//       <property name= id= type="i4|r8|bool|bstr|i2|date|empty" value=/></propertySet></propertySets>
//     <geometry .../>            (the kernel's summary; absent in a geometry-less host)
//     <step name= size= crc32=/> (only with a STEP file)
//     <views/> <settings/> <lofts/>  (recorded state, see store/docstate.h)
//     <end features="n"/>        (last: a file without it is not a saved document)
//   </korvhostdoc>
//
// Atomic write: both files go to temporary names in the target folder, then the STEP file is renamed,
// then the XML (that rename is the commit). A failure removes the temporary files and leaves the
// target as it was. The fault sites Save:step, Save:write and Save:rename fail the matching step.
#include <filesystem>
#include <optional>
#include <string>

#include "platform/inventor/kernel/kernel.h"
#include "platform/inventor/model/document.h"
#include "platform/inventor/store/docstate.h"

struct hostSavedDocS {
  std::string type;  // "part", "assembly", "drawing"
  int release = 0;
  int32_t lengthUnits = 0;
  int32_t angleUnits = 0;
  std::u16string fullName, displayName, marker;
  int32_t modelStateFlags = 0;
  std::vector<hostPropertySetS> sets;
  std::string geometryXml;  // the <geometry> element as text; empty when none
  std::string stepName;     // empty without a STEP file
  uint64_t stepSize = 0;
  uint32_t stepCrc = 0;
  int features = 0;
  hostSavedStateS state;  // views, settings, loft conditions and mappings
};

// Writes `doc` to `target` atomically. Throws hostErrorC(E_FAIL, text) on failure; the target and
// its folder hold no new or temporary file then.
void hostSaveDocument(hostApplicationC& app, hostDocumentC& doc, const std::filesystem::path& target);

// Reads a saved document; none (with `error`) for a missing or malformed file, a file without its
// <end> element, or a STEP file whose size or CRC-32 does not match.
std::optional<hostSavedDocS> hostReadSavedDocument(const std::filesystem::path& file, std::string* error = nullptr);

// The <geometry> summary of a saved document; none when absent or malformed.
std::optional<hostSolidSummaryS> hostParseGeometrySummary(const std::string& xml);

// The text `korvhost inspect` prints for a saved document.
std::string hostDescribeSavedDocument(const hostSavedDocS& doc);

// The document type code of a save-form type name; 0 for an unknown name.
int32_t hostDocumentTypeOf(const std::string& typeName);

// Writes a template file (an empty document of that type with the default property sets).
void hostWriteTemplate(const std::filesystem::path& file, int32_t type, int release);
