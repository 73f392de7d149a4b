/*
 * Lets scripts drive the running Inventor session through methods called by name: project paths,
 * templates, component replacement, placement, face meshes and the seamless pane. The table of
 * stubs maps each name to a method, and the methods reach the host through owner(), which throws
 * when no owner is set. Host objects handed to scripts are wrapped in scripting proxies, and those
 * coming back are resolved to native interfaces and checked for their type before use. Host
 * collections count from 1, while the arrays read here count from 0. Two process-wide variables
 * hold the pane mode and keep startSeamless from running inside itself.
 */
#include "libs/proxies/appproxy.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "KorvCadComm/globaloptions.h"
#include "KorvCadComm/korvcadcomm.h"
#include "win/error.h"
#include "KorvCadComm/korvcadcommui.h"
#include "KorvCadComm/xchgcallbacks.h"
#include "KorvCadWin/invokehelper.h"
#include "KorvCadWin/scriptingproxy.h"
#include "KorvCadWin/windowhelpers.h"
#include "KorvCadXchg/xchgrequests.h"
#include "KorvCore/loader/mzbuildprofile.h"
#include "KorvCore/loader/mzengine.h"
#include "KorvCore/loader/mzlog.h"
#include "KorvMetaApi/modelexchange/mmesh.h"
#include "com/safearray.h"
#include "ifaces/inventor/libs/geomcore/build3d.h"
#include "libs/proxies/invmeasure.h"
#include "libs/teamcenter/teamcenterproxy.h"

