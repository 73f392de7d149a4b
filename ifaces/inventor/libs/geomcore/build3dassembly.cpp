// The assembly document builder and the placement of its members.
#include "ifaces/inventor/libs/geomcore/build3dassembly.h"

#include <cmath>

#include "KorvCadComm/korvcadcomm.h"
#include "KorvCadComm/xchgcallbacks.h"
#include "KorvCadSystem/korvcadsystem.h"
#include "KorvCadWin/scriptingproxy.h"
#include "KorvCore/loader/mzexception.h"
#include "KorvCore/loader/mzlog.h"
#include "KorvMetaApi/metaread/metaleaf.h"
#include "KorvMetaApi/model3d/m3dannotation.h"
#include "KorvMetaApi/model3d/m3dconnpoint.h"
#include "KorvMetaApi/model3d/m3dmember.h"
#include "KorvMetaApi/modelexchange/mclassinfo.h"
#include "ifaces/inventor/libs/geomcore/builderror.h"
#include "ifaces/inventor/libs/geomcore/invimate.h"
#include "ifaces/inventor/libs/geomcore/invreader3d.h"
#include "ifaces/inventor/libs/geomcore/invtools.h"

using namespace inventor;

namespace {

constexpr int32_t kAssemblyDocument = 12291;
constexpr int32_t kMaterialAssetKind = 99074;
constexpr int32_t kMassAccuracy = 24580;
// Matrix elements below this size are set to 0 before the second attempt to insert a member.
constexpr double kSmallElement = 1e-5;
// Largest difference per matrix element that still counts as unmoved in restorePlacements.
constexpr double kMovedElement = 0.0001;
constexpr DISPID kMassProperty = 0x03008703;

mzComStringC text(const char* s) { return mzComStringC(s); }

mzComStringC setting(mDocumentCreationOptionsC& options, const char* key) {
  return options.getSetting(text(key), false).getValue();
}
// Tells a missing setting from one that is present: only a setting without a node gives the
// fallback directly.
int32_t settingInt(mDocumentCreationOptionsC& options, const char* key, int32_t fallback) {
  mDocumentCreationOptionSettingC s = options.getSetting(text(key), false);
  if (!s.getNode()) return fallback;
  return s.getValueInt(fallback);
}

// Evaluated again after the build, because callbacks may change the setting in between.
mzComStringC poolFolderOf(mDocumentCreationOptionsC& options) {
  return mzComPathC(KorvCadSystem::resolveEnvironment(setting(options, "poolPath"))).toString();
}

void trace(const mzComStringC& line) {
  if (mzComLogAdmits(&mzComLogLevel, 5000))
    mzComLogWrite(&mzComLogLevel, 5000, __FILE__, __PRETTY_FUNCTION__, __LINE__, line);
}

// Gives null for a reader of another class or one without build data, so each caller decides
// whether that is an error: contextOf throws, placeAssemblyMembers goes on without a context.
invLocalData3dC* localDataOf(metaReaderC* reader) {
  auto* r = dynamic_cast<invReader3dC*>(reader);
  invReaderDataS* data = r ? r->getBuildData() : nullptr;
  return data ? data->localData : nullptr;
}

invCreation3dS& contextOf(invLocalData3dC* local) {
  if (!local || !local->context)
    throw errorC(text("The assembly is built outside a 3D build: the build has no creation context"));
  return *local->context;
}

// A warning the user is to see: traced as a creation warning and kept in the context's message,
// which the conversion hands back with its result.
void warnUser(invCreation3dS* context, const mzComStringC& message) {
  KorvCadXchg::displayCreationWarningI(KorvCadXchg::warnInfo, text("ERROR"), message, KorvCadComm::getContextName(),
                                       __FILE__, __PRETTY_FUNCTION__, __LINE__);
  // Without a context the warning is only displayed. Otherwise messages are joined by a line break
  // that stands only between them, so "A" followed by "B" gives "A\nB".
  if (!context) return;
  if (!context->message.isEmpty()) context->message += u"\n";
  context->message += message;
}

// The mass of the assembly attributes' classification: info "brx", first id record of class
// "BRXPHYPROP", variable "BRXMASSEXACT"; 0 when any of it is missing or no number.
double classifiedMass(m3dAsmC& assembly) {
  m3dDocAttrC attrs = assembly.getAttributes();
  mDocClassifyListC list = getClassifyList(attrs);
  mDocClassifyInfoC info = list.getInfoByName(text("brx"));
  if (!info.getNode()) return 0;
  mDocClassifyIdInfoC record = info.getIdInfo(text("BRXPHYPROP"), 0);
  if (!record.getNode()) return 0;
  const std::string value = record.getVarValueByName(text("BRXMASSEXACT"), text("0")).toStdString();
  char* end = nullptr;
  const double mass = std::strtod(value.c_str(), &end);
  // The whole text must be a number: "12.5 kg" stops at the blank and gives 0, and text without
  // digits leaves end at the start. The last test drops "inf" and "nan", which strtod accepts.
  if (end == value.c_str() || *end != '\0' || !std::isfinite(mass)) return 0;
  return mass;
}

// Uses the raw call, which returns an error code instead of throwing, so an unknown name simply
// gives an empty pointer. An empty collection pointer is accepted as well.
AssetPtr assetByName(const AssetsPtr& assets, const mzComStringC& name) {
  _variant_t item;
  if (!assets || FAILED(assets.raw_Item(&item, name.toBstr()))) return AssetPtr();
  return AssetPtr(hostPtrC(item));
}


}  // namespace

