// Host events through the client wrappers with small test sinks: activation, change events and
// their command names for real modifying calls, saves, the in-place edit of an occurrence, the
// assembly events, interactions with the scripted user's pick and escape, the context menu, the
// select set and the selection priority.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "atl/atlcom.h"
#include "com/connpoint.h"
#include "inventor/events.h"
#include "platform/inventor/model/docevents.h"
#include "platform/inventor/model/scripteduser.h"
#include "platform/inventor/model/uistate.h"
#include "platform/inventor/testing/event_sink.h"
#include "platform/inventor/testing/part_calls.h"
#include "platform/inventor/testing/part_kit.h"

using namespace inventor;

namespace {

using namespace hostPartKit;

std::string u8(const _bstr_t& b) { return hostUtf8(b.view()); }

// One event a sink received: the sink's tag, the member id and the arguments first to last
// (HandlingCode as the value it held on arrival).
struct eventS {
  std::string sink;
  DISPID id;
  std::vector<_variant_t> args;
};

// A sink of one event interface that records every call into a log shared by several sinks (so
// their order shows) and answers `answer`; `onEvent` runs inside the call.
class recordingSinkC final : public hostTestSinkBaseC {
 public:
  // The log is kept by reference, not copied: several sinks given the same vector write into it in
  // turn, which is how a test reads the order between them. The vector therefore has to outlive
  // each call the sink may still get.
  recordingSinkC(const IID& iid, std::string tag, std::vector<eventS>& log)
      : hostTestSinkBaseC(iid), m_tag(std::move(tag)), m_log(log) {}
  HRESULT answer = S_OK;
  std::function<void(const eventS&)> onEvent;

  // Automation passes arguments last first, so the loop walks `rgvarg` downwards to store them in
  // declared order. With four arguments `i` runs 3, 2, 1, 0 and `rgvarg[3]` becomes `args[0]`. The
  // test `i-- > 0` keeps the unsigned index from wrapping and leaves `args` empty when there are
  // no arguments.
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT*, EXCEPINFO*, UINT*) override {
    eventS e{m_tag, id, {}};
    for (UINT i = p->cArgs; i-- > 0;) {
      const VARIANT& v = p->rgvarg[i];
      // A by-reference long points at the caller's variable, which may change or go away after the
      // call. Storing the value it points to keeps what the sink saw on arrival and lets tests
      // read it as a plain LONG.
      e.args.push_back(v.vt == (VT_BYREF | VT_I4) ? _variant_t(*v.plVal) : _variant_t(v));
    }
    // Recording comes before `onEvent`, so an event raised from inside the handler lands after its
    // cause in the log. The handler gets the local `e` and not the logged element, because a
    // nested call can grow the vector and move its elements.
    m_log.push_back(e);
    if (onEvent) onEvent(e);
    return answer;
  }

 private:
  // Private, so a sink can be neither a local variable nor deleted directly by a test; its life
  // ends through the reference count.
  ~recordingSinkC() override = default;
  std::string m_tag;
  std::vector<eventS>& m_log;
};

// The test's reference to a sink (the sources keep theirs until they let it go).
class sinkC {
 public:
  // The new sink's first reference belongs to this holder and is given back in the destructor.
  // Copying is deleted because two holders would release that one reference twice.
  sinkC(const IID& iid, std::string tag, std::vector<eventS>& log) : m_p(new recordingSinkC(iid, std::move(tag), log)) {}
  ~sinkC() { m_p->Release(); }
  sinkC(const sinkC&) = delete;
  sinkC& operator=(const sinkC&) = delete;
  recordingSinkC* operator->() const { return m_p; }
  // Lets a `sinkC` be handed straight to `advise`. No reference is added here; a source that wants
  // to keep the sink has to take its own.
  operator IUnknown*() const { return m_p; }

 private:
  recordingSinkC* m_p;
};

// Advises `sink` on `source` for `iid`; the cookie.
DWORD advise(const hostPtrC& source, const IID& iid, IUnknown* sink) {
  // The standard COM route: ask the source for its connection point container, find the point for
  // `iid`, then advise. The two interface pointers are references of this function and are
  // released once the connection stands; from then on the cookie alone identifies it. The checks
  // are EXPECT because gtest's ASSERT macros need a function that returns void.
  IConnectionPointContainer* container = nullptr;
  EXPECT_EQ(source.GetInterfacePtr()->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)), S_OK);
  IConnectionPoint* point = nullptr;
  EXPECT_EQ(container->FindConnectionPoint(iid, &point), S_OK);
  DWORD cookie = 0;
  EXPECT_EQ(point->Advise(sink, &cookie), S_OK);
  point->Release();
  container->Release();
  return cookie;
}

// The events with member id `id`.
std::vector<eventS> only(const std::vector<eventS>& log, DISPID id) {
  // Returns copies in log order, so the result stays usable after the test clears or extends the
  // log.
  std::vector<eventS> out;
  for (const eventS& e : log)
    if (e.id == id) out.push_back(e);
  return out;
}

