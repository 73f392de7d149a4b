// The catalogue's dialog services as the engine offers them when no test scripts them: the comm
// service "iface.commservice" and the dialog manager "iface.cadassistdlgmgr". There is no screen:
// what a dialog would show is kept as a message (korvcore/application.h) and a dialog is answered
// from the queue of answers tests fill, else with its default answer. A test that scripts a service
// makes a scriptable class of the name creatable, which then answers in place of the built-in one.
//
// "iface.commservice":
//   - "ShowMessageBox"(title, text, buttons, icon): a message "title: text"; answers with the next
//     queued answer, else the default button of the button set (below);
//   - "ShowHelp"(topic), "ShowAbout"(): a help message "Help: topic" / "About"; answer 0;
//   - "openFileDialog"(title, filter, folder): a file-dialog message "title"; answers with the next
//     queued answer, else "" (cancelled);
//   - "EvalVBSExpression"(text): the value of the expression in the script manager's expression
//     language over the loaded script modules (engine_scriptexpr.h); fails with the reason;
//   - "GetWorkingDialog"(): the working dialog, whose "Show"(text) shows the text as a status line
//     and whose "Hide"() hides it; property "Visible".
// "iface.cadassistdlgmgr":
//   - "HasDialog"(name): 1 for "ConfirmUI", else 0;
//   - "CreateDialog"(name): a new confirmation dialog for "ConfirmUI"; another name fails
//     ("Unknown dialog");
//   - the dialog's "SetProperty"(name, text) and "GetProperty"(name) (names ignore case; "" for one
//     never set), and "ShowModal"(): a dialog message "title: text"; answers with the next queued
//     answer, else the default button of its "dialogtype".
// Default buttons: the first word of a set ("okcancel" -> "ok", "yesnocancel" -> "yes",
// "retrycancel" -> "retry"), a single word itself, "ok" for an empty set.
#include <mutex>
#include <string>
#include <vector>

#include "engine_calls.h"
#include "engine_core.h"
#include "engine_scriptexpr.h"
#include "korvcore/application.h"

namespace korv::engine {
namespace {

using values::ObjectRef;
using values::Value;

std::u16string defaultButton(const std::u16string& set) {
  static const char16_t* const kSets[][2] = {
      {u"okcancel", u"ok"}, {u"retrycancel", u"retry"}, {u"yesnocancel", u"yes"}, {u"yesno", u"yes"}};
  for (const auto& entry : kSets)
    if (script::sameName(set, entry[0])) return entry[1];
  return set.empty() ? u"ok" : set;
}

std::u16string answerOr(const std::u16string& fallback) {
  std::optional<std::u16string> queued = takeAnswer();
  return queued ? *queued : fallback;
}

class WorkingDialogC final : public DispatchObjectC {
 protected:
  const char16_t* className() const override { return u"workingdialog"; }
  uint32_t call(CallS& c) override {
    if (c.is(u"Show", 1, 1)) {
      const std::optional<std::u16string> text = stringArgument(c.arguments, 0);
      if (!text) return c.fail(u"Show", u"type mismatch");
      showMessage(korvAPP_STATUS, *text);
      m_visible = true;
      return c.answer(Value{});
    }
    if (c.is(u"Hide", 1, 0)) {
      m_visible = false;
      return c.answer(Value{});
    }
    if (c.is(u"Visible", 2, 0)) return c.answer(Value{m_visible.load()});
    return notMember(c);
  }

