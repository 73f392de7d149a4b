#pragma once
// Threads of the catalogue as host threads: thread data matching (configured thread groups turn a
// thread description into a host thread table, designation and class) and the thread builder that
// makes cosmetic thread features on the faces of a built feature and the tap information of a
// tapped hole.
#include <cstdint>
#include <string>

#include "KorvCore/loader/mzstring.h"
#include "KorvMetaApi/metaread/pagemem.h"
#include "KorvMetaApi/model3d/m3dannotation.h"
#include "KorvMetaApi/modelexchange/mcreaopts.h"
#include "ifaces/inventor/libs/geomcore/builderror.h"
#include "inventor/wrappers.h"

// The geometry found for one thread, handed from the search to the creation.
struct threadFeatureDataS {
  inventor::EdgePtr startEdge;
  inventor::FacePtr face;
  inventor::EdgePtr endEdge;
  double featureLength = 0.0;    // between the feature-diameter start and end points
  double threadLength = 0.0;     // the annotation's thread length
  double availableLength = 0.0;  // between start and end edge, measured by the ray search
  inventor::UnitVectorPtr axis;
  int32_t conic = -1;            // 1 conical, 0 cylindrical
  VARIANT_BOOL hand = VARIANT_FALSE;  // right-handed
};

// Value v rounded half away from zero to `digits` decimal places.
double roundToDigits(double value, int digits);

// The thread builder for one feature: the creation-option settings of the build and the host
// application.
class invThreadFeatureC {
 public:
  invThreadFeatureC(const inventor::ApplicationPtr& app, const mDocumentCreationOptionSettingsC& settings);

  // One thread feature for each annotation of the set on the faces of the built feature; each is
  // appended to `created`. The count of `created`.
  int32_t buildNativeThread(m3dAnnotationSetThreadC& set, const double& scale, const inventor::PartFeaturePtr& feature,
                            const inventor::PartDocumentPtr& document, pageMemC<inventor::PartFeaturePtr>& created);
  // The thread feature for the geometry found; null when the thread data or the host refuse it.
  inventor::PartFeaturePtr createNativeThread(double& featureDiameter, double& threadDiameter, int32_t& internal,
                                                const double& unused, mzComStringC& standardName,
                                                mzComStringC& description, mzComStringC& type, double& pitch,
                                                const int32_t& direction, threadFeatureDataS& data,
                                                const inventor::ThreadFeaturesPtr& threads);
  // The tap information of a tapped hole from the set's first annotation; null after a warning
  // when the thread is not supported.
  inventor::HoleTapInfoPtr createTappedHoleInfo(const inventor::HoleFeaturesPtr& holes, const double& scale,
                                                m3dAnnotationSetThreadC& set, double extraDepth);

  // ---- thread data matching
  inventor::ThreadInfoPtr getThreadData(mzComStringC& standardName, mzComStringC& description, mzComStringC& type,
                                        double& pitch, double diameter, const int32_t& internal, _bstr_t& designation,
                                        _bstr_t& threadClass, mzComStringC& tableName, const threadFeatureDataS& data);
  mzComStringC getNameRule(const mzComStringC& group, int32_t internal);
  mzComStringC getThreadTables(const mzComStringC& group, int32_t internal, const threadFeatureDataS& data);
  mzComStringC lookupDesignation(const mzComStringC& mapName, const mzComStringC& key);
  void applyNameRuleFormat(mzComStringC& rule, const mzComStringC& variable, double value);

  // The designation of a description for a group, before the host is asked: name rule, maps,
  // rounding, decimal marks.
  mzComStringC transformDesignation(const mzComStringC& group, const mzComStringC& pattern,
                                    const mzComStringC& description, double diameter, double pitch, int32_t internal);
  // True when the table list of the last lookup came from a named thread table setting.
  bool tablesFromNamedSetting() const { return m_namedTables; }

 private:
  mzComStringC setting(const mzComStringC& key);
  bool findFacesAtPoint(const inventor::PartFeaturePtr& feature, threadFeatureDataS& data,
                        const vectorC3d<double>& start, const vectorC3d<double>& end);
  int pickEdgesOnFace(const inventor::FacePtr& face, threadFeatureDataS& data, const vectorC3d<double>& start);
  bool raySearch(const inventor::PartComponentDefinitionPtr& definition, const inventor::PartFeaturePtr& feature,
                 threadFeatureDataS& data,
                 const vectorC3d<double>& start, const vectorC3d<double>& end, double threadDiameter);
  void considerCandidateEdge(const inventor::EdgePtr& edge, const vectorC3d<double>& point, double threadDiameter,
                             double& best, inventor::EdgePtr& candidate);

  inventor::ApplicationPtr m_app;
  mDocumentCreationOptionSettingsC m_settings;
  bool m_namedTables = false;
};