std::vector<std::string> texts(const _variant_t& v) {
  std::vector<std::string> out;
  // Anything other than an array of strings gives an empty list, so a context without the list
  // shows up as a failed comparison in the test and not as a bad array access.
  if (v.vt != (VT_ARRAY | VT_BSTR)) return out;
  for (const BSTR b : arrayOf<BSTR>(v)) {  // copies the caller frees
    out.push_back(hostUtf8(b));
    SysFreeString(b);
  }
  return out;
}

// OnChange as a sink saw it: the context's two values read back through the host's map.
struct changeS {
  int32_t reasons = 0, timing = 0;
  std::string name;
  std::vector<std::string> list;
};
// Relies on the order of OnChange's arguments: reasons, timing, context. `at` throws when the
// event carried fewer, so calling this on another kind of event fails the test instead of reading
// past the end.
changeS changeOf(const eventS& e) {
  NameValueMapPtr context(e.args.at(2));
  return {static_cast<LONG>(e.args.at(0)), static_cast<LONG>(e.args.at(1)), u8(_bstr_t(context.Value(u"InternalName"))),
          texts(context.Value(u"InternalNamesList"))};
}

std::string run(HRESULT (*action)(hostApplicationC&, const hostUserArgsT&, std::string&), hostApplicationC& app,
                hostUserArgsT args, HRESULT expected) {
  // The message is returned whatever the result, because callers check the text of refusals as
  // well as of successes. It is also printed when the HRESULT is not the expected one.
  std::string message;
  EXPECT_EQ(action(app, args, message), expected) << message;
  return message;
}

TEST(HostEvents, ActivationFiresBeforeAndAfterToEverySinkEvenAfterOneFails) {
  hostFixtureC fx;
  ApplicationPtr app = fx.application();
  std::vector<eventS> log;
  sinkC failing(IID_hostApplicationEventsSink, "first", log), second(IID_hostApplicationEventsSink, "second", log);
  // The failing sink is advised first on purpose: only then does the second sink's full set of
  // events prove that an error does not stop delivery to the sinks after it.
  failing->answer = E_FAIL;
  advise(app.ApplicationEvents(), IID_hostApplicationEventsSink, failing);
  advise(app.ApplicationEvents(), IID_hostApplicationEventsSink, second);

  DocumentPtr a = app.Documents().Add(kPart, u"", true);
  DocumentPtr hidden = app.Documents().Add(kPart, u"", false);  // not shown: not activated
  DocumentPtr b = app.Documents().Add(kPart, u"", true);
  a.Activate();
  a.Activate();  // already active: nothing
  const auto events = only(log, hostid::ApplicationEvents_OnActivateDocument);
  ASSERT_EQ(events.size(), 12u);  // three activations, two timings, two sinks
  const DocumentPtr expected[] = {a, b, a};
  // Each activation takes four entries: before to both sinks, then after to both. So `i / 4` picks
  // the document, `(i / 2) % 2` the timing and `i % 2` the sink. For i = 6 that is document b,
  // after, sink "first".
  for (size_t i = 0; i < events.size(); ++i) {
    const eventS& e = events[i];
    EXPECT_EQ(e.sink, i % 2 ? "second" : "first") << i;
    EXPECT_TRUE(DocumentPtr(e.args[0]) == expected[i / 4]) << i;
    EXPECT_EQ(static_cast<LONG>(e.args[1]), (i / 2) % 2 ? kEventAfter : kEventBefore) << i;
    EXPECT_EQ(static_cast<LONG>(e.args[3]), kEventNotHandled) << i;
  }
  // The failing sink's calls are in the call log.
  int failed = 0;
  for (const auto& entry : fx.host().callLog().entries())
    if (entry.member == "Event OnActivateDocument" && entry.hr == E_FAIL) ++failed;
  // Three activations with two timings each reach the failing sink, and each of those calls is
  // logged with its E_FAIL.
  EXPECT_EQ(failed, 6);

  // Opening a saved document shown activates it.
  const std::u16string file = fx.target("B.ipt").u16string();
  b.SaveAs(file, false);
  b.Close(true);
  // Drops whatever saving and closing fired, so the four events counted below come from the
  // reopening alone: two timings for two sinks. Index 3 is then the second sink's after event, the
  // first point at which the test compares the document with the one Open returned.
  log.clear();
  DocumentPtr reopened = app.Documents().Open(file, true);
  const auto reopening = only(log, hostid::ApplicationEvents_OnActivateDocument);
  ASSERT_EQ(reopening.size(), 4u);
  EXPECT_TRUE(DocumentPtr(reopening[3].args[0]) == reopened);
  EXPECT_EQ(static_cast<LONG>(reopening[3].args[1]), kEventAfter);
  (void)hidden;
}