namespace {

using ProxyC = myAppProxy;

// Each row holds the name scripts use, the kind of member, the number of arguments (2 for
// GetDefaultTemplate) and the stub that calls the method. The row of nulls ends the table, so new
// rows go above it.
const proxyMethodS kAppMembers[] = {
    {"Foo", proxyKindCall, 0, &proxyStubT<&ProxyC::Foo>::stub},
    {"GetDefaultTemplate", proxyKindCall, 2, &proxyStubT<&ProxyC::GetDefaultTemplate>::stub},
    {"GetActiveProjectPath", proxyKindCall, 1, &proxyStubT<&ProxyC::GetActiveProjectPath>::stub},
    {"startSeamless", proxyKindCall, 0, &proxyStubT<&ProxyC::startSeamless>::stub},
    {"RaiseMainInvWindow", proxyKindCall, 0, &proxyStubT<&ProxyC::RaiseMainInvWindow>::stub},
    {"ConvertFile", proxyKindCall, 1, &proxyStubT<&ProxyC::ConvertFile>::stub},
    {"CreateMeshFromFace", proxyKindCall, 1, &proxyStubT<&ProxyC::CreateMeshFromFace>::stub},
    {"GetActiveDocument", proxyKindCall, 0, &proxyStubT<&ProxyC::GetActiveDocument>::stub},
    {"Replace", proxyKindCall, 1, &proxyStubT<&ProxyC::Replace>::stub},
    {"PlaceManually", proxyKindCall, 1, &proxyStubT<&ProxyC::PlaceManually>::stub},
    {"DisableUserInteraction", proxyKindCall, 1, &proxyStubT<&ProxyC::DisableUserInteraction>::stub},
    {"EnableUserInteraction", proxyKindCall, 0, &proxyStubT<&ProxyC::EnableUserInteraction>::stub},
    {nullptr, 0, 0, nullptr},
};

_bstr_t bstrOf(const mzComStringC& text) { return _bstr_t(text.toStdWString().c_str()); }
mzComStringC textOf(const _bstr_t& text) {
  // An empty _bstr_t converts to a null pointer, which is replaced by an empty text here.
  const char16_t* p = static_cast<const char16_t*>(text);
  return mzComStringC(p ? p : u"");
}

// A dictionary's entry read with "Item"; an empty value when it has none.
mzComVariantC itemOf(const mzIDispatchC& dict, const char* key) {
  mzComVariantC exists, value;
  mzComVariantArrayC arguments;
  arguments.append(mzComVariantC(key));
  // A failed call, an answer that is no boolean and a plain "no" all give the same empty value, so
  // callers cannot tell a missing entry from a failed query.
  if (mzComInvokeByName(dict, mzComStringC("Exists"), 1, arguments, exists) != 0) return {};
  bool there = false;
  if (exists.toBool(there) != 0 || !there) return {};
  mzComInvokeByName(dict, mzComStringC("Item"), 1, arguments, value);
  return value;
}

mzIDispatchC dictionaryOf(const mzComVariantC& args) {
  mzComPtrT<mzIUnknown> object;
  mzComVariantC(args).derefSymbol().toObject(object);
  return mzIDispatchC(object);
}

// Raises the HRESULT as _com_error. Being noreturn, it can end a branch that has no value to give,
// such as the default case in occurrencesOf.
[[noreturn]] void throwHost(HRESULT hr) { throw _com_error(hr); }

// The names and occurrences of the active document's component definition.
std::map<std::u16string, inventor::ComponentOccurrencePtr> occurrencesOf(const inventor::ApplicationPtr& app) {
  inventor::DocumentPtr doc = app.ActiveDocument();
  if (!doc) throwHost(E_POINTER);
  inventor::ComponentOccurrencesPtr occurrences;
  // Only assembly and part documents are read for occurrences. Other types must throw, because the
  // loop below needs a collection that has been set.
  switch (doc.DocumentType()) {
    case 12291:
      occurrences = inventor::AssemblyDocumentPtr(doc).ComponentDefinition().Occurrences();
      break;
    case 12290:
      occurrences = inventor::PartDocumentPtr(doc).ComponentDefinition().Occurrences();
      break;
    default:
      throwHost(E_POINTER);
  }
  std::map<std::u16string, inventor::ComponentOccurrencePtr> out;
  for (int i = 1; i <= occurrences.Count(); ++i) {
    inventor::ComponentOccurrencePtr occurrence(occurrences.Item(i));
    // The name is the key by which Replace compares two of these maps; if two occurrences had the
    // same name, the later one would stay.
    out[textOf(occurrence.Name()).toStdWString()] = occurrence;
  }
  return out;
}

// A host string list out of a SAFEARRAY variant, zero-based; an element outside its bounds is
// E_INVALIDARG.
std::u16string elementOf(const _variant_t& list, LONG index) {
  if (!(list.vt & VT_ARRAY) || !list.parray) throwHost(E_INVALIDARG);
  BSTR text = nullptr;
  // SafeArrayGetElement checks the index and returns a copy of the string. That copy belongs to
  // this function, which is why it is freed once its text has been taken.
  if (FAILED(SafeArrayGetElement(list.parray, &index, &text))) throwHost(E_INVALIDARG);
  std::u16string out = text ? text : u"";
  SysFreeString(text);
  return out;
}

bool sameIgnoringCase(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Only the letters A to Z are folded: "PARTS" equals "parts", but "Ä" and "ä" stay different.
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The list the host's file locations method gives, searched for the name.
bool findLocation(const inventor::FileLocationsPtr& locations, bool workgroups, const std::u16string& name,
                  bool exactCase, std::u16string& path) {
  VARIANT count, names, paths;
  VariantInit(&count);
  VariantInit(&names);
  VariantInit(&paths);
  if (workgroups)
    locations.Workgroups(&count, &names, &paths);
  else
    locations.Libraries(&count, &names, &paths);
  // Passing false attaches the VARIANTs without copying them, so the arrays are freed on every way
  // out, including a throw from elementOf.
  _variant_t n(count, false), nameList(names, false), pathList(paths, false);
  // A count that is not a VT_I4 is taken as 0, and the search then ends as not found.
  const LONG total = n.vt == VT_I4 ? n.lVal : 0;
  for (LONG i = 0; i < total; ++i) {
    const std::u16string candidate = elementOf(nameList, i);
    if (exactCase ? candidate == name : sameIgnoringCase(candidate, name)) {
      // Names and paths are parallel lists, so the index of the name also gives its path. Without
      // a match, path keeps its old value.
      path = elementOf(pathList, i);
      return true;
    }
  }
  return false;
}

// True while startSeamless is running; a call that arrives in the meantime returns at once.
bool g_seamlessBusy = false;
// -1 means not read yet, 0 the dialog and 1 the browser pane. A changed option is therefore seen
// only by a new process.
int g_paneMode = -1;  // read once per process

}  // namespace

PROXY_DEFINE_CLASS(myAppProxy, KorvCadComm::cadApplicationProxyC, "myAppProxy", kAppMembers)
static proxyAutoRegisterT<myAppProxy> s_register_myAppProxy;

myAppProxy::~myAppProxy() { traceFrameC frame(__FILE__, "~myAppProxy", __LINE__, "~myAppProxy()", 5000); }

appProxyOwnerI& myAppProxy::owner() const {
  // Methods that cannot work without the host go through this check. getObject tests m_owner
  // itself, because there a missing owner is answered with a return value instead of an exception.
  if (!m_owner) throwHost(E_POINTER);
  return *m_owner;
}

uint32_t myAppProxy::cadName(mzComStringC& out) {
  out = mzComStringC("INVENTOR");
  return 0;
}

uint32_t myAppProxy::cadVersion(mzComStringC& out) {
  out = mzComStringC::number(mzBuildProfile().hostRelease);
  return 0;
}

// Hands out helper objects by name; names not handled here go to the base class. Without an owner
// the first three names return 0 and leave out null, so a caller must test out as well as the
// result. "iface.cadapplication" returns 1 in that case.
uint32_t myAppProxy::getObject(const mzComStringC& name, mzComPtrT<mzIDispatch>& out) {
  out = nullptr;
  if (name.compare(mzComStringC("iface.measure"), false) == 0) {
    if (!m_owner) return 0;
    mzComObjPtrT<myMeasureProxyC> measure(new myMeasureProxyC(m_owner->hostApplication()));
    out = mzIDispatchC(measure.get());
    return 0;
  }
  if (name.compare(mzComStringC("iface.placement"), false) == 0) {
    if (m_owner) out = m_owner->placementManager();
    return 0;
  }
  if (name.compare(mzComStringC("iface.teamcenter"), false) == 0) {
    if (m_owner) out = teamcenterProxyC::create(m_owner->hostApplication());
    return 0;
  }
  if (name.compare(mzComStringC("iface.cadapplication"), false) == 0) {
    mzIDispatchC object = mzIDispatchC::createObject("iface.inventor");
    if (!object || !m_owner) return 1;
    inventor::ApplicationPtr app = m_owner->hostApplication();
    mzComVariantArrayC arguments;
    // The new object receives the host application as a scripting proxy, not as the raw interface,
    // before it is handed out.
    arguments.append(mzComVariantC(KorvCadWin::createScriptingProxy(app.GetInterfacePtr()).get()));
    mzComVariantC ignored;
    mzComInvokeByName(object, mzComStringC("SetInvApp"), 1, arguments, ignored);
    out = object;
    return 0;
  }
  return cadApplicationProxyC::getObject(name, out);
}

int myAppProxy::ConvertFile(const mzComVariantC& args) {
  MZ_TRACED(mzComLogLevelProxy, 5000, "ConvertFile(args)", ConvertFile(args));
  invCreation3dS ctrl;
  metaTreePtrT node = nullptr;
  mzComVariantC request(args);
  // The caller gets only the result of Start; the settings start from their defaults, and neither
  // they nor node are passed back.
  return BuildStarter::Start(request, ctrl, node);
}

// Swaps the file behind a component occurrence. The dictionary names the occurrence, the new file,
// whether all are replaced, and whether occurrences that appear through the swap become
// adjustable.
int myAppProxy::Replace(const mzComVariantC& args) {
  MZ_TRACED(mzComLogLevelProxy, 5000, "Replace(args)", Replace(args));
  {
    const mzIDispatchC dict = dictionaryOf(args);
    mzComPtrT<mzIUnknown> object;
    itemOf(dict, "componenttoreplace").toObject(object);
    int adjustable = 0, all = 0;
    itemOf(dict, "isMakingAdjustable").toInt(adjustable);
    itemOf(dict, "isreplacingall").toInt(all);
    mzComStringC file;
    itemOf(dict, "newcomponentfilename").toString(file);

    IDispatch* native = nullptr;
    KorvCadWin::resolveScriptingProxy(mzIDispatchC(object), native);
    inventor::ComponentOccurrencePtr occurrence;
    if (native) {
      IDispatch* typed = nullptr;
      // QueryInterface adds its own reference, so the resolved one can be released right away. The
      // candidate below then adopts typed without adding another.
      const HRESULT hr = native->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&typed));
      native->Release();
      // E_NOINTERFACE is let through and ends as E_POINTER below, like any other argument that is
      // no occurrence. Other failures keep their own code.
      if (FAILED(hr) && hr != E_NOINTERFACE) throwHost(hr);
      if (typed) {
        inventor::ComponentOccurrencePtr candidate(typed, false);
        _variant_t type;
        // The type code is read before the pointer is used as an occurrence, since a script may
        // pass some other host object. The raw call reports failure by its result, so a failure
        // leaves occurrence unset.
        if (SUCCEEDED(candidate.raw_Type(&type)) && type.vt == VT_I4 &&
            type.lVal == hostid::typeCode_ComponentOccurrence)
          occurrence = candidate;
      }
    }
    if (!occurrence) throwHost(E_POINTER);
    const _bstr_t newFile = bstrOf(file);
    if (adjustable == 0) {
      occurrence.Replace(newFile, all != 0);
      return 0;
    }
    inventor::ApplicationPtr app = owner().hostApplication();
    // This list must be taken before the swap, as it is the only record of which names existed.
    // With A:1 and B:1 before and A:1 and C:1 after, only C:1 is made adjustable.
    const auto before = occurrencesOf(app);
    occurrence.Replace(newFile, all != 0);
    for (auto& [name, o] : occurrencesOf(app))
      if (!before.count(name)) o.putAdjustable(true);
    return 0;
  }
}

