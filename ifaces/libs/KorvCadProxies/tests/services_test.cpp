// The constant factory, documents, dialogs and distance analysis through their forwarders and
// member tables.
#include "ifaces/libs/KorvCadProxies/tests/cadproxy_fixture.h"

namespace cadproxy_test {
namespace {

class Services : public CadProxyTest {};

// Builds a script array in argument order, one append per value, so the index of a value in the
// braces is its index in the list the test reads back.
mzComVariantArrayC listOf(std::initializer_list<mzComVariantC> values) {
  mzComVariantArrayC list;
  for (const mzComVariantC& v : values) list.append(v);
  return list;
}

// Answers are registered on the script class before an object of it is wrapped. The number after
// each method name matches how many arguments that method takes, such as 1 for
// GetModelTypeConstant and 0 for GetFeatureStates.
TEST_F(Services, ConstantsAreReadStrictlyAndNameListsElementByElement) {
  korvScriptClassH cls = foreignClass("Test.Constants");
  answer(cls, "GetModelTypeConstant", 1, mzComVariantC(2.0));
  answer(cls, "GetAttributeTypeConstant", 1, mzComVariantC(3));
  answer(cls, "GetFeatureStatusConstant", 1, mzComVariantC("4"));
  answer(cls, "GetFeatureStates", 0, mzComVariantC(listOf({mzComVariantC("Active"), mzComVariantC(1)})));
  answer(cls, "GetModelTypes", 0, mzComVariantC(mzComVariantArrayC()));
  answer(cls, "GetAttributeClasses", 0, mzComVariantC(7));
  ProxyPtrT<cadConstantFactoryC> factory = wrapDispatchAsCadConstantFactory(newObject(cls));

  // The stored answer is 2.0, which would convert to 2 without loss, yet the result must be 0.
  // Only the answer held as an integer, 3 below, comes through, so a more lenient conversion would
  // break this.
  EXPECT_EQ(factory->GetModelTypeConstant(mzComStringC("Part")), 0) << "a double is no constant";
  EXPECT_EQ(factory->GetFeatureStatusConstant(mzComStringC("x")), 0) << "nor a text of digits";
  EXPECT_EQ(factory->GetAttributeTypeConstant(mzComStringC("Text")), 3);
  const pageMemC<mzComStringC> states = factory->GetFeatureStates();
  // The script's list holds a text and the integer 1. The integer becomes an empty string instead
  // of being dropped, so the count stays 2 and later names would keep their positions.
  ASSERT_EQ(states.count(), 2);
  EXPECT_EQ(states[0].toStdWString(), u"Active");
  EXPECT_TRUE(states[1].isEmpty());
  // An empty array is a valid answer and gives an empty list, whereas the plain integer 7 on the
  // next line is no array at all and raises an error.
  EXPECT_EQ(factory->GetModelTypes().count(), 0);
  EXPECT_EQ(failureOf([&] { factory->GetAttributeClasses(); }).source, u"Typeconversion");

  // The same method is now reached by name, which packs the converted names into a new array. The
  // second element therefore arrives as text, although the script supplied an integer.
  const CallS byName = callByName(factory.get(), "GetFeatureStates");
  mzComVariantArrayC list;
  ASSERT_EQ(byName.result.getArray(list), 0);
  ASSERT_EQ(list.size(), 2u);
  // Starts non-empty so that the check for an empty text proves getString overwrote it.
  mzComStringC second("x");
  EXPECT_EQ(list[1].getString(second), 0) << "every element a text";
  EXPECT_TRUE(second.isEmpty());

  // A forwarder over an empty dispatch can be constructed; the error comes only when a method is
  // called on it.
  mzComObjPtrT<cadConstantFactoryVBST<cadConstantFactoryC>> none(new cadConstantFactoryVBST<cadConstantFactoryC>(mzIDispatchC()));
  EXPECT_EQ(failureOf([&] { none->GetModelTypeConstant(mzComStringC("Part")); }).description, u"Call on NULL object");
}

TEST_F(Services, DocumentWrapAndForwarder) {
  korvScriptClassH cls = foreignClass("Test.Document");
  // The wrap compares this answer with the expected type name, so without it the object would not
  // pass as a document.
  answer(cls, "GetObjectType", 0, mzComVariantC("cadDocumentC"));
  answer(cls, "GetName", 0, mzComVariantC("bolt.ipt"));
  answer(cls, "IsValid", 0, mzComVariantC(1));
  answer(cls, "GetRootModelDefinition", 0, mzComVariantC());
  answer(cls, "IsModified", 0, mzComVariantC("perhaps"));
  answer(cls, "SaveAs", 1, mzComVariantC(-2));
  const mzIDispatchC foreign = newObject(cls);
  ProxyPtrT<cadDocumentC> document = variantToCadDocument(mzComVariantC(foreign.get()));
  ASSERT_TRUE(document);
  EXPECT_EQ(document->ToString().toStdWString(), u"cadDocumentC{ Valid: 1, Name: bolt.ipt }");
  // The general object wrap must also choose the document type from GetObjectType. The cast checks
  // the dynamic type while the temporary pointer still keeps the object alive.
  EXPECT_TRUE(dynamic_cast<cadDocumentC*>(wrapDispatchAsCadObject(foreign).get()));
  // An empty variant means "no object": the direct call gives a null pointer, and the call by name
  // succeeds with status 0 and a null result. Neither path treats it as a failure.
  EXPECT_FALSE(document->GetRootModelDefinition());
  const CallS root = callByName(document.get(), "GetRootModelDefinition");
  EXPECT_EQ(root.status, 0u);
  EXPECT_TRUE(root.result.isNull());
  EXPECT_EQ(failureOf([&] { document->IsModified(); }).description, u"Error convert return value in method 'IsModified'");
  // Wrapping and the checks above have already called the script object. Clearing the record makes
  // SaveAs call 0, the index that argumentsAt uses below.
  api().clearCalls();
  // The negative result is handed back as it is and not turned into an exception, and the path
  // with its space arrives as one unchanged argument.
  EXPECT_EQ(document->SaveAs(mzComStringC("/tmp/a b.ipt")), -2);
  mzComVariantArrayC sent = argumentsAt(foreign.get(), 0);
  mzComStringC name;
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].getString(name), 0);
  EXPECT_EQ(name.toStdWString(), u"/tmp/a b.ipt");
  EXPECT_EQ(callByName(document.get(), "GetName").status, 0u) << "served by the base record";