// ---- the member occurrences of the constraint builder ----

ComponentOccurrencePtr invAsmC::occurrenceOfMember(int32_t memberIndex) const {
  // The index is the member's place in the meta document, not in the list of placed occurrences. A
  // member that was skipped or never placed gives an empty pointer.
  if (memberIndex < 0 || memberIndex >= static_cast<int32_t>(m_members.size())) return ComponentOccurrencePtr();
  return m_members[memberIndex].occurrence;
}

// Positions count from 1 in the order of placing, so 0 means that there is no such entry.
int32_t invAsmC::occurrencePositionOfMember(int32_t memberIndex) const {
  if (memberIndex < 0 || memberIndex >= static_cast<int32_t>(m_members.size())) return 0;
  return m_members[memberIndex].position;
}

void invAsmC::setMemberOccurrence(int32_t memberIndex, const ComponentOccurrencePtr& occurrence, int32_t position) {
  if (memberIndex < 0) return;
  // Members may be missing in between: setting member 3 first makes four entries, of which 0 to 2
  // stay at their defaults.
  if (memberIndex >= static_cast<int32_t>(m_members.size())) m_members.resize(memberIndex + 1);
  m_members[memberIndex] = placedS{occurrence, position};
}

// ---- matrices and paths ----

void clearSmallElements(matrixC4x4<double>& m, double limit) {
  // Covers all 16 elements, the translation included, so with the limit 1e-5 an offset of 0.000004
  // becomes 0 as well.
  for (int i = 0; i < 16; ++i)
    if (std::fabs(m[i]) < limit) m[i] = 0;
}

// Scales x (elements 0 to 2) and y (4 to 6) to length 1 and replaces z by their cross product; the
// z that came in is discarded. With x = (2,0,0) and y = (0,3,0) the axes become (1,0,0), (0,1,0)
// and (0,0,1).
void normalizeAxes(matrixC4x4<double>& m) {
  for (int axis : {0, 4}) {
    const double len = std::sqrt(m[axis] * m[axis] + m[axis + 1] * m[axis + 1] + m[axis + 2] * m[axis + 2]);
    // An axis of length 0 is left alone, since dividing by its length would fill the matrix with
    // NaN.
    if (len > 0)
      for (int k = 0; k < 3; ++k) m[axis + k] /= len;
  }
  m[8] = m[1] * m[6] - m[2] * m[5];
  m[9] = m[2] * m[4] - m[0] * m[6];
  m[10] = m[0] * m[5] - m[1] * m[4];
}


// ---- members ----

