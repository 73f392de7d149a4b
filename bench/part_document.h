#pragma once
// The benchmarks' document of part-like content (features, sketches, mostly numbers), about 1.73
// million nodes, in the tree text form as the writer writes it and as XML with the same nodes and
// values (a named node is an element, a value node the element's text), as pugixml saves it.
// Its numbers are short decimals, or, in the full-precision form, computed values that carry all
// 16-17 significant digits (as computed coordinates and matrices do).
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

// The document in both forms, written as our writer and pugixml's save write them (pretty layout).
struct partDocumentS {
  std::string meta;  // UTF-8; the document is ASCII
  std::u16string meta16;
  std::string xml;
  int64_t nodes = 0;
  int depth = 0;

  void open(const char* name) {
    meta.append(static_cast<size_t>(2 * depth), ' ').append(name).append(" {\n");
    xml.append(static_cast<size_t>(depth), '\t').append("<").append(name).append(">\n");
    ++depth;
    ++nodes;
  }
  void close(const char* name) {
    --depth;
    meta.append(static_cast<size_t>(2 * depth), ' ').append("}\n");
    xml.append(static_cast<size_t>(depth), '\t').append("</").append(name).append(">\n");
  }
  void leaf(const char* name, const std::string& value, bool quoted) {
    meta.append(static_cast<size_t>(2 * depth), ' ').append(name).append(" { ");
    if (quoted) meta.append("\"").append(value).append("\"");
    else meta.append(value);
    meta.append(" }\n");
    xml.append(static_cast<size_t>(depth), '\t').append("<").append(name).append(">").append(value);
    xml.append("</").append(name).append(">\n");
    nodes += 2;
  }
  void number(const char* name, double v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    leaf(name, std::string(buf, r.ptr), false);
  }

  explicit partDocumentS(bool fullPrecision = false) {
    meta.reserve(64u << 20);
    xml.reserve(64u << 20);
    xml = "<?xml version=\"1.0\"?>\n";
    open("PART");
    leaf("NAME", "generated part", true);
    for (int f = 0; nodes < 1730000; ++f) {
      open("FEATURE");
      leaf("NAME", "feature_" + std::to_string(f), true);
      leaf("TYPE", f % 3 ? "extrude" : "revolve", true);
      number("DEPTH", f * 0.125 + 1.0 / 3.0);
      open("DIRECTION");
      const double a = fullPrecision ? 0.001 * f + 0.1 : 0;
      number("X", fullPrecision ? std::sin(a) * std::cos(2 * a) : 0);
      number("Y", fullPrecision ? -std::sin(a) * std::sin(2 * a) : f % 2 ? -1 : 0);
      number("Z", fullPrecision ? std::cos(a) : 1);
      close("DIRECTION");
      open("SKETCH");
      for (int p = 0; p < 24; ++p) {
        open("POINT");
        if (fullPrecision) {
          const double t = 0.2617993877991494 * p + 0.01 * f;
          number("X", 25.4 * std::cos(t) + f * 1.5);
          number("Y", -25.4 * std::sin(t) / 3.0);
        } else {
          number("X", f * 1.5 + p * 0.1);
          number("Y", p * -2.25 + 1e-3 * f);
        }
        close("POINT");
      }
      close("SKETCH");
      close("FEATURE");
    }
    close("PART");
    meta16.assign(meta.begin(), meta.end());
  }
};

