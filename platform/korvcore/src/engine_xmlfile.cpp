// The XML component "brxtools.xmlfile": reads an XML text into a tree of tags and answers calls by
// name on the document and on its tags.
//
// Document: "ReadFromString"(text) -> 1 read, 0 not (the tree is then empty), "Data" -> the root tag
// (empty without one). Tag: "GetAttribute"(name) -> an attribute object whose "Value" is its text
// (empty when the tag has none of that name), "StartTagIteration"(name) -> the first child tag of
// that name ("" for any) and starts the tag's own child iteration, "IterateTags" -> the next such
// child; empty at the end. Parsing and the tree are iterative, so the depth of a document is bounded
// by memory only. Text content, comments, processing instructions and declarations are skipped.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine_calls.h"
#include "engine_core.h"
#include "engine_registry.h"
#include "engine_scriptable.h"

namespace korv::engine {
namespace {

using values::Value;

constexpr const char* kClassName = "brxtools.xmlfile";

struct xmlTagS {
  std::u16string name;
  std::vector<std::pair<std::u16string, std::u16string>> attributes;
  std::vector<size_t> children;
};
// Tag 0, when present, is the root.
using xmlTreeT = std::vector<xmlTagS>;

bool isSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }
bool isNameChar(char16_t c) { return !isSpace(c) && c != u'>' && c != u'/' && c != u'=' && c != u'<' && c != u'"' && c != u'\''; }

// Appends the code point as UTF-16; false for one outside Unicode.
bool appendCodePoint(std::u16string& out, uint32_t cp) {
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
  return true;
}

// An attribute value with its entity and character references resolved; nullopt when one is malformed.
std::optional<std::u16string> decode(std::u16string_view raw) {
  std::u16string out;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != u'&') {
      out.push_back(raw[i]);
      continue;
    }
    const size_t end = raw.find(u';', i);
    if (end == std::u16string_view::npos) return std::nullopt;
    const std::u16string_view ref = raw.substr(i + 1, end - i - 1);
    if (ref == u"lt") out.push_back(u'<');
    else if (ref == u"gt") out.push_back(u'>');
    else if (ref == u"amp") out.push_back(u'&');
    else if (ref == u"quot") out.push_back(u'"');
    else if (ref == u"apos") out.push_back(u'\'');
    else if (ref.size() > 1 && ref[0] == u'#') {
      const bool hex = ref[1] == u'x' || ref[1] == u'X';
      const std::u16string_view digits = ref.substr(hex ? 2 : 1);
      if (digits.empty() || digits.size() > 8) return std::nullopt;
      uint32_t cp = 0;
      for (char16_t c : digits) {
        int d = -1;
        if (c >= u'0' && c <= u'9') d = c - u'0';
        else if (hex && c >= u'a' && c <= u'f') d = c - u'a' + 10;
        else if (hex && c >= u'A' && c <= u'F') d = c - u'A' + 10;
        if (d < 0) return std::nullopt;
        cp = cp * (hex ? 16 : 10) + static_cast<uint32_t>(d);
      }
      if (!appendCodePoint(out, cp)) return std::nullopt;
    } else {
      return std::nullopt;
    }
    i = end;
  }
  return out;
}

// The tree of the text; nullopt when the text is no well-formed document with one root tag.
std::optional<xmlTreeT> parse(const std::u16string& text) {
  xmlTreeT tree;
  std::vector<size_t> open;
  size_t i = 0;
  const size_t n = text.size();
  auto skipTo = [&](std::u16string_view end) -> bool {
    const size_t at = text.find(end, i);
    if (at == std::u16string::npos) return false;
    i = at + end.size();
    return true;
  };
  while (i < n) {
    if (text[i] != u'<') {
      if (open.empty() && !isSpace(text[i])) return std::nullopt;  // text outside the root
      ++i;
      continue;
    }
    if (text.compare(i, 4, u"<!--") == 0) {
      if (!skipTo(u"-->")) return std::nullopt;
    } else if (text.compare(i, 9, u"<![CDATA[") == 0) {
      if (open.empty() || !skipTo(u"]]>")) return std::nullopt;
    } else if (text.compare(i, 2, u"<?") == 0) {
      if (!skipTo(u"?>")) return std::nullopt;
    } else if (text.compare(i, 2, u"<!") == 0) {
      if (!skipTo(u">")) return std::nullopt;
    } else if (text.compare(i, 2, u"</") == 0) {
      i += 2;
      const size_t start = i;
      while (i < n && isNameChar(text[i])) ++i;
      const std::u16string name = text.substr(start, i - start);
      while (i < n && isSpace(text[i])) ++i;
      if (i >= n || text[i] != u'>' || open.empty() || tree[open.back()].name != name) return std::nullopt;
      ++i;
      open.pop_back();
    } else {
      ++i;
      const size_t start = i;
      while (i < n && isNameChar(text[i])) ++i;
      if (i == start) return std::nullopt;
      if (open.empty() && !tree.empty()) return std::nullopt;  // a second root
      xmlTagS tag;
      tag.name = text.substr(start, i - start);
      bool closed = false;
      for (;;) {
        while (i < n && isSpace(text[i])) ++i;
        if (i >= n) return std::nullopt;
        if (text[i] == u'>') {
          ++i;
          break;
        }
        if (text.compare(i, 2, u"/>") == 0) {
          i += 2;
          closed = true;
          break;
        }
        const size_t a = i;
        while (i < n && isNameChar(text[i])) ++i;
        if (i == a) return std::nullopt;
        std::u16string attribute = text.substr(a, i - a);
        while (i < n && isSpace(text[i])) ++i;
        if (i >= n || text[i] != u'=') return std::nullopt;
        ++i;
        while (i < n && isSpace(text[i])) ++i;
        if (i >= n || (text[i] != u'"' && text[i] != u'\'')) return std::nullopt;
        const char16_t quote = text[i++];
        const size_t end = text.find(quote, i);
        if (end == std::u16string::npos) return std::nullopt;
        std::optional<std::u16string> value = decode(std::u16string_view(text).substr(i, end - i));
        if (!value) return std::nullopt;
        tag.attributes.emplace_back(std::move(attribute), std::move(*value));
        i = end + 1;
      }
      const size_t index = tree.size();
      if (!open.empty()) tree[open.back()].children.push_back(index);
      tree.push_back(std::move(tag));
      if (!closed) open.push_back(index);
    }
  }
  if (tree.empty() || !open.empty()) return std::nullopt;
  return tree;
}

