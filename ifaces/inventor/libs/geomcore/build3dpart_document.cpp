// The part document builder's document steps: the new document from the template, the save
// sequence with its callbacks, colour, settings and the catalogue-part marking.
#include "KorvCadComm/korvcadcomm.h"
#include "KorvCadComm/xchgcallbacks.h"
#include "KorvCadSystem/korvcadsystem.h"
#include "KorvCadWin/scriptingproxy.h"
#include "KorvCore/loader/mzlog.h"
#include "ifaces/inventor/libs/geomcore/build3dmates_support.h"
#include "ifaces/inventor/libs/geomcore/build3dpart.h"
#include "ifaces/inventor/libs/geomcore/build3dpart_steps.h"
#include "ifaces/inventor/libs/geomcore/builderror.h"

using namespace inventor;

namespace {

// Carries a part document from its file name to the closed file. Creation returns a null document
// when the part is already loaded or on disk, and otherwise an open one that the caller must save
// or close. Saving runs the callbacks around the write, closes the document and enters the final
// name in the built files. Both phases share localData, the pool folder and the full file name;
// creation sets the last two, so it has to come first.
constexpr int32_t kPartDocumentType = 12290;
constexpr int32_t kMillimetre = 11269;
constexpr const char16_t* kCatalogPartMarker = u"{9C88D3AF-C3EB-11d3-B79E-0060B0F159EF}";

mzComStringC setting(mDocumentCreationOptionsC& options, const char* key) {
  return options.getSetting(mzComStringC(key), false).getValue();
}

// Resolved anew on each call, so the final name at the end of the save reflects a pool path that a
// callback has changed.
mzComStringC poolPathOf(mDocumentCreationOptionsC& options) {
  return KorvCadSystem::resolveEnvironment(setting(options, "poolPath"));
}

// Full form: a false answer raises the call's own exception, else `stopText`.
void runCallback(mDocumentCreationOptionsC& options, const char* point, metaTreePtrT node, const mzIDispatchC& sysObj,
                 mzComVariantC& result, const char* stopText) {
  runDocumentCallback(options, point, node, sysObj, result, mzComStringC(stopText));
}

// Reporting form: the callback shows a failing script's error itself.
void runReportingCallback(mDocumentCreationOptionsC& options, const char* point, metaTreePtrT node,
                          const mzIDispatchC& sysObj, mzComVariantC& result) {
  // A false answer becomes an exception naming the callback, such as Stop in DocBeforeSave, which
  // ends the build of this part.
  if (KorvCadXchg::executeCallback(setting(options, point), node, sysObj, result, mzComVariantC())) return;
  throw errorC(mzComStringC("Stop in ") + mzComStringC(point));
}

// A part whose document lists items but whose definition holds no body: an empty result the
// user must hear of. A host that cannot count bodies (no geometry) is not judged.
bool buildsNoSolid(metaTreePtrT partNode, const DocumentPtr& doc) {
  // Uses findChild so that this check adds no ITEMS node to the tree; a part without items may be
  // empty without a warning.
  const metaTreePtrT items = metaObjectC(partNode, 0).findChild(mzComStringC("ITEMS"));
  if (!items || metaObjectC(items, 0).getChildCount() == 0) return false;
  try {
    return PartDocumentPtr(doc).ComponentDefinition().SurfaceBodies().Count() == 0;
  } catch (const _com_error&) {
    return false;
  }
}

mzIDispatchC scriptingProxyOf(const DocumentPtr& doc) {
  return KorvCadWin::createScriptingProxy(static_cast<IDispatch*>(doc.GetInterfacePtr()));
}

}  // namespace

mzComStringC meta3dComPartC::confinedFileName(const mzComStringC& poolFolder, const mzComStringC& name) {
  // The check throws on a bad name or folder, so it has to precede the join.
  checkDocumentPath(poolFolder, name, mzComStringC("part"));
  return mzComPathC(poolFolder).join(name).toString();
}

