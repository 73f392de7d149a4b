#include "KorvMetaApi/modelparam/m3dparamshared.h"

#include <cmath>

#include "KorvMetaApi/metaread/metatree.h"
#include "KorvMetaApi/modelparam/m3dparamdocument.h"
#include "KorvMetaApi/modelparam/m3dparamrefs.h"

namespace {

using mat4 = matrixC4x4<double>;
using vec3 = vectorC3d<double>;

bool allFinite(const mat4& m) {
  for (std::size_t i = 0; i < 16; ++i)
    if (!std::isfinite(m[i])) return false;
  return true;
}

bool locationIsFinite(m3dParamLocationC& location) {
  const int32_t count = location.getValueCount();
  for (int32_t i = 0; i < count; ++i)
    if (!std::isfinite(location.getValue(i))) return false;
  return true;
}

int32_t findLocationOf(m3dParamDocumentC& doc, int32_t type, const mat4& m) {
  double values[16];
  for (std::size_t i = 0; i < 16; ++i) values[i] = m[i];
  return doc.findLocation(type, values);
}

// The position of a node among the children of its parent; -1 without parent.
int32_t positionInParent(metaTreePtrT node) {
  const metaTreePtrT parent = node ? metaTreeGetParent(node) : nullptr;
  return parent ? metaObjectC(parent, 0).indexOfChild(node) : -1;
}

// Unlinks a copy that turned out not to be needed and releases it with the view.
void discard(metaObjectC& copy) {
  if (copy.isValid()) copy.detach(1);
}

// ---- locations ---------------------------------------------------------------------------------

// Points the instance at a location of its current location's kind placed by m. The current
// location is left as it is; a copy of it is moved to m and appended unless an equal location is
// in the document already. The copy is moved by m · a⁻¹ with the general inverse of its placement
// a, so that kinds whose frame is not orthonormal (a direction of any length) keep their stored
// length; only a singular placement (a zero direction) falls back to the rigid inverse.
template <class I>
bool placeAt(I instance, const mat4& m) {
  m3dParamLocationC current = instance.getLocationByRef();
  if (!current.isValid() || !allFinite(m)) return false;
  m3dParamDocumentC doc = instance.getDocument();
  if (!doc.isValid()) return false;
  const int32_t type = current.getType();
  int32_t position = findLocationOf(doc, type, m);
  if (position < 0) {
    m3dParamLocationC copy(current.copyNode(1), 1);
    if (!copy.isValid()) return false;
    const mat4 a = copy.getMatrix();
    mat4 inverse;
    if (!m3dParamInvertAffine(a, inverse)) a.invertRigid(inverse);
    copy.transform(m * inverse);
    if (!locationIsFinite(copy)) return false;
    // The kind may not express every placement; what the copy holds is what would be stored, and
    // an equal location serves as well.
    position = findLocationOf(doc, type, copy.getMatrix());
    if (position < 0) {
      if (!doc.addLocation(copy)) return false;
      position = positionInParent(copy.getNode());
      if (position < 0) return false;
    }
  }
  instance.setLocationRef(position);
  return true;
}

template <class I>
bool scaleLocationOf(I instance, double factor) {
  m3dParamLocationC current = instance.getLocationByRef();
  if (!current.isValid()) return false;
  mat4 m = current.getMatrix();
  m.scaleTranslation(factor);
  return placeAt(instance, m);
}

template <class I>
bool transformLocationOf(I instance, const mat4& t) {
  m3dParamLocationC current = instance.getLocationByRef();
  if (!current.isValid()) return false;
  return placeAt(instance, t * current.getMatrix());
}

// ---- feature vectors ---------------------------------------------------------------------------

// The elements of a feature vector, each kind in element order.
struct elementsS {
  pageMemC<int32_t> longs;
  pageMemC<double> doubles;
  pageMemC<mzComStringC> strings;
  pageMemC<vectorC2d> vectors2d;
  pageMemC<vec3> vectors3d;

