// The path component "brxtools.pathname": a path text that callers build up and take apart, and
// the removal of the file it names.
//
// Members (names ignore case):
//   - "append"(text): appends a part with one '/' between (an absolute part replaces the path; '\'
//     counts as '/'); 1;
//   - "Ext"(): the extension of the last part without its dot, "" when it has none;
//   - properties "Path" and "Name": new path objects of the folder part and of the last part;
//   - the default member (get): the path text; "native"(): the same with the platform's separators;
//   - "unlink"(): removes the file the path names; 1 when it was removed, 0 otherwise (a folder is
//     never removed).
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "engine_calls.h"
#include "engine_core.h"
#include "engine_registry.h"
#include "service_support.h"

namespace korv::engine {
namespace {

using values::ObjectRef;
using values::Value;

constexpr const char* kClassName = "brxtools.pathname";

class PathnameC final : public DispatchObjectC {
 public:
  explicit PathnameC(std::u16string path = {}) : m_path(std::move(path)), m_life(kClassName) {}

 protected:
  const char16_t* className() const override { return u"brxtools.pathname"; }

  uint32_t call(CallS& c) override {
    if (c.is(u"append", 1, 1)) {
      const std::optional<std::u16string> part = stringArgument(c.arguments, 0);
      if (!part) return c.fail(u"append", u"type mismatch");
      const std::u16string normal = services::normalisedPath(*part);
      if (m_path.empty() || (!normal.empty() && normal[0] == u'/'))
        m_path = normal;
      else if (!normal.empty())
        m_path = services::normalisedPath(m_path + u"/" + normal);
      return c.answer(Value{int32_t(1)});
    }
    if (c.is(u"", 3, 0) || c.is(u"native", 1, 0)) return c.answer(Value{m_path});
    if (c.is(u"Ext", 1, 0)) {
      const std::u16string name = lastPart();
      const size_t dot = name.rfind(u'.');
      return c.answer(Value{dot == std::u16string::npos ? std::u16string() : name.substr(dot + 1)});
    }
    if (c.is(u"Path", 2, 0)) {
      const size_t slash = m_path.rfind(u'/');
      return made(c, slash == std::u16string::npos ? std::u16string() : slash == 0 ? u"/" : m_path.substr(0, slash));
    }
    if (c.is(u"Name", 2, 0)) return made(c, lastPart());
    if (c.is(u"unlink", 1, 0)) {
      const std::string file = services::fsName(m_path);
      struct stat info {};
      const bool removed = !file.empty() && ::lstat(file.c_str(), &info) == 0 && !S_ISDIR(info.st_mode) &&
                           ::unlink(file.c_str()) == 0;
      return c.answer(Value{int32_t(removed ? 1 : 0)});
    }
    return notMember(c);
  }

 private:
  std::u16string lastPart() const {
    const size_t slash = m_path.rfind(u'/');
    return slash == std::u16string::npos ? m_path : m_path.substr(slash + 1);
  }
  static uint32_t made(CallS& c, std::u16string path) {
    ObjectRef object(new PathnameC(std::move(path)));
    object.get()->release();
    return c.answer(Value{object});
  }

  std::u16string m_path;
  ComponentLifeC m_life;
};

const ComponentRegistrationC kRegistration(kClassName, []() -> mzEngineUnknownI* {
  if (mzEngineUnknownI* scripted = createScriptable(nameId(kClassName))) return scripted;
  if (componentHidden(nameId(kClassName))) return nullptr;
  return new PathnameC();
});

}  // namespace
}  // namespace korv::engine
