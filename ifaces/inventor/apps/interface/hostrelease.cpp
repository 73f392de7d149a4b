// The per-release unit: compiled once for every build of the add-in with KORV_HOST_RELEASE,
// KORV_POINTER_BITS and KORV_VARIANT_NAME set, it is all that differs between the builds.
#include "KorvCore/loader/mzbuildprofile.h"

#ifndef KORV_HOST_RELEASE
#error "KORV_HOST_RELEASE must name the host release of this build"
#endif
#ifndef KORV_VARIANT_NAME
#error "KORV_VARIANT_NAME must name the build's file name without extension"
#endif
#ifndef KORV_POINTER_BITS
#error "KORV_POINTER_BITS must be 32 or 64"
#endif

static_assert(KORV_HOST_RELEASE >= 2014 && KORV_HOST_RELEASE <= 2021, "unsupported host release");
static_assert(KORV_POINTER_BITS == 64 || (KORV_POINTER_BITS == 32 && KORV_HOST_RELEASE <= 2015),
              "32-bit builds exist for 2014 and 2015 only");
static_assert(KORV_POINTER_BITS == 8 * sizeof(void*), "pointer size does not match the build");

namespace {
// The host counts its major versions from 18 for release 2014.
constexpr int32_t kMajorVersion = KORV_HOST_RELEASE - 1996;

constexpr mzBuildProfileS kProfile{
    KORV_HOST_RELEASE,
    kMajorVersion,
    KORV_POINTER_BITS,
    KORV_POINTER_BITS == 64 ? u"$BRELLIX/bin/x86/64" : u"$BRELLIX/bin/x86/32",
    KORV_POINTER_BITS == 64 ? u"64" : u"32",
    KORV_HOST_RELEASE >= 2018,
    KORV_VARIANT_NAME,
    KORV_HOST_RELEASE >= 2018,  // face texts
};
}  // namespace

const mzBuildProfileS& mzBuildProfile() { return kProfile; }

// Lets a loader of the built library ask which release it was made for.
extern "C" __attribute__((visibility("default"))) const mzBuildProfileS* hostbridgeBuildProfile() {
  return &kProfile;
}
