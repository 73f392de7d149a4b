#pragma once
// Assembly constraints and their solver; no geometry library.
//
// A constraint joins two entities, each an occurrence's plane, axis, point, cylinder or sphere
// given in that occurrence's own space; the assembly places it through the occurrence's rigid
// transformation. Records are immutable and held by shared pointer as in the part model: a change
// replaces the record, so copying a constraint set is a cheap snapshot and restoring is an
// assignment. Copies share one id source.
//
// Offsets, angles and limits are expressions with units ("15 mm", "90", "-10 grd"), evaluated when
// set, in database units (cm, radians). A positive mate or flush offset separates the entities: a
// gap along the first entity's normal.
//
// Solving (hostAsmSolvePending): the constraints reachable from the pending ones through
// ungrounded occurrences are solved together by a Gauss-Seidel pass: each in turn applies the
// smallest rigid motion of one of its occurrences (the second entity's when it is free, else the
// first's) that zeroes its residual: rotate to align normals or axes, translate along them, rotate
// about the reference axis for angles. At most 20 passes, until every residual is below 1e-8 (cm
// for distances, radians for angles). Grounded occurrences never move. When the passes do not
// converge, every occurrence is put back where it was before the solve. A constraint no motion
// can help (both sides grounded or in one occurrence, a missing occurrence, limits that leave no
// value) takes no part in the convergence. Afterwards each solved constraint's health says
// whether it holds where the occurrences are: ok or error, never ok for one that does not hold.
//
// Not thread-safe: used from the host's thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "libs/KorvCore/loader/mzmathtypes.h"
#include "platform/inventor/kernel/codes.h"
#include "platform/inventor/kernel/expr.h"
#include "platform/inventor/kernel/status.h"

using hostAsmIdT = uint32_t;  // a constraint's id; 0 names nothing
using hostAsmVec3 = vectorC3d<double>;
using hostAsmMatrixT = matrixC4x4<double>;

// Solution kinds of an angle constraint.
enum : int32_t {
  hostAngleDirected = 78593,         // the angle between the two directions, 0..180 degrees
  hostAngleUndirected = 78594,       // either direction of each entity
  hostAngleReferenceVector = 78595,  // fixed: signed, from the first direction to the second about the reference
};

enum class hostAsmKindE { mate, flush, angle, insert, tangent };
enum class hostAsmEntityKindE { plane, axis, point, cylinder, sphere };

// One side of a constraint, in its occurrence's space. plane: a point and the normal; axis: a point
// and the direction (an insert's circle: its centre and normal); point; cylinder: its axis and
// radius; sphere: its centre and radius.
struct hostAsmEntityS {
  uint32_t occurrence = 0;  // the occurrence's id in the assembly; 0 names none
  hostAsmEntityKindE kind = hostAsmEntityKindE::plane;
  hostAsmVec3 point{};
  hostAsmVec3 direction{0, 0, 1};
  double radius = 0.0;
  // What names the entity within its occurrence's definition, for the save form ("face 1 3",
  // "edge 1 7", "workPlane XY Plane", ...; empty when nothing does). The solver does not read it.
  std::string source{};
};

// An offset, angle or limit: its expression and its value in database units.
struct hostAsmValueS {
  std::string expression;
  double value = 0.0;
};

struct hostAsmLimitsS {
  bool minimumEnabled = false;
  bool maximumEnabled = false;
  hostAsmValueS minimum;
  hostAsmValueS maximum;
};

