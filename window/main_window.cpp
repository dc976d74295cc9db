// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <variant>

#include "core/commands.h"
#include "core/countdown_timer.h"
#include "resources/fir_tree_pictures.h"
#include "window/bring_forward.h"
#include "window/form1_layout.h"
#include "window/multi_line_text_box.h"
#include "window/print_page.h"
#include "window/storable_text.h"
#include "window/transfer_dialogs.h"
#include "window/wayland_maximize.h"

namespace giftkeeper {
namespace {

using namespace form1_layout;

// Posted after every click, to close a list that a Delete replaced once its successor is shown.
const QEvent::Type CloseReplacedList = static_cast<QEvent::Type>(QEvent::registerEventType());
// Posted when files to import arrive, by a drop, the command line or a later start.
const QEvent::Type OpenPendingFiles = static_cast<QEvent::Type>(QEvent::registerEventType());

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

// The place nearest to `place` at which a window of `size` lies inside `area`; where it is
// larger than the area, its top-left corner stays on it, with the caption and the first boxes.
QPoint PlaceInside(const QPoint& place, const QSize& size, const QRect& area) {
    const int left = std::min(place.x(), area.right() + 1 - size.width());
    const int top = std::min(place.y(), area.bottom() + 1 - size.height());
    return QPoint(std::max(left, area.left()), std::max(top, area.top()));
}

QString ToQString(const Text& text) {
    return QString::fromStdU16String(text);
}

// Both kinds of text box, read and shown as the list stores their text.
QString StoredTextOf(const QLineEdit& box) {
    return box.text();
}

QString StoredTextOf(const MultiLineTextBox& box) {
    return box.StoredText();
}

void ShowInBox(QLineEdit& box, const QString& text) {
    ShowStoredText(box, text);
}

void ShowInBox(MultiLineTextBox& box, const QString& text) {
    box.SetStoredText(text);
}

}  // namespace

Form1::Form1(Clock clock, QWidget* parent)
    : QWidget(parent),
      countdown_(std::move(clock)),
      browser_(*this, countdown_),
      transfers_(browser_) {
    // One picture for the icon and both picture boxes.
    const QPixmap firTree = PixmapOf(pictures::FirTree32);
    SetUpWindow(firTree);

    // Labels and pictures stand on the red.
    QPalette onRed = palette();
    onRed.setColor(QPalette::Window, QColor::fromRgb(Red));
    const QList<QLabel*> labels = CreateLabels(onRed);
    CreatePictures(firTree, onRed);

    // Made in focus order, which the toolkit's tab order follows.
    CreateTextBoxes();
    TieLabelsToTextBoxes(labels);
    CreateButtons();
    txtName_->setFocus();

    CreateTimer();
    CreateMenuActions();
    ExtendTextBoxMenus();
    setAcceptDrops(true);

    // Wayland may maximize the window all the same; it then follows.
    new WaylandMaximize(*this, DesignSize);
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
    KeepOnScreen();

    // The red ground is painted, not put in the window's palette: the text boxes and buttons
    // then share the platform's palette as it is, and with it the style's cached looks, so
    // that seven buttons of one size are drawn once rather than seven times.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Kept by their place in Labels, for their buddies.
QList<QLabel*> Form1::CreateLabels(const QPalette& onRed) {
    QList<QLabel*> labels;
    labels.reserve(static_cast<qsizetype>(Labels.size()));
    for (const LabelLayout& layout : Labels) {
        auto* label = new QLabel(this);
        label->setObjectName(QString::fromLatin1(layout.Name));
        // Before the caption, which the label would otherwise take in twice.
        label->setTextFormat(Qt::PlainText);
        label->setText(QString::fromLatin1(layout.Caption));
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setGeometry(InPixels(layout.Place));
        label->setFont(LabelFont(layout));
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
    const QFont boxFont = TextBoxFont(*this);
    for (const TextBoxLayout& layout : TextBoxes) {
        textBoxes_[static_cast<int>(layout.Shows)] = CreateTextBox(layout.Shows);
        QWidget* box = TextBox(layout.Shows);
        box->setObjectName(QString::fromLatin1(layout.Name));
        box->setAccessibleName(QString::fromLatin1(layout.Holds));
        box->setFont(boxFont);
        box->setGeometry(InPixels(layout.Place));
    }
    txtName_ = std::get<QLineEdit*>(textBoxes_[static_cast<int>(Field::Name)]);
}

// The one place that tells the boxes apart: txtComments, the comments' box, is the one that
// takes several lines; every other field has a single-line box.
Form1::FieldBox Form1::CreateTextBox(Field shows) {
    const int width = LayoutOf(shows).Width;
    if (shows == Field::Comments) {
        auto* comments = new MultiLineTextBox(this);
        comments->SetMaxLength(width);
        comments->setLineWrapMode(QPlainTextEdit::NoWrap);
        comments->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        comments->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        comments->setTabChangesFocus(true);
        return comments;
    }
    auto* line = new QLineEdit(this);
    line->setMaxLength(StorableTextValidator::BoxMaxLength(width));
    line->setValidator(new StorableTextValidator(width, line));
    return line;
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
        button->setFont(ButtonFont(layout));
        connect(button, &QPushButton::clicked, this, [this, click = layout.Click] {
            Run([&] { click(browser_); });
            // A list that a Delete replaced is closed, and its blocks freed, once the window has
            // shown the new record (Qt posts its repaint at low priority, and an event of the
            // same priority posted after it is delivered after it), and on a thread of its own,
            // so that the window goes on answering meanwhile.
            QCoreApplication::postEvent(this, new QEvent(CloseReplacedList), Qt::LowEventPriority);
        });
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
    return std::visit([](auto* box) -> QWidget* { return box; },
                      textBoxes_[static_cast<int>(field)]);
}

void Form1::Load() {
    Run([this] { browser_.Load(); });
}

void Form1::customEvent(QEvent* event) {
    if (event->type() == CloseReplacedList) {
        Run([this] { browser_.CloseReplacedList(); });
    } else if (event->type() == OpenPendingFiles && handlersRunning_ == 0 &&
               !pendingFiles_.empty()) {
        const std::vector<std::string> files = std::exchange(pendingFiles_, {});
        Run([&] { transfers_.ImportFiles(files); });
    }
}

void Form1::OpenFiles(const std::vector<std::string>& files) {
    if (files.empty()) {
        return;
    }
    pendingFiles_.insert(pendingFiles_.end(), files.begin(), files.end());
    QCoreApplication::postEvent(this, new QEvent(OpenPendingFiles));
}

void Form1::CreateMenuActions() {
    const auto add = [this](const char* name, const QString& caption, auto command) {
        auto* action = new QAction(caption, this);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this,
                [this, command] { Run([&] { command(transfers_); }); });
        addAction(action);
        menuActions_.append(action);
        return action;
    };
    QAction* print = add("actionPrint", QStringLiteral("&Print…"),
                         [](ListTransfers& transfers) { transfers.Print(PrintKind::Dialog); });
    print->setShortcut(QKeySequence::Print);
    add("actionPrintPreview", QStringLiteral("Print Pre&view…"),
        [](ListTransfers& transfers) { transfers.Print(PrintKind::Preview); });
    add("actionImport", QStringLiteral("&Import…"),
        [](ListTransfers& transfers) { transfers.ImportChosenFiles(); });
    add("actionExport", QStringLiteral("E&xport…"),
        [](ListTransfers& transfers) { transfers.ExportList(); });
    add("actionExportPerson", QStringLiteral("Export &this person…"),
        [](ListTransfers& transfers) { transfers.ExportPerson(); });
    undoImport_ = add("actionUndoImport", QStringLiteral("&Undo the last import"),
                      [](ListTransfers& transfers) { transfers.UndoLastImport(); });
}

void Form1::ExtendTextBoxMenus() {
    for (const FieldBox& box : textBoxes_) {
        QWidget* widget = std::visit([](auto* shown) -> QWidget* { return shown; }, box);
        widget->setContextMenuPolicy(Qt::CustomContextMenu);
        widget->installEventFilter(this);
        if (auto* const* line = std::get_if<QLineEdit*>(&box)) {
            connect(*line, &QWidget::customContextMenuRequested, this,
                    [this, line = *line](QPoint at) {
                        QMenu* own = line->createStandardContextMenu();
                        ShowWindowMenu(own, line->mapToGlobal(at));
                    });
        } else {
            auto* comments = std::get<MultiLineTextBox*>(box);
            // Drops land on the part that shows the text.
            comments->viewport()->installEventFilter(this);
            connect(comments, &QWidget::customContextMenuRequested, this,
                    [this, comments](QPoint at) {
                        QMenu* own = comments->createStandardContextMenu(at);
                        ShowWindowMenu(own, comments->viewport()->mapToGlobal(at));
                    });
        }
    }
}

void Form1::ShowWindowMenu(QMenu* own, const QPoint& globalPlace) {
    if (stopped_) {
        delete own;
        return;
    }
    QMenu* menu = own != nullptr ? own : new QMenu(this);
    menu->setObjectName(QStringLiteral("windowMenu"));
    menu->setAccessibleName(QStringLiteral("Giftkeeper's commands"));
    if (own != nullptr) {
        menu->addSeparator();
    }
    undoImport_->setEnabled(transfers_.HasImportToUndo());
    menu->addActions(menuActions_);
    menu->exec(globalPlace);
    delete menu;
}

void Form1::contextMenuEvent(QContextMenuEvent* event) {
    // On the form, a label, a picture or a button: by the mouse where it is; by the keyboard at
    // the control that has the focus.
    QPoint place = event->globalPos();
    if (event->reason() == QContextMenuEvent::Keyboard && focusWidget() != nullptr) {
        place = focusWidget()->mapToGlobal(focusWidget()->rect().center());
    }
    ShowWindowMenu(nullptr, place);
    event->accept();
}

std::vector<std::string> Form1::DroppedFiles(const QMimeData* data) {
    std::vector<std::string> files;
    if (data == nullptr || !data->hasUrls()) {
        return files;
    }
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) {
            files.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
        }
    }
    return files;
}

