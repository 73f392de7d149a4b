#pragma once
// The host's thread tables: the threads a tapped hole, a thread information or a cosmetic thread
// may name, each by its table and its designation exactly as the table spells it.
//
// Two tables are built in: "ISO Metric profile" (metric coarse and fine threads M1.6 to M64,
// designations "M6x1", "M10x1.25") and "ANSI Unified Screw Threads" (UNC and UNF, designations
// "1/4-20 UNC", "10-32 UNF"). Lengths are in database units (cm).
#include <optional>
#include <string_view>
#include <vector>

struct hostThreadSizeS {
  std::string_view table;
  std::string_view designation;
  double diameter = 0.0;  // nominal (major) diameter, cm
  double pitch = 0.0;     // cm
  double tapDrill = 0.0;  // drill diameter before tapping, cm
  std::string_view internalClass;  // the class a blank class stands for
  std::string_view externalClass;
};

// The thread of that table (its name in any case) and designation (exact); surrounding blanks are
// ignored. None when either is unknown. The size names the table as the table spells it.
std::optional<hostThreadSizeS> hostFindThread(std::string_view table, std::string_view designation);

// Whether a table of that name exists.
bool hostIsThreadTable(std::string_view table);

// Every thread of a table, in table order (empty for an unknown table).
std::vector<hostThreadSizeS> hostThreadTable(std::string_view table);
