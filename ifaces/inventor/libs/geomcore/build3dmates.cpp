// Assembly constraints from mates: groups of mates made into mate, flush and angle constraints
// between the connection points' work geometry, and the check that they moved no member.
#include "ifaces/inventor/libs/geomcore/build3dmates.h"

#include <cmath>
#include <numbers>

#include "KorvCadComm/korvcadcomm.h"
#include "KorvCadComm/xchgcallbacks.h"
#include "KorvCore/loader/mzlog.h"
#include "KorvMetaApi/model3d/m3dmember.h"
#include "KorvMetaApi/modelexchange/mcreaopts.h"
#include "ifaces/inventor/libs/geomcore/build3d.h"
#include "ifaces/inventor/libs/geomcore/invreader3d.h"
#include "ifaces/inventor/libs/geomcore/invtools.h"

using namespace inventor;

namespace {

// Compared with each of the 16 matrix elements on its own, so the one number bounds both the
// rotation terms and the translation, the latter in whatever length unit the matrix carries.
constexpr double kMoveTolerance = 1e-4;
// Compared with the absolute value of a TILT or SWIVEL mate. A value equal to it still counts as
// ignorable, because the test in getConstraintType is a strict greater-than.
constexpr double kIgnoredTilt = 1e-4;
constexpr int32_t kInferNone = 24833;
constexpr int32_t kAngleReferenceSolution = 78595;
constexpr int32_t kPartDocument = 12290;

mzComStringC str(const char* text) { return mzComStringC(text); }
mzComStringC num(int value) { return mzComStringC::number(value); }
mzComStringC num(double value, int precision) { return mzComStringC::number(value, 'g', precision); }

void trace(const mzComStringC& text, int32_t level = mzLOG_TRACE) {
  MZ_LOG(mzComLogLevel, level, text.toStdString().c_str());
}

void warn(KorvCadXchg::warnLevel level, const char* source, const mzComStringC& message) {
  KorvCadXchg::displayCreationWarningI(level, str(source), message, KorvCadComm::getContextName(), __FILE__, __func__,
                                       __LINE__);
}

mzComStringC comErrorText(const _com_error& e) {
  return mzComStringC(e.ErrorMessage()) + str("  Description: ") + mzComStringC(e.Description()) + str("Source: ") +
         mzComStringC(e.Source()) + str(" !");
}

matrixC4x4<double> transformationOf(const ComponentOccurrencePtr& occ) { return hostMatrixToMatrix(occ.Transformation()); }

bool differs(const matrixC4x4<double>& a, const matrixC4x4<double>& b) {
  for (int i = 0; i < 16; ++i)
    if (std::fabs(a[i] - b[i]) > kMoveTolerance) return true;
  return false;
}

// The file name without folder and extension, lowered.
std::u16string fileStem(std::u16string path) {
  // Both separators are accepted because the path can come from the meta document or from the
  // host. "C:\Parts\Beam.01.IPT" ends as "beam.01": the last dot alone starts the extension, and a
  // name that begins with its only dot is kept whole.
  const size_t slash = path.find_last_of(u"/\\");
  if (slash != std::u16string::npos) path.erase(0, slash + 1);
  const size_t dot = path.find_last_of(u'.');
  if (dot != std::u16string::npos && dot > 0) path.erase(dot);
  // Lowers A to Z and leaves other letters as they are, so two names that differ in the case of an
  // umlaut do not compare equal.
  for (char16_t& c : path)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return path;
}

// The member document's creation option "FileName" as a stem; empty when it has none.
std::u16string memberFileStem(const m3dDocumentC& doc) {
  // Each missing link (options node, settings node, setting) ends in an empty stem. That is not an
  // error: level() reads it as "no file name to compare" and accepts the next occurrence unseen.
  const metaTreePtrT opts = metaObjectC(doc.getNode(), 0).findChild(mDocumentCreationOptionsC::keyName());
  if (!opts) return {};
  const metaTreePtrT sets = metaObjectC(opts, 0).findChild(mDocumentCreationOptionSettingsC::keyName());
  if (!sets) return {};
  mDocumentCreationOptionSettingC setting = mDocumentCreationOptionSettingsC(sets, 0).getSetting(str("FileName"), false);
  if (!setting.getNode()) return {};
  return fileStem(setting.getValue().trimmed().toStdWString());
}

// A host error while reaching the document gives an empty stem. It cannot equal a non-empty wanted
// stem, so such an occurrence is not matched to a member that names its file.
std::u16string occurrenceFileStem(const ComponentOccurrencePtr& occ) {
  try {
    return fileStem(std::u16string(occ.Definition().Document().FullFileName().view()));
  } catch (const _com_error&) {
    return {};
  }
}

// Consumes the last position of the remaining path.
int32_t takePosition(mzComStringC& remaining) {
  // The position at the end of the path belongs to the outermost assembly: findMemberOccurrence
  // uses the first one taken at the top level and the later ones further down. The caller's string
  // shrinks with each call, and an empty string marks the end of the walk.
  memberPathC p{remaining, remaining};
  const int32_t position = splitNameAtIndex(p);
  remaining = p.remainingPath;
  return position;
}

// The suffixed constraint names of a group.
struct groupNamesS {
  // The connection point's name plus a suffix is also the name of the work geometry in the part;
  // the "@" and the member index are added for the constraint name. With c1 "P1" and index1 3,
  // first("_XY") gives "P1_XY@3".
  mzComStringC c1, c2;
  int index1 = 0, index2 = 0;
  mzComStringC first(const char* suffix) const { return c1 + str(suffix) + str("@") + num(index1); }
  mzComStringC second(const char* suffix) const { return c2 + str(suffix) + str("@") + num(index2); }
};

// The placement of both members of a group as it was before that group's constraints were made.
// The final check in execute compares against it and restores from it; the indices serve the trace
// text.
struct checkEntryS {
  ComponentOccurrencePtr occurrence1, occurrence2;
  matrixC4x4<double> matrix1, matrix2;
  int index1 = 0, index2 = 0;
};

// One mate's contribution to the group code. The numbering of state() is arithmetic input to
// getConstraintType, and execute tests the resulting codes by range, so a change here has to be
// carried through both.
struct mateStateS {
  bool present = false, free = false, limited = false;
  // 0 free, 1 free and limited, 2 fixed, 3 fixed and limited
  int state() const { return (free ? 0 : 2) + (limited ? 1 : 0); }
};

bool keyIs(const m3dMateC& mate, const char* key) { return metaObjectC(mate.getNode(), 0).getKeyName() == str(key); }

struct mateValuesS {
  double value = 0, minVal = 0, maxVal = 0;
  bool limits = false;
};
// Reads a rotation mate through the same view as a translation mate, which is why one function
// serves both. A free value takes precedence over the fixed one.
mateValuesS valuesOf(const m3dMateC& mate) {
  const m3dMateTransZC m(mate.getNode(), 0);
  mateValuesS v;
  v.value = m.hasFreeValue() ? m.getFreeValue() : m.getValue();
  // Both limits are required, because the constraint builders enable maximum and minimum together.
  // getConstraintType is wider: there a single limit is enough to make the mate count as limited.
  v.limits = m.hasMinValue() && m.hasMaxValue();
  v.minVal = m.getMinValue();
  v.maxVal = m.getMaxValue();
  return v;
}

// Whether every mate of the group is a tilt or swivel small enough to be ignored.
bool onlyIgnoredTilts(const pageMemC<m3dMateC>& group) {
  for (int32_t i = 0; i < group.count(); ++i) {
    const m3dMateC& mate = group[i];
    // The size of the angle is not looked at here. The answer holds because execute asks after
    // getConstraintType returned 0, and a larger tilt or swivel would have made it return 1.
    if (!keyIs(mate, "TILT") && !keyIs(mate, "SWIVEL")) return false;
  }
  // An empty group has no tilt to ignore and gives false.
  return group.count() > 0;
}

}  // namespace