bool Form1::TakeFileDrop(QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (stopped_ || DroppedFiles(drag->mimeData()).empty()) {
                return false;
            }
            drag->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            std::vector<std::string> files = DroppedFiles(drop->mimeData());
            if (stopped_ || files.empty()) {
                return false;
            }
            drop->acceptProposedAction();
            // Once the drop is over: the source waits for its answer.
            OpenFiles(files);
            return true;
        }
        default:
            return false;
    }
}

void Form1::dragEnterEvent(QDragEnterEvent* event) {
    if (!TakeFileDrop(event)) {
        event->ignore();
    }
}

void Form1::dragMoveEvent(QDragMoveEvent* event) {
    if (!TakeFileDrop(event)) {
        event->ignore();
    }
}

void Form1::dropEvent(QDropEvent* event) {
    if (!TakeFileDrop(event)) {
        event->ignore();
    }
}

std::vector<std::string> Form1::ChooseImportFiles() {
    if (closing_ != Closing::No) {
        return {};  // the window is closing: Cancel
    }
    std::vector<std::string> files;
    for (const QString& file : AskForImportFiles(this)) {
        files.push_back(QFile::encodeName(file).toStdString());
    }
    return files;
}

bool Form1::ConfirmImport(const ImportPreview& preview) {
    if (closing_ != Closing::No) {
        return false;  // the window is closing: Cancel
    }
    ImportPreviewDialog dialog(preview, this);
    return dialog.exec() == QDialog::Accepted;
}

