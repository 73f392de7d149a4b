#pragma once
// Documents: the model a document holds (a value type, so a transaction's snapshot is a copy),
// the document object, the documents collection, units of measure and property sets.
//
// Identity: one COM object per document and per property set and property (the document keeps a
// map from element key to its live object). An object whose element is gone (the document closed,
// the property deleted or undone by an aborted transaction) fails every call with E_FAIL "The
// object has been deleted".
#include <filesystem>
#include <map>
#include <memory>
#include <optional>

#include "platform/inventor/core/collection.h"
#include "platform/inventor/kernel/codes.h"
#include "platform/inventor/model/events.h"

inline constexpr int32_t kDocumentTypePart = 12290;
inline constexpr int32_t kDocumentTypeAssembly = 12291;
inline constexpr int32_t kDocumentTypeDrawing = 12292;
inline constexpr int32_t kUnitsCentimeter = 11268;
inline constexpr int32_t kUnitsMillimeter = 11269;
inline constexpr int32_t kUnitsInch = 11272;
inline constexpr int32_t kUnitsRadian = 10497;

struct hostPropertyS {
  uint64_t key = 0;
  std::u16string name;
  int32_t id = 0;
  _variant_t value;
};

struct hostPropertySetS {
  uint64_t key = 0;
  std::u16string name;          // e.g. "Design Tracking Properties"
  std::u16string internalName;  // the set's id string "{...}"
  std::u16string displayName;
  int32_t nextId = 2;           // property ids given by Add without an id
  std::vector<hostPropertyS> properties;
};

// A view of a document, recorded (the stand-in draws nothing): shown or not, the camera's
// orientation as last applied, how often it was fitted and updated.
struct hostViewS {
  uint64_t key = 0;
  bool visible = true;
  int32_t orientation = hostViewDefault;
  int32_t fits = 0;
  int32_t updates = 0;
};

// Everything a transaction restores.
struct hostDocModelS {
  std::vector<hostPropertySetS> sets;
  std::u16string marker;
  int32_t modelStateFlags = 0;
  int32_t lengthUnits = kUnitsCentimeter;
  int32_t angleUnits = kUnitsRadian;
  bool requiresUpdate = false;
  // Views and settings, recorded: the document's views, its component definition's
  // bill-of-materials structure, whether its modelling settings allow sectioning.
  std::vector<hostViewS> views;
  int32_t bomStructure = hostBomNormal;
  bool allowSectioning = true;

  hostPropertySetS* findSet(uint64_t key);
  hostPropertyS* findProperty(uint64_t setKey, uint64_t key);
};

// The property sets every new document has (the template's, when it has none).
hostDocModelS hostDefaultDocModel(uint64_t (*nextKey)(void*), void* context);

class hostPropertySetsC;
struct hostPartS;
struct hostDrawingS;
struct hostAssemblyS;

class hostDocumentC final : public hostObjectC {
 public:
  // A new, unsaved document of that type (12290/12291/12292) with `model`.
  hostDocumentC(hostApplicationC& app, int32_t type, hostDocModelS model);

  // ---- handlers ----
  void getDisplayName(hostCallC& call);
  void putDisplayName(hostCallC& call);
  void getFullFileName(hostCallC& call);
  void Close(hostCallC& call);
  void Save(hostCallC& call);
  void SaveAs(hostCallC& call);
  void getDocumentType(hostCallC& call);
  void getPropertySets(hostCallC& call);
  void getMarkerText(hostCallC& call);
  void putMarkerText(hostCallC& call);
  void getUnitsOfMeasure(hostCallC& call);
  void getRequiresUpdate(hostCallC& call);
  void Update(hostCallC& call);
  void getModelStateFlags(hostCallC& call);
  void putModelStateFlags(hostCallC& call);
  void getIsModifiable(hostCallC& call);
  void getDirty(hostCallC& call);
  void getVisible(hostCallC& call);
  void Activate(hostCallC& call);
  void getBrowserPanes(hostCallC& call);  // model/panes.cpp
  void getReferencingDocument(hostCallC& call);  // model/docevents.cpp
  void getComponentDefinition(hostCallC& call);  // part documents
  // part documents: assets, material and appearance (model/assets.cpp)
  void getComponentDefinitions(hostCallC& call);
  void getAssets(hostCallC& call);
  void getMaterialAssets(hostCallC& call);
  void getActiveAppearance(hostCallC& call);
  void putActiveAppearance(hostCallC& call);
  void getActiveMaterial(hostCallC& call);
  void putActiveMaterial(hostCallC& call);
  void getRenderStyles(hostCallC& call);  // part and assembly documents
  // Views and modelling settings (model/views.cpp).
  void getViews(hostCallC& call);
  void getModelingSettings(hostCallC& call);  // part documents
  // Drawing documents (model/drawing.cpp).
  void getActiveSheet(hostCallC& call);
  void getSketchedSymbolDefinitions(hostCallC& call);
  // ---- events and selection (model/docevents.cpp, model/selection.cpp) ----
  void getDocumentEvents(hostCallC& call);
  void getSelectSet(hostCallC& call);
  void getSelectionPriority(hostCallC& call);
  void putSelectionPriority(hostCallC& call);
  // The document's events source, made when first asked for (null after close).
  hostEventSourceC* events();
  // Records the document as changed by the running call (its OnChange fires after the call).
  void noteChange() noexcept;
  // The select set in selection order, and the selection priority.
  std::vector<hostRefT<hostObjectC>>& selected() noexcept { return m_selected; }
  int32_t selectionPriority() const noexcept { return m_selectionPriority; }
  bool visible() const noexcept { return m_visible; }

