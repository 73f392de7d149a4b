// The application proxy against a host of the test process: the objects it hands out by name, the
// project path lists, a face tessellated into a mesh tree, a replace that makes only the new
// occurrences adjustable, and the busy periods it asks its owner for.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "KorvCadComm/korvcadcomm.h"
#include "KorvCadComm/tests/commtest.h"
#include "KorvCadWin/scriptingproxy.h"
#include "KorvMetaApi/metaread/metatree.h"
#include "KorvMetaApi/modelexchange/mmesh.h"
#include "libs/proxies/appproxy.h"
#include "platform/inventor/testing/host_fixture.h"
#include "platform/inventor/testing/part_kit.h"

namespace {

using namespace inventor;
using namespace script_fixture;

// The owner the proxy asks: the fixture's host and a busy count of its own.
struct ownerS final : appProxyOwnerI {
  // The fixture is kept by reference and must outlive the owner. Each test therefore declares the
  // fixture first, the owner second and the proxy last, so that they are destroyed in the opposite
  // order.
  explicit ownerS(hostFixtureC& f) : fx(f) {}
  ApplicationPtr hostApplication() override { return fx.application(); }
  UserInterfaceManagerPtr hostUserInterfaceManager() override { return fx.application().UserInterfaceManager(); }
  mzComStringC catalogueMenuName() override { return mzComStringC("KORVA"); }
  // Both busy calls answer the count after the change, so two begins and two ends read 1, 2, 1, 0.
  // The text argument is ignored here.
  int beginBusyStatus(const _bstr_t&) override { return ++busy; }
  // Stops at zero: an end without a begin answers 0 and leaves the count alone, so it can't go
  // negative.
  int endBusyStatus() override { return busy > 0 ? --busy : 0; }
  DocumentPtr getCurrentDocument() override { return fx.application().ActiveDocument(); }
  // The empty handle is what the "iface.placement" request in the first test gets to see.
  mzIDispatchC placementManager() override { return {}; }
  // Every placement fails with a COM error. The last test expects PlaceManually to raise a
  // proxyExecuteExceptionC, not a _com_error.
  uint32_t placeDocument(const _bstr_t&) override { throw _com_error(E_POINTER); }
  hostFixtureC& fx;
  int busy = 0;
};

// Runs each test between the start and the end of the communication layer, because the proxies and
// scripting objects made in the tests need it running.
class AppProxy : public commtest::CommTest {
 protected:
  void SetUp() override {
    CommTest::SetUp();
    KorvCadComm::KorvCadCommInit(1);
  }
  // Mirrors SetUp in reverse: the communication layer ends while the base fixture it was started
  // on is still set up.
  void TearDown() override {
    KorvCadComm::KorvCadCommTerm();
    CommTest::TearDown();
  }
};

TEST_F(AppProxy, HandsOutObjectsByName) {
  hostFixtureC fx;
  ownerS owner(fx);
  // The proxy gets a plain pointer to the owner, so the owner has to stay alive until the proxy is
  // gone or detached.
  mzComObjPtrT<myAppProxy> proxy(new myAppProxy(&owner));
  // The engine's "iface.inventor": a scriptable class recording "SetInvApp".
  korvScriptClassH cls = api().defineClass("iface.inventor");
  // The returned 0 is the status of the call and the 1 is its script result. The lambda records
  // nothing itself; callCount and callAt read the engine's own call log.
  addFunction(cls, "SetInvApp", korvSCRIPT_CALL, 1, [](korvScriptCallS& c) {
    *c.result = mzComVariantC(1);
    return 0u;
  });
  // Lets the engine make the class by name, with a new object for each creation, so the two
  // requests further down do not share one.
  api().setCreatable(cls, korvSCRIPT_NEW_PER_CREATION);

  mzComPtrT<mzIDispatch> a, b;
  // The two requests differ only in letter case and must both be answered. Both handles are held
  // at the same time, so different pointers really mean two objects and not one address used
  // twice.
  EXPECT_EQ(proxy->getObject(mzComStringC("IFACE.MEASURE"), a), 0u);
  EXPECT_EQ(proxy->getObject(mzComStringC("iface.measure"), b), 0u);
  EXPECT_TRUE(a && b && a.get() != b.get());  // a new measure proxy every time

  // Starts out holding the measure proxy on purpose: an empty handle after the call shows that
  // getObject cleared it and did not just leave it untouched.
  mzComPtrT<mzIDispatch> placement(a);
  EXPECT_EQ(proxy->getObject(mzComStringC("iface.placement"), placement), 0u);
  EXPECT_FALSE(placement);  // no placement manager: an empty handle

  mzComPtrT<mzIDispatch> teamcenter;
  EXPECT_EQ(proxy->getObject(mzComStringC("iface.teamcenter"), teamcenter), 0u);  // the host has no add-in

  mzComPtrT<mzIDispatch> plain, cad;
  EXPECT_EQ(proxy->getObject(mzComStringC("iface.inventor"), plain), 0u);
  EXPECT_TRUE(plain);
  EXPECT_EQ(callCount(), 0u);  // the base made it: nobody told it the host
  // This name also ends in an "iface.inventor" object, but one that has been told the host:
  // exactly one SetInvApp call is logged, where the plain request above logged none.
  EXPECT_EQ(proxy->getObject(mzComStringC("iface.cadapplication"), cad), 0u);
  ASSERT_TRUE(cad);
  ASSERT_EQ(callCount(), 1u);
  EXPECT_STREQ(callAt(nullptr, 0).name, "SetInvApp");
  mzComPtrT<mzIUnknown> app;
  // toObject answers 0 on success, so this checks that the argument is an object at all; the next
  // line checks that it is not an empty one.
  EXPECT_EQ(argumentsAt(nullptr, 0)[0].toObject(app), 0);
  EXPECT_TRUE(app);

  mzComStringC name, version;
  EXPECT_EQ(proxy->cadName(name), 0u);
  EXPECT_EQ(proxy->cadVersion(version), 0u);
  EXPECT_EQ(name, mzComStringC("INVENTOR"));
  EXPECT_EQ(version, mzComStringC("2021"));
}

TEST_F(AppProxy, ProjectPathsMatchTheFirstListExactlyAndTheSecondInAnyCase) {
  hostOptionsS options;
  // "Both" stands in each list, in different case and with different paths, so the path returned
  // tells which list answered. "Both" matches the first list exactly and gives /w/both; "both"
  // misses there and finds "BOTH" in the second, giving /l/both.
  options.workgroupLocations = {{u"Proj", u"/w/proj"}, {u"Both", u"/w/both"}};
  options.libraryLocations = {{u"Lib", u"/l/lib"}, {u"BOTH", u"/l/both"}};
  hostFixtureC fx(options);
  ownerS owner(fx);
  mzComObjPtrT<myAppProxy> proxy(new myAppProxy(&owner));
  // "LIB" is found because the second list ignores case. "proj" is refused because its only near
  // match, "Proj", is in the first list, where case counts.
  const struct {
    const char* name;
    const char* path;  // null: refused
  } cases[] = {{"Proj", "/w/proj"}, {"Both", "/w/both"}, {"both", "/l/both"}, {"LIB", "/l/lib"}, {"proj", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.path) {
      EXPECT_EQ(proxy->GetActiveProjectPath(mzComStringC(c.name)), mzComStringC(c.path));
      continue;
    }
    try {
      proxy->GetActiveProjectPath(mzComStringC(c.name));
      ADD_FAILURE() << "no exception";
    } catch (const proxyExecuteExceptionC& e) {
      EXPECT_EQ(e.code, 1);
      EXPECT_EQ(e.source, mzComStringC("GetActiveProjectPath"));
      EXPECT_EQ(e.description, mzComStringC("Project path invalid"));
    }
  }
}

// Reads a patch list back: (point numbers, normal numbers) per patch.
std::vector<std::vector<int32_t>> patchNumbers(metaTreePtrT root) {
  // Reads part 0 of the tree, the part that meshFromFacets fills.
  mMeshPartC part(root, 0);
  mMeshPatchesC patches = part.getPatches();
  std::vector<std::vector<int32_t>> out;
  for (int32_t i = 0; i < patches.count(); ++i) {
    metaObjValueBufferT<int32_t> points, normals;
    patches.get(i).getPointNumbers().getValues(points);
    patches.get(i).getNormalNumbers().getValues(normals);
    std::vector<int32_t> row(points.data, points.data + points.count());
    // The normal numbers follow the point numbers in the same row, so one triangle gives six
    // numbers, such as 0, 1, 2, 0, 1, 2.
    row.insert(row.end(), normals.data, normals.data + normals.count());
    out.push_back(row);
  }
  return out;
}

TEST_F(AppProxy, FacetsBecomeZeroBasedPatchesWithUnitNormals) {
  // Four corners of a unit square, split into two triangles along the diagonal from the first to
  // the third point. The normals have the lengths 2, 0.5, 5 and 1, so three of them must be scaled
  // to become unit vectors.
  const double xyz[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
  const double normals[] = {0, 0, 2, 0, 0, 0.5, 0, 3, 4, 0, 0, 1};
  const int32_t indices[] = {1, 2, 3, 1, 3, 4};
  metaTreePtrT root = myAppProxy::meshFromFacets(4, 2, xyz, normals, indices);
  ASSERT_NE(root, nullptr);
  // The one-based triples 1, 2, 3 and 1, 3, 4 become 0, 1, 2 and 0, 2, 3. Each corner uses the
  // same number for its point and its normal, as both arrays run in parallel.
  EXPECT_EQ(patchNumbers(root), (std::vector<std::vector<int32_t>>{{0, 1, 2, 0, 1, 2}, {0, 2, 3, 0, 2, 3}}));
  {
    // The block ends the views on the tree before the root is released below.
    mMeshPartC part(root, 0);
    const vectorC3d<double> n = part.getNormals().getPointValue(2);
    // The third normal is 0, 3, 4 with length 5, which gives 0, 0.6 and 0.8.
    EXPECT_DOUBLE_EQ(n.y, 0.6);
    EXPECT_DOUBLE_EQ(n.z, 0.8);
    EXPECT_EQ(part.getPoints().getPointValue(2).x, 1.0);
  }
  // The tree returned by meshFromFacets belongs to the caller, who has to release it.
  metaTreeReleaseNode(root);

  // Host data that would make a broken mesh is refused: a zero normal, indices outside 1..n.
  const double zero[] = {0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 1};
  // With four points the valid indices are 1 to 4. The first list breaks the lower bound with a 0,
  // the second the upper bound with a 5.
  const int32_t low[] = {0, 1, 2, 1, 2, 3}, high[] = {1, 2, 5, 1, 2, 3};
  EXPECT_THROW(myAppProxy::meshFromFacets(4, 2, xyz, zero, indices), _com_error);
  EXPECT_THROW(myAppProxy::meshFromFacets(4, 2, xyz, normals, low), _com_error);
  EXPECT_THROW(myAppProxy::meshFromFacets(4, 2, xyz, normals, high), _com_error);
}

TEST_F(AppProxy, AFaceOfAPartIsTessellated) {
  hostFixtureC fx;
  ownerS owner(fx);
  mzComObjPtrT<myAppProxy> proxy(new myAppProxy(&owner));
  hostPartKit::partS part(fx);
  part.extrude(part.rectangle(part.plane(3), 0, 0, 2, 3), _variant_t(4.0));
  // The point 1, 1 lies inside the 2 by 3 rectangle and 10 is more than the extruded 4, so there
  // is a face to find below it.
  FacePtr face = part.faceBelow(1, 1, 10);
  ASSERT_TRUE(face);
  // The face goes in as a scripting proxy, the form in which script code holds host objects; a
  // handle that is none gives an empty result and no exception.
  mzComPtrT<mzIDispatch> mesh = proxy->CreateMeshFromFace(KorvCadWin::createScriptingProxy(face.GetInterfacePtr()));
  EXPECT_TRUE(mesh);
  EXPECT_FALSE(proxy->CreateMeshFromFace(mzComPtrT<mzIDispatch>()));  // not a scripting proxy: empty
}

// A dictionary argument as the catalogue passes it.
mzComVariantC dictionary(std::initializer_list<std::pair<const char*, mzComVariantC>> entries) {
  mzIDispatchC dict = mzIDispatchC::createObject("scripting.dictionary");
  for (const auto& [key, value] : entries) {
    mzComVariantArrayC a;
    a.append(mzComVariantC(key));
    // The order matters: the dictionary's Add takes the key first and the value second.
    a.append(value);
    mzComVariantC ignored;
    mzComInvokeByName(dict, mzComStringC("Add"), 1, a, ignored);
  }
  return mzComVariantC(dict.get());
}

TEST_F(AppProxy, ReplaceLeavesOccurrencesThatKeepTheirNamesAlone) {
  hostFixtureC fx;
  ownerS owner(fx);
  mzComObjPtrT<myAppProxy> proxy(new myAppProxy(&owner));
  ApplicationPtr app = fx.application();
  // Both parts must be saved as files first: the assembly places Bolt.ipt by its path, and the
  // replacement is named by path too.
  for (const char* name : {"Bolt", "Nut"}) {
    hostPartKit::partS part(fx);
    part.extrude(part.rectangle(part.plane(3), 0, 0, 1, 1), _variant_t(1.0));
    part.doc.SaveAs(fx.target(std::string(name) + ".ipt").u16string(), false);
  }
  AssemblyDocumentPtr assembly(app.Documents().Add(12291, u"", true));
  ComponentOccurrencesPtr occurrences = assembly.ComponentDefinition().Occurrences();
  const std::u16string bolt = fx.target("Bolt.ipt").u16string();
  // Two occurrences of the same file, of which only the first is handed to Replace. The second is
  // there to show that it isn't made adjustable either.
  ComponentOccurrencePtr first = occurrences.Add(bolt, app.TransientGeometry().CreateMatrix());
  ComponentOccurrencePtr second = occurrences.Add(bolt, app.TransientGeometry().CreateMatrix());
  const mzIDispatchC handle = KorvCadWin::createScriptingProxy(first.GetInterfacePtr());
  const mzComVariantC args = dictionary({{"componenttoreplace", mzComVariantC(handle.get())},
                                         {"isMakingAdjustable", mzComVariantC(1)},
                                         {"newcomponentfilename", mzComVariantC(fx.target("Nut.ipt").string().c_str())}});
  EXPECT_EQ(proxy->Replace(args), 0);
  // The host keeps the occurrences' names on a replace: none is new, so none is made adjustable.
  ASSERT_EQ(occurrences.Count(), 2);
  EXPECT_FALSE(first.Adjustable());
  EXPECT_FALSE(second.Adjustable());
  // Shows that the replacement did take place, so the two false flags above don't come from a call
  // that did nothing.
  EXPECT_EQ(std::u16string(static_cast<const char16_t*>(first.Definition().Document().FullFileName())),
            fx.target("Nut.ipt").u16string());
  // Something that is no occurrence is refused.
  EXPECT_THROW(proxy->Replace(dictionary({{"isMakingAdjustable", mzComVariantC(0)}})), _com_error);
}

// The conversion entry attaches the build to the running host itself: a request without a tree
// reaches it and is answered, never an unattached host's error.
TEST_F(AppProxy, ConvertFileReachesTheConversionEntryAttachedToTheHost) {
  hostFixtureC fx;
  ownerS owner(fx);
  mzComObjPtrT<myAppProxy> proxy(new myAppProxy(&owner));
  EXPECT_EQ(proxy->ConvertFile(dictionary({{"command", mzComVariantC("METATREEPTR")}, {"mode", mzComVariantC("offline")}})), 0);
  // A source file that does not exist is answered with 0 as well; the call does not throw.
  EXPECT_EQ(proxy->ConvertFile(dictionary({{"command", mzComVariantC("META3DV2")}, {"mode", mzComVariantC("offline")},
                                           {"source", mzComVariantC("/nowhere/absent.m3d")}})),
            0);
}

TEST_F(AppProxy, BusyPeriodsGoToTheOwnerAndAMissingOwnerFails) {
  hostFixtureC fx;
  ownerS owner(fx);
  mzComObjPtrT<myAppProxy> proxy(new myAppProxy(&owner));
  // The numbers are the owner's busy counts passed through, so nested periods can be told from the
  // return value: 2 means that an outer period is still open.
  EXPECT_EQ(proxy->DisableUserInteraction(mzComStringC("a")), 1);
  EXPECT_EQ(proxy->DisableUserInteraction(mzComStringC("b")), 2);
  EXPECT_EQ(proxy->EnableUserInteraction(), 1);
  EXPECT_EQ(proxy->EnableUserInteraction(), 0);
  EXPECT_EQ(proxy->Foo(), 1);
  try {
    proxy->PlaceManually(mzComStringC("/nowhere/Bolt.ipt"));
    ADD_FAILURE() << "no exception";
  } catch (const proxyExecuteExceptionC& e) {
    EXPECT_EQ(e.code, 1);
    EXPECT_EQ(e.description, mzComStringC("ERROR"));
  }
  // After detach the proxy has no owner to ask. The call must then throw and not reach for the old
  // pointer, although the owner still exists in this test.
  proxy->detach();
  EXPECT_THROW(proxy->EnableUserInteraction(), _com_error);
}

}  // namespace
