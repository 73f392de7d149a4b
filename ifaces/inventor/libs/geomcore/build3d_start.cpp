// The conversion entry: a catalogue request read from its dictionary, the host attached, the
// conversion its command names run, and the outcome handed back as results, an error text or an
// exception, with everything the run changed in the host and the process put back.
#include <atomic>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <system_error>

#include "KorvCadComm/korvcadcomm.h"
#include "KorvCadComm/korvcadcommui.h"
#include "KorvCadComm/xchgcallbacks.h"
#include "KorvCore/loader/mzexception.h"
#include "KorvCore/loader/mzlog.h"
#include "KorvCore/loader/proxyobj.h"
#include "KorvMetaApi/metaread/metaobject.h"
#include "KorvMetaApi/modelexchange/mcreaopts.h"
#include "ifaces/inventor/libs/geomcore/build2d.h"
#include "ifaces/inventor/libs/geomcore/build3d.h"
#include "ifaces/inventor/libs/geomcore/buildParametric.h"
#include "ifaces/inventor/libs/geomcore/invtools.h"
#include "win/errormode.h"

using namespace inventor;

namespace {

constexpr int kWaitForHost = 120;
constexpr int32_t kDrawingDocument = 12292;
// No critical-error, fault or open-file error boxes while a batch runs.
constexpr UINT kBatchErrorMode = SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX;

std::atomic<conversionEventsI*> g_events{nullptr};

mzComStringC joined(const mzComStringC& text, const mzComStringC& more) {
  if (more.isEmpty()) return text;
  return text.isEmpty() ? more : text + "\n" + more;
}

mzComStringC unknownCommandText() {
  return KorvCadComm::translateResourceText(mzComStringC("Msg_3dExport_001"), KorvCadComm::getContextName());
}

mzComStringC textOf(const _bstr_t& text) {
  return mzComStringC(text.view().data(), static_cast<int>(text.view().size()));
}
mzComStringC textOf(const OLECHAR* text) { return textOf(_bstr_t(text)); }

// ---- the request's dictionary ----

mzIDispatchC dictionaryOf(const mzComVariantC& args) {
  mzComPtrT<mzIUnknown> object;
  if (args.derefSymbol().toObject(object) != 0) return mzIDispatchC();
  return mzIDispatchC(object);
}

mzComVariantC item(const mzIDispatchC& dict, const char* key) {
  mzComVariantC result;
  if (!dict) return result;
  mzComVariantArrayC arguments;
  arguments.append(mzComVariantC(key));
  if (mzComCallByName(dict, mzComStringC("Item"), arguments, result) != 0) return mzComVariantC();
  return result;
}

mzComStringC itemText(const mzIDispatchC& dict, const char* key) {
  mzComStringC text;
  if (item(dict, key).toString(text) != 0) return mzComStringC();
  return text;
}

void addItem(const mzIDispatchC& dict, const char* key, const mzComVariantC& value) {
  if (!dict) return;
  mzComVariantArrayC arguments;
  arguments.append(mzComVariantC(key));
  arguments.append(value);
  mzComVariantC ignored;
  mzComCallByName(dict, mzComStringC("Add"), arguments, ignored);
}

// ---- what a run changes and puts back ----

// The C runtime's numeric locale as it was, put back however the run ends.
class numericLocaleC {
 public:
  numericLocaleC() {
    const char* name = std::setlocale(LC_NUMERIC, nullptr);
    m_name = name ? name : "C";
  }
  ~numericLocaleC() { std::setlocale(LC_NUMERIC, m_name.c_str()); }
  numericLocaleC(const numericLocaleC&) = delete;
  numericLocaleC& operator=(const numericLocaleC&) = delete;

 private:
  std::string m_name;
};

// The model events held back for the run.
class eventsHeldC {
 public:
  eventsHeldC() : m_events(g_events.load()) {
    if (m_events) m_events->suspend();
  }
  ~eventsHeldC() {
    if (m_events) m_events->resume();
  }
  eventsHeldC(const eventsHeldC&) = delete;
  eventsHeldC& operator=(const eventsHeldC&) = delete;

 private:
  conversionEventsI* m_events;
};

[[noreturn]] void endOnPureCall() { std::_Exit(-42); }

// A batched run: no error boxes, runtime messages to standard error, a pure call ends the process
// with -42; all three as they were once the run ends, so the host's own behaviour is not changed
// for good.
class batchedSettingsC {
 public:
  void begin() {
    m_errorMode = SetErrorMode(kBatchErrorMode);
    m_runtimeMode = _set_error_mode(_OUT_TO_STDERR);
    m_pureCall = _set_purecall_handler(&endOnPureCall);
    m_active = true;
  }
  ~batchedSettingsC() {
    if (!m_active) return;
    SetErrorMode(m_errorMode);
    if (m_runtimeMode >= 0) _set_error_mode(m_runtimeMode);
    _set_purecall_handler(m_pureCall);
  }

