#include "app/InstanceChannel.h"

#include "app/InstanceMessage.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace quillory {

namespace {

using InstanceMessage::isAppLink;
using InstanceMessage::openPrefix;
using InstanceMessage::quickStickyMessage;
using InstanceMessage::showMessage;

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
    return true;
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
            socket->disconnectFromServer();
            handle(line);
        });
    }
}

void InstanceChannel::handle(const QByteArray& line) {
    const auto request = InstanceMessage::read(line);
    if (!request) return;
    if (std::holds_alternative<InstanceMessage::Show>(*request)) emit showRequested();
    else if (std::holds_alternative<InstanceMessage::QuickSticky>(*request)) emit quickStickyRequested();
    else emit linkReceived(std::get<InstanceMessage::Open>(*request).link);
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

InstanceChannel::HandOver InstanceChannel::handOver(const QString& socketPath, const QStringList& arguments,
                                                    int timeoutMs) {
    return send(socketPath,
                asksForQuickSticky(arguments) ? quickStickyMessage.toByteArray() : linkMessage(linkFromArguments(arguments)),
                timeoutMs);
}

InstanceChannel::HandOver InstanceChannel::handOverPatiently(const QString& socketPath, const QStringList& arguments,
                                                             int patienceMs) {
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const HandOver result = handOver(socketPath, arguments, 500);
        if (result != HandOver::unanswered || waited.elapsed() >= patienceMs) return result;
        QThread::msleep(50);
    }
}

InstanceChannel::HandOver InstanceChannel::send(const QString& socketPath, QByteArray message, int timeoutMs) {
    if (message.size() >= maximumMessageSize) return HandOver::tooLong;
    message.append('\n');
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(timeoutMs)) return HandOver::unanswered;
    socket.write(message);
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(timeoutMs)) return HandOver::unanswered;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
    return HandOver::delivered;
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
