// The geometry-less kernel: features are the model's records; nothing is computed.
#include "platform/inventor/kernel/kernel.h"

namespace {

// No parameter mentions `T`, so it cannot be deduced and each caller names its value type. The
// template keeps status and message the same for all answers that carry a value.
template <class T>
hostResultT<T> notImplemented() {
  return hostResultT<T>::failure(hostStatusE::notImplemented, "this host has no geometry kernel");
}

// Answers from the part's feature records alone and holds no results of its own. Three kinds of
// answer come out: what the records tell (health, recorded threads), `deleted` for a feature id
// the part does not have, and `notImplemented` for whatever needs a solid. Callers can therefore
// run their feature logic against it and find out about geometry from the status, or beforehand
// from `hasGeometry`.
class nullKernelC final : public hostKernelC {
 public:
  explicit nullKernelC(const hostPartModelC& part) : m_part(part) {}

  bool hasGeometry() const noexcept override { return false; }

  // Succeeds because there is nothing to compute; a failure here would read as a broken model.
  hostStatusT evaluate() override { return hostOk(); }
  // Constant, so a change of the part cannot be noticed by comparing revisions.
  uint32_t revision() override { return 0; }
  // A null state is enough, as this kernel keeps nothing besides its reference to the part. Going
  // back in time is done by restoring the part itself, and `restore` has nothing to add.
  hostKernelStateT snapshot() const override { return nullptr; }
  void restore(const hostKernelStateT&) override {}

  hostStatusT checkNewFeature(hostIdT) override { return hostOk(); }
  // An id the part does not know and a live feature both give `hostHealthUnknown`, so this cannot
  // tell whether a feature exists; `featureFaces` can. Only suppression is certain without
  // geometry.
  int32_t featureHealth(hostIdT feature) override {
    const hostFeatureS* f = m_part.feature(feature);
    if (!f) return hostHealthUnknown;
    return f->suppressed ? hostHealthSuppressed : hostHealthUnknown;
  }
  hostResultT<std::vector<hostFaceH>> featureFaces(hostIdT feature) override {
    // The id is checked first, so that a feature that is gone reads as `deleted` and is not
    // mistaken for one whose faces merely cannot be computed.
    if (!m_part.feature(feature)) return hostResultT<std::vector<hostFaceH>>::failure(hostStatusE::deleted);
    return notImplemented<std::vector<hostFaceH>>();
  }
  hostResultT<hostBoxS> featureRangeBox(hostIdT feature) override {
    if (!m_part.feature(feature)) return hostResultT<hostBoxS>::failure(hostStatusE::deleted);
    return notImplemented<hostBoxS>();
  }
  hostResultT<std::vector<hostFaceH>> facePatternCopies(uint32_t) override {
    return notImplemented<std::vector<hostFaceH>>();
  }

  hostResultT<std::vector<hostBodyH>> bodies() override { return notImplemented<std::vector<hostBodyH>>(); }
  hostResultT<std::vector<hostFaceH>> bodyFaces(hostBodyH) override { return notImplemented<std::vector<hostFaceH>>(); }
  hostResultT<std::vector<hostEdgeH>> bodyEdges(hostBodyH) override { return notImplemented<std::vector<hostEdgeH>>(); }
  hostResultT<hostBoxS> bodyRangeBox(hostBodyH) override { return notImplemented<hostBoxS>(); }
  // The return type has no room for a status, so "cannot be found" is the empty handle, whatever
  // handle is passed.
  hostFaceH resolve(hostFaceH) override { return {}; }
  hostEdgeH resolve(hostEdgeH) override { return {}; }
  hostResultT<hostBodyH> faceBody(hostFaceH) override { return notImplemented<hostBodyH>(); }
  hostResultT<hostIdT> faceFeature(hostFaceH) override { return notImplemented<hostIdT>(); }
  hostResultT<std::vector<hostEdgeH>> faceEdges(hostFaceH) override { return notImplemented<std::vector<hostEdgeH>>(); }
  hostResultT<std::vector<hostFaceH>> edgeFaces(hostEdgeH) override { return notImplemented<std::vector<hostFaceH>>(); }

