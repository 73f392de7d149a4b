// Adjustable parts: an extrusion's length dimension driven by a host user parameter that carries
// the name of the catalogue variable its value comes from.
#include <cstdint>
#include <string>

#include "KorvCadComm/korvcadcomm.h"
#include "KorvCadComm/xchgcallbacks.h"
#include "KorvCore/loader/mzlog.h"
#include "ifaces/inventor/libs/geomcore/invpart3d.h"
#include "ifaces/inventor/libs/geomcore/invtools_values.h"

using namespace inventor;

namespace {

constexpr const char16_t* kFeatureIid = u"{2FD8A7F5-B548-4E12-9D65-FF47FD063F8C}";
constexpr int32_t kLengthDimensionType = 93188;
constexpr const char* kCollisionText =
    "L\xC3\xA4ngenparameter kann nicht angelegt werden, weil der Name mit einer Einheit kollidiert";

// The feature through its feature interface.
PartFeaturePtr asFeature(const PartFeaturePtr& feature) {
  // The check must come first, because the QueryInterface call below goes straight through the raw
  // interface pointer.
  invtoolsValues::requireObject(feature);
  IID iid{};
  IIDFromString(kFeatureIid, &iid);
  IDispatch* out = nullptr;
  const HRESULT hr = feature.GetInterfacePtr()->QueryInterface(iid, reinterpret_cast<void**>(&out));
  // A call that succeeds but hands back no pointer is also raised, as E_NOINTERFACE, so the caller
  // gets either a usable feature or a _com_error.
  if (FAILED(hr) || !out) _com_issue_error(FAILED(hr) ? hr : E_NOINTERFACE);
  // QueryInterface returns a reference that is already counted. It has to be taken over without a
  // second AddRef, or the feature would never be released.
  return PartFeaturePtr(hostPtrC(out, false));
}

// A name the host reads as one parameter name in "= name": letters (any script), digits and "_",
// not beginning with a digit. Anything else would make the driving text an expression of its own.
bool isPlainParameterName(const mzComStringC& name) {
  // The text is tested byte by byte, and bytes from 0x80 up pass, which lets the parts of a
  // multi-byte letter through. "L_1" is accepted, while "1L", "L+1", "L 1" and the empty text are
  // refused.
  const std::string text = name.toStdString();
  if (text.empty() || (text[0] >= '0' && text[0] <= '9')) return false;
  for (unsigned char c : text) {
    const bool ok = c >= 0x80 || c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!ok) return false;
  }
  return true;
}

// The expression reference whose reference points at the node; a view without node when none does.
m3dPartExprRefC referenceTo(m3dPartExprRefsC& refs, metaTreePtrT node) {
  // Without this test a null node would match a reference whose target is null as well.
  if (!node) return m3dPartExprRefC();
  const int32_t count = refs.getCount();
  for (int32_t i = 0; i < count; ++i) {
    m3dPartExprRefC ref = refs.getExprRef(i);
    // The first match wins, and later references to the same node are not looked at.
    if (ref.getReference().getTarget() == node) return ref;
  }
  return m3dPartExprRefC();
}

// The variable the expression is when it is a bare "DM" variable of the custom properties; empty
// otherwise.
mzComStringC drivingVariable(m3dPartExprRefC& ref, mDocumentCreationOptionsC& opts) {
  const mzComStringC expression = ref.getExpression();
  metaObjListStrContainerC names = ref.getDependVars();
  // The expression must consist of its single variable and nothing else. "B" passes, "B/2" fails
  // because its one variable "B" differs from the whole text, and "B+H" fails on the count. The
  // count is tested first so that get(0) is reached only when there is an entry.
  if (names.count() != 1 || names.get(0) != expression) return mzComStringC();
  if (!isDMVariable(opts, expression)) return mzComStringC();
  return expression;
}

}  // namespace

