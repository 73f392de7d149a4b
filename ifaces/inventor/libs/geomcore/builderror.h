#pragma once
// The error a builder or tool raises for what the user must mend (a sketch that cannot be made, a
// thread table not configured, a member without drillings); it carries the text the user sees.
#include <stdexcept>

#include "KorvCore/loader/mzstring.h"

class errorC : public std::runtime_error {
 public:
  explicit errorC(const mzComStringC& text) : std::runtime_error(text.toStdString()), m_text(text) {}
  const mzComStringC& text() const noexcept { return m_text; }

 private:
  mzComStringC m_text;
};