void meta3dComAssC::createAssemblyMembers(m3dMembersC& members, pageMemC<mzComStringC>& memberFiles,
                                          pageMemC<matrixC4x4<double>>& memberMatrices, metaReaderC& reader,
                                          invLocalData3dC* localData, std::vector<int32_t>* memberIndices) {
  MZ_TRACED(mzComLogLevel, mzLOG_TRACE, "createAssemblyMembers",
            createAssemblyMembers(members, memberFiles, memberMatrices, reader, localData, memberIndices));
  invCreation3dS& context = contextOf(localData);
  // The output lists grow together, one entry per member that gave a file. Skipped members leave
  // gaps that only memberIndices shows: if member 1 of three is a negative part, it holds 0 and 2.
  const int32_t count = members.getCount();
  for (int32_t i = 0; i < count; ++i) {
    m3dMemberC member = members.getMember(i);
    m3dDocumentC document = member.getDocument();
    if (!document.getNode()) continue;
    if (metaObjectC(document.getNode(), 0).getKeyName() == text("PART") && document.isNegative()) continue;  // a tool, no member

    // Whether a member was built is judged by the growth of builtFiles alone, so every handler
    // that produces or finds a document has to add an entry.
    const int32_t before = context.builtFiles.count();
    const mzComStringC lastBefore = before > 0 ? context.builtFiles.last() : mzComStringC();
    // Runs the handler for the member's document. For a sub-assembly this comes back into execute
    // on the way and builds that assembly's own members first.
    reader.exeNode(document.getNode(), nullptr, 0);
    const int32_t after = context.builtFiles.count();
    if (after <= before) {
      // Nothing recorded: the member is not placed. A handler that overwrote the previous entry
      // must not rename another member's file.
      if (after == before && before > 0 && !(context.builtFiles.last() == lastBefore))
        context.builtFiles.last() = lastBefore;
      continue;
    }
    // The last entry is the member itself even when several were added: a sub-assembly with two
    // new parts adds three entries, its own at the end.
    memberFiles.add(mzComPathC(context.builtFiles.last()).toString());
    memberMatrices.add(member.getMatrix());
    if (memberIndices) memberIndices->push_back(i);
  }
}

ComponentOccurrencePtr meta3dComAssC::insertAssemblyMember(const TransientGeometryPtr& tg,
                                                           const ComponentOccurrencesPtr& occurrences,
                                                           const _bstr_t& fileName, const matrixC4x4<double>& m) {
  MZ_TRACED(mzComLogLevel, mzLOG_TRACE, "insertAssemblyMember", insertAssemblyMember(tg, occurrences, fileName, m));
  // The matrix holds its axes in elements 0 to 2, 4 to 6 and 8 to 10, and the translation in 12 to
  // 14.
  const PointPtr origin = tg.CreatePoint(m[12], m[13], m[14]);
  const VectorPtr x = tg.CreateVector(m[0], m[1], m[2]);
  const VectorPtr y = tg.CreateVector(m[4], m[5], m[6]);
  const VectorPtr z = tg.CreateVector(m[8], m[9], m[10]);
  const MatrixPtr matrix = tg.CreateMatrix();
  VARIANT ignored;
  VariantInit(&ignored);
  matrix.raw_SetCoordinateSystem(&ignored, origin, x, y, z);  // its result is not checked
  VariantClear(&ignored);
  // A refused insertion becomes an empty pointer instead of an exception, so placeAssemblyMembers
  // can repair the matrix and try once more.
  try {
    return occurrences.Add(fileName, matrix);
  } catch (const _com_error&) {
    return ComponentOccurrencePtr();
  }
}

void meta3dComAssC::placeAssemblyMembers(const ApplicationPtr& app, m3dMembersC& members,
                                         pageMemC<mzComStringC> memberFiles,
                                         pageMemC<matrixC4x4<double>> memberMatrices,
                                         const AssemblyComponentDefinitionPtr& definition,
                                         pageMemC<matrixC4x4<double>>& placedMatrices,
                                         pageMemC<ComponentOccurrencePtr>& placedOccurrences, metaReaderC& reader,
                                         std::vector<int32_t>* placedFrom) {
  MZ_TRACED(mzComLogLevel, mzLOG_TRACE, "placeAssemblyMembers",
            placeAssemblyMembers(app, members, memberFiles, memberMatrices, definition, placedMatrices,
                                 placedOccurrences, reader, placedFrom));
  const TransientGeometryPtr tg = app.TransientGeometry();
  const ComponentOccurrencesPtr occurrences = definition.Occurrences();
  // The context may be absent here; warnUser then displays its warning without keeping it.
  invCreation3dS* context = localDataOf(&reader) ? localDataOf(&reader)->context : nullptr;
  const int32_t count = memberFiles.count();
  for (int32_t i = 0; i < count && i < memberMatrices.count(); ++i) {
    // A copy, because the retry changes it. The matrix recorded below is therefore the one the
    // host accepted, not necessarily the one in the meta document.
    matrixC4x4<double> m = memberMatrices[i];
    const mzComStringC file = mzComPathC(memberFiles[i]).toString();
    const _bstr_t name = file.toBstr();
    ComponentOccurrencePtr occurrence = insertAssemblyMember(tg, occurrences, name, m);
    // The second attempt uses a cleaned matrix: tiny elements are zeroed first, then the axes are
    // rebuilt from what remains.
    if (!occurrence) {
      clearSmallElements(m, kSmallElement);
      normalizeAxes(m);
      occurrence = insertAssemblyMember(tg, occurrences, name, m);
    }
    // A member that fails twice costs only itself; the user is warned and the remaining members
    // are still placed.
    if (!occurrence) {
      warnUser(context, mzComStringC("The part ") + file +
                            u" could not be added to the assembly. Maybe the position matrix is corrupted.");
      continue;
    }
    // Grounding fixes the occurrence at its position. restorePlacements later looks only at those
    // that are no longer grounded.
    occurrence.putGrounded(true);
    placedOccurrences.add(occurrence);
    placedMatrices.add(m);
    // Keeps the link to memberFiles when a member fails: with three files and the second refused,
    // placedFrom holds 0 and 2.
    if (placedFrom) placedFrom->push_back(i);
  }
}

