// Thread data matching and the thread builder: thread features on the faces of a built feature and
// the tap information of tapped holes.
#include "ifaces/inventor/libs/geomcore/invthread.h"

#include <cmath>
#include <cstdio>
#include <regex>
#include <string>

#include "KorvCadComm/korvcadcomm.h"
#include "KorvCadComm/xchgcallbacks.h"
#include "KorvCore/loader/mzlog.h"
#include "KorvMetaApi/metaread/metaleaf.h"
#include "KorvMetaApi/model3d/m3dthreadspec.h"
#include "ifaces/inventor/libs/geomcore/invtools.h"
#include "ifaces/inventor/libs/geomcore/invtools_values.h"

using namespace inventor;
using namespace invtoolsValues;

namespace {

constexpr int32_t kSurfaceCylinder = 5891;
constexpr int32_t kSurfaceCone = 5892;  // the cone's own code (5893 is the sphere)
constexpr int32_t kCurveCircle = 5124;
constexpr int32_t kCurveCircularArc = 5128;
constexpr int32_t kTypeSurfaceBody = 0x04002D30;
constexpr int32_t kTypeEdge = 0x04002C30;
constexpr double kRayRadius = 0.1;
// The longest text one formatted placeholder may give.
constexpr int kMaxPlaceholderText = 55;

void trace(const mzComStringC& text) { MZ_LOG(mzComLogLevel, mzLOG_TRACE, text.toStdString().c_str()); }

void warnThread(const mzComStringC& message) {
  KorvCadXchg::displayCreationWarningI(KorvCadXchg::warnMinor, mzComStringC("Thread creation"), message,
                                       KorvCadComm::getContextName(), __FILE__, __func__, __LINE__);
}

mzComStringC designationSuffix(const mzComStringC& designation) {
  return " (Transformed string is '" + designation + "')";
}

bool isCircular(int32_t curveType) { return curveType == kCurveCircle || curveType == kCurveCircularArc; }

// The value's text as the COM conversion gives it, with "." as the decimal mark.
mzComStringC valueText(double value) {
  mzComStringC text(static_cast<_bstr_t>(_variant_t(value)));
  return text.replace(",", ".");
}

// One printf conversion for a double: flags, width, precision and one of e E f F g G, nothing
// else (no length modifier, no "*", no other conversion). Width and precision are bounded so that
// the text fits the placeholder.
bool isDoubleConversion(const std::string& conversion) {
  // The "0" flag and a width can stand together: "%05.1f" has width 5 and precision 1. "%s", "%ld"
  // and "%*f" do not match, because snprintf would then read an argument of another type or one
  // that is not passed. "%60f" matches the form but fails the width limit below.
  static const std::regex form("%[-+ 0#]*([0-9]{0,2})(\\.([0-9]{1,2}))?[eEfFgG]");
  std::smatch m;
  if (!std::regex_match(conversion, m, form)) return false;
  const int width = m[1].length() ? std::stoi(m[1].str()) : 0;
  const int precision = m[3].length() ? std::stoi(m[3].str()) : 0;
  return width <= kMaxPlaceholderText && precision <= 30;
}

mzComStringC annotationText(m3dAnnotationThreadC& a, const char* key) {
  int32_t found = 0;
  return metaObjStrC(a.getOrCreateChild(key), 0).get(found);
}
double annotationDouble(m3dAnnotationThreadC& a, const char* key) {
  return metaObjDoubleC(a.getOrCreateChild(key), 0).get();
}

// The values of one thread annotation.
struct annotationValuesS {
  mzComStringC standardName, description, type;
  double unitBase = 0, pitch = 0, diameter = 0, featureDiameter = 0, length = 0;
  int32_t direction = 0;
  vectorC3d<double> axis, diaStart, diaEnd, featStart, featEnd;
  double factor = 0;
  int32_t internal = 0, conic = 0;
  double featureLength = 0;
};

// Reads the annotation; false (nothing to build) when its design unit base is not a positive
// number, since the factor would be infinite.
bool readAnnotation(m3dAnnotationThreadC& a, double scale, annotationValuesS& v) {
  // The texts are read before anything can fail, so the caller can name the thread in its warning
  // even when false is returned.
  v.standardName = annotationText(a, "THSTDNAME");
  v.description = annotationText(a, "THDESC");
  v.type = annotationText(a, "THTYPE");
  v.unitBase = annotationDouble(a, "DESIGNUNITBASE");
  m3dAnnotationThreadSpecificationC threadSpec = a.getThreadSpecification();
  v.pitch = threadSpec.getPitch();
  v.diameter = threadSpec.getDiameter();
  v.featureDiameter = threadSpec.getFeatureDiameter();
  v.length = threadSpec.getLength();
  v.direction = metaObjIntC(threadSpec.getOrCreateChild("THDIR"), 0).get();
  v.axis = threadSpec.getAxisDirection();
  v.diaStart = threadSpec.getDiameterStartPoint();
  v.diaEnd = threadSpec.getDiameterEndPoint();
  v.featStart = threadSpec.getFeatureDiameterStartPoint();
  v.featEnd = threadSpec.getFeatureDiameterEndPoint();
  // The thread is internal when its diameter exceeds that of the feature carrying it: a hole of
  // 8.5 with thread diameter 10 is internal, a shaft of 10 with thread diameter 8.5 is external.
  // Equal diameters count as external.
  v.internal = v.diameter > v.featureDiameter ? 1 : 0;
  // On a cylinder the line between the two diameter points runs parallel to the axis, so the
  // cosine between them is 1. A taper of 1:16 on the diameter tilts the line by about 1.79
  // degrees, cosine 0.9995, which is below the limit and so conic. The test needs an axis of unit
  // length, since only the line's length is divided out.
  const vectorC3d<double> d = v.diaEnd - v.diaStart;
  const double dl = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // Coinciding diameter points give no direction: the thread is taken as cylindrical.
  v.conic = dl > 0 && std::fabs((d.x * v.axis.x + d.y * v.axis.y + d.z * v.axis.z) / dl) <= 0.999999 ? 1 : 0;
  const vectorC3d<double> f = v.featEnd - v.featStart;
  v.featureLength = std::sqrt(f.x * f.x + f.y * f.y + f.z * f.z);
  // Written as a negated comparison so that NaN is refused too; an infinite base is caught
  // separately because it would make the factor 0.
  if (!(v.unitBase > 0) || !std::isfinite(v.unitBase)) return false;
  // The callers apply the factor to the diameters and the pitch, which go into the designation.
  // Points and lengths stay unscaled, because they are compared with host geometry.
  v.factor = scale / v.unitBase;
  return true;
}

vectorC3d<double> pointOfEdge(const EdgePtr& e) { return vec3Of(e.PointOnEdge()); }
double dot3(const vectorC3d<double>& a, const vectorC3d<double>& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace

double roundToDigits(double value, int digits) {
  const double scale = digits == 2 ? 100.0 : std::pow(10.0, digits);
  double integer = 0;
  const double fraction = std::modf(value * scale, &integer);
  // Halves round away from zero: 0.125 with 2 digits gives 12.5, then 13, then 0.13, and -0.125
  // gives -0.13. When the integer part is 0 its sign says nothing, so the sign of the value
  // decides: -0.006 gives -0.6, then -1, then -0.01.
  if (std::fabs(fraction) >= 0.5) integer += integer < 0 || (integer == 0 && value < 0) ? -1 : 1;
  return integer / scale;
}

invThreadFeatureC::invThreadFeatureC(const ApplicationPtr& app, const mDocumentCreationOptionSettingsC& settings)
    : m_app(app), m_settings(settings) {}

mzComStringC invThreadFeatureC::setting(const mzComStringC& key) {
  mDocumentCreationOptionSettingC s = m_settings.getSetting(key, false);
  // A setting that does not exist reads as empty text, so the callers' isEmpty tests treat it just
  // like one set to nothing.
  if (!s.getNode()) return mzComStringC();
  return s.getValue();
}

// ---- thread data matching

mzComStringC invThreadFeatureC::getNameRule(const mzComStringC& group, int32_t internal) {
  // The rule for the whole group wins; the ones for inner and outer threads are asked only when it
  // is empty. An empty result means that the description itself becomes the designation.
  mzComStringC rule = setting("threadgroupname_" + group);
  if (rule.isEmpty())
    rule = setting((internal ? "ThreadGroupNameForInnerThread_" : "ThreadGroupNameForOuterThread_") + group);
  return rule;
}

mzComStringC invThreadFeatureC::getThreadTables(const mzComStringC& group, int32_t internal,
                                                const threadFeatureDataS& data) {
  // The most general setting wins: one table list for the group, then the conic pair, then the
  // inner and outer pair. A pair counts only when both of its settings are filled, so a group with
  // only the conic list set falls through to the next pair. With none complete the error leaves
  // getThreadData, and later groups are not tried.
  const mzComStringC all = setting("ThreadGroupTable_" + group);
  if (!all.isEmpty()) return all;
  const mzComStringC conic = setting("ThreadGroupTableForConic_" + group);
  const mzComStringC notConic = setting("ThreadGroupTableForNotConic_" + group);
  if (!conic.isEmpty() && !notConic.isEmpty()) return data.conic ? conic : notConic;
  const mzComStringC inner = setting("ThreadGroupTableForInnerThread_" + group);
  const mzComStringC outer = setting("ThreadGroupTableForOuterThread_" + group);
  if (!inner.isEmpty() && !outer.isEmpty()) return internal ? inner : outer;
  throw errorC("ThreadGroupTable of group " + group + " is not set correctly");
}

mzComStringC invThreadFeatureC::lookupDesignation(const mzComStringC& mapName, const mzComStringC& key) {
  mzComStringC map = setting(mapName);
  bool keyIsNumber = false;
  const double keyValue = key.toDouble(&keyIsNumber);
  // The map is a list of "key,designation" entries separated by ";". With "6,M6x1;8,M8" the key
  // "6.0" equals 6 as a number and yields "M6x1". takeToken shortens the local copy until it is
  // empty, and the first entry that fits wins.
  while (!map.isEmpty()) {
    const mzComStringC entry = map.takeToken(";");
    const int comma = entry.indexOf(",");
    const mzComStringC first = (comma < 0 ? entry : entry.left(comma)).trimmed();
    const mzComStringC rest = comma < 0 ? mzComStringC() : entry.mid(comma + 1);
    // Numbers compare as numbers; a text that is no number only matches the same text (a text
    // read as a number would be 0 and match any other text).
    bool firstIsNumber = false;
    const double firstValue = first.toDouble(&firstIsNumber);
    const bool same = keyIsNumber && firstIsNumber ? std::fabs(firstValue - keyValue) < 1e-8
                                                   : !keyIsNumber && !firstIsNumber && first == key;
    if (same) return rest;
    // A key that is already the designation side of an entry is accepted and returned unchanged,
    // so "M8" with the map above gives "M8".
    if (rest.trimmed() == key) return key;
  }
  throw errorC("The key \"" + key + "\" could not be found in the Designationmap " + mapName);
}

void invThreadFeatureC::applyNameRuleFormat(mzComStringC& rule, const mzComStringC& variable, double value) {
  const mzComStringC text = valueText(value);
  const mzComStringC original = rule;
  const auto syntaxError = [&original]() {
    return errorC("Formatstring in namerule " + original + " has a syntax error");
  };
  int p = rule.indexOf(variable);
  // Two placeholder forms are replaced. "M%dia" with 10 takes the value's plain text and gives
  // "M10". "M%.1fdia" has a conversion between the percent sign and the name and gives "M10.0". A
  // name with no percent sign before it is a syntax error, so a rule cannot hold these names as
  // ordinary text.
  while (p >= 0) {
    int next = 0;
    if (p > 0 && rule.charAt(p - 1) == mzComCharC(u'%')) {
      rule.replace(p - 1, variable.length() + 1, text);
      next = p - 1 + text.length();
    } else {
      // Searching back starts at p - 2 because p - 1 was just found to be no percent sign. For p
      // below 2 there is no room for a conversion.
      const int percent = p >= 2 ? rule.lastIndexOf("%", p - 2) : -1;
      if (percent < 0) throw syntaxError();
      // The conversion comes from the configuration: only one for a double is formatted.
      const std::string conversion = rule.mid(percent, p - percent).toStdString();
      if (!isDoubleConversion(conversion)) throw syntaxError();
      char buffer[kMaxPlaceholderText + 9];
      const int n = std::snprintf(buffer, sizeof buffer, conversion.c_str(), value);
      // snprintf returns the length the whole text needs, even when it was cut to fit the buffer.
      // A huge value printed with "%f" is therefore refused here and not inserted truncated.
      if (n < 0 || n > kMaxPlaceholderText) throw syntaxError();
      mzComStringC formatted(buffer);
      formatted.replace(",", ".");
      rule.replace(percent, p + variable.length() - percent, formatted);
      next = percent + formatted.length();
    }
    // The search goes on behind the inserted text, so that text is not scanned for placeholders
    // again.
    p = rule.indexOf(variable, next);
  }
}

mzComStringC invThreadFeatureC::transformDesignation(const mzComStringC& group, const mzComStringC& pattern,
                                                     const mzComStringC& description, double diameter, double pitch,
                                                     int32_t internal) {
  mzComStringC designation = description;
  mzComStringC rule = getNameRule(group, internal);
  if (!rule.isEmpty()) {
    // "invpitch" must be replaced before "pitch", which is contained in it: the other way round,
    // the search for "pitch" would stop inside "invpitch" and find no valid conversion before it.
    applyNameRuleFormat(rule, "dia", diameter);
    applyNameRuleFormat(rule, "invpitch", 1.0 / pitch);
    applyNameRuleFormat(rule, "pitch", pitch);
    // Threads per inch from a pitch in millimetres, rounded to one decimal: a pitch of 1.5 gives
    // 16.933 and so 16.9, a pitch of 1.27 gives 20.
    applyNameRuleFormat(rule, "tpi", std::round(25.4 / pitch * 10.0) / 10.0);
    designation = description;
    designation.replaceRegExp(pattern, rule);
  }
  // Designation maps; a function without its "(" or ")" is left as written.
  const mzComStringC mapStart("%ThreadDesignationMap_");
  // Maps are resolved before the rounding, so a map's key is taken as it stands, while a "%round("
  // that a map delivers is still carried out below.
  int p = designation.indexOf(mapStart);
  while (p >= 0) {
    const int open = designation.indexOf("(", p);
    const int close = open < 0 ? -1 : designation.indexOf(")", open);
    if (close < 0) break;
    // The setting's name starts after the percent sign and ends before the bracket:
    // "%ThreadDesignationMap_X(6)" looks up 6 in the setting "ThreadDesignationMap_X".
    const mzComStringC mapName = designation.mid(p + 1, open - p - 1);
    const mzComStringC key = designation.mid(open + 1, close - open - 1).trimmed();
    designation.replace(p, close - p + 1, lookupDesignation(mapName, key));
    // Continues one character further on, so a map call standing at the very start of the
    // replacement is not expanded again; otherwise a map that yields its own call would loop for
    // ever.
    p = designation.indexOf(mapStart, p + 1);
  }
  // Rounding; a "%round(" without its ")" is left as written and ends the rounding.
  const mzComStringC roundStart("%round(");
  for (int r = designation.indexOf(roundStart); r >= 0; r = designation.indexOf(roundStart, r)) {
    const int from = r + roundStart.length();
    const int close = designation.indexOf(")", from);
    if (close < 0) break;
    const mzComStringC content = designation.mid(from, close - from);
    // The comma separates the number from the digit count, so the number itself needs a point as
    // its decimal mark. This is why the configured marks are applied only after all rounding.
    const int comma = content.indexOf(",");
    const double number = (comma < 0 ? content : content.left(comma)).trimmed().toDouble();
    const int digits = comma < 0 ? 0 : content.mid(comma + 1).trimmed().toInt();
    // Without a digit count, or with 0, the result is a whole number: "%round(12.7)" gives "13"
    // and "%round(0.125,2)" gives "0.13". The format with 14 significant digits adds no trailing
    // zeros.
    const mzComStringC replacement = digits == 0 ? mzComStringC::number(static_cast<int64_t>(std::round(number)))
                                                 : mzComStringC::number(roundToDigits(number, digits), 'g', 14);
    designation.replace(r, close - r + 1, replacement);
  }
  // Remaining commas become points first, so that the one replacement below reaches each decimal
  // mark. A group's own mark takes precedence over the global one, and with neither set the point
  // stays.
  designation.replace(",", ".");
  const mzComStringC groupMark = setting("ThreadGroupDecimalMark_" + group);
  const mzComStringC globalMark = setting("ThreadsDecimalMark");
  if (!groupMark.isEmpty())
    designation.replace(".", groupMark);
  else if (!globalMark.isEmpty())
    designation.replace(".", globalMark);
  return designation;
}

ThreadInfoPtr invThreadFeatureC::getThreadData(mzComStringC& standardName, mzComStringC& description,
                                               mzComStringC& type, double& pitch, double diameter,
                                               const int32_t& internal, _bstr_t& designation, _bstr_t& threadClass,
                                               mzComStringC& tableName, const threadFeatureDataS& data) {
  trace("STD Name:" + standardName);
  trace("DSC Name:" + description);
  m_namedTables = false;
  mzComStringC firstGroup, firstDesignation;
  bool matched = false;
  const mzComStringC threadText = "<" + description + "> with Type <" + type + ">";
  // Goes through the groups in the order the settings deliver them, and within a group through its
  // tables, until the host accepts a combination. A group that matches but has no usable table
  // does not end the search.
  const pageMemC<mzComStringC> keys = m_settings.getKeysWithPrefix("threadgrouprx_");
  for (int32_t k = 0; k < keys.count(); ++k) {
    const mzComStringC key = keys[k];
    const mzComStringC pattern = setting(key);
    mzComStringC probe = description;
    try {
      probe.replaceRegExp(pattern, "BRXMATCH");
    } catch (const std::exception&) {
      continue;  // a pattern the string service cannot read matches nothing
    }
    // The pattern has to cover the whole description. For "M10x1.5" the pattern "M[0-9]+" leaves
    // "BRXMATCHx1.5", which is not equal, so the group is passed over.
    if (probe != mzComStringC("BRXMATCH")) continue;
    const mzComStringC group = key.mid(key.indexOf("_") + 1);
    const mzComStringC name = transformDesignation(group, pattern, description, diameter, pitch, internal);
    // The designation and the class are overwritten for each matching group. After a failure they
    // hold those of the last group tried, while the log message below names the first.
    designation = name.toBstr();
    if (!matched) {
      matched = true;
      firstGroup = group;
      firstDesignation = name;
    }
    mzComStringC cls = setting((internal ? "ThreadGroupClass_innerthread_" : "ThreadGroupClass_outerthread_") + group);
    // A group without a class setting passes a single blank to the host instead of empty text.
    if (cls.isEmpty()) cls = " ";
    threadClass = cls.toBstr();
    mzComStringC tables = getThreadTables(group, internal, data).toUpper();
    // The setting may name a shared list instead of listing the tables itself; the list is then
    // read from the setting of that name. m_namedTables records that this happened, and it was
    // reset at the start of this search.
    if (tables.startsWith("THREADTBL_")) {
      tables = setting(tables);
      m_namedTables = true;
    }
    trace("Threadgroup " + group + " matches the thread " + threadText + ". Searching for a matching table..." +
          designationSuffix(name));
    ThreadFactoryPtr factory = m_app.ThreadTools().ThreadFactory();
    while (!tables.isEmpty()) {
      const mzComStringC table = tables.takeToken(";");
      tableName = table;
      ThreadInfoPtr info;
      // The host may refuse a combination by throwing or by returning nothing; both lead on to the
      // next table.
      try {
        info = factory.CreateThreadInfo(internal != 0, data.hand != VARIANT_FALSE, table.toBstr(), designation,
                                        threadClass);
      } catch (const _com_error&) {
      }
      if (info) {
        trace("The threadinfo for " + threadText + " and the table <" + table +
              "> has been successfully created in Inventor" + designationSuffix(name));
        return info;
      }
      trace("The threadinfo for " + threadText + " and the table <" + table +
            "> could not be created in Inventor. Trying next table..." + designationSuffix(name));
    }
    trace("Threadgroup " + group + " matched the thread " + threadText +
          " but is not supported by Inventor. Trying next threadgroup..." + designationSuffix(name));
  }
  const mzComStringC message =
      matched ? "The thread " + threadText + " could not be created in Inventor. The threadgroup " + firstGroup +
                    " is the first one which matched the thread" + designationSuffix(firstDesignation)
              : "There is no matching threadgroup for the thread " + threadText;
  MZ_LOG(mzComLogLevel, mzLOG_WARNING, message.toStdString().c_str());
  return ThreadInfoPtr();
}

// ---- the thread builder

int invThreadFeatureC::pickEdgesOnFace(const FacePtr& face, threadFeatureDataS& data, const vectorC3d<double>& start) {
  const int32_t surface = face.SurfaceType();
  // The face must be of the kind the annotation calls for, because the cast to a cone or a
  // cylinder for the axis relies on it.
  if (surface != (data.conic ? kSurfaceCone : kSurfaceCylinder)) return 0;
  double best = 1e10;
  EdgesPtr edges = face.Edges();
  const int32_t n = edges.Count();
  for (int32_t i = 1; i <= n; ++i) {
    EdgePtr edge(edges.Item(i));
    if (!isCircular(edge.CurveType())) continue;
    const double distance = distanceToEdgeCurve(edge, start);
    if (!(distance < best)) continue;
    data.startEdge = edge;
    data.face = face;
    data.axis = data.conic ? ConePtr(face.Geometry()).AxisVector() : CylinderPtr(face.Geometry()).AxisVector();
    best = distance;
    // The other end is looked for in two passes: first another full circle or circular arc, then
    // an edge whose curve code lies anywhere from 5124 to 5128.
    EdgePtr end;
    for (int32_t j = 1; j <= n && !end; ++j)
      if (j != i && isCircular(EdgePtr(edges.Item(j)).CurveType())) end = EdgePtr(edges.Item(j));
    for (int32_t j = 1; j <= n && !end; ++j) {
      if (j == i) continue;
      const int32_t t = EdgePtr(edges.Item(j)).CurveType();
      if (t >= kCurveCircle && t <= kCurveCircularArc) end = EdgePtr(edges.Item(j));
    }
    if (!end) continue;
    const vectorC3d<double> a = pointOfEdge(edge), b = pointOfEdge(end);
    if (std::hypot(a.x - b.x, a.y - b.y, a.z - b.z) > data.featureLength) return 0;
    data.endEdge = end;
    return 1;
  }
  return 0;
}

bool invThreadFeatureC::findFacesAtPoint(const PartFeaturePtr& feature, threadFeatureDataS& data,
                                         const vectorC3d<double>& start, const vectorC3d<double>& end) {
  FacesPtr faces = feature.Faces();
  const int32_t n = faces.Count();
  const int32_t wanted = data.conic ? kSurfaceCone : kSurfaceCylinder;
  std::vector<int32_t> atStart, atEnd;
  for (int32_t i = 1; i <= n; ++i) {
    FacePtr face(faces.Item(i));
    if (face.SurfaceType() != wanted) continue;
    if (isPointOnEntity(start, face, 1)) atStart.push_back(i);
    if (isPointOnEntity(end, face, 1)) atEnd.push_back(i);
  }
  // The thread's face must hold both the start and the end point, so only an index found in both
  // lists qualifies. A shared face without suitable edges is passed over for the next one.
  for (int32_t s : atStart)
    for (int32_t e : atEnd)
      if (s == e && pickEdgesOnFace(FacePtr(faces.Item(s)), data, start)) return true;
  return false;
}

void invThreadFeatureC::considerCandidateEdge(const EdgePtr& edge, const vectorC3d<double>& point,
                                              double threadDiameter, double& best, EdgePtr& candidate) {
  // The size limit applies to full circles only; an arc is judged by its distance alone.
  if (edge.CurveType() == kCurveCircle && CirclePtr(edge.Geometry()).Radius() > threadDiameter + 0.1) return;
  const double distance = distanceToEdgeCurve(edge, point);
  // The strict comparison keeps the first of several equally near edges, so the result depends on
  // the order in which the host delivers them.
  if (distance < best) {
    best = distance;
    candidate = edge;
  }
}

bool invThreadFeatureC::raySearch(const PartComponentDefinitionPtr& definition, const PartFeaturePtr& feature,
                                  threadFeatureDataS& data,
                                  const vectorC3d<double>& start, const vectorC3d<double>& end,
                                  double threadDiameter) {
  vectorC3d<double> d = end - start;
  const double length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // Coinciding points give no direction to search in. The negated comparison also turns away a
  // length that is NaN.
  if (!(length > 0)) return false;
  d = {d.x / length, d.y / length, d.z / length};
  TransientGeometryPtr tg = m_app.TransientGeometry();
  requireObject(tg);
  PointPtr origin = tg.CreatePoint(start.x, start.y, start.z);
  UnitVectorPtr direction = tg.CreateUnitVector(d.x, d.y, d.z);
  outValueC objects, points;
  definition.FindUsingRay(origin, direction, kRayRadius, &objects, &points, false);
  ObjectCollectionPtr hits(objects.object());
  if (!hits) return false;
  double bestStart = 1e10, bestEnd = 1e10;
  EdgePtr startEdge, endEdge;
  // An edge counts only when its normal lies within about 26 degrees of the thread direction, in
  // either sense (cosine above 0.9). Each edge that passes competes for both ends, so one edge can
  // win both; the distance test further down recognises that.
  const auto test = [&](const EdgePtr& edge) {
    if (!isCircular(edge.CurveType())) return;
    const vectorC3d<double> n = vec3Of(circularEdgeNormal(edge));
    if (!(std::fabs(n.x * d.x + n.y * d.y + n.z * d.z) > 0.9)) return;
    considerCandidateEdge(edge, start, threadDiameter, bestStart, startEdge);
    considerCandidateEdge(edge, end, threadDiameter, bestEnd, endEdge);
  };
  const int32_t count = hits.Count();
  for (int32_t i = 1; i <= count; ++i) {
    hostPtrC hit = hits.Item(i);
    const int type = getHostObjectType(hit);
    // A hit on a body puts all its edges up for the test, not just those near the ray; the
    // distances to the start and end points then make the choice.
    if (type == kTypeSurfaceBody) {
      EdgesPtr edges = SurfaceBodyPtr(hit).Edges();
      const int32_t n = edges.Count();
      for (int32_t k = 1; k <= n; ++k) test(EdgePtr(edges.Item(k)));
    } else if (type == kTypeEdge) {
      test(EdgePtr(hit));
    }
  }
  if (!startEdge || !endEdge) return false;
  data.startEdge = startEdge;
  data.endEdge = endEdge;
  data.axis = direction;
  const vectorC3d<double> a = pointOfEdge(startEdge), b = pointOfEdge(endEdge);
  const vectorC3d<double> between = b - a;
  const double apart = std::sqrt(dot3(between, between));
  vectorC3d<double> reference = b;
  // The end edge is dropped when it coincides with the start edge or when its distance misses the
  // feature length by more than 5 percent: with a length of 2, anything outside 1.9 to 2.1. The
  // feature length and the annotated end point then stand in for it, and createNativeThread sees
  // from the empty end edge that it must give an explicit depth.
  if (apart < 0.0001 || std::fabs(apart - data.featureLength) > 0.05 * data.featureLength) {
    data.availableLength = data.featureLength;
    data.endEdge = EdgePtr();
    reference = end;
  } else {
    // The two points may lie at different angles around the axis, so only the part of their
    // distance along the axis counts as length.
    data.availableLength = std::fabs(dot3(between, d));
  }
  // The face of the start edge that runs along the axis and lies nearest the reference point.
  BoxPtr box = feature.RangeBox();
  const vectorC3d<double> lo = vec3Of(box.MinPoint()), hi = vec3Of(box.MaxPoint());
  const vectorC3d<double> centre = (lo + hi) * 0.5, diagonal = hi - lo;
  const double halfDiagonal = 0.5 * std::sqrt(dot3(diagonal, diagonal));
  PointPtr referencePoint = tg.CreatePoint(reference.x, reference.y, reference.z);
  double best = 1e10;
  FacesPtr faces = startEdge.Faces();
  const int32_t nf = faces.Count();
  for (int32_t i = 1; i <= nf; ++i) {
    FacePtr face(faces.Item(i));
    vectorC3d<double> p, n;
    facePointAndNormal(face, p, n);
    if (!(dot3(n, d) < 0.0001)) continue;
    vectorC3d<double> q = vec3Of(face.GetClosestPointTo(referencePoint));
    const vectorC3d<double> off = q - centre;
    // A closest point outside the sphere around the feature's bounding box does not lie on this
    // feature, so a point the host names on the face itself is measured instead.
    if (std::sqrt(dot3(off, off)) > halfDiagonal) q = vec3Of(face.PointOnFace());
    const vectorC3d<double> gap = q - reference;
    const double distance = std::sqrt(dot3(gap, gap));
    if (distance < best) {
      best = distance;
      data.face = face;
    }
  }
  // Still at its start value when no face qualified; data.face was then not set here and the
  // search counts as failed.
  return best < 1e10;
}

PartFeaturePtr invThreadFeatureC::createNativeThread(double& featureDiameter, double& threadDiameter,
                                                     int32_t& internal, const double&, mzComStringC& standardName,
                                                     mzComStringC& description, mzComStringC& type, double& pitch,
                                                     const int32_t&, threadFeatureDataS& data,
                                                     const ThreadFeaturesPtr& threads) {
  trace("STD Name:" + standardName);
  trace("ThreadDescription:" + description);
  trace("Is Conic:" + mzComStringC::number(data.conic));
  _bstr_t designation, threadClass;
  mzComStringC table;
  // Passes the larger of the two diameters in either case: an internal thread is one whose thread
  // diameter exceeds the feature's, and otherwise the feature's is at least as large. For the hole
  // of 8.5 and the shaft of 10 this is 10 both times.
  ThreadInfoPtr info = getThreadData(standardName, description, type, pitch,
                                     internal ? threadDiameter : featureDiameter, internal, designation, threadClass,
                                     table, data);
  if (!info) {
    // Every thread left out is the user's to know of, not only the log's.
    warnThread("Inventor does not support the thread '" + description + "'" +
               designationSuffix(mzComStringC(designation)));
    return PartFeaturePtr();
  }
  EdgePtr startEdge = data.startEdge;
  bool fullLength = false;
  // The values for a thread without an end edge: an explicit depth of the whole feature length,
  // starting at the start edge.
  double length = data.featureLength, offset = 0;
  if (data.endEdge) {
    // A thread at least as long as the room between the edges is made as a full-length thread.
    if (data.threadLength >= data.availableLength) {
      fullLength = true;
    } else {
      outValueC a, b;
      data.endEdge.Evaluator().GetEndPoints(&a, &b);
      const std::vector<double> p = a.doubles(), q = b.doubles();
      // End points that agree within 1e-6 in each coordinate mean a closed edge, a full circle. An
      // open arc leaves the start edge, depth and offset as set above.
      if (p.size() >= 3 && q.size() >= 3 && std::fabs(p[0] - q[0]) <= 1e-6 && std::fabs(p[1] - q[1]) <= 1e-6 &&
          std::fabs(p[2] - q[2]) <= 1e-6) {
        startEdge = data.endEdge;
        offset = data.availableLength - data.featureLength;
        length = data.threadLength;
      }
    }
  }
  // Only the host's refusal is turned into a warning here. A configuration error thrown by
  // getThreadData above leaves this function and ends buildNativeThread as well.
  try {
    return threads.Add(data.face, startEdge, info, false, fullLength, _variant_t(length), _variant_t(offset));
  } catch (const _com_error&) {
    warnThread("A matching threadgroup and threadtable have been found for the thread <" + description +
               "> with Type <" + type + "> in table <" + table + "> but thread could not be created in Inventor" +
               designationSuffix(mzComStringC(designation)));
    return PartFeaturePtr();
  }
}

int32_t invThreadFeatureC::buildNativeThread(m3dAnnotationSetThreadC& set, const double& scale,
                                             const PartFeaturePtr& feature, const PartDocumentPtr& document,
                                             pageMemC<PartFeaturePtr>& created) {
  requireObject(document);
  requireObject(feature);
  PartComponentDefinitionPtr definition = document.ComponentDefinition();
  requireObject(definition);
  ThreadFeaturesPtr threads = definition.Features().ThreadFeatures();
  requireObject(threads);
  const int32_t count = set.count();
  // Threads are built one by one, and an annotation that cannot be used costs a warning and is
  // skipped. Faces are looked for at the annotated points first; the ray search is the fallback
  // when no single face holds both.
  for (int32_t i = 0; i < count; ++i) {
    m3dAnnotationThreadC annotation(set.getAnnotation(i).getNode(), 0);
    annotationValuesS v;
    if (!readAnnotation(annotation, scale, v)) {
      warnThread("The thread <" + v.description + "> has no design unit base");
      continue;
    }
    threadFeatureDataS data;
    data.featureLength = v.featureLength;
    data.threadLength = v.length;
    data.conic = v.conic;
    data.hand = v.direction == 0 ? VARIANT_TRUE : VARIANT_FALSE;
    bool found = findFacesAtPoint(feature, data, v.featStart, v.featEnd);
    if (!found) {
      // The failed face search may have left a start edge, face and axis behind, so the ray search
      // starts from fresh data with only the annotation's values filled in again.
      data = threadFeatureDataS{};
      data.featureLength = v.featureLength;
      data.threadLength = v.length;
      data.conic = v.conic;
      data.hand = v.direction == 0 ? VARIANT_TRUE : VARIANT_FALSE;
      found = raySearch(definition, feature, data, v.featStart, v.featEnd, v.diameter);
    }
    if (!found) {
      warnThread("No suitable edge and face have been found for thread creation");
      continue;
    }
    // Only the values that go into the designation are scaled. With a scale of 10 and a unit base
    // of 1, a pitch of 0.15 becomes 1.5.
    double featureDiameter = v.featureDiameter * v.factor, threadDiameter = v.diameter * v.factor;
    double pitch = v.pitch * v.factor;
    if (PartFeaturePtr thread = createNativeThread(featureDiameter, threadDiameter, v.internal, scale,
                                                   v.standardName, v.description, v.type, pitch, v.direction, data,
                                                   threads))
      created.add(thread);
  }
  // Counts the whole list, including any entries the caller had in it before.
  return created.count();
}

HoleTapInfoPtr invThreadFeatureC::createTappedHoleInfo(const HoleFeaturesPtr& holes, const double& scale,
                                                       m3dAnnotationSetThreadC& set, double extraDepth) {
  mzComStringC description, designationText;
  try {
    // Only the set's first annotation is used. A tapped hole needs no face or edge here, so the
    // data carries just the taper and the hand.
    m3dAnnotationThreadC annotation(set.getAnnotation(0).getNode(), 0);
    annotationValuesS v;
    const bool usable = readAnnotation(annotation, scale, v);
    // Copied out of the try block's scope as soon as it is known, so that the warning at the end
    // can name the thread whichever later step fails.
    description = v.description;
    if (!usable) throw errorC("no design unit base");
    threadFeatureDataS data;
    data.conic = v.conic;
    data.hand = v.direction == 0 ? VARIANT_TRUE : VARIANT_FALSE;
    // A negative length stands for a tap over the full depth and is passed on unchanged. Otherwise
    // the extra depth is added: length 2 with 0.5 extra taps 2.5.
    const bool fullDepth = v.length < 0;
    const double depth = fullDepth ? v.length : v.length + extraDepth;
    double pitch = v.pitch * v.factor;
    // The thread of a hole is internal by definition, whatever readAnnotation derived from the two
    // diameters. For the same reason the thread diameter is the one passed below.
    const int32_t internal = 1;
    _bstr_t designation, threadClass;
    mzComStringC table;
    ThreadInfoPtr info = getThreadData(v.standardName, v.description, v.type, pitch, v.diameter * v.factor, internal,
                                       designation, threadClass, table, data);
    designationText = mzComStringC(designation);
    if (!info) throw errorC("no thread information");  // reported below, as every lookup failure
    requireObject(holes);
    return holes.CreateTapInfo(data.hand != VARIANT_FALSE, table.toBstr(), designation, threadClass, fullDepth,
                               _variant_t(depth));
  } catch (const std::exception&) {
  } catch (const _com_error&) {
  }
  // All failures end here, configuration errors included: one warning and an empty result, so the
  // caller has to test the pointer. The designation in the text is empty when the failure came
  // before getThreadData returned.
  warnThread("Inventor does not support the thread '" + description + "'" + designationSuffix(designationText));
  return HoleTapInfoPtr();
}
