#pragma once
// The save form of a host document: an XML file (pugixml), written atomically, plus in a geometry
// host a STEP file of the solid beside it (the same name + ".stp").
//
//   <korvhostdoc version="1" type="part" release="2021" lengthUnit="11269" angleUnit="10497" [kind="dwf"]>
//     <file fullName="..." displayName="..." marker="..." modelStateFlags="0"/>
//     <propertySets><propertySet name= internalName= displayName= nextId=>
//       <property name= id= type="i4|r8|bool|bstr|i2|date|empty" value=/></propertySet></propertySets>
//     <baseFeature index= name= bodies= outputType=/>  (each non-parametric base feature of a part;
//                                index: 1-based position among the part's features)
//     <geometry .../>            (the kernel's summary; absent in a geometry-less host)
//     <partData .../>            (parts: assets, appearances, coordinate systems, iMates, annotations)
//     <step name= size= crc32=/> (only with a STEP file)
//     <threads count="n"><thread designation= class= table= face= feature= .../></threads> (parts with threads)
//     <parameters/>, <suppressionConditions/> (parts; see model/params.h)
//     <ipartTable defaultRow=><row><cell text=/>...</row>...</ipartTable> (a factory's table; row 1 the headers)
//     <occurrences><occurrence name= file= matrix="16 numbers, row by row" grounded= adjustable=
//                  suppressed=/></occurrences>  (assemblies)
//     <constraints><constraint kind= name= occurrence1= entity1= occurrence2= entity2= expression=
//                  value= minimumEnabled= minimum= maximumEnabled= maximum= health= key1= geometry1=
//                  key2= geometry2= minimumExpression= maximumExpression= [solution= occurrence3=
//                  entity3= key3= geometry3= aligned= inside= bias1= bias2=]/></constraints>
//                  (assemblies with constraints)
//     <occurrencePatterns/>      (assemblies with occurrence patterns; model/occpatterns.h)
//     <views/> <settings/> <lofts/>  (recorded state, see store/docstate.h)
//     <drawing/>                 (drawings: sheets, symbol definitions, placed symbols; store/drawingsave.h)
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
#include "platform/inventor/kernel/partmodel.h"
#include "platform/inventor/kernel/shapes.h"
#include "platform/inventor/model/document.h"
#include "platform/inventor/store/docstate.h"
#include "platform/inventor/store/drawingsave.h"

// A thread of a saved part (<threads><thread .../></threads>): on the face with TransientKey `face`
// (0 in a geometry-less host), made by the feature named `feature`; lengths in cm.
struct hostSavedThreadS {
  std::string designation, threadClass, table, feature;
  uint32_t face = 0;
  bool internal = true, rightHanded = true, fullLength = true;
  double length = 0.0, offset = 0.0;
};
// A part's parameter and a feature's suppression condition as saved.
struct hostSavedParameterS {
  std::string name, expression, kind;  // kind: "length", "angle", "unitless"
  double value = 0.0;                  // database units
  bool user = false;
  int32_t unit = 0;                    // the length unit its bare numbers are read in; 0 the document's
  bool exposed = false;
};
struct hostSavedConditionS {
  std::string feature, parameter, value;
  int32_t comparison = 0;
  bool suppressed = false;
};

// An occurrence of a saved assembly (<occurrences><occurrence .../></occurrences>): the definition's
// full file name and the matrix row by row (cm).
struct hostSavedOccurrenceS {
  std::u16string name, file;
  hostMatrixT matrix{};
  bool grounded = false, adjustable = false, suppressed = false;
};