 private:
  bool m_active = false;
  UINT m_errorMode = 0;
  int m_runtimeMode = -1;
  _purecall_handler m_pureCall = nullptr;
};

// The host's error report, cleared when the run attaches and read for the error text.
mzComStringC hostErrorText(const ErrorManagerPtr& report) {
  if (!report) return unknownCommandText();
  try {
    return hostErrorMessages(report);
  } catch (...) {
    return unknownCommandText();
  }
}

ErrorManagerPtr clearedReport(const ApplicationPtr& app) {
  ErrorManagerPtr report = app.ErrorManager();
  report.putLastMessage(u"");
  return report;
}

void interactionOn(const ApplicationPtr& app) {
  if (!app) return;
  try {
    app.InputSettings().putInteractionOff(false);
  } catch (...) {
    // The run's own failure is the one reported.
  }
}

// A loaded tree the conversion owns until it hands it to the catalogue.
class loadedTreeC {
 public:
  explicit loadedTreeC(const mzComStringC& file) : m_root(metaObjectC::loadFromFile(file, 0).getNode()) {}
  ~loadedTreeC() {
    if (!m_root) return;
    metaObjectC owner(m_root, 1);  // releases the tree
  }
  loadedTreeC(const loadedTreeC&) = delete;
  loadedTreeC& operator=(const loadedTreeC&) = delete;
  metaTreePtrT root() const noexcept { return m_root; }
  // The catalogue's script object of the tree, which owns it from now on; empty (the tree staying
  // here) when none can be made.
  mzIDispatchC handOver() {
    mzIDispatchC object = KorvCadXchg::getDispatchFromMetaObject(m_root, 1);
    if (object) m_root = nullptr;
    return object;
  }

 private:
  metaTreePtrT m_root;
};

// Why the meta file gave no tree, in the tree library's words (missing, empty, not a meta
// document, truncated, with the line where it can say).
mzComStringC unreadableText(const mzComStringC& sourceFile) {
  const mzComStringC why = metaTreeLastLoadError();
  return mzComStringC("The meta file \"") + sourceFile + "\" could not be read" + (why.isEmpty() ? mzComStringC() : ": " + why);
}

// The root keys a command builds. They are compared exactly, as the model's class registry and the
// build's handlers compare them: a document under any other spelling would be read by one step and
// passed over by the next.
using rootKeysT = std::initializer_list<const char*>;

// Why the command does not build the document of this root; empty when it does.
mzComStringC refusedRoot(const mzComStringC& sourceFile, const char* command, rootKeysT keys, metaTreePtrT root) {
  const mzComStringC key = metaObjectC(root, 0).getKeyName();
  mzComStringC taken;
  for (const char* k : keys) {
    if (key == mzComStringC(k)) return mzComStringC();
    taken = taken.isEmpty() ? mzComStringC(k) : taken + ", " + k;
  }
  return mzComStringC("The meta file \"") + sourceFile + "\" is refused: its root is \"" + key +
         "\", and the command " + command + " takes only the roots " + taken;
}

using builderF = int (*)(metaTreePtrT, invCreation3dS&);

int runParametric(metaTreePtrT root, invCreation3dS& ctx) {
  return InvParametric::InvParametricBuilder().build3d(root, ctx);
}

// The common road of the 3D conversions: a document of one of the command's roots, whose documents
// all get the target folder as their pool folder.
int convert3d(builderF builder, const char* command, rootKeysT roots, const mzComStringC& sourceFile,
              const mzComStringC& targetDir, PWatchDogPollObj& watchdog, mzComVariantC& args,
              mzComStringC& argErrorMsg) {
  invCreation3dS ctx = invCreation3dS::createForLocal(kWaitForHost);
  ctx.watchdog = watchdog;
  loadedTreeC tree(sourceFile);
  if (!tree.root()) {
    argErrorMsg = unreadableText(sourceFile);
    return 0;
  }
  argErrorMsg = refusedRoot(sourceFile, command, roots, tree.root());
  if (!argErrorMsg.isEmpty()) return 0;
  if (!targetDir.isEmpty()) {
    const pageMemC<metaTreePtrT> nodes = m3dDocumentC(tree.root(), 0).collectDocumentNodes();
    for (int32_t i = 0; i < nodes.count(); ++i) {
      mDocumentCreationOptionsC options(metaObjectC(nodes[i], 0).getOrCreateChild(mDocumentCreationOptionsC::keyName()),
                                        0);
      options.getSetting(mzComStringC("PoolPath"), true).setValue(targetDir);
    }
  }
  builder(tree.root(), ctx);
  if (ctx.builtFiles.isEmpty() || ctx.builtFiles.last().isEmpty()) {
    // A run that built nothing has not converted the document.
    argErrorMsg = ctx.message.isEmpty() ? hostErrorText(ctx.application ? ctx.application.ErrorManager()
                                                                         : ErrorManagerPtr())
                                        : ctx.message;
    return 0;
  }
  const mzIDispatchC dict = dictionaryOf(args);
  addItem(dict, "targetfilename", mzComVariantC(ctx.builtFiles.last()));
  mzComStringC warnings;
  for (int32_t i = 0; i < ctx.warnings.count(); ++i) warnings = joined(warnings, ctx.warnings[i]);
  if (!warnings.isEmpty()) addItem(dict, "warningmessage", mzComVariantC(warnings));
  const mzIDispatchC adjusted = tree.handOver();
  addItem(dict, "adjustedmetadocument", mzComVariantC(mzComPtrT<mzIUnknown>(adjusted)));
  return 1;
}

}  // namespace

