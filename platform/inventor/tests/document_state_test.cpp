// Recorded document and session state through the client wrappers: views and cameras, the
// bill-of-materials structure and modelling settings in the saved form; the interaction switch,
// the user-interface lock, the active environment and the sketch in edit.
#include <gtest/gtest.h>

#include <functional>

#include "platform/inventor/testing/part_kit.h"
#include "platform/inventor/testing/part_calls.h"

using namespace inventor;

namespace {

using namespace hostPartKit;

// What the builders do after a build: turn the first view (a shown document has one), or add a
// view to a hidden document first; the camera is a copy until it is applied.
TEST(DocumentState, ViewsCamerasAndSettingsAreSavedAndOpenedAgain) {
  hostFixtureC fx;
  partS shown(fx);
  ViewsPtr views = shown.doc.Views();
  ASSERT_EQ(views.Count(), 1);
  ViewPtr first(views.Item(1));
  EXPECT_TRUE(ViewPtr(views.Item(1)) == first);
  CameraPtr camera = first.Camera();
  camera.putViewOrientation(10759);
  EXPECT_NE(first.Camera().ViewOrientation(), 10759);  // not applied yet
  camera.Apply();
  EXPECT_EQ(first.Camera().ViewOrientation(), 10759);
  first.putVisible(true);
  first.Update(true);

  PartDocumentPtr hidden(fx.application().Documents().Add(kPart, u"", false));
  ViewsPtr hiddenViews = hidden.Views();
  EXPECT_EQ(hiddenViews.Count(), 0);
  ViewPtr added = hiddenViews.Add();
  added.Fit();
  added.putVisible(false);
  EXPECT_EQ(hiddenViews.Count(), 1);

  // Bill-of-materials structure and sectioning, as the part builder sets them.
  PartComponentDefinitionPtr def = hidden.ComponentDefinition();
  EXPECT_EQ(def.BOMStructure(), 51970);
  def.putBOMStructure(51973);
  EXPECT_EQ(errorOf([&] { def.putBOMStructure(0); }), E_INVALIDARG);
  EXPECT_EQ(def.BOMStructure(), 51973);
  ModelingSettingsPtr settings = hidden.ModelingSettings();
  EXPECT_TRUE(settings.AllowSectioning());
  settings.putAllowSectioning(false);

  shown.doc.SaveAs(fx.target("Shown.ipt").u16string(), false);
  hidden.SaveAs(fx.target("Hidden.ipt").u16string(), false);
  savedDocC savedShown(fx.target("Shown.ipt")), savedHidden(fx.target("Hidden.ipt"));
  ASSERT_TRUE(savedShown.ok()) << savedShown.error();
  ASSERT_TRUE(savedHidden.ok()) << savedHidden.error();
  const auto& a = savedShown.doc().state;
  ASSERT_EQ(a.views.size(), 1u);
  EXPECT_EQ(a.views[0].orientation, 10759);
  EXPECT_TRUE(a.views[0].visible);
  EXPECT_EQ(a.views[0].updates, 1);
  EXPECT_EQ(a.bomStructure, 51970);
  EXPECT_TRUE(a.allowSectioning);
  const auto& b = savedHidden.doc().state;
  ASSERT_EQ(b.views.size(), 1u);
  EXPECT_FALSE(b.views[0].visible);
  EXPECT_EQ(b.views[0].fits, 1);
  EXPECT_NE(b.views[0].orientation, 10759);
  EXPECT_EQ(b.bomStructure, 51973);
  EXPECT_FALSE(b.allowSectioning);

  // Opened again (shown): the saved view, not a second one, and the settings.
  hidden.Close(true);
  PartDocumentPtr opened(fx.application().Documents().Open(fx.target("Hidden.ipt").u16string(), true));
  ASSERT_EQ(opened.Views().Count(), 1);
  EXPECT_FALSE(ViewPtr(opened.Views().Item(1)).Visible());
  EXPECT_EQ(PartComponentDefinitionPtr(opened.ComponentDefinition()).BOMStructure(), 51973);
  EXPECT_FALSE(opened.ModelingSettings().AllowSectioning());

  // A closed document's views and cameras answer as deleted.
  opened.Close(true);
  EXPECT_EQ(errorOf([&] { added.Visible(); }), E_FAIL);
  EXPECT_EQ(errorOf([&] { hiddenViews.Count(); }), E_FAIL);
}

// The switches a build turns on and must turn off again, read back through the wrappers and in
// the host's own state (what a fault sweep checks).
TEST(DocumentState, InteractionSwitchAndUserInterfaceLock) {
  hostFixtureC fx;
  ApplicationPtr app = fx.application();
  InputSettingsPtr input = app.InputSettings();
  UserInterfaceManagerPtr ui = app.UserInterfaceManager();
  EXPECT_FALSE(input.InteractionOff());
  EXPECT_FALSE(ui.UserInteractionDisabled());
  input.putInteractionOff(true);
  ui.putUserInteractionDisabled(true);
  EXPECT_TRUE(app.InputSettings().InteractionOff());
  EXPECT_TRUE(app.UserInterfaceManager().UserInteractionDisabled());
  EXPECT_TRUE(fx.host().session().interactionOff);
  EXPECT_TRUE(fx.host().session().userInteractionDisabled);
  input.putInteractionOff(false);
  ui.putUserInteractionDisabled(false);
  EXPECT_FALSE(fx.host().session().interactionOff);
  EXPECT_FALSE(fx.host().session().userInteractionDisabled);
}

// Leaving sketch edit before a build: the environment says so, the active edit object is the
// sketch, and ExitEdit (or deleting the sketch, or closing its document) ends it.
TEST(DocumentState, SketchEditAndTheActiveEnvironment) {
  hostFixtureC fx;
  ApplicationPtr app = fx.application();
  UserInterfaceManagerPtr ui = app.UserInterfaceManager();
  EXPECT_EQ(ui.ActiveEnvironmentName().view(), u"PMxNoDocumentEnvironment");
  partS p(fx);
  EXPECT_EQ(ui.ActiveEnvironmentName().view(), u"PMxPartEnvironment");
  PlanarSketchPtr s = p.sketch(p.plane(3));
  PlanarSketchPtr other = p.sketch(p.plane(2));
  EXPECT_EQ(app.ActiveEditObject().Type(), 0x05000100);  // the document

  s.Edit();
  EXPECT_EQ(ui.ActiveEnvironmentName().view(), u"PMxPartSketchEnvironment");
  ObjectPtr edited = app.ActiveEditObject();
  EXPECT_EQ(edited.Type(), 0x05009700);
  EXPECT_TRUE(PlanarSketchPtr(edited) == s);
  other.ExitEdit();  // not in edit: nothing
  EXPECT_EQ(ui.ActiveEnvironmentName().view(), u"PMxPartSketchEnvironment");
  PlanarSketchPtr(edited).ExitEdit();
  EXPECT_EQ(ui.ActiveEnvironmentName().view(), u"PMxPartEnvironment");
  EXPECT_EQ(app.ActiveEditObject().Type(), 0x05000100);

  other.Edit();
  other.Delete();
  EXPECT_EQ(ui.ActiveEnvironmentName().view(), u"PMxPartEnvironment");
  s.Edit();
  p.doc.Close(true);
  EXPECT_EQ(ui.ActiveEnvironmentName().view(), u"PMxNoDocumentEnvironment");
  EXPECT_FALSE(app.ActiveEditObject());
}

}  // namespace