// The command names of real modifying calls, as the change's context gives them.
TEST(HostEvents, ModifyingCallsFireOnChangeWithTheirCommandNames) {
  hostFixtureC fx;
  partS p(fx);
  std::vector<eventS> log;
  sinkC sink(IID_hostDocumentEventsSink, "doc", log);
  advise(p.doc.DocumentEvents(), IID_hostDocumentEventsSink, sink);

  // These are filled in by the table's calls and used by later rows, which is why the lambdas
  // capture by reference and the variables stand outside the table.
  PlanarSketchPtr s;
  SketchCirclePtr circle;
  ParameterPtr diameter;
  ProfilePtr profile;
  PartFeaturePtr boss;
  struct caseS {
    const char* what;
    std::function<void()> call;
    std::string name;
    std::vector<std::string> list;
    int32_t reasons;
  };
  // The rows run in order and build on each other: the circle needs the sketch, the dimension the
  // circle, the extrusion the profile, and the deletion comes last. Moving a row can leave a later
  // one with an empty pointer. For the deletion the name and the list differ: the name is the
  // general "CompositeChange", and only the list tells what was done.
  const caseS cases[] = {
      {"a sketch", [&] { s = p.sketch(p.plane(3)); }, "Create Sketch", {"Create Sketch"}, kChangeShape},
      {"a sketch circle", [&] { circle = s.SketchCircles().AddByCenterRadius(p.tg.CreatePoint2d(0, 0), 1.0); },
       "CreateSketchCircleBy3Geoms", {"CreateSketchCircleBy3Geoms"}, kChangeShape},
      {"a sketch dimension", [&] { diameter = s.DimensionConstraints().AddDiameter(circle, p.tg.CreatePoint2d(2, 2)).Parameter(); },
       "SketchDimension", {"SketchDimension"}, kChangeShape},
      {"the dimension's value edited", [&] { diameter.putValue(_variant_t(1.5)); }, "EditDimension", {"EditDimension"}, kChangeShape},
      {"a profile", [&] { profile = s.Profiles().AddForSolid(); }, "Sketch Profile", {"Sketch Profile"}, kChangeDisplay},
      {"an extrusion", [&] { boss = p.extrude(profile, 2.0); }, "CreateExtrude", {"CreateExtrude"}, kChangeShape},
      {"the extrusion's depth edited", [&] { ParameterPtr(boss.Parameters().Item(1)).putExpression(u"3 cm"); }, "Edit Parameter",
       {"Edit Parameter"}, kChangeShape},
      {"a document property", [&] { PropertyPtr(PropertySetPtr(p.doc.PropertySets().Item(u"Design Tracking Properties")).Item(u"Part Number")).putValue(_variant_t(u"P-1")); },
       "Edit Properties", {"Edit Properties"}, kChangeProperties},
      {"the feature deleted", [&] { boss.Delete(); }, "CompositeChange", {"Delete Feature"}, kChangeComposite},
  };
  for (const caseS& c : cases) {
    // Clearing before each call lets the size check prove that one call fires exactly one event,
    // with nothing left over from the row before.
    log.clear();
    c.call();
    ASSERT_EQ(log.size(), 1u) << c.what;
    EXPECT_EQ(log[0].id, hostid::DocumentEvents_OnChange) << c.what;
    const changeS change = changeOf(log[0]);
    EXPECT_EQ(change.name, c.name) << c.what;
    EXPECT_EQ(change.list, c.list) << c.what;
    EXPECT_EQ(change.reasons, c.reasons) << c.what;
    EXPECT_EQ(change.timing, kEventAfter) << c.what;
  }

  // Reads, failed calls and calls a fault rule answers change nothing and fire nothing.
  log.clear();
  (void)diameter.Value();
  EXPECT_EQ(errorOf([&] { diameter.putValue(_variant_t(-1.0)); }), E_INVALIDARG);
  // The rule is added after the table has made its circle, so it meets only the call below. The
  // final count of 1 is that earlier circle: the refused call left no geometry behind, and
  // deleting the feature did not remove its sketch's circle.
  ASSERT_TRUE(fx.host().faults().add("SketchCircles.AddByCenterRadius#1=E_FAIL"));
  EXPECT_EQ(errorOf([&] { s.SketchCircles().AddByCenterRadius(p.tg.CreatePoint2d(5, 5), 1.0); }), E_FAIL);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(s.SketchCircles().Count(), 1);
}

// A sink that changes the document while it handles a change gets that change's event inside its
// own, once; the outer call's change is not reported again.
TEST(HostEvents, AChangeMadeInsideAChangeHandlerFiresItsOwnEventOnce) {
  hostFixtureC fx;
  partS p(fx);
  std::vector<eventS> log;
  sinkC sink(IID_hostDocumentEventsSink, "doc", log);
  int depth = 0;
  // The counter lets only the first event make a change. Without it, each nested change would
  // raise an event that makes another change, without end. Creating the sketch thus logs two
  // entries, its own and then the nested "Document Settings"; by the time the point is added
  // `depth` is 2, so that call logs one.
  sink->onEvent = [&](const eventS&) {
    if (depth++ == 0) p.doc.putMarkerText(u"seen");
  };
  advise(p.doc.DocumentEvents(), IID_hostDocumentEventsSink, sink);
  PlanarSketchPtr s = p.sketch(p.plane(3));
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(changeOf(log[0]).name, "Create Sketch");
  EXPECT_EQ(changeOf(log[1]).name, "Document Settings");
  EXPECT_EQ(changeOf(log[1]).reasons, kChangeProperties);
  s.SketchPoints().Add(p.tg.CreatePoint2d(1, 1));
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(changeOf(log[2]).name, "SketchPoint");
}

