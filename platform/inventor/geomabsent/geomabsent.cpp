// What a host built without the geometry library links in its place: part documents get the
// geometry-less kernel, and every solid outside a part (exchange files, transient bodies) fails
// with "not implemented".
#include "platform/inventor/kernel/shapes.h"

namespace {
constexpr const char* kNoGeometry = "this host has no geometry kernel";
}

std::unique_ptr<hostKernelC> hostMakeOcctKernel(const hostPartModelC& part) { return hostMakeNullKernel(part); }

hostResultT<std::vector<hostShapeT>> hostReadShapes(const std::string& path) {
  return hostResultT<std::vector<hostShapeT>>::failure(hostStatusE::notImplemented,
                                                       "cannot read " + path + ": " + kNoGeometry);
}

hostResultT<hostShapeT> hostTransformShape(const hostShapeT&, const hostMatrixT&) {
  return hostResultT<hostShapeT>::failure(hostStatusE::notImplemented, kNoGeometry);
}

hostResultT<hostSolidSummaryS> hostShapeSummary(const hostShapeT&) {
  return hostResultT<hostSolidSummaryS>::failure(hostStatusE::notImplemented, kNoGeometry);
}

hostStatusT hostWriteShapes(const std::vector<hostShapeT>&, const std::string&, hostShapeFormatE) {
  return hostFail(hostStatusE::notImplemented, kNoGeometry);
}

hostStatusT hostWriteStepAssembly(const std::string&, const std::vector<hostStepPartS>&, const std::string&) {
  return hostFail(hostStatusE::notImplemented, kNoGeometry);
}
