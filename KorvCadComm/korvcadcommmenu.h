#pragma once
// The catalogue's user-interface entries: the menu description the engine's menu service hands
// out (menu and toolbar names and icons, a list of entries) and its entries (texts, icons, key,
// parent, separator flag). The add-in shell builds its command bars and ribbon from them, asks
// testMenuItem whether an entry is enabled and runs one with executeMenuItem.
//
// Both wrappers hold one engine handle, become empty when the engine stops and read everything by
// name when asked (nothing is cached, except the menu object itself, process-wide in menuCache()).
// Nothing throws: engine failures are shown through the engine and give an empty description,
// false, 0 or an empty text.
#include "KorvCadComm/invokehelpers.h"
#include "KorvCadComm/mzcomapiptr.h"

namespace KorvCadComm {

class cadIfaceUIEntryC : public mzComApiPtrT<mzIDispatchC> {
 public:
  cadIfaceUIEntryC() = default;
  explicit cadIfaceUIEntryC(const mzIDispatchC& entry) : mzComApiPtrT<mzIDispatchC>(entry) {}

  // Texts: empty when the property does not convert to text.
  mzComStringC getDisplayText() const;
  mzComStringC getDisplayShortText() const;
  mzComStringC getHelpText() const;
  mzComStringC getSmallIcon() const;
  mzComStringC getLargeIcon() const;
  mzComStringC getExtraLargeIcon() const;
  // The name of the menu the entry belongs to.
  mzComStringC getParent() const;
  mzComStringC getCallback() const;
  // 0 when "Key" is no number; false when "Separator" is no boolean.
  int getKey() const;
  bool isSeparator() const;
};

class cadIfaceUIC : public mzComApiPtrT<mzIDispatchC> {
 public:
  cadIfaceUIC() = default;
  explicit cadIfaceUIC(const mzIDispatchC& menu) : mzComApiPtrT<mzIDispatchC>(menu) {}

  int getCount() const;
  // An empty entry when the menu gives no object for the index.
  cadIfaceUIEntryC getItem(int index) const;
  // The entries of one environment (the shell asks for "context"); empty on failure.
  cadIfaceUIC getMenuListForEnvironment(const mzComStringC& environment) const;
  // True when the call succeeded.
  bool executeMenuItem(int key) const;
  // The menu's answer; false when the call fails or the answer is no boolean.
  bool testMenuItem(int key, const mzComStringC& environment) const;

  // Menu-level texts; empty when the result is no string.
  mzComStringC getMenuName() const;
  mzComStringC getMenuSmallIcon() const;
  mzComStringC getMenuLargeIcon() const;
  mzComStringC getMenuExtraLargeIcon() const;
  mzComStringC getToolbarName() const;
  mzComStringC getToolbarSmallIcon() const;
  mzComStringC getToolbarLargeIcon() const;
  mzComStringC getToolbarExtraLargeIcon() const;
};

// The catalogue's menu description: from the cache, or fetched ("GetMenu") and opened ("Open") on
// first use. A failed fetch or open is shown, caches nothing and gives an empty description.
cadIfaceUIC getCadIfaceUI();
// The engine's menu service, or an empty handle ("failed to retrieve iface.menuservice" logged).
mzIDispatchC getMenuService();

}  // namespace KorvCadComm
