#pragma once
// Surroundings of the build tools' tests against a host: the engine reachable for strings and the
// log, meta trees from their text form, the library's log entries.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "KorvCadComm/tests/commtest.h"
#include "ifaces/inventor/libs/geomcore/build3d.h"
#include "ifaces/inventor/libs/geomcore/builderror.h"
#include "KorvMetaApi/metaread/metatree.h"
#include "platform/inventor/testing/part_kit.h"

namespace hostTools {

inline void useEngine() {
  setenv("BRELLIX", KORV_TEST_BRELLIX_DIR, 1);
  setenv("BRELLIX_NOSTARTENV", "1", 1);
}

// A meta tree from its text form, released at the end of the scope.
class treeC {
 public:
  explicit treeC(const std::string& text) : m_node(metaTreeFromString(mzComStringC(text.c_str()))) {}
  ~treeC() { metaTreeReleaseNode(m_node); }
  treeC(const treeC&) = delete;
  treeC& operator=(const treeC&) = delete;
  metaTreePtrT node() const { return m_node; }

 private:
  metaTreePtrT m_node;
};

// The log entries that are not trace frames.
inline std::vector<std::u16string> entries(const commtest::LogCapture& log) {
  std::vector<std::u16string> out;
  for (const std::u16string& t : log.texts())
    if (t.rfind(u"Enter Frame", 0) != 0 && t.rfind(u"Leave Frame", 0) != 0) out.push_back(t);
  return out;
}
inline int countOf(const std::vector<std::u16string>& lines, const std::u16string& text) {
  int n = 0;
  for (const std::u16string& l : lines) n += l == text ? 1 : 0;
  return n;
}

// A build against a host: the engine (option service, callbacks) and a fresh host whose call log
// keeps a million calls, with a creation context attached to it.
class buildTestC : public commtest::CommTest {
 protected:
  void SetUp() override {
    CommTest::SetUp();
    useEngine();
    hostOptionsS options;
    options.callLogCapacity = 1u << 20;
    m_fx = std::make_unique<hostFixtureC>(options);
    m_context.application = m_fx->application();
  }
  void TearDown() override {
    m_context = invCreation3dS();
    m_fx.reset();
    CommTest::TearDown();
  }
  hostFixtureC& fx() { return *m_fx; }
  // The 3D build of a document given in text form: "built" when the run completed, else the text
  // of its error, or "host error <code>" for one the host raised.
  std::string outcome(const std::string& text) {
    treeC tree(text);
    try {
      build3d(tree.node(), m_context);
      return "built";
    } catch (const errorC& e) {
      return e.text().toStdString();
    } catch (const _com_error& e) {
      return "host error " + std::to_string(static_cast<uint32_t>(e.Error()));
    }
  }

  std::unique_ptr<hostFixtureC> m_fx;
  invCreation3dS m_context;
};

}  // namespace hostTools
