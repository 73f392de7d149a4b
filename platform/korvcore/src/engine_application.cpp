// The application manager: the registered application object, its info, the framework object with
// its signal connections and event loops, the quit request and the message display.
#include "korvcore/application.h"

#include <atomic>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "engine_calls.h"
#include "engine_core.h"
#include "service_support.h"

namespace korv::engine {
namespace {

using values::ObjectRef;
using values::Value;

constexpr mzEngineIIDS kUnknown = nameId("mzIUnknown");
constexpr mzEngineIIDS kDispatch = nameId("mzIDispatch");
constexpr mzEngineIIDS kManager = nameId("mzIComApplicationManager");
constexpr mzEngineIIDS kServices = nameId("mzIComServiceFramework");
constexpr mzEngineIIDS kMessage = nameId("mzIComAppMessageIface");
constexpr mzEngineIIDS kMessageExt = nameId("mzIComAppMessageIfaceExt");
constexpr mzEngineIIDS kException = nameId("mzIException");

// Size of the failure table. Operation codes index it directly in failing(), so each code passed
// there must be below 11; apiFail accepts 1 to 10 and leaves slot 0 alone.
constexpr int32_t kFailures = 11;

struct ConnectionS {
  std::u16string signal;
  std::u16string member;
  ObjectRef object;
};

// One call of setApplicationObject, kept with its flags. The entry holds its own reference, so an
// object that has been replaced or terminated stays alive here until apiReset.
struct HandoverS {
  int32_t flags;
  ObjectRef object;
};

struct MessageS {
  int32_t kind;
  std::u16string text;
};

// The lock guards every field except quitRequested, which is atomic because runLoop polls it
// without locking. The mutex is not recursive: failing, emitSignal and showMessage take it
// themselves and must be called without it.
struct AppStateS {
  std::mutex lock;
  korvApplicationStateS stats{};
  ObjectRef application;
  std::deque<HandoverS> handovers;
  std::vector<std::u16string> info;
  // A deque, since appending leaves existing elements in place; text pointers handed out by
  // apiConnectionAt survive later connections.
  std::deque<ConnectionS> connections;
  std::deque<MessageS> messages;
  std::vector<std::u16string> failingSignals;
  int32_t failures[kFailures] = {};
  // A negative value means no count was set, and the framework then answers with the number of
  // engine records.
  int32_t externalConnections = -1;
  std::atomic<bool> quitRequested{false};
  std::vector<mzEngineIIDS> hidden;
  std::deque<std::u16string> answers;
};

AppStateS& app() {
  static AppStateS* const instance = new AppStateS();  // outlives every module
  return *instance;
}

// Takes one programmed failure of the operation.
bool failing(int32_t operation) {
  std::lock_guard<std::mutex> guard(app().lock);
  // The count runs down by one per hit: set to 2, the next two calls return true and the third
  // returns false.
  int32_t& left = app().failures[operation];
  if (left <= 0) return false;
  --left;
  return true;
}

}  // namespace

void showMessage(int32_t kind, const std::u16string& text) {
  std::fprintf(stderr, "[catalogue message] %s\n", services::toUtf8(text).c_str());
  std::lock_guard<std::mutex> guard(app().lock);
  app().messages.push_back({kind, text});
}

// An empty queue gives nullopt, so the caller can tell it from a queued answer; answers leave in
// the order they were queued.
std::optional<std::u16string> takeAnswer() {
  std::lock_guard<std::mutex> guard(app().lock);
  if (app().answers.empty()) return std::nullopt;
  std::u16string answer = std::move(app().answers.front());
  app().answers.pop_front();
  return answer;
}

namespace {

// Calls the members connected to the signal, in connection order; the number called.
int32_t emitSignal(const std::u16string& signal) {
  // The matching connections are copied so the members run without the lock; a member that
  // connects or emits again would otherwise block on it. The copies also keep the objects alive if
  // the connections are dropped meanwhile. A connection added during the calls is not called this
  // time.
  std::vector<ConnectionS> targets;
  {
    std::lock_guard<std::mutex> guard(app().lock);
    for (const ConnectionS& c : app().connections)
      if (c.signal == signal) targets.push_back(c);
  }
  // The outcome of a call is ignored, so a failing member does not stop the later ones and still
  // counts in the result.
  for (const ConnectionS& c : targets) callByName(c.object.get(), c.member, 1, {});
  return static_cast<int32_t>(targets.size());
}

// Serves the calling thread's queue until a quit request; the request is used up.
uint32_t runLoop() {
  while (!app().quitRequested.load()) runEvents(20);
  // Runs before the flag is cleared, so a quit requested during this last pass belongs to this
  // loop and does not end the next one. A request made before the loop started also gets here at
  // once. With nested loops, one request ends only the loop that clears it.
  runEvents(0);
  app().quitRequested = false;
  std::lock_guard<std::mutex> guard(app().lock);
  ++app().stats.loopsRun;
  return 0;
}

// The text of an exception chain: "source: description" per exception, one a line.
std::u16string exceptionText(mzEngineUnknownI* exception) {
  std::u16string text;
  ObjectRef current;
  if (exception) {
    mzEngineUnknownI* e = nullptr;
    // The query hands over a reference of its own; ObjectRef takes another, so the first is
    // released. A null exception, or one that does not answer to this interface, leaves current
    // empty and the text empty.
    if (exception->queryInterface(kException, e) == 0 && e) {
      current = ObjectRef(e);
      e->release();
    }
  }
  // The depth limit ends the walk after 64 exceptions, even when a chain leads back to itself.
  for (int depth = 0; current.get() && depth < 64; ++depth) {
    auto* e = static_cast<mzEngineExceptionI*>(current.get());
    mzStringHandle source = nullptr, description = nullptr;
    e->getSource(*reinterpret_cast<mzComStringC*>(&source));
    e->getDescription(*reinterpret_cast<mzComStringC*>(&description));
    if (!text.empty()) text += u"\n";
    text += values::readText(source) + u": " + values::readText(description);
    services::strings()->release(&source);
    services::strings()->release(&description);
    mzEngineUnknownI* inner = nullptr;
    e->getInner(inner);
    current = ObjectRef(inner);
    // Released only after current holds the inner exception. The assignment may drop the last
    // reference to the outer one, and the inner must outlive that.
    if (inner) inner->release();
  }
  return text;
}

// ---- the framework object ----------------------------------------------------------------------

class FrameworkC final : public mzEngineDispatchI {
 public:
  int32_t queryInterface(const mzEngineIIDS& id, mzEngineUnknownI*& out) override {
    if (!idEqual(id, kUnknown) && !idEqual(id, kDispatch)) return 1;
    assignOut(out, this);
    return 0;
  }
  // One process-wide object.
  int32_t addRef() override { return 2; }
  int32_t release() override { return 1; }