TEST(HostEvents, SaveAsFiresOnSaveAroundTheSaveAndOnlyBeforeAFailedOne) {
  hostFixtureC fx;
  partS p(fx);
  p.extrude(p.rectangle(p.plane(3), 0, 0, 2, 2), 1.0);
  std::vector<eventS> log;
  sinkC sink(IID_hostDocumentEventsSink, "doc", log);
  bool savedWhenAfter = false;
  const std::filesystem::path file = fx.target("Plate.ipt");
  // Looks at the disk from inside the after event, since a check made once SaveAs has returned
  // could not tell whether the event came before or after the file was written.
  sink->onEvent = [&](const eventS& e) {
    if (e.id == hostid::DocumentEvents_OnSave && static_cast<LONG>(e.args[0]) == kEventAfter)
      savedWhenAfter = std::filesystem::exists(file);
  };
  advise(p.doc.DocumentEvents(), IID_hostDocumentEventsSink, sink);
  p.doc.SaveAs(file.u16string(), false);
  ASSERT_EQ(log.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(log[i].id, hostid::DocumentEvents_OnSave);
    EXPECT_EQ(static_cast<LONG>(log[i].args[0]), i ? kEventAfter : kEventBefore);
    EXPECT_EQ(u8(_bstr_t(NameValueMapPtr(log[i].args[1]).Value(u"FileName"))), file.string());
  }
  EXPECT_TRUE(savedWhenAfter);

  log.clear();
  // The document already has its file from the SaveAs above, so Save gets as far as the write,
  // where the rule makes it fail. The before event has gone out by then, and no after event may
  // follow.
  ASSERT_TRUE(fx.host().faults().add("Save:write#1=E_FAIL"));
  EXPECT_NE(errorOf([&] { p.doc.Save(); }), S_OK);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(static_cast<LONG>(log[0].args[0]), kEventBefore);
}

// A block saved and placed once in a new, active assembly.
struct placedS {
  // `block` is declared first because the constructor body needs its application and geometry
  // helpers. The part must be saved before it is placed, since Occurrences().Add takes a file. The
  // assembly is added visible and so becomes active, which Edit requires. The new matrix is the
  // identity, so points in the assembly have the same coordinates as in the block: x 0 to 4, y 0
  // to 3, z 0 to 2.
  partS block;
  std::filesystem::path file;
  AssemblyDocumentPtr doc;
  AssemblyComponentDefinitionPtr def;
  ComponentOccurrencePtr occ;
  explicit placedS(const hostFixtureC& fx) : block(fx), file(fx.target("Block.ipt")) {
    block.extrude(block.rectangle(block.plane(3), 0, 0, 4, 3), 2.0);
    block.doc.SaveAs(file.u16string(), false);
    doc = AssemblyDocumentPtr(block.app.Documents().Add(kAssembly, u"", true));
    def = doc.ComponentDefinition();
    occ = def.Occurrences().Add(file.u16string(), block.tg.CreateMatrix());
  }
};

