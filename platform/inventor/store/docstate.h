#pragma once
// The recorded state a saved document keeps beside its model: views, the bill-of-materials
// structure, the sectioning setting and each loft's conditions and point mapping.
//
//   <views><view visible="true" orientation="10759" fits="1" updates="0"/></views>
//   <settings bomStructure="51970" allowSectioning="true"/>
//   <lofts><loft name="Loft1" startCondition="34305" endCondition="34305">
//     <mapping><point section="1" x= y= z=/>...</mapping></loft></lofts>
#include <string>
#include <vector>

#include "platform/inventor/kernel/partmodel.h"
#include "platform/inventor/model/document.h"

namespace pugi {
class xml_node;
}

struct hostSavedLoftS {
  std::string name;
  int32_t startCondition = hostLoftConditionFree;
  int32_t endCondition = hostLoftConditionFree;
  std::vector<hostLoftMapSetT> mapping;
};

struct hostSavedStateS {
  std::vector<hostViewS> views;  // keys 0
  int32_t bomStructure = hostBomNormal;
  bool allowSectioning = true;
  std::vector<hostSavedLoftS> lofts;
};

// Appends the document's recorded state to the save form's root element.
void hostWriteDocState(pugi::xml_node root, hostDocumentC& doc);
// Reads it back (what is absent keeps its default).
void hostReadDocState(pugi::xml_node root, hostSavedStateS& state);
