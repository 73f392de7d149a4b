#pragma once
// The 2D build: a 2D meta document (a drawing made of figures, or a single figure) drawn into the
// sketch of one sketched-symbol definition of the host's active drawing, and one instance of that
// definition placed at the centre of the active sheet.
//
// The "DRAWING" handler creates the definition (named "<name> View: <view number>"; a name the
// drawing already holds gets " (2)", " (3)", ... so the same drawing can be inserted again); the
// "FIGURE" handler draws each figure's shapes into it, with the line style the figure's
// "SHAPEATTR" entries state. A figure read without a drawing creates the definition itself.
#include <cstdint>

#include "KorvCore/loader/mzstring.h"
#include "KorvMetaApi/metaread/metacom.h"
#include "KorvMetaApi/metaread/metatree.h"
#include "KorvMetaApi/metaread/reader.h"
#include "inventor/wrappers.h"

// Line types and weights of the 2D build.
inline constexpr int32_t kLineTypeContinuous = 37633;
inline constexpr int32_t kLineTypeDashed = 37634;
inline constexpr int32_t kLineTypeChain = 37638;
inline constexpr int32_t kLineTypeHidden = 37641;
inline constexpr double kLineWeightUnit = 0.025;
inline constexpr double kLineScale2d = 0.5;
// The fit method of splines through tessellated curves.
inline constexpr int32_t kSplineFitSmooth = 26371;
// The scale of the placed instance.
inline constexpr double kPlacedSymbolScale = 0.1;

struct invCreation2dS {
  inventor::ApplicationPtr application;  // empty when no ready host was found
  bool hasDefinition = false;            // a "DRAWING" handler has created the definition
  mzComStringC name;                     // name of the definition the build draws into
  inventor::SketchedSymbolDefinitionPtr definition;

  invCreation2dS() = default;
  invCreation2dS(invCreation2dS&& other) noexcept = default;
  invCreation2dS& operator=(invCreation2dS&& other) noexcept = default;

  // Attaches to the running host and waits until it is ready, as the 3D context does.
  static invCreation2dS createForLocal(int wait);
};

// The 2D reader; its userData is the build's invCreation2dS. It owns its handlers.
class invReader2dC : public metaReaderC {
 public:
  explicit invReader2dC(invCreation2dS* context) { userData = context; }
  ~invReader2dC() override;
  invCreation2dS& context() const { return *static_cast<invCreation2dS*>(userData); }
};

class meta2dComDrawingC : public metaComC {
 public:
  meta2dComDrawingC() : metaComC(mzComStringC("DRAWING")) {}
  void execute(metaReaderC* reader, metaTreePtrT node, void* data) override;
};

class meta2dComFigureC : public metaComC {
 public:
  meta2dComFigureC() : metaComC(mzComStringC("FIGURE")) {}
  // Closes an open edit, keeping what was drawn.
  ~meta2dComFigureC() override;
  void execute(metaReaderC* reader, metaTreePtrT node, void* data) override;

  inventor::DrawingSketchPtr sketch;
  inventor::SketchedSymbolDefinitionPtr definition;
  inventor::DrawingDocumentPtr drawingDocument;
  bool editing = false;
};

// Builds the 2D document under root (a "DRAWING" or "FIGURE" node and its following siblings)
// into the active drawing and places the definition; 1 on success. Host failures are raised as
// _com_error (E_POINTER when there is no host, no active drawing or no sheet), malformed nodes as
// errorC. The numeric locale is "C" during the build and restored on every path.
int build2d(metaTreePtrT root, invCreation2dS& context);
// Runs the 2D reader with the "DRAWING" and "FIGURE" handlers from root.
void executeReader2d(metaTreePtrT root, invCreation2dS& context);

