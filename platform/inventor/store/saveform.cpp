// The save form: writer, atomic save, reader and the inspect summary.
#include "platform/inventor/store/saveform.h"

#include <cstdio>

#include "platform/inventor/model/assembly.h"
#include "platform/inventor/model/constraints.h"
#include "platform/inventor/model/holes.h"
#include "platform/inventor/model/params.h"
#include "platform/inventor/model/ipart.h"
#include "platform/inventor/model/part.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>
#include <vector>

#include "platform/inventor/model/application.h"
#include "platform/inventor/store/partdatasave.h"
#include "platform/inventor/store/worksave.h"  // the work geometry

namespace fs = std::filesystem;

namespace {

// Saves a document as one XML file, with a STEP file beside it when there is a solid, and reads
// such a pair back into a plain record. hostSaveDocument writes the geometry to a temporary file,
// has xmlOf build the whole text, writes that to a second temporary file and then renames both
// into place. A tempFilesS object removes the leftovers of a failed save, and the shared table
// g_pending lets hostRemovePendingSaveFiles do so from a signal handler. hostReadSavedDocument
// accepts a file only with its closing end element and a STEP file of the recorded size and
// checksum. hostDescribeSavedDocument prints the record it returns.
std::string shortest(double v) {
  // The shortest text that reads back as the same double has at most 24 characters, so 32 are
  // enough. to_chars writes no terminator, hence the string is built from the returned end
  // pointer.
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// A property value as (type, text).
std::pair<const char*, std::string> valueText(const VARIANT& v) {
  switch (v.vt) {
    case VT_EMPTY: return {"empty", ""};
    case VT_I2: return {"i2", std::to_string(v.iVal)};
    case VT_I4: return {"i4", std::to_string(v.lVal)};
    // Shares the tag of VT_I4, so such a value comes back as a VT_I4.
    case VT_INT: return {"i4", std::to_string(v.intVal)};
    case VT_R8: return {"r8", shortest(v.dblVal)};
    case VT_DATE: return {"date", shortest(v.dblVal)};
    case VT_BOOL: return {"bool", v.boolVal ? "true" : "false"};
    // The length comes from the BSTR itself, so text with embedded null characters is not cut
    // short. A null BSTR is a valid empty string: its length is 0, and the literal stands in for
    // the pointer.
    case VT_BSTR: return {"bstr", hostUtf8(std::u16string_view(v.bstrVal ? v.bstrVal : u"", SysStringLen(v.bstrVal)))};
    // Other types are saved as their text and come back as strings. What cannot be converted to
    // text is saved as empty.
    default: {
      _variant_t text;
      if (SUCCEEDED(VariantChangeType(&text, &v, 0, VT_BSTR)))
        return {"bstr", hostUtf8(text.bstrVal ? text.bstrVal : u"")};
      return {"empty", ""};
    }
  }
}

// The inverse of valueText: the tag picks the variant type, as the text alone could not tell an i2
// from an i4 or a date from a plain number. An unknown tag gives an empty variant.
_variant_t valueFrom(const std::string& type, const char* text) {
  if (type == "i2") return _variant_t(static_cast<SHORT>(std::atoi(text)));
  if (type == "i4") return _variant_t(static_cast<LONG>(std::strtol(text, nullptr, 10)));
  if (type == "r8") return _variant_t(std::strtod(text, nullptr));
  if (type == "date") return _variant_t(std::strtod(text, nullptr), VT_DATE);
  if (type == "bool") return _variant_t(std::string_view(text) == "true");
  if (type == "bstr") return _variant_t(hostUtf16(text).c_str());
  return _variant_t();
}

// The fallback "unknown" is a name hostDocumentTypeOf does not accept, so the reader refuses a
// file that carries it.
const char* typeNameOf(int32_t type) {
  switch (type) {
    case kDocumentTypePart: return "part";
    case kDocumentTypeAssembly: return "assembly";
    case kDocumentTypeDrawing: return "drawing";
  }
  return "unknown";
}

// Builds the complete file text in memory and touches no disk. `part` is null for documents that
// are not parts, and `doc` is null for a template; their sections are then left out. An empty
// `stepName` likewise leaves out the step element.
std::string xmlOf(const hostDocModelS& model, const char* type, int release, const std::u16string& fullName,
                  const std::u16string& displayName, const std::string& geometryXml, const std::string& stepName,
                  uint64_t stepSize, uint32_t stepCrc, int features, const hostPartS* part = nullptr,
                  const std::vector<std::string>& partSections = {}, hostDocumentC* doc = nullptr,
                  const char* kind = nullptr) {
  pugi::xml_document xml;
  pugi::xml_node root = xml.append_child("korvhostdoc");
  root.append_attribute("version") = 1;
  root.append_attribute("type") = type;
  root.append_attribute("release") = release;
  root.append_attribute("lengthUnit") = model.lengthUnits;
  root.append_attribute("angleUnit") = model.angleUnits;
  if (kind) root.append_attribute("kind") = kind;  // a translator's copy ("dwf")
  pugi::xml_node file = root.append_child("file");
  file.append_attribute("fullName") = hostUtf8(fullName).c_str();
  file.append_attribute("displayName") = hostUtf8(displayName).c_str();
  file.append_attribute("marker") = hostUtf8(model.marker).c_str();
  file.append_attribute("modelStateFlags") = model.modelStateFlags;
  pugi::xml_node sets = root.append_child("propertySets");
  for (const hostPropertySetS& s : model.sets) {
    pugi::xml_node set = sets.append_child("propertySet");
    set.append_attribute("name") = hostUtf8(s.name).c_str();
    set.append_attribute("internalName") = hostUtf8(s.internalName).c_str();
    set.append_attribute("displayName") = hostUtf8(s.displayName).c_str();
    set.append_attribute("nextId") = s.nextId;
    for (const hostPropertyS& p : s.properties) {
      pugi::xml_node prop = set.append_child("property");
      prop.append_attribute("name") = hostUtf8(p.name).c_str();
      prop.append_attribute("id") = p.id;
      auto [t, text] = valueText(p.value);
      prop.append_attribute("type") = t;
      prop.append_attribute("value") = text.c_str();
    }
  }
  // Every feature in order, by kind; non-parametric base features with their body counts.
  if (part) {
    pugi::xml_node list = root.append_child("features");
    // Positions start at 1 and count suppressed features too.
    int position = 0;
    for (const auto& f : part->model.featureRecords()) {
      pugi::xml_node e = list.append_child("feature");
      e.append_attribute("index") = ++position;
      e.append_attribute("kind") = hostFeatureKindName(f->kind);
      e.append_attribute("name") = f->name.c_str();
      // Written only when true; the reader takes a missing attribute as false. The same goes for
      // `tapped`.
      if (f->suppressed) e.append_attribute("suppressed") = true;
      if (f->kind == hostFeatureKindE::hole) {
        e.append_attribute("hole") = hostHoleKindName(f->holeKind);
        if (f->thread) e.append_attribute("tapped") = true;
      }
    }
    int index = 0;
    for (const auto& f : part->model.featureRecords()) {
      // Counts before the filter, so the number is the feature's place among all features: a base
      // feature that comes third gets index 3, the same as in the features list above.
      ++index;
      if (f->kind != hostFeatureKindE::base) continue;
      pugi::xml_node b = root.append_child("baseFeature");
      b.append_attribute("index") = index;
      b.append_attribute("name") = f->name.c_str();
      b.append_attribute("bodies") = static_cast<int>(f->bodies.size());
      b.append_attribute("outputType") = f->outputType;
    }
  }
  if (!geometryXml.empty()) {
    pugi::xml_document geometry;
    // Copied, because the parsed nodes belong to `geometry`, which ends with this block. Text that
    // does not parse adds nothing.
    if (geometry.load_string(geometryXml.c_str())) root.append_copy(geometry.document_element());
  }
  if (!stepName.empty()) {
    pugi::xml_node step = root.append_child("step");
    step.append_attribute("name") = stepName.c_str();
    step.append_attribute("size") = static_cast<unsigned long long>(stepSize);
    step.append_attribute("crc32") = stepCrc;
  }
  // The part's records of its own concerns (threads, part data, parameters, ...), each a fragment
  // of one or more elements.
  for (const std::string& section : partSections) {
    if (section.empty()) continue;
    // Each section is parsed on its own and all its top-level nodes are copied in order, so one
    // section may bring several elements. One that does not parse is left out and does not stop
    // the save.
    pugi::xml_document elements;
    if (elements.load_string(section.c_str(), pugi::parse_default | pugi::parse_fragment))
      for (pugi::xml_node n : elements.children()) root.append_copy(n);
  }
  if (doc) hostWriteDocState(root, *doc);  // views, settings, lofts
  // Must stay the last child: the reader takes an end element in this place as the sign of a
  // complete document, so new sections belong above it.
  root.append_child("end").append_attribute("features") = features;
  std::ostringstream out;
  xml.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
  return out.str();
}

// Reads the file in blocks of 64 KiB, keeping a running CRC-32 and byte count. False means the
// file could not be opened; an empty file gives size 0 and checksum 0.
bool fileCrc(const fs::path& file, uint64_t& size, uint32_t& crc) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  uLong c = crc32(0L, Z_NULL, 0);
  size = 0;
  char buf[65536];
  while (in) {
    in.read(buf, sizeof buf);
    // The last block is usually short and sets the stream's fail state, so the byte count decides,
    // not the state. A file of 70000 bytes gives 65536, then 4464, and the loop ends.
    const std::streamsize n = in.gcount();
    if (n <= 0) break;
    c = crc32(c, reinterpret_cast<const Bytef*>(buf), static_cast<uInt>(n));
    size += static_cast<uint64_t>(n);
  }
  crc = static_cast<uint32_t>(c);
  return true;
}

// The temporary files of the saves under way, where a signal handler can reach them: fixed slots,
// each taken by one file's name until its save ends.
constexpr size_t kPendingSlots = 32;
// Includes the terminating null, so the longest name that fits has 4095 bytes.
constexpr size_t kPendingPathBytes = 4096;
// Two flags, because taking a slot and filling it are separate moments: `used` reserves it against
// other saves, `ready` tells the signal handler that `path` is complete.
struct pendingSlotS {
  std::atomic<bool> used{false};
  std::atomic<bool> ready{false};
  char path[kPendingPathBytes];
};
// Shared by all saves of the process. It is a plain static array, so a signal handler can walk it
// without a lock or an allocation.
pendingSlotS g_pending[kPendingSlots];

// The slot now holding `p`; -1 when every slot is taken or the name is too long (the file is then
// only removed by its save or by the next save of its target).
int notePending(const fs::path& p) {
  const std::string& text = p.native();
  if (text.size() >= kPendingPathBytes) return -1;
  for (size_t i = 0; i < kPendingSlots; ++i) {
    // Reset for each slot, as a failed exchange stores the slot's current value, true, in it; the
    // next comparison would then match a slot already taken.
    bool expected = false;
    if (!g_pending[i].used.compare_exchange_strong(expected, true)) continue;
    // The terminator is copied as well, since unlink takes the path as a C string.
    std::memcpy(g_pending[i].path, text.c_str(), text.size() + 1);
    // Set after the copy, so a signal that arrives in between finds the slot not ready and skips
    // the half-written name.
    g_pending[i].ready.store(true);
    return static_cast<int>(i);
  }
  return -1;
}

// `ready` falls before `used`. In the other order a new save could take the slot while it still
// counts as ready, and the handler could read a name in the middle of being replaced. Slot -1, a
// name that was never noted, is ignored.
void forgetPending(int slot) {
  if (slot < 0) return;
  g_pending[slot].ready.store(false);
  g_pending[slot].used.store(false);
}

// Temporary files of one save; removed unless committed.
struct tempFilesS {
  std::vector<fs::path> paths;
  std::vector<int> slots;
  // Call this before the file is created, so there is no moment when it exists unlisted. Removing
  // a name that has no file does no harm.
  void add(const fs::path& p) {
    paths.push_back(p);
    slots.push_back(notePending(p));
  }
  // Call it once the files have their final names: with the lists empty, the destructor removes
  // nothing.
  void committed() {
    for (int slot : slots) forgetPending(slot);
    paths.clear();
    slots.clear();
  }
  // Files go first and slots after, so a signal in between still finds the names. The error code
  // keeps a failed removal from throwing, which matters when this runs while another exception
  // unwinds.
  ~tempFilesS() {
    std::error_code ec;
    for (const fs::path& p : paths) fs::remove(p, ec);
    for (int slot : slots) forgetPending(slot);
  }
};

// Removes what saves of `base` left in `folder` when killed: `.<base>.<pid>.<n>.tmp` and
// `.<base>.stp.<pid>.<n>.tmp` of a process that no longer runs.
void removeStaleTemps(const fs::path& folder, const std::string& base) {
  const std::string lead = "." + base + ".";
  std::error_code ec;
  // A folder that cannot be read ends the loop quietly: this is tidying, and the save goes on
  // without it.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // The length test comes first because the later steps cut the lead and the four characters of
    // ".tmp" off the name; a name must have something left between them.
    if (name.size() <= lead.size() + 4 || name.compare(0, lead.size(), lead) != 0 ||
        name.compare(name.size() - 4, 4, ".tmp") != 0)
      continue;
    std::string_view rest(name);
    rest.remove_prefix(lead.size());
    rest.remove_suffix(4);
    // Brings both forms to the same text: for base "a.ipt", the names ".a.ipt.1234.7.tmp" and
    // ".a.ipt.stp.1234.7.tmp" both end up as "1234.7".
    if (rest.substr(0, 4) == "stp.") rest.remove_prefix(4);
    long pid = 0;
    const auto [stop, err] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
    if (err != std::errc() || stop == rest.data() || *stop != '.' || pid <= 0) continue;
    unsigned long serial = 0;
    const auto [last, err2] = std::from_chars(stop + 1, rest.data() + rest.size(), serial);
    if (err2 != std::errc() || last != rest.data() + rest.size()) continue;
    // Signal 0 is not delivered, it only asks whether the process exists. ESRCH alone means that
    // it is gone; a refusal for lack of rights means it runs under another user, and its file
    // stays. This process's own files stay too, since another of its saves may be under way.
    if (pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    std::error_code removed;
    fs::remove(it->path(), removed);
  }
}

// KORV_HOST_HOLD_SAVE: the save stops before the named step until a signal ends the process.
void holdAt(const char* step) {
  const char* hold = std::getenv("KORV_HOST_HOLD_SAVE");
  if (!hold || std::strcmp(hold, step) != 0) return;
  std::fprintf(stderr, "korvhost: save held before the %s step\n", step);
  std::fflush(stderr);
  // pause returns after each signal that was handled, hence the loop; only a signal that ends the
  // process leaves it.
  for (;;) ::pause();
}

// The part's <partData>; with geometry, face appearances only of faces the body still has.
std::string partDataOf(hostPartS& part) {
  // Without geometry there is no body to ask about faces, so their appearances are written
  // unfiltered.
  if (!part.kernel->hasGeometry()) return hostPartDataXml(part.model);
  return hostPartDataXml(part.model, [&](uint32_t key) { return !part.kernel->resolve(hostFaceH{key, 0}).empty(); });
}

// Called just before the named step. It first holds if told to, then asks the application's fault
// table; a match is logged with its own result code and thrown as a hostErrorC, so the save fails
// as it would in a real error and its temporary files are cleaned up. Without a text of its own
// the message reads, for example, "save failed at the rename step".
void faultAt(hostApplicationC& app, const char* step) {
  holdAt(step);
  hostFaultSiteS site{hostFaultSiteS::kindE::save, {}, step, 0};
  if (auto action = app.faults().check(site)) {
    const std::string text = action->text.empty() ? std::string("save failed at the ") + step + " step" : action->text;
    app.callLog().add({0, std::this_thread::get_id(), "Save", 0, step, 0, "", action->hr});
    throw hostErrorC(E_FAIL, text);
  }
}

}  // namespace

