// SPDX-License-Identifier: GPL-3.0-or-later
// Form1, the program's one window: the fourteen text boxes of a person's entry, the seven
// buttons, the labels, the two fir trees and the countdown, at fixed places on a red ground.
// It provides the window operations on these controls and hands each event to the logic; any
// error the logic raises ends the program here, with the error shown.
//
// The controls and procedures keep the names they have always had: `cmd` for a button, `txt` for
// a text box, `lbl` for a label, and a handler named after its control and event. The names that
// do not say what they are:
//
//   Form1               this window
//   Label1              the countdown, the days, hours, minutes and seconds left
//   Label2              the title, "My glimmerday list"
//   Label3              "Till Glimmerday", under the countdown
//   Image1, Image2      the fir trees in the upper left and upper right corners
//   Timer1              the one-second tick; Timer1_Timer (countdown_timer.h) shows the count
//                       and lowers it
//   txtW, txtL          the pants' waist and length
//   SavecurrentRecord   writes the record on screen back to the list; lower-case c (ListBrowser)
//
// Each button's Click runs the function of the same name in commands.h, name_search.h or
// about_box.h; the button table in form1_layout.cpp binds them. What the window is made of, the
// places, captions, faces and colours of its controls, is in form1_layout.h.
//
// Print, Import, Export and Undo the last import have no button: they are in the window's
// context menu (a right-click on the form or a button, the Menu key or Shift+F10; a text box's
// own menu ends with them), Print also on Ctrl+P, and their logic is in list_transfers.h.
// Files dropped on the window, or given to the program, open the import's preview.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QWidget>

#include <array>
#include <string>
#include <variant>
#include <vector>

#include "core/list_browser.h"
#include "core/list_transfers.h"
#include "core/window_operations.h"
#include "countdown/countdown.h"

class QAction;
class QCloseEvent;
class QContextMenuEvent;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QMenu;
class QMimeData;
class QPaintEvent;
class QShowEvent;
class QLabel;
class QLineEdit;
class QPalette;
class QPoint;
class QPixmap;
class QTimer;

namespace giftkeeper {

class ForwardRequests;
class MultiLineTextBox;

class Form1 : public QWidget, public WindowOperations {
    Q_OBJECT

  public:
    explicit Form1(Clock clock = SystemClock, QWidget* parent = nullptr);

    // Start-up, once, before the window is first shown. When it ends the program, by a failure
    // or by the logic's own choice, HasEnded() is true afterwards and the window must not show.
    void Load();

    // True once the program is over: Exit, the window closed, or a failure.
    bool HasEnded() const { return ended_; }
    // 0 after Exit or closing the window; non-zero after a failure.
    int ExitStatus() const { return exitStatus_; }

    // How the window may be closed without Exit's question. Each saves the record on screen and
    // ends the program; a box open at the time is answered No or Cancel first, and the command
    // that opened it runs to its end. A save that fails shows its error in a box, or, after a
    // signal, when no one may be there to read it, on standard error.
    enum class Closing { No, ByWindow, BySession, BySignal };
    // By the frame or the window manager: closeEvent. By the session's end, or by a signal to
    // end (SIGTERM, SIGHUP), as the program's entry hands them on.
    void CloseWithoutAsking(Closing how);

    Text FieldText(Field field) const override;
    void SetFieldText(Field field, const Text& text) override;
    void SetCaption(const Text& caption) override;
    void SetCountdownText(const Text& text) override;
    void FocusName() override;
    Text InputBox(const Text& prompt, const Text& title) override;
    void Beep() override;
    void SetTimerEnabled(bool enabled) override;
    void EndProgram() override;
    void AnswerLaterStarts(const std::string& listKey) override;
    bool BringForwardOtherWindow(const std::string& listKey) override;
    std::vector<std::string> ChooseImportFiles() override;
    bool ConfirmImport(const ImportPreview& preview) override;
    std::optional<ExportDestination> ChooseExportFile(
        const Text& title, const Text& suggestedName,
        const std::vector<ExportFormat>& formats) override;
    void PrintPage(const std::string& html, PrintKind kind) override;

    // Files to import that the program was started with: handed to the window that has the
    // list when start-up finds one, else opened in the preview once this window is shown.
    void SetFilesToOpen(std::vector<std::string> files) { filesToOpen_ = std::move(files); }
    // Opens the import's preview of `files` as soon as no other event's handler is running.
    void OpenFiles(const std::vector<std::string>& files);
    // After Load and show: opens the files the program was started with.
    void OpenFilesGiven() { OpenFiles(filesToOpen_); }

  signals:
    // The program is over with exit status `status`. Sent once; no event of the window runs
    // after it.
    void Ended(int status);

  protected:
    BoxAnswer ShowMessageBox(const Text& text, BoxStyle style, const Text& title) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void customEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    // The steps of building the window, in this order: the labels before the text boxes, so
    // that where one reaches a pixel into a box, the box is on top; the text boxes and then the
    // buttons, in focus order.
    void SetUpWindow(const QPixmap& firTree);
    // Moves the window, frame and all, inside its screen's free area where it is not.
    void KeepOnScreen();
    QList<QLabel*> CreateLabels(const QPalette& onRed);
    void CreatePictures(const QPixmap& firTree, const QPalette& onRed);
    void CreateTextBoxes();
    void TieLabelsToTextBoxes(const QList<QLabel*>& labels);
    void CreateButtons();
    void CreateTimer();
    // The context menu's commands, as actions of the window, so that Ctrl+P works anywhere.
    void CreateMenuActions();
    // The text boxes' own menus end with the window's commands.
    void ExtendTextBoxMenus();

    // The window's commands, after `own` (a text box's menu) when given, at `globalPlace`.
    void ShowWindowMenu(QMenu* own, const QPoint& globalPlace);
    // The local files among what is dragged: what a drop would import.
    static std::vector<std::string> DroppedFiles(const QMimeData* data);
    // Drag and drop events of the window and its text boxes; true when taken here.
    bool TakeFileDrop(QEvent* event);

    // A field's text box: a single-line box, or txtComments for the comments.
    using FieldBox = std::variant<QLineEdit*, MultiLineTextBox*>;
    FieldBox CreateTextBox(Field shows);
    QWidget* TextBox(Field field) const;

    // Runs one event's handler, unless the program is over; an error from it ends the program.
    // A close asked for while it runs is carried out once it has ended.
    template <typename Handler>
    void Run(Handler handler);
    void AnswerOpenBoxes();
    void FinishClosing();
    void Fail(const QString& message);
    // No event of the window runs from here on.
    void Stop();
    void End(int status);
    // Raises and activates the window, or the box open on it, at a later start's request.
    void ComeForward(const QByteArray& activationToken);

    std::array<FieldBox, FieldCount> textBoxes_{};  // by Field
    QLineEdit* txtName_ = nullptr;
    QLabel* Label1_ = nullptr;
    QTimer* Timer1_ = nullptr;
    QList<QAction*> menuActions_;
    QAction* undoImport_ = nullptr;

    // Where later starts on the list are answered, by the list's key of the moment.
    ForwardRequests* forwardRequests_ = nullptr;

    Countdown countdown_;
    ListBrowser browser_;
    ListTransfers transfers_;
    std::vector<std::string> filesToOpen_;
    // Files waiting for the running handler to end.
    std::vector<std::string> pendingFiles_;
    bool stopped_ = false;
    bool ended_ = false;
    int handlersRunning_ = 0;  // more than one while a box runs events of its own
    Closing closing_ = Closing::No;
    int exitStatus_ = 0;
};

}  // namespace giftkeeper
