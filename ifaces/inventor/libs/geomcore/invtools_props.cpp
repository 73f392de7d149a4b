// Document properties: the catalogue ident and the creation options' attribute map written into the
// host document's property sets; ident pieces; the custom-property readers.
#include <cmath>
#include <cstring>

#include "KorvCadComm/korvcadcomm.h"
#include "KorvCadComm/xchgcallbacks.h"
#include "KorvCore/loader/mzlog.h"
#include "ifaces/inventor/libs/geomcore/invtools.h"
#include "ifaces/inventor/libs/geomcore/invtools_values.h"

using namespace inventor;

namespace {

// Stores a document's ident and mapped attributes as host properties, and answers small queries
// about custom attributes, user parameters and feature values. addInvProperties drives the
// writing: the ident goes first, cut into numbered pieces by writeLongTextProperty, then each
// accepted attribute list passes through addInvPropertySet, which converts a value with
// extAttrValue and hands it to addInvProperty. A com error on one property ends as a warning, so
// the remaining ones are still written. hasIdentProperty depends on the piece numbering starting
// at 0.
constexpr int kPieceLength = 100;
constexpr int32_t kPartDocumentType = 12290;
constexpr int32_t kAssemblyDocumentType = 12291;

bool isCutMover(mzComCharC c) { return c == mzComCharC(u'=') || c == mzComCharC(u'\''); }

// Same type and same content; texts by byte length and bytes.
bool variantsEqual(const VARIANT& a, const VARIANT& b) {
  // The type counts as content: an integer 5 and a double 5.0 differ, so a property is rewritten
  // when only its type changes.
  if (a.vt != b.vt) return false;
  switch (a.vt) {
    case VT_EMPTY:
    case VT_NULL: return true;
    case VT_I2: return a.iVal == b.iVal;
    case VT_I4: return a.lVal == b.lVal;
    case VT_R4: return a.fltVal == b.fltVal;
    case VT_R8: return a.dblVal == b.dblVal;
    case VT_BOOL: return a.boolVal == b.boolVal;
    case VT_BSTR: {
      // A null BSTR has byte length 0, so it equals an empty one and memcmp never receives a null
      // pointer.
      const UINT la = SysStringByteLen(a.bstrVal), lb = SysStringByteLen(b.bstrVal);
      return la == lb && (la == 0 || std::memcmp(a.bstrVal, b.bstrVal, la) == 0);
    }
    default: return false;  // anything else is written again
  }
}

// Runs while addInvProperty is already handling an error, so a value that cannot become text
// yields an empty string instead of a second exception. The conversion works on a copy because
// ChangeType alters its object in place.
mzComStringC variantText(const _variant_t& value) {
  try {
    _variant_t copy(value);
    copy.ChangeType(VT_BSTR);
    return mzComStringC(copy.bstrVal ? copy.bstrVal : u"");
  } catch (const _com_error&) {
    return mzComStringC();
  }
}

// The property of that name, empty when the set has none (the lookup never raises).
PropertyPtr findProperty(const PropertySetPtr& set, const mzComStringC& name) {
  _variant_t result;
  if (FAILED(set.raw_Item(&result, name.toBstr()))) return PropertyPtr();
  return PropertyPtr(hostPtrC(result));
}

mzComStringC pieceName(const mzComStringC& baseName, int n) { return baseName + "_" + mzComStringC::number(n, 10); }

}  // namespace

// Whole numbers in the int32 range become integers, everything else stays a double: 5.0 gives the
// integer 5, while 2.5 casts to 2, fails the comparison and is kept as 2.5. NaN fails the range
// test and is also passed on as a double.
_variant_t makeNumberVariant(double x) {
  // Range test first: the cast of NaN or of a value outside int32 is undefined.
  if (x >= -2147483648.0 && x <= 2147483647.0) {
    const int32_t n = static_cast<int32_t>(x);
    if (static_cast<double>(n) == x) return _variant_t(static_cast<LONG>(n));
  }
  return _variant_t(x);
}

// The node's key name selects the wrapper that reads the value. An EXTATTRVAR becomes a number
// only with data type 1, otherwise text; an unknown key falls back to the base class's text.
_variant_t extAttrValue(mExtAttrBaseC& attribute) {
  const mzComStringC key = attribute.getKeyName();
  if (key == mzComStringC("EXTATTRSTR")) return _variant_t(mExtAttrStrC(attribute, 0).getValue().toBstr());
  if (key == mzComStringC("EXTATTRVAL")) return makeNumberVariant(mExtAttrValC(attribute, 0).getValue());
  if (key == mzComStringC("EXTATTRVAR")) {
    mExtAttrVarC var(attribute, 0);
    if (var.getDataType() == 1) return makeNumberVariant(var.getValue().toDouble());
    return _variant_t(var.getValueString().toBstr());
  }
  return _variant_t(attribute.getValueString().toBstr());
}