// Ties the length dimensions of the extrusion to a user parameter. True also covers the cases with
// nothing to do: no options node, the setting switched off, or a length not given by a bare
// variable. False means a driving variable was found but could not be turned into a parameter. The
// loop then stops, and dimensions handled before keep their new expression.
bool invPartC::checkAndMakeAdjustable(m3dFeatExtrudeC& argMetaExtFeature, PartFeaturePtr& argInvExtFeature) {
  MZ_TRACED(mzComLogLevel, mzLOG_TRACE, "checkAndMakeAdjustable(argMetaExtFeature,argInvExtFeature)",
            checkAndMakeAdjustable(argMetaExtFeature, argInvExtFeature));
  const metaTreePtrT optionsNode = metaObjectC(getNode(), 0).findChild(mDocumentCreationOptionsC::keyName());
  if (!optionsNode) return true;
  mDocumentCreationOptionsC opts(optionsNode, 0);
  if (opts.getSetting(mzComStringC("adjustable"), false).getValueInt(0) == 0) return true;

  FeatureDimensionsPtr dimensions = asFeature(argInvExtFeature).FeatureDimensions();
  const int32_t count = dimensions.Count();
  // Host collections count from 1, so the last index is count itself.
  for (int32_t i = 1; i <= count; ++i) {
    FeatureDimensionPtr dimension(dimensions.Item(_variant_t(static_cast<LONG>(i))));
    _variant_t type;
    // The raw_ form returns an HRESULT instead of throwing, so one dimension with an unreadable
    // type is skipped and the rest are still handled.
    if (FAILED(dimension.raw_DimensionType(&type))) {
      MZ_LOG(mzComLogLevel, mzLOG_TRACE, "Could not get the type of the dimension");
      continue;
    }
    if (static_cast<LONG>(type) != kLengthDimensionType) continue;
    ParameterPtr parameter = dimension.Parameter();

    m3dPartExprRefsC refs = getPartExpr().getRefs();
    if (refs.getCount() == 0) continue;
    // The extrusion's first parameter value is the node looked for; the expression that refers to
    // it tells which variable sets the length.
    m3dPartExprRefC ref = referenceTo(refs, argMetaExtFeature.getParam().getFirstValue().getNode());
    if (!ref.getNode()) continue;
    const mzComStringC name = drivingVariable(ref, opts);
    if (name.isEmpty()) continue;
    // This runs before the name is used for AddByValue or put into the expression text, so a
    // refused name leaves this dimension and the host's parameters untouched.
    if (!isPlainParameterName(name)) {
      MZ_LOG(mzComLogLevel, mzLOG_WARNING, ("Not a parameter name: " + name).toStdString().c_str());
      return false;
    }

    // A parameter that already exists under this name is used as it stands; its value is not
    // updated from the variable.
    if (!hasParameter(name)) {
      mExtAttrVarC variable = findCustomPropertyVar(opts, name);
      if (!variable.getNode()) {
        MZ_LOG(mzComLogLevel, mzLOG_WARNING, ("Variable not found: " + name).toStdString().c_str());
        return false;
      }
      const double value = variable.getValue().toDouble();
      const mzComStringC unit = variable.getUnit().toLower();
      // AddByValue takes lengths in the host's internal unit, the centimetre, whatever unit text
      // goes with them. 25 mm becomes 25 * 0.1 = 2.5, and 2 inch becomes 2 * 2.54 = 5.08. Other
      // units are refused, since no factor is known for them.
      double factor = 0;
      if (unit == mzComStringC("mm")) factor = 0.1;
      else if (unit == mzComStringC("inch")) factor = 2.54;
      else {
        MZ_LOG(mzComLogLevel, mzLOG_WARNING, "Incompatible unit");
        return false;
      }
      ParameterPtr added;
      try {
        added = componentDefinition.Parameters().UserParameters().AddByValue(
            name.toBstr(), _variant_t(value * factor), _variant_t(unit.toBstr()));
      } catch (const _com_error&) {
        KorvCadXchg::displayCreationWarningI(KorvCadXchg::warnInfo, mzComStringC("Error"),
                                             invtoolsValues::translateModuleText(kCollisionText), KorvCadComm::getContextName(),
                                             __FILE__, __func__, __LINE__);
        return false;
      }
      added.putExposedAsProperty(true);
    }
    // Set last, because the expression can only refer to a parameter that exists by now. For a
    // variable "B" the text is "= B".
    parameter.putExpression(("= " + name).toBstr());
  }
  return true;
}
