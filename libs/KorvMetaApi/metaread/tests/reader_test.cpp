// The tree reader: dispatch by key, skipping and forced classes, errors, handler ownership,
// location hook, derived readers and the traced form.
#include <dlfcn.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "KorvCore/loader/mzlog.h"
#include "KorvMetaApi/metaread/metacom.h"
#include "KorvMetaApi/metaread/reader.h"
#include "korvcore/log_service.h"
#include "metatest.h"

using namespace metatest;

namespace {

// What the handlers saw, one line per call: "<key>(<name of the content node or null>)".
std::vector<std::string> g_calls;
// Raised by the handler's destructor, so a test can tell whether a reader deleted its handlers.
// The fixture sets it back to 0 before each test.
int g_handlersDeleted = 0;

// Records its calls; with `descend` it runs the content's chain on the same reader; with `fail`
// it throws after recording.
class recHandlerC : public metaComC {
 public:
  // The key is what the reader matches against node names. The tag appears only in the recorded
  // line and tells handlers with equal or similar keys apart.
  recHandlerC(const char* key, const char* tag = "", bool descend = false, bool fail = false)
      : metaComC(mzComStringC(key)), m_tag(tag), m_descend(descend), m_fail(fail) {}
  ~recHandlerC() override { ++g_handlersDeleted; }

  // The call is recorded before the throw, so a failing handler still shows up in g_calls. Content
  // is null for a node without children, and descending must then be left out because execute
  // throws on a null node.
  void execute(metaReaderC* reader, metaTreePtrT content, void* data) override {
    g_calls.push_back(str(m_key) + m_tag + "(" + (content ? nameOf(content) : "null") + ")");
    lastData = data;
    if (m_fail) throw std::logic_error("handler failed");
    if (m_descend && content) reader->execute(content, data);
  }

  // Holds the pointer from the latest call, to check that the reader passes the caller's data on
  // unchanged.
  void* lastData = nullptr;

 private:
  std::string m_tag;
  bool m_descend;
  bool m_fail;
};

// A reader that sees every node before the base dispatch, and every location change.
class spyReaderC : public metaReaderC {
 public:
  using metaReaderC::metaReaderC;
  // Records before calling the base, so nodes that are skipped for lack of a handler, or whose
  // handling throws, are listed too.
  void exeNode(metaTreePtrT node, void* data, int forceClass) override {
    seen.push_back(node ? nameOf(node) : "null");
    metaReaderC::exeNode(node, data, forceClass);
  }
  void locationChanged(uint32_t location) override { locations.push_back(location); }
  std::vector<std::string> seen;
  std::vector<uint32_t> locations;
};

// Catches metaApiErrorC alone; an exception of another type leaves this function and fails the
// test. A run without an error gives a text that differs from the expected messages.
std::string errorOf(const std::function<void()>& run) {
  try {
    run();
  } catch (const metaApiErrorC& e) {
    return e.what();
  }
  return "<no error>";
}

class Reader : public MetaTest {
 protected:
  // The recordings are globals that outlive a test, so they are emptied here, after the base has
  // bound the library and counted the nodes.
  void SetUp() override {
    MetaTest::SetUp();
    g_calls.clear();
    g_handlersDeleted = 0;
  }
};

TEST_F(Reader, HandsFirstChildToTheKeysHandlerAndSkipsUnknownNodes) {
  const metaTreePtrT root = parse("DOC { PART { NAME { \"p\" } BODY } MATES { M } }");
  metaReaderC reader;
  // The reader owns the handler and deletes it, so this pointer may be used only while the reader
  // exists.
  auto* part = new recHandlerC("PART");
  reader.registerHandler(part);
  int data = 0;
  // The walk starts at PART and goes on to its sibling MATES. PART's handler gets NAME, the first
  // child. MATES has no handler, so it is passed over together with its child M.
  reader.execute(metaTreeGetFirstChild(root), &data);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"PART(NAME)"}));
  EXPECT_EQ(part->lastData, &data);
}

TEST_F(Reader, HandlersWalkDeeperOnTheSameReaderAndOverridesSeeEveryNode) {
  const metaTreePtrT doc = parse("W { ASSEMBLY { PART { X } SKIPPED PART } TAIL }");
  spyReaderC reader;
  reader.registerHandler(new recHandlerC("ASSEMBLY", "", true));
  reader.registerHandler(new recHandlerC("PART"));
  reader.execute(metaTreeGetFirstChild(doc), nullptr);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"ASSEMBLY(PART)", "PART(X)", "PART(null)"}));
  // The order shows the nesting: the ASSEMBLY handler walks its three children before the outer
  // walk reaches TAIL. SKIPPED and TAIL are seen here although no handler runs for them.
  EXPECT_EQ(reader.seen, (std::vector<std::string>{"ASSEMBLY", "PART", "SKIPPED", "PART", "TAIL"}));
}

