#pragma once
// The save form's <workGeometry> element of a part or an assembly: every work plane, axis and
// point in the order they were made, with its name, visibility and geometry (cm).
//
//   <workGeometry>
//     <work kind="plane" name= visible= definition="origin|fixed|derived" origin="x y z" x="x y z" y="x y z"/>
//     <work kind="axis" ... origin="x y z" direction="x y z"/>  <work kind="point" ... origin="x y z"/>
//   </workGeometry>
#include <string>
#include <vector>

#include "platform/inventor/kernel/partmodel.h"

struct hostSavedWorkS {
  std::string kind, name, definition;
  bool visible = true;
  hostVec3 origin{}, xAxis{}, yAxis{}, direction{};
};

// The <workGeometry> element of the model, as text.
std::string hostWorkGeometryXml(const hostPartModelC& model);
// Reads a <workGeometry> element; empty when the text is none.
std::vector<hostSavedWorkS> hostParseWorkGeometry(const std::string& xml);
