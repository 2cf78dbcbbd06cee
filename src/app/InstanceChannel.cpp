#include "app/InstanceChannel.h"

#include "app/InstanceMessage.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <poll.h>
#endif

namespace quillory {

namespace {

using InstanceMessage::isAppLink;
using InstanceMessage::openPrefix;
using InstanceMessage::quickStickyMessage;
using InstanceMessage::showMessage;
using InstanceMessage::takenReply;

// Whether the start at the other end has given up waiting (and told its user so): its request is
// then not carried out late.
bool peerHasLeft(const QLocalSocket& socket) {
    if (socket.state() != QLocalSocket::ConnectedState) return true;
#ifdef Q_OS_UNIX
    pollfd peer{int(socket.socketDescriptor()), POLLIN, 0};
#ifdef POLLRDHUP
    peer.events |= POLLRDHUP;
    constexpr short gone = POLLHUP | POLLERR | POLLRDHUP;
#else
    constexpr short gone = POLLHUP | POLLERR;
#endif
    return ::poll(&peer, 1, 0) > 0 && (peer.revents & gone);
#else
    return false;
#endif
}

int remainingMs(const QDeadlineTimer& deadline) { return int(std::max<qint64>(0, deadline.remainingTime())); }

}  // namespace

std::optional<QString> InstanceChannel::defaultSocketPath() {
    // Qt makes sure this folder belongs to the user and is closed to everyone else.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) return std::nullopt;
    return QDir(folder).filePath(QStringLiteral("quillory-instance"));
}

InstanceChannel::InstanceChannel(QString socketPath, QObject* parent)
    : QObject(parent), socketPath_(std::move(socketPath)) {}

InstanceChannel::~InstanceChannel() = default;

bool InstanceChannel::listen(bool holdsLibrary) {
    if (server_) return true;
    // Asked first: a server made with access options replaces whatever file lies at the path,
    // even the socket of an instance that is running.
    if (!holdsLibrary) {
        QLocalSocket probe;
        probe.connectToServer(socketPath_);
        if (probe.waitForConnected(500)) return false;
    }
    // Nobody answers: at most the socket of an instance that ended without cleaning up.
    QLocalServer::removeServer(socketPath_);
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(socketPath_)) {
        delete server;
        return false;
    }
    server_ = server;
    connect(server_, &QLocalServer::newConnection, this, &InstanceChannel::accept);
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &InstanceChannel::close, Qt::UniqueConnection);
    return true;
}

void InstanceChannel::close() {
    if (!server_) return;
    QLocalServer* server = std::exchange(server_, nullptr);
    server->close();  // the socket's file goes: a later start finds nobody
    // Ended without an answer, these starts know that nothing took what they sent.
    for (QLocalSocket* socket : server->findChildren<QLocalSocket*>()) socket->abort();
    // Perhaps called from one of its sockets' own signals.
    server->deleteLater();
}

void InstanceChannel::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            if (!socket->canReadLine()) {
                // One short line is all a peer may send.
                if (socket->bytesAvailable() > maximumMessageSize) socket->abort();
                return;
            }
            const QByteArray line = socket->readLine(maximumMessageSize + 1).trimmed();
            if (peerHasLeft(*socket)) {
                socket->abort();
                return;
            }
            const QPointer<QLocalSocket> alive(socket);
            // Answered only once taken: the start that sent it may then end.
            if (handle(line) && alive && alive->state() == QLocalSocket::ConnectedState) {
                alive->write(takenReply.toByteArray() + '\n');
                alive->flush();
            }
            if (alive) alive->disconnectFromServer();
        });
    }
}

bool InstanceChannel::handle(const QByteArray& line) {
    const auto request = InstanceMessage::read(line);
    if (!request) return false;
    if (std::holds_alternative<InstanceMessage::Show>(*request)) emit showRequested();
    else if (std::holds_alternative<InstanceMessage::QuickSticky>(*request)) emit quickStickyRequested();
    else emit linkReceived(std::get<InstanceMessage::Open>(*request).link);
    return true;
}

namespace {

QByteArray linkMessage(const std::optional<QString>& link) {
    return link ? openPrefix.toByteArray() + link->toUtf8() : showMessage.toByteArray();
}

}  // namespace

bool InstanceChannel::forward(const QString& socketPath, const std::optional<QString>& link, int timeoutMs) {
    return send(socketPath, linkMessage(link), timeoutMs) == HandOver::delivered;
}

bool InstanceChannel::forward(const QString& socketPath, const QUrl& link, int timeoutMs) {
    return forward(socketPath, std::optional(link.toString(QUrl::FullyEncoded)), timeoutMs);
}

bool InstanceChannel::forwardQuickSticky(const QString& socketPath, int timeoutMs) {
    return send(socketPath, quickStickyMessage.toByteArray(), timeoutMs) == HandOver::delivered;
}

const QString InstanceChannel::tooLongSentence = QStringLiteral(
    "Quillory is already running, and this link is too long to hand over to it (more than 8 KB). Nothing was opened.");

const QString InstanceChannel::notRespondingSentence = QStringLiteral(
    "Quillory is already running but isn’t responding, so nothing was handed over to it; wait until it responds, or "
    "quit it, and try again.");

InstanceChannel::HandOver InstanceChannel::handOver(const QString& socketPath, const QStringList& arguments,
                                                    int timeoutMs) {
    return send(socketPath,
                asksForQuickSticky(arguments) ? quickStickyMessage.toByteArray() : linkMessage(linkFromArguments(arguments)),
                timeoutMs);
}

InstanceChannel::HandOver InstanceChannel::send(const QString& socketPath, QByteArray message, int timeoutMs) {
    if (message.size() >= maximumMessageSize) return HandOver::tooLong;
    message.append('\n');
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(remainingMs(deadline)))
        return socket.error() == QLocalSocket::SocketTimeoutError ? HandOver::unanswered : HandOver::refused;
    socket.write(message);
    // The kernel takes the bytes whether or not anyone will read them: only the app's answer
    // says that it took the request.
    while (!socket.canReadLine()) {
        if (socket.state() != QLocalSocket::ConnectedState) return HandOver::dropped;
        if (deadline.hasExpired()) return HandOver::unanswered;
        if (socket.bytesToWrite() > 0) socket.waitForBytesWritten(remainingMs(deadline));
        else socket.waitForReadyRead(remainingMs(deadline));
    }
    return socket.readLine(64).trimmed() == takenReply ? HandOver::delivered : HandOver::dropped;
}

std::optional<QString> InstanceChannel::linkFromArguments(const QStringList& arguments) {
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (isAppLink(arguments[i])) return arguments[i];
    return std::nullopt;
}

bool InstanceChannel::asksForQuickSticky(const QStringList& arguments) {
    return arguments.sliced(std::min<qsizetype>(1, arguments.size())).contains(QStringLiteral("--quick-sticky"));
}

}  // namespace quillory