 private:
  std::atomic<bool> m_visible{false};
};

class CommServiceC final : public DispatchObjectC {
 protected:
  const char16_t* className() const override { return u"iface.commservice"; }
  uint32_t call(CallS& c) override {
    std::vector<std::u16string> texts;
    for (size_t i = 0; i < c.count(); ++i) texts.push_back(stringArgument(c.arguments, i).value_or(u""));
    if (c.is(u"EvalVBSExpression", 1, 1)) {
      const std::optional<std::u16string> expression = stringArgument(c.arguments, 0);
      if (!expression) return c.fail(u"EvalVBSExpression", u"type mismatch");
      Value value;
      std::u16string error;
      if (!scriptexpr::evaluate(*expression, value, error)) return c.fail(u"EvalVBSExpression", error);
      return c.answer(value);
    }
    if (c.is(u"ShowMessageBox", 1, 4)) {
      showMessage(korvAPP_MESSAGE, texts[0] + u": " + texts[1]);
      return c.answer(Value{answerOr(defaultButton(texts[2]))});
    }
    if (c.is(u"ShowHelp", 1, 1)) {
      showMessage(korvAPP_HELP, u"Help: " + texts[0]);
      return c.answer(Value{int32_t(0)});
    }
    if (c.is(u"ShowAbout", 1, 0)) {
      showMessage(korvAPP_HELP, u"About");
      return c.answer(Value{int32_t(0)});
    }
    if (c.is(u"openFileDialog", 1, 3)) {
      showMessage(korvAPP_FILE_DIALOG, texts[0]);
      return c.answer(Value{answerOr(u"")});
    }
    if (c.is(u"GetWorkingDialog", 1, 0)) {
      ObjectRef dialog(new WorkingDialogC());
      dialog.get()->release();
      return c.answer(Value{dialog});
    }
    return notMember(c);
  }
};

class ConfirmDialogC final : public DispatchObjectC {
 protected:
  const char16_t* className() const override { return u"ConfirmUI"; }
  uint32_t call(CallS& c) override {
    if (c.is(u"SetProperty", 1, 2)) {
      const std::optional<std::u16string> name = stringArgument(c.arguments, 0), value = stringArgument(c.arguments, 1);
      if (!name || !value) return c.fail(u"SetProperty", u"type mismatch");
      std::lock_guard<std::mutex> guard(m_lock);
      for (auto& p : m_properties)
        if (script::sameName(p.first, *name)) {
          p.second = *value;
          return c.answer(Value{});
        }
      m_properties.emplace_back(*name, *value);
      return c.answer(Value{});
    }
    if (c.is(u"GetProperty", 1, 1)) return c.answer(Value{property(stringArgument(c.arguments, 0).value_or(u""))});
    if (c.is(u"ShowModal", 1, 0)) {
      showMessage(korvAPP_DIALOG, property(u"title") + u": " + property(u"text"));
      return c.answer(Value{answerOr(defaultButton(property(u"dialogtype")))});
    }
    return notMember(c);
  }

 private:
  std::u16string property(const std::u16string& name) {
    std::lock_guard<std::mutex> guard(m_lock);
    for (const auto& p : m_properties)
      if (script::sameName(p.first, name)) return p.second;
    return {};
  }

  std::mutex m_lock;
  std::vector<std::pair<std::u16string, std::u16string>> m_properties;
};

class DialogManagerC final : public DispatchObjectC {
 protected:
  const char16_t* className() const override { return u"iface.cadassistdlgmgr"; }
  uint32_t call(CallS& c) override {
    const bool confirm = script::sameName(stringArgument(c.arguments, 0).value_or(u""), u"ConfirmUI");
    if (c.is(u"HasDialog", 1, 1)) return c.answer(Value{int32_t(confirm ? 1 : 0)});
    if (c.is(u"CreateDialog", 1, 1)) {
      if (!confirm) return c.fail(u"CreateDialog", u"Unknown dialog");
      ObjectRef dialog(new ConfirmDialogC());
      dialog.get()->release();
      return c.answer(Value{dialog});
    }
    return notMember(c);
  }
};

}  // namespace

mzEngineUnknownI* createDialogService(const mzEngineIIDS& classId) {
  const bool comm = idEqual(classId, nameId("iface.commservice"));
  if ((!comm && !idEqual(classId, nameId("iface.cadassistdlgmgr"))) || componentHidden(classId)) return nullptr;
  if (mzEngineUnknownI* scripted = createScriptable(classId)) return scripted;
  if (comm) return new CommServiceC();
  return new DialogManagerC();
}

}  // namespace korv::engine