mzComStringC myAppProxy::GetActiveProjectPath(const mzComStringC& name) {
  traceFrameC frame(__FILE__, "GetActiveProjectPath", __LINE__, "GetActiveProjectPath(const mzComStringC & name)",
                    5000);
  inventor::FileLocationsPtr locations = owner().hostApplication().FileLocations();
  const std::u16string wanted = name.toStdWString();
  std::u16string path;
  // Workgroups come first and must match in case; libraries are tried only after that and ignore
  // it. For "Parts", a library "PARTS" is found but a workgroup "PARTS" is not.
  if (findLocation(locations, true, wanted, true, path) || findLocation(locations, false, wanted, false, path))
    return mzComStringC(path.c_str());
  mzComStringC text =
      mzComStringC::translate(mzComStringC("Project Name %1 ist ungültig"), mzComStringC(mzBuildProfile().variantName));
  text = text.arg(name);
  KorvCadComm::showBRXMessageBox(mzComStringC("KORVAsuite"), text, mzComStringC("ok"), mzComStringC("critical"),
                                 mzComStringC(), mzComStringC());
  // An unknown project never yields an empty path: the user sees the message box first, then the
  // caller gets this exception.
  throw proxyExecuteExceptionC{1, mzComStringC("GetActiveProjectPath"), mzComStringC("Project path invalid")};
}

