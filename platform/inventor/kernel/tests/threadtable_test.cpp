// The built-in thread tables: every row agrees with its own designation and has a tap drill between
// the internal thread's minor diameter and its pitch diameter region; lookups by table and
// designation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <string>

#include "platform/inventor/kernel/threadtable.h"

namespace {

constexpr const char* kMetric = "ISO Metric profile";
constexpr const char* kUnified = "ANSI Unified Screw Threads";

// Nominal diameter and pitch (cm) a designation spells: "M6x1"; "1/4-20 UNC", "10-32 UNF".
bool spelled(const hostThreadSizeS& t, double& diameter, double& pitch) {
  const std::string d(t.designation);
  double a = 0, b = 0, n = 0;
  char series[4] = {};
  if (t.table == kMetric) {
    if (std::sscanf(d.c_str(), "M%lfx%lf", &a, &b) != 2) return false;
    diameter = a / 10;
    pitch = b / 10;
    return true;
  }
  int num = 0, den = 0, whole = 0, tpi = 0;
  if (std::sscanf(d.c_str(), "%d/%d-%d %3s", &num, &den, &tpi, series) == 4) {
    n = static_cast<double>(num) / den;
  } else if (std::sscanf(d.c_str(), "%d-%d %3s", &whole, &tpi, series) == 3) {
    n = whole == 1 ? 1.0 : 0.060 + 0.013 * whole;  // "1-8": one inch; "10-24": number 10
  } else {
    return false;
  }
  if (std::string(series) != "UNC" && std::string(series) != "UNF") return false;
  diameter = n * 2.54;
  pitch = 2.54 / tpi;
  return true;
}

TEST(ThreadTable, EveryRowAgreesWithItsDesignationAndHasATapDrillThatFits) {
  for (const char* table : {kMetric, kUnified}) {
    const auto rows = hostThreadTable(table);
    ASSERT_FALSE(rows.empty()) << table;
    std::set<std::string> seen;
    for (const hostThreadSizeS& t : rows) {
      SCOPED_TRACE(std::string(t.designation));
      EXPECT_TRUE(seen.insert(std::string(t.designation)).second) << "listed twice";
      double d = 0, p = 0;
      ASSERT_TRUE(spelled(t, d, p));
      EXPECT_NEAR(t.diameter, d, 1e-9);
      EXPECT_NEAR(t.pitch, p, 1e-9);
      // Basic minor diameter of the internal thread D1 = D - 1.0825 P (both systems); a tap drill
      // lies at or above it and well below the major diameter.
      EXPECT_GE(t.tapDrill, t.diameter - 1.0825 * t.pitch - 1e-9);
      EXPECT_LE(t.tapDrill, t.diameter - 0.5 * t.pitch);
    }
  }
}

TEST(ThreadTable, LookupByTableAndDesignation) {
  const auto m6 = hostFindThread(kMetric, "M6x1");
  ASSERT_TRUE(m6);
  EXPECT_DOUBLE_EQ(m6->tapDrill, 0.5);
  EXPECT_EQ(m6->internalClass, "6H");
  EXPECT_EQ(m6->externalClass, "6g");
  // Table names in any case (callers upper-case them), the size naming the table as it is spelled.
  const auto upper = hostFindThread("ISO METRIC PROFILE", " M6x1 ");
  ASSERT_TRUE(upper);
  EXPECT_EQ(upper->table, kMetric);
  const auto inch = hostFindThread(kUnified, "1/4-20 UNC");
  ASSERT_TRUE(inch);
  EXPECT_NEAR(inch->tapDrill, 0.201 * 2.54, 1e-12);
  EXPECT_EQ(inch->internalClass, "2B");
  // The range of the metric coarse series.
  EXPECT_TRUE(hostFindThread(kMetric, "M1.6x0.35"));
  EXPECT_TRUE(hostFindThread(kMetric, "M64x6"));
  // Designations are exact; the fine thread is its own row.
  EXPECT_FALSE(hostFindThread(kMetric, "m6x1"));
  EXPECT_FALSE(hostFindThread(kMetric, "M6"));
  EXPECT_TRUE(hostFindThread(kMetric, "M6x0.75"));
  EXPECT_FALSE(hostFindThread(kUnified, "M6x1"));
  EXPECT_FALSE(hostFindThread("ISO Metric", "M6x1"));
  EXPECT_FALSE(hostIsThreadTable("ISO Metric"));
}

}  // namespace
