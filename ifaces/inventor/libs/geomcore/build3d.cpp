// The host creation context, the per-run transaction and the build driver's document tools.
#include "ifaces/inventor/libs/geomcore/build3d.h"

#include "KorvCadComm/korvcadcomm.h"
#include "KorvCadComm/xchgcallbacks.h"
#include "KorvCore/loader/mzengine.h"
#include "KorvCore/loader/mzlog.h"

using namespace inventor;

namespace {

constexpr const char16_t* kHostProgId = u"Inventor.Application";
constexpr const char16_t* kApplicationIid = u"{70109AA0-63C1-11D2-B78B-0060B0EC020B}";
constexpr const char16_t* kTranslatorAddInIid = u"{6ECCBC87-A50D-11D4-8DE4-0010B541CAA8}";
constexpr int32_t kFileIoMechanism = 13059;

// The running host's application interface; false when no host runs, true with an empty
// application when the running object has no such interface.
bool runningApplication(ApplicationPtr& out) {
  CLSID clsid{};
  if (FAILED(CLSIDFromProgID(kHostProgId, &clsid))) return false;
  IUnknown* unknown = nullptr;
  if (FAILED(GetActiveObject(clsid, nullptr, &unknown)) || !unknown) return false;
  IID iid{};
  IIDFromString(kApplicationIid, &iid);
  IDispatch* application = nullptr;
  const HRESULT hr = unknown->QueryInterface(iid, reinterpret_cast<void**>(&application));
  // Released before the result is tested, so that none of the three ways out below leaks the
  // reference.
  unknown->Release();
  if (hr == E_NOINTERFACE) return true;
  if (FAILED(hr)) _com_issue_error(hr);
  // QueryInterface has already counted this reference, so it is handed over with false instead of
  // being counted a second time.
  out = ApplicationPtr(application, false);
  return true;
}

// The add-in as the host's translator interface, empty when it does not answer it.
TranslatorAddInPtr asTranslator(const ApplicationAddInPtr& addIn) {
  IID iid{};
  IIDFromString(kTranslatorAddInIid, &iid);
  IDispatch* translator = nullptr;
  // The empty add-in is tested first, because the query goes through its interface pointer. A
  // failed query counts as "no translator", so the search in saveAsDWF just moves on.
  if (!addIn || FAILED(addIn.GetInterfacePtr()->QueryInterface(iid, reinterpret_cast<void**>(&translator))) ||
      !translator)
    return TranslatorAddInPtr();
  return TranslatorAddInPtr(translator, false);
}

}  // namespace

// A 0 can mean no object, an answer that is no integer, or a real 0, so a caller can't tell these
// apart. Errors raised by the call itself are not caught here.
int PWatchDogPollObj::ping() {
  if (!m_object) return 0;
  mzComVariantC result;
  mzComCallByName(m_object, mzComStringC("ping"), mzComVariantArrayC(), result);
  int value = 0;
  if (result.getInt(value) != 0) return 0;
  return value;
}

invCreation3dS invCreation3dS::createForLocal(int wait) {
  MZ_TRACED(mzComLogLevel, mzLOG_TRACE, "createForLocal(wait)", createForLocal(wait));
  invCreation3dS context;
  ApplicationPtr application;
  if (!runningApplication(application)) return context;
  // The pause follows each negative check, the last one included. With wait = 5 each pause is 500
  // ms, so a host that stays busy costs about 5 seconds before the empty context comes back.
  for (int check = 0; check < kHostReadyChecks; ++check) {
    if (application.Ready()) {
      // Stored only once the host is ready. Until then the pointer stays local, so a caller can
      // take an empty context.application as "no usable host".
      context.application = application;
      return context;
    }
    MZ_LOG(mzComLogLevel, mzLOG_WARNING, "Inventor is not ready yet. I will wait some seconds and then retry...");
    mzComEngineWaitEvents(wait * 100);
  }
  MZ_LOG(mzComLogLevel, mzLOG_WARNING, "Inventor is not ready yet. Giving up");
  return context;
}

// The state is asked first because the transaction may have been ended elsewhere while this object
// still held it. Both calls sit inside the try, since an exception leaving a destructor would
// terminate the program.
invLocalData3dC::~invLocalData3dC() {
  if (!transaction) return;
  try {
    if (transaction.State() == kTransactionOpen) transaction.End();
  } catch (const _com_error&) {
    // the host refused: the transaction stays with the host
  }
}

// Only records the permission and the document; nothing is opened until startGlobalTransaction,
// and a transaction already open is left untouched.
void invLocalData3dC::allowGlobalTransaction(const DocumentPtr& doc) {
  MZ_LOG(mzComLogLevel, mzLOG_TRACE, "allowGlobalTransaction");
  allowed = true;
  document = doc;
}

void invLocalData3dC::startGlobalTransaction() {
  // Repeated starts are harmless: the first one opens the transaction and later ones return here
  // until endGlobalTransaction has emptied the member.
  if (!allowed || transaction) return;
  ApplicationPtr application = context ? context->application : ApplicationPtr();
  transaction = application.TransactionManager().StartGlobalTransaction(document, _bstr_t(kGlobalTransactionName));
}