// The factor converts from centimetres, and the text is appended to the number to form a host
// expression. For inches, 5.08 becomes 5.08 / 2.54 = 2 and is written "2 inch". An unlisted unit
// keeps the centimetre value and says so with " cm", so the number is not read in the document's
// own unit.
matesLengthUnitS matesLengthUnit(int32_t lengthUnit) {
  switch (lengthUnit) {
    case kMatesUnitCentimeter: return {1.0, ""};
    case kMatesUnitMillimeter: return {10.0, " mm"};
    case kMatesUnitMeter: return {0.01, " m"};
    case kMatesUnitFoot: return {1.0 / 30.48, " ft"};
    case kMatesUnitInch: return {1.0 / 2.54, " inch"};
    default: return {1.0, " cm"};
  }
}

// Expects unit vectors, since the dot product is taken as the cosine without dividing by the
// lengths. The result lies between 0 and 180 degrees and carries no sense of rotation.
double angleBetweenDirections(const vectorC3d<double>& a, const vectorC3d<double>& b) {
  const double d = a.x * b.x + a.y * b.y + a.z * b.z;
  // Directions within about 0.8 degrees of parallel or opposite snap to exactly 0 or 180. This
  // also keeps acos away from a product that rounding pushed just past 1, which would give NaN.
  if (std::fabs(d) > 0.9999) return d < -0.0001 ? 180.0 : 0.0;
  return std::acos(d) * 180.0 / std::numbers::pi;
}