std::optional<ExportDestination> Form1::ChooseExportFile(const Text& title,
                                                         const Text& suggestedName,
                                                         const std::vector<ExportFormat>& formats) {
    if (closing_ != Closing::No) {
        return std::nullopt;  // the window is closing: Cancel
    }
    return AskForExportFile(this, ToQString(title), ToQString(suggestedName), formats);
}

void Form1::PrintPage(const std::string& html, PrintKind kind) {
    if (closing_ != Closing::No) {
        return;  // the window is closing: Cancel
    }
    const QString page = QString::fromUtf8(html.data(), static_cast<qsizetype>(html.size()));
    if (kind == PrintKind::Preview) {
        PrintWithPreview(page, this);
    } else {
        PrintWithDialog(page, this);
    }
}

// The one place that catches: an exception must never unwind through Qt's event dispatch.
template <typename Handler>
void Form1::Run(Handler handler) {
    if (stopped_) {
        return;
    }
    ++handlersRunning_;
    try {
        handler();
    } catch (const std::exception& error) {
        Fail(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        Fail(tr("An unknown error stopped the program."));
    }
    --handlersRunning_;
    if (handlersRunning_ == 0 && closing_ != Closing::No) {
        FinishClosing();
    } else if (handlersRunning_ == 0 && !pendingFiles_.empty()) {
        // Files that arrived while a box was open wait for the handler that opened it.
        QCoreApplication::postEvent(this, new QEvent(OpenPendingFiles));
    }
}

void Form1::Fail(const QString& message) {
    if (ended_) {
        return;
    }
    // Nothing may run, nor write to the list, while the user reads the message.
    Stop();
    if (closing_ != Closing::BySignal) {
        QMessageBox::critical(this, ToQString(Text(ApplicationTitle)), message);
    }
    // After a signal no one may be there to read a box, and a box open when it came is closed.
    if (closing_ == Closing::BySignal) {
        std::fprintf(stderr, "giftkeeper: %s\n", message.toLocal8Bit().constData());
    }
    End(EXIT_FAILURE);
}

void Form1::CloseWithoutAsking(Closing how) {
    if (ended_ || how == Closing::No) {
        return;
    }
    // A signal that comes while a close is under way decides where its error goes.
    if (closing_ == Closing::No || how == Closing::BySignal) {
        closing_ = how;
    }
    if (handlersRunning_ > 0) {
        // Inside a command, in the loop of a box it opened: the box is answered, the command
        // ends, and Run closes after it.
        AnswerOpenBoxes();
        return;
    }
    FinishClosing();
}

void Form1::AnswerOpenBoxes() {
    // Each box answers No, or Cancel, as Escape answers it; a box that the command opens
    // after it is answered the same way without showing (ShowMessageBox, InputBox).
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QDialog*>(widget); box != nullptr && box->isVisible()) {
            box->reject();
        }
    }
}