mzComStringC myAppProxy::GetDefaultTemplate(int dicObj, int measure) {
  MZ_TRACED(mzComLogLevelProxy, 5000, "GetDefaultTemplate(dicObj,measure)", GetDefaultTemplate(dicObj, measure));
  return textOf(owner().hostApplication().FileManager().GetTemplateFile(dicObj, measure, 9729, inventor::hostMissing()));
}

mzComVariantC myAppProxy::GetActiveDocument() {
  inventor::DocumentPtr doc = owner().getCurrentDocument();
  // Having no current document is a normal answer and gives an empty value; only a missing owner
  // throws.
  if (!doc) return mzComVariantC();
  return mzComVariantC(KorvCadWin::createScriptingProxy(doc.GetInterfacePtr()).get());
}

int myAppProxy::PlaceManually(const mzComStringC& path) {
  try {
    return static_cast<int>(owner().placeDocument(bstrOf(path)));
  } catch (...) {
    // Whatever went wrong, a missing owner included, reaches the script as this one translated
    // message; the original error is not passed on.
    throw proxyExecuteExceptionC{1, mzComStringC::translate(mzComStringC("Msg_placement_016"), KorvCadComm::getContextName()),
                                 mzComStringC("ERROR")};
  }
}

int myAppProxy::RaiseMainInvWindow() {
  const int32_t window = owner().hostApplication().MainFrameHWND();
  // The host reports the window handle as a 32-bit number. Going through intptr_t sign-extends it
  // to pointer size, as 64-bit Windows expects for such handles.
  KorvCadWin::setApplicationForegroundWindow(reinterpret_cast<HWND>(static_cast<intptr_t>(window)));
  return 1;
}

int myAppProxy::DisableUserInteraction(const mzComStringC& text) { return owner().beginBusyStatus(bstrOf(text)); }
int myAppProxy::EnableUserInteraction() { return owner().endBusyStatus(); }