void setConversionEvents(conversionEventsI* events) { g_events.store(events); }

conversionEventsI* conversionEvents() { return g_events.load(); }

int BuildStarter::ConvertMeta(mzComStringC sourceFile, mzComStringC targetDir, int, PWatchDogPollObj& watchdog,
                              mzComVariantC& args, mzComStringC& argErrorMsg) {
  MZ_LOG(mzComLogLevel, 5000, "ConvertMeta");
  return convert3d(&build3d, "META3DV2", {"PART", "ASSEMBLY"}, sourceFile, targetDir, watchdog, args, argErrorMsg);
}

int BuildStarter::ConvertParametric(mzComStringC sourceFile, mzComStringC targetDir, int, PWatchDogPollObj& watchdog,
                                    mzComVariantC& args, mzComStringC& argErrorMsg) {
  MZ_LOG(mzComLogLevel, 5000, "ConvertParametric");
  return convert3d(&runParametric, "M3DPARAM", {"PDOC"}, sourceFile, targetDir, watchdog, args, argErrorMsg);
}

int BuildStarter::ConvertDrawing(mzComStringC sourceFile, mzComStringC, int, PWatchDogPollObj& watchdog,
                                 mzComVariantC&, mzComStringC& argErrorMsg) {
  MZ_LOG(mzComLogLevel, 5000, "ConvertDrawing");
  invCreation3dS ctx = invCreation3dS::createForLocal(kWaitForHost);
  ctx.watchdog = watchdog;
  if (!ctx.application) throw _com_error(E_POINTER);
  const DocumentPtr active = ctx.application.ActiveDocument();
  loadedTreeC tree(sourceFile);
  if (!tree.root()) {
    argErrorMsg = unreadableText(sourceFile);
    return 0;
  }
  argErrorMsg = refusedRoot(sourceFile, "META2DV2", {"FIGURE", "DRAWING"}, tree.root());
  if (!argErrorMsg.isEmpty()) return 0;
  if (!active || active.DocumentType() != kDrawingDocument) {
    argErrorMsg = mzComStringC("The drawing could not be inserted: no drawing document is active");
    return 0;
  }
  invCreation2dS drawing = invCreation2dS::createForLocal(kWaitForHost);
  return build2d(tree.root(), drawing) == 1 ? 1 : 0;
}

void BuildStarter::cleanUpTarget(const mzComStringC& target) {
  namespace fs = std::filesystem;
  if (target.isEmpty()) return;
  std::error_code ec;
  fs::path folder(target.toStdWString());
  if (fs::is_symlink(fs::symlink_status(folder, ec))) return;
  if (fs::is_regular_file(fs::symlink_status(folder, ec))) folder = folder.parent_path();
  if (folder.empty() || fs::is_symlink(fs::symlink_status(folder, ec)) || !fs::is_directory(folder, ec)) return;
  // Neither entry is followed when it is a link: the link itself goes, never what it points at.
  fs::remove(folder / "lockfile.lck", ec);
  const fs::path old = folder / "OldVersions";
  if (fs::is_symlink(fs::symlink_status(old, ec)))
    fs::remove(old, ec);
  else
    fs::remove_all(old, ec);
}

