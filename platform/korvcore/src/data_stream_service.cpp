// The data-stream service: typed items appended to a byte buffer and read back in order.
#include "korvcore/data_stream_service.h"

#include "value_model.h"

using namespace korv::values;

namespace {

// Appends one item: a tag byte for the kind, then the payload that `body` encodes. The status is
// not consulted first, so items can still be added after a read has failed.
template <class F>
int32_t write(mzDataStreamH h, Item kind, F&& body) {
  return guarded([&] {
    if (!h) return 1;
    std::vector<uint8_t> item;  // encoded apart, so a failed value leaves no partial item
    StreamWriter w(item);
    w.item(kind);
    if (!body(w)) {
      // The first problem sticks: a status set by an earlier failure is not overwritten.
      if (h->status == mzDS_GOOD) h->status = mzDS_NOT_STORABLE;
      return 1;
    }
    // The item goes to the end of the buffer and the read position stays put, so writes and reads
    // can be interleaved on one stream.
    h->data.insert(h->data.end(), item.begin(), item.end());
    return 0;
  });
}

// Reads one item of `kind`; `body` decodes its payload and commits it only when it returns true.
template <class F>
int32_t read(mzDataStreamH h, Item kind, F&& body) {
  return guarded([&] {
    // Any status but good blocks further reads. Going on after a failure takes a derived stream
    // (position 6), which starts with a good status.
    if (!h || h->status != mzDS_GOOD) return 1;
    // The reader advances its own position; h->pos follows only after the whole item has been
    // decoded.
    StreamReader r(h->data, h->pos);
    if (r.atEnd()) {
      h->status = mzDS_PAST_END;
      return 1;
    }
    uint8_t tag = 0;
    r.pod(tag);
    // Reading a double where an int was written ends here: the position still points at the int's
    // tag and the caller's value is untouched, but the stream now refuses reads.
    if (tag != uint8_t(kind)) {
      h->status = mzDS_WRONG_KIND;
      return 1;
    }
    if (!body(r)) {
      h->status = mzDS_PAST_END;  // the item is cut short
      return 1;
    }
    h->pos = r.pos();
    return 0;
  });
}

template <class T>
int32_t writePod(mzDataStreamH h, Item kind, const T* value) {
  if (!value) return 1;
  return write(h, kind, [&](StreamWriter& w) {
    w.pod(*value);
    return true;
  });
}

template <class T>
int32_t readPod(mzDataStreamH h, Item kind, T* value) {
  // A null destination is turned away before the stream is touched, so it costs neither position
  // nor status.
  if (!value) return 1;
  return read(h, kind, [&](StreamReader& r) {
    // Decoded into a local first, so a payload that is cut short leaves the caller's value as it
    // was.
    T v{};
    if (!r.pod(v)) return false;
    *value = v;
    return true;
  });
}

// A null handle still fills *out with `whenNull`, although the call returns 1; callers that look
// only at the byte get a usable answer.
int32_t query(mzDataStreamH h, uint8_t* out, uint8_t whenNull, uint8_t (*answer)(const mzDataStreamObjS&)) {
  if (!out) return 1;
  *out = h ? answer(*h) : whenNull;
  return h ? 0 : 1;
}

int32_t serviceQuery(const mzEngineIIDS*, void**) { return 1; }
int32_t serviceCount() { return 1; }

// Positions are fixed by the order of the entries: readers and writers of each kind stand in
// pairs, the writer first.
const mzDataStreamServiceS kService = {
    serviceQuery,
    serviceCount,
    serviceCount,
    // 3: create empty
    [](mzDataStreamH* out) {
      return guarded([&] {
        if (!out) return 1;
        *out = new mzDataStreamObjS{};
        return 0;
      });
    },
    // 4: copy (items, read position and status)
    [](mzDataStreamH source, mzDataStreamH* out) {
      return guarded([&] {
        // A null source gives a new, empty stream.
        if (!out) return 1;
        *out = source ? new mzDataStreamObjS{*source} : new mzDataStreamObjS{};
        return 0;
      });
    },
    // 5: release
    [](mzDataStreamH* h) -> int32_t {
      if (!h) return 1;
      delete *h;
      *h = nullptr;
      return 0;
    },
    // 6: derived stream: the same items, read from the start
    [](mzDataStreamH h, mzDataStreamH* out) {
      return guarded([&] {
        // The items are copied, so the two streams are independent afterwards, and the source's
        // position and status do not carry over.
        if (!h || !out) return 1;
        *out = new mzDataStreamObjS{h->data, 0, mzDS_GOOD};
        return 0;
      });
    },
    // 7, 8: strings
    [](mzDataStreamH h, mzStringHandle value) {
      return write(h, Item::String, [&](StreamWriter& w) {
        w.text(readText(value));
        return true;
      });
    },
    [](mzDataStreamH h, mzStringHandle value) {
      if (!value) return 1;
      return read(h, Item::String, [&](StreamReader& r) {
        std::u16string s;
        // The text is decoded completely before it is written to the caller's handle; a failure of
        // either step fails the read and leaves the position unmoved.
        return r.text(s) && writeText(&value, s);
      });
    },
    // 9, 10: variants
    [](mzDataStreamH h, mzVariantH value) {
      // A null handle is stored as a default value. When the encoder refuses a value, write()
      // drops the partial item and records the stream as not storable.
      return write(h, Item::Variant, [&](StreamWriter& w) { return w.value(value ? value->value : Value{}); });
    },
    [](mzDataStreamH h, mzVariantH value) {
      if (!value) return 1;
      return read(h, Item::Variant, [&](StreamReader& r) {
        Value v;
        if (!r.value(v)) return false;
        // The variant's old value is replaced only after the new one has been decoded in full.
        value->value = std::move(v);
        return true;
      });
    },
    // 11, 12: byte blocks
    [](mzDataStreamH h, mzBinaryH value) {
      return write(h, Item::Binary, [&](StreamWriter& w) {
        // A null block is stored as an empty one, so the reader still finds an item of this kind.
        w.bytes(value ? value->bytes : std::vector<uint8_t>{});
        return true;
      });
    },
    [](mzDataStreamH h, mzBinaryH value) {
      if (!value) return 1;
      return read(h, Item::Binary, [&](StreamReader& r) {
        std::vector<uint8_t> b;
        if (!r.bytes(b)) return false;
        value->bytes = std::move(b);
        return true;
      });
    },
    // 13..22: fixed-size values
    [](mzDataStreamH h, const bool* value) {
      if (!value) return 1;
      // A bool travels as one byte holding 0 or 1, whatever the size of bool in memory; when read,
      // any non-zero byte counts as true.
      const uint8_t b = *value ? 1 : 0;
      return writePod(h, Item::Bool, &b);
    },
    [](mzDataStreamH h, bool* value) {
      if (!value) return 1;
      uint8_t b = 0;
      const int32_t rc = readPod(h, Item::Bool, &b);
      if (rc == 0) *value = b != 0;
      return rc;
    },
    [](mzDataStreamH h, const int32_t* value) { return writePod(h, Item::Int, value); },
    [](mzDataStreamH h, int32_t* value) { return readPod(h, Item::Int, value); },
    [](mzDataStreamH h, const uint32_t* value) { return writePod(h, Item::UInt, value); },
    [](mzDataStreamH h, uint32_t* value) { return readPod(h, Item::UInt, value); },
    [](mzDataStreamH h, const int64_t* value) { return writePod(h, Item::Int64, value); },
    [](mzDataStreamH h, int64_t* value) { return readPod(h, Item::Int64, value); },
    [](mzDataStreamH h, const double* value) { return writePod(h, Item::Double, value); },
    [](mzDataStreamH h, double* value) { return readPod(h, Item::Double, value); },
    // 23..25: status bytes
    [](mzDataStreamH h, uint8_t* out) {
      return query(h, out, mzDS_NO_STREAM, [](const mzDataStreamObjS& s) -> uint8_t { return s.status; });
    },
    [](mzDataStreamH h, uint8_t* out) {
      // Only the position matters here, not the status: a new stream is at its end (0 >= 0), and
      // stops being so once an item is written.
      return query(h, out, 1, [](const mzDataStreamObjS& s) -> uint8_t { return s.pos >= s.data.size(); });
    },
    [](mzDataStreamH h, uint8_t* out) {
      // Looks at the whole buffer, not at what is left to read: a stream read to its end is at its
      // end but not empty.
      return query(h, out, 1, [](const mzDataStreamObjS& s) -> uint8_t { return s.data.empty(); });
    },
};

}  // namespace

KORV_ENGINE_EXPORT void getDataStreamService(const mzDataStreamServiceS** out) {
  if (out) *out = &kService;
}