// Shows the seamless catalogue in a browser pane of the active document or in a dialog. Both ways
// return 1, as do a repeated call and a failure reported in the message box, so the result does
// not tell whether anything opened.
int myAppProxy::startSeamless() {
  traceFrameC frame(__FILE__, "startSeamless", __LINE__, "startSeamlessPane", 5000);
  if (g_paneMode < 0) {
    mzComStringC value;
    KorvCadComm::getGlobalOptions(KorvCadComm::getContextName())
        .getOption(mzComStringC("UI"), mzComStringC("UseActiveXSeamless"), mzComVariantC("0"))
        .toString(value);
    // An empty value counts as "0" and selects the dialog; any other text selects the pane.
    g_paneMode = value.isEmpty() || value == mzComStringC("0") ? 0 : 1;
  }
  if (g_seamlessBusy) return 1;
  g_seamlessBusy = true;
  // The guard is created only after the busy test, so a rejected call does not clear the flag of
  // the running one. Its destructor resets the flag on return and on exceptions alike.
  struct resetS {
    ~resetS() { g_seamlessBusy = false; }
  } reset;
  try {
    inventor::ApplicationPtr app = owner().hostApplication();
    inventor::DocumentPtr doc = app.ActiveDocument();
    // A pane belongs to a document, so without one the dialog is used even in pane mode.
    if (!g_paneMode || !doc) {
      KorvCadXchg::startSeamlessDialog();
      return 1;
    }
    const _bstr_t menuName = bstrOf(owner().catalogueMenuName());
    KorvCadXchg::closeSeamlessDialog();
    inventor::BrowserPanesPtr panes = doc.BrowserPanes();
    inventor::BrowserPanePtr pane;
    // An existing pane with the menu's name is reused, so repeated calls do not add a second one
    // to the document.
    for (int i = 1; i <= panes.Count() && !pane; ++i) {
      inventor::BrowserPanePtr candidate(panes.Item(i));
      if (textOf(candidate.Name()) == textOf(menuName)) pane = candidate;
    }
    if (!pane) pane = panes.Add(menuName, u"{C77B4DAF-3992-47FF-A25E-EBA0557E11FF}");
    if (pane) {
      _variant_t control;
      // The control is optional here: if it cannot be read or has no IDispatch, the script call is
      // left out and the pane is still shown.
      if (SUCCEEDED(pane.raw_Control(&control)) && control.vt == VT_DISPATCH && control.pdispVal) {
        KorvCadWin::invokeHelperC helper;
        _bstr_t method(u"checkSeamlessRunning");
        helper.invoke(control.pdispVal, method, DISPATCH_METHOD);
      }
      // The browser is made visible before the pane inside it is activated.
      owner().hostUserInterfaceManager().putShowBrowser(true);
      pane.Activate();
    }
  } catch (...) {
    const mzComStringC context = KorvCadComm::getContextName();
    mzComStringC text = mzComStringC::translate(mzComStringC("Msg_Seamless_001"), context);
    for (const char* key : {"Msg_Seamless_002", "Msg_Seamless_003"}) {
      text += mzComStringC("\n");
      text += mzComStringC::translate(mzComStringC(key), context);
    }
    KorvCadComm::showBRXMessageBox(mzComStringC("KORVAsuite"), text, mzComStringC("ok"), mzComStringC("warning"),
                                   mzComStringC(), mzComStringC());
  }
  return 1;
}