  bool finite() const {
    for (int32_t i = 0; i < doubles.count(); ++i)
      if (!std::isfinite(doubles[i])) return false;
    for (int32_t i = 0; i < vectors2d.count(); ++i)
      if (!std::isfinite(vectors2d[i].x) || !std::isfinite(vectors2d[i].y)) return false;
    for (int32_t i = 0; i < vectors3d.count(); ++i) {
      const vec3& v = vectors3d[i];
      if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return false;
    }
    return true;
  }
  int32_t findIn(m3dParamDocumentC& doc, const mzComStringC& type) const {
    return doc.findFeatureVector(type, longs, doubles, strings, vectors2d, vectors3d);
  }
};

// The elements as they would be after the vector's own scale: scale-invariant ones unchanged.
void collectScaled(m3dParamFeatureVectorC& vec, double factor, elementsS& out) {
  for (int32_t i = 0; i < vec.getLongCount(); ++i) out.longs.add(vec.getLongAt(i));
  for (int32_t i = 0; i < vec.getDoubleCount(); ++i) {
    const double value = vec.getDoubleAt(i);
    out.doubles.add(vec.isDoubleScaleInvariant(i) ? value : value * factor);
  }
  for (int32_t i = 0; i < vec.getStringCount(); ++i) out.strings.add(vec.getStringAt(i));
  for (int32_t i = 0; i < vec.getVector2dCount(); ++i) {
    const vectorC2d v = vec.getVector2dAt(i);
    out.vectors2d.add(vec.isVector2dScaleInvariant(i) ? v : vectorC2d{v.x * factor, v.y * factor});
  }
  for (int32_t i = 0; i < vec.getVector3dCount(); ++i) {
    const vec3 v = vec.getVector3dAt(i);
    out.vectors3d.add(vec.isVector3dScaleInvariant(i) ? v : v * factor);
  }
}

// The elements with their 2D and 3D points rotated by the 3x3 part of t and moved by its
// translation, each part left out where the element is invariant to it. Numbers and strings stay.
void collectTransformed(m3dParamFeatureVectorC& vec, const mat4& t, elementsS& out) {
  const vec3 shift = t.getTranslation();
  for (int32_t i = 0; i < vec.getLongCount(); ++i) out.longs.add(vec.getLongAt(i));
  for (int32_t i = 0; i < vec.getDoubleCount(); ++i) out.doubles.add(vec.getDoubleAt(i));
  for (int32_t i = 0; i < vec.getStringCount(); ++i) out.strings.add(vec.getStringAt(i));
  for (int32_t i = 0; i < vec.getVector2dCount(); ++i) {
    const vectorC2d v = vec.getVector2dAt(i);
    const vec3 p{v.x, v.y, 0.0};
    const vec3 q = vec.isVector2dRotationInvariant(i) ? p : t.mapDirection(p);
    const vec3 s = vec.isVector2dTranslationInvariant(i) ? vec3{} : shift;
    out.vectors2d.add(vectorC2d{q.x + s.x, q.y + s.y});
  }
  for (int32_t i = 0; i < vec.getVector3dCount(); ++i) {
    const vec3 p = vec.getVector3dAt(i);
    const vec3 q = vec.isVector3dRotationInvariant(i) ? p : t.mapDirection(p);
    const vec3 s = vec.isVector3dTranslationInvariant(i) ? vec3{} : shift;
    out.vectors3d.add(q + s);
  }
}

// The elements exactly as the vector holds them.
void collectAsIs(m3dParamFeatureVectorC& vec, elementsS& out) { collectScaled(vec, 1.0, out); }

// Appends the vector and points the instance at it; false when it could not be appended.
template <class I>
bool pointAtNew(I& instance, m3dParamDocumentC& doc, m3dParamFeatureVectorC& vec) {
  if (!doc.addFeatureVector(vec)) return false;
  const int32_t position = positionInParent(vec.getNode());
  if (position < 0) return false;
  instance.setFeatureVectorRef(position);
  return true;
}

// Points the instance at a feature vector equal to its current one scaled by factor: an equal
// vector of the document, or a scaled copy of the current one (keeping all its other children).
template <class I>
bool scaleFeatureVectorOf(I instance, double factor) {
  m3dParamFeatureVectorC current = instance.getFeatureVectorByRef();
  if (!current.isValid()) return false;
  m3dParamDocumentC doc = instance.getDocument();
  if (!doc.isValid()) return false;
  elementsS wanted;
  collectScaled(current, factor, wanted);
  if (!wanted.finite()) return false;
  const mzComStringC type = current.getType();
  int32_t position = wanted.findIn(doc, type);
  if (position >= 0) {
    instance.setFeatureVectorRef(position);
    return true;
  }
  // The copy is scaled inside the document, where its descriptor and so its invariant elements
  // are known.
  m3dParamFeatureVectorC copy(current.copyNode(1), 1);
  if (!copy.isValid() || !doc.addFeatureVector(copy)) return false;
  copy.scale(factor);
  const int32_t own = positionInParent(copy.getNode());
  // Elements the vector's own scale leaves alone (points of the wrong size) make the copy differ
  // from what was looked for; an earlier vector equal to the copy serves as well.
  elementsS held;
  collectAsIs(copy, held);
  position = held.finite() ? held.findIn(doc, type) : -1;
  if (position < 0 || position != own) discard(copy);
  if (position < 0) return false;
  instance.setFeatureVectorRef(position);
  return true;
}

// Points the instance at a feature vector whose points are transformed by t: an equal vector of
// the document, or a new one holding only the "TYPE" and the element lists.
template <class I>
bool transformFeatureVectorOf(I instance, const mat4& t) {
  m3dParamFeatureVectorC current = instance.getFeatureVectorByRef();
  if (!current.isValid() || !allFinite(t)) return false;
  m3dParamDocumentC doc = instance.getDocument();
  if (!doc.isValid()) return false;
  elementsS wanted;
  collectTransformed(current, t, wanted);
  if (!wanted.finite()) return false;
  const mzComStringC type = current.getType();
  const int32_t position = wanted.findIn(doc, type);
  if (position >= 0) {
    instance.setFeatureVectorRef(position);
    return true;
  }
  m3dParamFeatureVectorC built(1);
  built.setType(type);
  for (int32_t i = 0; i < wanted.longs.count(); ++i) built.addLong(wanted.longs[i]);
  for (int32_t i = 0; i < wanted.doubles.count(); ++i) built.addDouble(wanted.doubles[i]);
  for (int32_t i = 0; i < wanted.strings.count(); ++i) built.addString(wanted.strings[i]);
  for (int32_t i = 0; i < wanted.vectors2d.count(); ++i) {
    const vectorC2d& v = wanted.vectors2d[i];
    built.addVector2d(v.x, v.y);
  }
  for (int32_t i = 0; i < wanted.vectors3d.count(); ++i) {
    const vec3& v = wanted.vectors3d[i];
    built.addVector3d(v.x, v.y, v.z);
  }
  return pointAtNew(instance, doc, built);
}

// ---- instance lists ----------------------------------------------------------------------------

// For each entry of the owner's instance list: a copy of the instance is appended and moved by
// apply. A copy that ends with the instance's location and feature-vector references is dropped
// and the entry stays. Otherwise the entry is re-pointed at an instance of the same definition
// (feature or annotation) with the copy's references when there is one, and the copy dropped;
// else at the copy, which also joins the definition's instances. An entry that does not resolve
// is left as it is and makes the result false.
//
// refsOf gives the owner's entry list, instanceAt the instance of an entry, add appends a copy to
// the document, definitionOf gives an instance's feature or annotation.
template <class Instance, class Owner, class Refs, class Add, class Definition, class Apply>
bool moveInstances(Owner& owner, Refs refsOf, Instance (*instanceAt)(Owner&, int32_t), Add add, Definition definitionOf,
                   Apply apply) {
  if (!owner.isValid()) return false;
  m3dParamDocumentC doc = owner.getDocument();
  if (!doc.isValid()) return false;
  bool ok = true;
  for (int32_t i = 0; i < refsOf(owner).count(); ++i) {
    Instance original = instanceAt(owner, i);
    if (!original.isValid()) {
      ok = false;
      continue;
    }
    const int32_t b = original.getLocationRef();
    const int32_t c = original.getFeatureVectorRef();

    Instance copy(original.copyNode(1), 1);
    if (!add(doc, copy)) {
      ok = false;
      continue;
    }
    apply(copy);
    const int32_t d = copy.getLocationRef();
    const int32_t e = copy.getFeatureVectorRef();
    if (b == d && c == e) {
      discard(copy);
      continue;
    }
    auto definition = definitionOf(original);
    const int32_t existing = definition.isValid() ? definition.findInstanceByReferences(d, e) : -1;
    auto refs = refsOf(owner);
    if (existing >= 0) {
      setIntAt(refs, i, existing);
      discard(copy);
      continue;
    }
    const int32_t position = positionInParent(copy.getNode());
    setIntAt(refs, i, position);
    if (definition.isValid()) definition.addInstanceReference(position);
  }
  return ok;
}

template <class Owner>
m3dParamAnnotationInstanceC annotationInstanceAt(Owner& owner, int32_t index) {
  return owner.getAnnotationInstance(index);
}

template <class Owner, class Apply>
bool moveAnnotationInstances(Owner& owner, Apply apply) {
  return moveInstances<m3dParamAnnotationInstanceC>(
      owner, [](Owner& o) { return o.getAnnotationInstanceReferences(); }, &annotationInstanceAt<Owner>,
      [](m3dParamDocumentC& doc, m3dParamAnnotationInstanceC& copy) { return doc.addAnnotationInstance(copy); },
      [](m3dParamAnnotationInstanceC& instance) { return instance.getAnnotation(); }, apply);
}

m3dParamFeatureInstanceC featureInstanceAt(m3dParamModelInstanceC& owner, int32_t index) {
  return owner.getFeatureInstance(index);
}

template <class Apply>
bool moveFeatureInstances(m3dParamModelInstanceC& owner, Apply apply) {
  return moveInstances<m3dParamFeatureInstanceC>(
      owner, [](m3dParamModelInstanceC& o) { return o.getFeatureInstanceReferences(); }, &featureInstanceAt,
      [](m3dParamDocumentC& doc, m3dParamFeatureInstanceC& copy) { return doc.addFeatureInstance(copy); },
      [](m3dParamFeatureInstanceC& instance) { return instance.getFeatureByRef(); }, apply);
}

}  // namespace