// ---- member lookups ----

const matesLookupC::levelS& matesLookupC::level(const m3dAsmC& assembly, const ComponentOccurrencesPtr& occurrences) {
  // The interface pointer of the occurrence collection is the cache key, so the matching below
  // runs once per collection pointer.
  auto found = m_levels.find(occurrences.GetInterfacePtr());
  if (found != m_levels.end()) return found->second;
  levelS out;
  const m3dMembersC members = assembly.getMembers();
  const int32_t count = members.getCount();
  const int32_t occurrenceCount = occurrences.Count();
  int32_t next = 1;
  // Records of the placing step apply to the top-level collection alone. For subassemblies, and
  // when there are no records, members are matched to occurrences by order and file name.
  const bool recorded = m_placed && m_placed->hasMemberRecords() && occurrences == m_occurrences;
  for (int32_t i = 0; i < count; ++i) {
    m3dDocumentC doc = members.getMember(i).getDocument();
    int32_t taken = 0;
    if (recorded) {
      taken = m_placed->occurrencePositionOfMember(i);
    } else if (!doc.isNegative() && next <= occurrenceCount) {
      const std::u16string wanted = memberFileStem(doc);
      // The position moves on only after a match, so a member the host lacks does not shift those
      // behind it. With members a, b, c and occurrences a, c, member b is compared with c and gets
      // 0, then c takes position 2: the result is 1, 0, 2. A negative document gets 0 without
      // using up an occurrence.
      if (wanted.empty() || wanted == occurrenceFileStem(ComponentOccurrencePtr(occurrences.Item(next)))) taken = next++;
    }
    out.occurrenceOfMember.push_back(taken);
    // Both lists get one entry per member, even for one without an occurrence, so the same index
    // is valid in both. A member that is not an assembly gets an empty entry, which ends a path
    // that tries to go deeper.
    out.memberAssemblies.push_back(metaObjectC(doc.getNode(), 0).getKeyName() == m3dAsmC::keyName()
                                       ? m3dAsmC(doc.getNode(), 0)
                                       : m3dAsmC());
  }
  // Holding a reference keeps the collection alive, so its address cannot be reused by another
  // object while it still serves as a key in the cache.
  m_keep.push_back(occurrences);
  return m_levels.emplace(occurrences.GetInterfacePtr(), std::move(out)).first->second;
}

// Walks the path from the outermost assembly inwards, with the meta assembly and the host
// occurrences moving down in step. For outer position 2 and inner position 3 it takes member 2 of
// the top assembly, then member 3 inside that, and returns index 3. The result is written only on
// success; on failure the caller's struct is untouched.
bool matesLookupC::findMemberOccurrence(const mzComStringC& path, matesMemberS& out) {
  mzComStringC remaining = path;
  m3dAsmC assembly = m_assembly;
  ComponentOccurrencesPtr occurrences = m_occurrences;
  ComponentOccurrencePtr occ;
  int32_t index = 0;
  do {
    if (!assembly.getNode() || !occurrences) return false;
    const int32_t p = takePosition(remaining);
    const levelS& at = level(assembly, occurrences);
    // Path positions count from 1 and the lists from 0. A position outside the member count, or a
    // member without an occurrence, makes the whole path fail.
    if (p < 1 || p > static_cast<int32_t>(at.occurrenceOfMember.size())) return false;
    const int32_t position = at.occurrenceOfMember[p - 1];
    if (position == 0) return false;
    occ = ComponentOccurrencePtr(occurrences.Item(position));
    index = p;
    assembly = at.memberAssemblies[p - 1];
    if (remaining.isEmpty()) break;
    occurrences = occ.SubOccurrences();
  } while (true);
  out.occurrence = occ;
  out.index = index;
  return true;
}

