// The geometry format manager "brxtools.geoformatmgr" and the engine's 64-bit host process
// "dllhost64.application".
//
// "convertFile"(source, target, format, fourth) converts the file `source` into `target` in one of
// the formats the engine owns, the meta tree library's forms: "metatext" (the text form, one node a
// line) and "metafile" (the file form). The source may be in either form. Answers 1 when the target
// was written; 0 for any other format, a source that cannot be read or is no tree, or a target that
// cannot be written (a target of that name is then left as it was). The fourth text is not used.
//
// "dllhost64.application": "CreateObject"(class name) gives a new engine component of that name,
// made as if inside the host process; it fails for a name that names none.
#include <fstream>
#include <sstream>

#include "engine_calls.h"
#include "engine_core.h"
#include "engine_registry.h"
#include "service_support.h"
#include "tree_core.h"

namespace korv::engine {
namespace {

using values::ObjectRef;
using values::Value;

constexpr const char* kManager = "brxtools.geoformatmgr";
constexpr const char* kHost = "dllhost64.application";

bool convert(const std::string& source, const std::string& target, const std::u16string& format) {
  const bool text = script::sameName(format, u"metatext");
  if (!text && !script::sameName(format, u"metafile")) return false;
  std::ifstream in(source, std::ios::binary);
  if (!in) return false;
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string content = bytes.str();
  korvtree::ParseError error;
  korvtree::Node* root = content.rfind("!KORVMETA", 0) == 0 ? korvtree::parseFile(content, &error)
                                                           : korvtree::parseText(content, &error);
  if (!root) return false;
  std::string out;
  if (text)
    korvtree::writeTree(out, root, korvtree::WriteOptions{true});
  else
    out = korvtree::fileForm(root);
  korvtree::releaseNode(root);
  const std::string temporary = target + ".part";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    if (!file) return false;
    file << out;
    file.flush();
    if (!file) {
      file.close();
      std::remove(temporary.c_str());
      return false;
    }
  }
  if (std::rename(temporary.c_str(), target.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

class FormatManagerC final : public DispatchObjectC {
 public:
  FormatManagerC() : m_life(kManager) {}

 protected:
  const char16_t* className() const override { return u"brxtools.geoformatmgr"; }
  uint32_t call(CallS& c) override {
    if (!c.is(u"convertFile", 1, 4)) return notMember(c);
    std::optional<std::u16string> texts[4];
    for (size_t i = 0; i < 4; ++i)
      if (!(texts[i] = stringArgument(c.arguments, i))) return c.fail(u"convertFile", u"type mismatch");
    const bool done = convert(services::fsName(*texts[0]), services::fsName(*texts[1]), *texts[2]);
    return c.answer(Value{int32_t(done ? 1 : 0)});
  }

 private:
  ComponentLifeC m_life;
};

class HostProcessC final : public DispatchObjectC {
 public:
  HostProcessC() : m_life(kHost) {}

 protected:
  const char16_t* className() const override { return u"dllhost64.application"; }
  uint32_t call(CallS& c) override {
    if (!c.is(u"CreateObject", 1, 1)) return notMember(c);
    const std::optional<std::u16string> name = stringArgument(c.arguments, 0);
    if (!name) return c.fail(u"CreateObject", u"type mismatch");
    const std::string utf8 = services::toUtf8(*name);
    mzEngineIIDS id{};
    if (utf8.empty() || utf8.size() >= sizeof id.data) return c.fail(u"CreateObject", u"Unknown class " + *name);
    for (size_t i = 0; i < utf8.size(); ++i) id.data[i] = utf8[i];
    mzEngineUnknownI* made = createBuiltIn(id);
    if (!made) return c.fail(u"CreateObject", u"Unknown class " + *name);
    ObjectRef object(made);
    made->release();
    return c.answer(Value{object});
  }

 private:
  ComponentLifeC m_life;
};

const ComponentRegistrationC kManagerRegistration(kManager, []() -> mzEngineUnknownI* {
  if (mzEngineUnknownI* scripted = createScriptable(nameId(kManager))) return scripted;
  if (componentHidden(nameId(kManager))) return nullptr;
  return new FormatManagerC();
});

const ComponentRegistrationC kHostRegistration(kHost, []() -> mzEngineUnknownI* {
  if (mzEngineUnknownI* scripted = createScriptable(nameId(kHost))) return scripted;
  if (componentHidden(nameId(kHost))) return nullptr;
  return new HostProcessC();
});

}  // namespace
}  // namespace korv::engine