// May run inside a signal handler, so it uses only atomic loads and unlink: no allocation, no
// lock, no stream. Slots that are not ready are passed over, as their name may be incomplete.
void hostRemovePendingSaveFiles() noexcept {
  for (pendingSlotS& slot : g_pending)
    if (slot.ready.load()) ::unlink(slot.path);
}

// The inverse of typeNameOf for the three known names. 0 means unknown, and the reader relies on
// that to refuse a file.
int32_t hostDocumentTypeOf(const std::string& typeName) {
  if (typeName == "part") return kDocumentTypePart;
  if (typeName == "assembly") return kDocumentTypeAssembly;
  if (typeName == "drawing") return kDocumentTypeDrawing;
  return 0;
}

// Throws hostErrorC when a step fails. Until the rename step, neither the target nor the STEP file
// beside it has been touched. A non-null `kind` marks a copy that consists of the XML file alone.
void hostSaveDocument(hostApplicationC& app, hostDocumentC& doc, const fs::path& target, const char* kind) {
  // A bare file name has an empty parent path, which stands for the current folder.
  const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) throw hostErrorC(E_FAIL, "The folder " + folder.string() + " does not exist");
  // Process id and serial, for example "1234.7", keep the temporary names of parallel saves apart.
  // removeStaleTemps parses this very form, so the two must change together.
  const std::string stamp = std::to_string(::getpid()) + "." + std::to_string(app.nextSerial());
  const std::string base = target.filename().string();
  removeStaleTemps(folder, base);
  // Declared ahead of the first temporary file, so that any exception from here on removes what
  // was written.
  tempFilesS temps;

  // Geometry first: a failure there writes nothing.
  faultAt(app, "step");
  std::string geometryXml, stepName;
  uint64_t stepSize = 0;
  uint32_t stepCrc = 0;
  fs::path stepTemp;
  if (app.saveHooks().writeGeometry) {
    // In the target's own folder, so that the final rename stays within one file system and
    // replaces the file in one step.
    stepTemp = folder / ("." + base + ".stp." + stamp + ".tmp");
    temps.add(stepTemp);
    // The folder must take files: its refusal, in the system's words, is the save's failure.
    const int probe = ::open(stepTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (probe < 0) throw hostErrorC(E_FAIL, "Cannot write " + target.string() + ": " + std::strerror(errno));
    ::close(probe);
    ::unlink(stepTemp.c_str());
    std::string error;
    if (!app.saveHooks().writeGeometry(doc, stepTemp, geometryXml, error))
      throw hostErrorC(E_FAIL, error.empty() ? "The geometry cannot be evaluated" : error);
    // Whether the file exists now tells if there was a solid. An empty `stepTemp` after this block
    // means no STEP rename later, and an empty `stepName` means no step element in the document.
    std::error_code exists;
    if (kind && fs::exists(stepTemp, exists)) {
      // A translator's copy is one file: the summary stays, the STEP file goes.
      fs::remove(stepTemp, exists);
      stepTemp.clear();
    } else if (fs::exists(stepTemp, exists)) {
      // Taken from the temporary file, whose content the rename does not change, so the recorded
      // size and checksum hold for the final file. For target "a.ipt" that file is "a.ipt.stp".
      if (!fileCrc(stepTemp, stepSize, stepCrc)) throw hostErrorC(E_FAIL, "The STEP file was not written");
      stepName = base + ".stp";
    } else {
      stepTemp.clear();  // no solid: no STEP file
    }
  }

  faultAt(app, "write");
  const fs::path xmlTemp = folder / ("." + base + "." + stamp + ".tmp");
  temps.add(xmlTemp);
  {
    // Has to come before xmlOf, which copies the property sets out of doc.model().
    hostSyncExposedParameters(doc);  // exposed parameters' properties as the parameters are now
    // The full text exists before the file is opened, so an exception in one of the section
    // writers leaves no half-written file.
    const std::string text = xmlOf(doc.model(), doc.typeName(), app.release(), fs::absolute(target).u16string(),
                                   doc.displayName(), geometryXml, stepName, stepSize, stepCrc,
                                   doc.partState() ? static_cast<int>(doc.partState()->model.features().size()) : 0,
                                   doc.partState(),
                                   {hostPartThreadsXml(doc), doc.partState() ? partDataOf(*doc.partState()) : std::string(),
                                    hostPartParametersXml(doc), hostPartTableXml(doc), hostAssemblyOccurrencesXml(doc),
                                    hostAssemblyConstraintsXml(doc), hostDrawingXml(doc),
                                    // the work geometry of parts and assemblies
                                    doc.partState() ? hostWorkGeometryXml(doc.partState()->model) : std::string()},
                                   &doc, kind);
    // Cleared so that the message cannot show an old error; if the stream fails without setting
    // errno, EIO is reported.
    errno = 0;
    std::ofstream out(xmlTemp, std::ios::binary | std::ios::trunc);
    if (!out.is_open())
      throw hostErrorC(E_FAIL, "Cannot write " + target.string() + ": " + std::strerror(errno ? errno : EIO));
    out << text;
    // Pushes the buffered text out before the check. Otherwise a full disk might show only when
    // the stream closes, too late to stop the rename.
    out.flush();
    if (!out) throw hostErrorC(E_FAIL, "Cannot write " + target.string() + ": " + std::strerror(errno ? errno : EIO));
  }

  faultAt(app, "rename");
  // The STEP file goes first and the document last, so a new document never appears before the
  // STEP file it names. The streams are closed by now, as their block has ended.
  if (!stepTemp.empty()) {
    fs::rename(stepTemp, folder / stepName, ec);
    if (ec) throw hostErrorC(E_FAIL, "Cannot write " + (folder / stepName).string() + ": " + ec.message());
  }
  fs::rename(xmlTemp, target, ec);
  if (ec) throw hostErrorC(E_FAIL, "Cannot write " + target.string() + ": " + ec.message());
  // Comes before the hook: the files are in place, and nothing the hook does should count as a
  // failed save.
  temps.committed();
  if (app.saveHooks().saved) app.saveHooks().saved(doc, target, kind);  // the host program's record
}

