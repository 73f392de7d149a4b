#pragma once
// The batch-export option page every interface module can carry (suppress the CAD system's
// messages, restart it after a number of parts, the time limit of one step, apply to all CAD
// formats), and the process-wide list of built-in option pages, which starts with that page.
#include <cstdint>

#include "KorvCore/loader/mzprocess.h"
#include "KorvCore/loader/mzstring.h"
#include "KorvMetaApi/metaread/pagemem.h"
#include "KorvMetaApi/modelexchange/moptionpage.h"

class mDllBatchExportPageC : public mDllIfaceOptionPageC {
 public:
  static mzComStringC keyName() { return mzComStringC("OPTPAGE", -1); }
  mDllBatchExportPageC() = default;
  // View the node and fill it with the defaults when it has no "ID" child (a page with an "ID" is
  // left as it is).
  mDllBatchExportPageC(metaTreePtrT node, int owned);
  mDllBatchExportPageC(const mDllIfaceOptionPageC& page, int owned);
  mDllBatchExportPageC(const mDllBatchExportPageC& other)
      : metaObjectVirtualDataBaseC(other, -1), mDllIfaceOptionPageC(other) {}
  mDllBatchExportPageC& operator=(const mDllBatchExportPageC& other) = default;
  ~mDllBatchExportPageC() override = default;

  // A filled page on a new free "OPTPAGE" node, owned by the view as the flag says.
  static mDllBatchExportPageC createStandalone(int owned);

  // Writes the four items with their defaults and the "SHOWINAPP" entries.
  void fillDefaults();

  // The settings of the batch-export page among the options' pages, truncated to integers ("VAL"
  // when set, else "DEFVAL"); 0 when the page or the item is missing.
  static int32_t getBatchMode(mDllIfaceOptionsC options);
  static int32_t getBatchRestartLimit(mDllIfaceOptionsC options);
  static int32_t getBatchTimeout(mDllIfaceOptionsC options);

  static constexpr const char* kPageId = "OPTPAGEBATCHEXPORT";

 private:
  void fillWhenEmpty();
};

// The process-wide built-in option pages; created on first use holding one batch-export page on a
// free node of its own, destroyed by the exit callbacks (priority 1000) and created again on a
// later use. Registration and lookup take no lock: pages are registered from one thread before
// the list is read from others.
class mDllIfaceOptionPageBuildInListS {
 public:
  using SingletonT = mzSingletonT<mDllIfaceOptionPageBuildInListS, 1000>;

  mDllIfaceOptionPageBuildInListS();
  ~mDllIfaceOptionPageBuildInListS();
  mDllIfaceOptionPageBuildInListS(const mDllIfaceOptionPageBuildInListS&) = delete;
  mDllIfaceOptionPageBuildInListS& operator=(const mDllIfaceOptionPageBuildInListS&) = delete;

  static mDllIfaceOptionPageBuildInListS& instance() { return SingletonT::instance(); }

  // Appends a view of the page: a page whose node the view owns is copied into a node the list
  // owns; a page inside a tree is referenced and must outlive the list.
  static void registerPage(const mDllIfaceOptionPageC& page);
  // The first page whose "ID" equals id (letter case counts), by the view copy (the list's own pages
  // as copies); no node when none.
  static mDllIfaceOptionPageC findPage(const mzComStringC& id);

  int32_t count() const { return m_pages.count(); }

 private:
  pageMemC<mDllIfaceOptionPageC> m_pages;
};
