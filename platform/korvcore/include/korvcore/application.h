#pragma once
// The engine's application manager (mzIComEngine position 9): the catalogue application's object
// registry, its framework object and the message display of the catalogue's windows.
//
// One manager per process. It keeps the application object an add-in registers (flags 0) and drops
// it when the add-in hands it over at termination (flags 128, which first emits
// "applicationTerminated()"). Initialising the application emits, in this order,
// "commandLineInitialized()", "guiInitialized()", "scriptingInitialized()" and
// "applicationInitialized()": every connection of a signal calls its member by name (method call,
// no arguments) on its object, in the order the connections were made.
//
// The manager answers "mzIUnknown" and "mzIComApplicationManager" with itself, and
// "mzIComServiceFramework" (the engine's service framework), "mzIComAppMessageIface" and
// "mzIComAppMessageIfaceExt" (message display). There is no screen: a shown message is written to
// standard error and kept for the test interface.
//
// The framework object answers "mzIUnknown" and "mzIDispatch"; its members, matched without regard
// to case:
//   - "connectsignal"(signal name, object, member name): connects; an empty object or an empty
//     signal or member name fails ("Invalid signal connection");
//   - "EventLoop"() and "ServiceLoop"(): serve the calling thread's event queue until a quit request
//     (mzIComServiceFramework position 6, or the framework's "quit"()); a quit requested while no loop
//     runs ends the next loop after it has served what is queued. Both return 0;
//   - "quit"(): the same request;
//   - property "externalConnectionCount": the number of module records attached to the engine, or
//     the value the test interface set.
// A call no member accepts fails as "is not member" (status 4) like the scriptable objects.
#include <cstdint>

#include "korvcore/engine.h"
#include "korvcore/exports.h"

class mzComStringC;

// "mzIComApplicationManager".
class mzEngineApplicationManagerI : public mzEngineUnknownI {
 public:
  virtual int32_t getFramework(mzEngineUnknownI*& out) = 0;                                 // 3
  // 4: flags 0 registers `object` (replacing the one held), 128 terminates the application.
  virtual int32_t setApplicationObject(mzEngineUnknownI* object, int32_t flags) = 0;        // 4
  virtual int32_t setApplicationInfo(const mzComStringC& name, const mzComStringC& version,
                                     const mzComStringC& vendor, const mzComStringC& category,
                                     const mzComStringC& title) = 0;                          // 5
  virtual int32_t initApplication(int32_t value) = 0;                                       // 6
  virtual int32_t setParentWindow(int64_t window) = 0;                                      // 7

 protected:
  ~mzEngineApplicationManagerI() = default;
};

// "mzIComAppMessageIface".
class mzEngineAppMessageI : public mzEngineUnknownI {
 public:
  virtual int32_t showStatus(const mzComStringC& text) = 0;   // 3: a line in the status area
  virtual int32_t showMessage(const mzComStringC& text) = 0;  // 4: a message box with the text

 protected:
  ~mzEngineAppMessageI() = default;
};

// "mzIComAppMessageIfaceExt".
class mzEngineAppMessageExtI : public mzEngineUnknownI {
 public:
  // 3: a message box with the exception chain ("source: description" per exception, one a line)
  // followed by the text when it is not empty.
  virtual int32_t showException(mzEngineUnknownI* exception, const mzComStringC& text) = 0;

 protected:
  ~mzEngineAppMessageExtI() = default;
};

// ---------------------------------------------------------------------------------------------
// Test interface, through the export "korvApplicationApi". Texts stay valid until reset.

// Operations a test can make fail (korvApplicationApiS::fail).
enum : int32_t {
  korvAPP_FAIL_MANAGER = 1,        // engine position 9
  korvAPP_FAIL_FRAMEWORK = 2,      // manager position 3
  korvAPP_FAIL_SET_OBJECT = 3,     // manager position 4
  korvAPP_FAIL_SET_INFO = 4,       // manager position 5
  korvAPP_FAIL_INIT = 5,           // manager position 6
  korvAPP_FAIL_PARENT = 6,         // manager position 7
  korvAPP_FAIL_QUIT = 7,           // service framework position 6
  korvAPP_NO_MESSAGE = 8,          // the manager does not answer "mzIComAppMessageIface"
  korvAPP_NO_MESSAGE_EXT = 9,      // the manager does not answer "mzIComAppMessageIfaceExt"
  korvAPP_NO_SERVICE_FRAMEWORK = 10,  // the manager does not answer "mzIComServiceFramework"
};

// Message kinds: a status line, a message box, an exception, a modal dialog of the catalogue, a
// help page or the about box, a file dialog.
enum : int32_t {
  korvAPP_STATUS = 0,
  korvAPP_MESSAGE = 1,
  korvAPP_EXCEPTION = 2,
  korvAPP_DIALOG = 3,
  korvAPP_HELP = 4,
  korvAPP_FILE_DIALOG = 5,
};

struct korvApplicationStateS {
  mzEngineUnknownI* application;  // the registered object (not add-ref'd), or null
  int32_t handovers;              // calls of position 4
  int32_t lastFlags;              // of the last one
  int32_t infoCalls;
  int32_t initCalls;
  int32_t lastInitValue;
  int64_t parentWindow;
  int32_t parentCalls;
  int32_t quitRequests;
  int32_t loopsRun;               // event and service loops that ended
};

struct korvApplicationApiS {
  void (*state)(korvApplicationStateS* out);
  // The flags of the index-th hand-over (position 4), -1 past the end; `object` receives its object
  // (not add-ref'd) when not null.
  int32_t (*handoverAt)(uint32_t index, mzEngineUnknownI** object);
  // The five texts of the last application info (index 0 to 4); null before the first.
  const char16_t* (*infoText)(uint32_t index);
  // Signal connections made, in order; 0, or 1 past the end.
  uint32_t (*connectionCount)();
  int32_t (*connectionAt)(uint32_t index, const char16_t** signal, const char16_t** member,
                          mzEngineUnknownI** object);
  // Emits a signal now; the number of members called.
  int32_t (*emit)(const char* signal);
  // Messages shown, in order; 0, or 1 past the end.
  uint32_t (*messageCount)();
  int32_t (*messageAt)(uint32_t index, int32_t* kind, const char16_t** text);
  // The next `count` uses of the operation fail (or, for the korvAPP_NO_* ones, the next `count`
  // queries are refused).
  void (*fail)(int32_t operation, int32_t count);
  // The next "connectsignal" for this signal name fails with an exception ("connectsignal",
  // "Signal not connected").
  void (*failConnection)(const char* signal);
  // The value of "externalConnectionCount"; -1 returns to the number of attached records.
  void (*setExternalConnections)(int32_t count);
  // Withdraws a built-in component of the catalogue connection ("iface.contextservice",
  // "iface.configservice", "mzICharsetFactory", ...) from creation by name (hidden 1) or brings it
  // back (0). (A creatable scriptable class of the name answers in place of the built-in one
  // whether or not it is withdrawn.)
  void (*hideComponent)(const char* className, int32_t hidden);
  // Queues the answer of a coming dialog of the comm service or the dialog manager (first queued,
  // first used); without one a dialog gives its default answer.
  void (*queueAnswer)(const char* answer);
  // Forgets the application object, the connections, the records, the failures, the withdrawn
  // components and the queued answers.
  void (*reset)();
};

KORV_ENGINE_EXPORT void korvApplicationApi(const korvApplicationApiS** out);
typedef void (*korvApplicationApiF)(const korvApplicationApiS** out);
