// Site text for a widget: the front ends' one cleaning (engine/FrontEndTexts), taken to QString.
#pragma once

#include <QString>
#include <string_view>

#include "engine/FrontEndTexts.h"

namespace fenk {

inline QString Shown(std::u16string_view text) {
  return QString::fromStdU16String(ShownText(text));
}

inline QString Shown(const QString& text) { return Shown(text.toStdU16String()); }

}  // namespace fenk