TEST_F(Reader, OnlyTheFirstHandlerOfADuplicateKeyIsCalled) {
  const metaTreePtrT root = parse("PART { A }");
  metaReaderC reader;
  reader.registerHandler(new recHandlerC("PART", "#1"));
  reader.registerHandler(new recHandlerC("PART", "#2"));
  reader.registerHandler(new recHandlerC("part", "#lower"));
  reader.execute(root, nullptr);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"PART#1(A)"}));
  // The duplicate is not rejected: all three stay registered in order of registration, and the
  // lookup takes the first exact match. The lower-case key is a different one and is found at
  // index 2.
  EXPECT_EQ(reader.getHandlerCount(), 3);
  EXPECT_EQ(reader.findHandler(mzComStringC("part")), reader.getHandler(2));
  EXPECT_EQ(reader.findHandler(mzComStringC("NONE")), nullptr);
  EXPECT_EQ(reader.getHandler(3), nullptr);
  EXPECT_EQ(reader.getHandler(-1), nullptr);
}

// The reader remembers each name's lookup: a handler registered between walks must still be found
// for names met before, and names differing only in case keep their own handlers.
TEST_F(Reader, HandlersRegisteredBetweenWalksAreFound) {
  const metaTreePtrT root = parse("DOC { A { x } B { y } a { z } B A }");
  metaReaderC reader;
  reader.registerHandler(new recHandlerC("A"));
  // During this walk B and a are met without a handler. That remembered miss must not hide the
  // handlers registered for them afterwards.
  reader.execute(metaTreeGetFirstChild(root), nullptr);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"A(x)", "A(null)"}));
  g_calls.clear();
  reader.registerHandler(new recHandlerC("B"));
  reader.registerHandler(new recHandlerC("a", "#lower"));
  reader.execute(metaTreeGetFirstChild(root), nullptr);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"A(x)", "B(y)", "a#lower(z)", "B(null)", "A(null)"}));
  // Many distinct names (the memory grows) still dispatch to the right handlers.
  std::string text = "DOC {";
  for (int i = 0; i < 300; ++i) text += " N" + std::to_string(i) + " { v }";
  text += " }";
  const metaTreePtrT many = parse(text.c_str());
  g_calls.clear();
  // Every seventh name from N0 to N294 gets a handler, 43 in total. The other names are skipped.
  for (int i = 0; i < 300; i += 7) reader.registerHandler(new recHandlerC(("N" + std::to_string(i)).c_str()));
  reader.execute(metaTreeGetFirstChild(many), nullptr);
  // The second walk repeats names already looked up, and must give the same 43 calls again. Entry
  // 43 is therefore N0 once more.
  reader.execute(metaTreeGetFirstChild(many), nullptr);
  // A fatal check, because the lines below index the vector up to 43.
  ASSERT_EQ(g_calls.size(), 2u * 43u);
  EXPECT_EQ(g_calls[0], "N0(v)");
  EXPECT_EQ(g_calls[42], "N294(v)");
  EXPECT_EQ(g_calls[43], "N0(v)");
}

TEST_F(Reader, WalkErrorsCarryTheirTexts) {
  const metaTreePtrT root = parse("W { PART MATES }");
  const metaTreePtrT part = child(root, 0), mates = child(root, 1);
  metaReaderC reader;
  reader.registerHandler(new recHandlerC("PART"));
  EXPECT_EQ(errorOf([&] { reader.execute(nullptr, nullptr); }), "Run to empty Node");
  EXPECT_EQ(errorOf([&] { reader.exeNode(nullptr, nullptr, 0); }), "Exe to a NULL node");
  // The last argument forces a handler to exist: with 1 a missing one is an error naming the node,
  // with 0 the node is skipped. For PART, which has a handler, forcing changes nothing.
  EXPECT_EQ(errorOf([&] { reader.exeNode(mates, nullptr, 1); }), "unknown commando:MATES");
  EXPECT_EQ(errorOf([&] { reader.exeNode(mates, nullptr, 0); }), "<no error>");  // skipped
  EXPECT_EQ(errorOf([&] { reader.exeNode(part, nullptr, 1); }), "<no error>");
  EXPECT_EQ(g_calls, (std::vector<std::string>{"PART(null)"}));
}