Value objectValue(DispatchObjectC* object) {
  Value v{values::ObjectRef(object)};
  object->release();  // the value holds its own reference
  return v;
}

class XmlAttributeC final : public DispatchObjectC {
 public:
  explicit XmlAttributeC(std::u16string value) : m_value(std::move(value)) {}
  const char16_t* className() const override { return u"brxtools.xmlattribute"; }
  uint32_t call(CallS& c) override {
    if (c.is(u"Value", 3u, 0)) return c.answer(Value{m_value});
    return notMember(c);
  }

 private:
  ~XmlAttributeC() override = default;
  std::u16string m_value;
};

class XmlTagC final : public DispatchObjectC {
 public:
  XmlTagC(std::shared_ptr<const xmlTreeT> tree, size_t index) : m_tree(std::move(tree)), m_index(index) {}
  const char16_t* className() const override { return u"brxtools.xmltag"; }

  uint32_t call(CallS& c) override {
    const xmlTagS& tag = (*m_tree)[m_index];
    if (c.is(u"GetAttribute", 1u, 1)) {
      const std::optional<std::u16string> name = stringArgument(c.arguments, 0);
      if (!name) return c.fail(u"'GetAttribute' on object 'brxtools.xmltag'", u"the attribute name is no text");
      for (const auto& [key, value] : tag.attributes)
        if (key == *name) return c.answer(objectValue(new XmlAttributeC(value)));
      script::clearResult(c.result);
      return 0;
    }
    if (c.is(u"StartTagIteration", 1u, 1)) {
      const std::optional<std::u16string> name = stringArgument(c.arguments, 0);
      if (!name) return c.fail(u"'StartTagIteration' on object 'brxtools.xmltag'", u"the tag name is no text");
      m_filter = *name;
      m_next = 0;
      return next(c, tag);
    }
    if (c.is(u"IterateTags", 1u, 0)) return next(c, tag);
    if (c.is(u"Name", 3u, 0)) return c.answer(Value{tag.name});
    return notMember(c);
  }

 private:
  ~XmlTagC() override = default;

  uint32_t next(CallS& c, const xmlTagS& tag) {
    while (m_next < tag.children.size()) {
      const size_t child = tag.children[m_next++];
      if (m_filter.empty() || (*m_tree)[child].name == m_filter)
        return c.answer(objectValue(new XmlTagC(m_tree, child)));
    }
    script::clearResult(c.result);
    return 0;
  }

  std::shared_ptr<const xmlTreeT> m_tree;
  size_t m_index;
  std::u16string m_filter;
  size_t m_next = 0;
};

class XmlFileC final : public DispatchObjectC {
 public:
  XmlFileC() : m_life(kClassName) {}
  const char16_t* className() const override { return u"brxtools.xmlfile"; }

  uint32_t call(CallS& c) override {
    if (c.is(u"ReadFromString", 1u, 1)) {
      const std::optional<std::u16string> text = stringArgument(c.arguments, 0);
      if (!text) return c.fail(u"'ReadFromString' on object 'brxtools.xmlfile'", u"the XML text is no text");
      std::optional<xmlTreeT> tree = parse(*text);
      m_tree = tree ? std::make_shared<const xmlTreeT>(std::move(*tree)) : nullptr;
      return c.answer(Value{int32_t(m_tree ? 1 : 0)});
    }
    if (c.is(u"Data", 3u, 0)) {
      if (!m_tree) {
        script::clearResult(c.result);
        return 0;
      }
      return c.answer(objectValue(new XmlTagC(m_tree, 0)));
    }
    return notMember(c);
  }

 private:
  ~XmlFileC() override = default;
  std::shared_ptr<const xmlTreeT> m_tree;
  ComponentLifeC m_life;
};

const ComponentRegistrationC kRegistration(kClassName, []() -> mzEngineUnknownI* { return new XmlFileC(); });

}  // namespace
}  // namespace korv::engine
