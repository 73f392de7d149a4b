// Feature-pattern splitting: which patterns stay native and which become explicit copies.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "KorvMetaApi/metaread/metatree.h"
#include "ifaces/inventor/libs/geomcore/build3dpart.h"

namespace {

// Writes small PART trees as text, runs splitFeaturePatterns on them and compares the names of the
// items left, in order. A pattern that stays shows up as its P_ name, an expanded one as the _CPY
// names from its HISTORY. The fixture holds one parsed tree at a time in m_root, so a test that
// splits more than once releases the tree between calls.
struct pointS {
  double x, y;
};

// Fifteen significant digits keep the circle coordinates close to their computed values once
// parsed back; std::to_string would cut them to six decimals.
std::string num(double v) {
  char buf[32];
  snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

// A base feature `base` at the first point and a pattern over the further points; its HISTORY
// holds `copies` explicit copies named base_CPYn.
std::string patterned(const std::string& base, std::vector<pointS> points, int copies) {
  std::string t = "BASE { NAME { \"" + base + "\" } } FEATPATTERN { NAME { \"P_" + base + "\" } FPBASEFEAT { NAME { \"" +
                  base + "\" } POINT3D { " + num(points[0].x) + " " + num(points[0].y) +
                  " 0 } } FPSKETCH { FPSKETCHPOINTS { ";
  // Starts at 1 because points[0] is already written as the base feature's POINT3D; the list must
  // therefore not be empty.
  for (size_t i = 1; i < points.size(); ++i)
    t += "POINT { " + num(points[i].x) + " " + num(points[i].y) + " } ";
  t += "} } HISTORY { ";
  // The number of copies is independent of the number of points, so the expected names show that
  // the copies come from HISTORY.
  for (int i = 1; i <= copies; ++i) t += "BASE { NAME { \"" + base + "_CPY" + std::to_string(i) + "\" } } ";
  return t + "} } ";
}

std::vector<pointS> circle(int steps, std::vector<int> present) {
  std::vector<pointS> out;
  for (int k : present) {
    // With 20 steps each k is 18 degrees; k = 0 gives (15, 5) on the circle of radius 10 around
    // (5, 5).
    const double a = 2 * M_PI * k / steps;
    out.push_back({5 + 10 * std::cos(a), 5 + 10 * std::sin(a)});
  }
  return out;
}

class SplitPatterns : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("BRELLIX", KORV_TEST_BRELLIX_DIR, 1);
    setenv("BRELLIX_NOSTARTENV", "1", 1);
  }
  // m_root is null here when a test never split or has already released its tree.
  void TearDown() override { metaTreeReleaseNode(m_root); }
  // The names of the part's items after splitting.
  std::vector<std::string> split(const std::string& items) {
    m_root = metaTreeFromString(mzComStringC(("PART { ITEMS { " + items + "} }").c_str()));
    invPartC part(m_root);
    meta3dComPartC::splitFeaturePatterns(part);
    std::vector<std::string> out;
    m3dPartItemsC list = part.getItems();
    for (int32_t i = 0; i < list.getFeatureCount(); ++i) {
      metaObjectC item(list.getFeature(i).getNode(), 0);
      const metaTreePtrT name = item.findChild(mzComStringC("NAME"));
      // A nameless item still takes its place in the list, so it shows up in the comparison.
      out.push_back(name ? metaObjStrC(name, 0).get().toStdString() : "?");
    }
    return out;
  }
  metaTreePtrT m_root = nullptr;
};

TEST_F(SplitPatterns, APatternStaysWhenAtLeastOneInTwentyPositionsIsOccupied) {
  // 5 of 100 is exactly one in twenty and still stays; zero positions never do, whatever the
  // entries.
  const struct {
    int positions, entries;
    bool stays;
  } cases[] = {{20, 19, true}, {100, 2, false}, {100, 5, true}, {0, 0, false}, {0, 3, false}, {1, 1, true}};
  for (const auto& c : cases) EXPECT_EQ(featurePatternStays(c.positions, c.entries), c.stays) << c.positions << "/" << c.entries;
}

TEST_F(SplitPatterns, RegularArrangementsStayAndTheOthersBecomeCopies) {
  std::vector<int> nineteen;
  for (int k = 0; k < 20; ++k)
    if (k != 7) nineteen.push_back(k);
  const struct {
    const char* what;
    std::vector<pointS> points;
    bool stays;
  } cases[] = {
      {"circle of 20 with one missing", circle(20, nineteen), true},
      {"row with gaps", {{0, 0}, {1, 0}, {2, 0}, {9, 0}}, true},       // 4 of 10 positions
      {"sparse circle", circle(360, {0, 1, 180}), false},             // 1 degree steps: 3 of 181 positions
      {"no arrangement", {{0, 0}, {3, 1}, {7, 9}, {2, 5.5}}, false},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> items = split(patterned("B", c.points, 1));
    // The next split overwrites m_root without releasing it; the null keeps TearDown from
    // releasing the last tree twice.
    metaTreeReleaseNode(m_root);
    m_root = nullptr;
    if (c.stays)
      EXPECT_EQ(items, (std::vector<std::string>{"B", "P_B"})) << c.what;
    else
      EXPECT_EQ(items, (std::vector<std::string>{"B", "B_CPY1"})) << c.what;
  }
}

TEST_F(SplitPatterns, EveryPatternIsHandledTheLastFirst) {
  // Each expansion adds two items; visiting from the end reaches the earlier pattern all the same.
  const std::vector<pointS> irregular = {{0, 0}, {3, 1}, {7, 9}, {2, 5.5}};
  // The list starts as A, P_A, C, P_C; each pattern gives way to its two copies in place, which
  // makes six items.
  EXPECT_EQ(split(patterned("A", irregular, 2) + patterned("C", irregular, 2)),
            (std::vector<std::string>{"A", "A_CPY1", "A_CPY2", "C", "C_CPY1", "C_CPY2"}));
}

TEST_F(SplitPatterns, APartWithoutPatternsIsLeftAsItIs) {
  EXPECT_EQ(split("BASE { NAME { \"B\" } } CUT { NAME { \"C\" } }"), (std::vector<std::string>{"B", "C"}));
}

}  // namespace