void invLocalData3dC::endGlobalTransaction() {
  if (transaction) {
    TransactionPtr open = transaction;
    transaction = TransactionPtr();
    try {
      open.End();
    } catch (...) {
      // Kept, so that the end of the build tries once more instead of leaving it open.
      transaction = open;
      // Leaving here skips the line that withdraws the permission, so after a failed end both the
      // transaction and the permission are still in place.
      throw;
    }
  }
  allowed = false;
}

int IsDocLoaded(const DocumentsPtr& docs, const mzComStringC& fullName) {
  try {
    _variant_t found;
    // The raw form returns the failure code instead of raising it, so a name that is not open is
    // an ordinary 0. A call that succeeds without delivering an object gives 0 as well.
    if (FAILED(docs.raw_ItemByName(&found, fullName.toBstr()))) return 0;
    return hostPtrC(found) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

bool saveAsDWF(const mzComStringC& fileName, const DocumentPtr& doc, const ApplicationPtr& app) {
  MZ_TRACED(mzComLogLevel, mzLOG_TRACE, "saveAsDWF(fileName,doc,app)", saveAsDWF(fileName, doc, app));
  TranslatorAddInPtr dwf;
  ApplicationAddInsPtr addIns = app.ApplicationAddIns();
  const int32_t count = addIns.Count();
  // Host collections count from 1, so the last index is count itself. The loop ends at the first
  // translator whose description contains "DWF".
  for (int32_t i = 1; i <= count && !dwf; ++i) {
    TranslatorAddInPtr translator = asTranslator(ApplicationAddInPtr(addIns.Item(i)));
    if (!translator) continue;
    if (mzComStringC(translator.Description()).contains(mzComStringC("DWF"))) dwf = translator;
  }
  if (dwf && !dwf.Activated()) dwf.Activate();
  try {
    if (dwf) {
      TransientObjectsPtr transient = app.TransientObjects();
      TranslationContextPtr context = transient.CreateTranslationContext();
      context.putType(kFileIoMechanism);
      DataMediumPtr medium = transient.CreateDataMedium();
      medium.putFileName(fileName.toBstr());
      NameValueMapPtr options = transient.CreateNameValueMap();
      // The host is handed the empty map first; the entries below are added afterwards, so they
      // override whatever it has put in under those names.
      if (dwf.HasSaveCopyAsOptions(_variant_t(static_cast<IDispatch*>(doc.GetInterfacePtr())), context, options)) {
        options.Add(_bstr_t(u"Publish_All_Sheets"), _variant_t(static_cast<LONG>(0)));
        options.Add(_bstr_t(u"Publish_Component_Props"), _variant_t(static_cast<LONG>(1)));
        options.Add(_bstr_t(u"Publish_Mass_Props"), _variant_t(static_cast<LONG>(1)));
        options.Add(_bstr_t(u"Launch_Viewer"), _variant_t(static_cast<LONG>(0)));
        dwf.SaveCopyAs(_variant_t(static_cast<IDispatch*>(doc.GetInterfacePtr())), context, options, medium);
      }
    } else {
      // The true asks for a copy, so the open document keeps its own file name.
      doc.SaveAs(fileName.toBstr(), true);
    }
    return true;
  } catch (const _com_error&) {
    KorvCadXchg::displayCreationWarningI(KorvCadXchg::warnInfo, mzComStringC("Save as DWF"),
                                         mzComStringC("Could not save DWF file"), KorvCadComm::getContextName(),
                                         __FILE__, __func__, __LINE__);
    return false;
  }
}

namespace {

// Compares whole path segments, split at either slash, so "a\..\b" climbs while "a/..b" does not.
// The loop condition includes size() so that an empty last segment is still visited: for "a/" the
// second pass starts at 2, compares nothing and ends.
bool climbs(const std::u16string& path) {
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of(u"/\\", start);
    if (end == std::u16string::npos) end = path.size();
    if (path.compare(start, end - start, u"..") == 0) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

void checkDocumentPath(const mzComStringC& poolFolder, const mzComStringC& fileName, const mzComStringC& what) {
  // Tested before anything else, because the check for a leading slash below reads the first
  // character.
  if (fileName.trimmed().isEmpty())
    throw errorC(mzComStringC("The file name of the ") + what + " is refused: the creation option \"FileName\" is empty");
  const std::u16string name = fileName.toStdWString();
  const bool absolute = name[0] == u'/' || name[0] == u'\\';
  // Any colon is refused, which also covers drive-relative names such as "C:part". "sub/part"
  // passes, but "sub/../part" is refused even though it would end up inside the folder.
  if (absolute || name.find(u':') != std::u16string::npos || climbs(name))
    throw errorC(mzComStringC("The file name \"") + fileName + "\" of the " + what +
                 " is refused: it must name a file inside the pool folder (no drive, no absolute path, no \"..\")");
  if (poolFolder.trimmed().isEmpty())
    throw errorC(mzComStringC("The pool folder of the ") + what +
                 " is refused: the creation option \"poolPath\" is empty, and a document is not saved into the "
                 "working folder");
  // Unlike the file name, the pool folder may be absolute and may name a drive; only ".." segments
  // are refused.
  if (climbs(poolFolder.toStdWString()))
    throw errorC(mzComStringC("The pool folder \"") + poolFolder + "\" of the " + what +
                 " is refused: it must not climb out of a folder with \"..\"");
}