  // The first name differs from the accepted one only in case and the second names another type;
  // both must throw, so the comparison is exact.
  for (const char* type : {"CADDOCUMENTC", "cadModelDefinitionC"}) {
    korvScriptClassH other = foreignClass("Test.Other");
    answer(other, "GetObjectType", 0, mzComVariantC(type));
    EXPECT_THROW(wrapDispatchAsCadDocument(newObject(other)), cadExceptionC) << type;
  }
}

TEST_F(Services, DialogsAreNewForwardersAndCallbacksReachTheScript) {
  korvScriptClassH managerClass = foreignClass("Test.DialogManager");
  const mzIDispatchC engineDialog = newObject(foreignClass("Test.Dialog"));
  // Every CreateDialog call returns this same script object. Two different pointers below
  // therefore show that a forwarder is made per call, while getDispatch still leads to the one
  // shared object.
  answer(managerClass, "CreateDialog", 1, mzComVariantC(engineDialog.get()));
  answer(managerClass, "CreateToolDialog", 1, mzComVariantC());
  answer(managerClass, "GetDialogNames", 0, mzComVariantC(listOf({mzComVariantC("ConfirmUI"), mzComVariantC(2)})));
  ProxyPtrT<cadDialogManagerC> manager = wrapDispatchAsCadDialogManager(newObject(managerClass));
  ProxyPtrT<cadDialogC> one = manager->CreateDialog(mzComStringC("ConfirmUI"));
  ProxyPtrT<cadDialogC> two = manager->CreateDialog(mzComStringC("ConfirmUI"));
  ASSERT_TRUE(one && two);
  EXPECT_NE(one.get(), two.get());
  EXPECT_EQ(one->getDispatch().get(), engineDialog.get());
  // The empty answer registered for CreateToolDialog becomes a null dialog, not an exception.
  EXPECT_FALSE(manager->CreateToolDialog(mzComStringC("x")));
  const pageMemC<mzComStringC> names = manager->GetDialogNames();
  ASSERT_EQ(names.count(), 2);
  EXPECT_TRUE(names[1].isEmpty());
  // No native cast: even this library's own dialog object is wrapped anew.
  const mzIDispatchC itself(static_cast<mzIDispatch*>(one.get()));
  EXPECT_NE(wrapDispatchAsCadDialog(itself).get(), one.get());

  korvScriptClassH dialogClass = foreignClass("Test.Dialog2");
  answer(dialogClass, "ShowModal", 0, mzComVariantC(6));
  answer(dialogClass, "SetProperty", 2, mzComVariantC(0));
  const mzIDispatchC dialogObject = newObject(dialogClass);
  ProxyPtrT<cadDialogC> dialog = variantToCadDialog(mzComVariantC(dialogObject.get()));
  const CallS shown = callByName(dialog.get(), "ShowModal");
  int value = 0;
  EXPECT_EQ(shown.result.getInt(value), 0);
  EXPECT_EQ(value, 6);
  EXPECT_EQ(dialog->SetProperty(mzComStringC("dialogtype"), mzComVariantC(3)), 0);
  // ShowModal was call 0 on this object, so SetProperty is call 1. Another call on the dialog
  // before this point would shift the index.
  mzComVariantArrayC property = argumentsAt(dialogObject.get(), 1);
  ASSERT_EQ(property.size(), 2u);
  EXPECT_TRUE(property[1].isInt()) << "the value keeps its type";

  korvScriptClassH callbackClass = foreignClass("Test.Callback");
  answer(callbackClass, "OnNotify", 2, mzComVariantC(1));
  const mzIDispatchC callbackObject = newObject(callbackClass);
  ProxyPtrT<cadDialogCallbackC> callback = wrapDispatchAsCadDialogCallback(callbackObject);
  const mzIDispatchC first = newObject(foreignClass("Test.A")), second = newObject(foreignClass("Test.B"));
  EXPECT_EQ(callByName(callback.get(), "OnNotify", {mzComVariantC(first.get()), mzComVariantC(second.get())}).status, 0u);
  // The integer 1 is not an object, so this call must fail before it reaches the script. The count
  // of 1 below proves that only the valid call got through.
  EXPECT_NE(callByName(callback.get(), "OnNotify", {mzComVariantC(1), mzComVariantC(second.get())}).status, 0u);
  ASSERT_EQ(callCount(callbackObject.get()), 1u);
  mzComVariantArrayC notified = argumentsAt(callbackObject.get(), 0);
  // The callback passes on the very objects it was given, in order, so identity can be compared
  // directly; selections in the distance test are wrapped instead.
  EXPECT_EQ(heldObject(notified[0]), first.get());
  EXPECT_EQ(heldObject(notified[1]), second.get());
  // Unlike a dialog, a callback that is already this library's own object is recognised and
  // returned as the same pointer, with no second forwarder around it.
  EXPECT_EQ(wrapDispatchAsCadDialogCallback(mzIDispatchC(static_cast<mzIDispatch*>(callback.get()))).get(), callback.get());
}

