#pragma once
// A drawing's part of the save form: its sheets with their placed symbols, and its sketched-symbol
// definitions with the entities of their sketches (counts by kind, each curve's points and line
// style) and their text boxes.
//
//   <drawing activeSheet="1">
//     <sheet name="Sheet:1" width="42" height="29.7">
//       <symbol definition="Name" x= y= rotation= scale=/></sheet>
//     <symbolDefinition name= points= lines= arcs= circles= ellipses= splines= textBoxes=>
//       <entity kind="line|arc|circle|ellipse|spline" lineType= lineWeight= lineScale= construction=
//               points="x y;x y" [radius= minorRadius= axis="x y" clockwise=]/>
//       <entity kind="point" points="x y"/>  (a point no curve uses)
//       <textBox text= corner1="x y" corner2="x y" horizontal= vertical=/></symbolDefinition>
//   </drawing>
#include <map>
#include <string>
#include <vector>

#include "platform/inventor/kernel/partmodel.h"
#include "platform/inventor/model/document.h"

namespace pugi {
class xml_node;
}

struct hostSavedDrawingS {
  struct symbolS {
    std::string definition;
    hostVec2 position{};
    double rotation = 0.0, scale = 1.0;
  };
  struct sheetS {
    std::string name;
    double width = 0.0, height = 0.0;
    std::vector<symbolS> symbols;
  };
  struct entityS {
    std::string kind;
    int32_t lineType = 0;
    double lineWeight = 0.0, lineScale = 1.0;
    bool construction = false, clockwise = false;
    std::vector<hostVec2> points;  // line: start, end; arc: centre, start, end; circle, ellipse: centre; spline: fit points
    double radius = 0.0, minorRadius = 0.0;
    hostVec2 axis{};
  };
  struct textBoxS {
    std::u16string text;
    hostVec2 corner1{}, corner2{};
    int32_t horizontal = 0, vertical = 0;
  };
  struct definitionS {
    std::string name;
    std::map<std::string, int> counts;  // by kind: "points", "lines", ... "textBoxes"
    std::vector<entityS> entities;      // the curves and the points no curve uses, in creation order
    std::vector<textBoxS> textBoxes;
  };
  bool present = false;  // the document had a <drawing> element
  int activeSheet = 0;   // 1-based
  std::vector<sheetS> sheets;
  std::vector<definitionS> definitions;

  const definitionS* definition(std::string_view name) const;
};

// The drawing's <drawing> element as text; empty for other documents.
std::string hostDrawingXml(const hostDocumentC& doc);
// Reads the <drawing> element of a save form's root (absent: `present` false).
void hostReadDrawing(pugi::xml_node root, hostSavedDrawingS& drawing);
// The lines `korvhost inspect` prints for it.
std::string hostDescribeDrawing(const hostSavedDrawingS& drawing);
// A drawing as a template or a saved drawing gives it: sheets, definitions with their sketches
// and text boxes, placed symbols (nothing for a form without a <drawing> element). False, with
// `error` and the drawing unchanged, for a form it cannot rebuild.
bool hostApplySavedDrawing(hostDocumentC& doc, const hostSavedDrawingS& drawing, std::string* error = nullptr);