// Moves occurrences that have drifted from their recorded matrix back to it. The loop starts at 1,
// so the first placed occurrence stays where it is.
void meta3dComAssC::restorePlacements(const ApplicationPtr& app, pageMemC<ComponentOccurrencePtr>& placedOccurrences,
                                      pageMemC<matrixC4x4<double>>& placedMatrices) {
  const TransientGeometryPtr tg = app.TransientGeometry();
  for (int32_t i = 1; i < placedOccurrences.count() && i < placedMatrices.count(); ++i) {
    const ComponentOccurrencePtr& occurrence = placedOccurrences[i];
    if (occurrence.Grounded()) continue;
    const matrixC4x4<double> now = hostMatrixToMatrix(occurrence.Transformation());
    const matrixC4x4<double>& placed = placedMatrices[i];
    // One element beyond the tolerance is enough to write the whole recorded matrix back, after
    // which the others need no check. A difference of 0.00005 is left, one of 0.0002 is corrected.
    for (int k = 0; k < 16; ++k) {
      if (std::fabs(now[k] - placed[k]) > kMovedElement) {
        occurrence.SetTransformation(matrixToHostMatrix(placed, tg));
        break;
      }
    }
  }
}

// ---- the document ----

void meta3dComAssC::runCallback(mDocumentCreationOptionsC& options, const char* point, metaTreePtrT node,
                                const mzIDispatchC& sysObj, const char* stopText) {
  // The answer goes into m_callbackResult, which all callbacks of this handler share. Whoever
  // needs an answer must read it before the next callback runs.
  runDocumentCallback(options, point, node, sysObj, m_callbackResult, text(stopText));
}

// Looks in the document first, then through the host's asset libraries, and creates a new asset
// only when neither knows the name.
AssetPtr meta3dComAssC::createMaterial(const mzComStringC& name, const AssemblyDocumentPtr& document) {
  MZ_TRACED(mzComLogLevel, mzLOG_TRACE, "createMaterial", createMaterial(name, document));
  AssetsPtr own;
  // If the document does not give out its materials, own stays empty, and the search goes on in
  // the libraries.
  try {
    own = document.MaterialAssets();
  } catch (const _com_error&) {
  }
  if (AssetPtr found = assetByName(own, name)) return found;

  const ApplicationPtr app = ObjectPtr(document.ComponentDefinitions()).Application();
  const AssetLibrariesPtr libraries = app.AssetLibraries();
  const int32_t n = libraries.Count();
  // Host collections count from 1. A library whose materials cannot be read is passed over, so
  // that it does not stop the search.
  for (int32_t i = 1; i <= n; ++i) {
    AssetsPtr assets;
    try {
      assets = AssetLibraryPtr(libraries.Item(_variant_t(i))).MaterialAssets();
    } catch (const _com_error&) {
      continue;
    }
    // A library asset is copied into the document, and the copy is returned, not the library's own
    // asset.
    if (AssetPtr found = assetByName(assets, name)) return AssetPtr(found.CopyTo(document, true));
  }
  return document.Assets().Add(kMaterialAssetKind, name.toBstr(), name.toBstr());
}

