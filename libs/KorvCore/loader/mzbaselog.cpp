#include "KorvCore/loader/mzprocess.h"

// Placeholder until the base log is written: nothing is logged.
bool mzBaseLogEnabled() { return false; }
void baselog_message(const char16_t*) {}
void baselog_singleton_changed(const char*, const void*, int32_t, int) {}
void baselog_global_cleanup(const char16_t*) {}
std::string mzTypeDisplayName(const std::type_info& type) { return type.name(); }