DocumentPtr meta3dComPartC::createInvDocument(invPartC& part, mDocumentCreationOptionsC& options) {
  MZ_TRACED(mzComLogLevel, mzLOG_TRACE, "createInvDocument(part,options)", createInvDocument(part, options));
  invCreation3dS& context = *localData->context;
  const mzComStringC name = setting(options, "FileName");
  const mzComStringC pool = poolPathOf(options);
  fileName = confinedFileName(pool, name);
  poolFolder = mzComPathC(pool);
  poolFolder.prepareFolder();  // the answer is not needed: a folder that cannot be made fails the save

  if (!context.application) _com_issue_error(E_POINTER);
  DocumentsPtr docs = context.application.Documents();
  if (IsDocLoaded(docs, fileName)) {
    context.builtFiles.add(fileName);
    return DocumentPtr();
  }
  mzComVariantC result;
  runCallback(options, "DocOnOpen", part.getNode(), KorvCadWin::createScriptingProxy(nullptr), result,
              "part on open abort");
  // Asked again because the callback may itself have opened the part.
  if (IsDocLoaded(docs, fileName)) {
    context.builtFiles.add(fileName);
    return DocumentPtr();
  }
  if (KorvCadSystem::fileExists(fileName)) {
    context.keepExisting(fileName, "part");
    return DocumentPtr();
  }

  MZ_LOG(mzComLogLevel, mzLOG_TRACE, "Part not found");
  const mzComStringC templateFile = KorvCadSystem::resolveEnvironment(setting(options, "TemplateFile"));
  if (templateFile.isEmpty())
    partdocSteps::warn(localData, KorvCadXchg::warnInfo, mzComStringC("ERROR"), mzComStringC("No template"), __FILE__,
                       __LINE__);
  MZ_LOG(mzComLogLevel, mzLOG_TRACE,
         "docs->MethodAdd(kPartDocumentObject,templateFile.native().toBSTR(),VARIANT_FALSE)");
  DocumentPtr doc = docs.Add(kPartDocumentType, templateFile.toBstr(), false);
  // The caller has no document to close until this method returns, so failures in this stretch are
  // cleaned up here.
  try {
    runCallback(options, "DocBeforeCreate", part.getNode(), mzIDispatchC(), result, "Stop in DocBeforeCreate");
    UnitsOfMeasurePtr units = doc.UnitsOfMeasure();
    const int32_t length = units.LengthUnits();
    // Centimetre, metre and foot documents are switched to millimetres; millimetre and inch
    // templates keep their unit.
    if (length == 11268 || length == 11270 || length == 11271) units.putLengthUnits(kMillimetre);
  } catch (...) {
    partdocSteps::closeUnsaved(doc, localData);
    throw;
  }
  return doc;
}

void meta3dComPartC::saveInvDocument(invPartC& part, mDocumentCreationOptionsC& options) {
  invCreation3dS& context = *localData->context;
  DocumentPtr doc(part.partDocument);
  const mzIDispatchC sysObj = scriptingProxyOf(doc);
  metaTreePtrT node = part.getNode();
  mzComVariantC result;
  runReportingCallback(options, "DocAfterCreate", node, sysObj, result);
  readDefinitionValue(part.partDocument);
  runReportingCallback(options, "DocBeforeSave", node, sysObj, result);
  runReportingCallback(options, "DocOnSave", node, sysObj, result);

  // Forgets the position of a part saved earlier by this handler, so that its entry is not
  // overwritten below.
  m_savedEntry = -1;
  // A zero answer leaves the save to the builder. Any other answer means a script has taken it
  // over, and m_savedEntry stays -1 so that the final name is added and replaces no entry.
  if (callbackAnswerInt(result) == 0) {
    if (buildsNoSolid(node, doc))
      context.warnings.add(mzComStringC("the part ") + fileName + " has no solid: none of its items built a body");
    {
      // The inner block limits the guard to the save and the DWF output; it is gone before
      // DocAfterSave runs.
      applicationFlagGuardC silent(context.application, true);
      try {
        doc.SaveAs(fileName.toBstr(), false);
      } catch (const _com_error& e) {
        // The host's reason (no such folder, permission denied) is what the user can act on.
        const _bstr_t why = e.Description();
        throw errorC(mzComStringC("Could not save document as ") + fileName +
                     (why.length() ? ": " + mzComStringC(why.view().data(), static_cast<int>(why.view().size()))
                                   : mzComStringC()));
      }
      // The count before adding is the index of the new entry: with three names already listed,
      // this part gets position 3.
      m_savedEntry = context.builtFiles.count();
      context.builtFiles.add(fileName);
      if (setting(options, "CreateDWFOutput").toInt() != 0) {
        const mzComStringC dwf = poolFolder.join(mzComPathC(fileName).baseName() + ".dwf").toString();
        // A failed DWF output is only noted, since the part itself is already saved.
        if (!saveAsDWF(dwf, doc, context.application))
          partdocSteps::note(localData, mzComStringC("Could not save DWF file ") + dwf);
      }
    }
  }
  if (setting(options, "catalogParts").toInt() != 0 && doc.ModelStateFlags() != 0) {
    doc.putModelStateFlags(0);
    doc.Update();
  }
  mzComVariantC afterSave;
  runCallback(options, "DocAfterSave", node, sysObj, afterSave, "Stop in DocAfterSave");
  // The argument tells the host to close without saving again; the file was written above or left
  // to the script.
  doc.Close(true);

  // A callback may have renamed the part: the final name is the part's entry in the built files.
  // It replaces the entry this part's save made, and is added when the save was left to a script;
  // an entry of another document is never replaced.
  const mzComStringC finalName = confinedFileName(poolPathOf(options), setting(options, "FileName"));
  // The upper bound matters if a callback has shortened the list; the name is then added instead
  // of being written past its end.
  if (m_savedEntry >= 0 && m_savedEntry < context.builtFiles.count())
    context.builtFiles[m_savedEntry] = finalName;
  else
    context.builtFiles.add(finalName);
}