// On failure returns nothing and, if `error` is given, sets it to the file's path and the reason.
// Most absent attributes fall back to a default and are no failure.
std::optional<hostSavedDocS> hostReadSavedDocument(const fs::path& file, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<hostSavedDocS> {
    if (error) *error = file.string() + ": " + why;
    return std::nullopt;
  };
  pugi::xml_document xml;
  const pugi::xml_parse_result parsed = xml.load_file(file.c_str());
  if (!parsed) return fail(std::string("not a saved document (") + parsed.description() + ")");
  pugi::xml_node root = xml.child("korvhostdoc");
  if (!root) return fail("not a saved document (no korvhostdoc element)");
  // A root without children gives a null node with an empty name, so it is refused here as well.
  pugi::xml_node end = root.last_child();
  if (std::string_view(end.name()) != "end") return fail("incomplete: the end element is missing");

  hostSavedDocS doc;
  doc.type = root.attribute("type").as_string();
  if (!hostDocumentTypeOf(doc.type)) return fail("unknown document type \"" + doc.type + "\"");
  doc.release = root.attribute("release").as_int();
  doc.lengthUnits = root.attribute("lengthUnit").as_int(kUnitsCentimeter);
  doc.angleUnits = root.attribute("angleUnit").as_int(kUnitsRadian);
  doc.features = end.attribute("features").as_int();
  // An absent section gives a null node, whose child list is empty, so the loop simply does not
  // run. The sections below rely on the same.
  for (pugi::xml_node e : root.child("features").children("feature")) {
    hostSavedFeatureS feature;
    feature.kind = e.attribute("kind").as_string();
    feature.name = e.attribute("name").as_string();
    feature.hole = e.attribute("hole").as_string();
    feature.tapped = e.attribute("tapped").as_bool();
    feature.suppressed = e.attribute("suppressed").as_bool();
    doc.featureList.push_back(std::move(feature));
  }
  pugi::xml_node f = root.child("file");
  doc.fullName = hostUtf16(f.attribute("fullName").as_string());
  doc.displayName = hostUtf16(f.attribute("displayName").as_string());
  doc.marker = hostUtf16(f.attribute("marker").as_string());
  doc.modelStateFlags = f.attribute("modelStateFlags").as_int();
  for (pugi::xml_node s : root.child("propertySets").children("propertySet")) {
    hostPropertySetS set;
    set.name = hostUtf16(s.attribute("name").as_string());
    set.internalName = hostUtf16(s.attribute("internalName").as_string());
    set.displayName = hostUtf16(s.attribute("displayName").as_string());
    set.nextId = s.attribute("nextId").as_int(2);
    for (pugi::xml_node p : s.children("property")) {
      hostPropertyS prop;
      prop.name = hostUtf16(p.attribute("name").as_string());
      prop.id = p.attribute("id").as_int();
      // The tag restores the variant type; the text alone would not do.
      prop.value = valueFrom(p.attribute("type").as_string(), p.attribute("value").as_string());
      set.properties.push_back(std::move(prop));
    }
    doc.sets.push_back(std::move(set));
  }
  for (pugi::xml_node b : root.children("baseFeature"))
    doc.baseFeatures.push_back({b.attribute("index").as_int(), b.attribute("name").as_string(), b.attribute("bodies").as_int(),
                                b.attribute("outputType").as_int()});
  for (pugi::xml_node p : root.child("parameters").children("parameter")) {
    hostSavedParameterS q;
    q.name = p.attribute("name").as_string();
    q.expression = p.attribute("expression").as_string();
    q.value = p.attribute("value").as_double();
    q.kind = p.attribute("kind").as_string();
    q.user = p.attribute("user").as_bool();
    q.unit = p.attribute("unit").as_int();
    q.exposed = p.attribute("exposed").as_bool();
    doc.parameters.push_back(std::move(q));
  }
  for (pugi::xml_node c : root.child("suppressionConditions").children("condition")) {
    hostSavedConditionS q;
    q.feature = c.attribute("feature").as_string();
    q.parameter = c.attribute("parameter").as_string();
    q.comparison = c.attribute("comparison").as_int();
    q.value = c.attribute("value").as_string();
    q.suppressed = c.attribute("suppressed").as_bool();
    doc.conditions.push_back(std::move(q));
  }
  // Assemblies: the occurrences.
  for (pugi::xml_node o : root.child("occurrences").children("occurrence")) {
    hostSavedOccurrenceS q;
    q.name = hostUtf16(o.attribute("name").as_string());
    q.file = hostUtf16(o.attribute("file").as_string());
    std::istringstream m(o.attribute("matrix").as_string());
    for (auto& row : q.matrix)
      for (double& x : row) m >> x;
    // Checked once after all the numbers: a failed read makes the later ones fail too, so a
    // missing or unreadable entry anywhere in the matrix is caught. Reaching the end of the text
    // right after the last number is no failure.
    if (!m) return fail("bad occurrence matrix");
    q.grounded = o.attribute("grounded").as_bool();
    q.adjustable = o.attribute("adjustable").as_bool();
    q.suppressed = o.attribute("suppressed").as_bool();
    doc.occurrences.push_back(std::move(q));
  }
  // Assemblies: the constraints.
  for (pugi::xml_node c : root.child("constraints").children("constraint")) {
    hostSavedConstraintS q;
    q.kind = c.attribute("kind").as_string();
    q.name = hostUtf16(c.attribute("name").as_string());
    q.occurrence1 = hostUtf16(c.attribute("occurrence1").as_string());
    q.entity1 = c.attribute("entity1").as_string();
    q.occurrence2 = hostUtf16(c.attribute("occurrence2").as_string());
    q.entity2 = c.attribute("entity2").as_string();
    q.expression = c.attribute("expression").as_string();
    q.value = c.attribute("value").as_double();
    q.minimumEnabled = c.attribute("minimumEnabled").as_bool();
    q.minimum = c.attribute("minimum").as_double();
    q.maximumEnabled = c.attribute("maximumEnabled").as_bool();
    q.maximum = c.attribute("maximum").as_double();
    q.health = c.attribute("health").as_int();
    // What finds the entities again on open.
    q.key1 = c.attribute("key1").as_string();
    q.key2 = c.attribute("key2").as_string();
    q.key3 = c.attribute("key3").as_string();
    q.geometry1 = c.attribute("geometry1").as_string();
    q.geometry2 = c.attribute("geometry2").as_string();
    q.geometry3 = c.attribute("geometry3").as_string();
    q.occurrence3 = hostUtf16(c.attribute("occurrence3").as_string());
    q.entity3 = c.attribute("entity3").as_string();
    q.minimumExpression = c.attribute("minimumExpression").as_string();
    q.maximumExpression = c.attribute("maximumExpression").as_string();
    q.bias1 = c.attribute("bias1").as_string();
    q.bias2 = c.attribute("bias2").as_string();
    q.solution = c.attribute("solution").as_int();
    q.aligned = c.attribute("aligned").as_bool();
    q.inside = c.attribute("inside").as_bool();
    doc.constraints.push_back(std::move(q));
  }
  // Assemblies: the occurrence patterns, read when the occurrences are back.
  if (pugi::xml_node patterns = root.child("occurrencePatterns")) {
    // Kept as text because `xml` and its nodes end with this function. The same holds for the
    // geometry, part data and work geometry below.
    std::ostringstream out;
    patterns.print(out, "", pugi::format_raw);
    doc.occurrencePatternsXml = out.str();
  }
  if (pugi::xml_node g = root.child("geometry")) {
    std::ostringstream out;
    g.print(out, "", pugi::format_raw);
    doc.geometryXml = out.str();
  }
  if (pugi::xml_node data = root.child("partData")) {
    std::ostringstream out;
    data.print(out, "", pugi::format_raw);
    doc.partDataXml = out.str();
  }
  if (pugi::xml_node work = root.child("workGeometry")) {  // parts and assemblies: their work geometry
    std::ostringstream out;
    work.print(out, "", pugi::format_raw);
    doc.workGeometryXml = out.str();
  }
  if (pugi::xml_node step = root.child("step")) {
    doc.stepName = step.attribute("name").as_string();
    doc.stepSize = step.attribute("size").as_ullong();
    doc.stepCrc = step.attribute("crc32").as_uint();
    // The name is joined to the document's folder, so it has to be a plain file name: "sub/a.stp"
    // and ".." are refused.
    if (doc.stepName.find('/') != std::string::npos || doc.stepName == "..")
      return fail("bad STEP file name");
    uint64_t size = 0;
    uint32_t crc = 0;
    if (!fileCrc(file.parent_path() / doc.stepName, size, crc)) return fail("the STEP file is missing");
    // Both must match, so a STEP file replaced or edited since the save makes the whole read fail.
    if (size != doc.stepSize || crc != doc.stepCrc) return fail("the STEP file does not match the document");
  }
  for (pugi::xml_node t : root.child("threads").children("thread")) {
    hostSavedThreadS thread;
    thread.designation = t.attribute("designation").as_string();
    thread.threadClass = t.attribute("class").as_string();
    thread.table = t.attribute("table").as_string();
    thread.feature = t.attribute("feature").as_string();
    thread.face = t.attribute("face").as_uint();
    thread.internal = t.attribute("internal").as_bool(true);
    // Only "left" means left-handed; an absent or different value counts as right-handed.
    thread.rightHanded = std::string_view(t.attribute("hand").as_string("right")) != "left";
    thread.fullLength = t.attribute("fullLength").as_bool(true);
    thread.length = t.attribute("length").as_double();
    thread.offset = t.attribute("offset").as_double();
    doc.threads.push_back(std::move(thread));
  }
  // Rows keep their order and may differ in length. The first stored row is the heading, which the
  // summary leaves out of its count.
  if (pugi::xml_node table = root.child("ipartTable")) {
    doc.tableDefaultRow = table.attribute("defaultRow").as_int();
    for (pugi::xml_node r : table.children("row")) {
      std::vector<std::u16string> row;
      for (pugi::xml_node c : r.children("cell")) row.push_back(hostUtf16(c.attribute("text").as_string()));
      doc.tableRows.push_back(std::move(row));
    }
  }
  hostReadDocState(root, doc.state);
  hostReadDrawing(root, doc.drawing);
  // Empty for an ordinary save.
  doc.kind = root.attribute("kind").as_string();
  return doc;
}

