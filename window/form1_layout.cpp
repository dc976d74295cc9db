// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/form1_layout.h"

#include <QFontMetrics>
#include <QStringList>
#include <QStyle>
#include <QWidget>

#include <algorithm>

#include "core/about_box.h"
#include "core/commands.h"
#include "core/list_browser.h"
#include "core/name_search.h"

namespace giftkeeper::form1_layout {
namespace {

// Holds the form's design as constant tables of labels, pictures, text boxes and buttons, offered
// to the window as four spans, and makes the font that belongs to a row. Places stay in twips
// here, and no widget is made. A button's row also carries the function its click runs, so the row
// alone ties a caption to a command. Label and button fonts follow from the row and a constant,
// while the text boxes' font is measured against the window's style each time it is asked for.
constexpr QRgb DarkGreen = 0xFF008000;
// A QRgb is written alpha, red, green, blue: the leading FF makes the colour opaque, and the green
// part is full here, against about half in the one above.
constexpr QRgb BrightGreen = 0xFF00FF00;

// clang-format off
constexpr LabelLayout LabelRows[] = {
    {.Name = "lblName", .Caption = "Name:", .Place = {500, 1000, 500, 250}, .Buddy = Field::Name},
    {.Name = "Label2", .Caption = "My glimmerday list", .Place = {1400, 350, 6200, 495},
        .Points = 24, .Face = LabelFace::Capitals, .Colour = DarkGreen},
    {.Name = "lblAge", .Caption = "Age:", .Place = {500, 1500, 450, 250}, .Buddy = Field::Age},
    {.Name = "lblRelation", .Caption = "Relation:", .Place = {500, 2000, 700, 250},
        .Buddy = Field::Relation},
    {.Name = "lblPhoneNumbers", .Caption = "Phone Numbers", .Place = {1750, 2375, 1215, 250}},
    {.Name = "lblHome", .Caption = "Home:", .Place = {500, 2760, 500, 285},
        .Buddy = Field::HomePhone},
    {.Name = "lblWork", .Caption = "Work:", .Place = {500, 3200, 500, 285},
        .Buddy = Field::WorkPhone},
    {.Name = "lblEmail", .Caption = "E-Mail:", .Place = {500, 3700, 550, 285},
        .Buddy = Field::EMail},
    {.Name = "lblSizes", .Caption = "Sizes", .Place = {6000, 900, 700, 400}, .Points = 12,
        .Colour = BrightGreen},
    {.Name = "lblShirt", .Caption = "Shirt:", .Place = {3960, 1500, 615, 315},
        .Buddy = Field::Shirt},
    {.Name = "lblPants", .Caption = "Pants:", .Place = {3960, 2040, 495, 255},
        .Buddy = Field::PantsWaist},
    {.Name = "lblW", .Caption = "W", .Place = {4800, 1800, 375, 255}, .Points = 9.75,
        .Buddy = Field::PantsWaist},
    {.Name = "lblL", .Caption = "L", .Place = {5640, 1800, 255, 255}, .Points = 9.75,
        .Buddy = Field::PantsLength},
    {.Name = "lblShoes", .Caption = "Shoes:", .Place = {3960, 2640, 615, 255},
        .Buddy = Field::Shoes},
    {.Name = "lblRing", .Caption = "Ring:", .Place = {3960, 3240, 495, 255}, .Buddy = Field::Ring},
    {.Name = "lblCoat", .Caption = "Coat:", .Place = {3960, 3720, 495, 255}, .Buddy = Field::Coat},
    {.Name = "lblHat", .Caption = "Hat:", .Place = {5400, 2640, 375, 255}, .Buddy = Field::Hat},
    {.Name = "lblComments", .Caption = "Comments:", .Place = {480, 4200, 855, 255},
        .Buddy = Field::Comments},
    {.Name = "Label1", .Caption = "", .Place = {720, 5880, 7095, 375}, .Points = 15.75,
        .Face = LabelFace::Rounded, .IsCountdown = true},
    {.Name = "Label3", .Caption = "Till Glimmerday", .Place = {3120, 6240, 3615, 375},
        .Points = 15.75, .Face = LabelFace::Rounded},
};
// clang-format on

constexpr PictureLayout PictureRows[] = {
    {.Name = "Image1", .Place = {360, 240, 480, 480}},
    {.Name = "Image2", .Place = {8160, 240, 480, 480}},
};

// clang-format off
constexpr TextBoxLayout TextBoxRows[] = {
    {.Name = "txtName", .Shows = Field::Name, .Place = {1500, 1000, 2000, 285}, .Holds = "Name"},
    {.Name = "txtAge", .Shows = Field::Age, .Place = {1500, 1500, 400, 285}, .Holds = "Age"},
    {.Name = "txtRelation", .Shows = Field::Relation, .Place = {1500, 2000, 2000, 285},
        .Holds = "Relation"},
    {.Name = "txtHome", .Shows = Field::HomePhone, .Place = {1500, 2760, 2000, 285},
        .Holds = "Home phone"},
    {.Name = "txtWork", .Shows = Field::WorkPhone, .Place = {1500, 3200, 2000, 285},
        .Holds = "Work phone"},
    {.Name = "txtEmail", .Shows = Field::EMail, .Place = {1500, 3700, 2000, 285},
        .Holds = "E-Mail"},
    {.Name = "txtShirt", .Shows = Field::Shirt, .Place = {4680, 1440, 1575, 285},
        .Holds = "Shirt"},
    {.Name = "txtW", .Shows = Field::PantsWaist, .Place = {4680, 2040, 495, 285},
        .Holds = "Pants waist"},
    {.Name = "txtL", .Shows = Field::PantsLength, .Place = {5400, 2040, 495, 285},
        .Holds = "Pants length"},
    {.Name = "txtShoes", .Shows = Field::Shoes, .Place = {4680, 2640, 615, 285}, .Holds = "Shoes"},
    {.Name = "txtRing", .Shows = Field::Ring, .Place = {4680, 3240, 615, 285}, .Holds = "Ring"},
    {.Name = "txtCoat", .Shows = Field::Coat, .Place = {4680, 3720, 1575, 285}, .Holds = "Coat"},
    {.Name = "txtHat", .Shows = Field::Hat, .Place = {5880, 2640, 615, 285}, .Holds = "Hat"},
    {.Name = "txtComments", .Shows = Field::Comments, .Place = {1440, 4200, 5295, 1695},
        .Holds = "Comments"},
};
// clang-format on

// "&New" and "&Next" share the key N as they always have: the key moves between the two.
// clang-format off
constexpr ButtonLayout ButtonRows[] = {
    {.Name = "cmdNew", .Caption = "&New", .Place = {7440, 1320, 1215, 495}, .Click = cmdNew_Click},
    {.Name = "cmdNext", .Caption = "&Next", .Place = {7440, 1920, 1215, 495},
        .Click = cmdNext_Click},
    {.Name = "cmdPrevious", .Caption = "&Previous", .Place = {7440, 2520, 1215, 495},
        .Click = cmdPrevious_Click},
    {.Name = "cmdSearch", .Caption = "&Search", .Place = {7440, 3600, 1215, 495},
        .Click = cmdSearch_Click},
    {.Name = "cmdDelete", .Caption = "&Delete", .Place = {7440, 4320, 1215, 495},
        .Click = cmdDelete_Click},
    {.Name = "cmdExit", .Caption = "&Exit", .Place = {7440, 5040, 1215, 495},
        .Click = cmdExit_Click},
    {.Name = "cmdAbout", .Caption = "About", .Place = {1800, 6720, 4695, 375}, .Underlined = true,
        .Click = [](ListBrowser& browser) { cmdAbout_Click(browser.Window()); }},
};
// clang-format on

// The faces asked for first are seldom installed on Linux; the second of each is one that
// scripts/install-deps installs and that looks alike.
QFont ComicFont(double points, bool underlined) {
    // The families are tried in order, and the style hint counts only when neither is found.
    QFont font;
    font.setFamilies({QStringLiteral("Comic Sans MS"), QStringLiteral("Comic Neue")});
    font.setStyleHint(QFont::SansSerif);
    // The fractional setter matters: rows ask for 9.75 and 15.75 points, which the whole-number
    // one would cut to 9 and 15.
    font.setPointSizeF(points);
    font.setWeight(QFont::Normal);
    font.setUnderline(underlined);
    return font;
}

// Built like ComicFont, but falling back on a serif face and without an underline, since LabelFace
// has no underlined capitals.
QFont CapitalsFont(double points) {
    QFont font;
    font.setFamilies({QStringLiteral("GrangeCaps"), QStringLiteral("EB Garamond 12 All SC")});
    font.setStyleHint(QFont::Serif);
    font.setPointSizeF(points);
    font.setWeight(QFont::Normal);
    return font;
}

// A button's row has no size of its own, so this sets the text of every button. The lowest,
// cmdAbout, is 25 pixels high ((375 + 7) / 15), and larger text would have to fit that too.
constexpr double ButtonPoints = 8.25;

// The text boxes are 19 pixels high, laid out for text of 8.25 points.
constexpr int TextBoxHeight = Pixels(285);
// Both the upper limit for the text boxes and the size used when the window's font has none in
// points.
constexpr double TextBoxPoints = 8.25;

}  // namespace

// The spans own nothing: they view the tables above, which last as long as the program. A const at
// namespace scope is private to its file unless it was first declared extern, so the header's
// declarations are what let the window link to these.
const std::span<const LabelLayout> Labels = LabelRows;
const std::span<const PictureLayout> Pictures = PictureRows;
const std::span<const TextBoxLayout> TextBoxes = TextBoxRows;
const std::span<const ButtonLayout> Buttons = ButtonRows;

// The face picks the family and the underline, and Points the size; the colour is no part of a
// font and is left to the caller. So Label2 gets capitals at 24 points, Label1 plain rounded text
// at 15.75, and lblName, which sets neither, underlined rounded text at 8.25.
QFont LabelFont(const LabelLayout& label) {
    if (label.Face == LabelFace::Capitals) {
        return CapitalsFont(label.Points);
    }
    // Whatever is not Capitals ends here, so a face added to LabelFace would come out rounded and
    // without a line until it has a case of its own.
    return ComicFont(label.Points, label.Face == LabelFace::RoundedUnderlined);
}

// Only the underline varies between rows: cmdAbout asks for it, and the others keep the default of
// none.
QFont ButtonFont(const ButtonLayout& button) {
    return ComicFont(ButtonPoints, button.Underlined);
}

// The boxes keep the platform's face, at their size or less, so that their line fits: a desktop
// with larger text scales the whole window instead (QT_SCALE_FACTOR, Xft.dpi).
QFont TextBoxFont(const QWidget& window) {
    // Starting from the window's own font keeps its family and weight; only the size is changed
    // below.
    QFont font = window.font();
    // The frame, and a pixel of margin above and below the line, as the single-line box has.
    const int room =
        TextBoxHeight - 2 * window.style()->pixelMetric(QStyle::PM_DefaultFrameWidth) - 2;
    // Qt gives -1 for a font sized in pixels, so a size not above zero gives way to TextBoxPoints.
    // A desktop font of 11 points comes down to 8.25, and one of 7 stays at 7.
    double points =
        std::min(font.pointSizeF() > 0 ? font.pointSizeF() : TextBoxPoints, TextBoxPoints);
    font.setPointSizeF(points);
    while (QFontMetrics(font).height() > room && points > 5) {
        points -= 0.25;
        font.setPointSizeF(points);
    }
    return font;
}

}  // namespace giftkeeper::form1_layout
