// The kernel's bound on one operation (a progress indicator past its deadline), the bounded boolean.
#include "platform/inventor/geom/bound.h"

#include <BRepAlgoAPI_Common.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <Standard_Failure.hxx>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <sstream>

#include "platform/inventor/kernel/codes.h"
#include "platform/inventor/kernel/kernel.h"

namespace {

// Puts a deadline on single kernel operations and runs booleans under it. The limit in seconds
// comes from a test override or else from the environment; hostKernelBoundC turns it into a
// deadline when it is constructed, and the operation polls the indicator through the range it was
// handed. Once a poll comes after the deadline, the expired flag is set and stays set. That is why
// hostBoolean reads the flag after Build and before the operation's own status.
constexpr double kDefaultSeconds = 10.0;
// A longer limit is as good as none; the cap keeps the deadline's arithmetic in range.
constexpr double kLongestSeconds = 1e7;

// Read once, on the first call, so a later change to the environment has no effect. The text must
// be a positive number to its last character: "2.5" gives 2.5, while "5s" or "0" falls back to 10.
double settingSeconds() {
  static const double seconds = [] {
    const char* text = std::getenv("KORV_KERNEL_SECONDS");
    char* end = nullptr;
    const double v = text ? std::strtod(text, &end) : 0.0;
    return text && *text && !*end && v > 0 ? v : kDefaultSeconds;
  }();
  return seconds;
}

std::atomic<double> g_testSeconds{0.0};

}  // namespace

double hostKernelTimeLimit() {
  const double t = g_testSeconds.load();
  return t > 0 ? t : settingSeconds();
}

// Zero or a negative value lifts the override. Bounds that already exist keep the deadline they
// started with.
void hostSetKernelTimeLimit(double seconds) { g_testSeconds.store(seconds); }

class hostKernelBoundC::indicatorC : public Message_ProgressIndicator {
 public:
  explicit indicatorC(double seconds)
      : m_deadline(std::chrono::steady_clock::now() +
                   std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                       std::chrono::duration<double>(std::min(seconds, kLongestSeconds)))) {}
  // The flag is set only by a poll, so an operation that ends late without polling again keeps its
  // result. Relaxed order is enough because no other data is published with the flag.
  Standard_Boolean UserBreak() override {
    if (m_expired.load(std::memory_order_relaxed)) return Standard_True;
    if (std::chrono::steady_clock::now() < m_deadline) return Standard_False;
    m_expired.store(true, std::memory_order_relaxed);
    return Standard_True;
  }
  void Show(const Message_ProgressScope&, const Standard_Boolean) override {}
  bool expired() const { return m_expired.load(std::memory_order_relaxed); }

 private:
  const std::chrono::steady_clock::time_point m_deadline;
  std::atomic<bool> m_expired{false};
};

hostKernelBoundC::hostKernelBoundC() : m_indicator(new indicatorC(hostKernelTimeLimit())) {}

Message_ProgressRange hostKernelBoundC::range() { return m_indicator->Start(); }

bool hostKernelBoundC::expired() const { return m_indicator->expired(); }

std::string hostKernelGaveUp(const std::string& what) {
  std::ostringstream s;
  s << "the kernel gave up on " << what << " after " << hostKernelTimeLimit() << " s";
  return s.str();
}

hostBooleanS hostBoolean(int32_t operation, const TopTools_ListOfShape& arguments, const TopTools_ListOfShape& tools,
                         const std::string& what) {
  hostBooleanS out;
  std::unique_ptr<BRepAlgoAPI_BooleanOperation> op;
  if (operation == hostOperationCut)
    op = std::make_unique<BRepAlgoAPI_Cut>();
  else if (operation == hostOperationIntersect)
    op = std::make_unique<BRepAlgoAPI_Common>();
  else
    op = std::make_unique<BRepAlgoAPI_Fuse>();
  op->SetArguments(arguments);
  op->SetTools(tools);
  hostKernelBoundC bound;
  try {
    op->Build(bound.range());
  } catch (const Standard_Failure& e) {
    out.why = std::string("the boolean operation failed: ") + e.GetMessageString();
    return out;
  }
  // Tested first, since a stopped operation would otherwise be reported as an ordinary failure
  // without gaveUp.
  if (bound.expired()) {
    out.gaveUp = true;
    out.why = hostKernelGaveUp(what);
  } else if (!op->IsDone() || op->HasErrors() || op->Shape().IsNull()) {
    out.why = "the boolean operation failed";
  } else {
    out.op = std::move(op);
  }
  return out;
}
