#pragma once
// Part data beside the feature journal: user coordinate systems, iMate definitions, model
// annotations (recorded, never drawn), and the document's assets (appearances and materials) with
// the appearances given to the part, its features and faces.
//
// These records are values of the part model (partmodel.h): one hostPartDataS replaced as a whole
// on each change, so a model snapshot holds them too. Faces are named by their TransientKey,
// features and work geometry by their model ids.
//
// A user coordinate system is placed by six model parameters (x, y, z offsets in cm, then the x, y,
// z angles in radians). Its rotation is R = Rz(angle z) · Ry(angle y) · Rx(angle x) (turns about
// the fixed part axes, x first); its origin is the offset. Its planes, axes and origin point are
// work features that follow it (hostWorkDefE::ucs).
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "libs/KorvCore/loader/mzmathtypes.h"

using hostIdT = uint32_t;

// A rigid placement: origin and the rotated x, y, z axes (orthonormal, right-handed).
struct hostPlacementS {
  vectorC3d<double> origin{};
  vectorC3d<double> xAxis{1, 0, 0};
  vectorC3d<double> yAxis{0, 1, 0};
  vectorC3d<double> zAxis{0, 0, 1};
};

// The placement of six values (x, y, z, angle x, angle y, angle z), and back. The angles come back
// in (-pi, pi], angle y in [-pi/2, pi/2]; at angle y = ±pi/2 the x angle is 0.
hostPlacementS hostPlacementOf(const double values[6]);
void hostPlacementValues(const hostPlacementS& placement, double values[6]);
// A placement from a 4x4 matrix m[row][column] (rotation in the upper 3x3, translation in column
// 3); the x and y columns are made orthonormal (x kept, y made perpendicular). None for a zero x
// column or a y column parallel to it.
std::optional<hostPlacementS> hostPlacementFromMatrix(const double m[4][4]);

struct hostUcsS {
  hostIdT id = 0;
  std::string name;
  bool visible = true;
  hostIdT parameters[6] = {};  // x, y, z offsets; x, y, z angles
  hostIdT planes[3] = {};      // XY, XZ, YZ
  hostIdT axes[3] = {};        // X, Y, Z
  hostIdT point = 0;           // origin
};

// What an iMate, an intent or an annotation is attached to.
struct hostEntityRefS {
  enum class kindE { none, face, edge, workPlane, workAxis, workPoint, point };
  kindE kind = kindE::none;
  uint32_t key = 0;            // face, edge: its TransientKey
  hostIdT work = 0;            // work geometry
  vectorC3d<double> point{};   // point: a model point (cm)
};

enum class hostImateKindE { mate, insert };

struct hostImateS {
  hostIdT id = 0;
  hostImateKindE kind = hostImateKindE::mate;
  std::string name;
  hostEntityRefS entity;
  double offset = 0.0;              // cm
  bool aligned = true;              // insert: the flag of its creation
  std::optional<vectorC3d<double>> point;  // the point given with it, when one was
  // An assembly's iMate on its occurrences' geometry: the occurrence the entity is seen through
  // (names along its path joined by "/"); `entity.key` is then the key in the occurrence's part.
  std::string occurrence;
};

// A geometry intent: the entity and, when given, where on it.
struct hostIntentS {
  hostEntityRefS entity;
  std::optional<vectorC3d<double>> at;
};

struct hostModelDimensionS {
  hostIdT id = 0;
  std::string name;
  hostIntentS intents[2];
  hostIdT plane = 0;                 // the annotation plane's work plane
  vectorC3d<double> textPoint{};
  int32_t type = 60161;              // 0xEB01 aligned, 0xEB02 horizontal, 0xEB03 vertical
  bool hideValue = false;
  std::string text;                  // shown in place of the value when hideValue
};

struct hostLeaderNoteS {
  hostIdT id = 0;
  std::string name;
  std::vector<hostIntentS> points;   // the leader's points in order (the first is where the text goes)
  std::string text;
  hostIdT plane = 0;
};

inline constexpr int32_t kHostAssetAppearance = 99073;
inline constexpr int32_t kHostAssetMaterial = 99074;

// A colour value: components 0-255, opacity as given.
struct hostColorS {
  int32_t red = 0, green = 0, blue = 0;
  double opacity = 1.0;
  friend bool operator==(const hostColorS&, const hostColorS&) = default;
};

// An asset value: a colour or a float.
struct hostAssetValueS {
  std::string name;
  bool isColor = false;
  hostColorS color;
  double number = 0.0;
};

struct hostAssetS {
  hostIdT id = 0;
  int32_t kind = kHostAssetAppearance;
  std::string name;
  std::string displayName;
  std::string category;
  std::vector<hostAssetValueS> values;  // appearances: generic_diffuse, generic_transparency
  double density = 1.0;                 // materials: structural_Density, g/cm³
  std::string appearance;               // materials: the name of their appearance asset
  const hostAssetValueS* value(std::string_view name) const noexcept;
};

struct hostPartDataS {
  std::vector<hostUcsS> ucs;
  std::vector<hostImateS> imates;
  std::vector<hostModelDimensionS> dimensions;
  std::vector<hostLeaderNoteS> leaderNotes;
  std::vector<hostAssetS> assets;
  hostIdT material = 0;                   // the part's material asset
  hostIdT appearance = 0;                 // the part's appearance override; 0: its material's
  std::map<uint32_t, hostIdT> faceAppearances;     // TransientKey -> appearance asset
  std::map<hostIdT, hostIdT> featureAppearances;   // feature -> appearance asset
  uint32_t ucsNames = 0, mateNames = 0, insertNames = 0, dimensionNames = 0, noteNames = 0;

  const hostAssetS* asset(hostIdT id) const noexcept;
  const hostAssetS* assetByName(std::string_view name) const noexcept;
};

// The part's default assets: the appearance "Default" and the material "Generic" (1 g/cm³).
inline constexpr const char* kHostDefaultAppearance = "Default";
inline constexpr const char* kHostDefaultMaterial = "Generic";