// Writes one fact per line in a fixed order. Many sections are left out when empty, while the
// counts of property sets, features and views are printed even when 0.
std::string hostDescribeSavedDocument(const hostSavedDocS& doc) {
  std::ostringstream out;
  out << "document: " << doc.type << " (release " << doc.release << ")" << (doc.kind.empty() ? "" : ", " + doc.kind + " form")
      << "\n";
  out << "display name: " << hostUtf8(doc.displayName) << "\n";
  out << "full name: " << hostUtf8(doc.fullName) << "\n";
  out << "length unit: " << doc.lengthUnits << "\n";
  if (!doc.marker.empty()) out << "marker: " << hostUtf8(doc.marker) << "\n";
  out << "property sets: " << doc.sets.size() << "\n";
  for (const hostPropertySetS& s : doc.sets) {
    out << "  " << hostUtf8(s.name) << " " << hostUtf8(s.internalName) << " (" << s.properties.size()
        << " properties)\n";
    for (const hostPropertyS& p : s.properties) {
      auto [t, text] = valueText(p.value);
      out << "    " << hostUtf8(p.name) << " [" << p.id << "] = " << text << " (" << t << ")\n";
    }
  }
  out << "features: " << doc.features << "\n";
  // By kind, in the order the kinds first appear.
  std::vector<std::pair<std::string, int>> kinds;
  for (const hostSavedFeatureS& f : doc.featureList) {
    // Holes are told apart by their form: a tapped drilled hole is counted as "drilled tapped
    // hole", an untapped one as "drilled hole". Other features go by their kind alone.
    const std::string kind = f.kind == "hole" ? f.hole + (f.tapped ? " tapped" : "") + " hole" : f.kind;
    auto at = std::find_if(kinds.begin(), kinds.end(), [&](const auto& k) { return k.first == kind; });
    // A list searched in order, because a map would sort the kinds: extrude, hole, extrude prints
    // extrude with 2 before the hole with 1.
    if (at == kinds.end()) kinds.emplace_back(kind, 1); else ++at->second;
  }
  for (const auto& [kind, count] : kinds) out << "  " << kind << ": " << count << "\n";
  for (const auto& b : doc.baseFeatures)
    out << "  base feature " << b.index << ": " << b.name << " (" << b.bodies << " bodies)\n";
  if (!doc.threads.empty()) out << "threads: " << doc.threads.size() << "\n";
  if (!doc.parameters.empty()) out << "parameters: " << doc.parameters.size() << "\n";
  for (const hostSavedParameterS& p : doc.parameters)
    out << "  " << p.name << " = " << p.expression << " (" << shortest(p.value) << " " << p.kind << ")"
        << (p.user ? " user" : "") << (p.exposed ? " exposed" : "") << "\n";
  for (const hostSavedConditionS& c : doc.conditions)
    out << "suppression of " << c.feature << ": " << c.parameter << " [" << c.comparison << "] " << c.value
        << (c.suppressed ? " (suppressed)" : " (active)") << "\n";
  if (!doc.occurrences.empty()) out << "occurrences: " << doc.occurrences.size() << "\n";
  for (const hostSavedOccurrenceS& o : doc.occurrences) {
    // The fourth column of the matrix is the occurrence's translation; the rotation is not
    // printed.
    out << "  " << hostUtf8(o.name) << " " << hostUtf8(o.file) << " at (" << shortest(o.matrix[0][3]) << ", "
        << shortest(o.matrix[1][3]) << ", " << shortest(o.matrix[2][3]) << ")" << (o.grounded ? " grounded" : "")
        << (o.adjustable ? " adjustable" : "") << (o.suppressed ? " suppressed" : "") << "\n";
  }
  // Without a geometry element, or with one that lacks a full box, both lines and the face counts
  // are left out.
  if (auto g = hostParseGeometrySummary(doc.geometryXml)) {
    // Ten significant digits keep each number under 20 characters, so the box line with its six
    // numbers fits well within 256.
    char line[256];
    std::snprintf(line, sizeof line, "geometry: %d solids, %d faces, %d edges, volume %.10g cm3, area %.10g cm2\n",
                  g->solids, g->faces, g->edges, g->volume, g->area);
    out << line;
    std::snprintf(line, sizeof line, "box: (%.10g %.10g %.10g)-(%.10g %.10g %.10g) cm\n", g->box.min.x, g->box.min.y,
                  g->box.min.z, g->box.max.x, g->box.max.y, g->box.max.z);
    out << line;
    for (const auto& [type, count] : g->facesByType) out << "  faces of type " << type << ": " << count << "\n";
  }
  if (!doc.stepName.empty()) out << "step: " << doc.stepName << " (" << doc.stepSize << " bytes)\n";
  if (!doc.tableRows.empty()) {
    // The test above rules out an empty table, so the subtraction cannot wrap around. Four stored
    // rows print as "3 rows", without the heading, though the loop below prints all four.
    out << "table: " << doc.tableRows.size() - 1 << " rows, default row " << doc.tableDefaultRow << "\n";
    for (const auto& row : doc.tableRows) {
      out << " ";
      for (const std::u16string& cell : row) out << " | " << hostUtf8(cell);
      out << "\n";
    }
  }
  // recorded state
  out << "views: " << doc.state.views.size() << "\n";
  for (const hostViewS& v : doc.state.views)
    out << "  orientation " << v.orientation << (v.visible ? ", shown" : ", hidden") << "\n";
  out << "bill-of-materials structure: " << doc.state.bomStructure << ", sectioning "
      << (doc.state.allowSectioning ? "allowed" : "off") << "\n";
  for (const hostSavedLoftS& l : doc.state.lofts)
    out << "loft " << l.name << ": conditions " << l.startCondition << " and " << l.endCondition << ", "
        << l.mapping.size() << " point mappings\n";
  out << hostDescribeDrawing(doc.drawing);
  return out.str();
}

