// Documents, property sets and transactions through the client wrappers.
#include <gtest/gtest.h>

#include "platform/inventor/testing/host_fixture.h"

using namespace inventor;

namespace {

// Checks how documents are added, activated and closed, how their property sets are found and
// edited, and how transactions take changes back. Each test starts its own host and adds its
// documents there. Handles obtained early are kept and used again later, because several checks
// concern what an old handle answers after Delete, Abort or Close. The ids declared here are keys
// that fetch a property set in place of its name.
constexpr const char16_t* kDesignTracking = u"{32853F0F-3444-11D1-9E93-0060B03C1CA6}";
constexpr const char16_t* kUserDefined = u"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}";

TEST(Documents, AddFromTemplatesAndActivate) {
  hostFixtureC fx;
  ApplicationPtr app = fx.application();
  DocumentsPtr docs = app.Documents();
  // An empty template name is accepted, and the last argument makes the document visible.
  DocumentPtr part = docs.Add(12290, u"", true);
  DocumentPtr assembly = docs.Add(12291, (fx.templatesDir() / "Standard.iam").u16string(), false);
  EXPECT_EQ(docs.Count(), 2);
  EXPECT_EQ(part.DocumentType(), 12290);
  EXPECT_EQ(part.Type(), 0x05000100);
  EXPECT_EQ(assembly.DocumentType(), 12291);
  EXPECT_TRUE(DocumentPtr(app.ActiveDocument()) == part);  // the invisible one did not become active
  EXPECT_EQ(part.UnitsOfMeasure().LengthUnits(), 11268);
  EXPECT_TRUE(part.FullFileName().view().empty());
  part.putDisplayName(u"Bolt");
  EXPECT_EQ(part.DisplayName().view(), u"Bolt");

  try {
    docs.Add(12290, (fx.templatesDir() / "Missing.ipt").u16string(), true);
    FAIL() << "a missing template was accepted";
  } catch (const _com_error& e) {
    EXPECT_EQ(e.Error(), E_INVALIDARG);
    EXPECT_EQ(e.Description().view(), u"template not found");
  }
  EXPECT_THROW(docs.Add(4711, u"", true), _com_error);
  // Two Adds have failed since the last count, one for its template and one for its type, and
  // neither may leave a document behind.
  EXPECT_EQ(docs.Count(), 2);
}

// A rule names the call, which occurrence of it fails, the error code and the description. With #2
// the first Add passes, the second fails and the third passes again, so three calls leave two
// documents.
TEST(Documents, FaultRuleFailsTheSecondAdd) {
  hostOptionsS o;
  o.faults = "Documents.Add#2=E_FAIL \"no template\"";
  hostFixtureC fx(o);
  DocumentsPtr docs = fx.application().Documents();
  EXPECT_TRUE(docs.Add(12290, u"", true));
  // Invoke itself: DISP_E_EXCEPTION with the rule's description.
  _variant_t result;
  EXCEPINFO info{};
  // Going through hostInvoke shows the raw result and the EXCEPINFO, which a wrapper call would
  // have turned into a _com_error.
  EXPECT_EQ(hostInvoke(docs.GetInterfacePtr(), hostid::Documents_Add, hostKindMethod, {_variant_t(static_cast<LONG>(12290))}, &result, &info),
            DISP_E_EXCEPTION);
  EXPECT_EQ(info.scode, E_FAIL);
  EXPECT_EQ(std::u16string(info.bstrDescription), u"no template");
  // The caller of Invoke owns the strings in EXCEPINFO and has to free them.
  SysFreeString(info.bstrSource);
  SysFreeString(info.bstrDescription);
  EXPECT_TRUE(docs.Add(12290, u"", true));
  EXPECT_EQ(docs.Count(), 2);

  hostOptionsS again;
  again.faults = "Documents.Add#2=E_FAIL \"no template\"";
  // A new rule starts its own count. The next Add is the fourth on this host yet passes as the
  // rule's first, and the one after it fails.
  fx.host().faults().clear();
  ASSERT_TRUE(fx.host().faults().add(again.faults));
  docs.Add(12290, u"", true);
  try {
    docs.Add(12290, u"", true);
    FAIL() << "the second Add succeeded";
  } catch (const _com_error& e) {
    EXPECT_EQ(e.Error(), E_FAIL);
    EXPECT_EQ(e.Description().view(), u"no template");
  }
}

TEST(Documents, PropertySetsByNameInternalNameAndId) {
  hostFixtureC fx;
  DocumentPtr doc = fx.application().Documents().Add(12290, u"", true);
  PropertySetsPtr sets = doc.PropertySets();
  PropertySetPtr tracking(sets.Item(u"Design Tracking Properties"));
  EXPECT_TRUE(PropertySetPtr(sets.Item(kDesignTracking)) == tracking);  // one object per set
  EXPECT_EQ(tracking.InternalName().view(), kDesignTracking);
  PropertyPtr number = tracking.ItemByPropId(5);
  EXPECT_EQ(number.Name().view(), u"Part Number");
  number.putValue(u"KORV-4711");
  // The value was written through the handle found by id and is read through one found by name, so
  // both must reach the same property.
  EXPECT_EQ(static_cast<_bstr_t>(PropertyPtr(tracking.Item(u"Part Number")).Value()).view(), u"KORV-4711");
  // The alias of Value reads the same.
  EXPECT_EQ(static_cast<_bstr_t>(hostCall(number.GetInterfacePtr(), hostid::Property_Value_alias_0x03005202, hostKindGet)).view(),
            u"KORV-4711");

  EXPECT_TRUE(sets.PropertySetExists(kUserDefined));
  EXPECT_FALSE(sets.PropertySetExists(u"{00000000-0000-0000-0000-000000000001}"));
  PropertySetPtr custom(sets.Item(kUserDefined));
  // Add takes the value first and the name second.
  PropertyPtr ident = custom.Add(u"first", u"KORV_IDENT_0");
  custom.Add(3.5, u"KORV_IDENT_1");
  EXPECT_EQ(custom.Count(), 2);
  // A name already in the set is refused, not overwritten.
  EXPECT_THROW(custom.Add(1, u"KORV_IDENT_0"), _com_error);
  EXPECT_THROW(custom.Item(u"absent"), _com_error);
  ident.Delete();
  EXPECT_EQ(custom.Count(), 1);
  // The handle outlives its property: calls on it still reach the host, which answers with a
  // failure and a description.
  try {
    ident.Value();
    FAIL() << "a deleted property answered";
  } catch (const _com_error& e) {
    EXPECT_EQ(e.Error(), E_FAIL);
    EXPECT_EQ(e.Description().view(), u"The object has been deleted");
  }

  PropertySetPtr added = sets.Add(u"Catalogue Extras", u"");
  EXPECT_EQ(added.Name().view(), u"Catalogue Extras");
  EXPECT_THROW(sets.Add(u"Catalogue Extras", u""), _com_error);
}

TEST(Documents, TransactionsAbortRestoreAndEndCommits) {
  hostFixtureC fx;
  ApplicationPtr app = fx.application();
  DocumentPtr doc = app.Documents().Add(12290, u"", true);
  PropertySetPtr custom(doc.PropertySets().Item(kUserDefined));
  TransactionManagerPtr tm = app.TransactionManager();

  TransactionPtr t = tm.StartGlobalTransaction(doc, u"KORVExport");
  // 36865 is the state of an open transaction here; after an abort the checks require only that it
  // differs.
  EXPECT_EQ(t.State(), 36865);
  EXPECT_TRUE(TransactionPtr(tm.CurrentTransaction()) == t);
  PropertyPtr made = custom.Add(1, u"inside");
  doc.putMarkerText(u"catalogue");
  t.Abort();
  EXPECT_NE(t.State(), 36865);
  // This set was fetched before the transaction began, so its handle still works after the abort,
  // unlike the property made inside.
  EXPECT_EQ(custom.Count(), 0);
  EXPECT_TRUE(doc.MarkerText().view().empty());
  EXPECT_THROW(made.Value(), _com_error);  // made inside: gone with the abort
  EXPECT_THROW(t.End(), _com_error);
  EXPECT_FALSE(tm.CurrentTransaction());

  TransactionPtr kept = tm.StartTransaction(doc, u"Keep");
  custom.Add(2, u"kept");
  kept.End();
  // The abort left the set empty, so the single entry is the one committed by End.
  EXPECT_EQ(custom.Count(), 1);

  // Ending an outer transaction ends the inner one too; aborting the outer restores its snapshot.
  TransactionPtr outer = tm.StartTransaction(doc, u"Outer");
  custom.Add(3, u"outer");
  TransactionPtr inner = tm.StartTransaction(doc, u"Inner");
  custom.Add(4, u"inner");
  // The outer snapshot was taken at one property. Two more were added, one under each transaction,
  // and both go, which brings the count from 3 back to 1.
  outer.Abort();
  EXPECT_NE(inner.State(), 36865);
  EXPECT_EQ(custom.Count(), 1);
}

TEST(Documents, CloseLeavesObjectsDeleted) {
  hostFixtureC fx;
  ApplicationPtr app = fx.application();
  DocumentPtr first = app.Documents().Add(12290, u"", true);
  DocumentPtr second = app.Documents().Add(12292, u"", true);
  PropertySetsPtr sets = second.PropertySets();
  // Closing the active document makes the remaining one active, and objects fetched from the
  // closed one, such as its property sets, fail along with it.
  second.Close(true);
  EXPECT_EQ(app.Documents().Count(), 1);
  EXPECT_TRUE(DocumentPtr(app.ActiveDocument()) == first);
  EXPECT_THROW(second.DisplayName(), _com_error);
  EXPECT_THROW(sets.Count(), _com_error);
}

}  // namespace
