// Hole recognition: every hole form generated as a revolved profile and read back as a drilling,
// the profiles that are no hole, extruded circles, threads, shared sketches, patterns of the cut,
// numbering per part and the levels of detail.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "../../metaread/tests/metatest.h"
#include "KorvMetaApi/model3d/m3ddrilling.h"
#include "KorvMetaApi/model3d/m3dholerecog.h"
#include "KorvMetaApi/model3d/m3dpart.h"
#include "m3dtest.h"

using namespace metatest;

namespace {

using namespace m3dtest;

// Each test writes a part as text, parses it into a tree, runs the recognizer on that tree and
// reads the result back from the same tree. The text builders below supply sketches and cuts, and
// the small readers turn nodes into numbers, points and names. Recognition works in place, so a
// test that compares with the earlier state has to take its text before the call.
class HoleRecog : public MetaTest {
 protected:
  // The document view is made with owned flag 0, so it leaves the tree to the test, which goes on
  // reading the same nodes after the view is gone.
  void recognize(metaTreePtrT document) { holeRecognizerC().recognizeHoles(m3dDocumentC(document, 0)); }
};

using vec = vectorC3d<double>;

// A missing key gives NAN, which fails both EXPECT_EQ and EXPECT_NEAR. An expected 0 therefore
// also proves that the key was written.
double number(metaTreePtrT node, const char* key) {
  const metaTreePtrT c = childByKey(node, key);
  return c ? metaTreeReadNumber(metaTreeGetFirstChild(c)) : NAN;
}

// The coordinates start as NAN, so a missing key makes expectVec fail on all three instead of
// passing for a point at the origin.
vec point(metaTreePtrT node, const char* key) {
  vec p{NAN, NAN, NAN};
  int32_t ok = 0;
  if (const metaTreePtrT c = childByKey(node, key)) metaObjPoint3dC(c, 0).getPoint(p, ok);
  return p;
}

// A missing NAME reads as an empty string, so the comparisons with "Drilling 1" fail normally
// instead of reading through a null node.
std::string nameText(metaTreePtrT node) {
  const metaTreePtrT c = childByKey(node, "NAME");
  return c ? str(metaObjStrC(c, 0).get()) : std::string();
}

// The trace names the vector in the failure text, since several vectors of one drilling pass
// through the same three checks.
void expectVec(const vec& got, const vec& want, const char* what) {
  SCOPED_TRACE(what);
  EXPECT_NEAR(got.x, want.x, 1e-9);
  EXPECT_NEAR(got.y, want.y, 1e-9);
  EXPECT_NEAR(got.z, want.z, 1e-9);
}

// ---- generated profiles ----------------------------------------------------------------------------

// Sketch placement: sketch x goes to part y, sketch y to part z, the normal is part x; origin
// (1, 2, 3). The centre line runs along sketch x from (-1, 0).
const char* kMat = "MAT { 0 1 0 0 0 0 1 0 1 0 0 0 1 2 3 1 }";
// Expected values in part space, read off the rows of kMat, so both have to change together.
// Sketch point (1, 1) maps to (1, 2, 3) + (0, 1, 0) + (0, 0, 1) = (1, 3, 4), the start point
// expected for the extruded circles.
const vec kOrigin{1, 2, 3}, kAxis{0, 1, 0}, kNormal{1, 0, 0};

// One edge of the half profile: how far it advances along the axis and the radius at its two ends.
// Length 0 is a flat ring or disc, equal radii are a cylinder, and anything else is a cone.
struct Step {
  double length, from, to;
};

// One vertex chain along the axis from (0, 0) for the step kinds; the last step returns to the axis.
std::vector<Step> stepsFor(const std::string& kinds) {
  std::vector<Step> steps;
  double r = 0;
  for (size_t k = 0; k < kinds.size(); ++k) {
    const bool last = k + 1 == kinds.size();
    // The length grows with the position (2, 2.5, 3, 3.5 and so on), so a depth taken from the
    // wrong step shows up as a wrong number.
    const double len = 2 + 0.5 * static_cast<double>(k);
    Step s{0, r, r};
    switch (kinds[k]) {
      // Steps outwards are larger than steps inwards, which keeps the radius above zero until the
      // last step. "OCINNI" runs through 4, 4, 3, 2.25 and 1.5 before it closes at 0.
      case 'O': s.to = r + 4; break;
      case 'W': s.length = len; s.to = r + 2; break;
      case 'C': s.length = len; break;
      case 'I': s.to = last ? 0 : r - 1; break;
      case 'N': s.length = len; s.to = last ? 0 : r - 0.75; break;
    }
    // The next step starts at the radius where this one ended, so neighbouring edges share a
    // vertex.
    r = s.to;
    steps.push_back(s);
  }
  return steps;
}

// Seventeen significant digits are enough to write a double without loss, so the text form adds no
// rounding of its own to the later comparisons.
std::string pointText(double x, double y) {
  std::ostringstream o;
  o.precision(17);
  o << "POINT { " << x << " " << y << " }";
  return o.str();
}

std::string lineText(double x0, double y0, double x1, double y1) {
  return "LINE { " + pointText(x0, y0) + " " + pointText(x1, y1) + " }";
}

// A part with one cut revolving the profile of the steps. The lines stand in the loop with the
// axis line first and every second line drawn backwards, so that chaining has to search.
std::string revolvedPart(const std::vector<Step>& steps, double angle = 360, bool splitAxis = false) {
  // The edges are collected first because the axis line needs the total length, which is known
  // only after the last step.
  std::vector<std::string> lines;
  double x = 0;
  for (size_t k = 0; k < steps.size(); ++k) {
    const double x1 = x + steps[k].length;
    // Odd steps swap their end points but still describe the same edge. For "OCI" the lines are
    // (0, 0)-(0, 4), (2.5, 4)-(0, 4) and (2.5, 4)-(2.5, 0).
    lines.push_back(k % 2 ? lineText(x1, steps[k].to, x, steps[k].from) : lineText(x, steps[k].from, x1, steps[k].to));
    x = x1;
  }
  std::string loop = "LOOP { ";
  // Here the axis comes last and in two pieces, which puts an extra vertex on it at a third of the
  // length. For length 12 the pieces are (12, 0)-(4, 0) and (4, 0)-(0, 0).
  if (splitAxis) {
    for (const std::string& l : lines) loop += l + " ";
    loop += lineText(x, 0, x / 3, 0) + " " + lineText(x / 3, 0, 0, 0);
  } else {
    // The closing line runs from the end of the profile back to the origin, against the direction
    // of the steps.
    loop += lineText(x, 0, 0, 0);
    for (const std::string& l : lines) loop += " " + l;
  }
  loop += " }";
  std::ostringstream o;
  // The cut finds its sketch through the name in USED, so "Sk" has to match in both places. The
  // centre line reaches to 60 and so spans the whole profile; the longest form in the table is 20
  // long.
  o << "PART { ITEMS { SKETCH { NAME { \"Sk\" } " << kMat << " CENTER { " << pointText(-1, 0) << " "
    << pointText(60, 0) << " } " << loop << " } CUT { NAME { \"Hole\" } TYP { ROTATE } USED { \"Sk\" } PARAM { "
    << angle << " 0 0 } } } }";
  return o.str();
}

// The hole forms as columns of text: depth, radius, counterbore, countersink, sink angle, end
// countersink, end counterbore, cone angle.
struct Form {
  // Letters for stepsFor. The digit in a column entry is a position in this string counted from 0,
  // so L1 in "OCI" is the length of the C step.
  const char* kinds;
  // True where the drilling is expected to start at the far end of the drawn profile and to run
  // back towards the sketch origin.
  bool reversed;
  // The columns follow the direction of drawing, also for reversed forms; the test does the swap
  // of start and end. Bore and counterbore sizes are radii here, while the tree holds diameters.
  const char* cols[8];
};

// Example "OCNI": the steps are {0, 0, 4}, {2.5, 4, 4}, {3, 4, 3.25}, {0, 3.25, 0}. Its columns
// give depth 2.5 + 3 = 5.5, radius 4, a counterbore of depth 2.5 and radius 4, and a cone angle of
// 2 * atan(0.75 / 3), about 28.07 degrees.
const Form kForms[] = {
    {"OCI", false, {"L1", "R1", "-", "-", "-", "-", "-", "-"}},
    {"OCN", false, {"L1 + L2", "R1", "-", "-", "A2", "-", "-", "-"}},
    {"ONI", false, {"L1", "R1", "-", "-", "-", "-", "-", "A1"}},
    {"OWI", true, {"L1", "R1", "-", "-", "-", "-", "-", "A1"}},
    {"WCI", true, {"L0 + L1", "R1", "-", "-", "A0", "-", "-", "-"}},
    {"OCNI", false, {"L1 + L2", "R1", "L1, R0", "-", "-", "-", "-", "A2"}},
    {"OCWI", true, {"L1 + L2", "R1", "-", "-", "-", "L2, A2", "-", "-"}},
    {"ONCI", false, {"L1 + L2", "R2", "-", "L1, A1", "-", "-", "-", "-"}},
    {"ONCN", false, {"L1 + L2 + L3", "R2", "-", "L1, A1", "A3", "-", "-", "-"}},
    {"ONNI", false, {"L1 + L2", "R1", "-", "L1, A1", "-", "-", "-", "A2"}},
    {"OWCI", true, {"L1 + L2", "R1", "-", "-", "-", "-", "L2, R2", "A1"}},
    {"OWWI", true, {"L1 + L2", "R1", "-", "-", "-", "L2, A2", "-", "A1"}},
    {"WCWI", true, {"L0 + L1 + L2", "R1", "-", "-", "A0", "L2, A2", "-", "-"}},
    {"OCOCI", true, {"L1 + L3", "R1", "-", "-", "-", "-", "L3, R3", "-"}},
    {"OCICI", false, {"L1 + L3", "R3", "L1, R0", "-", "-", "-", "-", "-"}},
    {"OCICN", false, {"L1 + L3 + L4", "R3", "L1, R0", "-", "A4", "-", "-", "-"}},
    {"OCNCI", false, {"L1 + L2 + L3", "R3", "L1, R0", "L2, A2", "-", "-", "-", "-"}},
    {"OCNCN", false, {"L1 + L2 + L3 + L4", "R3", "L1, R0", "L2, A2", "A4", "-", "-", "-"}},
    {"OCWCI", true, {"L1 + L2 + L3", "R1", "-", "-", "-", "L2, A2", "L3, R3", "-"}},
    {"WCOCI", true, {"L0 + L1 + L3", "R1", "-", "-", "A0", "-", "L3, R3", "-"}},
    {"WCWCI", true, {"L0 + L1 + L2 + L3", "R1", "-", "-", "A0", "L2, A2", "L3, R3", "-"}},
    {"OCINI", false, {"L1 + L3", "R3", "L1, R1", "-", "-", "-", "-", "A3"}},
    {"OCNNI", false, {"L1 + L2 + L3", "R3", "L1, R1", "L2, A2", "-", "-", "-", "A3"}},
    {"ONCWI", false, {"L1 + L2 + L3", "R2", "-", "L1, A1", "-", "L3, A3", "-", "-"}},
    {"OWOCI", true, {"L1 + L3", "R1", "-", "-", "-", "-", "L3, R3", "A1"}},
    {"OWWCI", true, {"L1 + L2 + L3", "R1", "-", "-", "-", "L2, A2", "L3, R3", "A1"}},
    {"OCWOCI", true, {"L1 + L2 + L4", "R1", "-", "-", "-", "L2, A2", "L4, R4", "-"}},
    {"OCICWI", false, {"L1 + L3 + L4", "R3", "L1, R1", "-", "-", "L4, A4", "-", "-"}},
    {"OCNCWI", false, {"L1 + L2 + L3 + L4", "R3", "L1, R1", "L2, A2", "-", "L4, A4", "-", "-"}},
    {"OCINCI", false, {"L1 + L3 + L4", "R4", "L1, R1", "L3, A3", "-", "-", "-", "-"}},
    {"OCINNI", false, {"L1 + L3 + L4", "R4", "L1, R1", "L3, A3", "-", "-", "-", "A4"}},
    {"ONCOCI", true, {"L1 + L2 + L4", "R2", "-", "L1, A1", "-", "-", "L4, R4", "-"}},
    {"ONCWCI", true, {"L1 + L2 + L3 + L4", "R2", "-", "L1, A1", "-", "L3, A3", "L4, R4", "-"}},
    {"OWWOCI", true, {"L1 + L2 + L4", "R1", "-", "-", "-", "L2, A2", "L4, R4", "A1"}},
    {"OCINCN", false, {"L1 + L3 + L4 + L5", "R4", "L1, R1", "L3, A3", "A5", "-", "-", "-"}},
    {"WCWOCI", true, {"L0 + L1 + L2 + L4", "R1", "-", "-", "A0", "L2, A2", "L4, R4", "-"}},
    {"OCICOCI", false, {"L1 + L3 + L5", "R3", "L1, R1", "-", "-", "-", "L5, R5", "-"}},
    {"OCNCOCI", true, {"L1 + L2 + L3 + L5", "R3", "L1, R1", "L2, A2", "-", "-", "L5, R5", "-"}},
    {"OCICWCI", false, {"L1 + L3 + L4 + L5", "R3", "L1, R1", "-", "-", "L4, A4", "L5, R5", "-"}},
    {"OCNCWCI", false, {"L1 + L2 + L3 + L4 + L5", "R3", "L1, R1", "L2, A2", "-", "L4, A4", "L5, R5", "-"}},
    {"OCINCWI", false, {"L1 + L3 + L4 + L5", "R4", "L1, R1", "L3, A3", "-", "L5, A5", "-", "-"}},
    {"ONCWOCI", true, {"L1 + L2 + L3 + L5", "R2", "-", "L1, A1", "-", "L3, A3", "L5, R5", "-"}},
    {"OCICWOCI", true, {"L1 + L3 + L4 + L6", "R3", "L1, R1", "-", "-", "L4, A4", "L6, R6", "-"}},
    {"OCINCOCI", false, {"L1 + L3 + L4 + L6", "R4", "L1, R1", "L3, A3", "-", "-", "L6, R6", "-"}},
    {"OCINCWCI", false, {"L1 + L3 + L4 + L5 + L6", "R4", "L1, R1", "L3, A3", "-", "L5, A5", "L6, R6", "-"}},
    // The narrowing step after the counterbore is a countersink here as in its neighbours.
    {"OCNCWOCI", true, {"L1 + L2 + L3 + L4 + L6", "R3", "L1, R1", "L2, A2", "-", "L4, A4", "L6, R6", "-"}},
    {"OCINCWOCI", false, {"L1 + L3 + L4 + L5 + L7", "R4", "L1, R1", "L3, A3", "-", "L5, A5", "L7, R7", "-"}},
};

// Values of a column: "-" gives none; "L1 + L3" one sum; "L1, R0" two values.
std::vector<double> evaluate(const char* column, const std::vector<Step>& steps) {
  // Tokens are split at blanks, so a plus sign needs a blank on both sides; "L1+L3" would be read
  // as L1 alone. For "OCICI", "L1 + L3" gives the one value 2.5 + 3.5 = 6 and "L1, R0" gives the
  // two values 2.5 and 4.
  std::vector<double> out;
  if (std::string(column) == "-") return out;
  std::istringstream in(column);
  std::string token;
  double sum = 0;
  while (in >> token) {
    if (token == "+") continue;
    // The comma hangs on the last term of a value. It is cut off here and acted on only after the
    // term has been added to the sum.
    const bool endsValue = token.back() == ',';
    if (endsValue) token.pop_back();
    // at() throws when a table entry names a step that the profile does not have, so a typing
    // error in the table fails the test instead of reading past the vector.
    const Step& s = steps.at(static_cast<size_t>(std::stoi(token.substr(1))));
    const double dr = std::fabs(s.to - s.from);
    switch (token[0]) {
      case 'L': sum += s.length; break;
      case 'R': sum += std::max(s.from, s.to); break;
      // The full opening angle in degrees, twice the slope against the axis. A W step of length 3
      // widens by 2 and gives 2 * atan(2 / 3), about 67.38. A flat step counts as 180, which also
      // avoids dividing by a zero length.
      case 'A': sum += s.length > 0 ? 2 * std::atan(dr / s.length) * 180 / M_PI : 180; break;
    }
    if (endsValue) {
      out.push_back(sum);
      sum = 0;
    }
  }
  // The last value has no comma behind it and is still in the sum, so a column other than "-"
  // gives at least one value.
  out.push_back(sum);
  return out;
}

TEST_F(HoleRecog, EveryHoleFormBecomesADrilling) {
  // The count guards against a row lost while editing the table; adding a form means raising it.
  ASSERT_EQ(std::size(kForms), 47u);
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.kinds);
    const std::vector<Step> steps = stepsFor(form.kinds);
    metaTreePtrT part = parse(revolvedPart(steps).c_str());
    recognize(part);
    metaTreePtrT items = childByKey(part, "ITEMS");
    // The drilling has to be the only item left: the sketch and the cut leave the list and turn up
    // in its HISTORY. The check is an ASSERT because the lines below read from that first item.
    ASSERT_EQ(chainNames(metaTreeGetFirstChild(items)), "DRILLING");
    metaTreePtrT d = metaTreeGetFirstChild(items);
    EXPECT_EQ(nameText(d), "Drilling 1");
    EXPECT_EQ(chainNames(metaTreeGetFirstChild(childByKey(d, "HISTORY"))), "SKETCH CUT");