bool m3dParamInvertAffine(const mat4& m, mat4& result) {
  // Cofactors of the 3x3 part (element (r, c) is m[4c + r]).
  const double a = m[0], b = m[4], c = m[8];
  const double d = m[1], e = m[5], f = m[9];
  const double g = m[2], h = m[6], k = m[10];
  const double c00 = e * k - f * h, c01 = -(d * k - f * g), c02 = d * h - e * g;
  const double det = a * c00 + b * c01 + c * c02;
  // Relative to the size of the axes, so that short but valid frames are still inverted.
  const double size = std::fabs(a) + std::fabs(b) + std::fabs(c) + std::fabs(d) + std::fabs(e) + std::fabs(f) +
                      std::fabs(g) + std::fabs(h) + std::fabs(k);
  if (!std::isfinite(det) || size == 0.0 || std::fabs(det) <= 1e-12 * size * size * size) return false;
  mat4 r;
  r[0] = c00 / det;
  r[4] = -(b * k - c * h) / det;
  r[8] = (b * f - c * e) / det;
  r[1] = c01 / det;
  r[5] = (a * k - c * g) / det;
  r[9] = -(a * f - c * d) / det;
  r[2] = c02 / det;
  r[6] = -(a * h - b * g) / det;
  r[10] = (a * e - b * d) / det;
  const vec3 t = r.mapDirection(m.getTranslation());
  r.setTranslation({-t.x, -t.y, -t.z});
  r[3] = r[7] = r[11] = 0.0;
  r[15] = 1.0;
  if (!allFinite(r)) return false;
  result = r;
  return true;
}