void Form1::FinishClosing() {
    if (ended_) {
        return;
    }
    if (browser_.List().IsOpen()) {
        Run([this] { SaveAndEnd(browser_); });
    }
    End(EXIT_SUCCESS);  // nothing to save, or saved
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
    return std::visit([](const auto* box) { return StoredTextOf(*box); },
                      textBoxes_[static_cast<int>(field)])
        .toStdU16String();
}

void Form1::SetFieldText(Field field, const Text& text) {
    std::visit([&text](auto* box) { ShowInBox(*box, ToQString(text)); },
               textBoxes_[static_cast<int>(field)]);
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
    // A file dragged over a text box is for the import, not text to insert.
    if (TakeFileDrop(event)) {
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const auto modifiers = key->modifiers() & ~Qt::KeypadModifier;
        // Shift+F10 opens the context menu, as the Menu key does; the toolkit binds neither for
        // a control that has no menu of its own, as a button.
        if ((key->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier) ||
            (key->key() == Qt::Key_Menu && modifiers == Qt::NoModifier)) {
            auto* widget = static_cast<QWidget*>(watched);
            QContextMenuEvent menu(QContextMenuEvent::Keyboard, widget->rect().center(),
                                   widget->mapToGlobal(widget->rect().center()));
            QApplication::sendEvent(widget, &menu);
            return true;
        }
        // Enter on a button clicks it, as Space does; outside a dialog the toolkit leaves it
        // unused.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            modifiers == Qt::NoModifier && qobject_cast<QPushButton*>(watched) != nullptr) {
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
    const QColor ground = QColor::fromRgb(Red);
    for (const QRect& rect : event->region()) {
        painter.fillRect(rect, ground);
    }
}

BoxAnswer Form1::ShowMessageBox(const Text& text, BoxStyle style, const Text& title) {
    const bool yesNo = style.Buttons == BoxButtons::YesNo;
    if (closing_ != Closing::No) {
        // the window is closing: answered as Escape would
        return yesNo ? BoxAnswer::No : BoxAnswer::Ok;
    }
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (style.Icon) {
        case BoxIcon::None:
            break;
        case BoxIcon::Question:
            icon = QMessageBox::Question;
            break;
        case BoxIcon::Exclamation:
            icon = QMessageBox::Warning;
            break;
        case BoxIcon::Information:
            icon = QMessageBox::Information;
            break;
    }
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
            return BoxAnswer::Yes;
        case QMessageBox::No:
            return BoxAnswer::No;
        default:
            return yesNo ? BoxAnswer::No : BoxAnswer::Ok;
    }
}