  // ---- model ----
  int32_t type() const noexcept { return m_type; }
  const char* typeName() const noexcept;  // "part", "assembly", "drawing"
  hostDocModelS& model() noexcept { return m_model; }
  // The part model and its kernel; null unless a part document.
  hostPartS* partState() const noexcept { return m_part.get(); }
  // Drawing documents: sheets, symbol definitions and placed symbols (model/drawing.h); null
  // unless a drawing. The sketch state is where the document's sketches live: the part's model,
  // or the drawing's store of symbol sketches.
  hostDrawingS* drawingState() const noexcept { return m_drawing.get(); }
  hostPartS* sketchState() const noexcept;
  // Assemblies: the occurrences (model/assembly.h); null unless an assembly document (which also
  // has a part state for its own work geometry, iMates, annotations and assets).
  hostAssemblyS* assemblyState() const noexcept { return m_assembly.get(); }
  const std::filesystem::path& fullFileName() const noexcept { return m_fullFileName; }
  std::u16string displayName() const;
  bool closed() const noexcept { return m_closed; }
  bool dirty() const noexcept { return m_dirty; }
  void markDirty() noexcept {
    m_dirty = true;
    noteChange();
  }
  void setVisible(bool visible) noexcept { m_visible = visible; }
  void setDisplayName(std::u16string name) { m_displayName = std::move(name); }
  void setOpened(const std::filesystem::path& file) {
    m_fullFileName = file;
    m_dirty = false;
  }
  uint64_t newKey();

  // Writes the document to `file` atomically (see store/saveform.h); sets the full file name unless
  // `copy`. Throws hostErrorC(E_FAIL, ...) when it cannot; nothing of the target is touched then.
  void saveTo(const std::filesystem::path& file, bool copy);
  // Closes without saving: the document leaves the application's list; its objects fail afterwards.
  void close();

  // The live object of a property set or property, kept for identity (weak: the object removes
  // itself when it goes).
  hostObjectC* liveObject(uint64_t key) const;
  void setLiveObject(uint64_t key, hostObjectC* object);
  void dropLiveObject(uint64_t key, hostObjectC* object);

 protected:
  void checkAlive() const override;

 private:
  ~hostDocumentC() override;

  int32_t m_type;
  hostDocModelS m_model;
  std::filesystem::path m_fullFileName;
  std::u16string m_displayName;  // set explicitly; else derived from the file name
  bool m_closed = false;
  bool m_dirty = false;
  bool m_visible = true;
  uint64_t m_keys = 0;
  std::map<uint64_t, hostObjectC*> m_live;
  std::unique_ptr<hostPartS> m_part;
  std::unique_ptr<hostDrawingS> m_drawing;  // drawing documents
  std::unique_ptr<hostAssemblyS> m_assembly;
  // Events and selection; dropped on close (they refer back to the document).
  hostRefT<hostEventSourceC> m_events;
  std::vector<hostRefT<hostObjectC>> m_selected;
  int32_t m_selectionPriority = 67590;
};

class hostDocumentsC final : public hostCollectionC {
 public:
  explicit hostDocumentsC(hostApplicationC& app);

  void Add(hostCallC& call);
  void Open(hostCallC& call);
  void getItemByName(hostCallC& call);

  int32_t itemCount() const override;
  hostObjectC* itemAt(int32_t index) override;
  hostObjectC* itemByName(const std::u16string& name) override;
};

class hostUnitsOfMeasureC final : public hostObjectC {
 public:
  explicit hostUnitsOfMeasureC(hostDocumentC& doc);
  void getLengthUnits(hostCallC& call);
  void putLengthUnits(hostCallC& call);
  void getAngleUnits(hostCallC& call);
  void putAngleUnits(hostCallC& call);

 protected:
  void checkAlive() const override;

 private:
  hostDocumentC& m_doc;
};

class hostPropertySetsC final : public hostCollectionC {
 public:
  explicit hostPropertySetsC(hostDocumentC& doc);

  void Add(hostCallC& call);
  void FlushToFile(hostCallC& call);
  void PropertySetExists(hostCallC& call);

  int32_t itemCount() const override;
  hostObjectC* itemAt(int32_t index) override;
  // By name or by internal name.
  hostObjectC* itemByName(const std::u16string& name) override;

 protected:
  void checkAlive() const override;

 private:
  hostDocumentC& m_doc;
};

class hostPropertySetC final : public hostCollectionC {
 public:
  hostPropertySetC(hostDocumentC& doc, uint64_t key);
  ~hostPropertySetC() override;

  void getInternalName(hostCallC& call);
  void Add(hostCallC& call);
  void getItemByPropId(hostCallC& call);
  void getName(hostCallC& call);
  void getDisplayName(hostCallC& call);

  int32_t itemCount() const override;
  hostObjectC* itemAt(int32_t index) override;
  hostObjectC* itemByName(const std::u16string& name) override;

 protected:
  void checkAlive() const override;

 private:
  hostPropertySetS& set() const;
  hostDocumentC& m_doc;
  uint64_t m_key;
};

class hostPropertyC final : public hostObjectC {
 public:
  hostPropertyC(hostDocumentC& doc, hostPropertySetC& parent, uint64_t setKey, uint64_t key);
  ~hostPropertyC() override;

  void getValue(hostCallC& call);
  void putValue(hostCallC& call);
  void Delete(hostCallC& call);
  void getName(hostCallC& call);
  void getPropId(hostCallC& call);

 protected:
  void checkAlive() const override;

 private:
  hostPropertyS& property() const;
  hostDocumentC& m_doc;
  uint64_t m_setKey, m_key;
};

// The object of a document's property set or property, made once per element.
hostObjectC* hostPropertySetObject(hostDocumentC& doc, uint64_t setKey);
hostObjectC* hostPropertyObject(hostDocumentC& doc, uint64_t setKey, uint64_t key);
