// SPDX-License-Identifier: GPL-3.0-or-later
// What Form1 is made of, apart from what it does: the place and size of every control in twips,
// its caption, its face and colour, in tables read in the order the window makes its controls;
// the window's one size and its red ground; the faces of the labels, buttons and text boxes.
// Form1 (main_window.cpp) builds itself from these tables.
#pragma once

#include <QFont>
#include <QRect>
#include <QRgb>
#include <QSize>

#include <optional>
#include <span>

#include "list/person_record.h"

class QWidget;

namespace giftkeeper {

class ListBrowser;

namespace form1_layout {

// Places and sizes are laid out in twips, 15 to a logical pixel; none falls on half a pixel.
constexpr int Pixels(int twips) {
    return (twips + 7) / 15;
}

// A control's place and size, in twips.
struct Twips {
    int Left, Top, Width, Height;
};

constexpr QRect InPixels(const Twips& place) {
    return QRect(Pixels(place.Left), Pixels(place.Top), Pixels(place.Width), Pixels(place.Height));
}

// The window's one size, border excluded.
inline constexpr QSize DesignSize(Pixels(9030), Pixels(7275));

// The ground of the window, which the labels and pictures stand on.
inline constexpr QRgb Red = 0xFFC00000;

// The rounded face, underlined or not, or the capitals of the title.
enum class LabelFace { RoundedUnderlined, Rounded, Capitals };

// Every label stands on the fixed red, so its text keeps the classic black whatever the desktop
// theme: a dark theme's light text would leave "Name:" and "Home:", black by design, alone.
inline constexpr QRgb LabelText = 0xFF000000;

// A label is in the rounded face, 8.25 points, underlined, in the labels' colour, unless its
// row says otherwise.
struct LabelLayout {
    const char* Name;
    const char* Caption;
    Twips Place;
    double Points = 8.25;
    LabelFace Face = LabelFace::RoundedUnderlined;
    QRgb Colour = LabelText;
    std::optional<Field> Buddy = std::nullopt;  // the box it names, for screen readers
    bool IsCountdown = false;                   // the one label whose text the logic sets
};

struct PictureLayout {
    const char* Name;
    Twips Place;
};

struct TextBoxLayout {
    const char* Name;
    Field Shows;
    Twips Place;
    const char* Holds;  // what a screen reader calls it
};

// A button is in the rounded face, 8.25 points. Its Click runs a command on the list, or, as
// About's does, one on the window alone through the browser's window.
struct ButtonLayout {
    const char* Name;
    const char* Caption;
    Twips Place;
    bool Underlined = false;
    void (*Click)(ListBrowser& browser) = nullptr;
};

// In tab order.
extern const std::span<const LabelLayout> Labels;
// Both show the fir tree of the window's icon.
extern const std::span<const PictureLayout> Pictures;
// In focus order; txtComments, the last, is the multi-line one.
extern const std::span<const TextBoxLayout> TextBoxes;
// In focus order.
extern const std::span<const ButtonLayout> Buttons;

QFont LabelFont(const LabelLayout& label);
QFont ButtonFont(const ButtonLayout& button);
// The face of every text box of `window`, as its style and platform font allow.
QFont TextBoxFont(const QWidget& window);

}  // namespace form1_layout
}  // namespace giftkeeper