// Stops after the outermost position, however deep the path goes. execute grounds, ungrounds and
// puts back this occurrence, while the proxies come from the innermost one. The result is null
// when that member has no occurrence.
ComponentOccurrencePtr matesLookupC::topLevelOccurrence(const mzComStringC& path) {
  mzComStringC remaining = path;
  const int32_t p = takePosition(remaining);
  const levelS& at = level(m_assembly, m_occurrences);
  if (p < 1 || p > static_cast<int32_t>(at.occurrenceOfMember.size()) || at.occurrenceOfMember[p - 1] == 0) return {};
  return ComponentOccurrencePtr(m_occurrences.Item(at.occurrenceOfMember[p - 1]));
}

// Indexes the work planes and axes of a part by name once per document, so several occurrences of
// one part share the scan. The entries belong to the part's definition; proxy() turns them into
// geometry of one occurrence.
matesLookupC::workS& matesLookupC::work(const ComponentOccurrencePtr& occ) {
  DocumentPtr doc = occ.Definition().Document();
  auto found = m_work.find(doc.GetInterfacePtr());
  if (found != m_work.end()) return found->second;
  workS out;
  // Other document types are cached too, with empty maps and isPart false, so proxy() gives null
  // for them without asking the host again.
  if (doc.DocumentType() == kPartDocument) {
    out.isPart = true;
    PartComponentDefinitionPtr def = PartDocumentPtr(doc).ComponentDefinition();
    WorkPlanesPtr planes = def.WorkPlanes();
    for (int32_t i = 1, n = planes.Count(); i <= n; ++i) {
      WorkPlanePtr plane(planes.Item(i));
      out.planes.emplace(std::u16string(plane.Name().view()), plane);  // the first of a name wins
    }
    WorkAxesPtr axes = def.WorkAxes();
    for (int32_t i = 1, n = axes.Count(); i <= n; ++i) {
      WorkAxisPtr axis(axes.Item(i));
      out.axes.emplace(std::u16string(axis.Name().view()), axis);
    }
  }
  // As with the levels, the document is kept alive so that its pointer stays unique as a cache
  // key.
  m_keepDocs.push_back(doc);
  return m_work.emplace(doc.GetInterfacePtr(), std::move(out)).first->second;
}

// Null means that the occurrence is not a part or has no work geometry of that name. execute tests
// the planes and the Z axes for this before it makes a constraint.
hostPtrC matesLookupC::proxy(const ComponentOccurrencePtr& occ, const mzComStringC& name, bool plane) {
  workS& w = work(occ);
  if (!w.isPart) return {};
  const auto& map = plane ? w.planes : w.axes;
  auto found = map.find(name.toStdWString());
  if (found == map.end()) return {};
  VARIANT made;
  VariantInit(&made);
  occ.CreateGeometryProxy(found->second, &made);
  // With false the _variant_t takes over the VARIANT instead of copying it, so its destructor
  // releases the content and no VariantClear is needed here.
  hostPtrC out(_variant_t(made, false));
  if (out) trace(str(plane ? "Returning plane proxy: " : "Returning axis proxy: ") + name + str(" !"));
  return out;
}

hostPtrC matesLookupC::planeProxy(const ComponentOccurrencePtr& occ, const mzComStringC& name) {
  return proxy(occ, name, true);
}
hostPtrC matesLookupC::axisProxy(const ComponentOccurrencePtr& occ, const mzComStringC& name) {
  return proxy(occ, name, false);
}

// ---- constraints ----