// Gives nothing for empty or malformed text, for another root element, or when either corner of
// the box lacks three numbers. Counts and measures that are absent become 0.
std::optional<hostSolidSummaryS> hostParseGeometrySummary(const std::string& xml) {
  if (xml.empty()) return std::nullopt;
  pugi::xml_document d;
  if (!d.load_string(xml.c_str())) return std::nullopt;
  pugi::xml_node g = d.child("geometry");
  if (!g) return std::nullopt;
  hostSolidSummaryS s;
  s.solids = g.attribute("solids").as_int();
  s.faces = g.attribute("faces").as_int();
  s.edges = g.attribute("edges").as_int();
  s.volume = g.attribute("volume").as_double();
  s.area = g.attribute("area").as_double();
  // sscanf returns how many numbers it stored, so "1 2" gives 2 and is refused.
  auto vec = [](const char* text, hostVec3& v) { return std::sscanf(text, "%lf %lf %lf", &v.x, &v.y, &v.z) == 3; };
  if (!vec(g.attribute("min").as_string(), s.box.min) || !vec(g.attribute("max").as_string(), s.box.max))
    return std::nullopt;
  for (pugi::xml_node t : g.children("faceType")) s.facesByType[t.attribute("code").as_int()] = t.attribute("count").as_int();
  return s;
}

