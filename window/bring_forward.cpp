// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/bring_forward.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace giftkeeper {
namespace {

// One line each way: the request, with a version so that a later program can tell an earlier
// one's, and an activation token after a space; the answer once the window has been brought
// forward. A request to open files names them after it, a line each, percent-encoded, and an
// empty line ends them; a program that knows no such request answers none, and the later start
// then says itself that the list is open.
constexpr char Request[] = "giftkeeper bring-forward 1";
constexpr char OpenFilesRequest[] = "giftkeeper open-files 1";
constexpr char Answer[] = "brought forward\n";
// A request line is never longer; anything else is dropped unread.
constexpr qint64 LongestRequest = 1024;
// Nor is a file's line, and no start hands over more files than this.
constexpr qint64 LongestFileLine = 3 * 4096 + 2;
constexpr int MostFiles = 1000;

// The request line, or the request with a version: nothing when it is neither.
std::optional<QByteArray> TokenOf(const QByteArray& line, const QByteArray& request) {
    const QByteArray version = line.left(request.size());
    if (version != request || (line.size() > version.size() && line[version.size()] != ' ')) {
        return std::nullopt;
    }
    return line.mid(version.size() + 1);
}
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

bool AskToComeForward(const QString& socketPath, const std::vector<std::string>& files) {
    const QDeadlineTimer deadline(WaitMilliseconds);
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(deadline.remainingTime())) {
        return false;
    }
    QByteArray request = files.empty() ? Request : OpenFilesRequest;
    // Under Wayland the compositor lets a window take the focus with the token that the start of
    // this program was given; the running one has no token of its own for this.
    const QByteArray token = qgetenv("XDG_ACTIVATION_TOKEN");
    if (!token.isEmpty() && !token.contains('\n') && token.size() < LongestRequest / 2) {
        request += ' ' + token;
    }
    request += '\n';
    if (!files.empty()) {
        for (std::size_t index = 0; index < files.size() && index < MostFiles; ++index) {
            request += QByteArray::fromStdString(files[index]).toPercentEncoding() + '\n';
        }
        request += '\n';
    }
    socket.write(request);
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
                                 std::function<void(const std::vector<std::string>&)> openFiles,
                                 QObject* parent)
    : QObject(parent),
      server_(new QLocalServer(this)),
      comeForward_(std::move(comeForward)),
      openFiles_(std::move(openFiles)) {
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
        // What the start has said so far: its token, once its request is read, and the files
        // it hands over.
        struct Said {
            std::optional<QByteArray> Token;
            bool OpensFiles = false;
            std::vector<std::string> Files;
        };
        auto said = std::make_shared<Said>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, said] {
            while (socket->canReadLine()) {
                QByteArray line = socket->readLine(said->Token ? LongestFileLine : LongestRequest);
                if (!line.endsWith('\n')) {
                    socket->abort();
                    return;
                }
                line.chop(1);
                if (!said->Token) {
                    said->Token = TokenOf(line, Request);
                    if (!said->Token) {
                        said->Token = TokenOf(line, OpenFilesRequest);
                        said->OpensFiles = said->Token.has_value();
                    }
                    if (!said->Token) {
                        socket->disconnectFromServer();
                        return;
                    }
                    if (said->OpensFiles) {
                        continue;  // the files follow
                    }
                } else if (!line.isEmpty()) {
                    if (said->Files.size() >= MostFiles) {
                        socket->abort();
                        return;
                    }
                    said->Files.push_back(QByteArray::fromPercentEncoding(line).toStdString());
                    continue;
                }
                comeForward_(*said->Token);
                socket->write(Answer);
                socket->disconnectFromServer();
                if (!said->Files.empty()) {
                    openFiles_(said->Files);
                }
                return;
            }
            if (socket->bytesAvailable() > (said->Token ? LongestFileLine : LongestRequest)) {
                socket->abort();
            }
        });
        // A start that says nothing for long is not waited for.
        QTimer::singleShot(WaitMilliseconds, socket, &QLocalSocket::abort);
    }
}

}  // namespace giftkeeper
