// The catalogue's script package, its place-manager dialog and a placement's road through it.
#include "platform/inventor/hostprog/catalogue.h"

#include <dlfcn.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <vector>

#include "KorvCadComm/xchgcallbacks.h"
#include "KorvCore/loader/mzcomdsp.h"
#include "KorvCore/loader/mzexception.h"
#include "korvcore/components.h"
#include "korvcore/scriptable.h"
#include "korvmetaapi/tree_api.h"
#include "platform/inventor/hostprog/catalogue_texts.h"
#include "platform/inventor/hostprog/conversion.h"

namespace fs = std::filesystem;

namespace {

using handlerT = std::function<uint32_t(korvScriptCallS&)>;

mzComVariantArrayC argumentList(std::initializer_list<mzComVariantC> values) {
  mzComVariantArrayC out;
  for (const mzComVariantC& v : values) out.append(v);
  return out;
}

std::string textOf(const mzComVariantC& v) {
  mzComStringC s;
  return v.toString(s) == 0 ? s.toStdString() : std::string();
}


// A call by name; false with why in `message`.
bool call(const mzIDispatchC& target, const char* name, const mzComVariantArrayC& args, mzComVariantC& result,
          std::string& message) {
  mzComPtrT<mzIException> exception;
  const uint32_t status = mzComCallByNameEx(target, mzComStringC(name), args, result, exception);
  if (status == 0) return true;
  const std::string why = hostExceptionText(exception);
  message = std::string(name) + " failed (status " + std::to_string(status) + ")" + (why.empty() ? "" : ": " + why);
  return false;
}

// The tree library beside the engine library: what reads the catalogue's meta files.
const iKorvMetaApi* treeApi() {
  static const iKorvMetaApi* const api = []() -> const iKorvMetaApi* {
    const fs::path library =
        hostUseEngineFolder() / "bin" / "x86" / (sizeof(void*) == 8 ? "64" : "32") / "KorvMetaApi.so";
    void* module = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);  // never unmapped, as the engine's
    auto get = module ? reinterpret_cast<mzGetIMetaTreeApiFn>(dlsym(module, "getIMetaTreeApi")) : nullptr;
    const iKorvMetaApi* table = nullptr;
    if (get) get(&table);
    return table;
  }();
  return api;
}

std::string nameOf(const iKorvMetaApi& api, mzMetaNodeH node) {
  mzComStringC name;
  return api.readName(node, &name) == 0 ? name.toStdString() : std::string();
}
std::vector<mzMetaNodeH> childrenOf(const iKorvMetaApi& api, mzMetaNodeH node) {
  std::vector<mzMetaNodeH> out;
  mzMetaNodeH child = nullptr;
  for (api.firstChild(node, &child); child; api.nextSibling(child, &child)) out.push_back(child);
  return out;
}
mzMetaNodeH childNamed(const iKorvMetaApi& api, mzMetaNodeH node, const char* name) {
  for (mzMetaNodeH child : childrenOf(api, node))
    if (nameOf(api, child) == name) return child;
  return nullptr;
}
// The text a node holds as its first child ("NAME { "CP1" }").
std::string textIn(const iKorvMetaApi& api, mzMetaNodeH node) {
  mzMetaNodeH value = nullptr;
  if (!node || api.firstChild(node, &value) != 0 || !value) return {};
  mzComStringC text;
  return api.readString(value, &text) == 0 ? text.toStdString() : std::string();
}

bool carriesPoint(const iKorvMetaApi& api, mzMetaNodeH part, const std::string& point) {
  const mzMetaNodeH connect = childNamed(api, part, "CONNECT");
  if (!connect) return false;
  for (mzMetaNodeH p : childrenOf(api, connect))
    if (nameOf(api, p) == "CONNPOINT" && textIn(api, childNamed(api, p, "NAME")) == point) return true;
  return false;
}
bool isNegative(const iKorvMetaApi& api, mzMetaNodeH part) {
  const mzMetaNodeH type = childNamed(api, part, "MTYP");
  mzMetaNodeH value = nullptr;
  return type && api.firstChild(type, &value) == 0 && value && nameOf(api, value) == "NEG";
}

