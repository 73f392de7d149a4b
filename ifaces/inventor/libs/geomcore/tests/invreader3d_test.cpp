// The host's 3D reader: the watchdog's "ping" before every node, then the plain dispatch.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "KorvCore/loader/mzcombase.h"
#include "KorvCore/loader/mzcomdsp.h"
#include "KorvCore/loader/mzlasterror.h"
#include "KorvMetaApi/metaread/metatree.h"
#include "ifaces/inventor/libs/geomcore/invreader3d.h"

namespace {

// Shared log of the watchdog and the handlers, in call order, so that comparing one vector proves
// how pings and handler calls interleave. It is emptied before each test, and a test that runs
// several readers must empty it between them.
std::vector<std::string> g_events;

std::string nameOf(metaTreePtrT node) { return node ? metaTreeReadName(node).toStdString() : "null"; }

// Answers calls by name and records them; `status` is what every call returns.
class watchdogC : public mzComDispatchBaseC {
 public:
  explicit watchdogC(uint32_t status = 0) : m_status(status) {}
  uint32_t invokeByName(const mzComStringC& name, uint32_t flags, const mzComVariantArrayC& arguments,
                        mzComVariantC&, mzComPtrT<mzIException>&) override {
    // An entry is name, flags and argument count: a ping without arguments and with flags 1 reads
    // "ping/1/0".
    g_events.push_back(name.toStdString() + "/" + std::to_string(flags) + "/" + std::to_string(arguments.size()));
    return m_status;
  }

 private:
  uint32_t m_status;
};

class recHandlerC : public metaComC {
 public:
  explicit recHandlerC(const char* key, bool descend = false) : metaComC(mzComStringC(key)), m_descend(descend) {}
  // The content passed in is the node's first child, so ASM logs "ASM(PART)" and the childless
  // PART logs "PART(null)". With m_descend the children go back through the same reader, which is
  // how nested nodes get their own ping.
  void execute(metaReaderC* reader, metaTreePtrT content, void* data) override {
    g_events.push_back(m_key.toStdString() + "(" + nameOf(content) + ")");
    if (m_descend && content) reader->execute(content, data);
  }

 private:
  bool m_descend;
};

class InvReader3d : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("BRELLIX", KORV_TEST_BRELLIX_DIR, 1);
    setenv("BRELLIX_NOSTARTENV", "1", 1);
    g_events.clear();
    m_root = metaTreeFromString(mzComStringC("W { ASM { PART } SKIP }"));
    ASSERT_NE(m_root, nullptr);
  }
  void TearDown() override { metaTreeReleaseNode(m_root); }
  metaTreePtrT chain() const { return metaTreeGetFirstChild(m_root); }

  metaTreePtrT m_root = nullptr;
};

TEST_F(InvReader3d, PingsTheWatchdogBeforeEveryNodeAlsoThoseHandlersReach) {
  mzComObjPtrT<watchdogC> dog(new watchdogC);
  invReaderDataS build{mzIDispatchC(dog->dispatchInterface())};
  invReader3dC reader;
  EXPECT_TRUE(reader.ownsHandlers());
  EXPECT_EQ(reader.getBuildData(), nullptr);
  reader.setBuildData(&build);
  // The reader reports that it owns its handlers, so the test hands over the new objects and
  // deletes none.
  reader.registerHandler(new recHandlerC("ASM", true));
  reader.registerHandler(new recHandlerC("PART"));
  reader.execute(chain(), nullptr);
  // The third ping belongs to SKIP, the sibling of ASM: a node without a handler is pinged too,
  // but adds no entry of its own.
  EXPECT_EQ(g_events, (std::vector<std::string>{"ping/1/0", "ASM(PART)", "ping/1/0", "PART(null)", "ping/1/0"}));
}

TEST_F(InvReader3d, WithoutWatchdogOrBuildDataItOnlyDispatches) {
  invReaderDataS empty;
  // The cast gives both list elements the same pointer type, which the range-for needs to deduce
  // its list.
  for (invReaderDataS* build : {static_cast<invReaderDataS*>(nullptr), &empty}) {
    g_events.clear();
    invReader3dC reader;
    reader.setBuildData(build);
    reader.registerHandler(new recHandlerC("ASM"));
    // Drops any error left from earlier calls, so the check below sees only what this pass sets.
    mzComLastErrorStore().get().release();
    reader.execute(chain(), nullptr);
    EXPECT_EQ(g_events, (std::vector<std::string>{"ASM(PART)"}));
    EXPECT_FALSE(mzComGetLastError()) << "an empty watchdog is not an error";
  }
}

TEST_F(InvReader3d, FailingPingDoesNotStopTheBuildAndErrorsStillPropagate) {
  mzComObjPtrT<watchdogC> dog(new watchdogC(7));
  invReaderDataS build{mzIDispatchC(dog->dispatchInterface())};
  invReader3dC reader;
  reader.setBuildData(&build);
  reader.registerHandler(new recHandlerC("ASM"));
  reader.execute(chain(), nullptr);
  EXPECT_EQ(reader.lastPingStatus(), 7u);
  EXPECT_EQ(g_events, (std::vector<std::string>{"ping/1/0", "ASM(PART)", "ping/1/0"}));
  // SKIP has no handler. The execute call above passed over it, while exeNode called with 1
  // throws.
  EXPECT_THROW(reader.exeNode(metaTreeGetNextSibling(chain()), nullptr, 1), metaApiErrorC);
}

}  // namespace