TEST(HostEvents, InPlaceEditBeginsAndEndsWithItsCommandsAndReportsTheDefinitionsChanges) {
  hostFixtureC fx;
  placedS a(fx);
  std::vector<eventS> log;
  // Both sinks write to one log, so a size of 1 after Edit also proves that beginning an edit
  // raises no assembly event.
  sinkC docSink(IID_hostDocumentEventsSink, "assembly", log), asmSink(IID_hostAssemblyEventsSink, "asm", log);
  advise(a.doc.DocumentEvents(), IID_hostDocumentEventsSink, docSink);
  advise(a.block.app.AssemblyEvents(), IID_hostAssemblyEventsSink, asmSink);
  EXPECT_TRUE(DocumentPtr(a.block.app.ActiveEditObject()) == a.doc);
  EXPECT_FALSE(a.def.ActiveOccurrence());

  a.occ.Edit();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(changeOf(log[0]).name, "CompositeChange");
  EXPECT_EQ(changeOf(log[0]).list, std::vector<std::string>{"AMxBeginEditComponent"});
  EXPECT_EQ(changeOf(log[0]).reasons, kChangeComposite);
  EXPECT_TRUE(DocumentPtr(a.block.app.ActiveEditObject()) == a.block.doc);
  EXPECT_TRUE(a.def.ActiveOccurrence() == a.occ);
  // The active document and the edited object part ways here: the assembly stays active while the
  // block becomes the edit object.
  EXPECT_TRUE(DocumentPtr(a.block.app.ActiveDocument()) == a.doc);
  // While editing: a second edit elsewhere is refused; a change of the part is the occurrence's change.
  EXPECT_EQ(errorOf([&] { a.def.Occurrences().Add(a.file.u16string(), a.block.tg.CreateMatrix()).Edit(); }), E_FAIL);
  // The refused edit above still added a second occurrence of the block, and the events of that
  // are dropped here. From now on the part is placed twice, so the four changes counted below also
  // show that only the occurrence under edit is reported, not each placement.
  log.clear();
  a.block.extrude(a.block.circle(a.block.plane(3), 1, 1, 0.5), 1.0, kCut);
  const auto changes = only(log, hostid::AssemblyEvents_OnOccurrenceChange);
  ASSERT_EQ(changes.size(), 4u);  // the sketch, its circle, the profile, the cut
  EXPECT_TRUE(DocumentPtr(changes[0].args[0]) == a.doc);
  EXPECT_TRUE(ComponentOccurrencePtr(changes[0].args[1]) == a.occ);
  EXPECT_EQ(static_cast<LONG>(changes[0].args[2]), kEventAfter);

  log.clear();
  a.occ.ExitEdit();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(changeOf(log[0]).name, "AMxStopEditComponent");
  EXPECT_EQ(changeOf(log[0]).reasons, kChangeAssembly);
  EXPECT_TRUE(DocumentPtr(a.block.app.ActiveEditObject()) == a.doc);
  EXPECT_FALSE(a.def.ActiveOccurrence());
  // The same kind of cut as before, now with no edit running: the part changes, but no occurrence
  // change may be reported.
  log.clear();
  a.block.extrude(a.block.circle(a.block.plane(3), 3, 1, 0.5), 1.0, kCut);
  EXPECT_TRUE(only(log, hostid::AssemblyEvents_OnOccurrenceChange).empty());

  // Ending an edit that does not run, or editing outside the active assembly, is refused.
  EXPECT_EQ(errorOf([&] { a.occ.ExitEdit(); }), E_FAIL);
  // Activating the part takes the active place from the assembly, which is the only reason the
  // next Edit is refused; the same call succeeded earlier.
  a.block.doc.Activate();
  EXPECT_EQ(errorOf([&] { a.occ.Edit(); }), E_FAIL);
}

// The holder of a document: the assembly it is edited in (at any depth), else the first open
// assembly that places it, else nothing.
TEST(HostEvents, TheReferencingDocumentIsTheAssemblyThatHoldsTheDocument) {
  hostFixtureC fx;
  placedS sub(fx);  // the block placed in the first assembly
  const std::u16string subFile = fx.target("Sub.iam").u16string();
  sub.doc.SaveAs(subFile, false);
  AssemblyDocumentPtr top(sub.block.app.Documents().Add(kAssembly, u"", true));
  ComponentOccurrencesPtr occurrences = top.ComponentDefinition().Occurrences();
  // The block is now held in two ways: directly by `top`, and by the first assembly, which `top`
  // places as well. `nested` is the block as seen through that second path. The first assembly had
  // to be saved before this, because it too is placed by its file.
  ComponentOccurrencePtr direct = occurrences.Add(sub.file.u16string(), sub.block.tg.CreateMatrix());
  ComponentOccurrencePtr nested =
      ComponentOccurrencePtr(occurrences.Add(subFile, sub.block.tg.CreateMatrix()).SubOccurrences().Item(1));
  const auto holderOf = [](const DocumentPtr& doc) { return DocumentPtr(doc.ReferencingDocument()); };
  const DocumentPtr block(sub.block.doc);
  EXPECT_TRUE(holderOf(block) == sub.doc);  // opened before the top
  EXPECT_TRUE(holderOf(sub.doc) == top);
  EXPECT_FALSE(holderOf(top));
  // Editing through `direct` moves the holder to `top`, although the other assembly was opened
  // earlier. Editing through `nested` gives the assembly that places the block itself, not the
  // outermost one. After either edit the answer falls back to the first open holder.
  direct.Edit();
  EXPECT_TRUE(holderOf(block) == top);
  direct.ExitEdit();
  nested.Edit();
  EXPECT_TRUE(holderOf(block) == sub.doc);
  nested.ExitEdit();
  EXPECT_TRUE(holderOf(block) == sub.doc);
}

TEST(HostEvents, OccurrencesAddedMovedAndDeletedFireAssemblyEvents) {
  hostFixtureC fx;
  placedS a(fx);
  std::vector<eventS> log;
  sinkC sink(IID_hostAssemblyEventsSink, "asm", log);
  advise(a.block.app.AssemblyEvents(), IID_hostAssemblyEventsSink, sink);
  ComponentOccurrencePtr second = a.def.Occurrences().Add(a.file.u16string(), a.block.tg.CreateMatrix());
  MatrixPtr moved = a.block.tg.CreateMatrix();
  // Row 1, column 4 is the x translation, so the occurrence moves 5 along x. The new
  // transformation must differ from the one it was placed with for this to be a real move.
  moved.SetCell(1, 4, 5.0);
  second.putTransformation(moved);
  second.Delete();
  ASSERT_EQ(log.size(), 3u);
  const DISPID ids[] = {hostid::AssemblyEvents_OnNewOccurrence, hostid::AssemblyEvents_OnOccurrenceChange,
                        hostid::AssemblyEvents_OnDeleteOccurrence};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(log[i].id, ids[i]) << i;
    EXPECT_TRUE(DocumentPtr(log[i].args[0]) == a.doc) << i;
    // `second` still holds its reference after the deletion, so the identity of the deleted
    // occurrence can be compared for all three events.
    EXPECT_TRUE(hostPtrC(log[i].args[1]) == second) << i;
    EXPECT_EQ(static_cast<LONG>(log[i].args[2]), kEventAfter) << i;
  }
}