// The path, by member numbers from 0, down to the first placed part member that carries the
// connection point, depth first. The assembly builder places the members in their order and leaves
// out the negative ones, so only placed members are numbered.
bool memberPath(const iKorvMetaApi& api, mzMetaNodeH assembly, const std::string& point, std::vector<int>& path) {
  int index = 0;
  for (mzMetaNodeH member : childrenOf(api, assembly)) {
    if (nameOf(api, member) != "MEMBER") continue;
    mzMetaNodeH model = childNamed(api, member, "PART");
    const bool part = model != nullptr;
    if (!model) model = childNamed(api, member, "ASSEMBLY");
    if (!model || (part && isNegative(api, model))) continue;
    path.push_back(index++);
    if (part ? carriesPoint(api, model, point) : memberPath(api, model, point, path)) return true;
    path.pop_back();
  }
  return false;
}

}  // namespace

struct hostCatalogueC::stateS {
  const korvScriptableApiS* script = nullptr;
  std::deque<handlerT> handlers;  // kept for the life of the process: the engine calls them
  mzIDispatchC dialog;

  // The request of the running placement: what the strategy reads of it.
  std::string requestType;
  std::map<std::string, mzComVariantC> parameters;
  mzIDispatchC request;
  std::vector<int> componentPath;  // of the member that carries the connection point
  mzIDispatchC metaDocument;       // the placed model's, owning its tree
  std::map<fs::path, fs::path> metaFiles;  // converted document -> the meta file it was made from
  mzIDispatchC chosen;  // the chosen strategy until `finish`
  std::map<std::string, mzComVariantC> events;  // registered by the add-in, by name
  std::ostream* notices = nullptr;              // where the events' notices are shown
  bool executed = false;

  mzIDispatchC newObject(korvScriptClassH cls) {
    mzEngineUnknownI* made = script->newObject(cls);
    mzIDispatchC handle(reinterpret_cast<mzIDispatch*>(made));
    if (made) made->release();
    return handle;
  }
  void value(korvScriptClassH cls, const char* member, int32_t arguments, const mzComVariantC& v) {
    script->addValue(cls, member, korvSCRIPT_CALL, arguments, v.handle());
  }
  void handler(korvScriptClassH cls, const char* member, int32_t arguments, handlerT f) {
    handlerT* kept = &handlers.emplace_back(std::move(f));
    script->addHandler(
        cls, member, korvSCRIPT_CALL, arguments,
        [](void* context, korvScriptCallS* c) -> uint32_t { return (*static_cast<handlerT*>(context))(*c); }, kept);
  }

  // A command of the dialog run with its parameters; its results by name.
  bool dialogCommand(const char* name, const std::vector<std::pair<const char*, mzComVariantC>>& set,
                     mzIDispatchC& command, std::string& message) {
    mzComVariantC made;
    if (!call(dialog, "GetCommand", argumentList({mzComVariantC(), mzComVariantC(name)}), made, message)) return false;
    command = mzComVariantGetDispatch(made);
    if (!command) {
      message = std::string("the dialog has no command ") + name;
      return false;
    }
    mzComVariantC ignored;
    for (const auto& [key, v] : set)
      if (!call(command, "SetParameter", argumentList({mzComVariantC(key), v}), ignored, message)) return false;
    return call(command, "Execute", {}, ignored, message);
  }
  mzComVariantC result(const mzIDispatchC& command, const char* name) {
    mzComVariantC out;
    std::string ignored;
    call(command, "GetResult", argumentList({mzComVariantC(name)}), out, ignored);
    return out;
  }
  // The placed model's meta document and the component path to its connection point; none for a
  // document the catalogue did not convert or a meta file it cannot read.
  void placedModel(const fs::path& file, const std::string& point) {
    componentPath.clear();
    metaDocument = mzIDispatchC();
    const auto found = metaFiles.find(file);
    const iKorvMetaApi* api = treeApi();
    if (found == metaFiles.end() || !api) return;
    mzMetaNodeH root = nullptr;
    const mzComStringC path(found->second.string().c_str());
    if (api->loadFile(&path, &root) != 0 || !root) return;
    const mzIDispatchC factory = mzIDispatchC::createObject("brxtools.metaobjectfactory");
    mzComVariantC made;
    std::string ignored;
    mzComPtrT<mzIUnknown> object;
    if (!factory || !call(factory, "Create", argumentList({mzComVariantC(nameOf(*api, root).c_str())}), made, ignored) ||
        made.toObject(object) != 0 || !object) {
      api->releaseNode(root);
      return;
    }
    const mzComPtrT<prxMetaBaseI> binding(object);
    if (!binding) {
      api->releaseNode(root);
      return;
    }
    binding->bindNode(root, 1);  // the object owns the tree from here
    metaDocument = mzIDispatchC(object);
    if (nameOf(*api, root) == "ASSEMBLY" && !point.empty()) memberPath(*api, root, point, componentPath);
  }
  void answer(const char* command, const char* name, const mzComVariantC& v) {
    mzComVariantC ignored;
    std::string message;
    call(dialog, "SetAnswer", argumentList({mzComVariantC(command), mzComVariantC(name), v}), ignored, message);
  }
};

