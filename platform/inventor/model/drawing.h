#pragma once
// Drawing documents: sheets (size in cm), sketched-symbol definitions, each with its 2D sketch
// (lines, arcs, circles, ellipses, splines and text boxes, every curve with its line style), and
// the symbols placed on a sheet. Nothing is drawn: the drawing is recorded and saved.
//
// The sketches of the definitions live in a part model of their own (hostDrawingS::sketches, a
// geometry-less one), so a drawing sketch has the part sketch's entity collections and entity
// objects; it holds 2D entities only (no profiles, no features). Text boxes are the drawing's.
#include <optional>
#include <string>
#include <vector>

#include "platform/inventor/model/addins.h"
#include "platform/inventor/model/part.h"
#include "platform/inventor/model/sketch.h"

// Text box justification codes.
inline constexpr int32_t kHostJustifyLeft = 19969;
inline constexpr int32_t kHostJustifyCenter = 19970;
inline constexpr int32_t kHostJustifyRight = 19971;
inline constexpr int32_t kHostJustifyTop = 25601;
inline constexpr int32_t kHostJustifyMiddle = 25602;
inline constexpr int32_t kHostJustifyBottom = 25603;

// A new drawing's sheet: A3 landscape, in cm.
inline constexpr double kHostSheetWidth = 42.0;
inline constexpr double kHostSheetHeight = 29.7;

struct hostTextBoxS {
  uint64_t key = 0;
  hostVec2 corner1{}, corner2{};  // sketch coordinates, cm
  std::u16string text;            // as given, formatting tags included
  int32_t horizontal = kHostJustifyLeft;
  int32_t vertical = kHostJustifyTop;
};

struct hostSymbolDefinitionS {
  uint64_t key = 0;
  std::string name;
  hostIdT sketch = 0;  // in hostDrawingS::sketches
  std::vector<hostTextBoxS> textBoxes;
  // While in edit: the state at Edit, which ExitEdit(false) restores.
  struct editS {
    hostSketchS sketch;
    std::vector<hostTextBoxS> textBoxes;
  };
  std::optional<editS> edit;
};

struct hostPlacedSymbolS {
  uint64_t key = 0;
  uint64_t definition = 0;  // hostSymbolDefinitionS::key
  hostVec2 position{};      // sheet coordinates, cm
  double rotation = 0.0;    // radians
  double scale = 1.0;
};

struct hostSheetS {
  uint64_t key = 0;
  std::string name;
  double width = kHostSheetWidth, height = kHostSheetHeight;
  std::vector<hostPlacedSymbolS> symbols;
};

// What a transaction restores of a drawing.
struct hostDrawingRecordsS {
  hostPartModelC sketches;
  std::vector<hostSheetS> sheets;
  size_t activeSheet = 0;
  std::vector<hostSymbolDefinitionS> definitions;
};

struct hostDrawingS {
  hostDrawingS();  // one sheet, no definitions
  hostPartS sketches{false};
  std::vector<hostSheetS> sheets;
  size_t activeSheet = 0;
  std::vector<hostSymbolDefinitionS> definitions;
  uint64_t keys = 0;  // never reset: an object made after a snapshot stays deleted once restored

  hostDrawingRecordsS records() const { return {sketches.model, sheets, activeSheet, definitions}; }
  void restore(const hostDrawingRecordsS& r) {
    sketches.model = r.sketches;
    sheets = r.sheets;
    activeSheet = r.activeSheet;
    definitions = r.definitions;
  }

  uint64_t newKey() { return ++keys; }
  hostSheetS* sheet(uint64_t key);
  hostSymbolDefinitionS* definition(uint64_t key);
  hostSymbolDefinitionS* definitionByName(std::string_view name);
  hostSymbolDefinitionS* definitionOfSketch(hostIdT sketch);
};

// Live-map keys (in hostDrawingS::sketches.live) of the drawing's own objects.
inline constexpr uint64_t kHostKeySheet = 8ull << 40;
inline constexpr uint64_t kHostKeySymbolDefinition = 9ull << 40;
inline constexpr uint64_t kHostKeyTextBox = 10ull << 40;
inline constexpr uint64_t kHostKeyPlacedSymbol = 11ull << 40;

// DrawingDocument members are the document's own (model/drawing.cpp).
using hostDrawingDocumentC = hostDocumentC;

