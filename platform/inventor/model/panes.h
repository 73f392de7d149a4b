#pragma once
// Browser panes and the controls they host, the file locations of the host configuration, the
// template lookup and progress bars.
//
// A pane's control is made from the table registered for its class id (hostRegisterPaneControl):
// it answers GetIDsOfNames and Invoke for the table's member names and records each call; a class
// id with no table gives a pane without a control. Progress bars record their messages and
// updates; they are drawn on standard error only when it is a terminal.
#include <string>
#include <vector>

#include "platform/inventor/core/collection.h"
#include "platform/inventor/model/uistate.h"

class hostBrowserPanesC final : public hostCollectionC {
 public:
  explicit hostBrowserPanesC(hostDocumentC& doc);
  void Add(hostCallC& call);
  int32_t itemCount() const override;
  hostObjectC* itemAt(int32_t index) override;
  hostObjectC* itemByName(const std::u16string& name) override;

 protected:
  void checkAlive() const override;

 private:
  hostRefT<hostDocumentC> m_doc;
};

class hostBrowserPaneC final : public hostObjectC {
 public:
  hostBrowserPaneC(hostDocumentC& doc, std::u16string name, std::u16string classId, IDispatch* control);
  ~hostBrowserPaneC() override;
  void getName(hostCallC& call);
  void getControl(hostCallC& call);
  void getActive(hostCallC& call);
  void Activate(hostCallC& call);

  const std::u16string& name() const noexcept { return m_name; }
  const std::u16string& classId() const noexcept { return m_classId; }
  bool active() const noexcept { return m_active; }
  void setActive(bool active) noexcept { m_active = active; }

 protected:
  void checkAlive() const override;

 private:
  hostDocumentC* m_doc;  // weak: the state keeps the document while it keeps its panes
  std::u16string m_name, m_classId;
  IDispatch* m_control;  // one reference, or null
  bool m_active = false;
};

class hostFileLocationsC final : public hostObjectC {
 public:
  explicit hostFileLocationsC(hostApplicationC& app);
  void Workgroups(hostCallC& call);
  void Libraries(hostCallC& call);
};

class hostFileManagerC final : public hostObjectC {
 public:
  explicit hostFileManagerC(hostApplicationC& app);
  void GetTemplateFile(hostCallC& call);
};

class hostProgressBarC final : public hostObjectC {
 public:
  hostProgressBarC(hostApplicationC& app, bool statusBar, int32_t steps, std::u16string title, bool cancel);
  void getMessage(hostCallC& call);
  void putMessage(hostCallC& call);
  void UpdateProgress(hostCallC& call);
  void Close(hostCallC& call);

  const std::u16string& title() const noexcept { return m_title; }
  int32_t steps() const noexcept { return m_steps; }
  int32_t updates() const noexcept { return m_updates; }
  bool closed() const noexcept { return m_closed; }
  bool inStatusBar() const noexcept { return m_statusBar; }
  bool cancelAllowed() const noexcept { return m_cancel; }
  // Every message set, in order.
  const std::vector<std::u16string>& messages() const noexcept { return m_messages; }

 protected:
  void checkAlive() const override;

 private:
  void draw() const;
  bool m_statusBar;
  int32_t m_steps;
  std::u16string m_title;
  bool m_cancel;
  std::u16string m_message;
  std::vector<std::u16string> m_messages;
  int32_t m_updates = 0;
  bool m_closed = false;
};
