// The scripted user's picks, escapes, context menus, activations, saves, changes made with the
// host's own commands and resets of the user interface.
//
// Entity references (in the active document):
//   face:<n>, edge:<n>                 the n-th face or edge (1-based, the body's order) of the first
//                                      body of the active part;
//   <occurrence>[/<occurrence>...]     an occurrence of the active assembly by name ("Bolt:1"), and
//                                      below it by the names of its sub-occurrences;
//   <occurrence path>/face:<n>, .../edge:<n>   that face or edge of the occurrence's definition, as
//                                      the proxy through the occurrence;
//   face, edge, <occurrence path>/face, .../edge   the face or edge under the picked point, as a
//                                      user clicks on it: the nearest one, within 0.001 cm.
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "inventor/wrappers.h"
#include "platform/inventor/model/application.h"
#include "platform/inventor/model/docevents.h"
#include "platform/inventor/model/document.h"
#include "platform/inventor/model/scripteduser.h"
#include "platform/inventor/model/selection.h"
#include "platform/inventor/model/uistate.h"
#include "platform/inventor/model/views.h"

namespace {

struct refErrorS {
  std::string text;
};

bool parseNumber(const std::string& text, double& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  out = std::strtod(text.c_str(), &end);
  return errno == 0 && end && *end == '\0';
}

// How far from the picked point an entity picked by the point alone may lie, in cm.
constexpr double kPickReach = 1e-3;

// "face:3" → ("face", 3); "face" → ("face", 0): the face under the picked point; false for anything
// else.
bool entityPart(const std::string& part, std::string& kind, int32_t& index) {
  for (const char* k : {"face", "edge"}) {
    if (part == k) {
      kind = k;
      index = 0;
      return true;
    }
    const std::string prefix = std::string(k) + ":";
    if (part.rfind(prefix, 0) != 0) continue;
    const std::string digits = part.substr(prefix.size());
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
      throw refErrorS{"\"" + part + "\" needs a number from 1"};
    index = std::atoi(digits.c_str());
    if (index < 1) throw refErrorS{"\"" + part + "\" needs a number from 1"};
    kind = k;
    return true;
  }
  return false;
}

inventor::hostPtrC entityOf(const inventor::ComponentDefinitionPtr& def, const std::string& kind, int32_t index) {
  inventor::SurfaceBodiesPtr bodies = def.SurfaceBodies();
  if (bodies.Count() < 1) throw refErrorS{"the part has no body"};
  inventor::SurfaceBodyPtr body(bodies.Item(1));
  const int32_t count = kind == "face" ? body.Faces().Count() : body.Edges().Count();
  if (index > count)
    throw refErrorS{"the body has " + std::to_string(count) + " " + kind + (count == 1 ? "" : "s") + ", not " +
                    std::to_string(index)};
  return kind == "face" ? inventor::hostPtrC(body.Faces().Item(index)) : inventor::hostPtrC(body.Edges().Item(index));
}

// The face or edge of the body (of the part, or seen through the occurrence) nearest the point,
// which is in the active document's space; within reach of the point, else an error.
inventor::hostPtrC entityAt(const inventor::ApplicationPtr& a, const inventor::ComponentDefinitionPtr& def,
                            const inventor::ComponentOccurrencePtr& occ, const std::string& kind, const double* point) {
  inventor::SurfaceBodiesPtr bodies = def.SurfaceBodies();
  if (bodies.Count() < 1) throw refErrorS{"the part has no body"};
  inventor::SurfaceBodyPtr body(bodies.Item(1));
  const int32_t count = kind == "face" ? body.Faces().Count() : body.Edges().Count();
  inventor::PointPtr at = a.TransientGeometry().CreatePoint(point[0], point[1], point[2]);
  inventor::MeasureToolsPtr measure = a.MeasureTools();
  inventor::hostPtrC best;
  double nearest = 0;
  for (int32_t i = 1; i <= count; ++i) {
    inventor::hostPtrC native = kind == "face" ? inventor::hostPtrC(body.Faces().Item(i)) : inventor::hostPtrC(body.Edges().Item(i));
    inventor::hostPtrC candidate = native;
    if (occ) {
      VARIANT proxy;
      VariantInit(&proxy);
      occ.CreateGeometryProxy(native, &proxy);
      candidate = inventor::hostPtrC(_variant_t(proxy, false));
    }
    const double d = measure.GetMinimumDistance(inventor::ObjectPtr(candidate), inventor::ObjectPtr(at), 24833, 24833,
                                                inventor::hostMissing());
    if (!best || d < nearest) {
      best = candidate;
      nearest = d;
    }
  }
  if (!best) throw refErrorS{"the body has no " + kind};
  if (nearest > kPickReach)
    throw refErrorS{"no " + kind + " lies at the picked point (the nearest is " + std::to_string(nearest) + " cm away)"};
  return best;
}

// The object a reference names in the active document (a new reference, as a host object); an
// entity without a number is the one at `point`.
hostRefT<hostObjectC> resolve(hostApplicationC& app, const std::string& reference, const double* point) {
  hostDocumentC* doc = app.activeDocument();
  if (!doc) throw refErrorS{"no document is active"};
  std::vector<std::string> parts;
  for (size_t start = 0;;) {
    const size_t slash = reference.find('/', start);
    parts.push_back(reference.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  for (const std::string& p : parts)
    if (p.empty()) throw refErrorS{"\"" + reference + "\" has an empty step"};
  std::string kind;
  int32_t index = 0;
  const bool entity = entityPart(parts.back(), kind, index);
  if (entity) parts.pop_back();

  inventor::ApplicationPtr a(app.dispatchObject(), false);
  inventor::hostPtrC found;
  try {
    if (parts.empty()) {
      if (doc->type() != kDocumentTypePart) throw refErrorS{"a " + kind + " of an assembly needs its occurrence"};
      const inventor::ComponentDefinitionPtr def = inventor::PartDocumentPtr(a.ActiveDocument()).ComponentDefinition();
      found = index == 0 ? entityAt(a, def, inventor::ComponentOccurrencePtr(), kind, point) : entityOf(def, kind, index);
    } else {
      if (doc->type() != kDocumentTypeAssembly) throw refErrorS{"occurrences are in an active assembly only"};
      inventor::ComponentOccurrencesPtr level = inventor::AssemblyDocumentPtr(a.ActiveDocument()).ComponentDefinition().Occurrences();
      inventor::ComponentOccurrencePtr occ;
      for (const std::string& name : parts) {
        VARIANT item;
        VariantInit(&item);
        if (FAILED(level.raw_Item(&item, _variant_t(hostUtf16(name).c_str())))) throw refErrorS{"no occurrence is called \"" + name + "\""};
        occ = inventor::ComponentOccurrencePtr(_variant_t(item, false));
        level = occ.SubOccurrences();
      }
      if (!entity) {
        found = occ;
      } else if (index == 0) {
        found = entityAt(a, occ.Definition(), occ, kind, point);
      } else {
        inventor::hostPtrC native = entityOf(occ.Definition(), kind, index);
        VARIANT proxy;
        VariantInit(&proxy);
        occ.CreateGeometryProxy(native, &proxy);
        found = inventor::hostPtrC(_variant_t(proxy, false));
      }
    }
  } catch (const _com_error& e) {
    throw refErrorS{e.Description().length() ? hostUtf8(e.Description().view()) : "the host refused it"};
  }
  return hostRefT<hostObjectC>(hostObjectC::fromUnknown(found.GetInterfacePtr()));
}

HRESULT fail(std::string& message, HRESULT hr, std::string text) {
  message = std::move(text);
  return hr;
}

}  // namespace

// pick <entity reference> <x y z>
HRESULT hostUserPick(hostApplicationC& app, const hostUserArgsT& args, std::string& message) {
  if (args.size() != 4) return fail(message, E_INVALIDARG, "pick needs an entity reference and a point x y z");
  double xyz[3];
  for (int i = 0; i < 3; ++i)
    if (!parseNumber(args[static_cast<size_t>(i) + 1], xyz[i]))
      return fail(message, E_INVALIDARG, "\"" + args[static_cast<size_t>(i) + 1] + "\" is not a number");
  hostInteractionEventsC* running = app.eventState().running();
  if (!running) return fail(message, E_FAIL, "no interaction runs: nothing takes the pick");
  if (!running->selectionActive()) return fail(message, E_FAIL, "the running interaction does not select");
  hostRefT<hostObjectC> entity;
  try {
    entity = resolve(app, args[0], xyz);
  } catch (const refErrorS& e) {
    return fail(message, E_INVALIDARG, "cannot pick \"" + args[0] + "\": " + e.text);
  }
  if (!entity) return fail(message, E_INVALIDARG, "cannot pick \"" + args[0] + "\"");
  hostRefT<hostInteractionEventsC> keep(running);
  hostRefT<hostSelectEventsC> select(&running->selectEvents());
  const int took = select->select(*entity, kSelectionDeviceGraphics, xyz[0], xyz[1], xyz[2]);
  message = std::string("picked ") + entity->hostClass().name + ", " + std::to_string(took) +
            (took == 1 ? " sink" : " sinks");
  return S_OK;
}

// escape: ends the running interaction, else the running place or insert command.
HRESULT hostUserEscape(hostApplicationC& app, const hostUserArgsT& args, std::string& message) {
  if (!args.empty()) return fail(message, E_INVALIDARG, "escape takes no arguments");
  hostRefT<hostInteractionEventsC> running(app.eventState().running());
  if (running) {
    running->terminate();
    message = "interaction ended";
    return S_OK;
  }
  if (hostCancelRunningCommand(app)) {
    message = "command ended";
    return S_OK;
  }
  return fail(message, E_FAIL, "neither an interaction nor a command runs: nothing to escape from");
}

// contextmenu [graphics|browser]
HRESULT hostUserContextMenu(hostApplicationC& app, const hostUserArgsT& args, std::string& message) {
  if (args.size() > 1) return fail(message, E_INVALIDARG, "contextmenu takes at most the device");
  int32_t device = kSelectionDeviceGraphics;
  if (!args.empty()) {
    if (args[0] == "browser")
      device = kSelectionDeviceBrowser;
    else if (args[0] != "graphics")
      return fail(message, E_INVALIDARG, "\"" + args[0] + "\" is not a device (graphics or browser)");
  }
  hostRefT<hostCommandBarC> menu = hostFireContextMenu(app, device);
  const size_t n = menu->controls().size();
  message = hostUtf8(menu->internalName()) + ": " + std::to_string(n) + (n == 1 ? " button" : " buttons");
  return S_OK;
}

// activate <document display name or full file name>
HRESULT hostUserActivate(hostApplicationC& app, const hostUserArgsT& args, std::string& message) {
  if (args.size() != 1) return fail(message, E_INVALIDARG, "activate needs one document name or file");
  const std::u16string name = hostUtf16(args[0]);
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::absolute(std::filesystem::path(name), ec);
  hostDocumentC* target = nullptr;
  for (const auto& d : app.documents())
    if ((!d->fullFileName().empty() && !ec && d->fullFileName() == full) || d->displayName() == name) {
      target = d.get();
      break;
    }
  if (!target) return fail(message, E_INVALIDARG, "no open document is called \"" + args[0] + "\"");
  // A document opened unseen is shown when the user activates it.
  if (!target->visible()) {
    target->setVisible(true);
    if (target->model().views.empty()) hostAddView(*target);
  }
  app.activate(target);
  message = "activated " + hostUtf8(target->displayName());
  return S_OK;
}

HRESULT hostUserSave(hostApplicationC& app, const hostUserArgsT& args, std::string& message) {
  if (args.size() != 1) return fail(message, E_INVALIDARG, "save needs one file name");
  hostDocumentC* doc = app.activeDocument();
  if (!doc) return fail(message, E_FAIL, "no document is active");
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::absolute(std::filesystem::path(hostUtf16(args[0])), ec);
  if (ec) return fail(message, E_INVALIDARG, "\"" + args[0] + "\" names no file");
  try {
    inventor::DocumentPtr(static_cast<IDispatch*>(doc)).SaveAs(_bstr_t(full.u16string().c_str()), false);
  } catch (const _com_error& e) {
    return fail(message, e.Error(), "the save of " + full.string() + " failed");
  }
  message = "saved " + full.string();
  return S_OK;
}

// change <reasons> <command name> [<listed command>...]
HRESULT hostUserChange(hostApplicationC& app, const hostUserArgsT& args, std::string& message) {
  if (args.size() < 2) return fail(message, E_INVALIDARG, "change needs the reasons and a command name");
  const std::string& reasons = args[0];
  if (reasons.empty() || reasons.size() > 9 || reasons.find_first_not_of("0123456789") != std::string::npos)
    return fail(message, E_INVALIDARG, "\"" + reasons + "\" is not a number of reasons");
  hostDocumentC* doc = app.activeDocument();
  if (!doc) return fail(message, E_FAIL, "no document is active");
  hostChangeNameS change;
  change.reasons = std::atoi(reasons.c_str());
  change.name = hostUtf16(args[1]);
  for (size_t i = 2; i < args.size(); ++i) change.list.push_back(hostUtf16(args[i]));
  if (change.list.empty()) change.list.push_back(change.name);
  hostRefT<hostDocumentC> keep(doc);
  hostFireUserChange(*doc, change);
  message = "changed " + hostUtf8(doc->displayName()) + " by " + args[1];
  return S_OK;
}

HRESULT hostUserResetUserInterface(hostApplicationC& app, const hostUserArgsT& args, std::string& message) {
  if (!args.empty()) return fail(message, E_INVALIDARG, "resetui takes no arguments");
  hostResetUserInterface(app);
  const int took = hostFireUserInterfaceReset(app);
  message = "user interface reset, " + std::to_string(took) + (took == 1 ? " sink" : " sinks");
  return S_OK;
}
