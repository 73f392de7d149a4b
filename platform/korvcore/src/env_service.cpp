// The environment service: objects naming one variable of the live process environment.
#include "korvcore/env_service.h"

#include <cstdlib>
#include <mutex>
#include <string>

#include "service_support.h"

struct mzEnvObjS {
  std::string name;  // UTF-8
};

using namespace korv::services;

namespace {

int32_t serviceQuery(const mzEngineIIDS*, void**) { return 1; }
int32_t serviceCount() { return 1; }

bool validName(const std::u16string& name) {
  return !name.empty() && name.find(u'=') == std::u16string::npos && name.find(u'\0') == std::u16string::npos;
}

int32_t create(const mzComStringC* name, mzEnvH* out) {
  return guarded([&] {
    if (!out) return 1;
    const std::u16string n = readText(name);
    if (!validName(n)) return 1;
    *out = new mzEnvObjS{toUtf8(n)};
    return 0;
  });
}

int32_t destroy(mzEnvH h) {
  delete h;
  return 0;
}

int32_t assign(mzEnvH h, const mzComStringC* value) {
  return guarded([&] {
    if (!h) return 1;
    std::lock_guard<std::mutex> lock(environmentMutex());
    if (!value) return ::unsetenv(h->name.c_str()) == 0 ? 0 : 1;
    const std::u16string v = readText(value);
    if (v.find(u'\0') != std::u16string::npos) return 1;
    return ::setenv(h->name.c_str(), toUtf8(v).c_str(), 1) == 0 ? 0 : 1;
  });
}

int32_t isSet(mzEnvH h, bool ignoreCase, int32_t minLength, uint8_t* out) {
  return guarded([&] {
    if (!out) return 1;
    std::optional<std::string> v;
    if (h) {
      std::lock_guard<std::mutex> lock(environmentMutex());
      v = environmentValueLocked(h->name, ignoreCase);
    }
    return putByte(out, v && int64_t(fromUtf8(*v).size()) >= int64_t(minLength));
  });
}

int32_t value(mzEnvH h, bool ignoreCase, mzComStringC* out) {
  return guarded([&] {
    if (!out) return 1;
    std::optional<std::string> v;
    if (h) {
      std::lock_guard<std::mutex> lock(environmentMutex());
      v = environmentValueLocked(h->name, ignoreCase);
    }
    if (!writeText(out, v ? fromUtf8(*v) : std::u16string())) return 1;
    return v ? 0 : 1;
  });
}

const mzEnvServiceS kService = {serviceQuery, serviceCount, serviceCount, create, destroy, assign, isSet, value};

}  // namespace

KORV_ENGINE_EXPORT void getEnvService(const mzEnvServiceS** out) {
  if (out) *out = &kService;
}
