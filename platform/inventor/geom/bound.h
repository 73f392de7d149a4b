#pragma once
// The kernel's bound on one geometry operation (hostKernelTimeLimit). OCCT's booleans, lofts,
// blends and sewing poll a progress indicator's user break; the bound's indicator answers true once
// the operation has run longer than the limit, so that no input can keep the host busy without
// end. OCCT polls from its worker threads too: the answer comes from the clock and an atomic flag.
#include <BRepAlgoAPI_BooleanOperation.hxx>
#include <Message_ProgressIndicator.hxx>
#include <Message_ProgressRange.hxx>
#include <TopTools_ListOfShape.hxx>

#include <memory>
#include <string>

// Why an operation that hit the bound failed: "the kernel gave up on <what> after <limit> s".
std::string hostKernelGaveUp(const std::string& what);

class hostKernelBoundC {
 public:
  hostKernelBoundC();  // the clock starts here
  // The range to hand to the operation (Build, Perform).
  Message_ProgressRange range();
  // Whether the operation was told to stop.
  bool expired() const;

 private:
  class indicatorC;
  Handle(indicatorC) m_indicator;
};

// A boolean of the arguments with the tools (host operation codes: cut, intersect, else join),
// built under the bound: empty with the reason when it failed or ran out of time (`gaveUp`, the
// reason naming `what`).
struct hostBooleanS {
  std::unique_ptr<BRepAlgoAPI_BooleanOperation> op;
  std::string why;
  bool gaveUp = false;
  explicit operator bool() const noexcept { return op != nullptr; }
};
hostBooleanS hostBoolean(int32_t operation, const TopTools_ListOfShape& arguments, const TopTools_ListOfShape& tools,
                         const std::string& what);