// A COM object of a drawing: fails as deleted when the document is closed or `alive()` is false.
class hostDrawingObjectC : public hostPartObjectC {
 public:
  using hostPartObjectC::hostPartObjectC;
  hostDrawingS& drawing() const;
};

class hostSheetC final : public hostDrawingObjectC {
 public:
  hostSheetC(hostDocumentC& doc, uint64_t key);
  void getWidth(hostCallC& call);
  void getHeight(hostCallC& call);
  void getSketchedSymbols(hostCallC& call);

 protected:
  bool alive() const override;

 private:
  uint64_t m_key;
};

class hostSketchedSymbolDefinitionsC final : public hostCollectionC {
 public:
  explicit hostSketchedSymbolDefinitionsC(hostDocumentC& doc);
  void Add(hostCallC& call);
  int32_t itemCount() const override;
  hostObjectC* itemAt(int32_t index) override;
  hostObjectC* itemByName(const std::u16string& name) override;

 protected:
  void checkAlive() const override;

 private:
  hostDrawingS& drawing() const;
  hostRefT<hostDocumentC> m_doc;
};

class hostSketchedSymbolDefinitionC final : public hostDrawingObjectC {
 public:
  hostSketchedSymbolDefinitionC(hostDocumentC& doc, uint64_t key);
  uint64_t key() const noexcept { return m_key; }
  void getName(hostCallC& call);
  void putName(hostCallC& call);
  // Opens the definition's sketch for editing and returns it; ExitEdit(true) keeps what was drawn
  // since, ExitEdit(false) drops it.
  void Edit(hostCallC& call);
  void ExitEdit(hostCallC& call);

 protected:
  bool alive() const override;

 private:
  hostSymbolDefinitionS& record() const;
  uint64_t m_key;
};

// The 2D sketch of a symbol definition (the part sketch's members; text boxes its own).
class hostDrawingSketchC final : public hostSketchC {
 public:
  hostDrawingSketchC(hostDocumentC& doc, hostIdT id);
};

class hostTextBoxesC final : public hostCollectionC {
 public:
  hostTextBoxesC(hostDocumentC& doc, hostIdT sketch);
  // Corner points (2D points or sketch points), the text; the text style is the default.
  void AddByRectangle(hostCallC& call);
  int32_t itemCount() const override;
  hostObjectC* itemAt(int32_t index) override;

 protected:
  void checkAlive() const override;

 private:
  hostSymbolDefinitionS& definition() const;
  hostRefT<hostDocumentC> m_doc;
  hostIdT m_sketch;
};

class hostTextBoxC final : public hostDrawingObjectC {
 public:
  hostTextBoxC(hostDocumentC& doc, uint64_t definition, uint64_t key);
  void getHorizontalJustification(hostCallC& call);
  void putHorizontalJustification(hostCallC& call);
  void getVerticalJustification(hostCallC& call);
  void putVerticalJustification(hostCallC& call);
  void getFormattedText(hostCallC& call);

 protected:
  bool alive() const override;

 private:
  hostTextBoxS* record() const;
  uint64_t m_definition, m_key;
};

class hostSketchedSymbolsC final : public hostCollectionC {
 public:
  hostSketchedSymbolsC(hostDocumentC& doc, uint64_t sheet);
  // Definition (its name, or the definition object), position (a 2D point, sheet cm), rotation
  // (radians), scale (positive).
  void Add(hostCallC& call);
  int32_t itemCount() const override;
  hostObjectC* itemAt(int32_t index) override;

 protected:
  void checkAlive() const override;

 private:
  hostSheetS& sheet() const;
  hostRefT<hostDocumentC> m_doc;
  uint64_t m_sheet;
};

class hostSketchedSymbolC final : public hostDrawingObjectC {
 public:
  hostSketchedSymbolC(hostDocumentC& doc, uint64_t sheet, uint64_t key);
  void getDefinition(hostCallC& call);
  void getPosition(hostCallC& call);
  void getRotation(hostCallC& call);
  void getScale(hostCallC& call);

 protected:
  bool alive() const override;

 private:
  const hostPlacedSymbolS* record() const;
  uint64_t m_sheet, m_key;
};

// The host's DWF translator add-in (the one whose description contains "DWF"); null when absent.
hostTranslatorAddInC* hostDwfTranslator(hostApplicationC& app);
// Whether a file name asks for the DWF form (".dwf", any case).
bool hostIsDwfName(const std::filesystem::path& file);