struct hostAsmConstraintS {
  hostAsmIdT id = 0;
  hostAsmKindE kind = hostAsmKindE::mate;
  std::string name;
  hostAsmEntityS first;
  hostAsmEntityS second;
  hostAsmValueS value;  // offset (length) or angle
  hostAsmLimitsS limits;
  int32_t solution = hostAngleDirected;        // angle only
  std::optional<hostAsmEntityS> reference;     // angle with hostAngleReferenceVector: its direction
  bool insertAligned = false;                  // insert: the axes point the same way (else opposed)
  bool tangentInside = false;                  // tangent: one entity inside the other (or behind the plane)
  std::optional<hostAsmVec3> bias1;            // near where the entities should meet, in each
  std::optional<hostAsmVec3> bias2;            // entity's occurrence space
  int32_t health = hostHealthUnknown;          // unknown until solved (pending)
  bool pending = true;                         // to be solved at the next update
  bool biasUsed = false;                       // bias points act on the first solve only
};
using hostAsmConstraintT = std::shared_ptr<const hostAsmConstraintS>;

// What a new constraint is made of; the set fills id, name (unless given), health and pending.
struct hostAsmDraftS {
  hostAsmKindE kind = hostAsmKindE::mate;
  hostAsmEntityS first;
  hostAsmEntityS second;
  hostAsmValueS value;
  int32_t solution = hostAngleDirected;
  std::optional<hostAsmEntityS> reference;
  bool insertAligned = false;
  bool tangentInside = false;
  std::optional<hostAsmVec3> bias1;
  std::optional<hostAsmVec3> bias2;
  std::string name;  // empty: the kind's next default ("Mate:1", "Flush:2", ...)
};

// The entity a constraint sees for geometry picked with an inference (hostInference* codes): a
// point inference takes a circle (an axis entity: its centre and normal) or a sphere as its centre
// point, a line inference a cylinder as its axis; no inference keeps the entity. Other
// combinations and unknown codes are invalidArgument.
hostResultT<hostAsmEntityS> hostAsmInferred(const hostAsmEntityS& e, int32_t inference);

// The placements of a feature-based occurrence pattern: one per element of the part's pattern,
// each element's transformation `elements[i]` given in the space of the part that holds the
// pattern (the seed's is the identity), `holder` that part's occurrence transformation and
// `member` the patterned occurrence's. Element i places its copy at
// holder * elements[i] * holder^-1 * member; the seed's is the member's own placement.
std::vector<hostAsmMatrixT> hostAsmPatternPlacements(const hostAsmMatrixT& member, const hostAsmMatrixT& holder,
                                                     const std::vector<hostAsmMatrixT>& elements);

// The offset, the angle, or a limit of a constraint.
enum class hostAsmParameterE { value, minimum, maximum };

// The value of `text` for a parameter of `kind`; bare numbers read in the document's units.
hostResultT<hostAsmValueS> hostAsmValue(std::string_view text, hostUnitKindE kind, const hostDocUnitsS& units);
// A database value (cm or radians) with its expression in the document's units.
hostAsmValueS hostAsmValueOf(double value, hostUnitKindE kind, const hostDocUnitsS& units);

// The constraints of one assembly, in creation order.
class hostAsmConstraintSetC {
 public:
  hostAsmConstraintSetC();

  // Checks the draft (entity kinds that fit the constraint kind, non-zero directions, positive
  // radii, a reference for the reference-vector solution, a unique name) and records it pending.
  hostResultT<hostAsmIdT> add(const hostAsmDraftS& draft);
  hostStatusT remove(hostAsmIdT id);
  // Replaces a mate of two planes by a flush of `first` and `second` (the same two, as callers
  // pass them) with `offset`, in the mate's place; the new constraint's id is returned.
  hostResultT<hostAsmIdT> convertMateToFlush(hostAsmIdT mate, const hostAsmEntityS& first,
                                             const hostAsmEntityS& second, const hostAsmValueS& offset,
                                             std::optional<hostAsmVec3> bias1 = std::nullopt,
                                             std::optional<hostAsmVec3> bias2 = std::nullopt);
  // A unique, non-empty name.
  hostStatusT setName(hostAsmIdT id, std::string_view name);
  // Sets the offset or angle, or a limit's value; the constraint is pending again.
  hostStatusT setParameter(hostAsmIdT id, hostAsmParameterE which, const hostAsmValueS& value);
  // Enables or disables a limit; enabling one that was never set starts it at the constraint's
  // value. The constraint is pending again.
  hostStatusT setLimitEnabled(hostAsmIdT id, hostAsmParameterE which, bool enabled);