hostCatalogueC::hostCatalogueC() : m_state(new stateS) {}

// The state stays: the engine's classes keep its handlers until the process ends.
hostCatalogueC::~hostCatalogueC() = default;

bool hostCatalogueC::installed() const { return m_state->script != nullptr; }

void hostCatalogueC::showNotices(std::ostream* out) { m_state->notices = out; }

bool hostCatalogueC::install(std::string& why) {
  if (installed()) return true;
  const fs::path library =
      hostUseEngineFolder() / "bin" / "x86" / (sizeof(void*) == 8 ? "64" : "32") / "KorvCore.so";
  // The same library instance the loader binds: mapped once per process, never unmapped.
  void* module = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    const char* e = dlerror();
    why = "the engine library cannot be opened: " + std::string(e ? e : library.string());
    return false;
  }
  auto scriptable = reinterpret_cast<korvScriptableApiF>(dlsym(module, "korvScriptableApi"));
  auto components = reinterpret_cast<korvComponentApiF>(dlsym(module, "korvComponentApi"));
  const korvScriptableApiS* s = nullptr;
  const korvComponentApiS* c = nullptr;
  if (scriptable) scriptable(&s);
  if (components) components(&c);
  if (!s || !c) {
    why = "the engine library offers no scriptable objects";
    return false;
  }
  stateS& st = *m_state;
  st.dialog = mzIDispatchC::createObject("korv.placemanagerdialog");
  if (!st.dialog) {
    why = "the engine has no place-manager dialog";
    return false;
  }
  st.script = s;
  hostInstallCatalogueTexts(*s);  // the add-in's message keys in English

  // What the add-in registers with the managers is taken; the options it asks for are unset, so
  // that its defaults hold.
  korvScriptClassH options = s->defineClass("korvhost.OptionManager");
  for (const char* m : {"RegisterCadOptions", "UnregisterCadOptions"}) st.value(options, m, -1, mzComVariantC(1));
  st.handler(options, "GetStringOption", -1, [](korvScriptCallS& call) {
    const uint32_t n = call.arguments->size();
    *call.result = n >= 3 ? (*call.arguments)[n - 1] : mzComVariantC("");
    return 0u;
  });
  // The event registry keeps what the add-in registers by name and enables it, as the catalogue
  // does for the events its scripts listen to; "GetEvent" hands a registered one back.
  korvScriptClassH events = s->defineClass("korvhost.EventManager");
  for (const char* m : {"RegisterCadOptions", "UnregisterCadOptions"}) st.value(events, m, -1, mzComVariantC(1));
  st.handler(events, "RegisterEvent", 2, [&st](korvScriptCallS& call) {
    const mzComVariantC event = (*call.arguments)[1];
    st.events[textOf((*call.arguments)[0])] = event;
    mzComVariantC ignored;
    std::string message;
    ::call(mzComVariantGetDispatch(event), "Enable", {}, ignored, message);
    *call.result = mzComVariantC(1);
    return 0u;
  });
  st.handler(events, "UnregisterEvent", 1, [&st](korvScriptCallS& call) {
    st.events.erase(textOf((*call.arguments)[0]));
    *call.result = mzComVariantC(1);
    return 0u;
  });
  st.handler(events, "GetEvent", 1, [&st](korvScriptCallS& call) {
    const auto found = st.events.find(textOf((*call.arguments)[0]));
    if (found != st.events.end()) *call.result = found->second;
    return 0u;
  });

  // The command and event bases the add-in's proxies are made on; an event's notice is shown.
  korvScriptClassH base = s->defineClass("korvhost.Base");
  for (const char* m : {"ClearResults", "ClearParameters", "NotifyObserver", "SetParameter"})
    st.value(base, m, -1, mzComVariantC(1));
  st.handler(base, "NotifySubscribers", 1, [&st](korvScriptCallS& call) {
    mzComVariantC name;
    std::string ignored;
    ::call(mzComVariantGetDispatch((*call.arguments)[0]), "Item", argumentList({mzComVariantC("EventName")}), name,
          ignored);
    if (st.notices) *st.notices << "catalogue: notice " << textOf(name) << "\n";
    *call.result = mzComVariantC(1);
    return 0u;
  });
  korvScriptClassH factory = s->defineClass("iface.cadobjectfactory");
  s->setCreatable(factory, korvSCRIPT_NEW_PER_CREATION);
  st.handler(factory, "createInProcesObject", 1, [&st, base](korvScriptCallS& call) {
    *call.result = mzComVariantC(st.newObject(base).get());
    return 0u;
  });

  korvScriptClassH root = s->defineClass("iface.inventor");
  st.value(root, "GetCadName", 0, mzComVariantC("INVENTOR"));
  st.value(root, "GetCommandManager", 0, mzComVariantC(st.dialog.get()));
  st.value(root, "GetOptionManager", 0, mzComVariantC(st.newObject(options).get()));
  st.value(root, "GetEventManager", 0, mzComVariantC(st.newObject(events).get()));
  korvScriptPackageH package = c->definePackage("package.cadproxy.inventor");
  c->addPackageClass(package, "iface.inventor", korvSCRIPT_SHARED_INSTANCE);

  // The placement request: its type, the component path of the placed member, the named parameters
  // of the placement.
  korvScriptClassH request = s->defineClass("korvhost.Placement");
  st.handler(request, "GetType", 0, [&st](korvScriptCallS& call) {
    *call.result = mzComVariantC(st.requestType.c_str());
    return 0u;
  });
  st.handler(request, "GetCountComponentPathEntries", 0, [&st](korvScriptCallS& call) {
    *call.result = mzComVariantC(static_cast<int>(st.componentPath.size()));
    return 0u;
  });
  st.handler(request, "GetComponentPathEntry", 1, [&st](korvScriptCallS& call) {
    int k = -1;
    (*call.arguments)[0].toInt(k);
    if (k < 0 || static_cast<size_t>(k) >= st.componentPath.size()) return 1u;  // no such entry
    *call.result = mzComVariantC(st.componentPath[static_cast<size_t>(k)]);
    return 0u;
  });
  st.handler(request, "GetParameterByName", 1, [&st](korvScriptCallS& call) {
    const std::string name = textOf((*call.arguments)[0]);
    const auto found = st.parameters.find(name);
    if (found == st.parameters.end()) return 0u;  // no such parameter: an empty answer
    korvScriptClassH p = st.script->defineClass(("korvhost.Parameter." + name).c_str());
    st.script->addValue(p, "GetValue", korvSCRIPT_CALL, 0, found->second.handle());
    *call.result = mzComVariantC(st.newObject(p).get());
    return 0u;
  });
  st.request = st.newObject(request);
  return true;
}

