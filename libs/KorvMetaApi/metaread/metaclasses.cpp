#include "KorvMetaApi/metaread/metaclasses.h"

#include <cstring>

// The registrations themselves sit next to each model class (META_REGISTER_HELPER in the class's
// source file), so that each class arrives with its own.

mzComStringC metaClassKeyName(const char* className) {
  if (!className) return mzComStringC();
  const char* key = metaClassKeyTextOrNull(className);
  return key ? mzComStringC(key, -1) : mzComStringC();
}

const char* metaClassOfKey(const char* key) {
  if (!key) return nullptr;
  for (const metaClassKeyS& row : kMetaClassKeys)
    if (std::strcmp(row.key, key) == 0) return row.className;
  return nullptr;
}

int32_t metaClassRegistrationCount(const char* interfaceName) {
  if (!interfaceName) return 0;
  int32_t count = 0;
  for (const metaClassRegistrationS& row : kMetaClassRegistrations)
    if (std::strcmp(row.interfaceName, interfaceName) == 0) ++count;
  return count;
}