  hostAsmConstraintT find(hostAsmIdT id) const;
  hostAsmConstraintT findByName(std::string_view name) const;
  const std::vector<hostAsmConstraintT>& all() const noexcept { return m_items; }
  size_t size() const noexcept { return m_items.size(); }
  bool hasPending() const noexcept;

  // The solver's write-back: health, pending and bias flags of one constraint.
  void setSolved(hostAsmIdT id, int32_t health, bool biasUsed);
  // For the solver: the pending constraints, those an occurrence takes part in (ids, in no
  // particular order), and a constraint's position in creation order (-1 for none).
  const std::unordered_set<hostAsmIdT>& pending() const noexcept { return m_pending; }
  const std::vector<hostAsmIdT>& constraintsOf(uint32_t occurrence) const;
  int indexOf(hostAsmIdT id) const noexcept;

 private:
  std::string defaultName(hostAsmKindE kind);
  void replace(int index, hostAsmConstraintS record);
  void insertAt(size_t index, hostAsmConstraintT c);
  void eraseAt(size_t index);

  std::vector<hostAsmConstraintT> m_items;
  // Indexes over m_items, kept with it.
  std::unordered_map<hostAsmIdT, size_t> m_index;
  std::unordered_map<std::string, hostAsmIdT> m_names;
  std::unordered_map<uint32_t, std::vector<hostAsmIdT>> m_byOccurrence;
  std::unordered_set<hostAsmIdT> m_pending;
  std::array<unsigned, 5> m_lastDefault{};  // per kind: default names count up and are not reused
  std::shared_ptr<hostAsmIdT> m_nextId;
};

// What the assembly gives the solver: its occurrences' placements. The assembly model implements
// it over its occurrences; the solver only reads placements and sets transformations.
struct hostAsmPlacementS {
  hostAsmMatrixT transformation;  // rigid: occurrence space to assembly space
  bool grounded = false;
};
class hostAsmOccurrencesI {
 public:
  virtual ~hostAsmOccurrencesI() = default;
  // nullopt for an occurrence the assembly does not have.
  virtual std::optional<hostAsmPlacementS> placement(uint32_t occurrence) const = 0;
  virtual void setTransformation(uint32_t occurrence, const hostAsmMatrixT& transformation) = 0;
};

// How far a constraint is from holding at the occurrences' current placements: the distance (cm)
// and the angle (radians) still to go. Unknown occurrences give nullopt.
struct hostAsmResidualS {
  double distance = 0.0;
  double angle = 0.0;
  bool holds(double tolerance = 1e-8) const noexcept { return distance < tolerance && angle < tolerance; }
};
std::optional<hostAsmResidualS> hostAsmResidual(const hostAsmConstraintS& c, const hostAsmOccurrencesI& occurrences);

struct hostAsmSolveReportS {
  size_t solved = 0;        // constraints solved together
  int passes = 0;           // Gauss-Seidel passes run
  bool converged = true;    // false: the occurrences were put back
  std::vector<uint32_t> moved;  // occurrences whose transformation changed (empty when put back)
};

// Solves the pending constraints with those they reach through ungrounded occurrences, and
// writes back each one's health.
hostAsmSolveReportS hostAsmSolvePending(hostAsmConstraintSetC& set, hostAsmOccurrencesI& occurrences);

// The host's update after a constraint change: with updates deferred nothing moves and the
// changed constraints stay pending; otherwise the pending ones are solved. Turning deferral off
// is an update with `deferUpdates` false.
hostAsmSolveReportS hostAsmUpdate(hostAsmConstraintSetC& set, hostAsmOccurrencesI& occurrences, bool deferUpdates);
