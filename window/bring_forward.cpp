// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/bring_forward.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace giftkeeper {
namespace {

// One line each way: the request, with a version so that a later program can tell an earlier
// one's, and an activation token after a space; the answer once the window has been brought
// forward.
constexpr char Request[] = "giftkeeper bring-forward 1";
constexpr char Answer[] = "brought forward\n";
// A request line is never longer; anything else is dropped unread.
constexpr qint64 LongestRequest = 1024;
constexpr int WaitMilliseconds = 3000;

}  // namespace

QString BringForwardSocketPath(const std::string& listKey) {
    const QByteArray folder = qgetenv("XDG_RUNTIME_DIR");
    struct stat status {};
    if (!folder.startsWith('/') || lstat(folder.constData(), &status) != 0 ||
        !S_ISDIR(status.st_mode) || status.st_uid != geteuid() ||
        (status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        return QString();
    }
    const QByteArray hash =
        QCryptographicHash::hash(QByteArray::fromStdString(listKey), QCryptographicHash::Sha256)
            .toHex()
            .left(32);
    return QString::fromLocal8Bit(folder) + QStringLiteral("/giftkeeper-") +
           QString::fromLatin1(hash);
}

bool AskToComeForward(const QString& socketPath) {
    const QDeadlineTimer deadline(WaitMilliseconds);
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(deadline.remainingTime())) {
        return false;
    }
    QByteArray request = Request;
    // Under Wayland the compositor lets a window take the focus with the token that the start of
    // this program was given; the running one has no token of its own for this.
    const QByteArray token = qgetenv("XDG_ACTIVATION_TOKEN");
    if (!token.isEmpty() && !token.contains('\n') && token.size() < LongestRequest / 2) {
        request += ' ' + token;
    }
    socket.write(request + '\n');
    QByteArray answer;
    while (!answer.endsWith('\n') && answer.size() < qsizetype(sizeof Answer)) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(deadline.remainingTime())) {
            return false;
        }
        answer += socket.read(qint64(sizeof Answer) - answer.size());
    }
    return answer == Answer;
}

ForwardRequests::ForwardRequests(const QString& socketPath,
                                 std::function<void(const QByteArray&)> comeForward,
                                 QObject* parent)
    : QObject(parent), server_(new QLocalServer(this)), comeForward_(std::move(comeForward)) {
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(socketPath);
    if (!server_->listen(socketPath)) {
        return;  // later starts then say themselves that the list is open
    }
    connect(server_, &QLocalServer::newConnection, this, &ForwardRequests::Accept);
}

void ForwardRequests::Accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > LongestRequest) {
                    socket->abort();
                }
                return;
            }
            QByteArray line = socket->readLine(LongestRequest);
            if (!line.endsWith('\n')) {
                socket->abort();
                return;
            }
            line.chop(1);
            const QByteArray version = line.left(sizeof Request - 1);
            if (version != Request ||
                (line.size() > version.size() && line[version.size()] != ' ')) {
                socket->disconnectFromServer();
                return;
            }
            comeForward_(line.mid(version.size() + 1));
            socket->write(Answer);
            socket->disconnectFromServer();
        });
        // A start that says nothing for long is not waited for.
        QTimer::singleShot(WaitMilliseconds, socket, &QLocalSocket::abort);
    }
}

}  // namespace giftkeeper