TEST_F(Reader, NodeWithoutNameTokenStopsTheWalk) {
  const metaTreePtrT root = parse("W { PART 5 PART }");
  metaReaderC reader;
  reader.registerHandler(new recHandlerC("PART"));
  // The number 5 has no name to dispatch on. The first PART has been handled by then, and the
  // second is not reached.
  EXPECT_EQ(errorOf([&] { reader.execute(metaTreeGetFirstChild(root), nullptr); }), "non name token");
  EXPECT_EQ(g_calls, (std::vector<std::string>{"PART(null)"}));
}

TEST_F(Reader, HandlerExceptionPassesUnchangedAndStopsTheWalk) {
  const metaTreePtrT root = parse("W { A B }");
  metaReaderC reader;
  reader.registerHandler(new recHandlerC("A", "", false, true));
  reader.registerHandler(new recHandlerC("B"));
  // The handler's std::logic_error arrives with its own type, not wrapped in metaApiErrorC, and B
  // is not called after it.
  EXPECT_THROW(reader.execute(metaTreeGetFirstChild(root), nullptr), std::logic_error);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"A(null)"}));
  // The reader stays usable.
  reader.execute(child(root, 1), nullptr);
  EXPECT_EQ(g_calls.back(), "B(null)");
}

TEST_F(Reader, MetaApiErrorIsARuntimeErrorWithItsMessage) {
  const metaApiErrorC error(mzComStringC(u"unknown commando:K\u00e4se"));
  const metaApiErrorC copy = error;
  // The UTF-16 character U+00E4 comes out as the two UTF-8 bytes c3 a4, and the copied error still
  // carries the whole message.
  EXPECT_STREQ(copy.what(), "unknown commando:K\xc3\xa4se");
  EXPECT_THROW(throw metaApiErrorC("x"), std::runtime_error);
}

TEST_F(Reader, OwnedHandlersAreDeletedWithTheReaderOthersStay) {
  {
    metaReaderC reader;
    reader.registerHandler(new recHandlerC("A"));
    reader.registerHandler(new recHandlerC("B"));
    EXPECT_TRUE(reader.ownsHandlers());
  }
  EXPECT_EQ(g_handlersDeleted, 2);
  g_handlersDeleted = 0;
  // This handler lives on the stack and outlives the reader below. The reader is built with 0, so
  // it must leave the handler alone; deleting a stack object would be undefined behaviour.
  recHandlerC kept("A");
  {
    metaReaderC reader(0);
    reader.registerHandler(&kept);
  }
  EXPECT_EQ(g_handlersDeleted, 0);
}

TEST_F(Reader, LocationHookFiresOnlyWhenTheLocationChanges) {
  const metaTreePtrT root = parse("W {\n  A\n  B C\n  D\n}");
  spyReaderC reader;
  reader.execute(metaTreeGetFirstChild(root), nullptr);
  EXPECT_EQ(reader.locations, (std::vector<uint32_t>{2, 3, 4}));
  EXPECT_EQ(reader.getLastLocation(), 4u);
  // The last location carries over into the next walk; a node made in memory sits at 0.
  reader.execute(child(root, 3), nullptr);
  EXPECT_EQ(reader.locations.size(), 3u);
  const metaTreePtrT fresh = keep(metaTreeNewElementNode(mzComStringC("N")));
  // Location 0 differs from the remembered 4, so the hook fires even for a node that came from no
  // text.
  reader.checkLocation(fresh);
  EXPECT_EQ(reader.locations.back(), 0u);
  EXPECT_EQ(metaReaderC::getNodeLocation(child(root, 1)), 3u);
}

// ---- the traced form ---------------------------------------------------------------------------

struct logEntryS {
  int32_t level;
  std::string file;
  std::string text;
};

// Access to the log sink of the engine library through function pointers. They stay null when the
// library is not loaded.
struct EngineLog {
  int32_t (*read)(void (*)(void*, const mzLogEntryS*), void*) = nullptr;
  void (*clear)() = nullptr;
  int32_t (*setLevel)(int32_t*, int32_t) = nullptr;