TEST_F(Services, DistanceBetweenTwoSelections) {
  korvScriptClassH cls = foreignClass("Test.Distance");
  answer(cls, "GetDistanceBetween", 2, mzComVariantC(12.5));
  answer(cls, "GetOrthogonalDistanceBetween", 2, mzComVariantC("far"));
  const mzIDispatchC foreign = newObject(cls);
  ProxyPtrT<cadDistanceAnalysisC> analysis = wrapDispatchAsCadDistanceAnalysis(foreign);
  const mzIDispatchC a = newObject(foreignClass("Test.SelA")), b = newObject(foreignClass("Test.SelB"));

  // Raw script objects go in by name and have to be converted to selections before the native
  // method runs, so this covers the argument conversion as well as the 12.5 coming back as a
  // double.
  const CallS byName = callByName(analysis.get(), "GetDistanceBetween", {mzComVariantC(a.get()), mzComVariantC(b.get())});
  ASSERT_EQ(byName.status, 0u);
  double d = 0;
  EXPECT_EQ(byName.result.getDouble(d), 0);
  EXPECT_EQ(d, 12.5);
  mzComVariantArrayC sent = argumentsAt(foreign.get(), 0);
  ASSERT_EQ(sent.size(), 2u);
  // Selections travel as this library's forwarders over the script's selections.
  ProxyPtrT<cadSelectionC> sentA = toCadSelection(heldObject(sent[0])), sentB = toCadSelection(heldObject(sent[1]));
  // Both sent objects must convert to selections, and the two must differ, which would catch the
  // first argument being passed twice.
  ASSERT_TRUE(sentA && sentB);
  EXPECT_NE(sentA.get(), sentB.get());

  analysis->GetDistanceBetween(variantToCad<cadSelectionC>(mzComVariantC(a.get())), {});
  // This is the second distance call on the object, hence index 1. The null selection keeps its
  // place as argument 1 instead of shortening the list.
  EXPECT_TRUE(argumentsAt(foreign.get(), 1)[1].isNull()) << "a null selection is an empty variant";
  // Null selections are accepted here too; the failure comes from the answer "far", which cannot
  // be converted to a number, and the message names the method concerned.
  EXPECT_EQ(failureOf([&] { analysis->GetOrthogonalDistanceBetween({}, {}); }).description,
            u"Error convert return value in method 'GetOrthogonalDistanceBetween'");
}

}  // namespace
}  // namespace cadproxy_test
