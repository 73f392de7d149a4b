#pragma once
// The host-neutral base of every placement strategy: a script-callable object that the catalogue's
// place-manager dialog lists, asks whether it supports a request, and drives through prepare,
// execute and end. The base keeps what all strategies share (the icon option keys, an option
// dictionary, the dialog's preselections) and turns the virtual operations into script members
// with uniform failure reports ("Error in " + the member's name).
#include <cstdint>

#include "KorvCadXchg/cadplacement.h"
#include "KorvCore/loader/proxyfactory.h"
#include "KorvCore/loader/proxyobj.h"
#include "KorvMetaApi/metaread/pagemem.h"
#include "ifaces/libs/KorvCadProxies/cadgeometryproxies.h"

namespace KorvCadXchg {

// The icon of a strategy whose icon key is not set, and the default of a set one.
inline constexpr const char* kDefaultPlacementIcon = ":/cadplacement/icons/place_action_24x24.png";

class cadPlacementStrategyC : public proxyObjectC {
  PROXY_DECLARE_CLASS(cadPlacementStrategyC)

 public:
  cadPlacementStrategyC();
  ~cadPlacementStrategyC() override;

  // Every operation returns 0 on success.
  virtual uint32_t GetIconName(mzComStringC& pOutResult);
  virtual uint32_t GetIconPreviewName(mzComStringC& pOutResult);
  // The translated display name.
  virtual uint32_t GetName(mzComStringC& pOutResult) = 0;
  virtual uint32_t GetInternalName(mzComStringC& pOutResult);
  virtual uint32_t HasOption(const mzComStringC& pOptionName, bool& pOutResult);
  virtual uint32_t ClearOptions();
  virtual uint32_t GetOption(const mzComStringC& name, mzComVariantC& value);
  // Replaces the value of an existing option.
  virtual uint32_t SetOption(const mzComStringC& name, const mzComVariantC& value);
  // A short description, a line feed, then the user-interaction hint.
  virtual uint32_t GetDescription(mzComStringC& pOutResult) = 0;
  virtual uint32_t GetDoExecuteImmediate(int& pOutResult);
  virtual uint32_t GetCanExecuteRepeated(int& pOutResult);
  virtual uint32_t Supports(cadPlacementC placement, bool& pOutResult) = 0;
  virtual uint32_t PrepareExecute(bool& pOutResult) = 0;
  // Places the request's component; a failure is a non-zero status and, for the user, translated
  // text in pOutPlaceErrors.
  virtual uint32_t Execute(cadPlacementC placement, mzComStringC& pOutPlaceErrors) = 0;
  virtual uint32_t EndExecute() = 0;

  uint32_t SetCadKey(const mzComStringC& value);
  uint32_t SetIconNameKey(const mzComStringC& value);
  uint32_t SetIconPreviewNameKey(const mzComStringC& value);

  // The stored preselections as selections, in order; the store is emptied.
  pageMemC<ProxyPtrT<KorvCadProxies::cadSelectionC>> getPreselectionObjects();
  int HasPreselections() const { return static_cast<int>(m_preselections.size()); }

  // The script members' bodies (the member table's stubs call these).
  mzComStringC memberText(uint32_t (cadPlacementStrategyC::*read)(mzComStringC&), const char* member);
  mzComStringC memberDescription(bool hint);
  int memberFlag(uint32_t (cadPlacementStrategyC::*read)(int&), const char* member);
  int memberSupports(const mzComPtrT<mzIDispatch>& placement);
  mzComStringC memberExecute(const mzComPtrT<mzIDispatch>& placement);
  int memberPrepareExecute();
  int memberEndExecute();
  int memberHasOption(const mzComStringC& name);
  int memberClearOptions();
  mzComVariantC memberGetOption(const mzComStringC& name);
  int memberSetOption(const mzComStringC& name, const mzComVariantC& value);
  mzComVariantArrayC memberGetPreselections();
  int memberSetPreselections(const mzComVariantArrayC& preselections);

 private:
  mzComStringC m_cadKey;
  mzComStringC m_iconNameKey;
  mzComStringC m_iconPreviewNameKey;
  mzIDispatchC m_options;
  mzComVariantArrayC m_preselections;
};

// A call by name whose answer is converted to a bool; the call's status when it failed, else 0, or
// 1 with the conversion error pending.
uint32_t proxyInvokeBool(const mzComPtrT<mzIDispatch>& target, const mzComStringC& method, uint32_t flags,
                         const mzComVariantArrayC& arguments, bool& pOutResult);

}  // namespace KorvCadXchg
