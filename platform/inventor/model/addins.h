#pragma once
// The add-ins the host lists (ApplicationAddIns): in this host the translator add-ins (STEP by its
// class id, DWF), which activate and deactivate; the STEP translator opens STEP files as parts.
#include <utility>
#include <vector>

#include "platform/inventor/core/collection.h"

class hostApplicationAddInC : public hostObjectC {
 public:
  hostApplicationAddInC(const hostClassS& cls, hostApplicationC& app, std::u16string classId,
                        std::u16string displayName, std::u16string description);

  void getClassIdString(hostCallC& call);
  void getClientId(hostCallC& call);
  void getDisplayName(hostCallC& call);
  void getDescription(hostCallC& call);
  void getActivated(hostCallC& call);
  void Activate(hostCallC& call);
  void Deactivate(hostCallC& call);
  // Null here; an add-in with an automation object (the Teamcenter stand-in) answers it.
  virtual void getAutomation(hostCallC& call);

  const std::u16string& classId() const noexcept { return m_classId; }
  bool activated() const noexcept { return m_activated; }

 private:
  std::u16string m_classId, m_displayName, m_description;
  bool m_activated = false;
};

// A translator add-in. Open (model/imports.cpp) records what each call was given.
class hostTranslatorAddInC final : public hostApplicationAddInC {
 public:
  using hostApplicationAddInC::hostApplicationAddInC;
  void Open(hostCallC& call);

  struct openS {
    std::u16string fileName;
    int32_t contextType = 0;
    std::vector<std::pair<std::u16string, _variant_t>> options;
  };
  std::vector<openS> opened;

  // The DWF translator (model/drawing.cpp): whether it offers save-copy-as options (a switch a
  // test sets), and each SaveCopyAs with what it was given; a copy is the save form with kind="dwf".
  void HasSaveCopyAsOptions(hostCallC& call);
  void SaveCopyAs(hostCallC& call);
  bool hasSaveCopyAsOptions = true;
  struct savedCopyS {
    std::u16string fileName;
    int32_t contextType = 0;
    std::vector<std::pair<std::u16string, _variant_t>> options;
  };
  std::vector<savedCopyS> savedCopies;
};

class hostApplicationAddInsC final : public hostCollectionC {
 public:
  explicit hostApplicationAddInsC(hostApplicationC& app);
  void getItemById(hostCallC& call);

  int32_t itemCount() const override;
  hostObjectC* itemAt(int32_t index) override;
  // By class id string (either case, with braces).
  hostObjectC* itemByName(const std::u16string& classId) override;
};

// Adds the translator shells to a new application.
void hostAddTranslatorAddIns(hostApplicationC& app);

inline constexpr const char16_t* kStepTranslatorClassId = u"{90AF7F40-0C01-11D5-8E83-0010B541CD80}";
inline constexpr const char16_t* kDwfTranslatorClassId = u"{4B4F5256-0000-4000-8000-445746547261}";