  // Bit 1 of the flags marks a call and bit 2 a property read. A member matches only with its
  // name, its kind of access and its exact argument count; everything else ends in notMember.
  uint32_t invokeByName(const mzComStringC& nameText, uint32_t flags, const mzComVariantArrayC& arguments,
                        mzComVariantC& result, mzComPtrT<mzIException>& exceptionHolder) override {
    noteCallByName();
    mzEngineUnknownI*& exception = *reinterpret_cast<mzEngineUnknownI**>(&exceptionHolder);
    try {
      const std::u16string name = script::textOf(nameText);
      const values::ArrayValue* args = script::argumentsOf(arguments);
      const bool call = (flags & 1u) != 0, get = (flags & 2u) != 0;
      if (call && script::sameName(name, u"connectsignal") && argumentCount(args) == 3)
        return connect(args, result, exception);
      if (call && argumentCount(args) == 0 &&
          (script::sameName(name, u"EventLoop") || script::sameName(name, u"ServiceLoop"))) {
        // Blocks the caller until a quit request arrives; the answer is then 0.
        script::putResult(result, Value{int32_t(runLoop())});
        return 0;
      }
      if (call && argumentCount(args) == 0 && script::sameName(name, u"quit")) {
        requestQuit();
        script::clearResult(result);
        return 0;
      }
      if (get && argumentCount(args) == 0 && script::sameName(name, u"externalConnectionCount")) {
        int32_t count = 0;
        {
          // The two locks are taken one after the other and never together, so no lock order
          // arises between them. A set count of 5 answers 5; -1 answers the size of the records.
          std::lock_guard<std::mutex> guard(app().lock);
          count = app().externalConnections;
        }
        if (count < 0) {
          std::lock_guard<std::mutex> guard(state().lock);
          count = static_cast<int32_t>(state().records.size());
        }
        script::putResult(result, Value{count});
        return 0;
      }
      return script::notMember(name, u"framework", flags, result, exception);
    } catch (...) {
      // No C++ exception passes through the interface; the caller gets the plain failure code 1.
      return 1;
    }
  }

