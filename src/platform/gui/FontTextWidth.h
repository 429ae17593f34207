#pragma once

#include <QFont>
#include <QFontMetrics>

#include "platform/PathShortening.h"

namespace m2l {

// Measures a path (the operating system's bytes) as a widget draws it in the
// given font.
class FontTextWidth : public TextWidthMeasure {
 public:
  explicit FontTextWidth(const QFont& font) : metrics_(font) {}
  int Width(std::string_view text) const override;

 private:
  QFontMetrics metrics_;
};

}  // namespace m2l