int BuildStarter::Start(mzComVariantC& args, invCreation3dS& ctrl, metaTreePtrT& node) {
  MZ_LOG(mzComLogLevel, 5000, "Start");
  numericLocaleC locale;
  eventsHeldC events;

  const mzIDispatchC dict = dictionaryOf(args);
  const mzComStringC command = itemText(dict, "command");
  PWatchDogPollObj watchdog;
  {
    mzComPtrT<mzIUnknown> object;
    if (item(dict, "watchdog").toObject(object) == 0) watchdog = PWatchDogPollObj(mzIDispatchC(object));
  }
  int batched = 0;
  if (item(dict, "batched").toInt(batched) != 0) batched = 0;
  const mzComStringC mode = itemText(dict, "mode");
  const bool offline = mode == mzComStringC("offline");
  mzComStringC target;

  ApplicationPtr app;
  ErrorManagerPtr report;
  batchedSettingsC batchSettings;
  int result = 0;
  mzComStringC errorText;
  // After a failure: the host's user interaction on again, the batch's clean-up, and in offline
  // mode the error text handed back (true: the caller returns 0 instead of throwing).
  auto settleFailure = [&]() {
    interactionOn(app);
    if (batched != 0) cleanUpTarget(target);
    if (offline) addItem(dict, "errormessage", mzComVariantC(errorText));
    return offline;
  };
  try {
    if (command == mzComStringC("METATREEPTR")) {
      std::setlocale(LC_NUMERIC, "C");
      // A caller without an attachment of its own (the application proxy) gets the running host.
      if (!ctrl.application) ctrl.application = invCreation3dS::createForLocal(kWaitForHost).application;
      if (!ctrl.application) throw _com_error(E_POINTER);
      app = ctrl.application;
      report = clearedReport(app);
      build3d(node, ctrl);
      if (ctrl.builtFiles.isEmpty() || ctrl.builtFiles.last().isEmpty()) {
        ctrl.message = joined(ctrl.message, hostErrorText(report));
        result = 0;
      } else {
        result = 1;
      }
      return result;
    }

    invCreation3dS own = invCreation3dS::createForLocal(kWaitForHost);
    if (!own.application) throw _com_error(E_POINTER);
    app = own.application;
    report = clearedReport(app);
    const mzComStringC source = itemText(dict, "source");
    target = itemText(dict, "target");

    mzIDispatchC observer;
    if (batched != 0) {
      const mzIDispatchC helper = mzIDispatchC::createObject("brxtools.message");
      mzComVariantC made;
      if (helper && mzComCallByName(helper, mzComStringC("createStringObserver"), mzComVariantArrayC(), made) == 0) {
        mzComPtrT<mzIUnknown> object;
        if (made.toObject(object) == 0) observer = mzIDispatchC(object);
      }
      batchSettings.begin();
    }

    if (command == mzComStringC("META3DV2"))
      result = ConvertMeta(source, target, batched, watchdog, args, errorText);
    else if (command == mzComStringC("META2DV2"))
      result = ConvertDrawing(source, target, batched, watchdog, args, errorText);
    else if (command == mzComStringC("M3DPARAM"))
      result = ConvertParametric(source, target, batched, watchdog, args, errorText);
    else
      errorText = unknownCommandText() + ": the conversion command \"" + command +
                  "\" is not known (META3DV2, META2DV2, M3DPARAM)";

    if (observer) {
      mzComVariantC message;
      mzComStringC text;
      if (mzComInvokeByName(observer, mzComStringC("message"), 2, mzComVariantArrayC(), message) == 0 &&
          message.toString(text) == 0)
        errorText = joined(errorText, text);
    }
  } catch (const errorC& e) {
    errorText = e.text().isEmpty() ? hostErrorText(report) : e.text();
    if (settleFailure()) return 0;
    throw proxyExecuteExceptionC{1, mzComStringC("ERROR"), errorText};
  } catch (const _com_error& e) {
    // A host that is not attached has no report to read: that failure leaves as it is.
    if (!app) throw;
    if (mzComLogAdmits(&mzComLogLevel, 40000))
      mzComLogWrite(&mzComLogLevel, 40000, __FILE__, __PRETTY_FUNCTION__, __LINE__,
                    textOf(e.ErrorMessage()) + "\n " + textOf(e.Description()) + "\n " + textOf(e.Source()));
    errorText = hostErrorText(report);
    // A host that reported nothing of the refusal: its error's own description says what failed.
    const mzComStringC why = textOf(e.Description());
    if (!why.isEmpty() && errorText == unknownCommandText()) errorText = errorText + ": " + why;
    if (settleFailure()) return 0;
    throw proxyExecuteExceptionC{1, mzComStringC("COM ERROR"), errorText};
  } catch (const mzComPtrT<mzIException>& e) {
    mzComStringC source, description;
    if (e) {
      e->getSource(source);
      e->getDescription(description);
    }
    errorText = source + " " + description;
    if (settleFailure()) return 0;
    throw;
  } catch (...) {
    errorText = hostErrorText(report);
    if (settleFailure()) return 0;
    throw proxyExecuteExceptionC{1, mzComStringC("ERROR"), errorText};
  }

  if (!errorText.isEmpty()) {
    if (batched != 0) cleanUpTarget(target);
    if (offline) {
      addItem(dict, "errormessage", mzComVariantC(errorText));
      return 0;
    }
    throw proxyExecuteExceptionC{0, mzComStringC("ERROR"), errorText};
  }
  if (batched != 0) cleanUpTarget(target);
  return result;
}
