// The host's error report read through the engine's XML component (see invtools.h).
#include <vector>

#include "KorvCadComm/korvcadcomm.h"
#include "KorvCadComm/korvcadcommui.h"
#include "ifaces/inventor/libs/geomcore/invtools.h"

namespace {

mzIDispatchC dispatchOf(const mzComVariantC& value) {
  mzComPtrT<mzIUnknown> object;
  if (value.getObject(object) != 0) return mzIDispatchC();
  return mzIDispatchC(object);
}

mzComVariantArrayC arguments(const mzComStringC& text) {
  mzComVariantArrayC args;
  args.append(mzComVariantC(text));
  return args;
}

// The text of the tag's "Message" attribute; empty without one.
mzComStringC messageOf(const mzIDispatchC& tag) {
  const mzIDispatchC attribute = xmlGetAttribute(tag, mzComStringC("Message"));
  if (!attribute) return mzComStringC();
  mzComStringC text;
  attribute.getProperty(mzComStringC("Value")).toString(text);
  return text;
}

void appendMessage(mzComStringC& out, const mzComStringC& message) {
  if (message.isEmpty()) return;
  out.append(message);
  out.append("\n");
}

}  // namespace

mzIDispatchC createXmlFile() { return mzIDispatchC::createObject("brxtools.xmlfile"); }

int xmlReadFromString(const mzIDispatchC& component, const mzComStringC& text) {
  int status = 0;
  component.invoke(mzComStringC("ReadFromString"), arguments(text)).toInt(status);
  return status;
}

mzIDispatchC xmlData(const mzIDispatchC& component) {
  return dispatchOf(component.invoke(mzComStringC("Data"), mzComVariantArrayC()));
}

mzIDispatchC xmlGetAttribute(const mzIDispatchC& tag, const mzComStringC& name) {
  return dispatchOf(tag.invoke(mzComStringC("GetAttribute"), arguments(name)));
}

mzIDispatchC xmlStartTagIteration(const mzIDispatchC& tag, const mzComStringC& name) {
  return dispatchOf(tag.invoke(mzComStringC("StartTagIteration"), arguments(name)));
}

mzIDispatchC xmlIterateTags(const mzIDispatchC& tag) {
  return dispatchOf(tag.invoke(mzComStringC("IterateTags"), mzComVariantArrayC()));
}

mzComStringC collectMessages(const mzIDispatchC& tag) {
  mzComStringC out;
  if (!tag) return out;
  appendMessage(out, messageOf(tag));
  // Depth first over every tag below, each tag's message before its children's. The open tags
  // are kept on a list, not the call stack, so a deep report cannot overflow it; each tag carries
  // its own child iteration.
  struct openS {
    mzIDispatchC tag;
    bool started;
  };
  std::vector<openS> open{{tag, false}};
  while (!open.empty()) {
    openS& top = open.back();
    const mzIDispatchC child = top.started ? xmlIterateTags(top.tag) : xmlStartTagIteration(top.tag, mzComStringC(""));
    top.started = true;
    if (!child) {
      open.pop_back();
      continue;
    }
    appendMessage(out, messageOf(child));
    open.push_back({child, false});
  }
  return out;
}

mzComStringC messagesFromXmlText(const mzComStringC& text) {
  const mzIDispatchC component = createXmlFile();
  if (!component) return mzComStringC();
  xmlReadFromString(component, mzComStringC("<?xml version=\"1.0\"?>") + text);
  return collectMessages(xmlData(component));
}

mzComStringC hostErrorMessages(const inventor::ErrorManagerPtr& report) {
  const mzComStringC messages = messagesFromXmlText(mzComStringC(report.LastMessage()));
  if (!messages.isEmpty()) return messages;
  return KorvCadComm::translateResourceText(mzComStringC("Msg_3dExport_001"), KorvCadComm::getContextName());
}
