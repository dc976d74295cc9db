// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/end_signals.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace giftkeeper {
namespace {

// Carries the signals listed here into the Qt event loop through a pipe. The handler writes the
// signal's number as one byte, the notifier wakes the loop, and ReadPipe emits Received once for
// each byte. The pipe ends are global because a signal handler gets no object.
constexpr int HandledSignals[] = {SIGTERM, SIGHUP};

// The pipe's two ends; one set of handlers for the whole program.
int readEnd = -1;
int writeEnd = -1;

// Async-signal-safe: one write, errno kept. A full pipe already holds a request to end.
extern "C" void WriteSignalToPipe(int signal) {
    const int savedErrno = errno;
    const auto number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = write(writeEnd, &number, 1);
    errno = savedErrno;
}

}  // namespace

EndSignals::EndSignals(QObject* parent) : QObject(parent) {
    int ends[2];
    // A second instance finds the pipe in use and stays uninstalled. Neither end may block: the
    // handler must return from a full pipe, and ReadPipe stops when an empty one fails with
    // EAGAIN.
    if (readEnd != -1 || pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    readEnd = ends[0];
    writeEnd = ends[1];
    notifier_ = new QSocketNotifier(readEnd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &EndSignals::ReadPipe);

    struct sigaction action {};
    action.sa_handler = WriteSignalToPipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : HandledSignals) {
        sigaction(signal, &action, nullptr);
    }
}

EndSignals::~EndSignals() {
    if (notifier_ == nullptr) {
        return;
    }
    // Default actions return before the pipe closes, so that no handler writes to a closed
    // descriptor.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signal : HandledSignals) {
        sigaction(signal, &action, nullptr);
    }
    close(readEnd);
    close(writeEnd);
    readEnd = writeEnd = -1;
}

void EndSignals::ReadPipe() {
    unsigned char number = 0;
    ssize_t got = 0;
    while ((got = read(readEnd, &number, 1)) == 1 || (got < 0 && errno == EINTR)) {
        if (got == 1) {
            emit Received(number);
        }
    }
}

}  // namespace giftkeeper