HRESULT hostCatalogueC::strategy(const hostUserArgsT& args, std::string& message) {
  stateS& st = *m_state;
  if (!installed()) {
    message = "the catalogue is not there: no dialog to place with";
    return E_FAIL;
  }
  if (args.size() < 2 || args.size() > 6 || args.size() == 3) {
    message = "strategy needs an internal name and a document file, then optionally a connection point, its "
              "direction (X, Y or Z), \"reversed\" and \"fill\"";
    return E_INVALIDARG;
  }
  if (st.chosen) {
    message = "a strategy is chosen already: finish it first";
    return E_FAIL;
  }
  bool reversed = false, fill = false;
  for (size_t i = 4; i < args.size(); ++i) {
    if (args[i] == "reversed" && !reversed) {
      reversed = true;
    } else if (args[i] == "fill" && !fill) {
      fill = true;
    } else {
      message = "\"" + args[i] + "\" is neither \"reversed\" nor \"fill\"";
      return E_INVALIDARG;
    }
  }
  std::error_code ec;
  const fs::path file = fs::absolute(args[1], ec).lexically_normal();
  if (ec || !fs::is_regular_file(file, ec)) {
    message = "no document file " + args[1];
    return E_INVALIDARG;
  }

  // The strategies the add-in registered with the dialog, by their internal names.
  mzIDispatchC command;
  if (!st.dialogCommand("GetCountPlacementStrategies", {}, command, message)) return E_FAIL;
  int count = 0;
  st.result(command, "Count").toInt(count);
  std::string names;
  mzIDispatchC found;
  for (int i = 0; i < count && !found; ++i) {
    if (!st.dialogCommand("GetPlacementStrategyByIndex", {{"Index", mzComVariantC(i)}}, command, message))
      return E_FAIL;
    const mzIDispatchC strategy = mzComVariantGetDispatch(st.result(command, "Strategy"));
    mzComVariantC name;
    if (!strategy || !call(strategy, "GetInternalName", {}, name, message)) continue;
    if (textOf(name) == args[0]) found = strategy;
    names += (names.empty() ? "" : ", ") + textOf(name);
  }
  if (!found) {
    message = count == 0 ? "the add-in registered no placement strategy"
                         : "no registered strategy is called \"" + args[0] + "\" (there are: " + names + ")";
    return E_INVALIDARG;
  }

  // A request with a connection point is a placement by that point; one without, a plain one.
  st.parameters.clear();
  st.requestType = args.size() >= 4 ? "BRX_CP_PLACE_PA" : "Manual";
  if (args.size() >= 4) {
    st.parameters["PointName"] = mzComVariantC((file.stem().string() + "," + args[2]).c_str());
    st.parameters["DirectionName"] = mzComVariantC(args[3].c_str());
    st.parameters["DirectionNegative"] = mzComVariantC(reversed ? 1 : 0);
  }
  st.placedModel(file, args.size() >= 4 ? args[2] : std::string());
  st.answer("GetPlaceManagerPlacedDocument", "CadDocumentFileName", mzComVariantC(file.string().c_str()));
  st.answer("GetPlaceManagerPlacedDocument", "MetaDocument",
            st.metaDocument ? mzComVariantC(st.metaDocument.get()) : mzComVariantC());
  st.answer("DisplayChoiceDialog2", "Option", mzComVariantC(fill ? "Yes" : "No"));

  mzComVariantC answer;
  if (!call(found, "Supports", argumentList({mzComVariantC(st.request.get())}), answer, message)) return E_FAIL;
  bool supported = false;
  answer.toBool(supported);
  if (!supported) {
    message = "the strategy \"" + args[0] + "\" does not place " + file.filename().string() + " here";
    return E_FAIL;
  }
  if (!call(found, "PrepareExecute", {}, answer, message)) return E_FAIL;
  int immediate = 0;
  if (!call(found, "GetDoExecuteImmediate", {}, answer, message)) return E_FAIL;
  answer.toInt(immediate);
  st.chosen = found;
  st.executed = false;
  message = "\"" + args[0] + "\" chosen for " + file.filename().string();
  if (!immediate) return S_OK;
  st.executed = true;
  std::string failure;
  if (!call(found, "Execute", argumentList({mzComVariantC(st.request.get())}), answer, failure))
    ;  // ended below, as the dialog ends a failed placement
  else if (const std::string errors = textOf(answer); !errors.empty())
    failure = "the placement failed: " + errors;
  if (failure.empty()) {
    message += ", executed";
    return S_OK;
  }
  st.chosen = mzIDispatchC();
  std::string ignored;
  call(found, "EndExecute", {}, answer, ignored);
  message = failure;
  return E_FAIL;
}