 private:
  static uint32_t connect(const values::ArrayValue* args, mzComVariantC& result, mzEngineUnknownI*& exception) {
    const std::optional<std::u16string> signal = stringArgument(args, 0);
    const std::optional<ObjectRef> object = objectArgument(args, 1);
    const std::optional<std::u16string> member = stringArgument(args, 2);
    if (!signal || !member || !object || !object->get() || signal->empty() || member->empty())
      return failCall(u"connectsignal", u"Invalid signal connection", result, exception);
    {
      // A programmed refusal is used up by the first connection to that signal, compared exactly.
      // A signal listed twice refuses two connections, and the third is stored.
      std::lock_guard<std::mutex> guard(app().lock);
      auto& failing = app().failingSignals;
      for (auto it = failing.begin(); it != failing.end(); ++it) {
        if (*it != *signal) continue;
        failing.erase(it);
        return failCall(u"connectsignal", u"Signal not connected", result, exception);
      }
      // Duplicates are kept: the same member connected twice is called twice per signal.
      app().connections.push_back({*signal, *member, *object});
    }
    script::putResult(result, Value{true});
    return 0;
  }
};

FrameworkC& framework() {
  static FrameworkC* const instance = new FrameworkC();
  return *instance;
}

// ---- the manager ----------------------------------------------------------------------------

class ApplicationManagerC final : public mzEngineApplicationManagerI,
                                  public mzEngineAppMessageI,
                                  public mzEngineAppMessageExtI {
 public:
  int32_t queryInterface(const mzEngineIIDS& id, mzEngineUnknownI*& out) override {
    mzEngineUnknownI* answer = nullptr;
    // The cast picks one of the three bases, the same one applicationManager returns, so both ways
    // give the same pointer.
    if (idEqual(id, kUnknown) || idEqual(id, kManager))
      answer = static_cast<mzEngineApplicationManagerI*>(this);
    else if (idEqual(id, kServices) && !failing(korvAPP_NO_SERVICE_FRAMEWORK))
      answer = serviceFrameworkObject();
    else if (idEqual(id, kMessage) && !failing(korvAPP_NO_MESSAGE))
      answer = static_cast<mzEngineAppMessageI*>(this);
    else if (idEqual(id, kMessageExt) && !failing(korvAPP_NO_MESSAGE_EXT))
      answer = static_cast<mzEngineAppMessageExtI*>(this);
    if (!answer) return 1;
    assignOut(out, answer);
    return 0;
  }
  // One process-wide object.
  int32_t addRef() override { return 2; }
  int32_t release() override { return 1; }

  int32_t getFramework(mzEngineUnknownI*& out) override {
    if (failing(korvAPP_FAIL_FRAMEWORK)) return 1;
    assignOut(out, &framework());
    return 0;
  }

  int32_t setApplicationObject(mzEngineUnknownI* object, int32_t flags) override {
    if (failing(korvAPP_FAIL_SET_OBJECT)) return 1;
    // Takes a reference before anything is stored. A failed call returns above and leaves no trace
    // in the handovers or counters.
    const ObjectRef held(object);
    {
      std::lock_guard<std::mutex> guard(app().lock);
      app().handovers.push_back({flags, held});
      ++app().stats.handovers;
      app().stats.lastFlags = flags;
    }
    // Flag 128 ends the application: the object is recorded as a handover but not registered, and
    // the registered one is dropped with all connections.
    if (flags & 128) {
      // Must come before the connections are swapped out, or nobody would receive the signal, and
      // before the guard, because emitSignal locks too.
      emitSignal(u"applicationTerminated()");
      // Declared ahead of the guard, so destroyed after it. Releasing an object can run foreign
      // code that calls back into the manager and needs the lock.
      ObjectRef dropped;
      std::deque<ConnectionS> connections;
      std::lock_guard<std::mutex> guard(app().lock);
      std::swap(dropped, app().application);
      std::swap(connections, app().connections);
      return 0;  // the dropped holders are released after the guard
    }
    // After the swap this holds the previous application object, which is released once the guard
    // is gone.
    ObjectRef replaced = held;
    std::lock_guard<std::mutex> guard(app().lock);
    std::swap(replaced, app().application);
    return 0;
  }

  int32_t setApplicationInfo(const mzComStringC& name, const mzComStringC& version, const mzComStringC& vendor,
                             const mzComStringC& category, const mzComStringC& title) override {
    if (failing(korvAPP_FAIL_SET_INFO)) return 1;
    // The order fixes the indexes of apiInfoText: 0 name, 1 version, 2 vendor, 3 category, 4
    // title.
    std::vector<std::u16string> info{script::textOf(name), script::textOf(version), script::textOf(vendor),
                                     script::textOf(category), script::textOf(title)};
    std::lock_guard<std::mutex> guard(app().lock);
    app().info = std::move(info);
    ++app().stats.infoCalls;
    return 0;
  }

  int32_t initApplication(int32_t value) override {
    if (failing(korvAPP_FAIL_INIT)) return 1;
    {
      // The counters are updated before the signals go out, so a connected member already sees
      // this call in the state. The block ends the lock before emitSignal takes it again.
      std::lock_guard<std::mutex> guard(app().lock);
      ++app().stats.initCalls;
      app().stats.lastInitValue = value;
    }
    for (const char16_t* signal : {u"commandLineInitialized()", u"guiInitialized()", u"scriptingInitialized()",
                                   u"applicationInitialized()"})
      emitSignal(signal);
    return 0;
  }

  int32_t setParentWindow(int64_t window) override {
    if (failing(korvAPP_FAIL_PARENT)) return 1;
    std::lock_guard<std::mutex> guard(app().lock);
    app().stats.parentWindow = window;
    ++app().stats.parentCalls;
    return 0;
  }

  int32_t showStatus(const mzComStringC& text) override {
    // The qualified name is needed because the class's own showMessage hides the namespace
    // function.
    korv::engine::showMessage(korvAPP_STATUS, script::textOf(text));
    return 0;
  }
  int32_t showMessage(const mzComStringC& text) override {
    korv::engine::showMessage(korvAPP_MESSAGE, script::textOf(text));
    return 0;
  }
  int32_t showException(mzEngineUnknownI* exception, const mzComStringC& text) override {
    std::u16string shown = exceptionText(exception);
    const std::u16string extra = script::textOf(text);
    // The extra text goes on its own line below the chain: "a: b" and "c" give two lines, while
    // without an exception "c" stands alone.
    if (!extra.empty()) shown += (shown.empty() ? u"" : u"\n") + extra;
    korv::engine::showMessage(korvAPP_EXCEPTION, shown);
    return 0;
  }
};

ApplicationManagerC& manager() {
  static ApplicationManagerC* const instance = new ApplicationManagerC();
  return *instance;
}

// ---- test interface -----------------------------------------------------------------------------

void apiState(korvApplicationStateS* out) {
  if (!out) return;
  std::lock_guard<std::mutex> guard(app().lock);
  *out = app().stats;
  // A borrowed pointer: no reference is added for the caller.
  out->application = app().application.get();
}

int32_t apiHandoverAt(uint32_t index, mzEngineUnknownI** object) {
  std::lock_guard<std::mutex> guard(app().lock);
  if (index >= app().handovers.size()) return -1;
  if (object) *object = app().handovers[index].object.get();
  return app().handovers[index].flags;
}

// The pointer stays valid until the next setApplicationInfo or apiReset; an index past the end
// gives null.
const char16_t* apiInfoText(uint32_t index) {
  std::lock_guard<std::mutex> guard(app().lock);
  return index < app().info.size() ? app().info[index].c_str() : nullptr;
}

uint32_t apiConnectionCount() {
  std::lock_guard<std::mutex> guard(app().lock);
  return static_cast<uint32_t>(app().connections.size());
}

int32_t apiConnectionAt(uint32_t index, const char16_t** signal, const char16_t** member, mzEngineUnknownI** object) {
  std::lock_guard<std::mutex> guard(app().lock);
  if (index >= app().connections.size()) return 1;
  const ConnectionS& c = app().connections[index];
  if (signal) *signal = c.signal.c_str();
  if (member) *member = c.member.c_str();
  if (object) *object = c.object.get();
  return 0;
}

int32_t apiEmit(const char* signal) { return signal ? emitSignal(services::fromUtf8(signal)) : 0; }

uint32_t apiMessageCount() {
  std::lock_guard<std::mutex> guard(app().lock);
  return static_cast<uint32_t>(app().messages.size());
}

int32_t apiMessageAt(uint32_t index, int32_t* kind, const char16_t** text) {
  std::lock_guard<std::mutex> guard(app().lock);
  if (index >= app().messages.size()) return 1;
  if (kind) *kind = app().messages[index].kind;
  if (text) *text = app().messages[index].text.c_str();
  return 0;
}

void apiFail(int32_t operation, int32_t count) {
  if (operation <= 0 || operation >= kFailures) return;
  std::lock_guard<std::mutex> guard(app().lock);
  // Replaces the remaining count instead of adding to it; zero or a negative count cancels the
  // failure.
  app().failures[operation] = count > 0 ? count : 0;
}

void apiFailConnection(const char* signal) {
  if (!signal) return;
  std::lock_guard<std::mutex> guard(app().lock);
  app().failingSignals.push_back(services::fromUtf8(signal));
}

void apiSetExternalConnections(int32_t count) {
  std::lock_guard<std::mutex> guard(app().lock);
  app().externalConnections = count;
}

void apiHideComponent(const char* className, int32_t hidden) {
  if (!className) return;
  const mzEngineIIDS id = nameId(className);
  std::lock_guard<std::mutex> guard(app().lock);
  auto& list = app().hidden;
  // Removing the id first keeps it in the list at most once, so hiding twice is undone by a single
  // call with hidden 0.
  for (auto it = list.begin(); it != list.end(); ++it)
    if (idEqual(*it, id)) {
      list.erase(it);
      break;
    }
  if (hidden) list.push_back(id);
}

void apiQueueAnswer(const char* answer) {
  std::lock_guard<std::mutex> guard(app().lock);
  app().answers.push_back(services::fromUtf8(answer ? answer : ""));
}

void apiReset() {
  // These locals take over the references and release them after the inner block has given up the
  // lock.
  ObjectRef application;
  std::deque<HandoverS> handovers;
  std::deque<ConnectionS> connections;
  {
    std::lock_guard<std::mutex> guard(app().lock);
    std::swap(application, app().application);
    std::swap(handovers, app().handovers);
    std::swap(connections, app().connections);
    app().stats = korvApplicationStateS{};
    app().info.clear();
    app().messages.clear();
    app().failingSignals.clear();
    for (int32_t& f : app().failures) f = 0;
    app().externalConnections = -1;
    app().hidden.clear();
    app().answers.clear();
  }
  // Clears a pending quit, which would otherwise end the next loop as soon as it starts.
  app().quitRequested = false;
}

// The entries are matched by position, so their order must follow the fields of
// korvApplicationApiS.
const korvApplicationApiS kApi = {
    apiState,      apiHandoverAt, apiInfoText, apiConnectionCount,        apiConnectionAt, apiEmit,
    apiMessageCount, apiMessageAt, apiFail,    apiFailConnection, apiSetExternalConnections, apiHideComponent,
    apiQueueAnswer, apiReset,
};

}  // namespace

mzEngineUnknownI* applicationManager() {
  if (failing(korvAPP_FAIL_MANAGER)) return nullptr;
  return static_cast<mzEngineApplicationManagerI*>(&manager());
}

bool componentHidden(const mzEngineIIDS& classId) {
  std::lock_guard<std::mutex> guard(app().lock);
  for (const mzEngineIIDS& id : app().hidden)
    if (idEqual(id, classId)) return true;
  return false;
}

int32_t requestQuit() {
  if (failing(korvAPP_FAIL_QUIT)) return 1;
  {
    std::lock_guard<std::mutex> guard(app().lock);
    ++app().stats.quitRequests;
  }
  // Set before the notification, so a thread woken by it already finds the request.
  app().quitRequested = true;
  state().posted.notify_all();
  return 0;
}

}  // namespace korv::engine

KORV_ENGINE_EXPORT void korvApplicationApi(const korvApplicationApiS** out) {
  if (out) *out = &korv::engine::kApi;
}
