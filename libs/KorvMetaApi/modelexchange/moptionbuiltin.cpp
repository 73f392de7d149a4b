#include "KorvMetaApi/modelexchange/moptionbuiltin.h"

#include <cmath>
#include <limits>

namespace {

struct BatchItemS {
  const char* id;
  const char* desc;
  const char* typ;
  double defVal;
};

// Descriptions in UTF-8 (the char texts of the string type).
const BatchItemS kBatchItems[] = {
    {"batchmode", "Meldungen im CAD-System unterdr\xC3\xBC" "cken", "bool", 0.0},
    {"batchrestartlimit", "Anzahl Teile vor Neustart", "int", 100.0},
    {"batchtimeout", "Maximale Verarbeitungszeit f\xC3\xBCr einen Schritt (Sekunden)", "int", 180.0},
    {"batchallcadformats", "Auf alle CAD-Formate anwenden", "bool", 1.0},
};
const char* const kAllFormatsId = "batchallcadformats";

int32_t readBatchSetting(mDllIfaceOptionsC& options, const char* id) {
  if (!options.isValid()) return 0;
  mDllIfaceOptionPageC page = options.getTransferOptPages().findPage(mzComStringC(mDllBatchExportPageC::kPageId));
  mDllIfaceOptItemC item = page.findItem(mzComStringC(id));
  if (!item.isValid()) return 0;
  return item.getValueInt();
}

}  // namespace

mDllBatchExportPageC::mDllBatchExportPageC(metaTreePtrT node, int owned)
    : metaObjectVirtualDataBaseC(node, owned), mDllIfaceOptionPageC(node, owned) {
  fillWhenEmpty();
}

mDllBatchExportPageC::mDllBatchExportPageC(const mDllIfaceOptionPageC& page, int owned)
    : metaObjectVirtualDataBaseC(page, owned), mDllIfaceOptionPageC() {
  fillWhenEmpty();
}

void mDllBatchExportPageC::fillWhenEmpty() {
  if (!isValid() || hasChild(mzComStringC("ID"))) return;
  setModule("RadIriZirida_do");
  setId(kPageId);
  setDesc("Batch Export");
  setPriority(0);
  fillDefaults();
}

mDllBatchExportPageC mDllBatchExportPageC::createStandalone(int owned) {
  return mDllBatchExportPageC(metaTreeNewElementNode(keyName()), owned);
}

void mDllBatchExportPageC::fillDefaults() {
  if (!isValid()) return;
  for (const BatchItemS& row : kBatchItems) {
    const mzComStringC id(row.id);
    mDllIfaceOptItemC item = getItem(id);
    item.setDesc(row.desc);
    item.setTyp(row.typ);
    item.setGroup(mDllIfaceOptGroupC().getId());
    findItem(id).setDefVal(row.defVal);
    if (id == mzComStringC(kAllFormatsId)) findItem(id).setHig(1.0);
  }
  getShowInApp().appendString(mzComStringC("KORVAadmin"));
  getShowInApp().appendString(mzComStringC("KORVAhub"));
  getShowInApp().appendString(mzComStringC("batchconvert"));
}

int32_t mDllBatchExportPageC::getBatchMode(mDllIfaceOptionsC options) { return readBatchSetting(options, "batchmode"); }
int32_t mDllBatchExportPageC::getBatchRestartLimit(mDllIfaceOptionsC options) {
  return readBatchSetting(options, "batchrestartlimit");
}
int32_t mDllBatchExportPageC::getBatchTimeout(mDllIfaceOptionsC options) {
  return readBatchSetting(options, "batchtimeout");
}

void mBaseDllC::addBatchExportPage() {
  if (!isValid()) return;
  mDllIfaceOptionPageC page = getOptions().getTransferOptPages().addPage(mDllIfaceOptionPageC::keyName());
  mDllBatchExportPageC filled(page, 0);
}

// ---- built-in pages -----------------------------------------------------------------------------

mDllIfaceOptionPageBuildInListS::mDllIfaceOptionPageBuildInListS() {
  mDllBatchExportPageC batch = mDllBatchExportPageC::createStandalone(1);
  // The entry takes the page's node over: the owning view is moved into the list without a copy.
  mDllIfaceOptionPageC& entry = m_pages.next();
  entry.setNode(batch.getNode(), 1);
  batch.setOwned(false);
  batch.clearHandle();
}

mDllIfaceOptionPageBuildInListS::~mDllIfaceOptionPageBuildInListS() { m_pages.clear(); }

void mDllIfaceOptionPageBuildInListS::registerPage(const mDllIfaceOptionPageC& page) { instance().m_pages.add(page); }

mDllIfaceOptionPageC mDllIfaceOptionPageBuildInListS::findPage(const mzComStringC& id) {
  mDllIfaceOptionPageBuildInListS& list = instance();
  for (int32_t i = 0; i < list.m_pages.count(); ++i) {
    mDllIfaceOptionPageC& entry = list.m_pages[i];
    if (entry.getId() == id) return mDllIfaceOptionPageC(entry);
  }
  return mDllIfaceOptionPageC();
}
