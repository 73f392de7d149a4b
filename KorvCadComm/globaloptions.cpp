/*
 * Reads configuration values from the engine and converts texts between character sets. Opening a
 * configuration and each read from it create their own local context, active until the function
 * returns, so a globalOptionsC can outlive the context it was opened under. A failed read ends in
 * the default value or an empty array, so callers get no error status.
 */
#include "KorvCadComm/globaloptions.h"

#include "KorvCadComm/korvcadcomm.h"

namespace KorvCadComm {

contextC getLocalContext() {
  traceFrameC frame(__FILE__, __PRETTY_FUNCTION__, __LINE__, "getLocalContext", mzLOG_TRACE);
  contextC context;
  mzComPtrT<mzIDispatch> service;
  if (createServiceDispatch("iface.contextservice", 0, service) != 0) {
    KORV_COMM_LOG(mzLOG_WARNING, mzComStringC("failed to retrieve iface.contextservice"));
    return context;
  }
  // context is written only on success, so after a failure it is still empty.
  if (proxyInvoke0ToApiPointer(service, mzComStringC("CreateContext"), 1, context) != 0) displayLastInvokeException();
  mzComVariantC result;
  // When this fails the error is displayed and the context is still returned, then without the
  // variable.
  if (proxyInvokeStrVar(context.get(), mzComStringC("AddVariable"), 1, mzComStringC("UserApp"),
                        newVariantFromObject(applicationObject().get()), result) != 0)
    displayLastInvokeException();
  return context;
}

apiContextEntryC::apiContextEntryC() : m_context(getLocalContext()) {
  KORV_COMM_LOG(mzLOG_TRACE, mzComStringC("APICTXENTRY"));
  m_context.activate();
}

apiContextEntryC::~apiContextEntryC() {
  // Must precede reset, which gives up the pointer this call goes through.
  m_context.deactivate();
  m_context.reset();
}

globalOptionsC getGlobalOptions(const mzComStringC& applicationName) {
  traceFrameC frame(__FILE__, __PRETTY_FUNCTION__, __LINE__, "getGlobalOptions appname'" + applicationName + "'",
                    mzLOG_TRACE);
  apiContextEntryC entry;
  mzComPtrT<mzIDispatch> service;
  if (createServiceDispatch("iface.configservice", 0, service) != 0) {
    KORV_COMM_LOG(mzLOG_WARNING, mzComStringC("failed to retrieve iface.configservice"));
    return globalOptionsC();
  }
  mzComPtrT<mzIDispatch> configuration;
  if (proxyInvoke0ForDispatch(service, mzComStringC("GetConfig"), 1, configuration) != 0)
    displayLastInvokeException();
  mzComVariantC result;
  // The name "demo" calls OpenWithConfigName("demo"); an empty name calls Open without arguments.
  const uint32_t opened =
      applicationName.length() > 0
          ? proxyInvokeStr1(configuration, mzComStringC("OpenWithConfigName"), 1, applicationName, result)
          : proxyInvoke0Variant(configuration, mzComStringC("Open"), 1, result);
  // A failed opening is displayed, yet the configuration object is still returned.
  if (opened != 0) displayLastInvokeException();
  return globalOptionsC(mzIDispatchC(configuration));
}

mzComVariantC globalOptionsC::getOption(const mzComStringC& section, const mzComStringC& key,
                                        const mzComVariantC& defaultValue) const {
  KORV_COMM_LOG(mzLOG_TRACE, "getGlobalOption:" + section + "," + key);
  apiContextEntryC entry;
  mzComVariantC result;
  if (proxyInvokeStr2(get(), mzComStringC("GetGlobalOption"), 1, section, key, result) != 0) {
    displayLastInvokeException();
    KORV_COMM_LOG(mzLOG_TRACE, mzComStringC("return default"));
    return defaultValue;
  }
  // The call succeeded but gave null: the default is returned as after a failure, only without a
  // message to the user.
  if (result.isNull()) {
    KORV_COMM_LOG(mzLOG_TRACE, mzComStringC("return default"));
    return defaultValue;
  }
  KORV_COMM_LOG(mzLOG_TRACE, mzComStringC("return config Value"));
  return result;
}

mzComVariantArrayC globalOptionsC::readArray(const char* trace, const char* method, const mzComStringC& first,
                                             const mzComStringC& second) const {
  KORV_COMM_LOG(mzLOG_TRACE, trace + first + "," + second);
  apiContextEntryC entry;
  mzComVariantC result;
  if (proxyInvokeStr2(get(), mzComStringC(method), 1, first, second, result) != 0) {
    displayLastInvokeException();
  } else {
    // The array may come wrapped in an object; its default value is then taken before the array
    // test.
    const mzComVariantC value = result.isObjectType() ? mzComVariantDefaultValue(result) : result;
    mzComVariantArrayC array;
    // A successful call whose value is no array ends in the empty array, with a trace line but no
    // message to the user.
    if (value.isArray() && value.getArray(array) == 0) {
      KORV_COMM_LOG(mzLOG_TRACE, mzComStringC("return config Array"));
      return array;
    }
  }
  KORV_COMM_LOG(mzLOG_TRACE, mzComStringC("return empty Array"));
  return mzComVariantArrayC();
}

mzComVariantArrayC globalOptionsC::getOptionArray(const mzComStringC& section, const mzComStringC& key) const {
  return readArray("getGlobalOptionArray:", "GetGlobalOptionArray", section, key);
}

mzComVariantArrayC globalOptionsC::getOptionKeys(const mzComStringC& first, const mzComStringC& second) const {
  return readArray("getOptionKeys:", "GetGlobalOptionKeys", first, second);
}

int convertString(const char* fromCharset, const mzComStringC& input, const char* toCharset, mzComStringC& output) {
  traceFrameC frame(__FILE__, __PRETTY_FUNCTION__, __LINE__, "convertString", mzLOG_TRACE);
  // Copied first, so that each failing return below leaves the input text in output.
  output = input;
  mzComPtrT<mzICharsetFactory> factory;
  if (mzComCreateInstance("mzICharsetFactory", factory) != 0 || !factory) return 0;
  mzComPtrT<mzIUnknown> object;
  if (factory->getConverter(fromCharset, toCharset, object.slot()) != 0 || !object) return 0;
  const mzComPtrT<mzICharsetConverter> converter(object);
  // Kept apart from output, so a converter that fails halfway cannot spoil the copy made above.
  mzComStringC converted;
  if (!converter || converter->convert(input, converted) != 0) {
    KORV_COMM_LOG(mzLOG_TRACE, mzComStringC("translate fail"));
    return 0;
  }
  output = converted;
  return 1;
}

}  // namespace KorvCadComm
