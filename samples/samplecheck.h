/*
 * Compares a saved document with the statements of its expectations and also renders it as a short
 * text. Both functions open the file afresh through savedDocC and stop with one line if it cannot
 * be read. In the comparison a statement that was not given is not checked, and differences are
 * collected so that one run reports as many as possible; only missing geometry or part data ends
 * it early. The text helpers format values for both.
 */
#pragma once
// A saved document held against its expectations (expectations.h): every difference as a line a
// user can read. Shared by the sample tests and the main job's check.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/inventor/testing/host_fixture.h"
#include "samples/expectations.h"

namespace korvSamples {

// The tolerance is relative for expected values above 1 in size and absolute below, so an expected
// 0 still works. With 1e-6, an expected 400 allows 0.0004 and an expected 0.5 allows 0.000001. A
// NaN compares false and so counts as a difference.
inline bool nearRel(double value, double expected, double tolerance) {
  return std::fabs(value - expected) <= tolerance * std::max(1.0, std::fabs(expected));
}

template <class T>
std::string text(const T& value) {
  // Twelve digits, because the default six could print a value and its expectation alike although
  // they differ.
  std::ostringstream o;
  o.precision(12);
  o << value;
  return o.str();
}

// Chosen over the template for count maps. Gives for example "extrude 2, hole 1", in the map's
// alphabetical order, or "none" when empty.
inline std::string text(const std::map<std::string, int>& counts) {
  std::string out;
  for (const auto& [kind, n] : counts) out += (out.empty() ? "" : ", ") + kind + " " + std::to_string(n);
  return out.empty() ? "none" : out;
}

// The differences between the document saved as `file` and `e`; empty when it gives all of them.
inline std::vector<std::string> mismatchesOf(const documentExpectS& e, const std::filesystem::path& file) {
  std::vector<std::string> out;
  auto expect = [&](bool ok, const std::string& what, const std::string& got, const std::string& wanted) {
    if (!ok) out.push_back(what + ": " + got + ", expected " + wanted);
  };
  savedDocC saved(file);
  if (!saved.ok()) return {"cannot be read: " + saved.error()};
  const hostSavedDocS& doc = saved.doc();
  expect(doc.type == e.type, "type", doc.type, e.type);
  if (e.volume || e.box) {
    const auto g = saved.geometry();
    // The comma expression adds the line, then returns everything found so far.
    if (!g) return out.push_back("no geometry summary"), out;
    if (e.volume) expect(nearRel(g->volume, *e.volume, e.volumeTolerance), "volume", text(g->volume), text(*e.volume));
    if (e.box) {
      // Same order as the box statement, so "box value 3" is the maximum x.
      const double got[6] = {g->box.min.x, g->box.min.y, g->box.min.z, g->box.max.x, g->box.max.y, g->box.max.z};
      for (int i = 0; i < 6; ++i)
        expect(std::fabs(got[i] - (*e.box)[i]) <= e.boxTolerance, "box value " + std::to_string(i), text(got[i]),
               text((*e.box)[i]));
    }
    // The STEP file beside it holds the same solid.
    const auto step = saved.stepSummary();
    // Held against the document's own volume, not the expected one, so it tests that the two files
    // agree. This check runs only when a volume or box is expected.
    if (!step.ok())
      out.push_back("STEP file: " + step.message);
    else
      expect(nearRel(step.value.volume, g->volume, 1e-6), "STEP volume", text(step.value.volume), text(g->volume));
  }
  if (!e.features.empty()) {
    std::map<std::string, int> got;
    for (const hostSavedFeatureS& f : doc.featureList) ++got[f.kind];
    // The maps must be equal as a whole: with "extrude 2" expected, a document with extrude 2 and
    // fillet 1 differs. Once one kind is listed, all kinds present must be.
    expect(got == e.features, "features", text(got), text(e.features));
  }
  if (!e.holes.empty()) {
    std::map<std::string, int> got;
    // Tapped holes get keys of their own, so a drilled and a tapped drilled hole count as "drilled
    // 1, drilled-tapped 1".
    for (const hostSavedFeatureS& f : doc.featureList)
      if (f.kind == "hole") ++got[f.hole + (f.tapped ? "-tapped" : "")];
    expect(got == e.holes, "holes", text(got), text(e.holes));
  }
  if (e.threads)
    expect(static_cast<int>(doc.threads.size()) == *e.threads, "threads", text(doc.threads.size()), text(*e.threads));
  if (e.material || e.faceColours) {
    const auto data = saved.partData();
    if (!data) return out.push_back("no part data"), out;
    if (e.material) expect(data->material == *e.material, "material", data->material, *e.material);
    if (e.faceColours)
      expect(static_cast<int>(data->faceAppearances.size()) == *e.faceColours, "face colours",
             text(data->faceAppearances.size()), text(*e.faceColours));
  }
  if (e.occurrences)
    expect(static_cast<int>(doc.occurrences.size()) == *e.occurrences, "occurrences", text(doc.occurrences.size()),
           text(*e.occurrences));
  if (!e.constraints.empty()) {
    std::map<std::string, int> got;
    for (const hostSavedConstraintS& c : doc.constraints) ++got[c.kind];
    expect(got == e.constraints, "constraints", text(got), text(e.constraints));
  }
  if (e.rows) {
    // The first stored row is not counted. The test for an empty table keeps the result at 0
    // instead of -1.
    const int rows = doc.tableRows.empty() ? 0 : static_cast<int>(doc.tableRows.size()) - 1;
    expect(rows == *e.rows, "table rows", text(rows), text(*e.rows));
  }
  if (e.symbols)
    expect(static_cast<int>(doc.drawing.definitions.size()) == *e.symbols, "symbols",
           text(doc.drawing.definitions.size()), text(*e.symbols));
  // Unlike the features, only the listed kinds are compared, each summed over all symbol
  // definitions; a definition without the kind adds 0.
  for (const auto& [kind, n] : e.shapes) {
    int got = 0;
    for (const auto& definition : doc.drawing.definitions) {
      const auto at = definition.counts.find(kind);
      got += at == definition.counts.end() ? 0 : at->second;
    }
    expect(got == n, "shapes of kind " + kind, text(got), text(n));
  }
  return out;
}

// What a user reads of a saved document: file, type, volume, box, features by kind, threads,
// occurrences and constraints, table rows.
inline std::string summaryOf(const std::filesystem::path& file) {
  savedDocC saved(file);
  if (!saved.ok()) return file.filename().string() + ": cannot be read: " + saved.error();
  const hostSavedDocS& doc = saved.doc();
  std::ostringstream o;
  o.precision(10);
  o << file.filename().string() << " (" << doc.type << ")";
  // Without geometry the line is left out; that is no error here.
  if (const auto g = saved.geometry())
    o << "\n  volume " << g->volume << " cm3, box (" << g->box.min.x << " " << g->box.min.y << " " << g->box.min.z
      << ")-(" << g->box.max.x << " " << g->box.max.y << " " << g->box.max.z << ") cm";
  std::map<std::string, int> features;
  for (const hostSavedFeatureS& f : doc.featureList) ++features[f.kind];
  if (!features.empty()) o << "\n  features: " << text(features);
  if (!doc.threads.empty()) o << "\n  threads: " << doc.threads.size();
  // Constraints are shown only along with occurrences, and as "none" when there are none.
  if (!doc.occurrences.empty()) {
    std::map<std::string, int> constraints;
    for (const hostSavedConstraintS& c : doc.constraints) ++constraints[c.kind];
    o << "\n  occurrences: " << doc.occurrences.size() << ", constraints: " << text(constraints);
  }
  if (!doc.tableRows.empty()) o << "\n  table rows: " << doc.tableRows.size() - 1;
  if (!doc.drawing.definitions.empty()) o << "\n  symbols: " << doc.drawing.definitions.size();
  // No newline at the end; the caller adds it.
  return o.str();
}

}  // namespace korvSamples