// The add-in's select handler as an ATL sink: the last just-selected entity and the point.
class selectSinkC : public IDispEventSimpleImpl<0, selectSinkC, &IID_hostSelectEventsSink> {
 public:
  std::vector<hostPtrC> entities;
  std::vector<PointPtr> points;
  std::vector<LONG> devices;
  hostPtrC source;
  // The sink lives on the stack, so a connection still open at the end of its scope must be cut
  // before the object goes away. `source` keeps the event object alive until then.
  ~selectSinkC() {
    if (m_dwEventCookie != KORV_ATL_NO_COOKIE) DispEventUnadvise(source.GetInterfacePtr());
  }
  HRESULT connect(const hostPtrC& events) {
    source = events;
    return DispEventAdvise(events.GetInterfacePtr());
  }
  HRESULT STDMETHODCALLTYPE onSelect(IDispatch* just, LONG device, IDispatch* position) {
    ObjectCollectionPtr c(just);
    // Collections count from 1, so the item at `Count()` is the last one. An empty collection adds
    // no entity but still adds a point and a device, so the three vectors match by index only
    // while each event brings an entity.
    if (c.Count() > 0) entities.push_back(hostPtrC(c.Item(c.Count())));
    points.push_back(PointPtr(position));
    devices.push_back(device);
    return S_OK;
  }
  BEGIN_SINK_MAP(selectSinkC)
  SINK_ENTRY_EX(0, IID_hostSelectEventsSink, hostid::SelectEvents_OnSelect, &selectSinkC::onSelect)
  END_SINK_MAP()
};

