// The catalogue's texts for the add-in's message keys and the translation service answering from
// them.
#include "platform/inventor/hostprog/catalogue_texts.h"

#include <string>

#include "KorvCore/loader/mzcomdsp.h"

namespace {

struct textS {
  const char* key;
  const char* text;  // %1, %2 ... are the add-in's place markers
};

// Sorted by key.
constexpr textS kTexts[] = {
    {"Msg_3dExport_001", "The CAD system could not create the geometry of the part"},
    {"Msg_3dExport_002", "The drilling cannot be built in %1: the host has no hole of its kind"},
    {"Msg_3dExport_003", "The drilling cannot be built: no planar face lies where it starts"},
    {"Msg_3dExport_006", "No part document is open to take the negative geometry"},
    {"Msg_PartConn_001", "Select a face"},
    {"Msg_PartConn_002", "Select an edge"},
    {"Msg_PartConn_003", "Select a vertex"},
    {"Msg_PartConn_004", "Select one %1"},
    {"Msg_PartConn_005", "Select element %1: %3 %2 selected"},
    {"Msg_PartConn_006", "Select element %1 of %2 (%3): %4 to %5 selected"},
    {"Msg_PartConn_007", "Select the geometry to measure, then end the selection"},
    {"Msg_Seamless_001", "The catalogue is busy with another request."},
    {"Msg_Seamless_002", "Finish or cancel it in the catalogue,"},
    {"Msg_Seamless_003", "then try again."},
    {"Msg_placement_001", "Manual placement"},
    {"Msg_placement_002", "Places the part on a point of a surface"},
    {"Msg_placement_003", "Pick a point on a surface of the assembly"},
    {"Msg_placement_004", "Placing needs an open assembly document"},
    {"Msg_placement_005", "Pick a point on a surface of the assembly"},
    {"Msg_placement_006", "Constrain by cylinder"},
    {"Msg_placement_007", "Places the part into a cylindrical hole or onto a circular edge"},
    {"Msg_placement_009", "Pick a circular edge of the assembly"},
    {"Msg_placement_010", "Pick a circular edge"},
    {"Msg_placement_011", "Pick a circular edge of the assembly"},
    {"Msg_placement_013", "Point on surface"},
    {"Msg_placement_016", "The part could not be placed"},
    {"Msg_placement_027", "The negative geometry cannot be built in %1: it must be a drilling, into a target part that has features"},
    {"Msg_placement_030", "Touch surface"},
    {"Msg_placement_031", "Places the part touching a surface of the assembly"},
    {"Msg_placement_032", "Pick a curved surface of the assembly"},
    {"Msg_placement_033", "The picked surface is not a sphere"},
    {"Msg_placement_034", "The spheres' radii do not agree"},
    {"Msg_placement_036", "The picked surface is not a cylinder"},
    {"Msg_placement_038", "The picked surface does not fit the part's connection surface"},
    {"Msg_placement_039", "The part has no surface to touch with"},
    {"Msg_placement_041", "Negative part on surface"},
    {"Msg_placement_042", "Cuts the negative part into the part under a picked point"},
    {"Msg_placement_043", "Pick a point on a face of the target part"},
    {"Msg_placement_048", "The negative geometry cannot be built into this document"},
    {"Msg_placement_049", "Place the part freely, then finish"},
    {"Msg_placement_052", "Places the part where the user puts it"},
};

const korvScriptableApiS* g_script = nullptr;
mzIDispatchC* g_engineService = nullptr;  // the engine's own menu service, for its menus

uint32_t translate(void*, korvScriptCallS* call) {
  mzComStringC key;
  if (call->arguments->size() < 1 || (*call->arguments)[0].toString(key) != 0) {
    g_script->raise(call, "TranslateResourceText", "type mismatch", 1);
    return 4;
  }
  const char* text = hostCatalogueText(key.toStdString());
  *call->result = text ? mzComVariantC(text) : mzComVariantC(key);
  return 0;
}

uint32_t getMenu(void*, korvScriptCallS* call) {
  mzComPtrT<mzIException> exception;
  const uint32_t status =
      mzComCallByNameEx(*g_engineService, mzComStringC("GetMenu"), mzComVariantArrayC(), *call->result, exception);
  if (status != 0) g_script->raise(call, "GetMenu", "the engine's menu service has no menu", 1);
  return status;
}

}  // namespace

const char* hostCatalogueText(std::string_view key) {
  for (const textS& t : kTexts)
    if (key == t.key) return t.text;
  return nullptr;
}

void hostInstallCatalogueTexts(const korvScriptableApiS& script) {
  if (g_script) return;
  // The engine's service, made before the catalogue's takes its name.
  g_engineService = new mzIDispatchC(mzIDispatchC::createObject("iface.menuservice"));
  g_script = &script;
  korvScriptClassH service = script.defineClass("iface.menuservice");
  script.addHandler(service, "TranslateResourceText", korvSCRIPT_CALL, 2, &translate, nullptr);
  script.addHandler(service, "GetMenu", korvSCRIPT_CALL, 0, &getMenu, nullptr);
  script.setCreatable(service, korvSCRIPT_SHARED_INSTANCE);
}
