#include "KorvMetaApi/model3d/m3dfacecolor.h"

#include "KorvMetaApi/metaread/metaleaf.h"
#include "KorvMetaApi/metaread/metatree.h"
#include "KorvMetaApi/model3d/m3dfeatannot.h"
#include "KorvMetaApi/model3d/mrcclass.h"

namespace {

const char* const kChannels[3] = {"R", "G", "B"};

// The string of an existing child, empty when the child or its value is missing.
mzComStringC peekString(metaTreePtrT node, const char* key) {
  const metaTreePtrT child = metaObjectC(node, 0).findChild(mzComStringC(key));
  return child ? metaObjStrC(child, 0).get() : mzComStringC();
}

}  // namespace

bool m3dIsFaceColorText(const mzComStringC& facd) {
  if (facd.length() == 0) return false;
  const metaObjectC parsed = metaObjectC::fromString(facd, 1);
  return parsed.isValid() && mRCBaseC(parsed.getNode(), 0).peekName() == m3dFaceColorInstanceName();
}

bool m3dFeatGenC::getFaceColor(double rgb[3]) const {
  const metaTreePtrT sets = findChild(mzComStringC("ANNOTATIONSETS"));
  if (!sets) return false;
  // Every annotation of every set counts; the text of the one colour is read when it is alone.
  mzComStringC colour;
  int32_t found = 0;
  for (metaTreePtrT set = metaTreeGetFirstChild(sets); set; set = metaTreeGetNextSibling(set)) {
    for (metaTreePtrT annotation = metaTreeGetFirstChild(set); annotation;
         annotation = metaTreeGetNextSibling(annotation)) {
      const mzComStringC facd = peekString(annotation, "FACD");
      if (!m3dIsFaceColorText(facd)) continue;
      if (++found > 1) return false;
      colour = facd;
    }
  }
  if (found != 1) return false;

  const metaObjectC parsed = metaObjectC::fromString(colour, 1);  // owns the parsed tree
  mRCClassInstanceC instance(parsed.getNode(), 0);
  mRCClassInstancePropertiesC properties(instance.findChild(mRCClassInstancePropertiesC::keyName()), 0);
  for (int i = 0; i < 3; ++i) {
    const mRCClassInstancePropertyC property = properties.findProperty(mzComStringC(kChannels[i]), mzComStringC());
    const metaTreePtrT value = property.findChild(mzComStringC("VALUE"));
    rgb[i] = value ? metaObjDoubleC(value, 0).get() : 0.0;
  }
  return true;
}

void m3dFeatGenC::setFaceColor(const double rgb[3]) {
  if (!isValid()) return;
  metaObjectC sets(getAnnotationSets().getNode(), 0);
  metaObjectC set(sets.getOrCreateChild(m3dAnnotationSetFeatureC::keyName()), 0);
  if (!set.isValid()) return;
  removeFaceColorAnnotations();  // only those of "ANNOTATIONSETFEAT"

  m3dAnnotationFeatureC annotation(set.createChild(m3dAnnotationFeatureC::keyName()), 0);
  const mRCClassInstanceC instance = createRCClassInstance(1);
  mRCClassInstanceC(instance.getNode(), 0).setName(m3dFaceColorInstanceName());
  mRCClassInstancePropertiesC properties = mRCClassInstanceC(instance.getNode(), 0).getProperties();
  for (int i = 0; i < 3; ++i) {
    const mRCClassInstancePropertyC property =
        properties.findProperty(mzComStringC(kChannels[i]), mRCClassInstanceDoublePropertyC::keyName());
    mRCClassInstanceDoublePropertyC(property, 0).setValue(rgb[i]);
  }
  if (const metaTreePtrT facd = annotation.getOrCreateChild("FACD")) metaObjStrC(facd, 0).set(instance.toString(1, 0));
}