TEST(HostEvents, PickSelectsOnTheRunningInteractionAndEscapeEndsIt) {
  hostFixtureC fx;
  placedS a(fx);
  hostApplicationC& host = fx.host();
  // Nothing runs yet.
  EXPECT_NE(run(hostUserPick, host, {"Block:1/face:1", "0", "0", "0"}, E_FAIL).find("no interaction"), std::string::npos);
  EXPECT_EQ(run(hostUserEscape, host, {}, E_FAIL), "neither an interaction nor a command runs: nothing to escape from");

  InteractionEventsPtr interaction = a.block.app.CommandManager().CreateInteractionEvents();
  interaction.Start();
  SelectEventsPtr select = interaction.SelectEvents();
  select.AddSelectionFilter(15878);
  selectSinkC sink;
  ASSERT_EQ(sink.connect(select), S_OK);
  std::vector<eventS> log;
  sinkC ended(IID_hostInteractionEventsSink, "interaction", log);
  advise(interaction, IID_hostInteractionEventsSink, ended);
  // A running interaction with a filter is not enough: the pick is refused until selection is
  // switched on below.
  EXPECT_EQ(run(hostUserPick, host, {"Block:1/face:2", "1", "2", "3"}, E_FAIL), "the running interaction does not select");
  interaction.putSelectionActive(true);

  run(hostUserPick, host, {"Block:1/face:2", "1", "2.5", "-3"}, S_OK);
  run(hostUserPick, host, {"Block:1", "0", "0", "0"}, S_OK);
  ASSERT_EQ(sink.entities.size(), 2u);
  // A face picked through an occurrence arrives as a proxy in the assembly. Its native object must
  // be the part's own second face, and its containing occurrence the placed block, so both halves
  // of "Block:1/face:2" are checked.
  FaceProxyPtr proxy(sink.entities[0]);
  const FacePtr native(SurfaceBodyPtr(a.block.def.SurfaceBodies().Item(1)).Faces().Item(2));
  EXPECT_TRUE(FacePtr(proxy.NativeObject()) == native);
  EXPECT_TRUE(proxy.ContainingOccurrence() == a.occ);
  EXPECT_TRUE(sink.entities[1] == a.occ);
  EXPECT_DOUBLE_EQ(sink.points[0].Y(), 2.5);
  EXPECT_DOUBLE_EQ(sink.points[0].Z(), -3.0);
  EXPECT_EQ(sink.devices[0], kSelectionDeviceGraphics);
  EXPECT_EQ(select.SelectedEntities().Count(), 2);
  // Empties the host's selection only. The sink's own vectors keep their two entries, which the
  // size check after the refused picks relies on.
  select.ResetSelections();
  EXPECT_EQ(select.SelectedEntities().Count(), 0);

  // References the host cannot resolve are refused and fire nothing.
  for (const char* bad : {"face:1", "Block:1/face:0", "Block:1/face:99", "Nope:1/face:1", "Block:1//face:1", "Block:1/face:x"})
    run(hostUserPick, host, {bad, "0", "0", "0"}, E_INVALIDARG);
  // Here the reference is good and only the y coordinate is not a number. The entity count below
  // covers this and the six bad references together.
  run(hostUserPick, host, {"Block:1", "0", "zero", "0"}, E_INVALIDARG);
  EXPECT_EQ(sink.entities.size(), 2u);

  // Picked by the point alone, as a user clicks: the edge or face under it, seen through the
  // occurrence; a point on none is refused.
  run(hostUserPick, host, {"Block:1/edge", "2", "0", "2"}, S_OK);
  // With an identity placement the block's top lies at z = 2. The point (2, 0, 2) of the pick
  // before is on the top's front edge, and (2, 1.5, 2) is the middle of the top face.
  run(hostUserPick, host, {"Block:1/face", "2", "1.5", "2"}, S_OK);
  ASSERT_EQ(sink.entities.size(), 4u);
  EdgeProxyPtr edge(sink.entities[2]);
  EXPECT_TRUE(edge.ContainingOccurrence() == a.occ);
  MeasureToolsPtr measure = a.block.app.MeasureTools();
  // Checks the picked entity by its distance to the point, so the test does not depend on how the
  // host numbers edges and faces.
  for (size_t i : {size_t(2), size_t(3)})
    EXPECT_NEAR(measure.GetMinimumDistance(ObjectPtr(sink.entities[i]), ObjectPtr(a.block.tg.CreatePoint(2, i == 2 ? 0 : 1.5, 2)),
                                           24833, 24833, hostMissing()),
                0.0, 1e-9);
  EXPECT_TRUE(FaceProxyPtr(sink.entities[3]).ContainingOccurrence() == a.occ);
  // The point that found the face must not find an edge: the nearest ones, at y = 0 and y = 3, are
  // 1.5 away.
  EXPECT_NE(run(hostUserPick, host, {"Block:1/edge", "2", "1.5", "2"}, E_INVALIDARG).find("no edge lies at the picked point"),
            std::string::npos);
  EXPECT_EQ(sink.entities.size(), 4u);

  run(hostUserEscape, host, {}, S_OK);
  EXPECT_EQ(only(log, hostid::InteractionEvents_OnTerminate).size(), 1u);
  EXPECT_FALSE(interaction.Running());
  run(hostUserPick, host, {"Block:1", "0", "0", "0"}, E_FAIL);
  // The add-in's own stop after the escape still works.
  select.ClearSelectionFilter();
  interaction.Stop();
  // Disconnects explicitly to check the result; the destructor then has no connection left to cut.
  EXPECT_EQ(sink.DispEventUnadvise(select.GetInterfacePtr()), S_OK);
}

TEST(HostEvents, StartingAnInteractionEndsTheRunningOne) {
  hostFixtureC fx;
  partS p(fx);
  p.extrude(p.rectangle(p.plane(3), 0, 0, 1, 1), 1.0);
  InteractionEventsPtr first = p.app.CommandManager().CreateInteractionEvents();
  InteractionEventsPtr second = p.app.CommandManager().CreateInteractionEvents();
  std::vector<eventS> log;
  sinkC sink(IID_hostInteractionEventsSink, "first", log);
  advise(first, IID_hostInteractionEventsSink, sink);
  first.Start();
  second.Start();
  // The log listens to `first` only, so its single entry is the end that starting `second` forced
  // on it.
  EXPECT_EQ(log.size(), 1u);
  EXPECT_FALSE(first.Running());
  EXPECT_TRUE(second.Running());
  // A pick goes to the one that runs; a part's face is named without an occurrence.
  second.putSelectionActive(true);
  selectSinkC sink2;
  ASSERT_EQ(sink2.connect(second.SelectEvents()), S_OK);
  run(hostUserPick, fx.host(), {"face:3", "0", "0", "1"}, S_OK);
  ASSERT_EQ(sink2.entities.size(), 1u);
  EXPECT_TRUE(FacePtr(sink2.entities[0]) == FacePtr(SurfaceBodyPtr(p.def.SurfaceBodies().Item(1)).Faces().Item(3)));
  second.Stop();
}

