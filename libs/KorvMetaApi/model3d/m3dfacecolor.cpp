/*
 * Reads, writes and recognises the colour of a feature, which is kept as the text of a small
 * classification tree inside an annotation. Writing builds that tree in memory, turns it into text
 * and stores the text in "FACD"; reading finds the annotation by class name and parses the text
 * back. Both sides share the instance name and the channel names, so a change to either must serve
 * both.
 */
#include "KorvMetaApi/model3d/m3dfacecolor.h"

#include "KorvMetaApi/metaread/metaleaf.h"
#include "KorvMetaApi/metaread/metatree.h"
#include "KorvMetaApi/model3d/m3dfeatannot.h"
#include "KorvMetaApi/model3d/mrcclass.h"

namespace {

const char* const kChannels[3] = {"R", "G", "B"};

}  // namespace

bool m3dIsFaceColorText(const mzComStringC& facd) {
  if (facd.length() == 0) return false;
  const metaObjectC parsed = metaObjectC::fromString(facd, 0, 1);
  const mRCClassInstanceC instance(parsed.getNode(), 1);  // releases the parsed tree
  return instance.isValid() && instance.peekName() == m3dFaceColorInstanceName();
}

bool m3dFeatGenC::getFaceColor(double rgb[3]) const {
  // A feature without annotation sets has no colour, and reading it adds none.
  const metaTreePtrT sets = findChild(mzComStringC("ANNOTATIONSETS"));
  if (!sets) return false;
  // Colour annotations of every set count; the colour is read only when there is exactly one.
  pageMemC<m3dAnnotationC> found = m3dAnnotationSetsC(sets, 0).findAnnotationsByClassName(m3dFaceColorInstanceName());
  // No match and several matches both return false, and rgb then keeps the caller's values.
  if (found.count() != 1) return false;

  const metaObjectC parsed = metaObjectC::fromString(found[0].getFacd(), 0, 1);
  mRCClassInstanceC instance(parsed.getNode(), 1);  // releases the parsed tree
  for (int i = 0; i < 3; ++i) {
    const mRCClassInstancePropertyC property = instance.findProperty(mzComStringC(kChannels[i]), true);
    rgb[i] = mRCClassInstanceDoublePropertyC(property, 0).getValue();  // 0 when missing
  }
  return true;
}

void m3dFeatGenC::setFaceColor(const double rgb[3]) {
  if (!isValid()) return;
  metaObjectC sets(getAnnotationSets().getNode(), 0);
  metaObjectC set(sets.getOrCreateChild(m3dAnnotationSetFeatureC::keyName()), 0);
  if (!set.isValid()) return;
  // The old colour must go before the new annotation is added: with two in place, getFaceColor
  // would report no colour.
  removeFaceColorAnnotations();  // only those of "ANNOTATIONSETFEAT"

  m3dAnnotationFeatureC annotation(set.createChild(m3dAnnotationFeatureC::keyName()), 0);
  // This view owns the new tree; the views made from its node with flag 0 only borrow it, so it
  // has to outlive them and the toString call below.
  const mRCClassInstanceC instance = newRCClassInstance(1);
  mRCClassInstanceC(instance.getNode(), 0).setName(m3dFaceColorInstanceName());
  mRCClassInstancePropertiesC properties = mRCClassInstanceC(instance.getNode(), 0).getProperties();
  for (int i = 0; i < 3; ++i) {
    const mRCClassInstancePropertyC property =
        properties.findProperty(mzComStringC(kChannels[i]), mRCClassInstanceDoublePropertyC::keyName());
    mRCClassInstanceDoublePropertyC(property, 0).setValue(rgb[i]);
  }
  if (const metaTreePtrT facd = annotation.getOrCreateChild("FACD")) metaObjStrC(facd, 0).set(instance.toString(1, 0));
}
