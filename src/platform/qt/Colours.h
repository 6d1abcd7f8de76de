// Platform colour values (0x00BBGGRR, as the settings store them) and the
// named colours of the window's look.
#pragma once

#include <QColor>
#include <QPalette>
#include <QWidget>

#include <cmath>
#include <cstdint>

namespace kesta {

inline QColor ToQColor(int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                  static_cast<int>((v >> 16) & 0xFF));
}

inline int32_t FromQColor(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

namespace colour {
constexpr int32_t kBlack = 0x000000;
constexpr int32_t kRed = 0x0000FF;
constexpr int32_t kMaroon = 0x000080;
constexpr int32_t kNavy = 0x800000;
constexpr int32_t kLime = 0x00FF00;
constexpr int32_t kGreen = 0x008000;
constexpr int32_t kYellow = 0x00FFFF;
constexpr int32_t kCream = 0xF0FBFF;
constexpr int32_t kWindow = 6388097;      // the main window's background
constexpr int32_t kBeige = 13033185;      // the choice page's lists
constexpr int32_t kBlockHeader = 8454143; // the block header strip
constexpr int32_t kGlobalSchema = 13367294;
constexpr int32_t kSelectedSchema = 13039099;
} // namespace colour

// Background of a widget (and of the viewport of a scroll area).
inline void SetBackground(QWidget* widget, int32_t value) {
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, ToQColor(value));
    p.setColor(QPalette::Base, ToQColor(value));
    widget->setPalette(p);
    widget->setAutoFillBackground(true);
}

inline void SetTextColour(QWidget* widget, int32_t value) {
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, ToQColor(value));
    p.setColor(QPalette::Text, ToQColor(value));
    p.setColor(QPalette::ButtonText, ToQColor(value));
    widget->setPalette(p);
}

// Black or white, whichever stands out more from `background` (the contrast
// ratio of relative luminances, as accessibility guidelines measure it; the
// better of the two is never below 4.5).
inline int32_t ContrastingTextColour(int32_t background) {
    const QColor c = ToQColor(background);
    const auto linear = [](int channel) {
        const double v = channel / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const double luminance =
        0.2126 * linear(c.red()) + 0.7152 * linear(c.green()) + 0.0722 * linear(c.blue());
    const double againstBlack = (luminance + 0.05) / 0.05;
    const double againstWhite = 1.05 / (luminance + 0.05);
    return againstBlack >= againstWhite ? colour::kBlack : 0xFFFFFF;
}

// A label that shows a chosen colour: the colour as its background, its
// caption in the text colour that stands out from it.
inline void PaintColourLabel(QWidget* label, int32_t value) {
    SetBackground(label, value);
    SetTextColour(label, ContrastingTextColour(value));
}

} // namespace kesta
