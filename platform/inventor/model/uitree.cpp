// The user-interface tree's printed forms.
#include "platform/inventor/model/uitree.h"

#include <cstdio>
#include <memory>
#include <ostream>
#include <string>

#include "platform/inventor/model/application.h"
#include "platform/inventor/model/commands.h"
#include "platform/inventor/model/ui.h"

namespace {

// Prints an application's user-interface tree, either as indented text or as a single JSON value.
// The entry function at the end picks the state to print, and one of two writers walks it in the
// same nesting: bars with their controls, ribbons down to panel controls, then environments. Both
// writers share one quoting helper, and each has its own helper for an item's names. In the JSON
// form the list helper writes the braces and commas, so its callbacks write just the members of
// one object.
std::string quoted(const std::u16string& text) {
  std::string out = "\"";
  // The escaping works on UTF-8 bytes. Bytes of a multi-byte character are 0x80 or above, so they
  // match none of the tests below and pass through whole.
  for (const char c : hostUtf8(text)) {
    // Where char is signed, a byte such as 0xC3 is negative and would pass the test for control
    // characters; the unsigned value, 195, does not.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", u);
      out += buf;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// One item's three names, as the text form shows them and as JSON members.
void textItem(std::ostream& out, int depth, const char* kind, const std::u16string& internal,
              const std::u16string& display, const std::u16string& clientId) {
  // Depth 2 indents by four spaces. An empty client id shows as a dash, so the word "client" is
  // always followed by something. No line end is written, because callers may still add flags.
  out << std::string(static_cast<size_t>(depth) * 2, ' ') << kind << ' ' << hostUtf8(internal) << ' '
      << quoted(display) << " client " << hostUtf8(clientId.empty() ? u"-" : clientId);
}
void jsonItem(std::ostream& out, const char* kind, const std::u16string& internal, const std::u16string& display,
              const std::u16string& clientId) {
  // Writes members without braces, so that a caller can go on with a comma and its own members.
  // Here an empty client id stays an empty string.
  out << "\"kind\":\"" << kind << "\",\"internalName\":" << quoted(internal) << ",\"displayName\":" << quoted(display)
      << ",\"clientId\":" << quoted(clientId);
}

void writeText(hostUiStateC& ui, std::ostream& out) {
  out << "command bars\n";
  for (const auto& b : ui.bars) {
    textItem(out, 1, "bar", b->internalName(), b->displayName(), b->clientId());
    out << " type " << b->type() << '\n';
    for (const auto& c : b->controls()) {
      textItem(out, 2, c->popup() ? "popup" : "button", c->internalName(), c->displayName(), c->clientId());
      out << (c->groupStart() ? " group\n" : "\n");
    }
  }
  out << "ribbons\n";
  for (const auto& r : ui.ribbons) {
    out << "  ribbon " << hostUtf8(r->name()) << '\n';
    for (const auto& t : r->tabs()) {
      textItem(out, 2, "tab", t->internalName(), t->displayName(), t->clientId());
      out << (t->contextual() ? " contextual\n" : "\n");
      for (const auto& p : t->panels()) {
        textItem(out, 3, "panel", p->internalName(), p->displayName(), p->clientId());
        out << '\n';
        for (const auto& c : p->controls()) {
          // A panel control is listed under the names of its command definition, while the large
          // and text flags belong to the control itself.
          const auto& d = c->definition()->info();
          textItem(out, 4, "button", d.internalName, d.displayName, d.clientId);
          out << (c->large() ? " large" : "") << (c->showText() ? "" : " no-text") << '\n';
        }
      }
    }
  }
  out << "environments\n";
  for (const auto& e : ui.environments)
    out << "  environment " << hostUtf8(e->internalName()) << ' ' << quoted(e->displayName()) << " menu bar "
        << hostUtf8(e->menuBar()) << '\n';
}

template <class T, class F>
void jsonList(std::ostream& out, const std::vector<T>& list, F each) {
  out << '[';
  for (size_t i = 0; i < list.size(); ++i) {
    // The comma goes before each element but the first, so none trails and an empty list comes out
    // as [].
    if (i) out << ',';
    out << '{';
    each(list[i]);
    out << '}';
  }
  out << ']';
}

void writeJson(hostUiStateC& ui, std::ostream& out) {
  out << "{\"commandBars\":";
  jsonList(out, ui.bars, [&](const auto& b) {
    jsonItem(out, "bar", b->internalName(), b->displayName(), b->clientId());
    out << ",\"type\":" << b->type() << ",\"controls\":";
    jsonList(out, b->controls(), [&](const auto& c) {
      jsonItem(out, c->popup() ? "popup" : "button", c->internalName(), c->displayName(), c->clientId());
      out << ",\"groupStart\":" << (c->groupStart() ? "true" : "false");
    });
  });
  out << ",\"ribbons\":";
  jsonList(out, ui.ribbons, [&](const auto& r) {
    // A ribbon has just a name to show, so it bypasses jsonItem and carries no kind, display name
    // or client id.
    out << "\"internalName\":" << quoted(r->name()) << ",\"tabs\":";
    jsonList(out, r->tabs(), [&](const auto& t) {
      jsonItem(out, "tab", t->internalName(), t->displayName(), t->clientId());
      out << ",\"contextual\":" << (t->contextual() ? "true" : "false") << ",\"panels\":";
      jsonList(out, t->panels(), [&](const auto& p) {
        jsonItem(out, "panel", p->internalName(), p->displayName(), p->clientId());
        out << ",\"controls\":";
        jsonList(out, p->controls(), [&](const auto& c) {
          const auto& d = c->definition()->info();
          jsonItem(out, "button", d.internalName, d.displayName, d.clientId);
          out << ",\"large\":" << (c->large() ? "true" : "false") << ",\"showText\":" << (c->showText() ? "true" : "false");
        });
      });
    });
  });
  out << ",\"environments\":";
  jsonList(out, ui.environments, [&](const auto& e) {
    out << "\"internalName\":" << quoted(e->internalName()) << ",\"displayName\":" << quoted(e->displayName())
        << ",\"menuBar\":" << quoted(e->menuBar());
  });
  out << '}';
}

}  // namespace

// A host whose user interface nobody has touched (or that has shut down) prints the tree it starts
// with, from a state made for the print alone.
void hostWriteUiTree(hostApplicationC& app, std::ostream& out, bool json) {
  // Owns the temporary state until the function returns; the reference below may point into it, so
  // it has to be declared outside the condition.
  std::unique_ptr<hostUiStateC> fresh;
  if (!app.hasUi()) fresh = std::make_unique<hostUiStateC>(app);
  hostUiStateC& ui = fresh ? *fresh : app.ui();
  if (json)
    writeJson(ui, out);
  else
    writeText(ui, out);
}
