// SPDX-License-Identifier: GPL-3.0-or-later
// SIGTERM and SIGHUP, the requests to end that a shutdown, `kill` or a closed terminal send,
// brought into the event loop: the handler only writes the signal's number into a pipe, and the
// loop reads it and asks the window to close as its frame would, saving the record on screen.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace giftkeeper {

class EndSignals : public QObject {
    Q_OBJECT

  public:
    // Takes over SIGTERM and SIGHUP for as long as it lives; false from Installed() where the
    // pipe cannot be made, and the signals then keep their default action.
    explicit EndSignals(QObject* parent = nullptr);
    ~EndSignals() override;

    bool Installed() const { return notifier_ != nullptr; }

  signals:
    void Received(int signal);

  private:
    void ReadPipe();

    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace giftkeeper
