// Document utilities and small document tools on real documents of the host.
#include <gtest/gtest.h>

#include "ifaces/inventor/libs/geomcore/invtools.h"
#include "ifaces/inventor/libs/geomcore/tests/host/tools_env.h"
#include "platform/inventor/testing/part_kit.h"

namespace {

using namespace hostPartKit;

// Returns the names in the map's own order and checks on the way that each key equals the name its
// occurrence reports, so every comparison through this helper also tests the pairing. A mismatch
// is recorded without ending the loop.
std::vector<std::string> namesOf(const occurrenceNameMapC& map) {
  std::vector<std::string> out;
  for (const auto& [name, occurrence] : map) {
    out.push_back(name.toStdString());
    EXPECT_EQ(mzComStringC(occurrence.Name()), name);
  }
  return out;
}

// The axes keep their directions and only the origin moves, so the matrix is a pure shift along x.
// The x value ends up in row 1, column 4, the cell read back for the newly placed occurrence.
MatrixPtr movedBy(const TransientGeometryPtr& tg, double x) {
  MatrixPtr m = tg.CreateMatrix();
  m.SetCoordinateSystem(tg.CreatePoint(x, 0, 0), tg.CreateVector(1, 0, 0), tg.CreateVector(0, 1, 0),
                        tg.CreateVector(0, 0, 1));
  return m;
}

TEST(HostDocumentUtilities, OccurrencesByNameAndThoseNewSinceAMark) {
  hostFixtureC fx;
  partS block(fx);
  block.extrude(block.rectangle(block.plane(3), 0, 0, 4, 3), 2.0);
  const std::u16string file = fx.target("Block.ipt").u16string();
  block.doc.SaveAs(file, false);
  EXPECT_TRUE(occurrenceNameMapC(block.doc).empty());  // a part has no occurrences

  AssemblyDocumentPtr assembly(block.app.Documents().Add(kAssembly, u"", true));
  ComponentOccurrencesPtr occurrences = assembly.ComponentDefinition().Occurrences();
  occurrences.Add(file, movedBy(block.tg, 0));
  // Renamed before the mark is taken, so the mark holds the new name. It was placed second but is
  // listed first below: the map runs by name, not by order of placing.
  occurrences.Add(file, movedBy(block.tg, 10)).putName(u"A first");
  const occurrenceNameMapC mark(assembly);
  EXPECT_EQ(namesOf(mark), (std::vector<std::string>{"A first", "Block:1"}));
  EXPECT_TRUE(newOccurrencesSince(mark, assembly).empty());

  // As after a place command: one occurrence more.
  occurrences.Add(file, movedBy(block.tg, 20));
  // Only the name missing from the mark comes back. It is numbered 3 although just one other name
  // still starts with "Block:", so renaming the second occurrence did not free its number.
  const occurrenceNameMapC added = newOccurrencesSince(mark, assembly);
  ASSERT_EQ(namesOf(added), (std::vector<std::string>{"Block:3"}));
  EXPECT_NEAR(added.begin()->second.Transformation().Cell(1, 4), 20, 1e-12);

  // The map starts with "Block:3" already in it. Collecting the assembly's three occurrences must
  // give 3 entries, not 4: a name that is already there is not counted twice.
  occurrenceNameMapC refilled = added;
  collectOccurrencesByName(refilled, assembly);
  EXPECT_EQ(refilled.size(), 3u);
}

TEST(HostDocumentUtilities, TheFlagGuardRestoresWhatItFound) {
  hostFixtureC fx;
  ApplicationPtr app = fx.application();
  // Both starting values are needed. A guard that merely switched the flag off at the end would
  // pass for false and fail for true.
  for (bool before : {false, true}) {
    app.putSilentOperation(before);
    {
      applicationFlagGuardC guard(app, !before);
      EXPECT_EQ(app.SilentOperation(), !before);
    }
    EXPECT_EQ(app.SilentOperation(), before);
  }
}

TEST(HostDocumentUtilities, SketchEditEndsOnlyInTheSketchEnvironment) {
  hostFixtureC fx;
  partS part(fx);
  PlanarSketchPtr sketch = part.sketch(part.plane(3));
  // Taken before the edit starts, as the value the environment must return to after the exit.
  const mzComStringC partEnvironment(part.app.UserInterfaceManager().ActiveEnvironmentName());
  exitSketchEdit(part.app);  // nothing in edit: nothing happens
  sketch.Edit();
  // Fatal on purpose: if the edit had not entered the sketch environment, the exit below would
  // have nothing to leave and the checks after it would prove nothing.
  ASSERT_EQ(mzComStringC(part.app.UserInterfaceManager().ActiveEnvironmentName()),
            mzComStringC("PMxPartSketchEnvironment"));
  exitSketchEdit(part.app);
  EXPECT_EQ(mzComStringC(part.app.UserInterfaceManager().ActiveEnvironmentName()), partEnvironment);
  EXPECT_FALSE(part.app.ActiveEditObject() == sketch);
}

TEST(HostDocumentUtilities, NegativeTargetNeedsAModifiablePartWithASolid) {
  hostFixtureC fx;
  partS part(fx);
  EXPECT_EQ(checkNegativeTargetDocument(-1, part.doc), 0);
  EXPECT_EQ(checkNegativeTargetDocument(0, DocumentPtr()), 0);
  EXPECT_EQ(checkNegativeTargetDocument(0, part.doc), 0);  // no solid yet
  part.extrude(part.rectangle(part.plane(3), 0, 0, 4, 3), 2.0);
  // The same call gave 0 before the extrusion, so the solid alone changes the answer.
  EXPECT_EQ(checkNegativeTargetDocument(0, part.doc), 1);
  AssemblyDocumentPtr assembly(part.app.Documents().Add(kAssembly, u"", true));
  // An assembly is reported by an exception, unlike the empty document and the part without a
  // solid, which give 0.
  EXPECT_THROW(checkNegativeTargetDocument(0, assembly), _com_error);
}

TEST(HostSmallTools, FirstViewShownAndTurned) {
  hostFixtureC fx;
  ApplicationPtr app = fx.application();
  // A document opened without a window has no view: one is made, shown and turned.
  DocumentPtr hidden = app.Documents().Add(kPart, u"", false);
  ASSERT_EQ(hidden.Views().Count(), 0);
  setViewOrientation(hidden.Views(), kStandardViewOrientation);
  ASSERT_EQ(hidden.Views().Count(), 1);
  ViewPtr view(hidden.Views().Item(1));
  EXPECT_TRUE(view.Visible());
  EXPECT_EQ(view.Camera().ViewOrientation(), kStandardViewOrientation);
  // The first view is taken as it is.
  view.putVisible(false);
  // The view was hidden just before, so this call shows the difference from the first one: an
  // existing view is turned, but neither shown again nor joined by a second.
  setViewOrientation(hidden.Views(), 10754);
  EXPECT_EQ(hidden.Views().Count(), 1);
  EXPECT_FALSE(view.Visible());
  EXPECT_EQ(view.Camera().ViewOrientation(), 10754);

  showFirstView(hidden.Views(), true);
  EXPECT_TRUE(view.Visible());
  EXPECT_EQ(hidden.Views().Count(), 1);
  DocumentPtr other = app.Documents().Add(kPart, u"", false);
  // With false a view is still created for a document that has none, but it stays invisible.
  showFirstView(other.Views(), false);
  ASSERT_EQ(other.Views().Count(), 1);
  EXPECT_FALSE(ViewPtr(other.Views().Item(1)).Visible());
}

TEST(HostDocumentUtilities, AnOpenedDocumentFacesTheStandardView) {
  hostFixtureC fx;
  partS part(fx);
  const std::u16string file = fx.target("Opened.ipt").u16string();
  part.doc.SaveAs(file, false);
  // Closed before reopening, so the active document checked below comes from the saved file and is
  // not the part still open from the set-up.
  part.doc.Close(true);
  OpenInvDoc(part.app.Documents(), mzComStringC(file.c_str()));
  DocumentPtr opened = part.app.ActiveDocument();
  ASSERT_TRUE(opened);
  EXPECT_EQ(mzComStringC(opened.FullFileName()), mzComStringC(file.c_str()));
  ASSERT_GE(opened.Views().Count(), 1);
  EXPECT_EQ(ViewPtr(opened.Views().Item(1)).Camera().ViewOrientation(), kStandardViewOrientation);
  EXPECT_THROW(OpenInvDoc(part.app.Documents(), mzComStringC(fx.target("Missing.ipt").string().c_str())), _com_error);
}

TEST(HostSmallTools, DefinitionValueReadAndTheIoFile) {
  hostFixtureC fx;
  partS part(fx);
  part.extrude(part.rectangle(part.plane(3), 0, 0, 4, 3), 2.0);
  EXPECT_NO_THROW(readDefinitionValue(part.doc));
  EXPECT_THROW(readDefinitionValue(PartDocumentPtr()), _com_error);

  const std::string temp = fx.targetDir().string();
  setenv("TEMP", temp.c_str(), 1);
  // A non-fatal check, so a wrong path still lets the test go on and remove the variable it set
  // for the whole process.
  EXPECT_EQ(getIoFilePath().toStdString(), temp + "/brellix.io");
  unsetenv("TEMP");
}

TEST(HostSmallTools, SolidsCountedThroughOccurrencesAndListLookups) {
  hostFixtureC fx;
  partS block(fx);
  EXPECT_EQ(countFeatures(block.doc), 0);
  EXPECT_EQ(hasFeatures(block.doc), 0);
  block.extrude(block.rectangle(block.plane(3), 0, 0, 4, 3), 2.0);
  EXPECT_EQ(countFeatures(block.doc), 1);
  const std::u16string file = fx.target("Block.ipt").u16string();
  block.doc.SaveAs(file, false);

  AssemblyDocumentPtr assembly(block.app.Documents().Add(kAssembly, u"", true));
  EXPECT_EQ(hasFeatures(assembly), 0);
  ComponentOccurrencesPtr occurrences = assembly.ComponentDefinition().Occurrences();
  occurrences.Add(file, movedBy(block.tg, 0));
  // The same file is placed twice on purpose: the count goes by occurrence, so one solid in one
  // file gives 2.
  occurrences.Add(file, movedBy(block.tg, 10));
  EXPECT_EQ(countFeatures(assembly), 2);  // one solid in each occurrence's document
  EXPECT_EQ(hasFeatures(assembly), 1);

  AssemblyDocumentPtr other(block.app.Documents().Add(kAssembly, u"", true));
  EXPECT_EQ(containsDocumentOccurrence(other, ComponentOccurrencePtr(occurrences.Item(1))), 0);
  // This occurrence belongs to the other assembly, yet the first one is said to contain it,
  // because both place the same file. The match is by document, not by occurrence.
  ComponentOccurrencePtr same = other.ComponentDefinition().Occurrences().Add(file, movedBy(block.tg, 5));
  EXPECT_EQ(containsDocumentOccurrence(assembly, same), 1);

  pageMemC<mzComStringC> list;
  list.add(mzComStringC("Alpha"));
  list.add(mzComStringC("BETA"));
  // The list entry is lowered for the comparison, so "BETA" matches "beta" at index 1. A search
  // text with capitals can never match, which gives 0xFFFFFFFF, the result for not found.
  EXPECT_EQ(indexOfLowerText(list, mzComStringC("beta")), 1u);
  EXPECT_EQ(indexOfLowerText(list, mzComStringC("BETA")), 0xFFFFFFFFu);  // the text is not lowered
  // This lookup compares the text as written, so the same two spellings give the opposite results
  // here.
  EXPECT_EQ(containsString(mzComStringC("BETA"), list), 1);
  EXPECT_EQ(containsString(mzComStringC("beta"), list), 0);
}

// The active assembly: none without an active document or with a part active; the assembly,
// also while one of its parts is edited in place (the host names the assembly as the part's
// holder). A sub-assembly made active stays the answer: its holder, an assembly document, is not
// a plain document object.
TEST(HostSmallTools, TheActiveAssembly) {
  hostFixtureC fx;
  ApplicationPtr app = fx.application();
  DocumentPtr found;
  EXPECT_FALSE(getActiveAssembly(app, found));
  partS block(fx);
  block.extrude(block.rectangle(block.plane(3), 0, 0, 4, 3), 2.0);
  const std::u16string blockFile = fx.target("Block.ipt").u16string();
  block.doc.SaveAs(blockFile, false);
  EXPECT_FALSE(getActiveAssembly(app, found));
  // A failed call leaves the output empty, even though a part is active.
  EXPECT_FALSE(found);
  EXPECT_FALSE(DocumentPtr(block.doc).ReferencingDocument());  // placed nowhere yet

  AssemblyDocumentPtr sub(app.Documents().Add(kAssembly, u"", true));
  ComponentOccurrencePtr occurrence = sub.ComponentDefinition().Occurrences().Add(blockFile, movedBy(block.tg, 0));
  ASSERT_TRUE(getActiveAssembly(app, found));
  EXPECT_TRUE(found == sub);
  EXPECT_FALSE(DocumentPtr(sub).ReferencingDocument());
  EXPECT_TRUE(DocumentPtr(DocumentPtr(block.doc).ReferencingDocument()) == sub);

  occurrence.Edit();
  // Emptied so that the next check cannot pass on the assembly left over from the previous call.
  found = DocumentPtr();
  ASSERT_TRUE(getActiveAssembly(app, found));
  EXPECT_TRUE(found == sub);
  EXPECT_TRUE(DocumentPtr(DocumentPtr(block.doc).ReferencingDocument()) == sub);
  occurrence.ExitEdit();

  const std::u16string subFile = fx.target("Sub.iam").u16string();
  // The sub-assembly needs a file of its own before it can be placed, since occurrences are added
  // by file name.
  sub.SaveAs(subFile, false);
  AssemblyDocumentPtr top(app.Documents().Add(kAssembly, u"", true));
  top.ComponentDefinition().Occurrences().Add(subFile, movedBy(block.tg, 10));
  ASSERT_TRUE(getActiveAssembly(app, found));
  EXPECT_TRUE(found == top);
  // The new top assembly was active until here. Both stay open, so the changed answer below
  // follows from the activation alone.
  DocumentPtr(sub).Activate();
  EXPECT_TRUE(DocumentPtr(DocumentPtr(sub).ReferencingDocument()) == top);
  ASSERT_TRUE(getActiveAssembly(app, found));
  EXPECT_TRUE(found == sub);
}

}  // namespace
