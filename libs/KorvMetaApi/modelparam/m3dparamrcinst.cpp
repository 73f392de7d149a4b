/*
 * Reads the text fields of run-time classes and their properties, and builds a run-time class
 * instance from the class an annotation refers to. An annotation instance passes the request on to
 * its annotation, so the values come from the class definition.
 */
#include "KorvMetaApi/modelparam/m3dparamrcinst.h"

#include "KorvMetaApi/modelparam/m3dparamdocument.h"

// ---- the parametric side -----------------------------------------------------------------------

mzComStringC m3dParamRuntimeClassC::getName(bool* found) { return m3dParamReadString(*this, "PNAME", found); }

mzComStringC m3dParamRuntimeClassPropertyC::getName(bool* found) {
  return m3dParamReadString(*this, "PNAME", found);
}
mzComStringC m3dParamRuntimeClassPropertyC::getType(bool* found) {
  return m3dParamReadString(*this, "PTYPE", found);
}
mzComStringC m3dParamRuntimeClassPropertyC::getExpr(bool* found) {
  return m3dParamReadString(*this, "PEXPR", found);
}
mzComStringC m3dParamRuntimeClassPropertyC::getValue(bool* found) {
  return m3dParamReadString(*this, "PVALUE", found);
}

// ---- instances ---------------------------------------------------------------------------------

mRCClassInstanceC m3dParamAnnotationC::getRuntimeClassInstance() {
  m3dParamRuntimeClassC runtimeClass = getRuntimeClass();
  if (!runtimeClass.isValid()) return mRCClassInstanceC();

  // A new instance is built on each call, so changing the result does not alter the definition.
  mRCClassInstanceC instance = newRCClassInstance(0);
  instance.setName(runtimeClass.getName());
  const mzComStringC stringType("S", -1);
  for (int32_t i = 0; i < runtimeClass.getPropertyCount(); ++i) {
    m3dParamRuntimeClassPropertyC property = runtimeClass.getProperty(i);
    // Unresolved properties are skipped, so the result may hold fewer properties than the class
    // lists.
    if (!property.isValid()) continue;
    // Only exactly "S" counts as a string; other types, even an empty one, become doubles.
    const bool isString = property.getType() == stringType;
    mRCClassInstancePropertyC value = instance.getProperties().appendPropertyWithKey(
        isString ? mRCClassInstanceStringPropertyC::keyName() : mRCClassInstanceDoublePropertyC::keyName());
    value.setName(property.getName());
    value.setExpr(property.getExpr());
    // The view must match the key chosen at append: the text "2.5" stays text for "S", otherwise
    // it is stored as the number 2.5.
    if (isString)
      mRCClassInstanceStringPropertyC(value, 0).setValue(property.getValue());
    else
      mRCClassInstanceDoublePropertyC(value, 0).setValue(property.getValue().toDouble());
  }
  return instance;
}

mRCClassInstanceC m3dParamAnnotationInstanceC::getRuntimeClassInstance() {
  m3dParamAnnotationC annotation = getAnnotation();
  return annotation.isValid() ? annotation.getRuntimeClassInstance() : mRCClassInstanceC();
}