int meta3dComMatesC::getConstraintType(const pageMemC<m3dMateC>& group, int& transZindex, int& rotateZindex) const {
  // Folds the group into one code: 0 for nothing usable, 1 for a tilt or swivel that is too large,
  // 2 to 5 for translation alone, 6 to 9 for rotation alone and 10 to 25 for both. The two index
  // arguments are written only for mates that are found, so the caller has to preset them. If a
  // key occurs twice, the later mate wins.
  mateStateS trans, rot;
  for (int32_t i = 0; i < group.count(); ++i) {
    const m3dMateC& mate = group[i];
    const bool isTrans = keyIs(mate, "TRANSZ"), isRot = keyIs(mate, "ROTATEZ");
    if (isTrans || isRot) {
      const m3dMateTransZC m(mate.getNode(), 0);
      mateStateS& s = isTrans ? trans : rot;
      s.present = true;
      s.free = m.hasFreeValue();
      s.limited = m.hasMaxValue() || m.hasMinValue();
      (isTrans ? transZindex : rotateZindex) = i;
    } else if (keyIs(mate, "TILT") || keyIs(mate, "SWIVEL")) {
      // Returns at once, whatever translation or rotation mates the group also holds, so a single
      // large tilt gives up the whole group.
      if (std::fabs(m3dMateTransZC(mate.getNode(), 0).getValue()) > kIgnoredTilt) {
        warn(KorvCadXchg::warnMajor, "Geometry engine", str("Swivel- and Tilt-Constraints are not supported by Inventor"));
        return 1;
      }
    }
  }
  // A fixed translation (state 2) with a free but limited rotation (state 1) gives 10 + 4 * 2 + 1
  // = 19. Dividing code - 10 by 4 gives back the translation state, and the remainder is the
  // rotation state.
  if (trans.present && rot.present) return 10 + 4 * trans.state() + rot.state();
  if (trans.present) return 2 + trans.state();
  if (rot.present) return 6 + rot.state();
  return 0;
}

AssemblyConstraintPtr meta3dComMatesC::addTransConst(const ApplicationPtr& invApp, const AssemblyConstraintsPtr& constraints,
                                                     double& distance, const hostPtrC& member1, const hostPtrC& member2,
                                                     const mzComStringC& name1, const mzComStringC& name2,
                                                     const matrixC4x4<double>& before, const ComponentOccurrencePtr& occ,
                                                     int type, int32_t lengthUnit, bool setMinMax, double minVal,
                                                     double maxVal) {
  const mzComStringC name = name1 + str(" <-> ") + name2;
  const matesLengthUnitS unit = matesLengthUnit(lengthUnit);
  // The distance is a reference, so the caller's variable is rescaled as well; calling again with
  // the same variable would scale it twice. The limits are copies and go through the same factor,
  // which keeps all three in one unit.
  distance *= unit.factor;
  minVal *= unit.factor;
  maxVal *= unit.factor;
  const mzComStringC unitText = str(unit.text);
  const _variant_t offset((num(distance, 14) + unitText).toBstr());
  AssemblyConstraintPtr made;
  ConstraintLimitsPtr limits;
  // Type 1 makes a mate and type 2 a flush constraint. Another type returns null before anything
  // is created or moved, and execute then adds nothing to its list.
  if (type == 1) {
    MateConstraintPtr mate = constraints.AddMateConstraint(member1, member2, offset, kInferNone, kInferNone);
    if (setMinMax) limits = mate.Limits();
    made = mate;
  } else if (type == 2) {
    FlushConstraintPtr flush = constraints.AddFlushConstraint(member1, member2, offset);
    if (setMinMax) limits = flush.Limits();
    made = flush;
  } else {
    return {};
  }
  if (setMinMax) {
    // Limits are written with 5 significant digits, the offset above with 14: a limit of 123.456
    // mm becomes "123.46 mm".
    const mzComStringC maxText = num(maxVal, 5) + unitText, minText = num(minVal, 5) + unitText;
    limits.putMaximumEnabled(true);
    limits.Maximum().putExpression(maxText.toBstr());
    trace(str("set MAXVAL to: ") + maxText);
    limits.putMinimumEnabled(true);
    limits.Minimum().putExpression(minText.toBstr());
    trace(str("set MINVAL to: ") + minText);
  }
  if (made) {
    // Making the constraint can move the occurrence, so it is set back to its earlier placement.
    // The matrix has to be that of this same occurrence; execute passes the top-level one with its
    // own matrix.
    occ.putTransformation(matrixToHostMatrix(before, invApp.TransientGeometry()));
    made.putName(name.toBstr());
    trace(str("setting constraint: ") + name + str(" !"));
  }
  return made;
}

