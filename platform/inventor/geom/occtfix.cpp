// Workarounds for OCCT 7.6: per-face ray intersection and the STEP translator's unit settings.
#include "platform/inventor/geom/occtfix.h"

#include <IFSelect_ReturnStatus.hxx>
#include <IntCurvesFace_Intersector.hxx>
#include <Interface_Static.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_Printer.hxx>
#include <STEPControl_Controller.hxx>
#include <STEPControl_Reader.hxx>
#include <STEPControl_Writer.hxx>
#include <Standard_Failure.hxx>

#include <algorithm>
#include <limits>
#include <mutex>

namespace {

std::mutex& stepLock() {
  static std::mutex m;
  return m;
}

// The translator reports its statistics through the process-wide messenger on standard output,
// which is the host program's report: only failures are let through.
void quietMessenger() {
  static const bool once = [] {
    for (Message_SequenceOfPrinters::Iterator it(Message::DefaultMessenger()->Printers()); it.More(); it.Next())
      it.Value()->SetTraceLevel(Message_Fail);
    return true;
  }();
  (void)once;
}

void setStepUnits() {
  quietMessenger();
  STEPControl_Controller::Init();
  Interface_Static::SetCVal("xstep.cascade.unit", "CM");
  Interface_Static::SetCVal("write.step.unit", "MM");
}

}  // namespace

std::vector<hostFaceHitS> hostIntersectRay76(const std::vector<TopoDS_Face>& faces, const gp_Lin& ray,
                                             double behind) {
  std::vector<hostFaceHitS> hits;
  for (size_t i = 0; i < faces.size(); ++i) {
    IntCurvesFace_Intersector x(faces[i], 1e-7);
    x.Perform(ray, -std::max(behind, 0.0), std::numeric_limits<double>::max());
    if (!x.IsDone()) continue;
    for (int k = 1; k <= x.NbPnt(); ++k) hits.push_back({static_cast<int>(i), x.WParameter(k), x.Pnt(k)});
  }
  std::stable_sort(hits.begin(), hits.end(), [](const hostFaceHitS& a, const hostFaceHitS& b) { return a.w < b.w; });
  return hits;
}

bool hostWriteStepCm(const TopoDS_Shape& shape, const std::string& path) {
  const std::lock_guard<std::mutex> lock(stepLock());
  try {
    setStepUnits();
    STEPControl_Writer writer;
    if (writer.Transfer(shape, STEPControl_AsIs) != IFSelect_RetDone) return false;
    return writer.Write(path.c_str()) == IFSelect_RetDone;
  } catch (const Standard_Failure&) {
    return false;
  }
}

TopoDS_Shape hostReadStepCm(const std::string& path) {
  const std::lock_guard<std::mutex> lock(stepLock());
  try {
    setStepUnits();
    STEPControl_Reader reader;
    if (reader.ReadFile(path.c_str()) != IFSelect_RetDone) return {};
    reader.TransferRoots();
    return reader.OneShape();
  } catch (const Standard_Failure&) {
    return {};
  }
}
