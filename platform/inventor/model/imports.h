#pragma once
// Imports: bodies read from exchange files (TransientBRep and its transient bodies), non-parametric
// base features made of them, the import options, and parts opened from STEP and IGES files
// (Documents.Open and the STEP translator's Open).
#include <filesystem>

#include "platform/inventor/kernel/shapes.h"
#include "platform/inventor/model/part.h"

class hostTransientBRepC final : public hostObjectC {
 public:
  explicit hostTransientBRepC(hostApplicationC& app);
  void ReadFromFile(hostCallC& call);
  void Transform(hostCallC& call);
};

// A body outside any document; Transform replaces its shape.
class hostTransientBodyC final : public hostObjectC {
 public:
  hostTransientBodyC(hostApplicationC& app, hostShapeT shape);
  void getRangeBox(hostCallC& call);
  hostShapeT shape;
};

class hostNonParametricBaseFeaturesC final : public hostFeatureKindCollectionC {
 public:
  explicit hostNonParametricBaseFeaturesC(hostDocumentC& doc);
  void CreateDefinition(hostCallC& call);
  void AddByDefinition(hostCallC& call);
};

class hostNonParametricBaseFeatureDefinitionC final : public hostPartObjectC {
 public:
  explicit hostNonParametricBaseFeatureDefinitionC(hostDocumentC& doc);
  void getBRepEntities(hostCallC& call);
  void putBRepEntities(hostCallC& call);
  void getOutputType(hostCallC& call);
  void putOutputType(hostCallC& call);
  void getAppearance(hostCallC& call);
  void putAppearance(hostCallC& call);

  hostRefT<hostObjectCollectionC> entities;
  int32_t outputType = 0;
  hostRefT<hostObjectC> appearance;  // recorded for the feature to be made
};

class hostImportOptionsC final : public hostObjectC {
 public:
  explicit hostImportOptionsC(hostApplicationC& app);
  void getUseTranslatorAddIn(hostCallC& call);
  void putUseTranslatorAddIn(hostCallC& call);
};

// Whether Documents.Open reads `file` as an exchange file (by content or extension) rather than
// as a document of the save form.
bool hostIsExchangeFile(const std::filesystem::path& file);
// A new part document holding the file's solids as one base feature (a new reference; the
// application lists it, active when `visible`). Throws hostErrorC (E_FAIL "cannot read ...") when
// the file cannot be read; nothing is opened then.
hostDocumentC* hostOpenExchangeFile(hostApplicationC& app, const std::filesystem::path& file, bool visible);