    std::vector<double> col[8];
    for (int c = 0; c < 8; ++c) col[c] = evaluate(form.cols[c], steps);
    // Depth and radius are needed for every form, so a "-" in one of these columns throws here.
    const double depth = col[0].at(0), radius = col[1].at(0);
    // A reversed form is described from the other end: start and end columns trade places.
    const std::vector<double>& cb = form.reversed ? col[6] : col[2];
    // Example "OCWI", which is reversed: its table entry "L2, A2" stands in the end countersink
    // column but is expected as COUNTERSINKDEPTH 3 and COUNTERSINKANGLE 67.38, while both end
    // countersink values are 0. The sink angle and the cone angle have one column each and are not
    // swapped.
    const std::vector<double>& cs = form.reversed ? col[5] : col[3];
    const std::vector<double>& ecs = form.reversed ? col[3] : col[5];
    const std::vector<double>& ecb = form.reversed ? col[2] : col[6];
    // An empty column stands for an expected 0, so the drilling must carry the key even where the
    // form lacks that feature.
    auto first = [](const std::vector<double>& v) { return v.empty() ? 0.0 : v[0]; };
    auto second = [](const std::vector<double>& v) { return v.empty() ? 0.0 : v[1]; };
    const double tol = 1e-9;
    EXPECT_NEAR(number(d, "DEPTH"), depth, tol);
    EXPECT_NEAR(number(d, "DIAMETER"), 2 * radius, tol);
    EXPECT_NEAR(number(d, "COUNTERBOREDEPTH"), first(cb), tol);
    // The column's second value is a radius, the key a diameter, hence the factor 2; the
    // countersink's second value is an angle and is compared as it is.
    EXPECT_NEAR(number(d, "COUNTERBOREDIAMETER"), 2 * second(cb), tol);
    EXPECT_NEAR(number(d, "COUNTERSINKDEPTH"), first(cs), tol);
    EXPECT_NEAR(number(d, "COUNTERSINKANGLE"), second(cs), tol);
    EXPECT_NEAR(number(d, "SINKANGLE"), first(col[4]), tol);
    EXPECT_NEAR(number(d, "ENDCOUNTERSINKDEPTH"), first(ecs), tol);
    EXPECT_NEAR(number(d, "ENDCOUNTERSINKANGLE"), second(ecs), tol);
    EXPECT_NEAR(number(d, "ENDCOUNTERBOREDEPTH"), first(ecb), tol);
    EXPECT_NEAR(number(d, "ENDCOUNTERBOREDIAMETER"), 2 * second(ecb), tol);
    // The flag has to agree with the cone column: 1 exactly when the form has a cone angle.
    EXPECT_EQ(number(d, "CONIC"), col[7].empty() ? 0 : 1);
    EXPECT_NEAR(number(d, "CONEANGLE"), first(col[7]), tol);
    if (form.reversed) {
      EXPECT_EQ(number(d, "INVERTED"), 1);
      // The start moves along the axis by the depth. For "OCWI" with depth 5.5 it is (1, 7.5, 3),
      // and the direction points back along (0, -1, 0).
      expectVec(point(d, "STARTPOINT"), {kOrigin.x, kOrigin.y + depth, kOrigin.z}, "start");
      expectVec(point(d, "DIRECTION"), {-kAxis.x, -kAxis.y, -kAxis.z}, "direction");
      expectVec(point(d, "ORIENTATION"), {-kNormal.x, -kNormal.y, -kNormal.z}, "orientation");
    } else {
      // A drilling that runs as drawn has no INVERTED key at all, so the test looks for the
      // missing node and not for a 0.
      EXPECT_EQ(childByKey(d, "INVERTED"), nullptr);
      expectVec(point(d, "STARTPOINT"), kOrigin, "start");
      expectVec(point(d, "DIRECTION"), kAxis, "direction");
      expectVec(point(d, "ORIENTATION"), kNormal, "orientation");
    }
  }
}

