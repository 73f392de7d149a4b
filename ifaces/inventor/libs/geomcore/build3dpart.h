#pragma once
// The part document builder: the preparation of a part's meta tree before its items are built.
#include "ifaces/inventor/libs/geomcore/invpart3d.h"
// ---- part document builder ----
#include "KorvCore/loader/mzpath.h"
#include "KorvMetaApi/metaread/metacom.h"
#include "KorvMetaApi/modelexchange/mcreaopts.h"
#include "ifaces/inventor/libs/geomcore/build3d.h"
// ---- end of part document builder ----

// Whether a feature pattern is kept as a native pattern: it has positions and at least one in
// twenty of them is occupied by an index entry.
bool featurePatternStays(int positions, int indexEntries);

class meta3dComPartC : public metaComC {
 public:
  // Replaces every feature pattern of the part's item list that is no regular circular or linear
  // arrangement (or too sparse a one) by explicit copies of its base features; the patterns that
  // qualify stay for the pattern handler. The last item is handled first, so an expansion never
  // moves an item still to be visited. Changes the meta tree only.
  static void splitFeaturePatterns(invPartC& part);

  // ---- part document builder (build3dpart.cpp, build3dpart_document.cpp) ----
  // The handler of "PART": creates the host part from the template, builds its items, colour,
  // connection points and annotations, completes it (iMates, display name, properties, material,
  // physical properties, settings, view) and saves and closes it. A part whose file is open in the
  // host or exists in the pool folder is not built: its name is added to the built files. The
  // reader's build data must name the build's local data. A failure after the document was
  // created closes it unsaved and passes on.
  meta3dComPartC();
  void execute(metaReaderC* reader, metaTreePtrT node, void* data) override;

  // The new part document (pool folder and file name set), or none when the part is open or
  // saved already (its name then added to the built files). "FileName" must name a file inside
  // the pool folder and "poolPath" a folder without ".." parts: anything else is errorC, and
  // nothing is created.
  inventor::DocumentPtr createInvDocument(invPartC& part, mDocumentCreationOptionsC& options);
  // The callbacks around the save, the save (unless "DocOnSave" takes it over), DWF output,
  // catalogue clean-up, the close, and the final name in the built files.
  void saveInvDocument(invPartC& part, mDocumentCreationOptionsC& options);

  // The part document's appearance of the colour (0..255) and transparency.
  static void setPartColor(const vectorC3d<double>& colour, double transparency,
                           const inventor::PartDocumentPtr& partDocument);
  // Section flag (true when noSection is 0) and, when not 0, the bill-of-materials structure.
  static void setDocumentSettings(const inventor::PartDocumentPtr& partDocument, int32_t bomStructure,
                                  int32_t noSection);
  // Marks the part as a catalogue part and writes the part builder's property set.
  static void markCatalogPart(const inventor::PartDocumentPtr& partDocument, mDocumentCreationOptionsC& options);

  // The full name of the file in the pool folder; errorC for a name or folder that would leave it.
  static mzComStringC confinedFileName(const mzComStringC& poolFolder, const mzComStringC& fileName);

  mzComPathC poolFolder;
  mzComStringC fileName;
  invLocalData3dC* localData = nullptr;

 private:
  // The built-files position this part's save filled; -1 when none.
  int32_t m_savedEntry = -1;
  // ---- end of part document builder ----
};