void hostCatalogueC::converted(const fs::path& metaFile, const fs::path& document) {
  std::error_code ec;
  const fs::path file = fs::absolute(document, ec).lexically_normal();
  if (!ec) m_state->metaFiles[file] = fs::absolute(metaFile, ec).lexically_normal();
}

HRESULT hostCatalogueC::finish(const hostUserArgsT& args, std::string& message) {
  stateS& st = *m_state;
  if (!args.empty()) {
    message = "finish takes no words";
    return E_INVALIDARG;
  }
  if (!st.chosen) {
    message = "no strategy is chosen: nothing to finish";
    return E_FAIL;
  }
  const mzIDispatchC strategy = st.chosen;
  st.chosen = mzIDispatchC();
  std::string errors;
  mzComVariantC answer;
  if (!st.executed) {
    if (!call(strategy, "Execute", argumentList({mzComVariantC(st.request.get())}), answer, message)) {
      std::string ignored;
      call(strategy, "EndExecute", {}, answer, ignored);
      return E_FAIL;
    }
    errors = textOf(answer);
  }
  if (!call(strategy, "EndExecute", {}, answer, message)) return E_FAIL;
  if (!errors.empty()) {
    message = "the placement failed: " + errors;
    return E_FAIL;
  }
  message = "placed";
  return S_OK;
}
