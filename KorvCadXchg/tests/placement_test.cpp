// The placement request wrappers: the names and arguments sent to the catalogue's script objects,
// object results and what a missing object gives, values passed unchanged, the call traces, and
// the two call helpers.
#include "KorvCadXchg/tests/placementtest.h"
#include "KorvCore/loader/mzbinary.h"
#include "KorvCore/loader/mzlasterror.h"

namespace placementtest {
namespace {

using Placement = PlacementTest;

// Lists the recorded calls in the order they were made, so that one comparison checks spelling,
// order and number at once.
std::vector<std::string> namesOf(mzIUnknown* object) {
  std::vector<std::string> names;
  for (uint32_t i = 0; i < callCount(object); ++i) names.push_back(callAt(object, i).name);
  return names;
}

TEST_F(Placement, OperationsSendTheirNamesAndReadTheAnswers) {
  korvScriptClassH cls = api().defineClass("Test.Request");
  addValue(cls, "GetName", korvSCRIPT_CALL, 0, mzComVariantC("Bolt"));
  addValue(cls, "GetType", korvSCRIPT_CALL, 0, mzComVariantC("Manual"));
  addValue(cls, "GetPreviewPath", korvSCRIPT_CALL, 0, mzComVariantC("p.png"));
  addValue(cls, "GetCountParameters", korvSCRIPT_CALL, 0, mzComVariantC("3"));  // converted
  addValue(cls, "GetCountComponentPathEntries", korvSCRIPT_CALL, 0, mzComVariantC(2));
  addValue(cls, "GetComponentPathEntry", korvSCRIPT_CALL, 1, mzComVariantC(7));
  // The script's answer of 1 is not handed on; the wrapper reports its own status 0.
  addValue(cls, "AddComponentPathEntry", korvSCRIPT_CALL, 1, mzComVariantC(1));
  const mzIDispatchC object = newObject(cls);
  cadPlacementC placement(object);

  mzComStringC name, type, preview;
  int count = 0, entries = 0, entry = 0;
  EXPECT_EQ(placement.GetName(name), 0u);
  EXPECT_EQ(placement.GetType(type), 0u);
  EXPECT_EQ(placement.GetPreviewPath(preview), 0u);
  EXPECT_EQ(placement.GetCountParameters(count), 0u);
  EXPECT_EQ(placement.GetCountComponentPathEntries(entries), 0u);
  EXPECT_EQ(placement.GetComponentPathEntry(1, entry), 0u);
  EXPECT_EQ(placement.AddComponentPathEntry(5), 0u);
  EXPECT_EQ(name.toStdString(), "Bolt");
  EXPECT_EQ(type.toStdString(), "Manual");
  EXPECT_EQ(preview.toStdString(), "p.png");
  EXPECT_EQ(count, 3);
  EXPECT_EQ(entries, 2);
  EXPECT_EQ(entry, 7);
  // 5 and 6 are positions in the call record, counted from 0: GetComponentPathEntry was the sixth
  // call and AddComponentPathEntry the seventh.
  EXPECT_EQ(text(argumentsAt(object.get(), 5)[0]), "1");
  EXPECT_EQ(text(argumentsAt(object.get(), 6)[0]), "5");
  EXPECT_EQ(namesOf(object.get()),
            (std::vector<std::string>{"GetName", "GetType", "GetPreviewPath", "GetCountParameters",
                                      "GetCountComponentPathEntries", "GetComponentPathEntry", "AddComponentPathEntry"}));
}

// The collection spells its lookup GetPlacementbyName with a small b, the request
// GetParameterByName with a capital one. The names must be sent exactly so, and the type of the
// first argument chooses between lookup by name and by number.
TEST_F(Placement, LookupsByNameUseTheScriptObjectsSpelling) {
  korvScriptClassH parameterClass = api().defineClass("Test.Param");
  const mzIDispatchC parameter = newObject(parameterClass);
  korvScriptClassH requestClass = api().defineClass("Test.Request");
  addValue(requestClass, "GetParameterByName", korvSCRIPT_CALL, 1, mzComVariantC(parameter.get()));
  addValue(requestClass, "GetParameter", korvSCRIPT_CALL, 1, mzComVariantC(parameter.get()));
  const mzIDispatchC request = newObject(requestClass);
  korvScriptClassH collectionClass = api().defineClass("Test.Collection");
  addValue(collectionClass, "GetPlacementbyName", korvSCRIPT_CALL, 1, mzComVariantC(request.get()));
  addValue(collectionClass, "GetPlacement", korvSCRIPT_CALL, 1, mzComVariantC(request.get()));
  const mzIDispatchC collection = newObject(collectionClass);

  cadPlacementCollectionC placements(collection);
  cadPlacementC byName, byNumber;
  EXPECT_EQ(placements.GetPlacement(mzComStringC("A"), byName), 0u);
  EXPECT_EQ(placements.GetPlacement(2, byNumber), 0u);
  EXPECT_EQ(byName.handle().get(), request.get());
  EXPECT_EQ(byNumber.handle().get(), request.get());
  EXPECT_EQ(namesOf(collection.get()), (std::vector<std::string>{"GetPlacementbyName", "GetPlacement"}));
  EXPECT_EQ(text(argumentsAt(collection.get(), 0)[0]), "A");
  EXPECT_TRUE(argumentsAt(collection.get(), 1)[0].isInt());

  cadPlacementParameterC p1, p2;
  EXPECT_EQ(byName.GetParameter(mzComStringC("UnitBase"), p1), 0u);
  // The literal 0 is an exact match for the integer overload, so this calls GetParameter and not
  // GetParameterByName.
  EXPECT_EQ(byName.GetParameter(0, p2), 0u);
  EXPECT_EQ(p1.handle().get(), parameter.get());
  EXPECT_EQ(namesOf(request.get()), (std::vector<std::string>{"GetParameterByName", "GetParameter"}));
}

TEST_F(Placement, AnUnknownParameterIsANullWrapperWithStatusZero) {
  korvScriptClassH requestClass = api().defineClass("Test.Request");
  // There are two ways of getting no object: an empty answer here and a number from GetParameter.
  // Both must end in status 0 and an empty wrapper, so callers have to test handle(), not the
  // status.
  addValue(requestClass, "GetParameterByName", korvSCRIPT_CALL, 1, mzComVariantC());
  addValue(requestClass, "GetParameter", korvSCRIPT_CALL, 1, mzComVariantC(42));
  cadPlacementC request(newObject(requestClass));
  korvScriptClassH parameterClass = api().defineClass("Test.Param");
  // Starts with a real object, so that an empty handle afterwards proves the replacement.
  cadPlacementParameterC parameter(newObject(parameterClass));

  EXPECT_EQ(request.GetParameter(mzComStringC("Nope"), parameter), 0u);
  EXPECT_FALSE(parameter.handle()) << "the out argument is always replaced";
  cadPlacementParameterC numbered(newObject(parameterClass));
  EXPECT_EQ(request.GetParameter(9, numbered), 0u);
  EXPECT_FALSE(numbered.handle()) << "an answer without an object";

  mzComStringC name("kept");
  mzComVariantC value(5);
  mzComPtrT<mzIDispatch> dispatch;
  // On an empty wrapper the getters also report 0 and leave their output as it was, which is why
  // name still reads "kept". The pending error is what tells that no call was made.
  EXPECT_EQ(parameter.GetName(name), 0u);
  EXPECT_EQ(parameter.GetValue(value), 0u);
  EXPECT_EQ(parameter.GetDispatch(dispatch), 0u);
  EXPECT_EQ(name.toStdString(), "kept");
  EXPECT_FALSE(dispatch);
  EXPECT_EQ(pendingParts().description, u"Call on NULL object");
}

TEST_F(Placement, AddedObjectsAreSharedAndValuesTravelUnchanged) {
  korvScriptClassH parameterClass = api().defineClass("Test.Param");
  matrixC4x4<double> m;
  // One distinctive element is enough to recognise the matrix after the round trip.
  m[13] = 4.5;
  const mzComVariantC native = mzComVariantC::fromNative(mzMatrix4x4NativeTypeId(), &m);
  ASSERT_TRUE(native.isNative(mzMatrix4x4NativeTypeId()));
  addValue(parameterClass, "GetValue", korvSCRIPT_CALL, 0, native);
  addValue(parameterClass, "SetValue", korvSCRIPT_CALL, 1, mzComVariantC(1));
  const mzIDispatchC parameterObject = newObject(parameterClass);
  cadPlacementParameterC parameter(parameterObject);

  mzComVariantC value;
  EXPECT_EQ(parameter.GetValue(value), 0u);
  matrixC4x4<double> back(true);
  EXPECT_EQ(value.getNative(mzMatrix4x4NativeTypeId(), &back), 0);
  EXPECT_EQ(back[13], 4.5);
  EXPECT_EQ(parameter.SetValue(mzComVariantC(17)), 0u);
  // Call 0 was GetValue, so the sent value is in call 1. It must still be an integer, since
  // SetValue passes the variant on without changing its type.
  const mzComVariantC sent = argumentsAt(parameterObject.get(), 1)[0];
  EXPECT_TRUE(sent.isInt());
  EXPECT_EQ(text(sent), "17");

  korvScriptClassH requestClass = api().defineClass("Test.Request");
  addValue(requestClass, "AddParameter", korvSCRIPT_CALL, 1, mzComVariantC(1));
  const mzIDispatchC requestObject = newObject(requestClass);
  cadPlacementC request(requestObject);
  EXPECT_EQ(request.AddParameter(parameter), 0u);
  // The wrapper sends the script object it holds, not a copy: the pointer received is the one the
  // parameter was built on. AddPlacement below does the same with the request.
  EXPECT_EQ(mzComVariantGetDispatch(argumentsAt(requestObject.get(), 0)[0]).get(), parameterObject.get());

  korvScriptClassH collectionClass = api().defineClass("Test.Collection");
  addValue(collectionClass, "AddPlacement", korvSCRIPT_CALL, 1, mzComVariantC(1));
  addValue(collectionClass, "ClearPlacements", korvSCRIPT_CALL, 0, mzComVariantC(1));
  const mzIDispatchC collectionObject = newObject(collectionClass);
  cadPlacementCollectionC collection(collectionObject);
  EXPECT_EQ(collection.AddPlacement(request), 0u);
  EXPECT_EQ(collection.ClearPlacements(), 0u);
  EXPECT_EQ(mzComVariantGetDispatch(argumentsAt(collectionObject.get(), 0)[0]).get(), requestObject.get());
}

TEST_F(Placement, LifecycleAndCallTraces) {
  // Must be recording before the inner block begins and until it has ended, since the constructors
  // and destructors write the lines compared.
  commtest::LogCapture log(5000);
  {
    // Destruction runs in reverse order of declaration: the placements leave no line, then come
    // the two parameters, then the two collections. This decides the order of the last four lines
    // expected.
    cadPlacementCollectionC a;
    // Copying writes the same ctor line as default construction, hence two of them for each type
    // that logs.
    cadPlacementCollectionC b(a);
    b = a;
    cadPlacementParameterC p;
    cadPlacementParameterC q(p);
    q = p;
    cadPlacementC plain;
    cadPlacementC copied(plain);
    copied = plain;
    mzComPtrT<mzIDispatch> out;
    // GetDispatch is traced and answers 0 even though the placement is empty.
    EXPECT_EQ(plain.GetDispatch(out), 0u);
  }
  const std::vector<std::u16string> expected = {
      u"cadPlacementCollectionC::ctor", u"cadPlacementCollectionC::ctor", u"cadPlacementCollectionC::operator=",
      u"cadPlacementParameterC::ctor",  u"cadPlacementParameterC::ctor",  u"cadPlacementParameterC::operator=",
      u"Enter Call GetDispatch(pOutValue)", u"Leave Call GetDispatch(pOutValue) -> 0",
      u"cadPlacementParameterC::dtor",  u"cadPlacementParameterC::dtor",
      u"cadPlacementCollectionC::dtor", u"cadPlacementCollectionC::dtor"};
  EXPECT_EQ(log.texts(), expected) << "the placement itself writes no lifecycle lines";
}

TEST_F(Placement, CallHelpersPackInOrderAndReportConversions) {
  korvScriptClassH cls = api().defineClass("Test.Target");
  addValue(cls, "Check", korvSCRIPT_CALL, 1, mzComVariantC(true));
  addValue(cls, "Odd", korvSCRIPT_CALL, 1, mzComVariantC("not a flag"));
  addValue(cls, "Count", korvSCRIPT_CALL, 2, mzComVariantC(9));
  const mzIDispatchC target = newObject(cls);

  bool flag = false;
  EXPECT_EQ(proxyInvoke1(target, mzComStringC("Check"), 1, flag, mzComStringC("x")), 0u);
  EXPECT_TRUE(flag);
  int number = 0;
  EXPECT_EQ(proxyInvoke2(target, mzComStringC("Count"), 1, number, mzComStringC("s"), mzComVariantC(2.5)), 0u);
  EXPECT_EQ(number, 9);
  // The Check call was call 0, so this is the Count call. Its arguments arrive in the order
  // written, with the text and the number keeping their types.
  const mzComVariantArrayC packed = argumentsAt(target.get(), 1);
  EXPECT_TRUE(packed[0].isString());
  EXPECT_TRUE(packed[1].isDouble());

  // The text "not a flag" cannot become a bool: the helper returns 1, and the flag keeps the true
  // set here.
  flag = true;
  EXPECT_EQ(proxyInvoke1(target, mzComStringC("Odd"), 1, flag, mzComStringC("x")), 1u);
  EXPECT_TRUE(flag);
  EXPECT_EQ(pendingParts().source, u"Typeconversion");
  EXPECT_NE(proxyInvoke1(target, mzComStringC("Missing"), 1, flag, mzComStringC("x")), 0u);
  // Unlike the getters of an empty wrapper, the helper returns a nonzero status for an empty
  // target, besides leaving the same pending error.
  EXPECT_NE(proxyInvoke2(mzIDispatchC(), mzComStringC("Count"), 1, number, mzComStringC("s"), mzComVariantC()), 0u);
  EXPECT_EQ(pendingParts().description, u"Call on NULL object");
}

}  // namespace
}  // namespace placementtest
