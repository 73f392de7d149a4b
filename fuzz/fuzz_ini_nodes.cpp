// INI nodes: any tree read as an INI node gives sections and entries that are found again by their
// names (the later of two equal names wins) and whose texts read.
#include <string>

#include "KorvMetaApi/modelexchange/minifile.h"
#include "fuzz_meta_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  korvfuzz::bindMetaTree();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  korvfuzz::TreeGuard tree{metaTreeFromString(korvfuzz::engineText(korvfuzz::bytesOf(data, size)))};
  if (!tree.root) return 0;
  const mIniSectionListC sections(tree.root, 0);
  for (int32_t i = 0; i < sections.getSectionCount(); ++i) {
    mIniSectionC section = sections.getSectionAt(i);
    int32_t found = 0;
    const mzComStringC name = section.getName(&found);
    if (found) KORV_FUZZ_CHECK(sections.getSection(name).isValid(), name.toStdString());
    const mIniEntryListC entries(section.getNode(), 0);
    for (int32_t k = 0; k < entries.getEntryCount(); ++k) {
      mIniEntryC entry = entries.getEntryAt(k);
      const mzComStringC key = entry.getKey(&found);
      entry.getText();
      if (!found) continue;
      KORV_FUZZ_CHECK(entries.getEntry(key).isValid(), key.toStdString());
      entries.getText(key, &found);
      KORV_FUZZ_CHECK(found == 1, key.toStdString());
    }
  }
  return 0;
}
