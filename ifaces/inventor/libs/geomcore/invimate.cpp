// iMates at the connection points of a built document (see invimate.h).
#include "ifaces/inventor/libs/geomcore/invimate.h"

#include <exception>

#include "KorvCadComm/korvcadcomm.h"
#include "KorvCadComm/xchgcallbacks.h"
#include "KorvMetaApi/modelexchange/mclassinfo.h"
#include "ifaces/inventor/libs/geomcore/invtools.h"
#include "ifaces/inventor/libs/geomcore/invtools_values.h"

using namespace inventor;

namespace {

constexpr int32_t kPartDocument = 12290;
constexpr int32_t kAssemblyDocument = 12291;
constexpr const char* kAddImatesFailed = "Konnte IMates nicht hinzufügen";
constexpr const char* kAddImateFailed = "Konnte IMate am Anfügepunkt nicht erzeugen";

// Takes the caller's file, function and line, so that the warning points at the failing operation
// and not at this helper.
void warn(const char* text, const char* file, const char* function, int line) {
  KorvCadXchg::displayCreationWarningI(KorvCadXchg::warnMajor, mzComStringC("Adding IMates"),
                                       invtoolsValues::translateModuleText(text), KorvCadComm::getContextName(),
                                       file, function, line);
}

// The iMate of connection point N: on its circular edge, else on its face; true when the host
// returned a definition. Host errors pass to the caller.
bool addOne(const DocumentPtr& document, const mzComStringC& name) {
  // A document that is neither part nor assembly ends here with false, which both callers treat as
  // nothing added and not as a failure.
  const iMateDefinitionsPtr definitions = imateDefinitionsOf(document);
  if (!definitions) return false;
  EdgePtr edge;
  // The edge is tried first, and its outcome is final: when the host returns no insert definition
  // for a found edge, the face is not tried as a substitute.
  if (findCircularEdgeAtConnectionPoint(document, name, edge) == 1) {
    _variant_t offset(0.0);
    _variant_t empty;
    return static_cast<bool>(
        definitions.AddInsertiMateDefinition(edge, true, offset, edge.PointOnEdge(), name.toBstr(), empty));
  }
  FacePtr face;
  if (findFaceAtConnectionPoint(document, name, face)) {
    _variant_t offset;
    offset.vt = VT_INT;
    offset.intVal = 0;
    return static_cast<bool>(definitions.AddMateiMateDefinition(face, offset, face.PointOnFace(),
                                                                name.toBstr(), hostMissing()));
  }
  return false;
}

}  // namespace

iMateDefinitionsPtr imateDefinitionsOf(const DocumentPtr& document, int32_t* count) {
  // Set before the first host call, so the count is 0 even when one of the calls below throws.
  if (count) *count = 0;
  iMateDefinitionsPtr definitions;
  const int32_t type = document.DocumentType();
  if (type == kPartDocument)
    definitions = PartComponentDefinitionPtr(PartDocumentPtr(document).ComponentDefinition()).iMateDefinitions();
  else if (type == kAssemblyDocument)
    definitions = AssemblyComponentDefinitionPtr(AssemblyDocumentPtr(document).ComponentDefinition()).iMateDefinitions();
  if (definitions && count) *count = definitions.Count();
  return definitions;
}

int inviMateC::addiMateOnConnectionPoint(DocumentPtr& document, const mzComStringC& name) {
  // _com_error does not derive from std::exception, so both handlers are needed to keep host
  // errors and the program's own from leaving. Both end at the one warning below.
  try {
    return addOne(document, name) ? 1 : 0;
  } catch (const std::exception&) {
  } catch (const _com_error&) {
  }
  warn(kAddImateFailed, __FILE__, __func__, __LINE__);
  return 0;
}

int inviMateC::addiMates(DocumentPtr& document, metaTreePtrT node) {
  m3dDocumentC view(node, 0);
  m3dDocAttrC attributes = view.getAttributes();
  // Missing attributes, like a missing "brx" classification below, mean that there are no
  // connection points to serve; both return 0 without a warning.
  if (!attributes.getNode()) return 0;
  mDocClassifyListC list = getClassifyList(attributes);
  mDocClassifyInfoC brx = list.getInfoByName(mzComStringC("brx"));
  if (!brx.getNode()) return 0;
  pageMemC<mDocClassifyIdInfoC> entries = brx.findIdInfos(mzComStringC(kConnectionPointClass));
  int added = 0;
  for (int32_t i = 0; i < entries.count(); ++i) {
    const mzComStringC id = entries[i].getVarValueByName(mzComStringC("BRX_3DID"), mzComStringC(" "));
    // The last comma counts, so the part before the name may hold commas itself: "A,B,P1" gives
    // "P1".
    const int comma = id.lastIndexOf(mzComStringC(","));
    if (comma < 0) continue;
    // The work geometry of the point carries its cleaned-up name; the iMate is found by it too.
    const mzComStringC name = sanitizeName(id.mid(comma + 1));
    // The try stands inside the loop so that one refused point does not end the others. addOne is
    // called directly, not through addiMateOnConnectionPoint, because that would swallow the error
    // and report it with its own text.
    try {
      if (addOne(document, name)) added = 1;
    } catch (const std::exception&) {
      warn(kAddImatesFailed, __FILE__, __func__, __LINE__);
    } catch (const _com_error&) {
      warn(kAddImatesFailed, __FILE__, __func__, __LINE__);
    }
  }
  return added;
}