TEST_F(HoleRecog, SplitAxisLineIsMergedFirst) {
  // A plain bore of radius 3 and length 12. Its axis line is split at x = 4, and without merging
  // that vertex would be a third one on the axis, which the next test shows to be refused.
  const std::vector<Step> steps = {{0, 0, 3}, {12, 3, 3}, {0, 3, 0}};
  metaTreePtrT part = parse(revolvedPart(steps, 360, true).c_str());
  // Taken before the call, because afterwards the first item is the drilling and the sketch is
  // found only in its history.
  const std::string sketchBefore = textOf(child(childByKey(part, "ITEMS"), 0));
  recognize(part);
  metaTreePtrT d = child(childByKey(part, "ITEMS"), 0);
  ASSERT_EQ(nameOf(d), "DRILLING");
  EXPECT_EQ(number(d, "DEPTH"), 12);
  EXPECT_EQ(number(d, "DIAMETER"), 6);
  // The history keeps the sketch as it was: the merge worked on a copy.
  EXPECT_EQ(textOf(metaTreeGetFirstChild(childByKey(d, "HISTORY"))), sketchBefore);
}

TEST_F(HoleRecog, ProfilesThatAreNoHoleStayAsTheyAre) {
  struct Case {
    const char* what;
    std::string part;
  };
  // Joins the points in the given order and closes the loop from the last back to the first. The
  // lists below start and end on the axis, so the closing edge is the axis line and must not be
  // listed.
  auto polyline = [](std::vector<std::pair<double, double>> pts, double angle = 360) {
    std::vector<Step> unused;
    std::string loop = "LOOP {";
    for (size_t k = 0; k + 1 < pts.size(); ++k)
      loop += " " + lineText(pts[k].first, pts[k].second, pts[k + 1].first, pts[k + 1].second);
    loop += " " + lineText(pts.back().first, pts.back().second, pts[0].first, pts[0].second) + " }";
    std::ostringstream o;
    o << "PART { ITEMS { SKETCH { NAME { \"Sk\" } " << kMat << " CENTER { " << pointText(0, 0) << " "
      << pointText(60, 0) << " } " << loop << " } CUT { NAME { \"Hole\" } TYP { ROTATE } USED { \"Sk\" } PARAM { "
      << angle << " 0 0 } } } }";
    return o.str();
  };
  // A staircase of five cylinders, each 4 long, with radii 2 to 6. With the two axis points (0, 0)
  // and (20, 0) that makes 2 + 5 * 2 = 12 vertices.
  std::vector<std::pair<double, double>> tooMany{{0, 0}};
  for (int k = 0; k < 5; ++k) {
    tooMany.push_back({4.0 * k, 2.0 + k});
    tooMany.push_back({4.0 * k + 4, 2.0 + k});
  }
  tooMany.push_back({20, 0});
  // The first case is an ordinary bore of radius 3 and depth 12, so the angle alone decides. The
  // sequence outside the forms reads as OCWCNI in the letters above, which has no row in the
  // table.
  const Case cases[] = {
      {"not quite a full turn", polyline({{0, 0}, {0, 3}, {12, 3}, {12, 0}}, 359.9)},
      {"a backward step", polyline({{0, 0}, {0, 3}, {8, 3}, {6, 2}, {12, 2}, {12, 0}})},
      {"a vertex on the other side of the axis", polyline({{0, 0}, {0, 3}, {6, 3}, {6, -1}, {12, -1}, {12, 0}})},
      {"a third vertex on the axis", polyline({{0, 0}, {0, 3}, {6, 3}, {6, 0}, {8, 0}, {8, 2}, {12, 2}, {12, 0}})},
      {"more than ten vertices", polyline(tooMany)},
      {"a sequence outside the forms", polyline({{0, 0}, {0, 3}, {6, 3}, {8, 5}, {12, 5}, {14, 3}, {14, 0}})},
      {"an arc in the loop",
       "PART { ITEMS { SKETCH { NAME { \"Sk\" } " + std::string(kMat) +
           " CENTER { POINT { 0 0 } POINT { 9 0 } } LOOP { LINE { POINT { 4 0 } POINT { 0 0 } }"
           " ARC { POINT { 0 0 } POINT { 2 2 } POINT { 4 0 } } } }"
           " CUT { NAME { \"Hole\" } TYP { ROTATE } USED { \"Sk\" } PARAM { 360 0 0 } } } }"},
      {"no centre line",
       "PART { ITEMS { SKETCH { NAME { \"Sk\" } " + std::string(kMat) + " LOOP { " + lineText(0, 0, 0, 3) + " " +
           lineText(0, 3, 5, 3) + " " + lineText(5, 3, 5, 0) + " " + lineText(5, 0, 0, 0) +
           " } } CUT { NAME { \"Hole\" } TYP { ROTATE } USED { \"Sk\" } PARAM { 360 0 0 } } } }"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    metaTreePtrT part = parse(c.part.c_str());
    // The text of the whole part is compared, so a refused profile must not leave a half-done
    // change such as merged lines or a renamed feature.
    const std::string before = textOf(part);
    recognize(part);
    EXPECT_EQ(textOf(part), before);
  }
}

// ---- extruded circles ----------------------------------------------------------------------------

std::string extrudedPart(const std::string& cutExtra, const std::string& param = "10 0 0",
                         const std::string& loops = "LOOP { CIRCLE { POINT { 1 1 } RAD { 2.5 } } }") {
  // cutExtra lands inside the CUT behind PARAM, so annotations passed in belong to the cut and not
  // to the sketch. The cases below show the PARAM values at work: depth first, then 1 for the
  // reversed direction, then 1 for a two-sided extrusion.
  return "PART { ITEMS { SKETCH { NAME { \"Sk\" } " + std::string(kMat) + " " + loops +
         " } CUT { NAME { \"Hole\" } TYP { EXTRUDE } USED { \"Sk\" } PARAM { " + param + " } " + cutExtra + " } } }";
}

// Each spec gets an ANNOTATIONTHREAD of its own inside one set, so the number of arguments is the
// number of thread annotations.
std::string threadSet(std::initializer_list<const char*> specs) {
  std::string s = "ANNOTATIONSETS { ANNOTATIONSETTHREAD {";
  for (const char* spec : specs) s += std::string(" ANNOTATIONTHREAD { ANNOTATIONTHREADSPEC { ") + spec + " } }";
  return s + " } }";
}

TEST_F(HoleRecog, ExtrudedCircle) {
  struct Case {
    const char* what;
    std::string part;
    // When this is false the part must stay as it was, and the direction is not looked at.
    bool recognised;
    vec direction;
  };
  // The bore has diameter 5. A thread diameter off by 5e-7 is accepted and one off by 1e-4 is
  // refused, while the draft angle gets no such tolerance: 1e-9 is already refused. Two threads
  // are refused even though both fit the bore.
  const Case cases[] = {
      {"along the normal", extrudedPart(""), true, kNormal},
      {"reversed extrusion", extrudedPart("", "10 1 0"), true, {-1, 0, 0}},
      {"zero draft angle", extrudedPart("EXTDFTANGLE { 0 }"), true, kNormal},
      {"two-sided", extrudedPart("", "10 0 1"), false, {}},
      {"draft angle", extrudedPart("EXTDFTANGLE { 1e-9 }"), false, {}},
      {"a ring", extrudedPart("", "10 0 0",
                              "LOOP { CIRCLE { POINT { 1 1 } RAD { 2.5 } } } LOOP { CIRCLE { POINT { 1 1 } RAD { 1 } } }"),
       false, {}},
      {"two arcs", extrudedPart("", "10 0 0",
                                "LOOP { ARC { POINT { 0 0 } POINT { 1 1 } POINT { 2 0 } }"
                                " ARC { POINT { 2 0 } POINT { 1 -1 } POINT { 0 0 } } }"),
       false, {}},
      {"thread of the bore's diameter", extrudedPart(threadSet({"ANNOTATIONCYLTHREADSPEC { THFEATDIA { 5.0000005 } }"})),
       true, kNormal},
      {"thread of another diameter", extrudedPart(threadSet({"ANNOTATIONCYLTHREADSPEC { THFEATDIA { 5.0001 } }"})),
       false, {}},
      {"two thread annotations",
       extrudedPart(threadSet({"ANNOTATIONCYLTHREADSPEC { THFEATDIA { 5 } }", "ANNOTATIONCYLTHREADSPEC { THFEATDIA { 5 } }"})),
       false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    metaTreePtrT part = parse(c.part.c_str());
    const std::string before = textOf(part);
    recognize(part);
    metaTreePtrT items = childByKey(part, "ITEMS");
    if (!c.recognised) {
      EXPECT_EQ(textOf(part), before);
      continue;
    }
    ASSERT_EQ(chainNames(metaTreeGetFirstChild(items)), "DRILLING");
    metaTreePtrT d = metaTreeGetFirstChild(items);
    EXPECT_EQ(nameText(d), "Drilling 1");
    EXPECT_EQ(number(d, "DEPTH"), 10);
    EXPECT_EQ(number(d, "DIAMETER"), 5);
    // The circle's centre (1, 1) placed by kMat. It is the same for the reversed extrusion, where
    // the direction changes but the start stays in the sketch plane.
    expectVec(point(d, "STARTPOINT"), {1, 3, 4}, "start");
    expectVec(point(d, "DIRECTION"), c.direction, "direction");
    // For an extrusion the sketch normal is the drilling axis, so the orientation is the sketch's
    // x direction. The revolved forms take the normal instead, since their axis lies in the sketch
    // plane.
    expectVec(point(d, "ORIENTATION"), {0, 1, 0}, "orientation");
    // The simple bore still writes these keys as 0; a missing one would read as NAN and fail.
    for (const char* k : {"COUNTERBOREDEPTH", "COUNTERBOREDIAMETER", "COUNTERSINKDEPTH", "COUNTERSINKANGLE",
                          "SINKANGLE", "CONIC", "CONEANGLE", "ENDCOUNTERBOREDEPTH", "ENDCOUNTERSINKDEPTH"})
      EXPECT_EQ(number(d, k), 0) << k;
    EXPECT_EQ(chainNames(metaTreeGetFirstChild(childByKey(d, "HISTORY"))), "SKETCH CUT");
  }
}

TEST_F(HoleRecog, ThreadMovesToTheDrillingAndSetsItsDirection) {
  metaTreePtrT part = parse(extrudedPart(threadSet({"ANNOTATIONCYLTHREADSPEC { THFEATDIA { 5 } ANNOTHAXISDIR { -1 0 0 } }"}))
                                .c_str());
  recognize(part);
  m3dFeatDrillingC d(child(childByKey(part, "ITEMS"), 0), 0);
  const m3dAnnotationSetThreadC threads = d.getThreadAnnotationSet();
  ASSERT_TRUE(threads.isValid());
  ASSERT_EQ(threads.count(), 1);
  EXPECT_EQ(nameOf(threads.get(0)), "ANNOTATIONTHREAD");
  // The thread runs against the extrusion: the drilling starts at the far end.
  EXPECT_EQ(d.getInverted(), 1);
  // The start (1, 3, 4) moves by the depth 10 along the normal (1, 0, 0) to x = 11. The reversed
  // extrusion above keeps its start, so it is the thread's axis direction that causes the move.
  expectVec(d.getStartPoint(), {11, 3, 4}, "start");
  expectVec(d.getDirection(), {-1, 0, 0}, "direction");
}

TEST_F(HoleRecog, CosmeticDrawingOfTheSketchBecomesTheDrillingsCosmeticSketch) {
  metaTreePtrT part = parse(
      ("PART { ITEMS { SKETCH { NAME { \"Sk\" } " + std::string(kMat) +
       " ANNOTATIONSETS { ANNOTATIONSETCOSDRAWS { ANNOTATIONCOSSKETCH { MAT { 1 0 0 0 0 1 0 0 0 0 1 0 7 8 9 1 } } } }"
       " LOOP { CIRCLE { POINT { 0 0 } RAD { 1 } } } }"
       " CUT { NAME { \"C\" } TYP { EXTRUDE } USED { \"Sk\" } PARAM { 3 0 0 } } } }")
          .c_str());
  recognize(part);
  m3dFeatDrillingC d(child(childByKey(part, "ITEMS"), 0), 0);
  // The cosmetic sketch is looked up directly under ANNOTATIONSETS, without the
  // ANNOTATIONSETCOSDRAWS level that surrounded it in the sketch.
  metaTreePtrT cos = childByKey(childByKey(d.getNode(), "ANNOTATIONSETS"), "ANNOTATIONCOSSKETCH");
  ASSERT_NE(cos, nullptr);
  // Element 12 is the first value of the matrix's last row, the x of its origin. The 7 shows that
  // the drawing kept its own matrix, as kMat has a 1 there.
  EXPECT_EQ(m3dAnnotationCosSketchC(cos, 0).getMatrix()[12], 7);
  // Every new drilling carries a thread set, empty here.
  ASSERT_TRUE(d.getThreadAnnotationSet().isValid());
  EXPECT_EQ(d.getThreadAnnotationSet().count(), 0);
}

TEST_F(HoleRecog, SharedSketchStaysAndPatternFollowsTheDrilling) {
  metaTreePtrT part = parse(
      ("PART { PARTLOD { PARTLODENTS { PARTLODENT { NAME { \"L\" } PARTLODEXCFEATLST { \"Sk\" \"X\" \"Hole\" } } } }"
       " ITEMS { SKETCH { NAME { \"Sk\" } " + std::string(kMat) +
       " LOOP { CIRCLE { POINT { 1 1 } RAD { 2.5 } } } }"
       " CUT { NAME { \"Hole\" } TYP { EXTRUDE } USED { \"Sk\" } PARAM { 10 0 0 } }"
       " BASE { NAME { \"Boss\" } TYP { EXTRUDE } USED { \"Sk\" } PARAM { 2 0 0 } }"
       " FEATPATTERN { NAME { \"Pat\" } FPBASEFEAT { NAME { \"Hole\" } } HISTORY { CUT { NAME { \"Hole_1\" } } } } } }")
          .c_str());
  recognize(part);
  metaTreePtrT items = childByKey(part, "ITEMS");
  // The BASE still uses "Sk", so the sketch keeps its place and only the cut is replaced.
  EXPECT_EQ(chainNames(metaTreeGetFirstChild(items)), "SKETCH DRILLING BASE FEATPATTERN");
  metaTreePtrT pattern = child(items, 3);
  EXPECT_EQ(nameText(childByKey(pattern, "FPBASEFEAT")), "Drilling 1");
  // The stored copies in the pattern were made from the cut, so they go when its base becomes the
  // drilling.
  EXPECT_EQ(childByKey(pattern, "HISTORY"), nullptr);
  std::vector<std::string> excluded;
  metaTreePtrT list = childByKey(metaTreeGetFirstChild(childByKey(childByKey(part, "PARTLOD"), "PARTLODENTS")),
                                 "PARTLODEXCFEATLST");
  for (metaTreePtrT n = metaTreeGetFirstChild(list); n; n = metaTreeGetNextSibling(n)) excluded.push_back(str(metaTreeReadString(n)));
  // The drilling takes the place of "Sk", the first of its two names in the list, and the entry
  // "Hole" goes. This happens although the shared sketch itself is still among the items.
  EXPECT_EQ(excluded, (std::vector<std::string>{"Drilling 1", "X"}));
}

TEST_F(HoleRecog, NumberingRestartsInEveryPartOfAnAssembly) {
  auto hole = [](const char* sketch, const char* cut) {
    return "SKETCH { NAME { \"" + std::string(sketch) + "\" } " + kMat +
           " LOOP { CIRCLE { POINT { 0 0 } RAD { 1 } } } } CUT { NAME { \"" + cut + "\" } TYP { EXTRUDE } USED { \"" +
           sketch + "\" } PARAM { 3 0 0 } }";
  };
  // One part with two holes sits in the outer assembly, and another with one hole sits in a nested
  // assembly, so a single call has to descend through both levels.
  metaTreePtrT assembly = parse(("ASSEMBLY { MEMBER { PART { ITEMS { " + hole("S1", "C1") + " PLANE { NAME { \"P\" } } " +
                                 hole("S2", "C2") + " } } } MEMBER { ASSEMBLY { MEMBER { PART { ITEMS { " +
                                 hole("S3", "C3") + " } } } } } }")
                                    .c_str());
  recognize(assembly);
  metaTreePtrT first = childByKey(childByKey(child(assembly, 0), "PART"), "ITEMS");
  // Each sketch and cut pair shrinks to one drilling in its own place, and the plane between them
  // keeps its position.
  EXPECT_EQ(chainNames(metaTreeGetFirstChild(first)), "DRILLING PLANE DRILLING");
  EXPECT_EQ(nameText(child(first, 0)), "Drilling 1");
  EXPECT_EQ(nameText(child(first, 2)), "Drilling 2");
  metaTreePtrT nested = childByKey(childByKey(child(childByKey(child(assembly, 1), "ASSEMBLY"), 0), "PART"), "ITEMS");
  // The count starts again at 1 in the nested part, although two drillings were already numbered
  // in the first one.
  EXPECT_EQ(nameText(child(nested, 0)), "Drilling 1");
}

// ---- lookups while the list changes --------------------------------------------------------------

std::string circleSketch(const char* name, double radius) {
  // The circle is centred on the sketch origin and only the radius varies, so the diameter of a
  // drilling tells which of several sketches its cut used.
  std::ostringstream o;
  o << "SKETCH { NAME { \"" << name << "\" } " << kMat << " LOOP { CIRCLE { POINT { 0 0 } RAD { " << radius
    << " } } } }";
  return o.str();
}

// The cut's own name and the name of its sketch are separate arguments, so a test can give a cut
// and a sketch the same name.
std::string cutOn(const char* name, const char* sketch) {
  return "CUT { NAME { \"" + std::string(name) + "\" } TYP { EXTRUDE } USED { \"" + sketch + "\" } PARAM { 3 0 0 } }";
}

// Names are looked up in list order with every drilling's history right after the drilling, as the
// list stands when the cut comes up: earlier drillings and their copies count, removed items do not.
TEST_F(HoleRecog, NamesAreFoundInTheListAsItStandsAtEachCut) {
  struct Case {
    const char* what;
    std::string items;
    const char* chain;
    std::vector<double> diameters;  // of the drillings, in list order
  };
  // With two sketches named "S" of radius 1 and 2, diameters {2, 2} show that both cuts took the
  // first, and the SKETCH left in the chain is the unused second. In the case with "K" the name
  // leads to a CUT, which is no profile, so the second cut stays unconverted.
  const Case cases[] = {
      // The second cut finds the copy of the sketch in the first drilling's history, which comes
      // before the sketch itself; the sketch stays, it was not the one used.
      {"a shared sketch behind its first cut", cutOn("C1", "S") + circleSketch("S", 1) + cutOn("C2", "S"),
       "DRILLING SKETCH DRILLING", {2, 2}},
      // The first drilling's history holds a copy of the cut named "K" in front of the sketch "K".
      {"a name met first in a drilling's history", circleSketch("S1", 1) + cutOn("K", "S1") + circleSketch("K", 2) +
                                                       cutOn("C2", "K"),
       "DRILLING SKETCH CUT", {2}},
      // Both cuts use the first sketch of the name, which goes once its last user is converted.
      {"two sketches of one name", circleSketch("S", 1) + cutOn("C1", "S") + circleSketch("S", 2) + cutOn("C2", "S"),
       "DRILLING SKETCH DRILLING", {2, 2}},
      // The drilling takes the cut's place: the sketch behind the cut goes, the next cut still comes up.
      {"sketches behind their cuts", cutOn("C1", "S1") + circleSketch("S1", 1) + cutOn("C2", "S2") +
                                         circleSketch("S2", 1.5) + "PLANE { NAME { \"P\" } }",
       "DRILLING DRILLING PLANE", {2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    metaTreePtrT part = parse(("PART { ITEMS { " + c.items + " } }").c_str());
    recognize(part);
    metaTreePtrT items = childByKey(part, "ITEMS");
    EXPECT_EQ(chainNames(metaTreeGetFirstChild(items)), c.chain);
    std::vector<double> diameters;
    // Only the items of the list itself are visited; the copies inside a drilling's HISTORY are
    // not counted.
    for (metaTreePtrT n = metaTreeGetFirstChild(items); n; n = metaTreeGetNextSibling(n))
      if (nameOf(n) == "DRILLING") diameters.push_back(number(n, "DIAMETER"));
    EXPECT_EQ(diameters, c.diameters);
  }
}

// A pattern follows the first cut of its base name; once rebased, a later cut of that name has none.
// The pattern's history goes at the first cut, before the second cut looks its sketch up.
TEST_F(HoleRecog, PatternFollowsOnlyTheFirstCutOfItsBaseName) {
  // The pattern stands in front and its history holds an "S2" of radius 3, ahead of the real "S2"
  // of radius 2. That makes the moment at which the history is removed visible in the second
  // drilling.
  metaTreePtrT part = parse(("PART { ITEMS { FEATPATTERN { NAME { \"Pat\" } FPBASEFEAT { NAME { \"Hole\" } } HISTORY { " +
                             circleSketch("S2", 3) + " } } " + circleSketch("S1", 1) + cutOn("Hole", "S1") +
                             circleSketch("S2", 2) + cutOn("Hole", "S2") + " } }")
                                .c_str());
  recognize(part);
  metaTreePtrT items = childByKey(part, "ITEMS");
  ASSERT_EQ(chainNames(metaTreeGetFirstChild(items)), "FEATPATTERN DRILLING DRILLING");
  // The second cut is also named "Hole", but by then the pattern refers to "Drilling 1", so it is
  // not moved on to "Drilling 2".
  EXPECT_EQ(nameText(childByKey(child(items, 0), "FPBASEFEAT")), "Drilling 1");
  EXPECT_EQ(childByKey(child(items, 0), "HISTORY"), nullptr);
  // Twice the radius 2 of the sketch in the list. The sketch in the pattern's history would have
  // given 6.
  EXPECT_EQ(number(child(items, 2), "DIAMETER"), 4);
}

// Every level's list is brought up to date for every drilling; a name listed twice loses its
// later entry, and each drilling takes the place of the first of its entries.
TEST_F(HoleRecog, ExclusionListsOfEveryLevelFollowEveryDrilling) {
  // In level A, "C1" becomes "Drilling 1" and "C2" becomes "Drilling 2", while one of the two "S1"
  // entries survives. In level B, "S2" stands before "C1", so "Drilling 2" comes first: the order
  // follows the entries and not the numbers.
  metaTreePtrT part = parse(("PART { PARTLOD { PARTLODENTS {"
                             " PARTLODENT { NAME { \"A\" } PARTLODEXCFEATLST { \"C1\" \"S1\" \"S1\" \"C2\" \"S2\" \"X\" } }"
                             " PARTLODENT { NAME { \"B\" } PARTLODEXCFEATLST { \"S2\" \"Q\" \"C1\" } } } }"
                             " ITEMS { " + circleSketch("S1", 1) + cutOn("C1", "S1") + circleSketch("S2", 1) +
                             cutOn("C2", "S2") + " } }")
                                .c_str());
  recognize(part);
  std::vector<std::vector<std::string>> lists;
  for (metaTreePtrT e = metaTreeGetFirstChild(childByKey(childByKey(part, "PARTLOD"), "PARTLODENTS")); e;
       e = metaTreeGetNextSibling(e)) {
    // One inner list for each level, started before its names are read, so a level with an empty
    // exclusion list would still show up in the comparison.
    lists.emplace_back();
    for (metaTreePtrT n = metaTreeGetFirstChild(childByKey(e, "PARTLODEXCFEATLST")); n; n = metaTreeGetNextSibling(n))
      lists.back().push_back(str(metaTreeReadString(n)));
  }
  EXPECT_EQ(lists, (std::vector<std::vector<std::string>>{{"Drilling 1", "S1", "Drilling 2", "X"},
                                                          {"Drilling 2", "Q", "Drilling 1"}}));
}

TEST_F(HoleRecog, NegativePartConvertsBaseFeatures) {
  metaTreePtrT part = parse(
      ("PART { MTYP { NEG } ITEMS { SKETCH { NAME { \"Sk\" } " + std::string(kMat) +
       " LOOP { CIRCLE { POINT { 0 0 } RAD { 1 } } } } BASE { NAME { \"B\" } TYP { EXTRUDE } USED { \"Sk\" } PARAM { 3 0 0 } }"
       " SKETCH { NAME { \"Sk2\" } " + std::string(kMat) +
       " LOOP { CIRCLE { POINT { 0 0 } RAD { 1 } } } } CUT { NAME { \"C\" } TYP { EXTRUDE } USED { \"Sk2\" } PARAM { 3 0 0 } } } }")
          .c_str());
  recognize(part);
  // With MTYP NEG the roles change: the BASE extrusion becomes the drilling, and the CUT, of the
  // same shape, stays with its sketch.
  EXPECT_EQ(chainNames(metaTreeGetFirstChild(childByKey(part, "ITEMS"))), "DRILLING SKETCH CUT");
}

TEST_F(HoleRecog, ExclusionsLeaveDrillingsWithoutHistoryAlone) {
  metaTreePtrT part = parse(
      "PART { PARTLOD { PARTLODENTS { PARTLODENT { NAME { \"L\" } PARTLODEXCFEATLST { \"D\" } } } }"
      " ITEMS { DRILLING { NAME { \"D\" } } } }");
  const std::string before = textOf(part);
  // The update is called directly, without a recognition run. The drilling has no HISTORY and so
  // no replaced names to look for, and its own entry "D" must stay in the list.
  holeRecognizerC().updateLevelOfDetailExclusions(part);
  EXPECT_EQ(textOf(part), before);
}

}  // namespace
