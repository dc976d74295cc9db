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
#include <cstring>
#include <exception>
#include <iterator>
#include <optional>

#include "resources/fir_tree_pictures.h"
#include "window/about_box.h"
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

QRect Place(int left, int top, int width, int height) {
    return QRect(Pixels(left), Pixels(top), Pixels(width), Pixels(height));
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

struct LabelLayout {
    const char* Name;
    const char* Caption;
    int Left, Top, Width, Height;
    double Points;
    bool Underlined;
    QRgb Colour;                 // 0: the labels' own colour, LabelText
    std::optional<Field> Buddy;  // the box it names, for screen readers
};

constexpr QRgb Black = 0xFF000000;
constexpr QRgb DarkGreen = 0xFF008000;
constexpr QRgb BrightGreen = 0xFF00FF00;
// Every label stands on the fixed red, so its text keeps the classic black whatever the desktop
// theme: a dark theme's light text would leave "Name:" and "Home:", black by design, alone.
constexpr QRgb LabelText = Black;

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

// In tab order. All are in the rounded face but this one, in the capitals face.
constexpr const char* CapitalsLabel = "Label2";
constexpr LabelLayout Labels[] = {
    {"lblName", "Name:", 500, 1000, 500, 250, 8.25, true, Black, Field::Name},
    {"Label2", "My glimmerday list", 1400, 350, 6200, 495, 24, false, DarkGreen, std::nullopt},
    {"lblAge", "Age:", 500, 1500, 450, 250, 8.25, true, 0, Field::Age},
    {"lblRelation", "Relation:", 500, 2000, 700, 250, 8.25, true, 0, Field::Relation},
    {"lblPhoneNumbers", "Phone Numbers", 1750, 2375, 1215, 250, 8.25, true, 0, std::nullopt},
    {"lblHome", "Home:", 500, 2760, 500, 285, 8.25, true, Black, Field::HomePhone},
    {"lblWork", "Work:", 500, 3200, 500, 285, 8.25, true, 0, Field::WorkPhone},
    {"lblEmail", "E-Mail:", 500, 3700, 550, 285, 8.25, true, 0, Field::EMail},
    {"lblSizes", "Sizes", 6000, 900, 700, 400, 12, true, BrightGreen, std::nullopt},
    {"lblShirt", "Shirt:", 3960, 1500, 615, 315, 8.25, true, 0, Field::Shirt},
    {"lblPants", "Pants:", 3960, 2040, 495, 255, 8.25, true, 0, Field::PantsWaist},
    {"lblW", "W", 4800, 1800, 375, 255, 9.75, true, 0, Field::PantsWaist},
    {"lblL", "L", 5640, 1800, 255, 255, 9.75, true, 0, Field::PantsLength},
    {"lblShoes", "Shoes:", 3960, 2640, 615, 255, 8.25, true, 0, Field::Shoes},
    {"lblRing", "Ring:", 3960, 3240, 495, 255, 8.25, true, 0, Field::Ring},
    {"lblCoat", "Coat:", 3960, 3720, 495, 255, 8.25, true, 0, Field::Coat},
    {"lblHat", "Hat:", 5400, 2640, 375, 255, 8.25, true, 0, Field::Hat},
    {"lblComments", "Comments:", 480, 4200, 855, 255, 8.25, true, 0, Field::Comments},
    {"Label1", "", 720, 5880, 7095, 375, 15.75, false, 0, std::nullopt},
    {"Label3", "Till Glimmerday", 3120, 6240, 3615, 375, 15.75, false, 0, std::nullopt},
};

struct TextBoxLayout {
    const char* Name;
    Field Shows;
    int Left, Top, Width, Height;
    const char* Holds;  // what a screen reader calls it
};

// In focus order; txtComments, the last, is the multi-line one.
constexpr TextBoxLayout TextBoxes[] = {
    {"txtName", Field::Name, 1500, 1000, 2000, 285, "Name"},
    {"txtAge", Field::Age, 1500, 1500, 400, 285, "Age"},
    {"txtRelation", Field::Relation, 1500, 2000, 2000, 285, "Relation"},
    {"txtHome", Field::HomePhone, 1500, 2760, 2000, 285, "Home phone"},
    {"txtWork", Field::WorkPhone, 1500, 3200, 2000, 285, "Work phone"},
    {"txtEmail", Field::EMail, 1500, 3700, 2000, 285, "E-Mail"},
    {"txtShirt", Field::Shirt, 4680, 1440, 1575, 285, "Shirt"},
    {"txtW", Field::PantsWaist, 4680, 2040, 495, 285, "Pants waist"},
    {"txtL", Field::PantsLength, 5400, 2040, 495, 285, "Pants length"},
    {"txtShoes", Field::Shoes, 4680, 2640, 615, 285, "Shoes"},
    {"txtRing", Field::Ring, 4680, 3240, 615, 285, "Ring"},
    {"txtCoat", Field::Coat, 4680, 3720, 1575, 285, "Coat"},
    {"txtHat", Field::Hat, 5880, 2640, 615, 285, "Hat"},
    {"txtComments", Field::Comments, 1440, 4200, 5295, 1695, "Comments"},
};

struct ButtonLayout {
    const char* Name;
    const char* Caption;
    int Left, Top, Width, Height;
    bool Underlined;
    void (Form1::*Click)();
};

}  // namespace

