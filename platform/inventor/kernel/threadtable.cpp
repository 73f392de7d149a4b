// The built-in thread tables.
#include "platform/inventor/kernel/threadtable.h"

#include <cctype>

namespace {

constexpr std::string_view kMetric = "ISO Metric profile";
constexpr std::string_view kUnified = "ANSI Unified Screw Threads";

// Metric threads, millimetres: designation, nominal diameter, pitch, tap drill.
// Sizes and pitches (coarse first, then the fine pitches of each size) are those of ISO 261 (ISO
// general purpose metric screw threads, general plan); the default classes 6H/6g are the medium
// tolerance classes of ISO 965-1. Tap drills are the drill sizes of the usual tap-drill charts
// (DIN 336): nominal diameter minus pitch, rounded to a drill size of 0.05 mm below M3, 0.1 mm above.
struct metricRowS {
  std::string_view designation;
  double diameter, pitch, tapDrill;
};
constexpr metricRowS kMetricRows[] = {
    // coarse
    {"M1.6x0.35", 1.6, 0.35, 1.25}, {"M1.8x0.35", 1.8, 0.35, 1.45}, {"M2x0.4", 2, 0.4, 1.6},
    {"M2.2x0.45", 2.2, 0.45, 1.75}, {"M2.5x0.45", 2.5, 0.45, 2.05}, {"M3x0.5", 3, 0.5, 2.5},
    {"M3.5x0.6", 3.5, 0.6, 2.9},    {"M4x0.7", 4, 0.7, 3.3},        {"M4.5x0.75", 4.5, 0.75, 3.7},
    {"M5x0.8", 5, 0.8, 4.2},        {"M6x1", 6, 1, 5},              {"M7x1", 7, 1, 6},
    {"M8x1.25", 8, 1.25, 6.8},      {"M10x1.5", 10, 1.5, 8.5},      {"M12x1.75", 12, 1.75, 10.2},
    {"M14x2", 14, 2, 12},           {"M16x2", 16, 2, 14},           {"M18x2.5", 18, 2.5, 15.5},
    {"M20x2.5", 20, 2.5, 17.5},     {"M22x2.5", 22, 2.5, 19.5},     {"M24x3", 24, 3, 21},
    {"M27x3", 27, 3, 24},           {"M30x3.5", 30, 3.5, 26.5},     {"M33x3.5", 33, 3.5, 29.5},
    {"M36x4", 36, 4, 32},           {"M39x4", 39, 4, 35},           {"M42x4.5", 42, 4.5, 37.5},
    {"M45x4.5", 45, 4.5, 40.5},     {"M48x5", 48, 5, 43},           {"M52x5", 52, 5, 47},
    {"M56x5.5", 56, 5.5, 50.5},     {"M60x5.5", 60, 5.5, 54.5},     {"M64x6", 64, 6, 58},
    // fine
    {"M1.6x0.2", 1.6, 0.2, 1.4},    {"M2x0.25", 2, 0.25, 1.75},     {"M2.5x0.35", 2.5, 0.35, 2.15},
    {"M3x0.35", 3, 0.35, 2.65},     {"M4x0.5", 4, 0.5, 3.5},        {"M5x0.5", 5, 0.5, 4.5},
    {"M6x0.75", 6, 0.75, 5.2},      {"M8x1", 8, 1, 7},              {"M8x0.75", 8, 0.75, 7.2},
    {"M10x1.25", 10, 1.25, 8.8},    {"M10x1", 10, 1, 9},            {"M10x0.75", 10, 0.75, 9.2},
    {"M12x1.5", 12, 1.5, 10.5},     {"M12x1.25", 12, 1.25, 10.8},   {"M12x1", 12, 1, 11},
    {"M14x1.5", 14, 1.5, 12.5},     {"M14x1.25", 14, 1.25, 12.8},   {"M16x1.5", 16, 1.5, 14.5},
    {"M18x2", 18, 2, 16},           {"M18x1.5", 18, 1.5, 16.5},     {"M20x2", 20, 2, 18},
    {"M20x1.5", 20, 1.5, 18.5},     {"M22x2", 22, 2, 20},           {"M22x1.5", 22, 1.5, 20.5},
    {"M24x2", 24, 2, 22},           {"M24x1.5", 24, 1.5, 22.5},     {"M27x2", 27, 2, 25},
    {"M30x2", 30, 2, 28},           {"M30x1.5", 30, 1.5, 28.5},     {"M33x2", 33, 2, 31},
    {"M36x3", 36, 3, 33},           {"M36x2", 36, 2, 34},           {"M39x3", 39, 3, 36},
    {"M42x3", 42, 3, 39},           {"M42x2", 42, 2, 40},           {"M45x3", 45, 3, 42},
    {"M48x3", 48, 3, 45},           {"M48x2", 48, 2, 46},           {"M52x4", 52, 4, 48},
    {"M52x3", 52, 3, 49},           {"M56x4", 56, 4, 52},           {"M56x3", 56, 3, 53},
    {"M60x4", 60, 4, 56},           {"M64x4", 64, 4, 60},           {"M64x3", 64, 3, 61},
};

// Unified inch threads, inches: designation, basic major diameter, threads per inch, tap drill.
// Sizes, series (UNC coarse, UNF fine) and the default classes 2B/2A are those of ASME B1.1
// (Unified Inch Screw Threads); numbered sizes have the diameter 0.060 + 0.013 × number. Tap drills
// are the number, letter and fraction drills of the usual tap-drill charts for about 75 % thread.
struct unifiedRowS {
  std::string_view designation;
  double diameter, tpi, tapDrill;
};
constexpr unifiedRowS kUnifiedRows[] = {
    // UNC
    {"2-56 UNC", 0.086, 56, 0.0700},        {"4-40 UNC", 0.112, 40, 0.0890},        {"5-40 UNC", 0.125, 40, 0.1015},
    {"6-32 UNC", 0.138, 32, 0.1065},        {"8-32 UNC", 0.164, 32, 0.1360},        {"10-24 UNC", 0.190, 24, 0.1495},
    {"12-24 UNC", 0.216, 24, 0.1770},       {"1/4-20 UNC", 0.25, 20, 0.2010},       {"5/16-18 UNC", 0.3125, 18, 0.2570},
    {"3/8-16 UNC", 0.375, 16, 0.3125},      {"7/16-14 UNC", 0.4375, 14, 0.3680},    {"1/2-13 UNC", 0.5, 13, 0.421875},
    {"9/16-12 UNC", 0.5625, 12, 0.484375},  {"5/8-11 UNC", 0.625, 11, 0.53125},     {"3/4-10 UNC", 0.75, 10, 0.65625},
    {"7/8-9 UNC", 0.875, 9, 0.765625},      {"1-8 UNC", 1.0, 8, 0.875},
    // UNF
    {"4-48 UNF", 0.112, 48, 0.0935},        {"6-40 UNF", 0.138, 40, 0.1130},        {"8-36 UNF", 0.164, 36, 0.1360},
    {"10-32 UNF", 0.190, 32, 0.1590},       {"12-28 UNF", 0.216, 28, 0.1820},       {"1/4-28 UNF", 0.25, 28, 0.2130},
    {"5/16-24 UNF", 0.3125, 24, 0.2720},    {"3/8-24 UNF", 0.375, 24, 0.3320},      {"7/16-20 UNF", 0.4375, 20, 0.390625},
    {"1/2-20 UNF", 0.5, 20, 0.453125},      {"9/16-18 UNF", 0.5625, 18, 0.515625},  {"5/8-18 UNF", 0.625, 18, 0.578125},
    {"3/4-16 UNF", 0.75, 16, 0.6875},       {"7/8-14 UNF", 0.875, 14, 0.8125},      {"1-12 UNF", 1.0, 12, 0.921875},
};

hostThreadSizeS metricSize(const metricRowS& r) {
  return {kMetric, r.designation, r.diameter / 10, r.pitch / 10, r.tapDrill / 10, "6H", "6g"};
}

hostThreadSizeS unifiedSize(const unifiedRowS& r) {
  constexpr double kInch = 2.54;
  return {kUnified, r.designation, r.diameter * kInch, kInch / r.tpi, r.tapDrill * kInch, "2B", "2A"};
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Table names compare without case: callers may pass them upper-cased.
bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The built-in tables by name, their sizes in table order.
struct builtInS {
  std::string_view name;
  std::vector<hostThreadSizeS> sizes;
};

template <class R, size_t N>
std::vector<hostThreadSizeS> sizesOf(const R (&rows)[N], hostThreadSizeS (*size)(const R&)) {
  std::vector<hostThreadSizeS> out;
  for (const R& r : rows) out.push_back(size(r));
  return out;
}

const builtInS* tableNamed(std::string_view table) {
  static const std::vector<builtInS>* const s_tables = new std::vector<builtInS>{
      {kMetric, sizesOf(kMetricRows, metricSize)},
      {kUnified, sizesOf(kUnifiedRows, unifiedSize)},
  };
  table = trimmed(table);
  for (const builtInS& t : *s_tables)
    if (sameName(table, t.name)) return &t;
  return nullptr;
}

}  // namespace

bool hostIsThreadTable(std::string_view table) { return tableNamed(table) != nullptr; }

std::optional<hostThreadSizeS> hostFindThread(std::string_view table, std::string_view designation) {
  const builtInS* t = tableNamed(table);
  if (!t) return std::nullopt;
  designation = trimmed(designation);
  for (const hostThreadSizeS& s : t->sizes)
    if (s.designation == designation) return s;
  return std::nullopt;
}

std::vector<hostThreadSizeS> hostThreadTable(std::string_view table) {
  const builtInS* t = tableNamed(table);
  return t ? t->sizes : std::vector<hostThreadSizeS>{};
}
