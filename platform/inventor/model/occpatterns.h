#pragma once
// Occurrence patterns of an assembly: the feature-based pattern copies top-level occurrences (its
// parent components) to every element of a pattern feature of a placed part, seen through the
// occurrence that holds it. Element i places each parent's copy at H * E_i * H^-1 * M (H the
// holder's transformation, E_i the element's motion in the part, M the parent's placement).
//
// The copies are ordinary occurrences of the parent's definition ("Bolt:2", ...), so mass, ray
// search and the save see them. They follow the feature: each update (on creation, on
// AssemblyDocument.Update, when the elements are read, on open) moves them to where the elements
// are now (placing what their parent places), makes copies for new elements and deletes those of
// elements gone (a count lowered, an element suppressed). A copy deleted by the caller stays
// deleted.
//
// Saved as <occurrencePatterns> after <occurrences> (names: the occurrences by name, the feature by
// name in the holder's part). Opened where the holder's part has no such feature (a part opened
// from its file alone keeps its solids, not its features), the pattern keeps its copies where they
// were saved and follows nothing; its ParentFeature is E_FAIL.
#include <string>

#include "platform/inventor/model/assembly.h"
#include "platform/inventor/model/pattern.h"

// Brings the copies of every pattern of `top` to where their elements are now.
void hostUpdateOccurrencePatterns(hostDocumentC& top);
// The <occurrencePatterns> element; empty when the assembly has no pattern.
std::string hostOccurrencePatternsXml(hostDocumentC& top);
// Re-creates the saved patterns of `top` (its occurrences restored already) from the element's
// text; an occurrence the text names that is not there is E_FAIL naming it.
void hostRestoreOccurrencePatterns(hostDocumentC& top, const std::string& xml);
// The proxy of the feature `id` of `def` through the occurrence at `path` (a new object).
hostObjectC* hostNewFeatureProxy(hostDocumentC& top, const hostOccPathT& path, hostDocumentC& def, uint32_t id);

class hostOccurrencePatternsC final : public hostCollectionC {
 public:
  explicit hostOccurrencePatternsC(hostDocumentC& top);
  // (parent components, the pattern feature's proxy)
  void AddFeatureBasedPattern(hostCallC& call);
  int32_t itemCount() const override;
  hostObjectC* itemAt(int32_t index) override;
  hostObjectC* itemByName(const std::u16string& name) override;

 protected:
  void checkAlive() const override;

 private:
  hostRefT<hostDocumentC> m_top;
};

class hostOccurrencePatternC : public hostObjectC {
 public:
  hostOccurrencePatternC(const hostClassS& cls, hostDocumentC& top, uint64_t key);
  ~hostOccurrencePatternC() override;
  void getName(hostCallC& call);
  void putName(hostCallC& call);
  void getParentComponents(hostCallC& call);
  void getOccurrencePatternElements(hostCallC& call);
  void Delete(hostCallC& call);

  hostDocumentC& top() const { return *m_top; }
  uint64_t key() const noexcept { return m_key; }

 protected:
  void checkAlive() const override;
  hostOccPatternS& pattern() const;

 private:
  hostRefT<hostDocumentC> m_top;
  uint64_t m_key;
};

class hostFeatureBasedOccurrencePatternC final : public hostOccurrencePatternC {
 public:
  hostFeatureBasedOccurrencePatternC(hostDocumentC& top, uint64_t key);
  void getParentFeature(hostCallC& call);
};

class hostOccurrencePatternElementsC final : public hostCollectionC {
 public:
  hostOccurrencePatternElementsC(hostDocumentC& top, uint64_t pattern);
  int32_t itemCount() const override;
  hostObjectC* itemAt(int32_t index) override;

 protected:
  void checkAlive() const override;

 private:
  hostRefT<hostDocumentC> m_top;
  uint64_t m_pattern;
};

// One element, by its index in the pattern feature (1: the parents).
class hostOccurrencePatternElementC final : public hostObjectC {
 public:
  hostOccurrencePatternElementC(hostDocumentC& top, uint64_t pattern, int32_t index);
  void getIndex(hostCallC& call);
  void getName(hostCallC& call);
  void getOccurrences(hostCallC& call);
  void getTransform(hostCallC& call);

 protected:
  void checkAlive() const override;

 private:
  hostRefT<hostDocumentC> m_top;
  uint64_t m_pattern;
  int32_t m_index;
};

// Features seen through an occurrence: the native feature's members, answered in its part.
class hostPartFeatureProxyC final : public hostPartFeatureC, public hostProxyBaseC {
 public:
  hostPartFeatureProxyC(hostDocumentC& top, hostOccPathT path, hostDocumentC& def, uint32_t id);
  void getNativeObject(hostCallC& call);
  void getContainingOccurrence(hostCallC& call);
  hostObjectC* nativeObject() const override;

 protected:
  void checkAlive() const override;
};

class hostRectangularPatternFeatureProxyC final : public hostPatternFeatureC, public hostProxyBaseC {
 public:
  hostRectangularPatternFeatureProxyC(hostDocumentC& top, hostOccPathT path, hostDocumentC& def, uint32_t id);
  void getNativeObject(hostCallC& call);
  void getContainingOccurrence(hostCallC& call);
  hostObjectC* nativeObject() const override;

 protected:
  void checkAlive() const override;
};

class hostCircularPatternFeatureProxyC final : public hostPatternFeatureC, public hostProxyBaseC {
 public:
  hostCircularPatternFeatureProxyC(hostDocumentC& top, hostOccPathT path, hostDocumentC& def, uint32_t id);
  void getNativeObject(hostCallC& call);
  void getContainingOccurrence(hostCallC& call);
  hostObjectC* nativeObject() const override;

 protected:
  void checkAlive() const override;
};