// An assembly constraint (<constraints><constraint .../></constraints>): its kind ("mate", "flush",
// "angle", "insert", "tangent"), name, the two entities as occurrence name (names along the path joined by "/") and
// entity kind ("plane", "axis", "point", "cylinder", "sphere"), the offset or angle and limits in
// database units, and the health code.
struct hostSavedConstraintS {
  std::string kind;
  std::u16string name, occurrence1, occurrence2;
  std::string entity1, entity2, expression;
  double value = 0.0, minimum = 0.0, maximum = 0.0;
  bool minimumEnabled = false, maximumEnabled = false;
  int32_t health = 0;
  // Finding the entities again on open: each one's key in its occurrence's definition ("face 1 3",
  // "edge 1 7", "workPlane <name>", empty for none) and its geometry there ("px py pz dx dy dz
  // radius", cm); an angle's reference entity (occurrence3, entity3, key3, geometry3) and solution;
  // the limits' expressions; an insert's alignment, a tangent's side; bias points still to act
  // ("x y z", in each entity's occurrence space).
  std::string key1, key2, key3, geometry1, geometry2, geometry3, entity3;
  std::u16string occurrence3;
  std::string minimumExpression, maximumExpression, bias1, bias2;
  int32_t solution = 0;
  bool aligned = false, inside = false;
};

// A feature of a saved part (<features><feature .../></features>), in the part's order: its kind
// ("extrude", "revolve", "loft", "fillet", "chamfer", "base", "hole", "thread", "circularPattern",
// "rectangularPattern") and name; holes also their kind ("drilled", "counterbore", "countersink")
// and whether they are tapped.
struct hostSavedFeatureS {
  std::string kind, name, hole;
  bool tapped = false, suppressed = false;
};

// The save form's names of the feature and hole kinds.
const char* hostFeatureKindName(hostFeatureKindE kind);
const char* hostHoleKindName(hostHoleKindE kind);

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
  std::vector<hostSavedFeatureS> featureList;  // parts: every feature by kind, in order
  // Non-parametric base features of a part.
  struct baseFeatureS {
    int index = 0;
    std::string name;
    int bodies = 0;
    int32_t outputType = 0;
  };
  std::vector<baseFeatureS> baseFeatures;
  std::vector<hostSavedThreadS> threads;  // the part's threads (cosmetic and tapped holes')
  std::string partDataXml;  // parts: the <partData> element as text (store/partdatasave.h)
  // A part's parameters and suppression conditions.
  std::vector<hostSavedParameterS> parameters;
  std::vector<hostSavedConditionS> conditions;
  // A table-driven part's table: tableRows[0] the headers; tableDefaultRow 0 without a table.
  std::vector<std::vector<std::u16string>> tableRows;
  int tableDefaultRow = 0;
  hostSavedStateS state;  // views, settings, loft conditions and mappings
  // Drawings: sheets, symbol definitions, placed symbols; the form's kind ("dwf" for a DWF copy,
  // empty for a document).
  hostSavedDrawingS drawing;
  std::string kind;
  std::vector<hostSavedOccurrenceS> occurrences;  // assemblies
  std::vector<hostSavedConstraintS> constraints;  // assemblies
  std::string occurrencePatternsXml;  // assemblies: the <occurrencePatterns> element as text; empty when none
  std::string workGeometryXml;  // parts and assemblies: the <workGeometry> element as text (store/worksave.h)
};

// Writes `doc` to `target` atomically. Throws hostErrorC(E_FAIL, text) on failure; the target and
// its folder hold no new or temporary file then. `kind` (e.g. "dwf") marks the root element of a
// translator's copy, which is the XML alone (the geometry summary without the STEP file).
// Temporary files are `.<name>.<pid>.<n>.tmp` and `.<name>.stp.<pid>.<n>.tmp` beside the target;
// those of a process that no longer runs (a killed save) are removed by the next save of the same
// target. With KORV_HOST_HOLD_SAVE=<step> (step, write or rename) a save stops before that step,
// says so on standard error ("save held before the <step> step") and waits for a signal, so a
// test can interrupt a real save at a known point.
void hostSaveDocument(hostApplicationC& app, hostDocumentC& doc, const std::filesystem::path& target,
                      const char* kind = nullptr);

// Removes the temporary files of the saves under way; safe to call from a signal handler.
void hostRemovePendingSaveFiles() noexcept;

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