// Sets the angle between two planes, with a third entity as the reference that fixes the sense of
// rotation. Angle and limits are handed over as text; the parameter is later read back in radians.
AngleConstraintPtr meta3dComMatesC::addAngleConst(const AssemblyConstraintsPtr& constraints, double angle,
                                                  const hostPtrC& member1, const hostPtrC& member2,
                                                  const hostPtrC& reference3, const mzComStringC& name1,
                                                  const mzComStringC& name2, const matrixC4x4<double>& before,
                                                  const ComponentOccurrencePtr& occ, bool setMinMax, int argMateType,
                                                  double minVal, double maxVal) {
  AngleConstraintPtr made = constraints.AddAngleConstraint(member1, member2, _variant_t(num(angle, 14).toBstr()),
                                                           kAngleReferenceSolution, reference3);
  if (setMinMax) {
    const mzComStringC unit = str(" grd");
    // Negating a range also swaps its ends, or the minimum would exceed the maximum. With
    // orientation 2 and an angle of 0, limits of -10 and 30 become a minimum of -30 and a maximum
    // of 10.
    const bool negate = argMateType == 2 && std::fabs(angle) <= 0.000001;
    const double maximum = negate ? -minVal : maxVal, minimum = negate ? -maxVal : minVal;
    ConstraintLimitsPtr limits = made.Limits();
    limits.putMaximumEnabled(true);
    limits.Maximum().putExpression((num(maximum, 5) + unit).toBstr());
    limits.putMinimumEnabled(true);
    limits.Minimum().putExpression((num(minimum, 5) + unit).toBstr());
  }
  // If the occurrence moved, the host took the solution facing the other way, so the angle is
  // turned by half a turn. Subtracting above pi keeps the value within one turn: pi / 2 becomes 3
  // pi / 2, and 3 pi / 2 becomes pi / 2.
  if (differs(transformationOf(occ), before)) {
    ParameterPtr parameter = made.Angle();
    const double v = static_cast<double>(parameter.Value());
    parameter.putValue(_variant_t(v <= std::numbers::pi ? v + std::numbers::pi : v - std::numbers::pi));
  }
  const mzComStringC name = name1 + str(" <-> ") + name2;
  made.putName(name.toBstr());
  trace(str("setting constraint: ") + name + str(" !"));
  return made;
}

