#pragma once
// The add-in as the host makes and activates it, against a host of the test process and the engine
// of the build's install tree, with a menu description of the test's own.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "KorvCore/loader/proxytearoff.h"
#include "hostbridge.h"
#include "platform/inventor/core/hostobject.h"
#include "platform/inventor/model/uitree.h"
#include "platform/inventor/testing/host_fixture.h"

extern const hostClassS kHostClass_ApplicationAddInSite;

namespace addin_fixture {

namespace fs = std::filesystem;

inline const bool kEngineFolderSet = (setenv("BRELLIX", KORV_TEST_BRELLIX_DIR, 0), true);
// The add-in module installs the proxies' tear-offs when it loads (it links the loader whole); the
// test program does it here, so that the add-in's own proxies come back from the catalogue as
// themselves.
inline const bool kTearOffsInstalled = (proxySetTearOffFactory(&mzProxyCreateTearOff), true);

// A menu description of the test's own in a config folder of its own, with the global options
// `options` (the text of options.ini) when given.
class menuFolderC {
 public:
  explicit menuFolderC(const std::string& entries, const std::string& options = {}) {
    m_dir = fs::temp_directory_path() / ("korv_addin_menu_" + std::to_string(::getpid()));
    fs::create_directories(m_dir);
    for (const auto& f : fs::directory_iterator(fs::path(KORV_TEST_BRELLIX_DIR) / "config"))
      if (f.path().filename() != "menu.ini") fs::copy_file(f.path(), m_dir / f.path().filename());
    std::ofstream(m_dir / "menu.ini") << "[Menu]\nMenuName = KORVA\n\n" << entries;
    if (!options.empty()) std::ofstream(m_dir / "options.ini") << options;
    setenv("KORV_CONFIG_DIR", m_dir.c_str(), 1);
  }
  ~menuFolderC() {
    unsetenv("KORV_CONFIG_DIR");
    std::error_code ignored;
    fs::remove_all(m_dir, ignored);
  }

 private:
  fs::path m_dir;
};

// The add-in as the host makes it, activated with a site of the fixture's host.
class addinC {
 public:
  explicit addinC(hostFixtureC& fx) : m_fx(fx) {
    EXPECT_EQ(CComObject<CKorvAdeskinvAddin>::CreateInstance(&m_addin), S_OK);
    m_addin->AddRef();
  }
  ~addinC() {
    m_addin->Deactivate();
    m_addin->Release();
  }
  HRESULT activate() {
    auto site = hostRefT<hostObjectC>::adopt(new hostObjectC(kHostClass_ApplicationAddInSite, &m_fx.host()));
    return m_addin->Activate(static_cast<IDispatch*>(site.get()), VARIANT_TRUE);
  }
  CKorvAdeskinvAddin* operator->() const { return m_addin; }

 private:
  hostFixtureC& m_fx;
  CComObject<CKorvAdeskinvAddin>* m_addin = nullptr;
};

// The host's user-interface tree as text.
inline std::string uiTree(hostFixtureC& fx) {
  std::ostringstream out;
  hostWriteUiTree(fx.host(), out, false);
  return out.str();
}

inline size_t occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace addin_fixture
