#pragma once
// The assembly document builder: the handler of "ASSEMBLY". Every member document is built first,
// through the reader (a "PART" member by the part handler registered with it, a sub-assembly by this
// handler again), each saved as a file of its own; then the host assembly is made from its template,
// the member files are inserted at their placement matrices and grounded, and the assembly gets its
// mass, virtual-component material, constraints ("MATES"), connection points and custom dimensions,
// and is saved under the pool folder and closed.
//
// What a member's handler must do: it is called through the reader with no data pointer, and
// finds the build through the reader's build data (invReader3dC::getBuildData() -> localData ->
// context). It builds, saves and closes the member document (or finds it open or existing) and
// appends the full file name (its "poolPath" joined with its "FileName") to the context's built
// files, once. A member whose handler appends nothing is not placed; an entry it overwrote instead
// is put back, so that the member before it keeps its file. The whole assembly, members included,
// is in unit base 10 (cm) when the members are built.
#include <cstdint>
#include <vector>

#include "KorvCore/loader/mzmathtypes.h"
#include "KorvCore/loader/mzpath.h"
#include "KorvCore/loader/mzstring.h"
#include "KorvCore/loader/mzvariant.h"
#include "KorvMetaApi/metaread/metacom.h"
#include "KorvMetaApi/metaread/pagemem.h"
#include "KorvMetaApi/metaread/reader.h"
#include "KorvMetaApi/model3d/m3dasm.h"
#include "KorvMetaApi/modelexchange/mcreaopts.h"
#include "ifaces/inventor/libs/geomcore/build3d.h"
#include "ifaces/inventor/libs/geomcore/invreader3d.h"
#include "inventor/wrappers.h"

// The host side of an assembly build, handed to the "MATES" handler as its data.
//
// Members are skipped on the way (negative parts, a member whose build recorded no file, a file
// the host refused), so the position of an occurrence among the assembly's occurrences is not the
// position of its meta member. The constraint builder finds a member's occurrence here, by the
// member's 0-based index among the assembly's "MEMBER" children.
class invAsmC : public m3dAsmC {
 public:
  invAsmC() = default;
  // A view over the ASSEMBLY node (not owned) and its host document.
  invAsmC(metaTreePtrT asmNode, const inventor::AssemblyDocumentPtr& document)
      : metaObjectVirtualDataBaseC(asmNode, 0), m3dAsmC(asmNode, 0), assemblyDocument(document) {}
  ~invAsmC() override = default;
  invAsmC(const invAsmC&) = delete;
  invAsmC& operator=(const invAsmC&) = delete;

  // The occurrence meta member `memberIndex` became; empty when it became none.
  inventor::ComponentOccurrencePtr occurrenceOfMember(int32_t memberIndex) const;
  // Its 1-based position among the assembly's top-level occurrences (the order of insertion); 0
  // when the member became none.
  int32_t occurrencePositionOfMember(int32_t memberIndex) const;
  // Records that meta member `memberIndex` became the occurrence at 1-based `position`.
  void setMemberOccurrence(int32_t memberIndex, const inventor::ComponentOccurrencePtr& occurrence, int32_t position);
  // Whether the builder recorded its members (an assembly built elsewhere has no record).
  bool hasMemberRecords() const noexcept { return !m_members.empty(); }

  inventor::AssemblyDocumentPtr assemblyDocument;
  // Known as the assembly the mates build into while it lives.
  invOwnerScopeC ownerScope{this, invOwnerKindE::assembly};

 private:
  struct placedS {
    inventor::ComponentOccurrencePtr occurrence;
    int32_t position = 0;
  };
  std::vector<placedS> m_members;  // by meta member index
};

// Sets every element whose absolute value is below the limit to 0.
void clearSmallElements(matrixC4x4<double>& m, double limit);
// Divides the X and Y axes by their lengths and sets the Z axis to X x Y (Y is not made
// perpendicular to X). An axis of length 0 stays as it is.
void normalizeAxes(matrixC4x4<double>& m);


class meta3dComAssC : public metaComC {
 public:
  meta3dComAssC() : metaComC(mzComStringC("ASSEMBLY")) {}

  // `node` is the first child of the ASSEMBLY node; `data` is not used (the build's context is the
  // reader's build data). Failures leave as exceptions (errorC, _com_error); a document created
  // before the failure is closed without saving.
  void execute(metaReaderC* reader, metaTreePtrT node, void* data) override;

  // Completes, saves (unless "DocOnSave" answered a non-zero number) and closes the document; the
  // pointer is empty on return.
  void buildInvDoc(inventor::DocumentPtr& doc, mzComStringC& fullFileName, m3dAsmC& assembly,
                   invLocalData3dC* localData, mDocumentCreationOptionsC& options);

  // The material asset of that name: the document's, else a copy of the first asset library's that
  // has it, else a new material asset.
  inventor::AssetPtr createMaterial(const mzComStringC& name, const inventor::AssemblyDocumentPtr& document);

  // Builds every member document through the reader, in member order, and collects the file each
  // build recorded with the member's placement. Negative parts are skipped, and so is a member
  // whose build recorded no file. `memberIndices` (when given) receives, per collected file, the
  // member's 0-based index among the "MEMBER" children.
  void createAssemblyMembers(m3dMembersC& members, pageMemC<mzComStringC>& memberFiles,
                             pageMemC<matrixC4x4<double>>& memberMatrices, metaReaderC& reader,
                             invLocalData3dC* localData, std::vector<int32_t>* memberIndices = nullptr);

  // Inserts every member file at its matrix and grounds it. A matrix the host refuses is cleaned
  // (elements below 1e-5 set to 0, axes normalised) and tried once more; a member refused twice is a
  // creation warning and left out. `placedFrom` (when given) receives, per placed occurrence, the
  // index of its entry in the member files.
  void placeAssemblyMembers(const inventor::ApplicationPtr& app, m3dMembersC& members,
                            pageMemC<mzComStringC> memberFiles, pageMemC<matrixC4x4<double>> memberMatrices,
                            const inventor::AssemblyComponentDefinitionPtr& definition,
                            pageMemC<matrixC4x4<double>>& placedMatrices,
                            pageMemC<inventor::ComponentOccurrencePtr>& placedOccurrences, metaReaderC& reader,
                            std::vector<int32_t>* placedFrom = nullptr);

  // The occurrence of the file at the matrix; empty when the host refuses the insertion.
  inventor::ComponentOccurrencePtr insertAssemblyMember(const inventor::TransientGeometryPtr& tg,
                                                        const inventor::ComponentOccurrencesPtr& occurrences,
                                                        const _bstr_t& fileName, const matrixC4x4<double>& m);

  // Puts every ungrounded occurrence but the first that the constraints moved (an element off by
  // more than 0.0001) back onto the matrix it was placed with.
  void restorePlacements(const inventor::ApplicationPtr& app,
                         pageMemC<inventor::ComponentOccurrencePtr>& placedOccurrences,
                         pageMemC<matrixC4x4<double>>& placedMatrices);

  const mzComVariantC& callbackResult() const noexcept { return m_callbackResult; }
  const mzComPathC& poolFolder() const noexcept { return m_poolFolder; }

 private:
  // The callback of `point` handed `sysObj`, its answer in the callback result (see runDocumentCallback).
  void runCallback(mDocumentCreationOptionsC& options, const char* point, metaTreePtrT node,
                   const mzIDispatchC& sysObj, const char* stopText);

  mzComVariantC m_callbackResult;
  mzComPathC m_poolFolder;
};