// Finishes the document in a fixed order: iMates, properties and view first, then the callbacks
// around saving, the save itself and the close. Both doc and fullFileName are changed for the
// caller.
void meta3dComAssC::buildInvDoc(DocumentPtr& doc, mzComStringC& fullFileName, m3dAsmC& assembly,
                                invLocalData3dC* localData, mDocumentCreationOptionsC& options) {
  MZ_TRACED(mzComLogLevel, mzLOG_TRACE, "buildInvDoc",
            buildInvDoc(doc, fullFileName, assembly, localData, options));
  const ApplicationPtr app = doc.Application();
  if (settingInt(options, "createiMates", 0) != 0) inviMateC().addiMates(doc, assembly.getNode());

  int32_t found = 0;
  const metaTreePtrT identNode = metaObjectC(assembly.getNode(), 0).findChild(text("MIDENT"));
  // An assembly without an MIDENT child gets an empty identifier; found is filled in by the call
  // but not evaluated.
  const mzComStringC ident = identNode ? metaObjStrC(identNode, 0).get(found) : mzComStringC();
  const PropertySetsPtr sets = doc.PropertySets();
  const ViewsPtr views = doc.Views();
  doc.putDisplayName(setting(options, "DisplayName").toBstr());
  addInvProperties(options, ident, sets);
  sets.FlushToFile();

  // 0, also the value for a missing setting, leaves the structure that the document already has.
  const int32_t bom = settingInt(options, "BomStructureType", 0);
  if (bom != 0) {
    if (doc.DocumentType() == kAssemblyDocument)
      AssemblyDocumentPtr(doc).ComponentDefinition().putBOMStructure(bom);
    else
      PartDocumentPtr(doc).ComponentDefinition().putBOMStructure(bom);
  }
  setViewOrientation(views, kStandardViewOrientation);
  exitSketchEdit(app);

  const metaTreePtrT node = assembly.getNode();
  // Gives the scripts access to the open host document; the callbacks from here to DocAfterSave
  // share this one object.
  const mzIDispatchC sysObj = KorvCadWin::createScriptingProxy(static_cast<IDispatch*>(doc.GetInterfacePtr()));
  runCallback(options, "DocAfterCreate", node, sysObj, "Stop in DocAfterCreate");
  // The value is dropped; asking for it makes the host compute the mass after DocAfterCreate has
  // had its chance to change the document. A failure does not prevent saving.
  try {
    AssemblyDocumentPtr(doc).ComponentDefinition().MassProperties().Mass();
  } catch (const _com_error&) {
  }
  runCallback(options, "DocBeforeSave", node, sysObj, "Stop in DocBeforeSave");
  // Must stay the last callback before the save, because its answer decides below whether this
  // method saves at all.
  runCallback(options, "DocOnSave", node, sysObj, "Stop in DocOnSave");
  // The callbacks may have changed the model, so a pending update is carried out before the file
  // is written.
  if (doc.RequiresUpdate()) doc.Update();

  // A "DocOnSave" answer other than 0: the script has taken the save (and the DWF) over.
  if (callbackAnswerInt(m_callbackResult) == 0) {
    {
      // The inner braces limit the guard to the save; it has ended before the DWF output starts.
      applicationFlagGuardC silent(app, true);
      try {
        if (!fullFileName.isEmpty()) {
          // A document that already carries the wanted name, for instance because a callback saved
          // it, is saved in place. Otherwise SaveAs with false gives the document itself the new
          // name instead of writing a copy.
          if (fullFileName == mzComStringC::fromBstr(doc.FullFileName())) {
            doc.Save();
          } else {
            trace(text("doc->MethodSaveAs(completeFileName.toBSTR(),VARIANT_FALSE)"));
            doc.SaveAs(fullFileName.toBstr(), false);
          }
        } else {
          // Without a target name the host's own is used and read back, since the DWF name is
          // derived from it.
          doc.Save();
          fullFileName = mzComStringC::fromBstr(doc.FullFileName());
        }
      } catch (const _com_error&) {
        throw errorC(text("Stop in Save (As) assembly"));
      }
    }
    if (settingInt(options, "CreateDWFOutput", 0) != 0) {
      const mzComStringC dwf = m_poolFolder.join(mzComPathC(fullFileName).baseName() + u".dwf").toString();
      saveAsDWF(dwf, doc, app);
    }
  }
  // Runs even when the DocOnSave script did the saving itself.
  runCallback(options, "DocAfterSave", node, sysObj, "Stop in DocAfterSave");
  // The true closes the document without saving again, so whatever DocAfterSave changes in it is
  // not written.
  doc.Close(true);
  // Emptied through the reference, so that the error handling in execute does not close the same
  // document twice.
  doc = DocumentPtr();
  (void)localData;
}