// ---- feature instances -------------------------------------------------------------------------

bool m3dParamFeatureInstanceC::setPlacement(const mat4& m) { return placeAt(*this, m); }
bool m3dParamFeatureInstanceC::scaleLocation(double factor) { return scaleLocationOf(*this, factor); }
bool m3dParamFeatureInstanceC::transformLocation(const mat4& t) { return transformLocationOf(*this, t); }
bool m3dParamFeatureInstanceC::scaleFeatureVector(double factor) { return scaleFeatureVectorOf(*this, factor); }
bool m3dParamFeatureInstanceC::transformFeatureVector(const mat4& t) { return transformFeatureVectorOf(*this, t); }

bool m3dParamFeatureInstanceC::scaleAnnotationInstances(double factor) {
  return moveAnnotationInstances(*this, [factor](m3dParamAnnotationInstanceC& copy) { copy.scale(factor); });
}

bool m3dParamFeatureInstanceC::transformAnnotationInstances(const mat4& t) {
  return moveAnnotationInstances(*this, [&t](m3dParamAnnotationInstanceC& copy) { copy.transform(t); });
}

int32_t m3dParamFeatureInstanceC::scale(double factor) {
  if (!isValid()) return 0;
  const bool location = m3dParamFeatureInstanceC(*this).scaleLocation(factor);
  const bool vector = m3dParamFeatureInstanceC(*this).scaleFeatureVector(factor);
  const bool annotations = m3dParamFeatureInstanceC(*this).scaleAnnotationInstances(factor);
  return location && vector && annotations ? 1 : 0;
}