  static EngineLog& get() {
    // Resolved once, on the first call, and kept for the rest of the process. The engine must be
    // loaded by then, since RTLD_NOLOAD only finds a library already present and a miss would be
    // remembered.
    static EngineLog log = [] {
      EngineLog s;
      void* engine = dlopen(KORV_TEST_ENGINE_DIR "/KorvCore.so", RTLD_NOW | RTLD_NOLOAD);
      if (!engine) return s;
      s.read = reinterpret_cast<decltype(s.read)>(dlsym(engine, "korvLogSinkRead"));
      s.clear = reinterpret_cast<decltype(s.clear)>(dlsym(engine, "korvLogSinkClear"));
      s.setLevel = reinterpret_cast<decltype(s.setLevel)>(dlsym(engine, "korvLogSetLevel"));
      return s;
    }();
    return log;
  }
  std::vector<logEntryS> entries() const {
    std::vector<logEntryS> out;
    // The sink takes a plain function pointer, so the lambda captures nothing and gets the result
    // vector through the context argument.
    read(
        [](void* context, const mzLogEntryS* e) {
          // Entries are told apart by the address of their level variable; those logged under
          // another one are dropped.
          if (e->levelVariable != &mzComLogLevel) return;
          // Copied by length, which also gives the text the terminator that c_str() below needs.
          const std::u16string text(e->text, size_t(e->textLength));
          static_cast<std::vector<logEntryS>*>(context)->push_back(
              {e->level, e->sourceFile, mzComStringC(text.c_str()).toStdString()});
        },
        &out);
    return out;
  }
};

class TracedReader : public Reader {
 protected:
  void SetUp() override {
    Reader::SetUp();
    // Has to come before the first EngineLog::get(), whose pointers are looked up just once.
    mzComLogAdmits(&mzComLogLevel, mzLOG_WARNING);  // binds the service, registers the unit
    ASSERT_TRUE(mzComLogServiceIsEngine());
    ASSERT_NE(EngineLog::get().read, nullptr);
  }
  void TearDown() override {
    // The level belongs to the process, not to the test, so it is turned off again to keep later
    // tests untraced.
    EngineLog::get().setLevel(&mzComLogLevel, mzLOG_NOTHING);
    Reader::TearDown();
  }
  // Clears the sink after the level is set, so that a test reads only what it logs from here on. A
  // failed assertion leaves this helper but does not end the calling test.
  void level(int32_t l) {
    ASSERT_EQ(EngineLog::get().setLevel(&mzComLogLevel, l), 0);
    EngineLog::get().clear();
  }
};

TEST_F(TracedReader, DispatchEntriesAtProgressLevel) {
  const metaTreePtrT root = parse("W {\n  PART\n  MATES\n}");
  level(mzLOG_PROGRESS);
  metaReaderC reader;
  reader.registerHandler(new recHandlerC("PART"));
  reader.execute(metaTreeGetFirstChild(root), nullptr);
  std::vector<std::string> texts;
  for (const logEntryS& e : EngineLog::get().entries()) {
    texts.push_back(e.text);
    EXPECT_EQ(e.level, mzLOG_PROGRESS);
    EXPECT_EQ(e.file, "libs/KorvMetaApi/metaread/reader");
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"ExeNode Start Name 'PART' at location 2",
                                             "ExeNode End Name 'PART' at location 2"}));
}

TEST_F(TracedReader, TracedWalkRunsEachHandlerOnceAndLogsEachLevelAnExceptionPasses) {
  const metaTreePtrT root = parse("ASSEMBLY { PART { FAIL } }");
  level(mzLOG_TRACE);
  spyReaderC reader;
  reader.registerHandler(new recHandlerC("ASSEMBLY", "", true));
  reader.registerHandler(new recHandlerC("PART", "", true));
  reader.registerHandler(new recHandlerC("FAIL", "", false, true));
  // The exception starts in the innermost handler, FAIL, and passes three exeNode and three
  // execute calls on its way out.
  EXPECT_THROW(reader.execute(root, nullptr), std::logic_error);
  // Each handler appears once, so the traced form does not run a node a second time.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"ASSEMBLY(PART)", "PART(FAIL)", "FAIL(null)"}));

  int frames = 0, execExceptions = 0, nodeExceptions = 0, ends = 0;
  for (const logEntryS& e : EngineLog::get().entries()) {
    EXPECT_EQ(e.file, "libs/KorvMetaApi/metaread/reader");
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    if (e.text.rfind("Enter Frame ", 0) == 0) ++frames;
    if (e.text == "Exception in execute(root,data)") {
      ++execExceptions;
      EXPECT_EQ(e.level, mzLOG_WARNING);
    }
    if (e.text == "Exception in exeNode(node,data,forceClass)") ++nodeExceptions;
    if (e.text.rfind("ExeNode End", 0) == 0) ++ends;
  }
  EXPECT_EQ(frames, 6);  // three execute and three exeNode levels
  EXPECT_EQ(execExceptions, 3);
  EXPECT_EQ(nodeExceptions, 3);
  // The end entry belongs to a normal return. Every level here is left by the exception, so none
  // is written.
  EXPECT_EQ(ends, 0);
}

}  // namespace
