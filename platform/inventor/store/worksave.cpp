// The <workGeometry> element of the save form: writer and reader.
#include "platform/inventor/store/worksave.h"

#include <algorithm>
#include <cstdio>
#include <pugixml.hpp>
#include <sstream>

#include "platform/inventor/kernel/expr.h"
#include "platform/inventor/store/vectext.h"

namespace {

// Turns a model's work planes, axes and points into one workGeometry element, and reads such an
// element back into plain records. The writer gathers the ids kind by kind, puts them into one
// order and asks the model for each feature's geometry. The reader copies attributes without
// checking them, so kind and definition stay strings. Attribute names must match on the two sides.
const char* definitionName(hostWorkDefE d) {
  switch (d) {
    case hostWorkDefE::origin: return "origin";
    case hostWorkDefE::fixed: return "fixed";
    default: return "derived";
  }
}

}  // namespace

std::string hostWorkGeometryXml(const hostPartModelC& m) {
  std::vector<hostIdT> ids;
  for (hostWorkKindE k : {hostWorkKindE::plane, hostWorkKindE::axis, hostWorkKindE::point}) {
    const std::vector<hostIdT> some = m.workFeatures(k);
    ids.insert(ids.end(), some.begin(), some.end());
  }
  // The ids arrive grouped by kind: planes 1 and 4, then axis 2, become 1, 2, 4.
  std::sort(ids.begin(), ids.end());  // ids are given in creation order
  pugi::xml_document xml;
  pugi::xml_node root = xml.append_child("workGeometry");
  for (hostIdT id : ids) {
    const hostWorkFeatureS* w = m.workFeature(id);
    if (!w) continue;
    pugi::xml_node n = root.append_child("work");
    n.append_attribute("kind") = w->kind == hostWorkKindE::plane ? "plane" : w->kind == hostWorkKindE::axis ? "axis" : "point";
    n.append_attribute("name") = w->name.c_str();
    n.append_attribute("visible") = w->visible;
    n.append_attribute("definition") = definitionName(w->definition);
    if (w->kind == hostWorkKindE::plane) {
      // A plane whose frame the model cannot give is still written, only without geometry
      // attributes; it reads back with zero vectors.
      if (const auto f = m.workPlaneFrame(id)) {
        n.append_attribute("origin") = hostVec3Text(f.value.origin).c_str();
        n.append_attribute("x") = hostVec3Text(f.value.xAxis).c_str();
        n.append_attribute("y") = hostVec3Text(f.value.yAxis).c_str();
      }
    } else if (w->kind == hostWorkKindE::axis) {
      if (const auto f = m.workAxis(id)) {
        n.append_attribute("origin") = hostVec3Text(f.value.origin).c_str();
        n.append_attribute("direction") = hostVec3Text(f.value.xAxis).c_str();
      }
    } else if (const auto p = m.workPoint(id)) {
      n.append_attribute("origin") = hostVec3Text(p.value).c_str();
    }
  }
  std::ostringstream out;
  // Printing the node rather than the document gives the element alone, without an XML
  // declaration.
  root.print(out, "", pugi::format_raw);
  return out.str();
}

std::vector<hostSavedWorkS> hostParseWorkGeometry(const std::string& text) {
  std::vector<hostSavedWorkS> out;
  pugi::xml_document xml;
  // Text that does not parse gives an empty list. So does another root name, since pugixml then
  // returns a null node without children.
  if (!xml.load_string(text.c_str())) return out;
  for (pugi::xml_node n : xml.child("workGeometry").children("work")) {
    hostSavedWorkS w;
    w.kind = n.attribute("kind").as_string();
    w.name = n.attribute("name").as_string();
    w.definition = n.attribute("definition").as_string();
    w.visible = n.attribute("visible").as_bool(true);
    // An absent attribute reads as empty text and so as a zero vector; kind tells which vectors
    // carry meaning.
    w.origin = hostVec3FromText(n.attribute("origin").as_string());
    w.xAxis = hostVec3FromText(n.attribute("x").as_string());
    w.yAxis = hostVec3FromText(n.attribute("y").as_string());
    w.direction = hostVec3FromText(n.attribute("direction").as_string());
    out.push_back(std::move(w));
  }
  return out;
}
