// The save form: a round trip through SaveAs, Open and the reader; the atomic write under a fault
// at each step; documents the reader refuses.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/inventor/testing/host_fixture.h"

using namespace inventor;

namespace {

// This format id names the user-defined property set. The same text addresses the set through the
// host's Item and through savedDocC::property, so writing and reading back cannot drift apart.
constexpr const char16_t* kUserDefined = u"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}";

// Gives an unsaved part that carries one text, one number and one flag, plus a marker and a length
// unit. The round trip test repeats these values literally, so a change here needs the same change
// there.
DocumentPtr partWithProperties(ApplicationPtr app) {
  DocumentPtr doc = app.Documents().Add(12290, u"", true);
  PropertySetsPtr sets = doc.PropertySets();
  // Property id 5 of this set is the one the reader returns under the name Part Number.
  PropertyPtr(PropertySetPtr(sets.Item(u"Design Tracking Properties")).ItemByPropId(5)).putValue(u"KORV-4711");
  PropertySetPtr custom(sets.Item(kUserDefined));
  // Add takes the value first and the name second.
  custom.Add(u"M8x40", u"KORV_IDENT_0");
  custom.Add(2.5, u"KORV_LENGTH");
  custom.Add(true, u"KORV_FLAG");
  doc.putMarkerText(u"catalogue part");
  doc.UnitsOfMeasure().putLengthUnits(11269);
  return doc;
}

TEST(SaveForm, SaveAsOpenRoundTrip) {
  hostFixtureC fx;
  ApplicationPtr app = fx.application();
  DocumentPtr doc = partWithProperties(app);
  const auto file = fx.target("Bolt.ipt");
  // With false as the second argument the document takes the new name and loses its dirty mark;
  // with true it would write a copy and keep its name.
  doc.SaveAs(file.u16string(), false);
  EXPECT_EQ(doc.FullFileName().view(), file.u16string());
  EXPECT_FALSE(doc.Dirty());
  // Comparing the whole folder listing also catches a temporary file left behind by the atomic
  // write.
  EXPECT_EQ(fx.targetFiles(), std::vector<std::string>{"Bolt.ipt"});

  // The reader works from the path alone, so these checks see what reached the disk and not the
  // state of the document still open.
  savedDocC saved(file);
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_EQ(saved.doc().type, "part");
  EXPECT_EQ(saved.doc().release, 2021);
  EXPECT_EQ(saved.doc().lengthUnits, 11269);
  EXPECT_EQ(saved.doc().marker, u"catalogue part");
  EXPECT_EQ(static_cast<_bstr_t>(saved.property(u"Design Tracking Properties", u"Part Number")).view(), u"KORV-4711");
  // The type is checked next to the value, because a conversion on reading would hide a number
  // that was stored as text.
  const _variant_t length = saved.property(kUserDefined, u"KORV_LENGTH");
  EXPECT_EQ(length.vt, VT_R8);
  EXPECT_EQ(length.dblVal, 2.5);
  EXPECT_EQ(saved.property(kUserDefined, u"KORV_FLAG").vt, VT_BOOL);

  // Open of an open document gives it back; after Close, Open reads the file.
  EXPECT_TRUE(DocumentPtr(app.Documents().Open(file.u16string(), true)) == doc);
  doc.Close(true);
  DocumentPtr reopened = app.Documents().Open(file.u16string(), true);
  // The variable doc still holds the closed document, so the new one cannot reuse its address and
  // the comparison is meaningful.
  EXPECT_FALSE(reopened == doc);
  EXPECT_EQ(reopened.FullFileName().view(), file.u16string());
  PropertySetPtr custom(reopened.PropertySets().Item(kUserDefined));
  EXPECT_EQ(static_cast<_bstr_t>(PropertyPtr(custom.Item(u"KORV_IDENT_0")).Value()).view(), u"M8x40");
  EXPECT_EQ(reopened.UnitsOfMeasure().LengthUnits(), 11269);
}

TEST(SaveForm, FaultAtEachStepLeavesNoFile) {
  for (const char* step : {"step", "write", "rename"}) {
    SCOPED_TRACE(step);
    hostOptionsS o;
    // The options must be complete before the fixture takes them. For the second round this gives
    // Save:write#1=E_FAIL, which hits the first pass of that step, so the retry below succeeds.
    o.faults = std::string("Save:") + step + "#1=E_FAIL";
    hostFixtureC fx(o);
    DocumentPtr doc = partWithProperties(fx.application());
    EXPECT_THROW(doc.SaveAs(fx.target("Bolt.ipt").u16string(), false), _com_error);
    EXPECT_TRUE(fx.targetFiles().empty());
    // The document takes its new name after the write has succeeded; otherwise a later Save would
    // aim at a file that does not exist.
    EXPECT_TRUE(doc.FullFileName().view().empty());
    // The next save goes through.
    doc.SaveAs(fx.target("Bolt.ipt").u16string(), false);
    EXPECT_EQ(fx.targetFiles(), std::vector<std::string>{"Bolt.ipt"});
  }
}

TEST(SaveForm, FailedSaveKeepsTheOldFile) {
  hostFixtureC fx;
  DocumentPtr doc = partWithProperties(fx.application());
  doc.SaveAs(fx.target("Bolt.ipt").u16string(), false);
  // This makes memory differ from the file on disk. Without it the last check could not tell the
  // old content from the new.
  PropertySetPtr(doc.PropertySets().Item(kUserDefined)).Add(u"later", u"KORV_LATER");
  // The fault is added after the first SaveAs, so that save completes and the rename inside Save
  // is the one that fails.
  ASSERT_TRUE(fx.host().faults().add("Save:rename#1=E_FAIL \"disk full\""));
  try {
    doc.Save();
    FAIL() << "the save went through";
  } catch (const _com_error& e) {
    EXPECT_EQ(e.Description().view(), u"disk full");
  }
  EXPECT_EQ(fx.targetFiles(), std::vector<std::string>{"Bolt.ipt"});
  savedDocC saved(fx.target("Bolt.ipt"));
  ASSERT_TRUE(saved.ok());
  // VT_EMPTY is the reader's answer for a property the file does not hold.
  EXPECT_EQ(saved.property(kUserDefined, u"KORV_LATER").vt, VT_EMPTY);
}

TEST(SaveForm, ReaderRefusesIncompleteDocuments) {
  hostFixtureC fx;
  DocumentPtr doc = partWithProperties(fx.application());
  const auto file = fx.target("Bolt.ipt");
  doc.SaveAs(file.u16string(), false);
  std::string text;
  {
    // The inner scope closes the input file as soon as its text is copied.
    std::ifstream in(file);
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  const struct {
    const char* what;
    std::string content;
  } cases[] = {
      {"truncated", text.substr(0, text.size() / 2)},
      {"without its end element", text.substr(0, text.find("<end")) + "</korvhostdoc>\n"},
      {"of another kind", "<other/>"},
      {"of an unknown document type", "<korvhostdoc type=\"sheet\"><end/></korvhostdoc>"},
      {"naming a STEP file that is not there", "<korvhostdoc type=\"part\"><step name=\"Bolt.stp\" size=\"1\" crc32=\"1\"/><end/></korvhostdoc>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto bad = fx.target("bad.ipt");
    // The temporary stream is closed at the end of this statement, so the content is on disk
    // before the reader opens it. Each round truncates the same file.
    std::ofstream(bad) << c.content;
    EXPECT_FALSE(savedDocC(bad).ok());
    EXPECT_THROW(fx.application().Documents().Open(bad.u16string(), true), _com_error);
  }
  EXPECT_FALSE(savedDocC(fx.target("absent.ipt")).ok());
}

TEST(SaveForm, SaveWithoutNameAndIntoMissingFolderFail) {
  hostFixtureC fx;
  DocumentPtr doc = fx.application().Documents().Add(12290, u"", true);
  // A document that was not saved before has no name for Save to use.
  EXPECT_THROW(doc.Save(), _com_error);
  // SaveAs does not create the folders of its path.
  EXPECT_THROW(doc.SaveAs((fx.targetDir() / "no" / "such" / "Bolt.ipt").u16string(), false), _com_error);
  // A copy leaves the document's own name alone.
  doc.SaveAs(fx.target("Copy.ipt").u16string(), true);
  EXPECT_TRUE(doc.FullFileName().view().empty());
  EXPECT_TRUE(savedDocC(fx.target("Copy.ipt")).ok());
}

}  // namespace