// Updates the property in place if the set has it, otherwise adds it. An equal value is not put
// again, so the host sees no needless change. The result is empty only after a com error, which
// has then been logged and shown to the user.
PropertyPtr addInvProperty(const _bstr_t& argName, const _variant_t& argValue, const PropertySetPtr& argPropSet) {
  MZ_TRACED(mzComLogLevel, mzLOG_TRACE, "addInvProperty(argName, argValue, argPropSet)",
            addInvProperty(argName, argValue, argPropSet));
  const mzComStringC name(argName);
  try {
    PropertyPtr property = findProperty(argPropSet, name);
    if (property) {
      const _variant_t old = property.Value();
      if (!variantsEqual(old, argValue)) property.putValue(argValue);
      return property;
    }
    return argPropSet.Add(argValue, argName, hostMissing());
  } catch (const _com_error&) {
    const mzComStringC message = "Attr '" + name + "' error with value'" + variantText(argValue);
    MZ_LOG(mzComLogLevel, mzLOG_TRACE, message.toStdString().c_str());
    KorvCadXchg::displayCreationWarningI(KorvCadXchg::warnMajor, mzComStringC("Property Mapping"), message,
                                         KorvCadComm::getContextName(), __FILE__, __func__, __LINE__);
    return PropertyPtr();
  }
}

void addInvPropertySet(const PropertySetPtr& propSet, mExtAttrListC& attributes) {
  const int32_t count = attributes.count();
  for (int32_t i = 0; i < count; ++i) {
    mExtAttrBaseC attribute(attributes.get(i), 0);
    const mzComStringC name = attribute.getName();
    // If a name occurs twice in the list, the second pass finds the property the first one added
    // and overwrites its value, so the last entry wins.
    addInvProperty(name.toBstr(), extAttrValue(attribute), propSet);
  }
}

void addInvProperties(mDocumentCreationOptionsC& opts, mzComStringC ident, const PropertySetsPtr& propSets) {
  MZ_TRACED(mzComLogLevel, mzLOG_TRACE, "addInvProperties(opts,ident,propSets)", addInvProperties(opts, ident, propSets));
  const mzComStringC skipped(kPartBuilderPropertySetId);
  try {
    // The ident has its own try block, so a missing or refusing custom set costs only the ident
    // and the attribute map below is still processed.
    PropertySetPtr custom(propSets.Item(_bstr_t(kCustomPropertySetId)));
    writeLongTextProperty(mzComStringC(kIdentPropertyBase), custom, ident);
  } catch (const _com_error&) {
    KorvCadXchg::displayCreationWarningI(KorvCadXchg::warnMajor, mzComStringC("Add properties"),
                                         invtoolsValues::translateModuleText("Konnte MIDENT Zeichenkette nicht setzen"), mzComStringC(),
                                         __FILE__, __func__, __LINE__);
  }
  mDocumentCreationOptionAttrMapC map = opts.getAttrMap();
  const int32_t pairs = map.count();
  for (int32_t i = 0; i < pairs; ++i) {
    mDocumentCreationOptionAttrPairC pair = map.getPair(i);
    const mzComStringC key = pair.getKey().get();
    mExtAttrListC list = pair.getValue();
    if (key == skipped) continue;
    // Sets are never created here: attributes mapped to a set the document lacks are dropped. The
    // test also keeps Item below from raising for an unknown key.
    if (!propSets.PropertySetExists(key.toBstr(), hostMissing())) continue;
    PropertySetPtr set(propSets.Item(key.toBstr()));
    addInvPropertySet(set, list);
  }
}

// Length of the next piece: the whole text up to 100 characters, otherwise 100 plus any run of '='
// or apostrophes starting there, so that no following piece begins with one. With '=' at index
// 100, an apostrophe at 101 and a letter at 102, the cut moves from 100 to 102.
int longTextCutLength(const mzComStringC& text) {
  const int length = text.length();
  if (length <= kPieceLength) return length;
  int cut = kPieceLength;
  while (cut < length && isCutMover(text.charAt(cut))) ++cut;
  return cut;
}

