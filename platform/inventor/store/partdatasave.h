#pragma once
// The save form's <partData> element of a part: its assets, material and appearances (the part's,
// per feature by name, per face by TransientKey), coordinate systems, iMates and annotations.
//
//   <partData material="Steel" appearance="Red">
//     <asset kind="appearance|material" name= displayName= category= [density= appearance=]>
//       <color name="generic_diffuse" rgb="r g b" opacity=/> <float name="generic_transparency" value=/>
//     </asset>
//     <ucs name= visible= values="x y z ax ay az" parameters="d0 ... d5"/>        (cm, radians)
//     <imate name= kind="mate|insert" entity="face|edge" key= offset= aligned= [point="x y z"] [occurrence=]/>
//     <dimension name= type= hideValue= text= plane= textPoint="x y z"><intent .../><intent .../></dimension>
//     <leaderNote name= text= plane=><intent entity="face|edge|workPoint|...|point" ref= key= point=/>...</leaderNote>
//     <faceAppearance key= asset=/> <featureAppearance feature= asset=/>
//   </partData>
//
// Work geometry is named by its name, faces and edges by their TransientKey.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/inventor/kernel/partmodel.h"

struct hostSavedPartDataS {
  struct assetS {
    std::string kind, name, displayName, category, appearance;
    double density = 0.0;
    std::optional<hostColorS> diffuse;
    double transparency = 0.0;
  };
  struct ucsS {
    std::string name;
    bool visible = true;
    double values[6] = {};
    std::vector<std::string> parameters;
  };
  struct imateS {
    std::string name, kind, entity;
    uint32_t key = 0;
    double offset = 0.0;
    bool aligned = true;
    std::string occurrence;  // an assembly's iMate on an occurrence's face or edge
  };
  struct intentS {
    std::string entity, ref;
    uint32_t key = 0;
  };
  struct dimensionS {
    std::string name, text, plane;
    int32_t type = 0;
    bool hideValue = false;
    hostVec3 textPoint{};
    std::vector<intentS> intents;
  };
  struct noteS {
    std::string name, text, plane;
    std::vector<intentS> points;
  };
  std::string material, appearance;
  std::vector<assetS> assets;
  std::vector<ucsS> ucs;
  std::vector<imateS> imates;
  std::vector<dimensionS> dimensions;
  std::vector<noteS> leaderNotes;
  std::map<uint32_t, std::string> faceAppearances;
  std::map<std::string, std::string> featureAppearances;

  const assetS* asset(const std::string& name) const;
};

// The <partData> element of the model, as text; with `faceExists`, only the appearances of faces it
// accepts (a face a later feature removed keeps no appearance).
std::string hostPartDataXml(const hostPartModelC& model, const std::function<bool(uint32_t)>& faceExists = {});
// Reads a <partData> element; none when the text is not one.
std::optional<hostSavedPartDataS> hostParsePartData(const std::string& xml);
