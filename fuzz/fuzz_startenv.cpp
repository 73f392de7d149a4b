// The start environment reader: any start.env (sections, conditions, includes) is read, and every
// name it assigns expands the same way in each bracketed and percent form, in bounded time and size.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "KorvCore/loader/mzstartenv.h"
#include "fuzz_support.h"
#include "win/unicode.h"

namespace {

std::string g_dir;

void removeFolder() {
  std::error_code ec;
  std::filesystem::remove_all(g_dir, ec);
}

bool allNameChars(const std::u16string& name) {
  if (name.empty()) return false;
  for (char16_t c : name)
    if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || (c >= u'0' && c <= u'8'))) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  unsetenv("BRELLIX_NOSTARTENV");
  unsetenv("ENABLE_BASELOG");
  unsetenv("KORV_REGISTRY_FILE");
  setenv("USERDOMAIN", "CORP", 1);
  std::string dir = (std::filesystem::temp_directory_path() / "korv_fuzz_startenv_XXXXXX").string();
  if (!mkdtemp(dir.data())) abort();
  g_dir = dir;
  atexit(removeFolder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file = g_dir + "/start.env";
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) abort();
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  mzSysTables tables(korvUtf8ToUtf16(g_dir + "/module.so"));
  mzComMutexLockC guard(mzStartEnvMutex());
  tables.readStartEnv();
  // The first names read, from the tables only: the environment and registry sources are not the
  // reader's, and a run-away expansion costs up to its bounds each time.
  constexpr uint32_t kSources = mzVarSourceOverrides | mzVarSourceStartEnv | mzVarSourceSystem;
  int left = 16;
  for (const auto& [name, value] : tables.variables.entries()) {
    if (left-- == 0) break;
    const std::u16string braced = tables.expand(u"${" + name + u"}", kSources);
    KORV_FUZZ_CHECK(braced.size() <= 32767 || braced == u"${" + name + u"}", korvUtf16ToUtf8(name));
    if (allNameChars(name)) {
      // Every form resolves to the same value, or each stays as written.
      const bool unresolved = braced == u"${" + name + u"}";
      for (const std::u16string& form : {u"$(" + name + u")", u"%" + name + u"%"}) {
        const std::u16string result = tables.expand(form, kSources);
        KORV_FUZZ_CHECK(unresolved ? result == form : result == braced, korvUtf16ToUtf8(name));
      }
    }
    tables.expand(value, kSources);
  }
  return 0;
}
