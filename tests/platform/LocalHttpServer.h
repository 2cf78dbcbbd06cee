/*
 * Collects what a connection sends until the blank line that ends the request head, takes the path
 * from the request line and looks it up in `routes`. The route decides whether the reply goes out
 * at once, never, or when `release` is called with that path; a reply closes its connection. The
 * work is driven by socket signals, so a test sets its routes before the request and keeps an
 * event loop turning while it waits.
 */
#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace quillory::test {

// A tiny HTTP server on 127.0.0.1 that serves fixed responses by path and notes every path
// asked for. Unknown paths get 404; a silent route never answers.
class LocalHttpServer : public QObject {
public:
    struct Response {
        int status = 200;
        QByteArray contentType = "text/html; charset=utf-8";
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        bool silent = false;
        bool held = false;  // answered only when the test calls `release`
    };

    LocalHttpServer() {
        // Port 0 lets the system choose a free port; `url` reads the chosen one back.
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QUrl url(const QByteArray& path = "/") const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()) + QString::fromLatin1(path));
    }

    QHash<QByteArray, Response> routes;
    QList<QByteArray> requested;

    // Answers the held requests for `path` now.
    void release(const QByteArray& path) {
        // Taking the list out means a second call finds nothing to answer. The response is looked
        // up now, not when the request came, and a socket deleted meanwhile reads as null.
        const QList<QPointer<QTcpSocket>> sockets = held_.take(path);
        for (const QPointer<QTcpSocket>& socket : sockets)
            if (socket) answer(socket, routes.value(path));
    }

private:
    void read(QTcpSocket* socket) {
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0) return;
        // "GET /page HTTP/1.1" splits into three parts, and part 1 is "/page". It is copied out
        // before the removal below, which leaves `buffer` dangling.
        const QByteArray path = buffer.left(buffer.indexOf("\r\n")).split(' ').value(1);
        buffers_.remove(socket);
        requested.append(path);
        const Response response = routes.value(path, Response{404, "text/plain", "Not found", {}, false});
        if (response.silent) return;
        if (response.held) {
            held_[path].append(socket);
            return;
        }
        answer(socket, response);
    }

    void answer(QTcpSocket* socket, const Response& response) {
        QByteArray reply = "HTTP/1.1 " + QByteArray::number(response.status) + " Status\r\nContent-Type: " +
                           response.contentType + "\r\nContent-Length: " + QByteArray::number(response.body.size()) +
                           "\r\nConnection: close\r\n";
        for (const auto& [name, value] : response.headers) reply += name + ": " + value + "\r\n";
        socket->write(reply + "\r\n" + response.body);
        // Bytes still waiting to be written go out before the connection closes.
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> buffers_;
    QHash<QByteArray, QList<QPointer<QTcpSocket>>> held_;
};

}  // namespace quillory::test
