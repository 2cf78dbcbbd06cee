#include "app/InstanceChannel.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace quillory {

namespace {

constexpr QByteArrayView openPrefix = "open ";
constexpr QByteArrayView showMessage = "show";
constexpr QByteArrayView quickStickyMessage = "quick-sticky";

bool isAppLink(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && url.scheme() == u"quillory";
}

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

bool InstanceChannel::listen() {
    if (server_) return true;
    // Asked first: a server made with access options replaces whatever file lies at the path,
    // even the socket of an instance that is running.
    QLocalSocket probe;
    probe.connectToServer(socketPath_);
    if (probe.waitForConnected(500)) return false;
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
    if (line == showMessage) {
        emit showRequested();
    } else if (line == quickStickyMessage) {
        emit quickStickyRequested();
    } else if (line.startsWith(openPrefix)) {
        const QString link = QString::fromUtf8(line.sliced(openPrefix.size()));
        if (isAppLink(link)) emit linkReceived(link);
    }
}

bool InstanceChannel::forward(const QString& socketPath, const std::optional<QString>& link, int timeoutMs) {
    return send(socketPath, link ? openPrefix.toByteArray() + link->toUtf8() : showMessage.toByteArray(), timeoutMs);
}

bool InstanceChannel::forward(const QString& socketPath, const QUrl& link, int timeoutMs) {
    return forward(socketPath, std::optional(link.toString(QUrl::FullyEncoded)), timeoutMs);
}

bool InstanceChannel::forwardQuickSticky(const QString& socketPath, int timeoutMs) {
    return send(socketPath, quickStickyMessage.toByteArray(), timeoutMs);
}

bool InstanceChannel::send(const QString& socketPath, QByteArray message, int timeoutMs) {
    if (message.size() >= maximumMessageSize) return false;
    message.append('\n');
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(timeoutMs)) return false;
    socket.write(message);
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(timeoutMs)) return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
    return true;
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