  hostResultT<int32_t> faceSurfaceType(hostFaceH) override { return notImplemented<int32_t>(); }
  hostResultT<hostSurfaceS> faceGeometry(hostFaceH) override { return notImplemented<hostSurfaceS>(); }
  hostResultT<hostBox2dS> faceParamRange(hostFaceH) override { return notImplemented<hostBox2dS>(); }
  hostResultT<hostBoxS> faceRangeBox(hostFaceH) override { return notImplemented<hostBoxS>(); }
  hostResultT<double> faceArea(hostFaceH) override { return notImplemented<double>(); }
  hostResultT<std::vector<bool>> faceParamsOnFace(hostFaceH, const std::vector<hostVec2>&) override {
    return notImplemented<std::vector<bool>>();
  }
  hostResultT<std::vector<hostVec3>> facePointsAtParams(hostFaceH, const std::vector<hostVec2>&) override {
    return notImplemented<std::vector<hostVec3>>();
  }
  hostResultT<std::vector<hostVec3>> faceNormalsAtParams(hostFaceH, const std::vector<hostVec2>&) override {
    return notImplemented<std::vector<hostVec3>>();
  }
  hostResultT<std::vector<hostVec2>> faceParamsAtPoints(hostFaceH, const std::vector<hostVec3>&) override {
    return notImplemented<std::vector<hostVec2>>();
  }
  hostResultT<hostVec3> facePointOnFace(hostFaceH) override { return notImplemented<hostVec3>(); }
  hostResultT<hostVec3> faceClosestPoint(hostFaceH, const hostVec3&) override { return notImplemented<hostVec3>(); }
  hostResultT<hostFacetsS> faceFacets(hostFaceH, double) override { return notImplemented<hostFacetsS>(); }

  hostResultT<int32_t> edgeCurveType(hostEdgeH) override { return notImplemented<int32_t>(); }
  hostResultT<hostCurveS> edgeGeometry(hostEdgeH) override { return notImplemented<hostCurveS>(); }
  hostResultT<std::vector<hostVec3>> edgeEndPoints(hostEdgeH) override { return notImplemented<std::vector<hostVec3>>(); }
  hostResultT<hostVec2> edgeParamExtents(hostEdgeH) override { return notImplemented<hostVec2>(); }
  hostResultT<std::vector<double>> edgeParamsAtPoints(hostEdgeH, const std::vector<hostVec3>&) override {
    return notImplemented<std::vector<double>>();
  }
  hostResultT<std::vector<hostVec3>> edgePointsAtParams(hostEdgeH, const std::vector<double>&) override {
    return notImplemented<std::vector<hostVec3>>();
  }
  hostResultT<hostVec3> edgePointOnEdge(hostEdgeH) override { return notImplemented<hostVec3>(); }
  hostResultT<hostVec3> edgeClosestPoint(hostEdgeH, const hostVec3&) override { return notImplemented<hostVec3>(); }
  hostResultT<hostBoxS> edgeRangeBox(hostEdgeH) override { return notImplemented<hostBoxS>(); }

  hostResultT<std::vector<hostRayHitS>> findUsingRay(const hostVec3&, const hostVec3&, double, bool) override {
    return notImplemented<std::vector<hostRayHitS>>();
  }
  hostResultT<hostDistanceS> minimumDistance(const hostGeomRefS&, const hostGeomRefS&, int32_t, int32_t) override {
    return notImplemented<hostDistanceS>();
  }
  hostResultT<hostMassS> massProperties(double) override { return notImplemented<hostMassS>(); }
  hostResultT<hostSolidSummaryS> summary() override { return notImplemented<hostSolidSummaryS>(); }
  hostResultT<hostBoxS> rangeBox() override { return notImplemented<hostBoxS>(); }

  // Threads as recorded: one per point of a tapped hole (no face), one per cosmetic thread.
  hostResultT<std::vector<hostFaceThreadS>> faceThreads() override {
    // Unlike the other lists this one succeeds, and it may be empty: threads are read from the
    // records and need no solid.
    std::vector<hostFaceThreadS> out;
    for (const auto& f : m_part.featureRecords()) {
      // The thread is optional and dereferenced below, so features without one must be skipped
      // here.
      if (f->suppressed || !f->thread) continue;
      // A tapped hole with three points gives three entries with the same feature id and thread,
      // each with an empty face; one without points gives none.
      if (f->kind == hostFeatureKindE::hole)
        for (size_t i = 0; i < f->holePoints.size(); ++i) out.push_back({{}, f->id, *f->thread});
      // The face key is the one recorded with the feature, paired with 0, the number `revision`
      // answers. It is not checked against any body.
      if (f->kind == hostFeatureKindE::thread) out.push_back({{f->threadFace, 0}, f->id, *f->thread});
    }
    return hostResultT<std::vector<hostFaceThreadS>>::success(std::move(out));
  }

  // Fails before touching the path, so no file is created and an existing one stays as it was.
  hostStatusT writeStep(const std::string&, const hostStepLookS&) override {
    return hostFail(hostStatusE::notImplemented, "this host has no geometry kernel");
  }
  hostResultT<hostSolidSummaryS> readStepSummary(const std::string&) override {
    return notImplemented<hostSolidSummaryS>();
  }

 private:
  // A reference, not a copy: the part must outlive the kernel, and edits to it show in the next
  // call without `evaluate`.
  const hostPartModelC& m_part;
};

}  // namespace

// The class is local to this file, so this is how a host gets one. The caller owns the kernel but
// must keep `part` alive for as long.
std::unique_ptr<hostKernelC> hostMakeNullKernel(const hostPartModelC& part) {
  return std::make_unique<nullKernelC>(part);
}