Form1::Form1(Clock clock, QWidget* parent)
    : QWidget(parent), countdown_(std::move(clock)), browser_(*this, countdown_) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Personal Giftkeeper"));
    // One picture for the icon and both picture boxes.
    const QPixmap firTree = PixmapOf(pictures::FirTree32);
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

    // Labels and pictures stand on the red.
    QPalette onRed = palette();
    onRed.setColor(QPalette::Window, Red);

    // The labels first, so that where one reaches a pixel into a text box, the box is on top.
    // Kept by their place in Labels, for their buddies below.
    std::array<QLabel*, std::size(Labels)> labels{};
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const LabelLayout& layout = Labels[i];
        auto* label = new QLabel(this);
        label->setObjectName(QString::fromLatin1(layout.Name));
        // Before the caption, which the label would otherwise take in twice.
        label->setTextFormat(Qt::PlainText);
        label->setText(QString::fromLatin1(layout.Caption));
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setGeometry(Place(layout.Left, layout.Top, layout.Width, layout.Height));
        label->setFont(std::strcmp(layout.Name, CapitalsLabel) == 0
                           ? CapitalsFont(layout.Points)
                           : ComicFont(layout.Points, layout.Underlined));
        QPalette palette = onRed;
        palette.setColor(QPalette::WindowText,
                         QColor::fromRgb(layout.Colour != 0 ? layout.Colour : LabelText));
        label->setPalette(palette);
        if (std::strcmp(layout.Name, "Label1") == 0) {
            Label1_ = label;
        }
        labels[i] = label;
    }
    // Its name stays its text, so that a screen reader reads the time left.
    Label1_->setAccessibleDescription(QStringLiteral("Time left until Glimmerday"));

    for (auto [name, left] : {std::pair{"Image1", 360}, std::pair{"Image2", 8160}}) {
        auto* image = new QLabel(this);
        image->setObjectName(QString::fromLatin1(name));
        image->setPixmap(firTree);
        image->setPalette(onRed);
        image->setAccessibleDescription(QStringLiteral("A decorated fir tree"));
        image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        image->setGeometry(Place(left, 240, 480, 480));
    }

    QList<QWidget*> focusOrder;
    std::array<QWidget*, FieldCount> boxes{};  // by Field, for the labels' buddies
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
        box->setGeometry(Place(layout.Left, layout.Top, layout.Width, layout.Height));
        focusOrder.append(box);
        boxes[static_cast<int>(layout.Shows)] = box;
    }
    txtName_ = textBoxes_[static_cast<int>(Field::Name)];
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (Labels[i].Buddy) {
            labels[i]->setBuddy(boxes[static_cast<int>(*Labels[i].Buddy)]);
        }
    }

    // "&New" and "&Next" share the key N as they always have: the key moves between the two.
    static constexpr ButtonLayout Buttons[] = {
        {"cmdNew", "&New", 7440, 1320, 1215, 495, false, &Form1::cmdNew_Click},
        {"cmdNext", "&Next", 7440, 1920, 1215, 495, false, &Form1::cmdNext_Click},
        {"cmdPrevious", "&Previous", 7440, 2520, 1215, 495, false, &Form1::cmdPrevious_Click},
        {"cmdSearch", "&Search", 7440, 3600, 1215, 495, false, &Form1::cmdSearch_Click},
        {"cmdDelete", "&Delete", 7440, 4320, 1215, 495, false, &Form1::cmdDelete_Click},
        {"cmdExit", "&Exit", 7440, 5040, 1215, 495, false, &Form1::cmdExit_Click},
        {"cmdAbout", "About", 1800, 6720, 4695, 375, true, &Form1::cmdAbout_Click},
    };
    for (const ButtonLayout& layout : Buttons) {
        auto* button = new QPushButton(QString::fromLatin1(layout.Caption), this);
        button->setObjectName(QString::fromLatin1(layout.Name));
        button->setGeometry(Place(layout.Left, layout.Top, layout.Width, layout.Height));
        button->setFont(ComicFont(8.25, layout.Underlined));
        connect(button, &QPushButton::clicked, this, layout.Click);
        button->installEventFilter(this);
        focusOrder.append(button);
    }

    for (qsizetype i = 1; i < focusOrder.size(); ++i) {
        setTabOrder(focusOrder[i - 1], focusOrder[i]);
    }
    txtName_->setFocus();

    Timer1_ = new QTimer(this);
    Timer1_->setObjectName(QStringLiteral("Timer1"));
    Timer1_->setInterval(1000);
    // A coarse timer may tick up to 5% late, and every late tick leaves the count behind.
    Timer1_->setTimerType(Qt::PreciseTimer);
    connect(Timer1_, &QTimer::timeout, this, &Form1::Timer1_Timer);
}

void Form1::Load() {
    Run([this] { browser_.Load(); });
}

void Form1::cmdNew_Click() {
    Run([this] { giftkeeper::cmdNew_Click(browser_); });
}

void Form1::cmdNext_Click() {
    Run([this] { giftkeeper::cmdNext_Click(browser_); });
}

void Form1::cmdPrevious_Click() {
    Run([this] { giftkeeper::cmdPrevious_Click(browser_); });
}

void Form1::cmdSearch_Click() {
    Run([this] { giftkeeper::cmdSearch_Click(browser_); });
}

void Form1::cmdDelete_Click() {
    Run([this] { giftkeeper::cmdDelete_Click(browser_); });
}

void Form1::cmdExit_Click() {
    Run([this] { giftkeeper::cmdExit_Click(browser_); });
}

void Form1::cmdAbout_Click() {
    Run([this] { giftkeeper::cmdAbout_Click(*this); });
}

void Form1::Timer1_Timer() {
    Run([this] { giftkeeper::Timer1_Timer(countdown_, *this); });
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
        textBoxes_[static_cast<int>(field)]->setText(ToQString(text));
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
    return dialog.textValue().toStdU16String();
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

void Form1::closeEvent(QCloseEvent* event) {
    // Closing by the frame asks nothing and saves nothing.
    End(EXIT_SUCCESS);
    event->accept();
}

}  // namespace giftkeeper