// Builds a mesh tree from flat arrays: three coordinates and three normal components per vertex,
// three vertex numbers per facet. All input is checked before the first node is made, so bad data
// throws without leaving a partial tree. The caller takes over the returned tree.
metaTreePtrT myAppProxy::meshFromFacets(int32_t vertexCount, int32_t facetCount, const double* coordinates,
                                        const double* normals, const int32_t* indices) {
  if (vertexCount < 0 || facetCount < 0) throwHost(E_INVALIDARG);
  for (int32_t i = 0; i < 3 * facetCount; ++i)
    if (indices[i] < 1 || indices[i] > vertexCount) throwHost(HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
  std::vector<double> lengths(vertexCount);
  for (int32_t v = 0; v < vertexCount; ++v) {
    const double* n = normals + 3 * v;
    lengths[v] = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // The negated comparison also catches NaN, which a test for <= 0 would let pass. A zero length
    // must be refused because the normals are divided by it: (3, 4, 0) has length 5 and becomes
    // (0.6, 0.8, 0).
    if (!(lengths[v] > 0.0) || !std::isfinite(lengths[v])) throwHost(HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
  }
  mMeshPartC part(1);
  mMeshPartPointsC points = part.getPoints();
  mMeshPartNormalsC unitNormals = part.getNormals();
  for (int32_t v = 0; v < vertexCount; ++v) {
    const double* p = coordinates + 3 * v;
    const double* n = normals + 3 * v;
    points.appendPoint(vectorC3d<double>(p[0], p[1], p[2]));
    unitNormals.appendPoint(vectorC3d<double>(n[0] / lengths[v], n[1] / lengths[v], n[2] / lengths[v]));
  }
  mMeshPatchesC patches = part.getPatches();
  for (int32_t f = 0; f < facetCount; ++f) {
    // The host numbers vertices from 1 and the mesh from 0, so a facet 1, 2, 3 is stored as 0, 1,
    // 2. There is one normal per vertex, which is why the same numbers serve for points and
    // normals.
    const int32_t corners[3] = {indices[3 * f] - 1, indices[3 * f + 1] - 1, indices[3 * f + 2] - 1};
    mMeshPatchC patch = patches.appendPatch();
    patch.getPointNumbers().appendValues(corners, 3);
    patch.getNormalNumbers().appendValues(corners, 3);
  }
  // The view must give up ownership before it is destroyed, or the returned node would be released
  // with it.
  part.setOwned(false);
  return part.getNode();
}

mzComPtrT<mzIDispatch> myAppProxy::CreateMeshFromFace(const mzComPtrT<mzIDispatch>& faceArgument) {
  IDispatch* native = nullptr;
  // An argument that resolves to no native object gives an empty result, while a host object that
  // is not a face throws below.
  if (!KorvCadWin::resolveScriptingProxy(mzIDispatchC(faceArgument), native) || !native) return {};
  inventor::FacePtr face(native, false);
  _variant_t type;
  HRESULT hr = face.raw_Type(&type);
  if (FAILED(hr) && hr != E_NOINTERFACE) throwHost(hr);
  if (type.vt != VT_I4 || (type.lVal != hostid::typeCode_Face && type.lVal != hostid::typeCode_FaceProxy))
    throwHost(E_POINTER);
  double tolerance = 0.01;
  const int32_t surface = face.SurfaceType();
  // For cylinders and spheres the tolerance follows the size, so small ones are not meshed too
  // coarsely: radius 5 gives 0.05, radius 0.2 gives 0.002. Other surfaces keep 0.01.
  if (surface == 5891) tolerance = inventor::CylinderPtr(face.Geometry()).Radius() / 100.0;
  if (surface == 5893) tolerance = inventor::SpherePtr(face.Geometry()).Radius() / 100.0;

  VARIANT vertexCount, facetCount, coordinates, normals, indices;
  for (VARIANT* v : {&vertexCount, &facetCount, &coordinates, &normals, &indices}) VariantInit(v);
  face.CalculateFacets(tolerance, &vertexCount, &facetCount, &coordinates, &normals, &indices);
  _variant_t nv(vertexCount, false), nf(facetCount, false), c(coordinates, false), n(normals, false),
      i(indices, false);
  const int32_t vertices = nv.vt == VT_I4 ? nv.lVal : 0, facets = nf.vt == VT_I4 ? nf.lVal : 0;
  auto read = [](const _variant_t& array, auto& out, size_t wanted) {
    out.assign(wanted, 0);
    // With no elements wanted, a missing array is fine. Otherwise an array that is too short
    // fails, and surplus elements are ignored.
    if (!(array.vt & VT_ARRAY) || !array.parray) return wanted == 0;
    for (size_t k = 0; k < wanted; ++k) {
      LONG at = static_cast<LONG>(k);
      if (FAILED(SafeArrayGetElement(array.parray, &at, &out[k]))) return false;
    }
    return true;
  };
  std::vector<double> xyz, nxyz;
  std::vector<int32_t> corners;
  // The sign tests come first, because a negative count converted to size_t would ask for a huge
  // array.
  if (vertices < 0 || facets < 0 || !read(c, xyz, 3 * size_t(vertices)) || !read(n, nxyz, 3 * size_t(vertices)) ||
      !read(i, corners, 3 * size_t(facets)))
    throwHost(HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
  metaTreePtrT root = meshFromFacets(vertices, facets, xyz.data(), nxyz.data(), corners.data());
  mzIDispatchC handle = KorvCadXchg::getDispatchFromMetaObject(root, 1);
  if (!handle) {
    // This view is created as the owner, so the tree is released when it goes out of scope.
    mMeshPartC owned(root, 1);  // nobody took the tree: it goes with this view
    return {};
  }
  return handle;
}