Text Form1::InputBox(const Text& prompt, const Text& title) {
    if (closing_ != Closing::No) {
        return Text();  // the window is closing: Cancel
    }
    QInputDialog dialog(this);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(ToQString(title));
    dialog.setLabelText(ToQString(prompt));
    if (dialog.exec() != QDialog::Accepted) {
        return Text();
    }
    // On one line and composed, as the boxes keep what enters them, so that a name is found
    // however it was pasted and its accents typed.
    return OneLineSearch(dialog.textValue()).toStdU16String();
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
    // The key of the list before a Delete replaced it leads nowhere now.
    delete forwardRequests_;
    forwardRequests_ = nullptr;
    const QString socketPath = BringForwardSocketPath(listKey);
    if (!socketPath.isEmpty()) {
        forwardRequests_ = new ForwardRequests(
            socketPath, [this](const QByteArray& token) { ComeForward(token); },
            [this](const std::vector<std::string>& files) { OpenFiles(files); }, this);
    }
}

bool Form1::BringForwardOtherWindow(const std::string& listKey) {
    const QString socketPath = BringForwardSocketPath(listKey);
    return !socketPath.isEmpty() && AskToComeForward(socketPath, filesToOpen_);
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

void Form1::KeepOnScreen() {
    // On a small screen, or at a large scale factor, the fixed place may put some of the window
    // outside the screen's free area: it moves in.
    const QScreen* onScreen = screen();
    if (onScreen == nullptr) {
        return;
    }
    const QRect frame = frameGeometry();
    const QPoint place = PlaceInside(frame.topLeft(), frame.size(), onScreen->availableGeometry());
    if (place != frame.topLeft()) {
        move(place);
    }
}

void Form1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Once shown, the frame is known, and it too must lie inside.
    if (!event->spontaneous()) {
        KeepOnScreen();
    }
}

void Form1::closeEvent(QCloseEvent* event) {
    // Closing by the frame asks nothing, and keeps the record on screen as Next would.
    CloseWithoutAsking(Closing::ByWindow);
    // While a command runs, the window stays until it has ended and the record is saved.
    event->setAccepted(ended_);
}

}  // namespace giftkeeper
