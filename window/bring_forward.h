// SPDX-License-Identifier: GPL-3.0-or-later
// One list, one window: a later start on a list that a running Giftkeeper has open asks that
// program, over a local socket in the user's runtime folder, to bring its window forward, and
// then ends. The socket's name comes from the list's key, so only a start on the same list
// finds it; the runtime folder is private to the user, so no other user's program is asked or
// can ask. Where there is no such folder, or no program answers (one of an older version, or one
// busy past the wait), the later start cannot bring it forward and says so itself. A later
// start given files to import hands them over with its request, and the window that comes
// forward opens them.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class QLocalServer;

namespace giftkeeper {

// Where the program with the list `listKey` open listens: a socket in $XDG_RUNTIME_DIR named by
// a hash of the key. Empty when that folder is not set, not absolute, not a folder of the user's
// own, or open to others.
QString BringForwardSocketPath(const std::string& listKey);

// Asks the program listening at `socketPath` to bring its window forward, handing on this start's
// activation token, if the desktop gave one, and the absolute names of `files` to open; true
// once it answers that it did. Waits at most a few seconds.
bool AskToComeForward(const QString& socketPath, const std::vector<std::string>& files = {});

// Listens at `socketPath` for later starts on the same list, for as long as it lives, and runs
// `comeForward` for each with the activation token it brings (empty if none), and then
// `openFiles` with the files it hands over, when it hands any. A socket left at
// that name by a program that ended without removing it is replaced: only the program holding
// the list listens there.
class ForwardRequests : public QObject {
    Q_OBJECT

  public:
    ForwardRequests(const QString& socketPath,
                    std::function<void(const QByteArray& activationToken)> comeForward,
                    std::function<void(const std::vector<std::string>& files)> openFiles,
                    QObject* parent);

  private:
    void Accept();

    QLocalServer* server_;
    std::function<void(const QByteArray&)> comeForward_;
    std::function<void(const std::vector<std::string>&)> openFiles_;
};

}  // namespace giftkeeper