int32_t m3dParamFeatureInstanceC::transform(const mat4& m) {
  if (!isValid()) return 0;
  const bool location = m3dParamFeatureInstanceC(*this).transformLocation(m);
  const bool vector = m3dParamFeatureInstanceC(*this).transformFeatureVector(m);
  const bool annotations = m3dParamFeatureInstanceC(*this).transformAnnotationInstances(m);
  return location && vector && annotations ? 1 : 0;
}

// ---- annotation instances ----------------------------------------------------------------------

bool m3dParamAnnotationInstanceC::setPlacement(const mat4& m) { return placeAt(*this, m); }
bool m3dParamAnnotationInstanceC::scaleLocation(double factor) { return scaleLocationOf(*this, factor); }
bool m3dParamAnnotationInstanceC::transformLocation(const mat4& t) { return transformLocationOf(*this, t); }
bool m3dParamAnnotationInstanceC::scaleFeatureVector(double factor) { return scaleFeatureVectorOf(*this, factor); }
bool m3dParamAnnotationInstanceC::transformFeatureVector(const mat4& t) { return transformFeatureVectorOf(*this, t); }

int32_t m3dParamAnnotationInstanceC::scale(double factor) {
  if (!isValid()) return 0;
  const bool location = m3dParamAnnotationInstanceC(*this).scaleLocation(factor);
  const bool vector = m3dParamAnnotationInstanceC(*this).scaleFeatureVector(factor);
  return location && vector ? 1 : 0;
}

int32_t m3dParamAnnotationInstanceC::transform(const mat4& m) {
  if (!isValid()) return 0;
  const bool location = m3dParamAnnotationInstanceC(*this).transformLocation(m);
  const bool vector = m3dParamAnnotationInstanceC(*this).transformFeatureVector(m);
  return location && vector ? 1 : 0;
}

// ---- annotations and attributes ----------------------------------------------------------------

int32_t m3dParamAnnotationC::scale(double factor) {
  if (!isValid()) return 0;
  for (int32_t i = 0; i < getInstanceCount(); ++i) getInstance(i).scale(factor);
  return 1;
}

int32_t m3dParamAnnotationC::transform(const mat4& m) {
  if (!isValid()) return 0;
  for (int32_t i = 0; i < getInstanceCount(); ++i) getInstance(i).transform(m);
  return 1;
}

int32_t m3dParamAttributeC::scale(double factor) {
  if (!isValid()) return 0;
  for (int32_t i = 0; i < getInstanceCount(); ++i) getInstance(i).scale(factor);
  return 1;
}

int32_t m3dParamAttributeC::transform(const mat4& m) {
  if (!isValid()) return 0;
  for (int32_t i = 0; i < getInstanceCount(); ++i) getInstance(i).transform(m);
  return 1;
}

// ---- model instances ---------------------------------------------------------------------------

bool m3dParamModelInstanceC::scaleFeatureInstances(double factor) {
  return moveFeatureInstances(*this, [factor](m3dParamFeatureInstanceC& copy) { copy.scale(factor); });
}

bool m3dParamModelInstanceC::transformFeatureInstances(const mat4& t) {
  return moveFeatureInstances(*this, [&t](m3dParamFeatureInstanceC& copy) { copy.transform(t); });
}

bool m3dParamModelInstanceC::scaleAnnotationInstances(double factor) {
  return moveAnnotationInstances(*this, [factor](m3dParamAnnotationInstanceC& copy) { copy.scale(factor); });
}

bool m3dParamModelInstanceC::transformAnnotationInstances(const mat4& t) {
  return moveAnnotationInstances(*this, [&t](m3dParamAnnotationInstanceC& copy) { copy.transform(t); });
}

int32_t m3dParamModelInstanceC::scale(double factor) {
  if (!isValid()) return 0;
  m3dParamModelInstanceC(*this).scaleFeatureInstances(factor);
  m3dParamModelInstanceC(*this).scaleAnnotationInstances(factor);
  return 1;
}

int32_t m3dParamModelInstanceC::transform(const mat4& m) {
  if (!isValid()) return 0;
  m3dParamModelInstanceC(*this).transformFeatureInstances(m);
  m3dParamModelInstanceC(*this).transformAnnotationInstances(m);
  return 1;
}