void meta3dComPartC::setPartColor(const vectorC3d<double>& colour, double transparency,
                                  const PartDocumentPtr& partDocument) {
  MZ_TRACED(mzComLogLevel, mzLOG_TRACE, "setPartColor(colour,transparency,partDocument)",
            setPartColor(colour, transparency, partDocument));
  partDocument.putActiveAppearance(getPartColorAsset(colour, transparency, partDocument));
}

void meta3dComPartC::setDocumentSettings(const PartDocumentPtr& partDocument, int32_t bomStructure, int32_t noSection) {
  if (ModelingSettingsPtr modeling = partDocument.ModelingSettings()) modeling.putAllowSectioning(noSection == 0);
  if (PartComponentDefinitionPtr definition = partDocument.ComponentDefinition())
    if (bomStructure != 0) definition.putBOMStructure(bomStructure);
}

void meta3dComPartC::markCatalogPart(const PartDocumentPtr& partDocument, mDocumentCreationOptionsC& options) {
  partDocument.putMarkerText(_bstr_t(kCatalogPartMarker));
  PropertySetsPtr sets = partDocument.PropertySets();
  PropertySetPtr set;
  try {
    set = PropertySetPtr(sets.Item(_variant_t(kPartBuilderPropertySetId)));
  } catch (const _com_error&) {
    // not found: added below
  }
  if (!set) set = sets.Add(_bstr_t(kPartBuilderPropertySetId), _bstr_t(kPartBuilderPropertySetId));
  mDocumentCreationOptionAttrMapC map = options.getAttrMap();
  const mzComStringC key(kPartBuilderPropertySetId);
  for (int32_t i = 0; i < map.count(); ++i) {
    mDocumentCreationOptionAttrPairC pair = map.getPair(i);
    // Only the first pair with the property set's key is used; without such a pair the set stays
    // as found or newly added.
    if (pair.getKey().get() != key) continue;
    mExtAttrListC attributes = pair.getValue();
    addInvPropertySet(set, attributes);
    break;
  }
  sets.FlushToFile();
}

namespace partdocSteps {

void note(invLocalData3dC* localData, const mzComStringC& text) {
  if (!localData || !localData->context) return;
  // A reference, so the text goes straight into the build's message; the line break is placed only
  // between entries.
  mzComStringC& message = localData->context->message;
  if (!message.isEmpty()) message += mzComStringC("\n");
  message += text;
}

void warn(invLocalData3dC* localData, KorvCadXchg::warnLevel level, const mzComStringC& source,
          const mzComStringC& message, const char* file, int line) {
  KorvCadXchg::displayCreationWarningI(level, source, message, KorvCadComm::getContextName(), file,
                                       "meta3dComPartC::execute", line);
  // The warning is also kept in the build's message, for example as Property Mapping: Material
  // setting exception.
  note(localData, source + mzComStringC(": ") + message);
}

void closeUnsaved(const DocumentPtr& doc, invLocalData3dC* localData) {
  if (!doc) return;
  // The transaction is ended before the close and in its own try block, so that a failure here
  // still lets the document be closed.
  try {
    if (localData && localData->transaction) localData->endGlobalTransaction();
  } catch (...) {
  }
  try {
    doc.Close(true);
  } catch (...) {
  }
}

}  // namespace partdocSteps
