// The progress factory "progress.factory": progress bars and marquees of long operations.
//
// Factory members: "CreateProgress"(minimum, maximum, value, cancellable) gives a progress bar,
// "CreateMarquee"() a marquee (a bar without a known end). Members of both:
//   - "SetRange"(value): the bar's current value; "SetRange"(minimum, maximum): its range;
//   - "SetText"(text): the text shown beside the bar;
//   - properties "Minimum", "Maximum", "Value", "Text", "Marquee" (a boolean) and "Requests": every
//     request the object received, as texts ("CreateProgress 0 100 0 1", "SetRange 50",
//     "SetRange 0 200", "SetText Loading"), for tests and diagnostics.
// When standard error is a terminal, every request redraws the bar on one line there
// ("[#####     ]  50% text", or a moving block for a marquee); otherwise nothing is drawn.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "engine_calls.h"
#include "engine_core.h"
#include "engine_registry.h"
#include "service_support.h"

namespace korv::engine {
namespace {

using values::ArrayValue;
using values::ObjectRef;
using values::Value;

constexpr const char* kClassName = "progress.factory";

std::u16string numberText(double d) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", d);
  return services::fromUtf8(buffer);
}

class ProgressC final : public DispatchObjectC {
 public:
  ProgressC(bool marquee, double minimum, double maximum, double value, std::u16string created)
      : m_marquee(marquee), m_minimum(minimum), m_maximum(maximum), m_value(value) {
    m_requests.push_back(std::move(created));
    draw();
  }

 protected:
  const char16_t* className() const override { return u"progress"; }

  uint32_t call(CallS& c) override {
    std::lock_guard<std::mutex> guard(m_lock);
    if (c.is(u"SetRange", 1, 1) || c.is(u"SetRange", 1, 2)) {
      std::vector<double> numbers;
      for (const Value& v : c.arguments->items) {
        const std::optional<double> d = values::toDouble(v);
        if (!d || !std::isfinite(*d)) return c.fail(u"SetRange", u"type mismatch");
        numbers.push_back(*d);
      }
      std::u16string request = u"SetRange";
      for (double d : numbers) request += u" " + numberText(d);
      m_requests.push_back(request);
      if (numbers.size() == 1) {
        m_value = numbers[0];
      } else {
        m_minimum = numbers[0];
        m_maximum = numbers[1];
      }
      draw();
      return c.answer(Value{int32_t(1)});
    }
    if (c.is(u"SetText", 1, 1)) {
      const std::optional<std::u16string> text = stringArgument(c.arguments, 0);
      if (!text) return c.fail(u"SetText", u"type mismatch");
      m_text = *text;
      m_requests.push_back(u"SetText " + *text);
      draw();
      return c.answer(Value{int32_t(1)});
    }
    if (c.is(u"Minimum", 2, 0)) return c.answer(Value{m_minimum});
    if (c.is(u"Maximum", 2, 0)) return c.answer(Value{m_maximum});
    if (c.is(u"Value", 2, 0)) return c.answer(Value{m_value});
    if (c.is(u"Text", 2, 0)) return c.answer(Value{m_text});
    if (c.is(u"Marquee", 2, 0)) return c.answer(Value{m_marquee});
    if (c.is(u"Requests", 2, 0)) {
      ArrayValue out;
      for (const std::u16string& r : m_requests) out.items.push_back(Value{r});
      return c.answer(Value{std::move(out)});
    }
    return notMember(c);
  }

 private:
  void draw() {
    if (!::isatty(2)) return;
    constexpr int kWidth = 30;
    std::string bar(kWidth, ' ');
    std::string share = "    ";
    if (m_marquee) {
      const int at = int(m_requests.size() % kWidth);
      for (int i = 0; i < 4; ++i) bar[size_t((at + i) % kWidth)] = '#';
    } else {
      const double span = m_maximum - m_minimum;
      double fraction = span > 0 ? (m_value - m_minimum) / span : 0;
      fraction = fraction < 0 ? 0 : fraction > 1 ? 1 : fraction;
      for (int i = 0; i < int(fraction * kWidth); ++i) bar[size_t(i)] = '#';
      char percent[8];
      std::snprintf(percent, sizeof percent, "%3d%%", int(fraction * 100));
      share = percent;
    }
    std::fprintf(stderr, "\r[%s] %s %s\033[K", bar.c_str(), share.c_str(), services::toUtf8(m_text).c_str());
    std::fflush(stderr);
  }

  std::mutex m_lock;
  const bool m_marquee;
  double m_minimum, m_maximum, m_value;
  std::u16string m_text;
  std::vector<std::u16string> m_requests;
};

class ProgressFactoryC final : public DispatchObjectC {
 public:
  ProgressFactoryC() : m_life(kClassName) {}

 protected:
  const char16_t* className() const override { return u"progress.factory"; }
  uint32_t call(CallS& c) override {
    if (c.is(u"CreateMarquee", 1, 0)) return made(c, new ProgressC(true, 0, 0, 0, u"CreateMarquee"));
    if (!c.is(u"CreateProgress", 1, 4)) return notMember(c);
    double numbers[4];
    for (size_t i = 0; i < 4; ++i) {
      const std::optional<double> d = values::toDouble(c.arguments->items[i]);
      if (!d || !std::isfinite(*d)) return c.fail(u"CreateProgress", u"type mismatch");
      numbers[i] = *d;
    }
    std::u16string request = u"CreateProgress";
    for (double d : numbers) request += u" " + numberText(d);
    return made(c, new ProgressC(false, numbers[0], numbers[1], numbers[2], request));
  }

 private:
  static uint32_t made(CallS& c, DispatchObjectC* object) {
    ObjectRef ref(object);
    object->release();
    return c.answer(Value{ref});
  }
  ComponentLifeC m_life;
};

const ComponentRegistrationC kRegistration(kClassName, []() -> mzEngineUnknownI* {
  if (mzEngineUnknownI* scripted = createScriptable(nameId(kClassName))) return scripted;
  if (componentHidden(nameId(kClassName))) return nullptr;
  return new ProgressFactoryC();
});

}  // namespace
}  // namespace korv::engine