void meta3dComAssC::execute(metaReaderC* reader, metaTreePtrT node, void* data) {
  MZ_TRACED(mzComLogLevel, mzLOG_TRACE, "execute(reader,node,data)", execute(reader, node, data));
  (void)data;
  if (!reader) _com_issue_error(E_INVALIDARG);
  if (!node) throw errorC(text("The assembly is empty: it has no members and no settings"));
  // The reader calls this for a child node; the members, options and file name are read from its
  // parent, the assembly.
  const metaTreePtrT asmNode = metaTreeGetParent(node);
  m3dAsmC assembly(asmNode, 0);
  invLocalData3dC* local = localDataOf(reader);
  invCreation3dS& context = contextOf(local);
  const ApplicationPtr app = context.application;
  if (!app) _com_issue_error(E_POINTER);

  mDocumentCreationOptionsC options(metaObjectC(asmNode, 0).getOrCreateChild(mDocumentCreationOptionsC::keyName()), 0);
  assembly.convertUnitBase(10.0, true);

  const mzComStringC what = text("assembly");
  mzComStringC fileName = setting(options, "FileName");
  mzComStringC pool = poolFolderOf(options);
  // The path is checked before prepareFolder touches the disk, so a refused name leaves no folder
  // behind.
  checkDocumentPath(pool, fileName, what);
  m_poolFolder = mzComPathC(pool);
  // Made here as the part builder makes it: an assembly whose members made no folder is saved too.
  m_poolFolder.prepareFolder();
  mzComStringC fullFileName = m_poolFolder.join(fileName).toString();
  const DocumentsPtr documents = app.Documents();

  // A document already open is not built again but is still recorded; without the entry, a parent
  // assembly would take this member as not built and leave it out.
  if (IsDocLoaded(documents, fullFileName)) {
    trace(fullFileName + u" is already loaded in session");
    context.builtFiles.add(fullFileName);
    return;
  }
  // There is no host document yet, so the script gets a proxy around null. It may open the file
  // itself, which is why the same test follows once more.
  runCallback(options, "DocOnOpen", asmNode, KorvCadWin::createScriptingProxy(nullptr), "part on open abort");
  if (IsDocLoaded(documents, fullFileName)) {
    trace(fullFileName + u" is already loaded in session");
    context.builtFiles.add(fullFileName);
    return;
  }
  // A file already on disk is kept, and its members are not built either.
  if (KorvCadSystem::fileExists(fullFileName)) {
    trace(mzComStringC("fileExists: ") + fullFileName);
    context.keepExisting(fullFileName, "assembly");
    return;
  }

  trace(text("create a new assembly document"));
  m3dMembersC members = assembly.getMembers();
  pageMemC<mzComStringC> memberFiles;
  pageMemC<matrixC4x4<double>> memberMatrices;
  std::vector<int32_t> memberIndices;
  // Members are built before the assembly's own document is created, because inserting them needs
  // their finished files.
  createAssemblyMembers(members, memberFiles, memberMatrices, *reader, local, &memberIndices);
  m_poolFolder = mzComPathC(pool);  // a sub-assembly built on the way set its own

  const mzComStringC templateFile = KorvCadSystem::resolveEnvironment(setting(options, "TemplateFile"));
  // A missing template is only a warning; the host is still asked for a new document with an empty
  // template name.
  if (templateFile.isEmpty()) warnUser(&context, text("No template"));
  DocumentPtr doc = documents.Add(kAssemblyDocument, templateFile.toBstr(), false);

  // Declared outside the try block so that the error handling can reach it. It stays empty until
  // deferring is about to be switched on.
  AssemblyOptionsPtr assemblyOptions;
  try {
    runCallback(options, "DocBeforeCreate", asmNode, mzIDispatchC(), "Stop in DocBeforeCreate");
    const UnitsOfMeasurePtr units = doc.UnitsOfMeasure();
    const int32_t length = units.LengthUnits();
    // Only these three length units are replaced by 11269; any other unit the document has is left
    // as it is.
    if (length == 11268 || length == 11270 || length == 11271) units.putLengthUnits(11269);

    // Tested because the document is made from a template named in the settings. The later steps
    // rely on the assembly interface.
    if (doc.DocumentType() != kAssemblyDocument)
      throw errorC(text("The document made from the assembly template is no assembly"));
    const AssemblyDocumentPtr asmDoc(doc);
    if (!asmDoc) _com_issue_error(E_POINTER);
    const AssemblyComponentDefinitionPtr definition = asmDoc.ComponentDefinition();
    assemblyOptions = app.AssemblyOptions();
    // Holds back the host's updates while members, mates and connections are added. This is an
    // option of the application, not of the document, so it has to be reset on every way out.
    assemblyOptions.putDeferUpdate(true);

    invAsmC hostAssembly(asmNode, asmDoc);
    pageMemC<matrixC4x4<double>> placedMatrices;
    pageMemC<ComponentOccurrencePtr> placedOccurrences;
    std::vector<int32_t> placedFrom;
    placeAssemblyMembers(app, members, memberFiles, memberMatrices, definition, placedMatrices, placedOccurrences,
                         *reader, &placedFrom);
    // Two steps lead back to the member index. If member 1 of three is a negative part,
    // memberIndices is {0, 2}; with both files placed, k = 1 gives placedFrom 1, hence member 2 at
    // position 2.
    for (size_t k = 0; k < placedFrom.size(); ++k)
      hostAssembly.setMemberOccurrence(memberIndices[placedFrom[k]], placedOccurrences[static_cast<int32_t>(k)],
                                       static_cast<int32_t>(k) + 1);

    const double mass = classifiedMass(assembly);
    // classifiedMass gives 0 for anything missing or unreadable, so in that case the host's
    // computed mass stays.
    if (mass > 0) {
      try {
        const MassPropertiesPtr properties = definition.MassProperties();
        properties.putCacheResultsOnCompute(true);
        properties.putAccuracy(kMassAccuracy);
        // The property is written by its dispatch number. A refusal is caught and reported as a
        // warning, and the build continues without the given mass.
        hostCall(properties.GetInterfacePtr(), kMassProperty, hostKindPut, {_variant_t(mass)});
      } catch (const _com_error&) {
        warnUser(&context, mzComStringC("The mass ") + mzComStringC::number(mass) +
                               u" kg could not be set on the assembly " + fileName);
      }
    }

    const mzComStringC material = setting(options, "VirtualComponentMaterial");
    if (!material.isEmpty()) definition.putVirtualComponentMaterial(createMaterial(material, asmDoc));

    showFirstView(doc.Views(), true);
    exitSketchEdit(app);

    // The mates find their occurrences through hostAssembly, so the members must have been
    // registered in it before. Afterwards, occurrences that the mates have moved are put back to
    // the positions from the meta document.
    if (settingInt(options, "UseAsmMates", 0) != 0) {
      reader->exeNode(assembly.getMates().getNode(), &hostAssembly, 0);
      restorePlacements(app, placedOccurrences, placedMatrices);
    }
    // Connections and dimensions receive the host document itself as data, unlike the mates, which
    // receive hostAssembly.
    m3dConnectionsC connections = assembly.getConnections();
    if (connections.getCount() > 0) reader->exeNode(connections.getNode(), doc.GetInterfacePtr(), 0);
    if (setting(options, "CreateDimensions") == text("1")) {
      m3dAnnotationSetC dims = assembly.getAnnotationSets().getSetByKey(text("ANNOTATIONSETCUSTOMDIM"));
      reader->exeNode(dims.getNode(), doc.GetInterfacePtr(), 0);
    }
    // Switched off before buildInvDoc, so that the mass, the update and the saved file there are
    // based on an assembly the host is free to update.
    assemblyOptions.putDeferUpdate(false);
    buildInvDoc(doc, fullFileName, assembly, local, options);
  } catch (...) {
    // Nothing half-built stays open, and the host solves again.
    try {
      if (assemblyOptions) assemblyOptions.putDeferUpdate(false);
    } catch (...) {
    }
    try {
      if (doc) doc.Close(true);
    } catch (...) {
    }
    throw;
  }

  // The callbacks may have changed the name or folder, so both are read and checked again. The
  // assembly is recorded only here, after all its members, which keeps it the last entry for a
  // parent assembly and for the run.
  fileName = setting(options, "FileName");
  pool = poolFolderOf(options);
  checkDocumentPath(pool, fileName, what);
  m_poolFolder = mzComPathC(pool);
  context.builtFiles.add(m_poolFolder.join(fileName).toString());
}
