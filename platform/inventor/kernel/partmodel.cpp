// The part model: copy-on-write state of immutable records, with one id source shared by copies.
#include "platform/inventor/kernel/partmodel.h"

#include "platform/inventor/kernel/regenerate.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Smallest length that the checks below accept as different from zero. The collinearity tests
// apply it to products of two lengths, where it bounds an area, and addHole also uses it as the
// margin on its angles.
constexpr double kTiny = 1e-12;

// Finds a record by a linear scan. Id 0 means "no record" throughout the model, so it is answered
// without a search. The raw pointer lives only as long as some state still holds that record:
// after the record is replaced or erased, it may dangle unless a snapshot keeps the old state.
template <class R>
const R* findRecord(const std::vector<std::shared_ptr<const R>>& list, hostIdT id) noexcept {
  if (id == 0) return nullptr;
  for (const auto& r : list)
    if (r->id == id) return r.get();
  return nullptr;
}

// Removes the record with this id and keeps the order of the rest. An id that is not in the list
// is no error. Callers here pass optional ids without testing them first, because nextId() starts
// at 1 and a 0 therefore matches nothing.
template <class R>
bool eraseRecord(std::vector<std::shared_ptr<const R>>& list, hostIdT id) {
  const auto it = std::find_if(list.begin(), list.end(), [id](const auto& r) { return r->id == id; });
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

// Swaps in a new version of a record at the same position, matched by id. Position matters because
// the id lists handed out by features(), sketches() and parameters() follow the order of these
// vectors. With no match, the list stays as it was and the new record is dropped.
template <class R>
void replaceRecord(std::vector<std::shared_ptr<const R>>& list, std::shared_ptr<const R> record) {
  for (auto& r : list)
    if (r->id == record->id) {
      r = std::move(record);
      return;
    }
}

// Replaces `old` (a record of `list`) by a copy that `change` edits.
template <class R, class F>
void changeRecord(std::vector<std::shared_ptr<const R>>& list, const R& old, F change) {
  // The copy is made before the list is touched, because `old` is normally owned by that very list
  // and replaceRecord may release its last reference.
  auto r = std::make_shared<R>(old);
  change(*r);
  replaceRecord(list, std::shared_ptr<const R>(std::move(r)));
}

// Operation and direction codes arrive as plain integers, so the add methods check them with these
// two helpers before storing them in a feature.
bool isOperation(int32_t op) noexcept {
  return op == hostOperationJoin || op == hostOperationCut || op == hostOperationIntersect;
}
bool isDirection(int32_t d) noexcept {
  return d == hostDirectionPositive || d == hostDirectionNegative || d == hostDirectionSymmetric;
}

// Builds a quantity whose dimension comes from the parameter's kind: a length carries a 1 in the
// length slot, an angle a 1 in the angle slot, and anything else has 0 in both.
hostQuantityS quantityOf(double value, hostUnitKindE kind) noexcept {
  return {value, kind == hostUnitKindE::length ? 1 : 0, kind == hostUnitKindE::angle ? 1 : 0};
}

// Returns the plain distance between two sketch points, not its square, so its result can be
// compared with kTiny as a length.
double dist2(const hostVec2& a, const hostVec2& b) noexcept { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

// Builds a right-handed orthonormal frame from a normal and a wish for the x direction. The part
// of xHint along the normal is removed, and y is n × x. With normal (0,0,5) and hint (1,0,3), n is
// (0,0,1), x becomes (1,0,0) and y (0,1,0). A zero normal gives no frame; a zero or parallel hint
// does not fail but falls through to a world axis.
std::optional<hostFrameS> hostMakeFrame(const hostVec3& origin, const hostVec3& normal, const hostVec3& xHint) {
  const hostVec3 n = normal.normalized();
  if (n.length() == 0.0) return std::nullopt;
  hostVec3 x = xHint - n * xHint.dot(n);
  if (x.length() < 1e-9) {
    // Any perpendicular: the world axis least aligned with the normal.
    const hostVec3 a = std::fabs(n.x) < 0.9 ? hostVec3{1, 0, 0} : hostVec3{0, 1, 0};
    // The 0.9 limit keeps this projection well away from zero. If |n.x| is below 0.9, at least
    // sqrt(1 - 0.81), about 0.44, of the x axis is left; otherwise |n.y| is at most about 0.44 and
    // about 0.9 of the y axis is left.
    x = a - n * a.dot(n);
  }
  x = x.normalized();
  return hostFrameS{origin, x, n.cross(x)};
}

// Points and curves share one list and one id range, so callers that need a certain kind must
// check `kind` on the result.
const hostSketchEntityS* hostSketchS::entity(hostIdT id) const noexcept { return findRecord(entities, id); }

// The id counter sits outside stateS on purpose. Model copies share it, so restoring a snapshot
// with `*this = before` brings back the old records but does not rewind the ids, and an id used in
// an abandoned change is not given out again. It starts at 1 because 0 means "none".
struct hostPartModelC::idSourceS {
  hostIdT next = 1;
};

// One complete version of the part. The vectors hold pointers to const records, so copying a state
// copies pointers and both versions share the records that did not change. To change a record,
// copy it, edit the copy and put it in with replaceRecord; writing to a shared record would alter
// snapshots as well.
struct hostPartModelC::stateS {
  hostDocUnitsS units;
  std::vector<std::shared_ptr<const hostParameterS>> parameters;
  std::vector<std::shared_ptr<const hostWorkFeatureS>> work;
  std::vector<std::shared_ptr<const hostSketchS>> sketches;
  std::vector<std::shared_ptr<const hostProfileS>> profiles;
  std::vector<std::shared_ptr<const hostFeatureS>> features;
  // Ids of the seven built-in elements: 0 to 2 are the YZ, XZ and XY planes, 3 to 5 the X, Y and Z
  // axes, 6 the centre point. originPlane(), originAxis() and originPoint() depend on this order.
  hostIdT origin[7] = {};
  // Name counters: "d<n>" from 0, the others from 1.
  uint32_t parameterNames = 0, sketchNames = 0, extrudeNames = 0, revolveNames = 0, loftNames = 0,
           planeNames = 0, axisNames = 0, pointNames = 0;
  uint32_t filletNames = 0, chamferNames = 0;  // blends
  // Being part of the state, the name counters go back with a restored snapshot, unlike the ids: a
  // refused change leaves no gap in the names.
  uint32_t baseNames = 0;  // non-parametric base features
  // holes and threads
  uint32_t holeNames = 0, threadNames = 0;
  // Pattern name counters, from 1.
  uint32_t circularPatternNames = 0, rectangularPatternNames = 0;
  // Coordinate systems, iMates, annotations, assets (kernel/partdata.cpp): one record.
  std::shared_ptr<const hostPartDataS> data = std::make_shared<hostPartDataS>();
};

// Creates the origin elements in a fixed order on a fresh id source, so they get ids 1 to 7 in
// each new model.
hostPartModelC::hostPartModelC() : m_state(std::make_shared<stateS>()), m_ids(std::make_shared<idSourceS>()) {
  stateS& s = edit();
  struct originS {
    const char* name;
    hostWorkKindE kind;
    hostFrameS frame;
  };
  // A plane's normal is xAxis × yAxis, which gives +X for the YZ plane, +Y for XZ and +Z for XY.
  // That is why the XZ plane has Z as its first axis: Z × X is +Y, while X × Z would point to -Y.
  // For the axis rows, the first vector is the direction of the axis itself.
  const originS origins[7] = {
      {"YZ Plane", hostWorkKindE::plane, {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
      {"XZ Plane", hostWorkKindE::plane, {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}},
      {"XY Plane", hostWorkKindE::plane, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}},
      {"X Axis", hostWorkKindE::axis, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}},
      {"Y Axis", hostWorkKindE::axis, {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
      {"Z Axis", hostWorkKindE::axis, {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}},
      {"Center Point", hostWorkKindE::point, {}},
  };
  for (int i = 0; i < 7; ++i) {
    auto w = std::make_shared<hostWorkFeatureS>();
    w->id = nextId();
    w->kind = origins[i].kind;
    w->definition = hostWorkDefE::origin;
    w->name = origins[i].name;
    w->visible = false;
    w->frame = origins[i].frame;
    s.origin[i] = w->id;
    s.work.push_back(std::move(w));
  }
  // This stays after the last use of `s`: an edit() made while adding the assets would replace the
  // state that `s` refers to.
  addDefaultAssets();
}

// Starts a change: copies the current state, makes the copy current and returns it for writing.
// Snapshots keep the state they had. The reference is good only until the next edit(), including
// one made inside addParameter(), addEntity() or setFeatureSuppressed(); after that, writes
// through it are lost or hit freed memory. So the methods below call such helpers first and take
// their own reference last.
hostPartModelC::stateS& hostPartModelC::edit() {
  auto next = std::make_shared<stateS>(*m_state);
  stateS& s = *next;
  m_state = std::move(next);
  return s;
}

// Ids are drawn from one counter for parameters, work geometry, sketches, sketch entities,
// profiles and features alike, so an id names at most one object across these lists. Drawing an id
// does not touch the state and cannot invalidate a reference from edit().
hostIdT hostPartModelC::nextId() { return m_ids->next++; }

// Raises the counter before using it, so the first name ends in 1: stem "Sketch" with counter 0
// gives "Sketch1". The counter must belong to the state being edited, or the step is lost.
std::string hostPartModelC::nextName(std::string_view stem, uint32_t& counter) {
  return std::string(stem) + std::to_string(++counter);
}

// Index 0 is YZ, 1 is XZ and 2 is XY. Any other index gives 0, the "no record" id, which the
// lookups then report as missing.
hostIdT hostPartModelC::originPlane(int index) const noexcept {
  return index >= 0 && index < 3 ? m_state->origin[index] : 0;
}
// The axes follow the three planes in the origin array, hence the shift by 3: index 2, the Z axis,
// reads entry 5.
hostIdT hostPartModelC::originAxis(int index) const noexcept {
  return index >= 0 && index < 3 ? m_state->origin[3 + index] : 0;
}
hostIdT hostPartModelC::originPoint() const noexcept { return m_state->origin[6]; }

// An identity for the current version: two equal keys mean the same state object. A change through
// edit() gives a new key, and restoring a snapshot gives the old one back. A caller that keeps the
// returned pointer also keeps the state alive, so its address cannot be taken by a later state.
std::shared_ptr<const void> hostPartModelC::stateKey() const noexcept { return m_state; }

const hostDocUnitsS& hostPartModelC::units() const noexcept { return m_state->units; }
void hostPartModelC::setUnits(const hostDocUnitsS& units) { edit().units = units; }

// ---- parameters ----

hostResultT<hostQuantityS> hostPartModelC::evaluateParameter(const hostParameterS& p,
                                                              std::vector<hostIdT>& stack) const {
  using resultT = hostResultT<hostQuantityS>;
  // The stack holds the ids now being evaluated. Meeting one again means the expression leads back
  // to itself, which would otherwise recurse without end. The check comes before the push, so this
  // early return leaves the stack as it found it.
  if (std::find(stack.begin(), stack.end(), p.id) != stack.end())
    return resultT::failure(hostStatusE::invalidArgument, "parameter '" + p.name + "' depends on itself");
  stack.push_back(p.id);
  std::string failure;
  // Resolves a name met in the expression by evaluating that parameter recursively on the same
  // stack. Values are not stored anywhere: with d0 = "d1 * 2" and d1 = "3", a read of d0 evaluates
  // d1 again, so d0 follows d1 without any update step.
  const hostParameterLookupT lookup = [&](std::string_view name) -> std::optional<hostQuantityS> {
    const hostParameterS* q = parameterByName(name);
    if (!q) return std::nullopt;
    const hostResultT<hostQuantityS> r = evaluateParameter(*q, stack);
    if (!r) {
      // The lookup can only say "no value", so the message of the first nested failure is kept
      // here and preferred below. The user then reads about the parameter that really failed and
      // not about the name that could not be resolved.
      if (failure.empty()) failure = r.message;
      return std::nullopt;
    }
    return r.value;
  };
  hostDocUnitsS units = m_state->units;
  // The override applies to this expression only. A parameter reached through the lookup starts
  // again from the document's units and applies its own.
  if (p.lengthUnit) units.lengthUnit = p.lengthUnit;  // the parameter's own unit
  const auto r = hostEvaluateExpression(p.expression, p.kind, units, lookup);
  // Taking the id off again lets two branches read the same parameter. If d0 reads d1 and d2, and
  // both read d3, then d3 is evaluated twice and is not taken for a cycle.
  stack.pop_back();
  if (!r) return resultT::failure(r.status, failure.empty() ? r.message : failure);
  return resultT::success(quantityOf(r.value.value, p.kind));
}

// Evaluates text as if it were the expression of a parameter, without adding one. The add methods
// use it to refuse bad input before they change anything. The probe's id is taken to be outside
// the range of real ids, which start at 1, so it does not clash with a parameter on the stack.
hostResultT<double> hostPartModelC::evaluateText(std::string_view text, hostUnitKindE kind) const {
  hostParameterS probe;
  probe.expression = std::string(text);
  probe.kind = kind;
  std::vector<hostIdT> stack;
  const auto r = evaluateParameter(probe, stack);
  if (!r) return hostResultT<double>::failure(r.status, r.message);
  return hostResultT<double>::success(r.value.value);
}

// Adds a model parameter owned by a feature, sketch or work plane. It does not evaluate the
// expression, so callers check the text first. It calls edit(), so a state reference taken before
// this call must not be used afterwards.
hostResultT<hostIdT> hostPartModelC::addParameter(std::string_view expression, hostUnitKindE kind, hostIdT owner) {
  auto p = std::make_shared<hostParameterS>();
  p->id = nextId();
  stateS& s = edit();
  // Parameter names count from 0 because the counter is raised after use: the first is "d0", the
  // second "d1".
  p->name = "d" + std::to_string(s.parameterNames++);
  p->expression = std::string(expression);
  p->kind = kind;
  p->owner = owner;
  s.parameters.push_back(p);
  return hostResultT<hostIdT>::success(p->id);
}

hostResultT<hostIdT> hostPartModelC::addUserParameter(std::string_view name, std::string_view expression,
                                                      hostUnitKindE kind) {
  using resultT = hostResultT<hostIdT>;
  if (!hostIsParameterName(name)) return resultT::failure(hostStatusE::invalidArgument, "not a parameter name");
  if (parameterByName(name)) return resultT::failure(hostStatusE::invalidArgument, "the name is taken");
  hostParameterS p;
  p.name = std::string(name);
  p.expression = std::string(expression);
  p.kind = kind;
  std::vector<hostIdT> stack;
  // Evaluated before the parameter joins the list and before it takes an id. A refused expression
  // therefore leaves the model unchanged, and an expression that names the new parameter itself
  // fails because that name does not exist yet.
  const auto v = evaluateParameter(p, stack);
  if (!v) return resultT::failure(v.status, v.message);
  p.id = nextId();
  edit().parameters.push_back(std::make_shared<hostParameterS>(p));
  return resultT::success(p.id);
}

// Changes an expression and brings the dependent sketches and suppression states up to date, or
// leaves the model as it was. The new text is tried on a detached copy first; only then does the
// record enter the state and regenerate() run.
hostStatusT hostPartModelC::setParameterExpression(hostIdT id, std::string_view expression) {
  const hostParameterS* old = parameter(id);
  if (!old) return hostFail(hostStatusE::deleted);
  const hostPartModelC before = *this;  // regeneration may refuse the change
  auto p = std::make_shared<hostParameterS>(*old);
  p->expression = std::string(expression);
  std::vector<hostIdT> stack;
  const auto v = evaluateParameter(*p, stack);  // a name leading back to `id` reads the old record
  if (!v) return hostFail(v.status, v.message);
  for (const std::string& name : hostExpressionNames(expression)) {
    // A cycle through `id`: evaluate the referenced parameter with `id` on the stack.
    const hostParameterS* q = parameterByName(name);
    // Starting with `id` already on the stack makes evaluateParameter fail as soon as the chain
    // from `q` comes back to `id`.
    std::vector<hostIdT> cycle{id};
    if (q && !evaluateParameter(*q, cycle)) return hostFail(hostStatusE::invalidArgument, "the expression makes a cycle");
  }
  // The name is copied out because `p` is moved into the state on the next line, and regenerate()
  // needs the name for its message.
  const std::string name = p->name;
  replaceRecord(edit().parameters, std::shared_ptr<const hostParameterS>(std::move(p)));
  // regenerate() may already have replaced some sketches when it fails on a later one, so the
  // whole model goes back to the snapshot and not just the parameter.
  if (auto r = regenerate(name); !r) {
    *this = before;
    return r;
  }
  return hostOk();
}

// Turns the number into expression text in the parameter's unit and then follows the same path as
// typed text, with the same checks and regeneration. A formula that stood there before is
// overwritten by the plain number.
hostStatusT hostPartModelC::setParameterValue(hostIdT id, double value) {
  const hostParameterS* p = parameter(id);
  if (!p) return hostFail(hostStatusE::deleted);
  if (!std::isfinite(value)) return hostFail(hostStatusE::invalidArgument, "the value is not finite");
  hostDocUnitsS units = m_state->units;
  if (p->lengthUnit) units.lengthUnit = p->lengthUnit;  // written in the parameter's own unit
  return setParameterExpression(id, hostFormatExpression(value, p->kind, units));
}

// Renaming is refused while another expression reads the old name, because expressions store names
// and not ids. A rename to the current name is answered first; otherwise the "name is taken" check
// would find the parameter itself.
hostStatusT hostPartModelC::renameParameter(hostIdT id, std::string_view name) {
  const hostParameterS* old = parameter(id);
  if (!old) return hostFail(hostStatusE::deleted);
  if (old->name == name) return hostOk();
  if (!hostIsParameterName(name)) return hostFail(hostStatusE::invalidArgument, "not a parameter name");
  if (parameterByName(name)) return hostFail(hostStatusE::invalidArgument, "the name is taken");
  // Expressions name parameters by name: renaming one that others read would break them.
  for (const auto& q : m_state->parameters)
    for (const std::string& n : hostExpressionNames(q->expression))
      if (n == old->name) return hostFail(hostStatusE::invalidArgument, "parameter '" + q->name + "' reads it");
  auto p = std::make_shared<hostParameterS>(*old);
  p->name = std::string(name);
  replaceRecord(edit().parameters, std::shared_ptr<const hostParameterS>(std::move(p)));
  return hostOk();
}

// Evaluates the expression on each call, with a fresh stack. It fails for a deleted id and also
// when something the expression reads cannot be evaluated, so callers must test the result even
// for a parameter that exists.
hostResultT<double> hostPartModelC::parameterValue(hostIdT id) const {
  const hostParameterS* p = parameter(id);
  if (!p) return hostResultT<double>::failure(hostStatusE::deleted);
  std::vector<hostIdT> stack;
  const auto r = evaluateParameter(*p, stack);
  if (!r) return hostResultT<double>::failure(r.status, r.message);
  return hostResultT<double>::success(r.value.value);
}

const hostParameterS* hostPartModelC::parameter(hostIdT id) const noexcept { return findRecord(m_state->parameters, id); }

// Names are compared exactly, with upper and lower case distinct, and the first match wins.
const hostParameterS* hostPartModelC::parameterByName(std::string_view name) const noexcept {
  for (const auto& p : m_state->parameters)
    if (p->name == name) return p.get();
  return nullptr;
}

// Lists the parameters owned by model objects first and the user parameters (owner 0) after them,
// each group in order of creation. Changing a parameter does not move it, since replaceRecord
// keeps its place.
std::vector<hostIdT> hostPartModelC::parameters() const {
  std::vector<hostIdT> ids;
  for (const auto& p : m_state->parameters)
    if (p->owner != 0) ids.push_back(p->id);
  for (const auto& p : m_state->parameters)
    if (p->owner == 0) ids.push_back(p->id);
  return ids;
}

std::vector<hostIdT> hostPartModelC::userParameters() const {
  std::vector<hostIdT> ids;
  for (const auto& p : m_state->parameters)
    if (p->owner == 0) ids.push_back(p->id);
  return ids;
}

// ---- work geometry ----

hostResultT<hostIdT> hostPartModelC::addWorkPlaneFixed(const hostVec3& origin, const hostVec3& xAxis,
                                                       const hostVec3& yAxis) {
  using resultT = hostResultT<hostIdT>;
  // The normal is x × y, so yAxis need not be perpendicular to xAxis: it only chooses the plane
  // and its side, and the frame's own y axis is computed anew.
  const auto frame = hostMakeFrame(origin, xAxis.cross(yAxis), xAxis);
  // The second test works on unit vectors, so it measures the angle between the axes and not their
  // lengths. Two short axes at a right angle pass; two long axes that are almost parallel do not.
  if (!frame || xAxis.normalized().cross(yAxis.normalized()).length() < 1e-9)
    return resultT::failure(hostStatusE::invalidArgument, "the axes do not span a plane");
  auto w = std::make_shared<hostWorkFeatureS>();
  w->id = nextId();
  w->kind = hostWorkKindE::plane;
  w->frame = *frame;
  stateS& s = edit();
  w->name = nextName("Work Plane", s.planeNames);
  s.work.push_back(w);
  return resultT::success(w->id);
}

// Adds a plane at a parametric distance from another. Only the base's id and the offset parameter
// are stored, and workPlaneFrame() works out the position when asked, so the plane follows changes
// to either.
hostResultT<hostIdT> hostPartModelC::addWorkPlaneOffset(hostIdT basePlane, std::string_view offsetExpression) {
  using resultT = hostResultT<hostIdT>;
  const hostWorkFeatureS* base = workFeature(basePlane);
  if (!base || base->kind != hostWorkKindE::plane) return resultT::failure(hostStatusE::invalidArgument, "not a work plane");
  const auto value = evaluateText(offsetExpression, hostUnitKindE::length);
  if (!value) return resultT::failure(value.status, value.message);
  auto w = std::make_shared<hostWorkFeatureS>();
  w->id = nextId();
  w->kind = hostWorkKindE::plane;
  w->definition = hostWorkDefE::offsetPlane;
  w->basePlane = basePlane;
  // The parameter is added before edit() is called here. Turned round, addParameter() would
  // replace the state behind `s`, and the new plane would go into the discarded one.
  const auto param = addParameter(offsetExpression, hostUnitKindE::length, w->id);
  w->offset = param.value;
  stateS& s = edit();
  w->name = nextName("Work Plane", s.planeNames);
  s.work.push_back(w);
  return resultT::success(w->id);
}

// Adds a plane through three work points, remembered by id so that it follows them. Collinear
// points are refused here and again in workPlaneFrame(), since points that belong to a coordinate
// system can move later.
hostResultT<hostIdT> hostPartModelC::addWorkPlaneThreePoints(hostIdT p1, hostIdT p2, hostIdT p3) {
  using resultT = hostResultT<hostIdT>;
  const hostIdT pts[3] = {p1, p2, p3};
  hostVec3 v[3];
  for (int i = 0; i < 3; ++i) {
    const auto p = workPoint(pts[i]);
    if (!p) return resultT::failure(hostStatusE::invalidArgument, "not a work point");
    v[i] = p.value;
  }
  // The length of this cross product is twice the area of the triangle, so the test also catches
  // two points that coincide.
  if ((v[1] - v[0]).cross(v[2] - v[0]).length() < kTiny)
    return resultT::failure(hostStatusE::invalidArgument, "the points are collinear");
  auto w = std::make_shared<hostWorkFeatureS>();
  w->id = nextId();
  w->kind = hostWorkKindE::plane;
  w->definition = hostWorkDefE::threePoints;
  std::copy(pts, pts + 3, w->points);
  stateS& s = edit();
  w->name = nextName("Work Plane", s.planeNames);
  s.work.push_back(w);
  return resultT::success(w->id);
}

// Adds a plane parallel to `basePlane` through `point`. Both are kept by id and read again
// whenever the frame is needed.
hostResultT<hostIdT> hostPartModelC::addWorkPlanePlaneAndPoint(hostIdT basePlane, hostIdT point) {
  using resultT = hostResultT<hostIdT>;
  const hostWorkFeatureS* base = workFeature(basePlane);
  if (!base || base->kind != hostWorkKindE::plane) return resultT::failure(hostStatusE::invalidArgument, "not a work plane");
  if (!workPoint(point)) return resultT::failure(hostStatusE::invalidArgument, "not a work point");
  auto w = std::make_shared<hostWorkFeatureS>();
  w->id = nextId();
  w->kind = hostWorkKindE::plane;
  w->definition = hostWorkDefE::planeAndPoint;
  w->basePlane = basePlane;
  w->points[0] = point;
  stateS& s = edit();
  w->name = nextName("Work Plane", s.planeNames);
  s.work.push_back(w);
  return resultT::success(w->id);
}

// Adds an axis through a point. hostMakeFrame is called only to reject a zero direction and to
// supply a vector perpendicular to it; the frame that gets stored is put together in another
// order.
hostResultT<hostIdT> hostPartModelC::addWorkAxisFixed(const hostVec3& point, const hostVec3& direction) {
  using resultT = hostResultT<hostIdT>;
  const auto frame = hostMakeFrame(point, direction, {1, 0, 0});
  if (!frame) return resultT::failure(hostStatusE::invalidArgument, "the direction is zero");
  auto w = std::make_shared<hostWorkFeatureS>();
  w->id = nextId();
  w->kind = hostWorkKindE::axis;
  // An axis keeps its direction in xAxis.
  w->frame = {point, direction.normalized(), frame->xAxis};
  stateS& s = edit();
  w->name = nextName("Work Axis", s.axisNames);
  s.work.push_back(w);
  return resultT::success(w->id);
}

hostResultT<hostIdT> hostPartModelC::addWorkPointFixed(const hostVec3& point) {
  auto w = std::make_shared<hostWorkFeatureS>();
  w->id = nextId();
  w->kind = hostWorkKindE::point;
  w->frame.origin = point;
  stateS& s = edit();
  w->name = nextName("Work Point", s.pointNames);
  s.work.push_back(w);
  return hostResultT<hostIdT>::success(w->id);
}

const hostWorkFeatureS* hostPartModelC::workFeature(hostIdT id) const noexcept { return findRecord(m_state->work, id); }

// Lists the work features of one kind but leaves out those belonging to a user coordinate system.
// workFeature() still finds those by id.
std::vector<hostIdT> hostPartModelC::workFeatures(hostWorkKindE kind) const {
  std::vector<hostIdT> ids;
  for (const auto& w : m_state->work)
    if (w->kind == kind && w->definition != hostWorkDefE::ucs) ids.push_back(w->id);
  return ids;
}

// Computes where a plane is now, following its definition recursively. The add methods accept only
// base planes that already exist, so a chain of planes runs back to older ones and ends. An id of
// another kind, such as an axis, is reported as deleted, the same as a missing one.
hostResultT<hostFrameS> hostPartModelC::workPlaneFrame(hostIdT id) const {
  using resultT = hostResultT<hostFrameS>;
  const hostWorkFeatureS* w = workFeature(id);
  if (!w || w->kind != hostWorkKindE::plane) return resultT::failure(hostStatusE::deleted);
  switch (w->definition) {
    case hostWorkDefE::origin:
    case hostWorkDefE::fixed: return resultT::success(w->frame);
    case hostWorkDefE::offsetPlane: {
      auto base = workPlaneFrame(w->basePlane);
      const auto offset = parameterValue(w->offset);
      if (!base || !offset) return resultT::failure(hostStatusE::invalidArgument, "its base is gone");
      // Moves the origin along the base's normal and keeps its axes. A plane 2 above XY has its
      // origin at (0,0,2), and another 3 above that one has it at (0,0,5). A negative offset goes
      // to the other side.
      base.value.origin = base.value.origin + base.value.normal() * offset.value;
      return base;
    }
    case hostWorkDefE::planeAndPoint: {
      auto base = workPlaneFrame(w->basePlane);
      const auto point = workPoint(w->points[0]);
      if (!base || !point) return resultT::failure(hostStatusE::invalidArgument, "its base is gone");
      // Only the origin moves to the point; the orientation stays that of the base plane.
      base.value.origin = point.value;
      return base;
    }
    case hostWorkDefE::threePoints: {
      hostVec3 v[3];
      for (int i = 0; i < 3; ++i) {
        const auto p = workPoint(w->points[i]);
        if (!p) return resultT::failure(hostStatusE::invalidArgument, "its points are gone");
        v[i] = p.value;
      }
      // The first point is the origin, x runs towards the second, and the normal follows the
      // right-hand rule through the three points. Swapping the second and third point therefore
      // flips the plane.
      const auto frame = hostMakeFrame(v[0], (v[1] - v[0]).cross(v[2] - v[0]), v[1] - v[0]);
      if (!frame) return resultT::failure(hostStatusE::invalidArgument, "its points are collinear");
      return resultT::success(*frame);
    }
    case hostWorkDefE::ucs: return ucsWorkFrame(*w);
  }
  return resultT::failure(hostStatusE::invalidArgument);
}

// Returns a frame whose xAxis is the direction of the axis and not its normal, as in the origin
// axes and addWorkAxisFixed().
hostResultT<hostFrameS> hostPartModelC::workAxis(hostIdT id) const {
  const hostWorkFeatureS* w = workFeature(id);
  if (!w || w->kind != hostWorkKindE::axis) return hostResultT<hostFrameS>::failure(hostStatusE::deleted);
  if (w->definition == hostWorkDefE::ucs) return ucsWorkFrame(*w);
  return hostResultT<hostFrameS>::success(w->frame);
}

// A point uses only the origin of its frame. One that belongs to a coordinate system has its place
// computed on each call, so it follows that system's parameters.
hostResultT<hostVec3> hostPartModelC::workPoint(hostIdT id) const {
  const hostWorkFeatureS* w = workFeature(id);
  if (!w || w->kind != hostWorkKindE::point) return hostResultT<hostVec3>::failure(hostStatusE::deleted);
  if (w->definition == hostWorkDefE::ucs) {
    const auto f = ucsWorkFrame(*w);
    if (!f) return hostResultT<hostVec3>::failure(f.status, f.message);
    return hostResultT<hostVec3>::success(f.value.origin);
  }
  return hostResultT<hostVec3>::success(w->frame.origin);
}

hostStatusT hostPartModelC::setWorkFeatureName(hostIdT id, std::string_view name) {
  const hostWorkFeatureS* old = workFeature(id);
  if (!old) return hostFail(hostStatusE::deleted);
  if (name.empty()) return hostFail(hostStatusE::invalidArgument, "empty name");
  auto w = std::make_shared<hostWorkFeatureS>(*old);
  w->name = std::string(name);
  replaceRecord(edit().work, std::shared_ptr<const hostWorkFeatureS>(std::move(w)));
  return hostOk();
}

hostStatusT hostPartModelC::setWorkFeatureVisible(hostIdT id, bool visible) {
  const hostWorkFeatureS* old = workFeature(id);
  if (!old) return hostFail(hostStatusE::deleted);
  auto w = std::make_shared<hostWorkFeatureS>(*old);
  w->visible = visible;
  replaceRecord(edit().work, std::shared_ptr<const hostWorkFeatureS>(std::move(w)));
  return hostOk();
}

// Tells whether a work feature is referred to by another work feature, a sketch, or a feature's
// axis, pattern direction or loft section. References are plain ids that keep nothing alive, so a
// new field that refers to work geometry must be added here, or deleteWorkFeature() will not see
// it.
bool hostPartModelC::isUsed(hostIdT id) const {
  for (const auto& w : m_state->work)
    if (w->basePlane == id || w->points[0] == id || w->points[1] == id || w->points[2] == id) return true;
  for (const auto& s : m_state->sketches)
    if (s->plane == id) return true;
  for (const auto& f : m_state->features) {
    if (f->axis.workAxis == id) return true;
    if (f->patternAxes[0].workAxis == id || f->patternAxes[1].workAxis == id) return true;  // patterns
    for (const auto& sec : f->sections)
      if (sec.workPoint == id) return true;
  }
  return false;
}

// Removes a work feature that stands alone. Origin elements are refused because the model's fixed
// ids point at them, and elements of a coordinate system because they are removed together with
// it.
hostStatusT hostPartModelC::deleteWorkFeature(hostIdT id) {
  const hostWorkFeatureS* w = workFeature(id);
  if (!w) return hostFail(hostStatusE::deleted);
  if (w->definition == hostWorkDefE::origin) return hostFail(hostStatusE::invalidArgument, "an origin element");
  if (w->definition == hostWorkDefE::ucs)
    return hostFail(hostStatusE::invalidArgument, "it belongs to a coordinate system (delete that instead)");
  if (isUsed(id)) return hostFail(hostStatusE::invalidArgument, "it is in use");
  // Read before the record is erased, because erasing may free the object behind `w`.
  const hostIdT offset = w->offset;
  stateS& s = edit();
  eraseRecord(s.work, id);
  if (offset) eraseRecord(s.parameters, offset);
  return hostOk();
}

// ---- sketches ----

hostResultT<hostIdT> hostPartModelC::addSketchOnPlane(hostIdT workPlane) {
  using resultT = hostResultT<hostIdT>;
  // The frame is stored as well as the plane's id. sketchFrame() prefers the plane's current
  // position and uses the stored frame only if that cannot be computed.
  const auto frame = workPlaneFrame(workPlane);
  if (!frame) return resultT::failure(hostStatusE::invalidArgument, "not a work plane");
  auto k = std::make_shared<hostSketchS>();
  k->id = nextId();
  k->frame = frame.value;
  k->plane = workPlane;
  stateS& s = edit();
  k->name = nextName("Sketch", s.sketchNames);
  s.sketches.push_back(k);
  return resultT::success(k->id);
}

// Places a sketch on a planar face. The frame is rebuilt so that its axes are orthonormal even if
// the given ones were slightly off. Only the face's key is recorded and no work plane, so
// sketchFrame() returns this stored frame and does not look the face up.
hostResultT<hostIdT> hostPartModelC::addSketchOnFace(const hostFrameS& frame, uint32_t faceKey) {
  using resultT = hostResultT<hostIdT>;
  const auto f = hostMakeFrame(frame.origin, frame.normal(), frame.xAxis);
  if (!f) return resultT::failure(hostStatusE::invalidArgument, "not a plane");
  auto k = std::make_shared<hostSketchS>();
  k->id = nextId();
  k->frame = *f;
  k->faceKey = faceKey;
  stateS& s = edit();
  k->name = nextName("Sketch", s.sketchNames);
  s.sketches.push_back(k);
  return resultT::success(k->id);
}

const hostSketchS* hostPartModelC::sketch(hostIdT id) const noexcept { return findRecord(m_state->sketches, id); }

std::vector<hostIdT> hostPartModelC::sketches() const {
  std::vector<hostIdT> ids;
  for (const auto& k : m_state->sketches) ids.push_back(k->id);
  return ids;
}

hostStatusT hostPartModelC::setSketchName(hostIdT id, std::string_view name) {
  const hostSketchS* old = sketch(id);
  if (!old) return hostFail(hostStatusE::deleted);
  if (name.empty()) return hostFail(hostStatusE::invalidArgument, "empty name");
  auto k = std::make_shared<hostSketchS>(*old);
  k->name = std::string(name);
  replaceRecord(edit().sketches, std::shared_ptr<const hostSketchS>(std::move(k)));
  return hostOk();
}

// ---- sketch display state and deletion ----

hostStatusT hostPartModelC::setSketchVisible(hostIdT id, bool visible) {
  const hostSketchS* old = sketch(id);
  if (!old) return hostFail(hostStatusE::deleted);
  // `old` stays valid across edit(), since the new state shares the record until changeRecord puts
  // the copy in its place. When the flag already has the wanted value, no new state is made and
  // stateKey() does not change.
  if (old->visible != visible) changeRecord(edit().sketches, *old, [&](hostSketchS& k) { k.visible = visible; });
  return hostOk();
}

hostStatusT hostPartModelC::setSketchDeferUpdates(hostIdT id, bool defer) {
  const hostSketchS* old = sketch(id);
  if (!old) return hostFail(hostStatusE::deleted);
  if (old->deferUpdates != defer) changeRecord(edit().sketches, *old, [&](hostSketchS& k) { k.deferUpdates = defer; });
  return hostOk();
}

// Changes a flag two levels down: the point is copied and replaced in a copy of the sketch, and
// that sketch is then replaced in the state. The other entities stay shared with the older
// versions.
hostStatusT hostPartModelC::setSketchPointHoleCenter(hostIdT id, hostIdT point, bool holeCenter) {
  const hostSketchS* old = sketch(id);
  if (!old) return hostFail(hostStatusE::deleted);
  const hostSketchEntityS* e = old->entity(point);
  if (!e) return hostFail(hostStatusE::deleted);
  if (e->kind != hostSketchEntityKindE::point) return hostFail(hostStatusE::invalidArgument, "not a point");
  if (e->holeCenter == holeCenter) return hostOk();
  auto k = std::make_shared<hostSketchS>(*old);
  changeRecord(k->entities, *e, [&](hostSketchEntityS& p) { p.holeCenter = holeCenter; });
  replaceRecord(edit().sketches, std::shared_ptr<const hostSketchS>(std::move(k)));
  return hostOk();
}

// Deletes a sketch with its profiles and the parameters it owns. All refusals come before edit(),
// so a refused call changes nothing.
hostStatusT hostPartModelC::deleteSketch(hostIdT id) {
  const hostSketchS* k = sketch(id);
  if (!k) return hostFail(hostStatusE::deleted);
  const std::vector<hostIdT> owned = profiles(id);
  // The test for 0 is for features and sections that have no profile, such as a point section of a
  // loft.
  auto usesProfile = [&](hostIdT p) { return p && std::find(owned.begin(), owned.end(), p) != owned.end(); };
  for (const auto& f : m_state->features) {
    bool uses = usesProfile(f->profile) || f->axis.sketch == id;
    for (const auto& sec : f->sections) uses = uses || usesProfile(sec.profile);
    if (uses) return hostFail(hostStatusE::invalidArgument, "The sketch is used by " + f->name + " and cannot be deleted");
  }
  // Its dimension parameters go with it: none may be read by a parameter that stays.
  for (const auto& p : m_state->parameters) {
    // Parameters of the sketch may read each other, since they are removed together; only a reader
    // that stays behind blocks the deletion.
    if (p->owner == id) continue;
    for (const std::string& n : hostExpressionNames(p->expression)) {
      const hostParameterS* read = parameterByName(n);
      if (read && read->owner == id)
        return hostFail(hostStatusE::invalidArgument,
                        "The sketch's parameter " + n + " is used by " + p->name + "; the sketch cannot be deleted");
    }
  }
  stateS& s = edit();
  eraseRecord(s.sketches, id);
  for (hostIdT p : owned) eraseRecord(s.profiles, p);
  std::erase_if(s.parameters, [&](const auto& p) { return p->owner == id; });
  return hostOk();
}

// The common last step for adding any point or curve. A curve refers to its points by id, and
// those must already be points of the same sketch, so callers add the points first. The new entity
// goes to the end of a copy of the sketch, which then replaces the old one.
hostResultT<hostIdT> hostPartModelC::addEntity(hostIdT sketchId, hostSketchEntityS entity) {
  using resultT = hostResultT<hostIdT>;
  const hostSketchS* old = sketch(sketchId);
  if (!old) return resultT::failure(hostStatusE::deleted);
  for (hostIdT p : entity.points) {
    const hostSketchEntityS* e = old->entity(p);
    if (!e || e->kind != hostSketchEntityKindE::point) return resultT::failure(hostStatusE::invalidArgument, "not a point of the sketch");
  }
  auto k = std::make_shared<hostSketchS>(*old);
  entity.id = nextId();
  k->entities.push_back(std::make_shared<hostSketchEntityS>(std::move(entity)));
  const hostIdT id = k->entities.back()->id;
  replaceRecord(edit().sketches, std::shared_ptr<const hostSketchS>(std::move(k)));
  return resultT::success(id);
}

// Adds a point without looking for one already at that place. Two curves share an end only when
// they are given the same point id; equal coordinates alone do not join them.
hostResultT<hostIdT> hostPartModelC::addSketchPoint(hostIdT sketchId, const hostVec2& position) {
  if (!std::isfinite(position.x) || !std::isfinite(position.y))
    return hostResultT<hostIdT>::failure(hostStatusE::invalidArgument, "not a finite point");
  hostSketchEntityS e;
  e.kind = hostSketchEntityKindE::point;
  e.position = position;
  return addEntity(sketchId, std::move(e));
}

// Joins two existing points. Giving the same id twice is caught by the length test, as the
// distance is then 0.
hostResultT<hostIdT> hostPartModelC::addSketchLine(hostIdT sketchId, hostIdT start, hostIdT end) {
  const auto a = sketchPointPosition(sketchId, start);
  const auto b = sketchPointPosition(sketchId, end);
  if (!a || !b) return hostResultT<hostIdT>::failure(hostStatusE::invalidArgument, "not a point of the sketch");
  if (dist2(a.value, b.value) < kTiny) return hostResultT<hostIdT>::failure(hostStatusE::invalidArgument, "the line has no length");
  hostSketchEntityS e;
  e.kind = hostSketchEntityKindE::line;
  e.points = {start, end};
  return addEntity(sketchId, std::move(e));
}

hostResultT<hostIdT> hostPartModelC::addSketchLine(hostIdT sketchId, const hostVec2& start, const hostVec2& end) {
  using resultT = hostResultT<hostIdT>;
  if (!sketch(sketchId)) return resultT::failure(hostStatusE::deleted);
  if (dist2(start, end) < kTiny) return resultT::failure(hostStatusE::invalidArgument, "the line has no length");
  // Up to three changes follow, so a snapshot lets them count as one: if the second point is
  // refused, the first does not stay behind as a stray point.
  const hostPartModelC before = *this;
  const auto a = addSketchPoint(sketchId, start);
  // A failed result is handed on unchanged through these two lines, so `line` ends up holding the
  // first error and the later steps are skipped.
  const auto b = a ? addSketchPoint(sketchId, end) : a;
  const auto line = b ? addSketchLine(sketchId, a.value, b.value) : b;
  if (!line) *this = before;
  return line;
}

hostResultT<std::vector<hostIdT>> hostPartModelC::addSketchRectangle(hostIdT sketchId, const hostVec2& c1,
                                                                     const hostVec2& c2) {
  using resultT = hostResultT<std::vector<hostIdT>>;
  if (!sketch(sketchId)) return resultT::failure(hostStatusE::deleted);
  if (std::fabs(c1.x - c2.x) < kTiny || std::fabs(c1.y - c2.y) < kTiny)
    return resultT::failure(hostStatusE::invalidArgument, "the rectangle has no area");
  // The corners may come in any diagonal order. Sorting them makes the outline start at the lower
  // left and run counter-clockwise: (4,1) and (0,3) give (0,1), (4,1), (4,3), (0,3).
  const double x0 = std::min(c1.x, c2.x), x1 = std::max(c1.x, c2.x);
  const double y0 = std::min(c1.y, c2.y), y1 = std::max(c1.y, c2.y);
  const hostVec2 corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  hostIdT points[4];
  for (int i = 0; i < 4; ++i) points[i] = addSketchPoint(sketchId, corners[i]).value;
  std::vector<hostIdT> lines;
  // Neighbouring lines use the same point id, so the outline is really connected at its corners.
  // The last line goes back to points[0] through the % 4.
  for (int i = 0; i < 4; ++i) lines.push_back(addSketchLine(sketchId, points[i], points[(i + 1) % 4]).value);
  for (int i = 0; i < 4; ++i)
    addSketchConstraint(sketchId, (i % 2 == 0) ? hostConstraintHorizontal : hostConstraintVertical, {lines[i]});
  return resultT::success(std::move(lines));
}

hostResultT<hostIdT> hostPartModelC::addSketchCircle(hostIdT sketchId, const hostVec2& centre, double radius) {
  using resultT = hostResultT<hostIdT>;
  if (!sketch(sketchId)) return resultT::failure(hostStatusE::deleted);
  // Written as a negated comparison so that a NaN radius, for which every comparison is false, is
  // refused as well.
  if (!(radius > kTiny) || !std::isfinite(radius)) return resultT::failure(hostStatusE::invalidArgument, "the radius must be positive");
  const hostPartModelC before = *this;
  const auto c = addSketchPoint(sketchId, centre);
  if (!c) return c;
  hostSketchEntityS e;
  e.kind = hostSketchEntityKindE::circle;
  e.points = {c.value};
  e.radius = radius;
  const auto r = addEntity(sketchId, std::move(e));
  if (!r) *this = before;
  return r;
}

hostResultT<hostIdT> hostPartModelC::addSketchArc(hostIdT sketchId, const hostVec2& centre, const hostVec2& start,
                                                  const hostVec2& end, bool clockwise) {
  using resultT = hostResultT<hostIdT>;
  if (!sketch(sketchId)) return resultT::failure(hostStatusE::deleted);
  const double r = dist2(centre, start);
  const double re = dist2(centre, end);
  if (r < kTiny || re < kTiny) return resultT::failure(hostStatusE::invalidArgument, "a point of the arc is its centre");
  // The start point sets the radius, and the end is moved along its ray from the centre onto that
  // circle. With centre (0,0), start (2,0) and end (0,5), r is 2 and re is 5, so the stored end is
  // (0,2).
  const hostVec2 e2{centre.x + (end.x - centre.x) * r / re, centre.y + (end.y - centre.y) * r / re};
  // Compared after the move, so an end on the same ray as the start is refused too, whatever its
  // distance from the centre. A full circle cannot be made this way; addSketchCircle() is for
  // that.
  if (dist2(start, e2) < kTiny) return resultT::failure(hostStatusE::invalidArgument, "the arc has no length");
  const hostPartModelC before = *this;
  const hostIdT c = addSketchPoint(sketchId, centre).value;
  const hostIdT s = addSketchPoint(sketchId, start).value;
  const hostIdT t = addSketchPoint(sketchId, e2).value;
  hostSketchEntityS e;
  e.kind = hostSketchEntityKindE::arc;
  // The order centre, start, end is how an arc's points are stored; `clockwise` then says which of
  // the two ways round from start to end is meant.
  e.points = {c, s, t};
  e.clockwise = clockwise;
  const auto a = addEntity(sketchId, std::move(e));
  if (!a) *this = before;
  return a;
}

hostResultT<hostIdT> hostPartModelC::addSketchArcThreePoints(hostIdT sketchId, const hostVec2& a, const hostVec2& m,
                                                             const hostVec2& b) {
  using resultT = hostResultT<hostIdT>;
  // Four times the signed area of the triangle a, m, b: zero when the points lie on one line, and
  // the divisor for the centre below.
  const double d = 2.0 * (a.x * (m.y - b.y) + m.x * (b.y - a.y) + b.x * (a.y - m.y));
  if (std::fabs(d) < kTiny) return resultT::failure(hostStatusE::invalidArgument, "the points are collinear");
  const double a2 = a.x * a.x + a.y * a.y, m2 = m.x * m.x + m.y * m.y, b2 = b.x * b.x + b.y * b.y;
  // The centre is the point equally far from all three. For a = (1,0), m = (0,1), b = (-1,0), d is
  // 4, the three squared lengths are 1, and both coordinates come out as 0.
  const hostVec2 c{(a2 * (m.y - b.y) + m2 * (b.y - a.y) + b2 * (a.y - m.y)) / d,
                   (a2 * (b.x - m.x) + m2 * (a.x - b.x) + b2 * (m.x - a.x)) / d};
  // Counter-clockwise when the turn a -> m -> b is to the left.
  const double turn = (m.x - a.x) * (b.y - m.y) - (m.y - a.y) * (b.x - m.x);
  // In that same example the turn is 2, so `clockwise` is false and the arc runs from a over (0,1)
  // to b. The middle point only shapes the arc and does not become a point of the sketch.
  return addSketchArc(sketchId, c, a, b, turn < 0.0);
}

hostResultT<hostIdT> hostPartModelC::addSketchSpline(hostIdT sketchId, const std::vector<hostVec2>& fitPoints) {
  using resultT = hostResultT<hostIdT>;
  if (!sketch(sketchId)) return resultT::failure(hostStatusE::deleted);
  if (fitPoints.size() < 2) return resultT::failure(hostStatusE::invalidArgument, "a spline needs two points");
  // Only neighbouring points are compared, so a spline may return to its first point or pass
  // through a place twice.
  for (size_t i = 1; i < fitPoints.size(); ++i)
    if (dist2(fitPoints[i - 1], fitPoints[i]) < kTiny)
      return resultT::failure(hostStatusE::invalidArgument, "two fit points coincide");
  const hostPartModelC before = *this;
  hostSketchEntityS e;
  e.kind = hostSketchEntityKindE::spline;
  for (const hostVec2& p : fitPoints) {
    const auto id = addSketchPoint(sketchId, p);
    if (!id) {
      *this = before;
      return id;
    }
    e.points.push_back(id.value);
  }
  return addEntity(sketchId, std::move(e));
}

// Marks an entity as construction geometry or takes the mark off. The id stays the same, so
// constraints, dimensions and profiles that name the entity remain valid.
hostStatusT hostPartModelC::setSketchEntityConstruction(hostIdT sketchId, hostIdT entity, bool construction) {
  const hostSketchS* old = sketch(sketchId);
  if (!old) return hostFail(hostStatusE::deleted);
  const hostSketchEntityS* e = old->entity(entity);
  if (!e) return hostFail(hostStatusE::deleted);
  auto k = std::make_shared<hostSketchS>(*old);
  auto ne = std::make_shared<hostSketchEntityS>(*e);
  ne->construction = construction;
  replaceRecord(k->entities, std::shared_ptr<const hostSketchEntityS>(std::move(ne)));
  replaceRecord(edit().sketches, std::shared_ptr<const hostSketchS>(std::move(k)));
  return hostOk();
}

// Reached after the sketch and its entities are looked up by id.
hostResultT<hostIdT> hostPartModelC::addSketchConstraint(hostIdT sketchId, int32_t kind,
                                                         const std::vector<hostIdT>& entities) {
  using resultT = hostResultT<hostIdT>;
  const hostSketchS* old = sketch(sketchId);
  if (!old) return resultT::failure(hostStatusE::deleted);
  if (entities.empty()) return resultT::failure(hostStatusE::invalidArgument, "no entity");
  for (hostIdT e : entities)
    if (!old->entity(e)) return resultT::failure(hostStatusE::invalidArgument, "not an entity of the sketch");
  // Records the constraint without solving, so no geometry moves here. The kind is stored as
  // given.
  auto k = std::make_shared<hostSketchS>(*old);
  hostSketchConstraintS c;
  c.id = nextId();
  c.kind = kind;
  c.entities = entities;
  k->constraints.push_back(c);
  replaceRecord(edit().sketches, std::shared_ptr<const hostSketchS>(std::move(k)));
  return resultT::success(c.id);
}

hostResultT<hostIdT> hostPartModelC::addSketchDimension(hostIdT sketchId, int32_t kind,
                                                        const std::vector<hostIdT>& entities, int32_t orientation,
                                                        const hostVec2& textPoint, double value,
                                                        hostUnitKindE unitKind) {
  using resultT = hostResultT<hostIdT>;
  const hostSketchS* old = sketch(sketchId);
  if (!old) return resultT::failure(hostStatusE::deleted);
  if (entities.empty()) return resultT::failure(hostStatusE::invalidArgument, "no entity");
  for (hostIdT e : entities)
    if (!old->entity(e)) return resultT::failure(hostStatusE::invalidArgument, "not an entity of the sketch");
  if (!std::isfinite(value)) return resultT::failure(hostStatusE::invalidArgument, "the value is not finite");
  // The dimension does not hold its value. It names a parameter owned by the sketch, so it is
  // edited like any other parameter, and regenerate() solves the sketch to fit the new value.
  hostSketchDimensionS d;
  d.id = nextId();
  d.kind = kind;
  d.entities = entities;
  d.orientation = orientation;
  d.textPoint = textPoint;
  d.parameter = addParameter(hostFormatExpression(value, unitKind, m_state->units), unitKind, sketchId).value;
  // addParameter() has made a new state, so the sketch is looked up in that one and not taken from
  // the earlier pointer.
  auto k = std::make_shared<hostSketchS>(*sketch(sketchId));
  k->dimensions.push_back(d);
  replaceRecord(edit().sketches, std::shared_ptr<const hostSketchS>(std::move(k)));
  return resultT::success(d.id);
}

// Gives the sketch's current position. A sketch on a work plane follows the plane; if the plane
// cannot be evaluated, or there is none, the frame stored with the sketch is used, so an existing
// sketch still has a position.
hostResultT<hostFrameS> hostPartModelC::sketchFrame(hostIdT sketchId) const {
  const hostSketchS* k = sketch(sketchId);
  if (!k) return hostResultT<hostFrameS>::failure(hostStatusE::deleted);
  if (k->plane) {
    const auto f = workPlaneFrame(k->plane);
    if (f) return f;
  }
  return hostResultT<hostFrameS>::success(k->frame);
}

// Maps sketch coordinates to model space as origin + x · xAxis + y · yAxis, using the frame of
// this moment; the result is out of date once the work plane moves.
hostResultT<hostVec3> hostPartModelC::sketchToModel(hostIdT sketchId, const hostVec2& p) const {
  const auto f = sketchFrame(sketchId);
  if (!f) return hostResultT<hostVec3>::failure(f.status);
  return hostResultT<hostVec3>::success(f.value.origin + f.value.xAxis * p.x + f.value.yAxis * p.y);
}

hostResultT<hostVec2> hostPartModelC::modelToSketch(hostIdT sketchId, const hostVec3& p) const {
  const auto f = sketchFrame(sketchId);
  if (!f) return hostResultT<hostVec2>::failure(f.status);
  const hostVec3 d = p - f.value.origin;
  // The distance from the plane is dropped, which amounts to a perpendicular projection: on the XY
  // plane, (3,4,9) becomes (3,4). The dot products give true coordinates only because the frame's
  // axes are orthonormal.
  return hostResultT<hostVec2>::success(hostVec2{d.dot(f.value.xAxis), d.dot(f.value.yAxis)});
}

// Gives the position in sketch coordinates. An id that names a curve is reported as deleted, the
// same as a missing one.
hostResultT<hostVec2> hostPartModelC::sketchPointPosition(hostIdT sketchId, hostIdT point) const {
  using resultT = hostResultT<hostVec2>;
  const hostSketchS* k = sketch(sketchId);
  if (!k) return resultT::failure(hostStatusE::deleted);
  const hostSketchEntityS* e = k->entity(point);
  if (!e || e->kind != hostSketchEntityKindE::point) return resultT::failure(hostStatusE::deleted);
  return resultT::success(e->position);
}

// ---- profiles ----

hostResultT<hostIdT> hostPartModelC::addProfile(hostIdT sketchId, const std::vector<hostIdT>& entities) {
  using resultT = hostResultT<hostIdT>;
  const hostSketchS* k = sketch(sketchId);
  if (!k) return resultT::failure(hostStatusE::invalidArgument, "not a sketch");
  // Points are refused because a profile lists curves. The order of the ids is kept; whether the
  // curves meet in a closed outline is not examined here.
  for (hostIdT id : entities) {
    const hostSketchEntityS* e = k->entity(id);
    if (!e || e->kind == hostSketchEntityKindE::point) return resultT::failure(hostStatusE::invalidArgument, "not a curve of the sketch");
  }
  auto p = std::make_shared<hostProfileS>();
  p->id = nextId();
  p->sketch = sketchId;
  p->entities = entities;
  edit().profiles.push_back(p);
  return resultT::success(p->id);
}

const hostProfileS* hostPartModelC::profile(hostIdT id) const noexcept { return findRecord(m_state->profiles, id); }

std::vector<hostIdT> hostPartModelC::profiles(hostIdT sketchId) const {
  std::vector<hostIdT> ids;
  for (const auto& p : m_state->profiles)
    if (p->sketch == sketchId) ids.push_back(p->id);
  return ids;
}

// ---- features ----

hostResultT<hostIdT> hostPartModelC::addFeature(hostFeatureS f) {
  // Names and appends a feature whose id and parameters are already set. Taking `s` here, after
  // the callers' addParameter() calls, means both the counter and the list belong to the newest
  // state.
  stateS& s = edit();
  uint32_t& counter = f.kind == hostFeatureKindE::extrude   ? s.extrudeNames
                      : f.kind == hostFeatureKindE::revolve ? s.revolveNames
                      : f.kind == hostFeatureKindE::circularPattern    ? s.circularPatternNames
                      : f.kind == hostFeatureKindE::rectangularPattern ? s.rectangularPatternNames
                                                            : s.loftNames;
  const char* stem = f.kind == hostFeatureKindE::extrude   ? "Extrusion"
                     : f.kind == hostFeatureKindE::revolve ? "Revolution"
                     : f.kind == hostFeatureKindE::circularPattern    ? "Circular Pattern"
                     : f.kind == hostFeatureKindE::rectangularPattern ? "Rectangular Pattern"
                                                           : "Loft";
  // Repeats until the name is free, because a feature can be renamed to a name the counter has yet
  // to reach. With the counter at 1 and another feature renamed to "Extrusion2", the next
  // extrusion becomes "Extrusion3".
  do {
    f.name = nextName(stem, counter);
  } while (std::any_of(s.features.begin(), s.features.end(), [&](const auto& g) { return g->name == f.name; }));
  s.features.push_back(std::make_shared<hostFeatureS>(std::move(f)));
  return hostResultT<hostIdT>::success(s.features.back()->id);
}

hostResultT<hostIdT> hostPartModelC::addExtrude(hostIdT profileId, std::string_view distance, int32_t direction,
                                                int32_t operation, std::string_view taper) {
  using resultT = hostResultT<hostIdT>;
  if (!profile(profileId)) return resultT::failure(hostStatusE::invalidArgument, "not a profile");
  if (!isDirection(direction)) return resultT::failure(hostStatusE::invalidArgument, "unknown direction");
  if (!isOperation(operation)) return resultT::failure(hostStatusE::invalidArgument, "unknown operation");
  // Distance and taper are evaluated before the first parameter is added, so bad text leaves no
  // orphaned parameters behind.
  const auto d = evaluateText(distance, hostUnitKindE::length);
  if (!d) return resultT::failure(d.status, d.message);
  if (!(d.value > 0.0)) return resultT::failure(hostStatusE::invalidArgument, "the distance must be positive");
  if (!taper.empty()) {
    const auto t = evaluateText(taper, hostUnitKindE::angle);
    if (!t) return resultT::failure(t.status, t.message);
    // Both signs are allowed. At 90 degrees the side faces would lie in the plane of the profile,
    // so the limit itself is excluded.
    if (!(std::fabs(t.value) < std::numbers::pi / 2)) return resultT::failure(hostStatusE::invalidArgument, "the taper must be below 90 deg");
  }
  hostFeatureS f;
  // The id is drawn first because each parameter records it as its owner.
  f.id = nextId();
  f.kind = hostFeatureKindE::extrude;
  f.operation = operation;
  f.profile = profileId;
  f.direction = direction;
  f.distance = addParameter(distance, hostUnitKindE::length, f.id).value;
  f.parameters.push_back(f.distance);
  if (!taper.empty()) {
    f.taper = addParameter(taper, hostUnitKindE::angle, f.id).value;
    f.parameters.push_back(f.taper);
  }
  // A tapered extrusion lists its taper first: callers read the distance as the second entry.
  if (f.taper) f.parameters = {f.taper, f.distance};
  return addFeature(std::move(f));
}

// Accepts a work axis or a straight line of a sketch. When both are filled in, the work axis
// decides and the sketch line is not looked at.
hostStatusT hostPartModelC::checkAxis(const hostAxisRefS& axis) const {
  if (axis.workAxis) return workAxis(axis.workAxis) ? hostOk() : hostFail(hostStatusE::invalidArgument, "not a work axis");
  const hostSketchS* k = sketch(axis.sketch);
  const hostSketchEntityS* e = k ? k->entity(axis.entity) : nullptr;
  if (!e || e->kind != hostSketchEntityKindE::line) return hostFail(hostStatusE::invalidArgument, "not a sketch line");
  return hostOk();
}

// A full turn has no angle parameter, so nothing can later change it to a partial one. The
// `fullRevolution` flag tells it apart from a revolve by an angle.
hostResultT<hostIdT> hostPartModelC::addRevolveFull(hostIdT profileId, const hostAxisRefS& axis, int32_t operation) {
  using resultT = hostResultT<hostIdT>;
  if (!profile(profileId)) return resultT::failure(hostStatusE::invalidArgument, "not a profile");
  if (!isOperation(operation)) return resultT::failure(hostStatusE::invalidArgument, "unknown operation");
  if (const auto a = checkAxis(axis); !a) return resultT::failure(a.status, a.message);
  hostFeatureS f;
  f.id = nextId();
  f.kind = hostFeatureKindE::revolve;
  f.operation = operation;
  f.profile = profileId;
  f.axis = axis;
  f.fullRevolution = true;
  return addFeature(std::move(f));
}

hostResultT<hostIdT> hostPartModelC::addRevolveAngle(hostIdT profileId, const hostAxisRefS& axis,
                                                     std::string_view angle, int32_t direction, int32_t operation) {
  using resultT = hostResultT<hostIdT>;
  if (!profile(profileId)) return resultT::failure(hostStatusE::invalidArgument, "not a profile");
  if (!isOperation(operation)) return resultT::failure(hostStatusE::invalidArgument, "unknown operation");
  if (!isDirection(direction)) return resultT::failure(hostStatusE::invalidArgument, "unknown direction");
  if (const auto a = checkAxis(axis); !a) return resultT::failure(a.status, a.message);
  const auto v = evaluateText(angle, hostUnitKindE::angle);
  if (!v) return resultT::failure(v.status, v.message);
  // The small allowance lets 360 degrees pass even if converting it to radians rounds up. Zero and
  // negative angles are refused; the sense of rotation comes from `direction`.
  if (!(v.value > 0.0 && v.value <= 2 * std::numbers::pi + 1e-12))
    return resultT::failure(hostStatusE::invalidArgument, "the angle must be in (0, 360] deg");
  hostFeatureS f;
  f.id = nextId();
  f.kind = hostFeatureKindE::revolve;
  f.operation = operation;
  f.profile = profileId;
  f.axis = axis;
  f.direction = direction;
  f.angle = addParameter(angle, hostUnitKindE::angle, f.id).value;
  f.parameters.push_back(f.angle);
  return addFeature(std::move(f));
}

// Reached with sections of three kinds, told apart by which id is set.
hostResultT<hostIdT> hostPartModelC::addLoft(const std::vector<hostLoftSectionS>& sections, int32_t operation,
                                             bool closed, bool ruled) {
  using resultT = hostResultT<hostIdT>;
  if (sections.size() < 2) return resultT::failure(hostStatusE::invalidArgument, "a loft needs two sections");
  if (!isOperation(operation)) return resultT::failure(hostStatusE::invalidArgument, "unknown operation");
  size_t profilesSeen = 0;
  for (size_t i = 0; i < sections.size(); ++i) {
    const hostLoftSectionS& s = sections[i];
    // The ids are tried in a fixed order: profile, then sketch point, then work point. A point
    // section is allowed only at either end, where the loft can run to a tip.
    if (s.profile) {
      if (!profile(s.profile)) return resultT::failure(hostStatusE::invalidArgument, "not a profile");
      ++profilesSeen;
    } else if (s.sketchPoint) {
      // Parametric parts: a sketch point section, first or last.
      if (!sketchPointPosition(s.sketch, s.sketchPoint) || (i != 0 && i + 1 != sections.size()))
        return resultT::failure(hostStatusE::invalidArgument, "a point section must be a sketch point, first or last");
    } else if (!workPoint(s.workPoint) || (i != 0 && i + 1 != sections.size())) {
      return resultT::failure(hostStatusE::invalidArgument, "a point section must be a work point, first or last");
    }
  }
  if (profilesSeen == 0) return resultT::failure(hostStatusE::invalidArgument, "a loft needs a profile");
  // A closed loft joins its last section to the first, so no section is an end and each must be a
  // profile.
  if (closed && profilesSeen != sections.size()) return resultT::failure(hostStatusE::invalidArgument, "a closed loft cannot end in a point");
  hostFeatureS f;
  f.id = nextId();
  f.kind = hostFeatureKindE::loft;
  f.operation = operation;
  f.sections = sections;
  f.closed = closed;
  f.ruled = ruled;
  return addFeature(std::move(f));
}

hostStatusT hostPartModelC::setLoftMapping(hostIdT id, const std::vector<hostLoftMapSetT>& mapping) {
  const hostFeatureS* old = feature(id);
  if (!old) return hostFail(hostStatusE::deleted);
  if (old->kind != hostFeatureKindE::loft) return hostFail(hostStatusE::invalidArgument, "not a loft");
  // Section numbers count from 1. The test below 1 comes first, because a negative number turned
  // into size_t would become a huge one.
  for (const auto& set : mapping)
    for (const auto& p : set)
      if (p.section < 1 || static_cast<size_t>(p.section) > old->sections.size())
        return hostFail(hostStatusE::invalidArgument, "no such section");
  auto f = std::make_shared<hostFeatureS>(*old);
  f->mapping = mapping;
  replaceRecord(edit().features, std::shared_ptr<const hostFeatureS>(std::move(f)));
  return hostOk();
}

// Adds finished bodies as a feature without parameters or a sketch. An empty list or an empty body
// handle is refused, so code that reads base features can rely on having at least one body.
hostResultT<hostIdT> hostPartModelC::addBaseFeature(std::vector<hostShapeT> bodies, int32_t outputType) {
  using resultT = hostResultT<hostIdT>;
  if (bodies.empty() || std::any_of(bodies.begin(), bodies.end(), [](const hostShapeT& b) { return !b; }))
    return resultT::failure(hostStatusE::invalidArgument, "a base feature needs bodies");
  auto f = std::make_shared<hostFeatureS>();
  f->id = nextId();
  f->kind = hostFeatureKindE::base;
  f->bodies = std::move(bodies);
  f->outputType = outputType;
  stateS& s = edit();
  do {
    f->name = nextName("Base", s.baseNames);
  } while (std::any_of(s.features.begin(), s.features.end(), [&](const auto& g) { return g->name == f->name; }));
  s.features.push_back(f);
  return resultT::success(f->id);
}

// Stores both end conditions in one change; the codes are kept as given. `old` is copied inside
// changeRecord before the list drops it.
hostStatusT hostPartModelC::setLoftConditions(hostIdT id, int32_t startCondition, int32_t endCondition) {
  const hostFeatureS* old = feature(id);
  if (!old) return hostFail(hostStatusE::deleted);
  if (old->kind != hostFeatureKindE::loft) return hostFail(hostStatusE::invalidArgument, "not a loft");
  changeRecord(edit().features, *old, [&](hostFeatureS& f) {
    f.startCondition = startCondition;
    f.endCondition = endCondition;
  });
  return hostOk();
}

const hostFeatureS* hostPartModelC::feature(hostIdT id) const noexcept { return findRecord(m_state->features, id); }

std::vector<hostIdT> hostPartModelC::features() const {
  std::vector<hostIdT> ids;
  for (const auto& f : m_state->features) ids.push_back(f->id);
  return ids;
}

// Gives direct access to the list without copying it. The reference belongs to the current state,
// so a caller that changes the model while looping must copy the vector first, as regenerate()
// does.
const std::vector<std::shared_ptr<const hostFeatureS>>& hostPartModelC::featureRecords() const noexcept {
  return m_state->features;
}

hostStatusT hostPartModelC::setFeatureName(hostIdT id, std::string_view name) {
  const hostFeatureS* old = feature(id);
  if (!old) return hostFail(hostStatusE::deleted);
  // Must come before the search below, which would otherwise find the feature itself and call its
  // own name taken.
  if (old->name == name) return hostOk();
  if (name.empty()) return hostFail(hostStatusE::invalidArgument, "empty name");
  for (const auto& f : m_state->features)
    if (f->name == name) return hostFail(hostStatusE::invalidArgument, "the name is taken");
  auto f = std::make_shared<hostFeatureS>(*old);
  f->name = std::string(name);
  replaceRecord(edit().features, std::shared_ptr<const hostFeatureS>(std::move(f)));
  return hostOk();
}

// Only the flag changes: the record and its parameters stay, so the feature can be brought back.
// If the feature has a suppression condition, the next regenerate() sets the flag from that again.
hostStatusT hostPartModelC::setFeatureSuppressed(hostIdT id, bool suppressed) {
  const hostFeatureS* old = feature(id);
  if (!old) return hostFail(hostStatusE::deleted);
  if (old->suppressed == suppressed) return hostOk();
  auto f = std::make_shared<hostFeatureS>(*old);
  f->suppressed = suppressed;
  replaceRecord(edit().features, std::shared_ptr<const hostFeatureS>(std::move(f)));
  return hostOk();
}

hostStatusT hostPartModelC::deleteFeature(hostIdT id) {
  const hostFeatureS* f = feature(id);
  if (!f) return hostFail(hostStatusE::deleted);
  // Copied before the feature is erased, since erasing may free the record that holds the list.
  // The feature's own parameters are removed with it.
  const std::vector<hostIdT> params = f->parameters;
  stateS& s = edit();
  eraseRecord(s.features, id);
  for (hostIdT p : params) eraseRecord(s.parameters, p);
  return hostOk();
}

// ---- blends ----

hostResultT<hostIdT> hostPartModelC::addBlend(hostFeatureS f, std::string_view size, std::string_view size2) {
  using resultT = hostResultT<hostIdT>;
  const char* what = f.kind == hostFeatureKindE::fillet ? "fillet" : "chamfer";
  if (f.edges.empty()) return resultT::failure(hostStatusE::failed, std::string("The ") + what + " needs at least one edge");
  // Both sizes are checked before an id or a parameter is created, so a refusal leaves the model
  // as it was. An empty second size means that the blend has just one.
  for (std::string_view text : {size, size2}) {
    if (text.empty()) continue;
    const auto v = evaluateText(text, hostUnitKindE::length);
    if (!v) return resultT::failure(v.status, v.message);
    if (!(v.value > 0.0))
      return resultT::failure(hostStatusE::invalidArgument,
                              f.kind == hostFeatureKindE::fillet ? "The radius must be positive" : "The distance must be positive");
  }
  f.id = nextId();
  f.size = addParameter(size, hostUnitKindE::length, f.id).value;
  f.parameters.push_back(f.size);
  if (!size2.empty()) {
    f.size2 = addParameter(size2, hostUnitKindE::length, f.id).value;
    f.parameters.push_back(f.size2);
  }
  // Taken after the parameters are added, because addParameter() replaces the state; the counter
  // below is a reference into this one.
  stateS& s = edit();
  uint32_t& counter = f.kind == hostFeatureKindE::fillet ? s.filletNames : s.chamferNames;
  const char* stem = f.kind == hostFeatureKindE::fillet ? "Fillet" : "Chamfer";
  do {
    f.name = nextName(stem, counter);
  } while (std::any_of(s.features.begin(), s.features.end(), [&](const auto& g) { return g->name == f.name; }));
  s.features.push_back(std::make_shared<hostFeatureS>(std::move(f)));
  return resultT::success(s.features.back()->id);
}

hostResultT<hostIdT> hostPartModelC::addFillet(const std::vector<uint32_t>& edges, std::string_view radius) {
  hostFeatureS f;
  f.kind = hostFeatureKindE::fillet;
  f.edges = edges;
  return addBlend(std::move(f), radius, {});
}

hostResultT<hostIdT> hostPartModelC::addChamfer(const std::vector<uint32_t>& edges, std::string_view distance) {
  hostFeatureS f;
  f.kind = hostFeatureKindE::chamfer;
  f.edges = edges;
  return addBlend(std::move(f), distance, {});
}

// Adds a chamfer with two different distances. It needs a face so that the distances can be told
// apart.
hostResultT<hostIdT> hostPartModelC::addChamferTwoDistances(const std::vector<uint32_t>& edges, uint32_t referenceFace,
                                                            std::string_view distance1, std::string_view distance2) {
  if (referenceFace == 0) return hostResultT<hostIdT>::failure(hostStatusE::invalidArgument, "A face is needed");
  hostFeatureS f;
  f.kind = hostFeatureKindE::chamfer;
  f.edges = edges;
  f.referenceFace = referenceFace;
  // An empty second distance would make addBlend() build a chamfer with one distance. Passing "0"
  // instead leads it to the check that the distance is positive, and the call fails as it should
  // for two distances.
  return addBlend(std::move(f), distance1, distance2.empty() ? std::string_view("0") : distance2);
}

// ---- holes and threads ----

hostResultT<hostIdT> hostPartModelC::appendFeature(hostFeatureS f, std::string_view stem,
                                                   uint32_t stateS::*counter) {
  // Names and appends like addFeature(), for kinds that bring their own stem. The counter comes as
  // a pointer to member because the caller cannot hold a useful reference: it would point into the
  // state before this edit().
  stateS& s = edit();
  do {
    f.name = nextName(stem, s.*counter);
  } while (std::any_of(s.features.begin(), s.features.end(), [&](const auto& g) { return g->name == f.name; }));
  s.features.push_back(std::make_shared<hostFeatureS>(std::move(f)));
  return hostResultT<hostIdT>::success(s.features.back()->id);
}

hostResultT<hostIdT> hostPartModelC::addHole(const hostHoleSpecS& spec) {
  using resultT = hostResultT<hostIdT>;
  auto bad = [](const char* why) { return resultT::failure(hostStatusE::invalidArgument, why); };
  if (spec.points.empty()) return bad("a hole needs a placement point");
  const hostVec3 direction = spec.direction.normalized();
  // A normalized vector has length 1, or 0 if the input was zero, so any limit between the two
  // tells them apart; the negated form also refuses NaN.
  if (!(direction.length() > 0.5)) return bad("the hole has no direction");
  const bool bore = spec.kind == hostHoleKindE::counterbore, sink = spec.kind == hostHoleKindE::countersink;
  const bool pointed = !spec.flatBottom;
  // An empty tip angle falls back to 118 degrees. The text needs a variable of its own because the
  // table below keeps a pointer to it until the parameters are added.
  const std::string tipText = spec.tipAngle.empty() ? std::string("118 deg") : spec.tipAngle;

  // Every dimension evaluates before anything changes.
  struct dimS {
    const std::string* text;
    hostUnitKindE kind;
    double value = 0.0;
    bool used;
  };
  // The row numbers are used further down: 0 diameter, 1 depth, 2 and 3 counterbore, 4 and 5
  // countersink, 6 drill point. `used` marks what applies to this hole, so text in a field that
  // does not apply is neither evaluated nor stored.
  dimS dims[] = {{&spec.diameter, hostUnitKindE::length, 0, true},
                 {&spec.depth, hostUnitKindE::length, 0, true},
                 {&spec.boreDiameter, hostUnitKindE::length, 0, bore},
                 {&spec.boreDepth, hostUnitKindE::length, 0, bore},
                 {&spec.sinkDiameter, hostUnitKindE::length, 0, sink},
                 {&spec.sinkAngle, hostUnitKindE::angle, 0, sink},
                 {&tipText, hostUnitKindE::angle, 0, pointed}};
  for (dimS& d : dims) {
    if (!d.used) continue;
    const auto v = evaluateText(*d.text, d.kind);
    if (!v) return resultT::failure(v.status, v.message);
    d.value = v.value;
  }
  const double diameter = dims[0].value, depth = dims[1].value;
  if (!(diameter > kTiny)) return bad("the hole diameter must be positive");
  if (!(depth > kTiny)) return bad("the hole depth must be positive");
  if (bore) {
    if (!(dims[2].value > diameter + kTiny)) return bad("the counterbore must be wider than the hole");
    // The counterbore has to end above the bottom of the hole, or nothing of the narrower part
    // would remain.
    if (!(dims[3].value > kTiny && dims[3].value < depth - kTiny))
      return bad("the counterbore depth must be positive and less than the hole's");
  }
  if (sink) {
    const double a = dims[5].value;
    if (!(dims[4].value > diameter + kTiny)) return bad("the countersink must be wider than the hole");
    if (!(a > kTiny && a < std::numbers::pi - kTiny)) return bad("the countersink angle must be in (0, 180) deg");
    // The depth of the cone is half the difference in diameter divided by the tangent of half the
    // angle. A 90 degree countersink of diameter 2 on a hole of diameter 1 is 0.5 / tan(45 deg) =
    // 0.5 deep, so the hole must be deeper than 0.5.
    if (!((dims[4].value - diameter) / 2 / std::tan(a / 2) < depth - kTiny))
      return bad("the countersink is deeper than the hole");
  }
  if (pointed && !(dims[6].value > kTiny && dims[6].value < std::numbers::pi - kTiny))
    return bad("the drill point angle must be in (0, 180) deg");

  hostFeatureS f;
  f.id = nextId();
  f.kind = hostFeatureKindE::hole;
  f.operation = hostOperationCut;
  f.holeKind = spec.kind;
  f.holePoints = spec.points;
  f.holeDirection = direction;
  f.thread = spec.tap;
  // Adds one row as a parameter of the hole and lists it in the feature, so that deleteFeature()
  // removes it too. It reads f.id, which must therefore be set before the first call.
  auto param = [&](const dimS& d) {
    const hostIdT id = addParameter(*d.text, d.kind, f.id).value;
    f.parameters.push_back(id);
    return id;
  };
  // The order of these calls fixes the order of names and of the parameter list: diameter, depth,
  // then what the kind needs, then the tip. A pointed countersunk hole has five entries, a plain
  // hole with a flat bottom two.
  f.holeDiameter = param(dims[0]);
  f.holeDepth = param(dims[1]);
  if (bore) {
    f.boreDiameter = param(dims[2]);
    f.boreDepth = param(dims[3]);
  }
  if (sink) {
    f.sinkDiameter = param(dims[4]);
    f.sinkAngle = param(dims[5]);
  }
  if (pointed) f.tipAngle = param(dims[6]);
  return appendFeature(std::move(f), "Hole", &stateS::holeNames);
}

// Adds a thread on an existing face, named by its key together with the start edge.
hostResultT<hostIdT> hostPartModelC::addThread(uint32_t faceKey, uint32_t startEdgeKey, const hostThreadS& thread,
                                               bool reversed) {
  using resultT = hostResultT<hostIdT>;
  if (!faceKey) return resultT::failure(hostStatusE::invalidArgument, "a thread needs a face");
  if (thread.designation.empty() || thread.table.empty())
    return resultT::failure(hostStatusE::invalidArgument, "a thread needs a table and a designation");
  // A length counts only when the thread does not cover the whole face. It stays a plain number in
  // the thread data and does not become a model parameter.
  if (!thread.fullLength && !(thread.length > kTiny))
    return resultT::failure(hostStatusE::invalidArgument, "the thread length must be positive");
  hostFeatureS f;
  f.id = nextId();
  f.kind = hostFeatureKindE::thread;
  f.operation = 0;
  f.thread = thread;
  f.threadFace = faceKey;
  f.threadEdge = startEdgeKey;
  f.threadReversed = reversed;
  return appendFeature(std::move(f), "Thread", &stateS::threadNames);
}

// ---- part data: the state side (the rest is in partdata.cpp) ----

const hostPartDataS& hostPartModelC::data() const noexcept { return *m_state->data; }

// Starts a change of the part data: a new state with its own copy of the data record. As with
// edit(), the reference is good only until the next change, and a plain edit() in between would
// again share the record with a snapshot.
hostPartDataS& hostPartModelC::editData() {
  stateS& s = edit();
  auto d = std::make_shared<hostPartDataS>(*s.data);
  hostPartDataS& out = *d;
  s.data = std::move(d);
  return out;
}

// Adds a plane, axis or point of a user coordinate system. No frame is stored, just the owner and
// the element number, from which ucsWorkFrame() finds the position. The name comes from the
// caller, so the work geometry counters are not used up.
hostIdT hostPartModelC::addUcsWork(hostWorkKindE kind, hostIdT ucs, int32_t element, std::string name) {
  auto w = std::make_shared<hostWorkFeatureS>();
  w->id = nextId();
  w->kind = kind;
  w->definition = hostWorkDefE::ucs;
  w->name = std::move(name);
  w->ucs = ucs;
  w->ucsElement = element;
  edit().work.push_back(w);
  return w->id;
}

// Removes the parameters and work features of a coordinate system but not its entry in the part
// data, which the caller must take out. `u` may be that very entry: edit() shares the data record
// with the new state, so the reference holds throughout.
void hostPartModelC::eraseUcsElements(const hostUcsS& u) {
  stateS& s = edit();
  for (hostIdT p : u.parameters) eraseRecord(s.parameters, p);
  for (hostIdT w : u.planes) eraseRecord(s.work, w);
  for (hostIdT w : u.axes) eraseRecord(s.work, w);
  eraseRecord(s.work, u.point);
}

// ---- regeneration, parameter units and exposure, suppression conditions ----

hostStatusT hostPartModelC::regenerate(std::string_view changed) {
  // Brings the model in line with changed parameters: sketches with dimensions are solved again,
  // then suppression conditions are applied. `changed` is used only in the message. On failure,
  // the sketches solved so far stay changed, so the caller must hold a snapshot and restore it.
  const auto value = [this](hostIdT id) { return parameterValue(id); };
  // A copy of the list, because the loop replaces the state and with it the vector it would be
  // walking through. The copied pointers also keep the old records alive. The feature list below
  // is copied for the same reason.
  const std::vector<std::shared_ptr<const hostSketchS>> sketches = m_state->sketches;
  for (const auto& k : sketches) {
    if (k->dimensions.empty()) continue;
    auto solved = hostSolveSketch(*k, value);
    if (!solved)
      return hostFail(solved.status, "Parameter '" + std::string(changed) + "': the sketch '" + k->name +
                                         "' cannot follow (" + solved.message + ")");
    // A sketch that already fits keeps its record, so its pointer stays the same in the new state.
    if (!solved.value.changed) continue;
    auto n = std::make_shared<hostSketchS>(*k);
    n->entities = std::move(solved.value.entities);
    replaceRecord(edit().sketches, std::shared_ptr<const hostSketchS>(std::move(n)));
  }
  const std::vector<std::shared_ptr<const hostFeatureS>> features = m_state->features;
  for (const auto& f : features) {
    const std::optional<bool> holds = suppressionConditionHolds(f->id);
    // Without a condition, or with one that cannot be evaluated, `holds` is empty and the feature
    // keeps its flag, so suppression set by hand survives.
    if (holds && *holds != f->suppressed) setFeatureSuppressed(f->id, *holds);
  }
  return hostOk();
}

// Sets the unit in which this parameter's expression is read; 0 goes back to the document's unit.
// The text is not rewritten, so its value may change, and the model is regenerated as after a new
// expression.
hostStatusT hostPartModelC::setParameterLengthUnit(hostIdT id, int32_t lengthUnit) {
  const hostParameterS* old = parameter(id);
  if (!old) return hostFail(hostStatusE::deleted);
  if (old->lengthUnit == lengthUnit) return hostOk();
  if (old->kind != hostUnitKindE::length) return hostFail(hostStatusE::invalidArgument, "not a length parameter");
  if (lengthUnit != 0 && hostLengthUnitFactor(lengthUnit) == 0.0)
    return hostFail(hostStatusE::invalidArgument, "unknown length unit " + std::to_string(lengthUnit));
  const hostPartModelC before = *this;
  auto p = std::make_shared<hostParameterS>(*old);
  p->lengthUnit = lengthUnit;
  const std::string name = p->name;
  replaceRecord(edit().parameters, std::shared_ptr<const hostParameterS>(std::move(p)));
  // The value is tested after the record is in place, since parameterValue() reads the current
  // state. If it fails, or a sketch cannot follow, the snapshot restores the old unit.
  hostStatusT r = parameterValue(id) ? regenerate(name) : hostFail(hostStatusE::invalidArgument, "the expression does not evaluate in that unit");
  if (!r) *this = before;
  return r;
}

// Only a mark on the parameter changes. The value does not, so nothing needs to be regenerated.
hostStatusT hostPartModelC::setParameterExposed(hostIdT id, bool exposed) {
  const hostParameterS* old = parameter(id);
  if (!old) return hostFail(hostStatusE::deleted);
  if (old->exposed == exposed) return hostOk();
  auto p = std::make_shared<hostParameterS>(*old);
  p->exposed = exposed;
  replaceRecord(edit().parameters, std::shared_ptr<const hostParameterS>(std::move(p)));
  return hostOk();
}

namespace {
// The range test holds only while the six comparison codes are consecutive, with "equal" first and
// "less or equal" last.
bool isComparison(int32_t c) noexcept { return c >= hostCompareEqual && c <= hostCompareLessOrEqual; }
}  // namespace

hostStatusT hostPartModelC::setSuppressionCondition(hostIdT featureId, hostIdT parameterId, int32_t comparison,
                                                    std::string_view value) {
  const hostFeatureS* old = feature(featureId);
  if (!old) return hostFail(hostStatusE::deleted);
  auto f = std::make_shared<hostFeatureS>(*old);
  // Parameter id 0 removes the condition. The suppressed flag stays as the condition last left it.
  if (parameterId == 0) {
    f->conditionParameter = 0;
    f->conditionComparison = 0;
    f->conditionValue.clear();
    replaceRecord(edit().features, std::shared_ptr<const hostFeatureS>(std::move(f)));
    return hostOk();
  }
  const hostParameterS* p = parameter(parameterId);
  if (!p) return hostFail(hostStatusE::invalidArgument, "the condition's parameter was deleted");
  if (!isComparison(comparison)) return hostFail(hostStatusE::invalidArgument, "unknown comparison " + std::to_string(comparison));
  f->conditionParameter = parameterId;
  f->conditionComparison = comparison;
  f->conditionValue = std::string(value);
  const hostPartModelC before = *this;
  replaceRecord(edit().features, std::shared_ptr<const hostFeatureS>(std::move(f)));
  // The condition is tried only after it has been stored, because suppressionConditionHolds()
  // reads it from the feature. Text that does not evaluate brings the old condition back through
  // the snapshot.
  const std::optional<bool> holds = suppressionConditionHolds(featureId);
  if (!holds) {
    *this = before;
    return hostFail(hostStatusE::invalidArgument, "the condition's value '" + std::string(value) + "' does not evaluate");
  }
  // Applied at once, so the flag matches the condition without waiting for the next parameter
  // change.
  return setFeatureSuppressed(featureId, *holds);
}

// Compares the parameter with the condition's value. An empty answer means "no decision": no
// condition, a deleted parameter, or a side that does not evaluate. Callers must keep that apart
// from false.
std::optional<bool> hostPartModelC::suppressionConditionHolds(hostIdT featureId) const {
  const hostFeatureS* f = feature(featureId);
  const hostParameterS* p = f && f->conditionParameter ? parameter(f->conditionParameter) : nullptr;
  if (!p) return std::nullopt;
  const auto have = parameterValue(p->id);
  // The value text reads like the parameter's own expression (its kind and units).
  hostParameterS probe = *p;
  // With the parameter's own id, value text that names this parameter, directly or through another
  // one, would be refused as a cycle, although comparing the two is harmless.
  probe.id = 0;
  probe.expression = f->conditionValue;
  std::vector<hostIdT> stack;
  const auto want = evaluateParameter(probe, stack);
  if (!have || !want) return std::nullopt;
  const double a = have.value, b = want.value.value;
  // Equality has a tolerance that grows with the numbers, and the other comparisons build on it so
  // that they agree. For 10 and 10.000000005 the limit is about 1e-8, so they count as equal:
  // "greater or equal" holds and "greater" does not.
  const bool equal = std::fabs(a - b) <= 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)});
  switch (f->conditionComparison) {
    case hostCompareEqual: return equal;
    case hostCompareNotEqual: return !equal;
    case hostCompareGreater: return !equal && a > b;
    case hostCompareGreaterOrEqual: return equal || a > b;
    case hostCompareLess: return !equal && a < b;
    case hostCompareLessOrEqual: return equal || a < b;
  }
  return std::nullopt;
}

// ---- patterns ----

hostStatusT hostPartModelC::checkPatternInputs(const std::vector<hostIdT>& parents, const hostPatternAxisS* axes,
                                               size_t axisCount) const {
  // Checks what both kinds of pattern share. Each parent must exist, must not itself be a pattern
  // and may appear only once, as a repeated one would be placed twice at each position.
  if (parents.empty()) return hostFail(hostStatusE::invalidArgument, "A pattern needs a feature to repeat");
  for (hostIdT p : parents) {
    const hostFeatureS* f = feature(p);
    if (!f) return hostFail(hostStatusE::invalidArgument, "A feature to repeat was deleted");
    if (f->kind == hostFeatureKindE::circularPattern || f->kind == hostFeatureKindE::rectangularPattern)
      return hostFail(hostStatusE::invalidArgument, "A pattern cannot be repeated by another pattern");
    if (std::count(parents.begin(), parents.end(), p) > 1)
      return hostFail(hostStatusE::invalidArgument, "A feature to repeat is given twice");
  }
  for (size_t i = 0; i < axisCount; ++i) {
    const hostPatternAxisS& a = axes[i];
    // A work axis, when given, must still evaluate; otherwise the direction vector must not be
    // zero. It does not have to be of unit length.
    if (a.workAxis ? !workAxis(a.workAxis).ok() : !(a.direction.length() > 1e-12))
      return hostFail(hostStatusE::invalidArgument, "The pattern direction is not an axis");
  }
  return hostOk();
}

namespace {

// A count expression: a whole number of at least 1.
hostStatusT checkCount(const hostResultT<double>& v) {
  // Takes the whole evaluation result, so a failed expression comes back with its own message and
  // not as a bad count.
  if (!v) return hostFail(v.status, v.message);
  // The margins allow for rounding in formulas: 3.0000000005 passes and countOf() reads it as 3,
  // while 2.5 and 0 are refused.
  if (!(v.value >= 1.0 - 1e-9) || std::fabs(v.value - std::round(v.value)) > 1e-9)
    return hostFail(hostStatusE::invalidArgument, "The count must be a whole number of at least 1");
  return hostOk();
}

// Reads a count as it is now. The check at creation is not repeated when the parameter is edited,
// so the value is rounded here, and a count that no longer evaluates gives 0.
int32_t countOf(const hostPartModelC& m, hostIdT parameter) {
  const auto v = m.parameterValue(parameter);
  return v ? static_cast<int32_t>(std::lround(v.value)) : 0;
}

}  // namespace

hostResultT<hostIdT> hostPartModelC::addCircularPattern(const std::vector<hostIdT>& parents, const hostPatternAxisS& axis,
                                                        bool natural, std::string_view count, std::string_view angle,
                                                        bool fitWithin, int32_t computeType) {
  using resultT = hostResultT<hostIdT>;
  // All inputs are checked before the id is drawn, so a refused pattern leaves neither parameters
  // nor a used name.
  if (const auto c = checkPatternInputs(parents, &axis, 1); !c) return resultT::failure(c.status, c.message);
  if (const auto c = checkCount(evaluateText(count, hostUnitKindE::unitless)); !c) return resultT::failure(c.status, c.message);
  const auto a = evaluateText(angle, hostUnitKindE::angle);
  if (!a) return resultT::failure(a.status, a.message);
  if (!(a.value > 0.0) || a.value > 2 * std::numbers::pi + 1e-12)
    return resultT::failure(hostStatusE::invalidArgument, "The pattern angle must be in (0, 360] deg");
  hostFeatureS f;
  f.id = nextId();
  f.kind = hostFeatureKindE::circularPattern;
  f.operation = 0;
  f.parents = parents;
  f.patternAxes[0] = axis;
  f.natural[0] = natural;
  f.fitWithin = fitWithin;
  f.computeType = computeType;
  f.count[0] = addParameter(count, hostUnitKindE::unitless, f.id).value;
  // For a circular pattern the first spacing slot holds the angle, whereas a rectangular one keeps
  // a length there. Code that reads `spacing` must look at the feature's kind.
  f.spacing[0] = addParameter(angle, hostUnitKindE::angle, f.id).value;
  f.parameters = {f.count[0], f.spacing[0]};
  return addFeature(std::move(f));
}

// The text of the second count decides whether there is a second direction. If it is empty, the
// other fields for that direction are neither checked nor stored.
hostResultT<hostIdT> hostPartModelC::addRectangularPattern(const rectangularPatternS& p) {
  using resultT = hostResultT<hostIdT>;
  const bool two = !p.count[1].empty();
  if (const auto c = checkPatternInputs(p.parents, p.direction, two ? 2 : 1); !c) return resultT::failure(c.status, c.message);
  for (int d = 0; d < (two ? 2 : 1); ++d) {
    if (const auto c = checkCount(evaluateText(p.count[d], hostUnitKindE::unitless)); !c) return resultT::failure(c.status, c.message);
    const auto s = evaluateText(p.spacing[d], hostUnitKindE::length);
    if (!s) return resultT::failure(s.status, s.message);
    if (!(s.value > 0.0)) return resultT::failure(hostStatusE::invalidArgument, "The pattern spacing must be positive");
  }
  hostFeatureS f;
  f.id = nextId();
  f.kind = hostFeatureKindE::rectangularPattern;
  f.operation = 0;
  f.parents = p.parents;
  f.computeType = p.computeType;
  f.orientation = p.orientation;
  for (int d = 0; d < (two ? 2 : 1); ++d) {
    f.patternAxes[d] = p.direction[d];
    f.natural[d] = p.natural[d];
    f.spacingKind[d] = p.spacingKind[d];
    f.count[d] = addParameter(p.count[d], hostUnitKindE::unitless, f.id).value;
    f.spacing[d] = addParameter(p.spacing[d], hostUnitKindE::length, f.id).value;
    // The list reads count, spacing for the first direction, then the same for the second, so it
    // has two or four entries.
    f.parameters.push_back(f.count[d]);
    f.parameters.push_back(f.spacing[d]);
  }
  return addFeature(std::move(f));
}

// Gives the number of places in the pattern, including the original: counts of 3 and 4 make 12.
// Suppressed elements are counted too. A count parameter of 0 means there is no second direction
// and multiplies by 1; a negative value counts as 0.
hostResultT<int32_t> hostPartModelC::patternElementCount(hostIdT id) const {
  using resultT = hostResultT<int32_t>;
  const hostFeatureS* f = feature(id);
  if (!f) return resultT::failure(hostStatusE::deleted);
  if (f->kind != hostFeatureKindE::circularPattern && f->kind != hostFeatureKindE::rectangularPattern)
    return resultT::failure(hostStatusE::invalidArgument, "not a pattern");
  const int32_t n = std::max(countOf(*this, f->count[0]), 0) * (f->count[1] ? std::max(countOf(*this, f->count[1]), 0) : 1);
  return resultT::success(n);
}

// Elements are numbered from 1, where 1 is the original. It cannot be suppressed here, since it is
// not a copy but the parent features themselves, which have a suppressed flag of their own.
hostStatusT hostPartModelC::setPatternElementSuppressed(hostIdT id, int32_t index, bool suppressed) {
  const auto n = patternElementCount(id);
  if (!n) return hostFail(n.status, n.message);
  if (index == 1) return hostFail(hostStatusE::invalidArgument, "The first element is the repeated features themselves");
  if (index < 1 || index > n.value) return hostFail(hostStatusE::invalidArgument, "The pattern has no such element");
  const hostFeatureS* old = feature(id);
  std::vector<int32_t> list = old->suppressedElements;
  // The list is kept sorted and without duplicates, which the binary search needs. For {2, 5} and
  // index 4 it stops at the 5; inserting there gives {2, 4, 5}.
  const auto at = std::lower_bound(list.begin(), list.end(), index);
  const bool is = at != list.end() && *at == index;
  if (is == suppressed) return hostOk();
  if (suppressed) list.insert(at, index);
  else list.erase(at);
  auto f = std::make_shared<hostFeatureS>(*old);
  f->suppressedElements = std::move(list);
  replaceRecord(edit().features, std::shared_ptr<const hostFeatureS>(std::move(f)));
  return hostOk();
}

// Like featureRecords(), this is a view of the current state that must not be kept across a
// change.
const std::vector<std::shared_ptr<const hostSketchS>>& hostPartModelC::sketchRecords() const noexcept {
  return m_state->sketches;
}
const std::vector<std::shared_ptr<const hostProfileS>>& hostPartModelC::profileRecords() const noexcept {
  return m_state->profiles;
}

// ---- drawing sketches: ellipses and line styles ----

hostResultT<hostIdT> hostPartModelC::addSketchEllipse(hostIdT sketchId, const hostVec2& centre, const hostVec2& axis,
                                                      double radius, double minorRadius) {
  using resultT = hostResultT<hostIdT>;
  if (!sketch(sketchId)) return resultT::failure(hostStatusE::deleted);
  const double length = std::hypot(axis.x, axis.y);
  // A zero or unusable direction is refused before the division below. The length of `axis` has no
  // meaning, as the sizes come from the two radii.
  if (!(length > kTiny) || !std::isfinite(length))
    return resultT::failure(hostStatusE::invalidArgument, "the ellipse needs an axis direction");
  if (!(radius > kTiny) || !(minorRadius > kTiny) || !std::isfinite(radius) || !std::isfinite(minorRadius))
    return resultT::failure(hostStatusE::invalidArgument, "the radii of the ellipse must be positive");
  const hostPartModelC before = *this;
  const auto c = addSketchPoint(sketchId, centre);
  if (!c) return c;
  hostSketchEntityS e;
  e.kind = hostSketchEntityKindE::ellipse;
  e.points = {c.value};
  // Stored as a unit vector: (3,4) becomes (0.6,0.8). `radius` is measured along it and
  // `minorRadius` across it; neither has to be the larger one.
  e.axis = {axis.x / length, axis.y / length};
  e.radius = radius;
  e.minorRadius = minorRadius;
  const auto r = addEntity(sketchId, std::move(e));
  if (!r) *this = before;
  return r;
}

// Applies only the style fields that are given and leaves the others as they are. Weight and scale
// are both checked before anything is copied, so a bad scale does not leave a new weight behind.
hostStatusT hostPartModelC::setSketchEntityLineStyle(hostIdT sketchId, hostIdT entity, const hostLineStyleS& style) {
  const hostSketchS* old = sketch(sketchId);
  if (!old) return hostFail(hostStatusE::deleted);
  const hostSketchEntityS* e = old->entity(entity);
  if (!e) return hostFail(hostStatusE::deleted);
  if (e->kind == hostSketchEntityKindE::point) return hostFail(hostStatusE::invalidArgument, "a point has no line style");
  if (style.weight && !(*style.weight > 0.0 && std::isfinite(*style.weight)))
    return hostFail(hostStatusE::invalidArgument, "the line weight must be positive");
  if (style.scale && !(*style.scale > 0.0 && std::isfinite(*style.scale)))
    return hostFail(hostStatusE::invalidArgument, "the line scale must be positive");
  auto k = std::make_shared<hostSketchS>(*old);
  auto ne = std::make_shared<hostSketchEntityS>(*e);
  if (style.type) ne->lineType = *style.type;
  if (style.weight) ne->lineWeight = *style.weight;
  if (style.scale) ne->lineScale = *style.scale;
  replaceRecord(k->entities, std::shared_ptr<const hostSketchEntityS>(std::move(ne)));
  replaceRecord(edit().sketches, std::shared_ptr<const hostSketchS>(std::move(k)));
  return hostOk();
}

// Puts an earlier copy of a sketch back under the same id, at the same place in the list. The
// sketch must still exist, so this does not undo a deletion. Only the sketch record is replaced:
// parameters and profiles that came or went since the copy was made are left as they are.
hostStatusT hostPartModelC::restoreSketch(const hostSketchS& copy) {
  if (!sketch(copy.id)) return hostFail(hostStatusE::deleted);
  replaceRecord(edit().sketches, std::shared_ptr<const hostSketchS>(std::make_shared<hostSketchS>(copy)));
  return hostOk();
}