// Splits the text over baseName_0, baseName_1 and so on. 250 plain characters give pieces of 100,
// 100 and 50, and then anything from _3 upwards is removed. An empty text returns before the set
// is touched.
void writeLongTextProperty(const mzComStringC& baseName, const PropertySetPtr& set, const mzComStringC& text) {
  if (text.isEmpty()) return;
  int n = 0;
  mzComStringC rest = text;
  while (!rest.isEmpty()) {
    const int cut = longTextCutLength(rest);
    const mzComStringC name = pieceName(baseName, n);
    // The old piece goes first, so its name is free when Add runs.
    if (PropertyPtr old = findProperty(set, name)) old.Delete();
    set.Add(_variant_t(rest.left(cut).toBstr()), name.toBstr(), hostMissing());
    // The cut is at least 1 for a non-empty rest, so the loop always ends.
    rest = rest.mid(cut);
    ++n;
  }
  // Pieces an earlier, longer text left above the last one would make the ident read back wrong.
  for (;; ++n) {
    // n already stands one past the last piece written. The search ends at the first unused
    // number, which relies on pieces being numbered without gaps.
    PropertyPtr stale = findProperty(set, pieceName(baseName, n));
    if (!stale) break;
    stale.Delete();
  }
}

bool hasIdentProperty(const DocumentPtr& document) {
  const int32_t type = document.DocumentType();
  PropertySetsPtr sets;
  if (type == kPartDocumentType)
    sets = PartDocumentPtr(document).PropertySets();
  else if (type == kAssemblyDocumentType)
    sets = AssemblyDocumentPtr(document).PropertySets();
  else
    return false;
  const mzComStringC custom(kCustomPropertySetId);
  for (int32_t n = sets.Count(); n >= 1; --n) {
    PropertySetPtr set(sets.Item(n));
    if (mzComStringC(set.InternalName()) != custom) continue;
    // Testing _0 is enough, as writeLongTextProperty starts there for every non-empty text.
    if (findProperty(set, mzComStringC(kIdentPropertyBase) + "_0")) return true;
  }
  return false;
}

// A custom-set pair without the name does not end the search, since another pair may carry the
// same key. Without a match the result has no node, which callers must test before using it, as
// isDMVariable does.
mExtAttrVarC findCustomPropertyVar(mDocumentCreationOptionsC& opts, const mzComStringC& name) {
  const mzComStringC custom(kCustomPropertySetId);
  mDocumentCreationOptionAttrMapC map = opts.getAttrMap();
  const int32_t pairs = map.count();
  for (int32_t i = 0; i < pairs; ++i) {
    mDocumentCreationOptionAttrPairC pair = map.getPair(i);
    if (pair.getKey().get() != custom) continue;
    mExtAttrBaseC found = pair.getValue().findByName(name);
    if (found.getNode()) return mExtAttrVarC(found, 0);
  }
  return mExtAttrVarC();
}

bool isDMVariable(mDocumentCreationOptionsC& opts, const mzComStringC& name) {
  mExtAttrVarC var = findCustomPropertyVar(opts, name);
  if (!var.getNode()) return false;
  return var.getType() == mzComStringC("DM");
}

// Both a failed lookup and a raised com error count as "no such parameter", so callers need no
// error handling of their own for these.
bool hasUserParameter(const PartComponentDefinitionPtr& definition, const mzComStringC& name) {
  try {
    UserParametersPtr parameters = definition.Parameters().UserParameters();
    _variant_t item;
    if (FAILED(parameters.raw_Item(&item, name.toBstr()))) return false;
    return static_cast<bool>(hostPtrC(item));
  } catch (const _com_error&) {
    return false;
  }
}

int32_t getConicFlag(m3dFeatGenC& feature, int32_t& found) {
  // Cleared up front so that it reads 0 when there is no node; otherwise get receives it to report
  // on the value.
  found = 0;
  const metaTreePtrT node = feature.getOrCreateChild("CONIC");
  return node ? metaObjIntC(node, 0).get(found) : 0;
}

double getSinkAngle(m3dFeatGenC& feature, int32_t& found) {
  found = 0;
  const metaTreePtrT node = feature.getOrCreateChild("SINKANGLE");
  return node ? metaObjDoubleC(node, 0).get(found) : 0.0;
}

// An empty object, an unreadable "Value" and a failed text conversion all give an empty string, so
// the caller cannot tell them from a value that is really empty.
mzComStringC getDispatchValueText(const mzIDispatchC& object) {
  if (!object) return mzComStringC();
  mzComVariantC value;
  if (object.getProperty(mzComStringC("Value"), value) != 0) return mzComStringC();
  mzComStringC text;
  if (value.toString(text) != 0) return mzComStringC();
  return text;
}
