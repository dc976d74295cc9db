// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <QStringList>
#include <QStyle>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <exception>
#include <iterator>
#include <optional>

#include "resources/fir_tree_pictures.h"
#include "window/about_box.h"
#include "window/bring_forward.h"
#include "window/commands.h"
#include "window/countdown_timer.h"
#include "window/multi_line_text_box.h"
#include "window/name_search.h"
#include "window/storable_text.h"

namespace giftkeeper {
namespace {

// Places and sizes are laid out in twips, 15 to a logical pixel; none falls on half a pixel.
constexpr int Pixels(int twips) {
    return (twips + 7) / 15;
}

// A control's place and size, in twips.
struct Twips {
    int Left, Top, Width, Height;
};

QRect InPixels(const Twips& place) {
    return QRect(Pixels(place.Left), Pixels(place.Top), Pixels(place.Width), Pixels(place.Height));
}

const QColor Red(192, 0, 0);

// The window's one size, border excluded.
const QSize DesignSize(Pixels(9030), Pixels(7275));

// The faces asked for first are seldom installed on Linux; the second of each is one that
// scripts/install-deps installs and that looks alike.
QFont ComicFont(double points, bool underlined) {
    QFont font;
    font.setFamilies({QStringLiteral("Comic Sans MS"), QStringLiteral("Comic Neue")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setWeight(QFont::Normal);
    font.setUnderline(underlined);
    return font;
}

QFont CapitalsFont(double points) {
    QFont font;
    font.setFamilies({QStringLiteral("GrangeCaps"), QStringLiteral("EB Garamond 12 All SC")});
    font.setStyleHint(QFont::Serif);
    font.setPointSizeF(points);
    font.setWeight(QFont::Normal);
    return font;
}

// The pictures come decoded from the build (resources/embed_pictures.cpp): parsing the XPMs
// was the dearest single step of building the window, at every start.
QPixmap PixmapOf(const pictures::Picture& picture) {
    return QPixmap::fromImage(QImage(reinterpret_cast<const uchar*>(picture.Pixels), picture.Width,
                                     picture.Height, QImage::Format_ARGB32_Premultiplied));
}

QIcon FirTreeIcon(const QPixmap& large) {
    QIcon icon(large);
    icon.addPixmap(PixmapOf(pictures::FirTree16));
    return icon;
}

QString ToQString(const Text& text) {
    return QString::fromStdU16String(text);
}

constexpr QRgb Black = 0xFF000000;
constexpr QRgb DarkGreen = 0xFF008000;
constexpr QRgb BrightGreen = 0xFF00FF00;
// Every label stands on the fixed red, so its text keeps the classic black whatever the desktop
// theme: a dark theme's light text would leave "Name:" and "Home:", black by design, alone.
constexpr QRgb LabelText = Black;

// The rounded face, underlined or not, or the capitals of the title.
enum class LabelFace { RoundedUnderlined, Rounded, Capitals };

QFont FontOf(LabelFace face, double points) {
    if (face == LabelFace::Capitals) {
        return CapitalsFont(points);
    }
    return ComicFont(points, face == LabelFace::RoundedUnderlined);
}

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

// In tab order.
// clang-format off
constexpr LabelLayout Labels[] = {
    {.Name = "lblName", .Caption = "Name:", .Place = {500, 1000, 500, 250}, .Colour = Black,
        .Buddy = Field::Name},
    {.Name = "Label2", .Caption = "My glimmerday list", .Place = {1400, 350, 6200, 495},
        .Points = 24, .Face = LabelFace::Capitals, .Colour = DarkGreen},
    {.Name = "lblAge", .Caption = "Age:", .Place = {500, 1500, 450, 250}, .Buddy = Field::Age},
    {.Name = "lblRelation", .Caption = "Relation:", .Place = {500, 2000, 700, 250},
        .Buddy = Field::Relation},
    {.Name = "lblPhoneNumbers", .Caption = "Phone Numbers", .Place = {1750, 2375, 1215, 250}},
    {.Name = "lblHome", .Caption = "Home:", .Place = {500, 2760, 500, 285}, .Colour = Black,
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

struct PictureLayout {
    const char* Name;
    Twips Place;
};

// Both show the fir tree of the window's icon.
constexpr PictureLayout Pictures[] = {
    {.Name = "Image1", .Place = {360, 240, 480, 480}},
    {.Name = "Image2", .Place = {8160, 240, 480, 480}},
};

// The text boxes are 19 pixels high, laid out for text of 8.25 points. They keep the platform's
// face, at that size or less, so that their line fits: a desktop with larger text scales the
// whole window instead (QT_SCALE_FACTOR, Xft.dpi).
constexpr double TextBoxPoints = 8.25;
QFont TextBoxFont(const QWidget& window, int height) {
    QFont font = window.font();
    // The frame, and a pixel of margin above and below the line, as the single-line box has.
    const int room = height - 2 * window.style()->pixelMetric(QStyle::PM_DefaultFrameWidth) - 2;
    double points =
        std::min(font.pointSizeF() > 0 ? font.pointSizeF() : TextBoxPoints, TextBoxPoints);
    font.setPointSizeF(points);
    while (QFontMetrics(font).height() > room && points > 5) {
        points -= 0.25;
        font.setPointSizeF(points);
    }
    return font;
}

struct TextBoxLayout {
    const char* Name;
    Field Shows;
    Twips Place;
    const char* Holds;  // what a screen reader calls it
};

// In focus order; txtComments, the last, is the multi-line one.
// clang-format off
constexpr TextBoxLayout TextBoxes[] = {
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

// What a button's Click runs: a command on the list, or one on the window alone.
class ClickHandler {
  public:
    constexpr ClickHandler(void (*onList)(ListBrowser&)) : onList_(onList) {}
    constexpr ClickHandler(void (*onWindow)(WindowOperations&)) : onWindow_(onWindow) {}

    void operator()(ListBrowser& browser) const {
        if (onList_ != nullptr) {
            onList_(browser);
        } else {
            onWindow_(browser.Window());
        }
    }

  private:
    void (*onList_)(ListBrowser&) = nullptr;
    void (*onWindow_)(WindowOperations&) = nullptr;
};

// A button is in the rounded face, 8.25 points.
struct ButtonLayout {
    const char* Name;
    const char* Caption;
    Twips Place;
    bool Underlined = false;
    ClickHandler Click;
};

// In focus order. "&New" and "&Next" share the key N as they always have: the key moves between
// the two.
// clang-format off
constexpr ButtonLayout Buttons[] = {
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
        .Click = cmdAbout_Click},
};
// clang-format on

}  // namespace

Form1::Form1(Clock clock, QWidget* parent)
    : QWidget(parent), countdown_(std::move(clock)), browser_(*this, countdown_) {
    // One picture for the icon and both picture boxes.
    const QPixmap firTree = PixmapOf(pictures::FirTree32);
    SetUpWindow(firTree);

    // Labels and pictures stand on the red.
    QPalette onRed = palette();
    onRed.setColor(QPalette::Window, Red);
    const QList<QLabel*> labels = CreateLabels(onRed);
    CreatePictures(firTree, onRed);

    // Made in focus order, which the toolkit's tab order follows.
    CreateTextBoxes();
    TieLabelsToTextBoxes(labels);
    CreateButtons();
    txtName_->setFocus();

    CreateTimer();
}

void Form1::SetUpWindow(const QPixmap& firTree) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Personal Giftkeeper"));
    setWindowIcon(FirTreeIcon(firTree));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    move(Pixels(1695), Pixels(945));
    setFixedSize(DesignSize);
    // Every control asks the window for its screen as it is made and given a font; until the
    // window is shown, the toolkit looks that screen up by the window's place at each ask. Named
    // once here, it is the screen the toolkit would have chosen by that place.
    setScreen(QGuiApplication::screenAt(geometry().center()));

    // The red ground is painted, not put in the window's palette: the text boxes and buttons
    // then share the platform's palette as it is, and with it the style's cached looks, so
    // that seven buttons of one size are drawn once rather than seven times.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Kept by their place in Labels, for their buddies.
QList<QLabel*> Form1::CreateLabels(const QPalette& onRed) {
    QList<QLabel*> labels;
    labels.reserve(std::size(Labels));
    for (const LabelLayout& layout : Labels) {
        auto* label = new QLabel(this);
        label->setObjectName(QString::fromLatin1(layout.Name));
        // Before the caption, which the label would otherwise take in twice.
        label->setTextFormat(Qt::PlainText);
        label->setText(QString::fromLatin1(layout.Caption));
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setGeometry(InPixels(layout.Place));
        label->setFont(FontOf(layout.Face, layout.Points));
        QPalette palette = onRed;
        palette.setColor(QPalette::WindowText, QColor::fromRgb(layout.Colour));
        label->setPalette(palette);
        if (layout.IsCountdown) {
            // Its name stays its text, so that a screen reader reads the time left.
            label->setAccessibleDescription(QStringLiteral("Time left until Glimmerday"));
            Label1_ = label;
        }
        labels.append(label);
    }
    return labels;
}

void Form1::CreatePictures(const QPixmap& firTree, const QPalette& onRed) {
    for (const PictureLayout& layout : Pictures) {
        auto* image = new QLabel(this);
        image->setObjectName(QString::fromLatin1(layout.Name));
        image->setPixmap(firTree);
        image->setPalette(onRed);
        image->setAccessibleDescription(QStringLiteral("A decorated fir tree"));
        image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        image->setGeometry(InPixels(layout.Place));
    }
}

void Form1::CreateTextBoxes() {
    const QFont boxFont = TextBoxFont(*this, Pixels(285));
    for (const TextBoxLayout& layout : TextBoxes) {
        QWidget* box;
        if (layout.Shows == Field::Comments) {
            txtComments_ = new MultiLineTextBox(this);
            txtComments_->SetMaxLength(LayoutOf(Field::Comments).Width);
            txtComments_->setLineWrapMode(QPlainTextEdit::NoWrap);
            txtComments_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            txtComments_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            txtComments_->setTabChangesFocus(true);
            box = txtComments_;
        } else {
            auto* line = new QLineEdit(this);
            const int width = LayoutOf(layout.Shows).Width;
            line->setMaxLength(StorableTextValidator::BoxMaxLength(width));
            line->setValidator(new StorableTextValidator(width, line));
            textBoxes_[static_cast<int>(layout.Shows)] = line;
            box = line;
        }
        box->setObjectName(QString::fromLatin1(layout.Name));
        box->setAccessibleName(QString::fromLatin1(layout.Holds));
        box->setFont(boxFont);
        box->setGeometry(InPixels(layout.Place));
    }
    txtName_ = textBoxes_[static_cast<int>(Field::Name)];
}

void Form1::TieLabelsToTextBoxes(const QList<QLabel*>& labels) {
    for (qsizetype i = 0; i < labels.size(); ++i) {
        if (Labels[i].Buddy) {
            labels[i]->setBuddy(TextBox(*Labels[i].Buddy));
        }
    }
}

void Form1::CreateButtons() {
    for (const ButtonLayout& layout : Buttons) {
        auto* button = new QPushButton(QString::fromLatin1(layout.Caption), this);
        button->setObjectName(QString::fromLatin1(layout.Name));
        button->setGeometry(InPixels(layout.Place));
        button->setFont(ComicFont(8.25, layout.Underlined));
        connect(button, &QPushButton::clicked, this,
                [this, click = layout.Click] { Run([&] { click(browser_); }); });
        button->installEventFilter(this);
    }
}

void Form1::CreateTimer() {
    Timer1_ = new QTimer(this);
    Timer1_->setObjectName(QStringLiteral("Timer1"));
    Timer1_->setInterval(1000);
    // A coarse timer may tick up to 5% late, and every late tick leaves the count behind.
    Timer1_->setTimerType(Qt::PreciseTimer);
    connect(Timer1_, &QTimer::timeout, this,
            [this] { Run([this] { Timer1_Timer(countdown_, *this); }); });
}

QWidget* Form1::TextBox(Field field) const {
    if (field == Field::Comments) {
        return txtComments_;
    }
    return textBoxes_[static_cast<int>(field)];
}

void Form1::Load() {
    Run([this] { browser_.Load(); });
}

// The one place that catches: an exception must never unwind through Qt's event dispatch.
template <typename Handler>
void Form1::Run(Handler handler) {
    if (stopped_) {
        return;
    }
    try {
        handler();
    } catch (const std::exception& error) {
        Fail(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        Fail(tr("An unknown error stopped the program."));
    }
}

void Form1::Fail(const QString& message) {
    if (ended_) {
        return;
    }
    // Nothing may run, nor write to the list, while the user reads the message.
    Stop();
    QMessageBox::critical(this, ToQString(Text(ApplicationTitle)), message);
    End(EXIT_FAILURE);
}

void Form1::Stop() {
    stopped_ = true;
    Timer1_->stop();
}

void Form1::End(int status) {
    if (ended_) {
        return;
    }
    Stop();
    ended_ = true;
    exitStatus_ = status;
    hide();
    emit Ended(status);
}

Text Form1::FieldText(Field field) const {
    if (field == Field::Comments) {
        return txtComments_->StoredText().toStdU16String();
    }
    return textBoxes_[static_cast<int>(field)]->text().toStdU16String();
}

void Form1::SetFieldText(Field field, const Text& text) {
    if (field == Field::Comments) {
        txtComments_->SetStoredText(ToQString(text));
    } else {
        ShowStoredText(*textBoxes_[static_cast<int>(field)], ToQString(text));
    }
}

void Form1::SetCaption(const Text& caption) {
    setWindowTitle(ToQString(caption));
}

void Form1::SetCountdownText(const Text& text) {
    Label1_->setText(ToQString(text));
}

void Form1::FocusName() {
    txtName_->setFocus(Qt::OtherFocusReason);
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    // Enter on a button clicks it, as Space does; outside a dialog the toolkit leaves it unused.
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const auto modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            modifiers == Qt::NoModifier) {
            if (!key->isAutoRepeat()) {
                static_cast<QPushButton*>(watched)->animateClick();
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Form1::paintEvent(QPaintEvent* event) {
    // Rectangle by rectangle of what is to be painted, as the toolkit fills a ground: each lies
    // wholly inside the clip and takes the plain fill, where the one bounding rectangle is cut
    // against the clip span by span, at twice the cost.
    QPainter painter(this);
    for (const QRect& rect : event->region()) {
        painter.fillRect(rect, Red);
    }
}

void Form1::showEvent(QShowEvent* event) {
    FollowWaylandMaximize();
    QWidget::showEvent(event);
}

// On Wayland, the toolkit's own title bar offers maximize whatever the window's flags, and the
// compositor grants it: its next frame must then have the maximized size, or the compositor
// drops the connection and the program with it. The toolkit sizes that frame by the window's
// limits, so they are lifted as soon as maximize is asked, before the compositor's answer
// comes in; the ground is painted wherever the window reaches. Back to normal, the fixed size
// returns.
void Form1::FollowWaylandMaximize() {
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        return;
    }
    connect(windowHandle(), &QWindow::windowStateChanged, this, &Form1::LiftFixedSizeToMaximize,
            Qt::UniqueConnection);
}

void Form1::LiftFixedSizeToMaximize(Qt::WindowState asked) {
    if (asked == Qt::WindowMaximized) {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
}

void Form1::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange) {
        KeepFixedSizeUnlessMaximized();
    }
    QWidget::changeEvent(event);
}

// Only once the compositor has taken the window out of maximized: until then, every frame must
// keep the maximized size.
void Form1::KeepFixedSizeUnlessMaximized() {
    if (!isMaximized() && minimumSize() != DesignSize) {
        setFixedSize(DesignSize);
    }
}

int Form1::ShowMessageBox(const Text& text, int style, const Text& title) {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (style & 0xF0) {
        case MB_ICONQUESTION:
            icon = QMessageBox::Question;
            break;
        case MB_ICONEXCLAMATION:
            icon = QMessageBox::Warning;
            break;
        case MB_ICONINFORMATION:
            icon = QMessageBox::Information;
            break;
    }
    const bool yesNo = (style & 0x0F) == MB_YESNO;
    QString body = ToQString(text);
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox box(icon, ToQString(title), body,
                    yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    if (yesNo) {
        box.setDefaultButton(QMessageBox::Yes);
    }
    // Escape, or closing the box, answers No.
    switch (box.exec()) {
        case QMessageBox::Yes:
            return IDYES;
        case QMessageBox::No:
            return IDNO;
        default:
            return yesNo ? IDNO : IDOK;
    }
}

Text Form1::InputBox(const Text& prompt, const Text& title) {
    QInputDialog dialog(this);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(ToQString(title));
    dialog.setLabelText(ToQString(prompt));
    if (dialog.exec() != QDialog::Accepted) {
        return Text();
    }
    // On one line and composed, as the boxes keep what enters them, so that a name is found
    // however it was pasted and its accents typed.
    return SingleLineText(dialog.textValue().normalized(QString::NormalizationForm_C))
        .toStdU16String();
}

void Form1::Beep() {
    QApplication::beep();
}

void Form1::SetTimerEnabled(bool enabled) {
    if (enabled && !stopped_) {
        Timer1_->start();
    } else {
        Timer1_->stop();
    }
}

void Form1::EndProgram() {
    End(EXIT_SUCCESS);
}

void Form1::AnswerLaterStarts(const std::string& listKey) {
    const QString socketPath = BringForwardSocketPath(listKey);
    if (!socketPath.isEmpty()) {
        new ForwardRequests(
            socketPath, [this](const QByteArray& token) { ComeForward(token); }, this);
    }
}

bool Form1::BringForwardOtherWindow(const std::string& listKey) {
    const QString socketPath = BringForwardSocketPath(listKey);
    return !socketPath.isEmpty() && AskToComeForward(socketPath);
}

void Form1::ComeForward(const QByteArray& activationToken) {
    if (!activationToken.isEmpty()) {
        // Taken by the toolkit at the next activation, under Wayland.
        qputenv("XDG_ACTIVATION_TOKEN", activationToken);
    }
    // A box open on the window is what the user must answer first: it comes forward with it.
    QWidget* box = QApplication::activeModalWidget();
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    raise();
    activateWindow();
    if (box != nullptr && box != this) {
        box->raise();
        box->activateWindow();
    }
}

void Form1::closeEvent(QCloseEvent* event) {
    // Closing by the frame asks nothing and saves nothing.
    End(EXIT_SUCCESS);
    event->accept();
}

}  // namespace giftkeeper
