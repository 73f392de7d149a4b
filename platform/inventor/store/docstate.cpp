// The recorded state of the save form: views, settings, loft conditions and mappings.
#include "platform/inventor/store/docstate.h"

#include <pugixml.hpp>

#include "platform/inventor/model/part.h"

// Writes a document's recorded state as XML elements and reads such elements back. The writer
// takes its values from the live document, while the reader fills a plain structure and touches no
// document. The two agree on element and attribute names, so a change to one needs the same change
// in the other. Lofts are written for part documents alone.
void hostWriteDocState(pugi::xml_node root, hostDocumentC& doc) {
  const hostDocModelS& m = doc.model();
  pugi::xml_node views = root.append_child("views");
  for (const hostViewS& v : m.views) {
    // The view's key is not written, so a view read back has no key from the file.
    pugi::xml_node view = views.append_child("view");
    view.append_attribute("visible") = v.visible;
    view.append_attribute("orientation") = v.orientation;
    view.append_attribute("fits") = v.fits;
    view.append_attribute("updates") = v.updates;
  }
  pugi::xml_node settings = root.append_child("settings");
  settings.append_attribute("bomStructure") = m.bomStructure;
  settings.append_attribute("allowSectioning") = m.allowSectioning;
  const hostPartS* part = doc.partState();
  // Other documents get no lofts element at all; the reader then iterates over an empty node and
  // finds no lofts.
  if (!part) return;
  pugi::xml_node lofts = root.append_child("lofts");
  for (const auto& f : part->model.featureRecords()) {
    if (f->kind != hostFeatureKindE::loft) continue;
    pugi::xml_node loft = lofts.append_child("loft");
    loft.append_attribute("name") = f->name.c_str();
    loft.append_attribute("startCondition") = f->startCondition;
    loft.append_attribute("endCondition") = f->endCondition;
    for (const hostLoftMapSetT& set : f->mapping) {
      pugi::xml_node mapping = loft.append_child("mapping");
      for (const hostLoftMapPointS& p : set) {
        pugi::xml_node point = mapping.append_child("point");
        point.append_attribute("section") = p.section;
        point.append_attribute("x") = hostShortestNumber(p.point.x).c_str();
        point.append_attribute("y") = hostShortestNumber(p.point.y).c_str();
        point.append_attribute("z") = hostShortestNumber(p.point.z).c_str();
      }
    }
  }
}

void hostReadDocState(pugi::xml_node root, hostSavedStateS& state) {
  // Views are appended to what the structure already holds, so the caller should pass a fresh one.
  for (pugi::xml_node v : root.child("views").children("view")) {
    hostViewS view;
    // A missing attribute reads as shown, with the default orientation, and the two counters read
    // as 0.
    view.visible = v.attribute("visible").as_bool(true);
    view.orientation = v.attribute("orientation").as_int(hostViewDefault);
    view.fits = v.attribute("fits").as_int();
    view.updates = v.attribute("updates").as_int();
    state.views.push_back(view);
  }
  // Without a settings element the structure keeps the values it came with.
  if (pugi::xml_node s = root.child("settings")) {
    state.bomStructure = s.attribute("bomStructure").as_int(hostBomNormal);
    state.allowSectioning = s.attribute("allowSectioning").as_bool(true);
  }
  for (pugi::xml_node l : root.child("lofts").children("loft")) {
    hostSavedLoftS loft;
    loft.name = l.attribute("name").as_string();
    loft.startCondition = l.attribute("startCondition").as_int(hostLoftConditionFree);
    loft.endCondition = l.attribute("endCondition").as_int(hostLoftConditionFree);
    for (pugi::xml_node m : l.children("mapping")) {
      // A mapping without points is still added as an empty set, so the number and order of the
      // sets are kept.
      hostLoftMapSetT set;
      for (pugi::xml_node p : m.children("point"))
        set.push_back({p.attribute("section").as_int(),
                       {p.attribute("x").as_double(), p.attribute("y").as_double(), p.attribute("z").as_double()}});
      loft.mapping.push_back(std::move(set));
    }
    state.lofts.push_back(std::move(loft));
  }
}
