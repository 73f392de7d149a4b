#include "KorvMetaApi/modelparam/m3dparamrcinst.h"

#include "KorvMetaApi/modelparam/m3dparamdocument.h"

// ---- the parametric side -----------------------------------------------------------------------

mzComStringC getRuntimeClassName(m3dParamRuntimeClassC& runtimeClass, bool* found) {
  return m3dParamReadString(runtimeClass, "PNAME", found);
}

mzComStringC getRuntimeClassPropertyName(m3dParamRuntimeClassPropertyC& property, bool* found) {
  return m3dParamReadString(property, "PNAME", found);
}
mzComStringC getRuntimeClassPropertyType(m3dParamRuntimeClassPropertyC& property, bool* found) {
  return m3dParamReadString(property, "PTYPE", found);
}
mzComStringC getRuntimeClassPropertyExpr(m3dParamRuntimeClassPropertyC& property, bool* found) {
  return m3dParamReadString(property, "PEXPR", found);
}
mzComStringC getRuntimeClassPropertyValue(m3dParamRuntimeClassPropertyC& property, bool* found) {
  return m3dParamReadString(property, "PVALUE", found);
}

// ---- instances ---------------------------------------------------------------------------------

mRCClassInstanceC getRuntimeClassInstance(m3dParamAnnotationC& annotation) {
  m3dParamRuntimeClassC runtimeClass = annotation.getRuntimeClass();
  if (!runtimeClass.isValid()) return mRCClassInstanceC();

  mRCClassInstanceC instance = newRCClassInstance(1);
  instance.setName(getRuntimeClassName(runtimeClass));
  const mzComStringC stringType("S", -1);
  for (int32_t i = 0; i < runtimeClass.getPropertyCount(); ++i) {
    m3dParamRuntimeClassPropertyC property = runtimeClass.getProperty(i);
    if (!property.isValid()) continue;
    const bool isString = getRuntimeClassPropertyType(property) == stringType;
    mRCClassInstancePropertyC value = instance.getProperties().appendPropertyWithKey(
        isString ? mRCClassInstanceStringPropertyC::keyName() : mRCClassInstanceDoublePropertyC::keyName());
    value.setName(getRuntimeClassPropertyName(property));
    m3dParamWriteString(value, "EXPR", getRuntimeClassPropertyExpr(property));
    if (isString)
      mRCClassInstanceStringPropertyC(value, 0).setValue(getRuntimeClassPropertyValue(property));
    else
      mRCClassInstanceDoublePropertyC(value, 0).setValue(getRuntimeClassPropertyValue(property).toDouble());
  }
  return instance;
}

mRCClassInstanceC getRuntimeClassInstance(m3dParamAnnotationInstanceC& instance) {
  m3dParamAnnotationC annotation = instance.getAnnotation();
  return annotation.isValid() ? getRuntimeClassInstance(annotation) : mRCClassInstanceC();
}