// Handles the mates joint by joint: find both members, remember their placement, fetch the
// proxies, derive the group code and make the constraints it calls for. Groups that cannot be
// resolved are skipped. The check for moved members comes after the last group, and its outcome
// decides whether the constraints of the whole run stay.
void meta3dComMatesC::execute(metaReaderC* reader, metaTreePtrT content, void* data) {
  MZ_LOG(mzComLogLevel, mzLOG_TRACE, "meta3dComMatesC::execute");
  invAsmC* assembly = data ? static_cast<invAsmC*>(invRequireOwner(data, invOwnerKindE::assembly, getKey())) : nullptr;
  const auto* build = reader ? static_cast<const invReaderDataS*>(reader->userData) : nullptr;
  const invLocalData3dC* run = build ? build->localData : nullptr;
  if (!assembly || !assembly->assemblyDocument || !run || !run->context || !run->context->application)
    throw _com_error(E_POINTER);
  const ApplicationPtr app = run->context->application;
  if (!content) {
    // No mates, no groups: the final check has nothing to look at; its option is still turned
    // off and on again.
    const AssemblyOptionsPtr options = app.AssemblyOptions();
    options.putDeferUpdate(false);
    options.putDeferUpdate(true);
    return;
  }
  const m3dMatesC mates(metaObjectC(content, 0).getParentNode(), 0);
  const AssemblyComponentDefinitionPtr def = assembly->assemblyDocument.ComponentDefinition();
  const ComponentOccurrencesPtr occurrences = def.Occurrences();
  const AssemblyConstraintsPtr constraints = def.Constraints();
  const int32_t lengthUnit = assembly->assemblyDocument.UnitsOfMeasure().LengthUnits();
  // The lookup and its caches live for this one run, so they reflect the occurrences as they are
  // when the mates are handled.
  matesLookupC lookup(*assembly, occurrences, assembly);

  const pageMemC<pageMemC<m3dMateC>> groups = mates.groupMatesByJoint();
  std::vector<checkEntryS> checks;
  std::vector<AssemblyConstraintPtr> added;  // in creation order: only these are ever deleted
  int hostErrors = 0;
  const int32_t n = groups.count();
  for (int32_t g = 0; g < n; ++g) {
    const pageMemC<m3dMateC>& group = groups[g];
    const mzComStringC status = str("Assembly constraint ") + num(g + 1) + str(" of ") + num(n);
    app.putStatusBarText(status.toBstr());
    // The first mate stands for the whole group: connection points and member paths are read from
    // it alone, which relies on the grouping by joint.
    m3dMateC first = group[0];
    if (reader) reader->checkLocation(first.getNode());

    groupNamesS names;
    m3dConnPointC cp1, cp2;
    if (first.getConnectionPoints(cp1, cp2)) {
      names.c1 = sanitizeName(cp1.getName());
      names.c2 = sanitizeName(cp2.getName());
    }
    if (names.c1.isEmpty() || names.c2.isEmpty()) continue;

    memberPathC path1, path2;
    matesMemberS member1, member2;
    if (!first.getMemberPaths(path1, path2) || !lookup.findMemberOccurrence(path1.fullPath, member1) ||
        !lookup.findMemberOccurrence(path2.fullPath, member2))
      continue;
    names.index1 = member1.index;
    names.index2 = member2.index;
    trace(status + str(" (connection points: ") + names.c1 + str("@") + num(names.index1) + str("(") +
              mzComStringC(member1.occurrence.Name()) + str(")") + str(" <-> ") + names.c2 + str("@") +
              num(names.index2) + str("(") + mzComStringC(member2.occurrence.Name()) + str(")") + str(" )"),
          5000);

    // The top-level occurrence of member 2, from the path text itself.
    const ComponentOccurrencePtr top = lookup.topLevelOccurrence(path2.fullPath);
    if (!top) continue;
    // A grounded occurrence cannot follow a constraint, so grounding is lifted while the group is
    // handled. The exits that make no constraint have to restore it, since nothing else would hold
    // the member.
    const bool wasGrounded = top.Grounded();
    const matrixC4x4<double> topMatrix = transformationOf(top);
    if (wasGrounded) top.putGrounded(false);

    // Has to come before the constraints are made, because these matrices are the reference for
    // the final check.
    checks.push_back({member1.occurrence, member2.occurrence, transformationOf(member1.occurrence),
                      transformationOf(member2.occurrence), names.index1, names.index2});
    // This reference points into the vector and is good only until the next push_back or the
    // pop_back that drops the entry. The paths that pop therefore continue at once and do not
    // touch it again.
    const checkEntryS& check = checks.back();

    const hostPtrC xy1 = lookup.planeProxy(member1.occurrence, names.c1 + str("_XY"));
    const hostPtrC xy2 = lookup.planeProxy(member2.occurrence, names.c2 + str("_XY"));
    const hostPtrC yz1 = lookup.planeProxy(member1.occurrence, names.c1 + str("_YZ"));
    const hostPtrC yz2 = lookup.planeProxy(member2.occurrence, names.c2 + str("_YZ"));
    const hostPtrC z1 = lookup.axisProxy(member1.occurrence, names.c1 + str("_Z"));
    const hostPtrC z2 = lookup.axisProxy(member2.occurrence, names.c2 + str("_Z"));
    const hostPtrC y1 = lookup.axisProxy(member1.occurrence, names.c1 + str("_Y"));
    if (!xy1 || !xy2 || !yz1 || !yz2 || !z1 || !z2) {
      warn(KorvCadXchg::warnMajor, "Constraints failed", str("Not all proxies are available !"));
      if (wasGrounded) top.putGrounded(true);  // nothing holds it now
      checks.pop_back();
      continue;
    }

    int transZ = -1, rotateZ = -1;
    const int code = getConstraintType(group, transZ, rotateZ);
    trace(str("actual <matePairType> : ") + num(code) + str(" !"));
    if (code == 0) {
      // Nothing this host can express (or only tilts small enough to ignore): this group makes
      // nothing and the others still run.
      checks.pop_back();
      if (wasGrounded) top.putGrounded(true);
      if (!onlyIgnoredTilts(group))
        warn(KorvCadXchg::warnMajor, "Constraints failed", str("Some Parts may be not positioned correctly."));
      continue;
    }
    // getConstraintType has already warned. The member is grounded, even if it was not before,
    // because no constraint will hold it in place; its entry stays in the final check.
    if (code == 1) {
      top.putGrounded(true);
      continue;
    }

    try {
      // True for codes 3 to 5 and 14 to 25, that is, when there is a translation mate that is
      // fixed or limited. A translation that is free without limits gets no offset.
      const bool transXY = code >= 3 && code != 6 && code != 10 && !(code >= 7 && code <= 13);
      // Codes from 6 up contain a rotation mate, and a rotation about Z needs the two Z axes to
      // coincide.
      const bool mateZ = code >= 6;
      // Leaves out 6, 10, 14, 18 and 22, the codes whose rotation is free without limits. Code 19
      // passes all three tests and so gets an offset, an axis mate and an angle.
      const bool angleYZ = (code >= 7 && code <= 9) || (code >= 11 && code <= 13) || (code >= 15 && code != 18 && code != 22);
      // A lone free translation leaves the distance open, so the XY planes are only held parallel
      // by an angle: 180 degrees for orientation 1, otherwise 0.
      if (code == 2) {
        const m3dMateC& trans = group[transZ];
        const int alignment = m3dMateC(trans).getOrientation();
        added.push_back(addAngleConst(constraints, alignment == 1 ? 180.0 : 0.0, xy1, xy2, y1, names.first("_XY"),
                                      names.second("_XY"), check.matrix2, member2.occurrence, false, 0, 0, 0));
      }
      if (transXY) {
        const m3dMateC& trans = group[transZ];
        const mateValuesS v = valuesOf(trans);
        double distance = v.value;
        AssemblyConstraintPtr c =
            addTransConst(app, constraints, distance, xy1, xy2, names.first("_XY"), names.second("_XY"), topMatrix, top,
                          m3dMateC(trans).getOrientation(), lengthUnit, v.limits, v.minVal, v.maxVal);
        if (c) added.push_back(c);
      }
      if (mateZ) {
        double distance = 0;
        // Type 1 with distance 0 puts the axes on one line, whatever orientation the mates have.
        AssemblyConstraintPtr c = addTransConst(app, constraints, distance, z1, z2, names.first("_Z"), names.second("_Z"),
                                                topMatrix, top, 1, lengthUnit, false, 0, 0);
        if (c) added.push_back(c);
      }
      if (angleYZ) {
        const m3dMateC& rot = group[rotateZ];
        const mateValuesS v = valuesOf(rot);
        added.push_back(addAngleConst(constraints, v.value, yz1, yz2, z1, names.first("_YZ"), names.second("_YZ"),
                                      check.matrix2, member2.occurrence, v.limits, m3dMateC(rot).getOrientation(),
                                      v.minVal, v.maxVal));
      }
    } catch (const _com_error& e) {
      // The error ends this group only. Constraints it made before the failure are already in the
      // list and share the fate of the others in the final check.
      warn(KorvCadXchg::warnMajor, "Constraints failed",
           str("Com_Error while setting constraints | ErrorMessage: ") + comErrorText(e));
      ++hostErrors;
    }
  }

  // The final check: put back every member the constraints moved.
  AssemblyOptionsPtr options = app.AssemblyOptions();
  // Turning deferral off lets the host carry out the pending updates. It has to precede the matrix
  // reads below, which would otherwise miss movements still to come.
  options.putDeferUpdate(false);
  bool moved = false;
  for (const checkEntryS& c : checks) {
    // Read before member 1 is put back, so that the verdict on member 2 rests on what the
    // constraints did and not on the restoring of its partner.
    const matrixC4x4<double> now2 = transformationOf(c.occurrence2);
    // A grounded first member is left where it is and does not count as moved.
    if (!c.occurrence1.Grounded() && differs(transformationOf(c.occurrence1), c.matrix1)) {
      c.occurrence1.SetTransformation(matrixToHostMatrix(c.matrix1, app.TransientGeometry()));
      moved = true;
      trace(str("Part #") + num(c.index1) + str(": transformation changed after setting constraint !"));
    }
    if (differs(now2, c.matrix2)) {
      c.occurrence2.SetTransformation(matrixToHostMatrix(c.matrix2, app.TransientGeometry()));
      moved = true;
      trace(str("Part #") + num(c.index2) + str(": transformation changed after setting constraint !"));
    }
  }
  options.putDeferUpdate(true);
  if (moved) {
    // Only the constraints made here go: those the assembly held before stay.
    try {
      // One moved member is enough to remove the constraints of all groups, newest first. A host
      // error stops the loop, and the constraints not yet reached remain.
      for (auto it = added.rbegin(); it != added.rend(); ++it) it->Delete();
      warn(KorvCadXchg::warnMinor, "KORVAsuite",
           str(" All constraints have been deleted, because the tranformation of at least one part has been changed "
               "while setting constraints."));
    } catch (const _com_error& e) {
      warn(KorvCadXchg::warnMajor, "Constraints failed",
           str("Com_Error while deleting all constraints | ErrorMessage: ") + comErrorText(e));
    }
  }
  // One closing warning for the run, however many groups failed; the details were reported group
  // by group.
  if (hostErrors > 0)
    warn(KorvCadXchg::warnMajor, "Constraints failed", str("Some Parts may be not positioned correctly."));
}