// Uses the same xmlOf as a save, with empty names, no features and no document behind it. It
// writes straight to `file`, without a temporary file or the save hooks.
void hostWriteTemplate(const fs::path& file, int32_t type, int release) {
  // The counter is handed to the default model through a void pointer, and each call adds one
  // before returning it, so the keys are 1, 2, 3 and so on, the same in every template.
  uint64_t keys = 0;
  const hostDocModelS model = hostDefaultDocModel(
      [](void* k) { return ++*static_cast<uint64_t*>(k); }, &keys);
  const std::string text = xmlOf(model, typeNameOf(type), release, u"", u"", "", "", 0, 0, 0);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw hostErrorC(E_FAIL, "Cannot write " + file.string());
}

// These names go into the file, and hostDescribeSavedDocument compares with "hole", so changing
// one affects files already saved. The switch has no default, which lets a compiler warn when a
// new kind has no name here.
const char* hostFeatureKindName(hostFeatureKindE kind) {
  switch (kind) {
    case hostFeatureKindE::extrude: return "extrude";
    case hostFeatureKindE::revolve: return "revolve";
    case hostFeatureKindE::loft: return "loft";
    case hostFeatureKindE::fillet: return "fillet";
    case hostFeatureKindE::chamfer: return "chamfer";
    case hostFeatureKindE::base: return "base";
    case hostFeatureKindE::hole: return "hole";
    case hostFeatureKindE::thread: return "thread";
    case hostFeatureKindE::circularPattern: return "circularPattern";
    case hostFeatureKindE::rectangularPattern: return "rectangularPattern";
  }
  return "unknown";
}

// Saved as the hole attribute, and used as the first word of the hole labels in the summary.
const char* hostHoleKindName(hostHoleKindE kind) {
  switch (kind) {
    case hostHoleKindE::drilled: return "drilled";
    case hostHoleKindE::counterbore: return "counterbore";
    case hostHoleKindE::countersink: return "countersink";
  }
  return "unknown";
}
