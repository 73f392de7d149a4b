// Linked into the test programs of the sanitizer builds: UndefinedBehaviorSanitizer reads the
// project's suppressions (ubsan-vptr.supp) without the caller setting UBSAN_OPTIONS. Exported, so
// that the sanitizer's run-time library finds it despite the hidden default visibility.
extern "C" __attribute__((visibility("default"), used)) const char* __ubsan_default_options() {
  return "suppressions=" KORV_UBSAN_SUPPRESSIONS;
}