TEST(HostEvents, ContextMenuReachesItsHandlerWhichAddsButtons) {
  hostFixtureC fx;
  placedS a(fx);
  std::vector<eventS> log;
  sinkC sink(IID_hostUserInputEventsSink, "input", log);
  ControlDefinitionPtr definition =
      a.block.app.CommandManager().ControlDefinitions().AddButtonDefinition(u"Place", u"Test:Place", 2, u"{test}");
  // Adds one button per event. Both menus below report a single button, so the second request does
  // not carry over the button of the first.
  sink->onEvent = [&](const eventS& e) { CommandBarPtr(e.args[2]).Controls().AddButton(definition, 1); };
  advise(a.block.app.CommandManager().UserInputEvents(), IID_hostUserInputEventsSink, sink);
  EXPECT_EQ(run(hostUserContextMenu, fx.host(), {}, S_OK), "AssemblyContextMenu: 1 button");
  EXPECT_EQ(run(hostUserContextMenu, fx.host(), {"browser"}, S_OK), "AssemblyContextMenu: 1 button");
  run(hostUserContextMenu, fx.host(), {"keyboard"}, E_INVALIDARG);
  // Two events for three requests: the unknown "keyboard" is refused before any sink is called.
  // The first request named no device and arrives as the graphics one.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(static_cast<LONG>(log[0].args[0]), kSelectionDeviceGraphics);
  EXPECT_EQ(static_cast<LONG>(log[1].args[0]), kSelectionDeviceBrowser);
  // The logged argument holds a reference to the menu, so it can still be read after the event is
  // over.
  CommandBarPtr menu(log[0].args[2]);
  EXPECT_EQ(u8(menu.InternalName()), "AssemblyContextMenu");
  EXPECT_EQ(u8(CommandBarControlPtr(menu.Controls().Item(1)).InternalName()), "Test:Place");
}

TEST(HostEvents, UserInterfaceResetReachesItsSinks) {
  hostFixtureC fx;
  std::vector<eventS> log;
  sinkC sink(IID_hostUserInterfaceEventsSink, "ui", log);
  advise(fx.application().UserInterfaceManager().UserInterfaceEvents(), IID_hostUserInterfaceEventsSink, sink);
  EXPECT_EQ(hostFireUserInterfaceReset(fx.host()), 1);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].id, hostid::UserInterfaceEvents_OnResetUserInterface);
  EXPECT_TRUE(log[0].args.empty());
}

TEST(HostEvents, ActivateByNameOrFileFiresActivation) {
  hostFixtureC fx;
  placedS a(fx);
  std::vector<eventS> log;
  sinkC sink(IID_hostApplicationEventsSink, "app", log);
  advise(a.block.app.ApplicationEvents(), IID_hostApplicationEventsSink, sink);
  // The assembly is active after the setup, so each of the two calls is a real change of document.
  // Naming the document that is already active would fire nothing.
  run(hostUserActivate, fx.host(), {a.file.string()}, S_OK);
  EXPECT_TRUE(DocumentPtr(a.block.app.ActiveDocument()) == a.block.doc);
  run(hostUserActivate, fx.host(), {u8(a.doc.DisplayName())}, S_OK);
  EXPECT_TRUE(DocumentPtr(a.block.app.ActiveDocument()) == a.doc);
  run(hostUserActivate, fx.host(), {"Nothing.ipt"}, E_INVALIDARG);
  const auto events = only(log, hostid::ApplicationEvents_OnActivateDocument);
  // Two activations with two timings for one sink; the odd indexes are the after events. The
  // unknown name adds none.
  ASSERT_EQ(events.size(), 4u);
  EXPECT_TRUE(DocumentPtr(events[1].args[0]) == a.block.doc);
  EXPECT_TRUE(DocumentPtr(events[3].args[0]) == a.doc);
}

TEST(HostEvents, SelectSetAndSelectionPriority) {
  hostFixtureC fx;
  partS p(fx);
  p.extrude(p.rectangle(p.plane(3), 0, 0, 1, 1), 1.0);
  FacesPtr faces = SurfaceBodyPtr(p.def.SurfaceBodies().Item(1)).Faces();
  SelectSetPtr set = p.doc.SelectSet();
  // Face 2 goes in before face 1 so that Item(1) shows the order of selection and not the order of
  // the faces. After face 2 is removed, face 1 moves up to position 1.
  set.Select(faces.Item(2));
  set.Select(faces.Item(1));
  set.Select(faces.Item(2));  // selected already
  ASSERT_EQ(set.Count(), 2);
  EXPECT_TRUE(FacePtr(set.Item(1)) == FacePtr(faces.Item(2)));
  set.Remove(faces.Item(2));
  EXPECT_TRUE(FacePtr(set.Item(1)) == FacePtr(faces.Item(1)));
  EXPECT_EQ(errorOf([&] { set.Remove(faces.Item(3)); }), E_INVALIDARG);
  set.Clear();
  // Asks the document for its select set again, which shows that clearing acted on the document's
  // selection and not just on the wrapper held here.
  EXPECT_EQ(p.doc.SelectSet().Count(), 0);

  EXPECT_EQ(p.doc.SelectionPriority(), kSelectionPriorityNormal);
  for (int32_t priority : {67586, 67587, 67590}) {
    p.doc.putSelectionPriority(priority);
    EXPECT_EQ(p.doc.SelectionPriority(), priority);
  }
  // A refused value must leave the setting alone, so the last one accepted by the loop, 67590, is
  // read back.
  EXPECT_EQ(errorOf([&] { p.doc.putSelectionPriority(12); }), E_INVALIDARG);
  EXPECT_EQ(p.doc.SelectionPriority(), 67590);
}

}  // namespace
