// Colours as the suite's settings files and dialogs hold them: TColor values
// 0x00BBGGRR (blue in the high byte), converted to and from Qt colours.
#pragma once
#include <QColor>
#include <cstdint>

namespace ui {

using TColor = uint32_t;

constexpr TColor clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000, clOlive = 0x008080,
                 clNavy = 0x800000, clPurple = 0x800080, clTeal = 0x808000, clGray = 0x808080,
                 clSilver = 0xC0C0C0, clRed = 0x0000FF, clLime = 0x00FF00, clYellow = 0x00FFFF,
                 clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00, clWhite = 0xFFFFFF,
                 clLtGray = 0xC0C0C0, clDkGray = 0x808080;
// The warning colour of an edit holding an invalid value (light red).
constexpr TColor WarningEditColor = 0xCCCCFF;

inline QColor ToQColor(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
inline TColor FromQColor(const QColor& q) {
  return static_cast<TColor>(q.red()) | (static_cast<TColor>(q.green()) << 8) |
         (static_cast<TColor>(q.blue()) << 16);
}

}  // namespace ui
