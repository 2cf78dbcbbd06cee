/*
 * Reads HTTP requests with bodies from local connections, records them in `requests` and answers
 * with the next entry of `statuses`. Incoming bytes gather per socket until the head and the
 * announced body are complete, so a request may come in pieces. The connection stays open after a
 * reply and can carry further requests. A test looks at `requests` once its event loop has run.
 */
#pragma once

#include "support/Gzip.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace quillory::test {

// A tiny HTTP server on 127.0.0.1 that stands in for the analytics ingestion endpoint:
// it keeps every request it receives and answers with the status it is told to.
class LocalIngestServer : public QObject {
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        QHash<QByteArray, QByteArray> headers;  // names in lower case
        QByteArray body;                        // as received
        QByteArray decoded() const;             // gunzipped when the body says gzip
        QJsonObject json() const { return QJsonDocument::fromJson(decoded()).object(); }
    };

    LocalIngestServer() {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort())); }

    QList<Request> requests;
    // Statuses for the next responses, in order; 200 once they run out.
    QList<int> statuses;

private:
    void read(QTcpSocket* socket) {
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        // One read may complete several requests; the loop takes them off the front until what is
        // left is only part of one.
        for (;;) {
            const qsizetype end = buffer.indexOf("\r\n\r\n");
            if (end < 0) return;
            Request request;
            const QList<QByteArray> lines = buffer.left(end).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.path = first.value(1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon > 0) {
                    request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
                }
            }
            const qsizetype length = request.headers.value("content-length", "0").toLongLong();
            // The 4 is the length of the blank-line mark. With the body still on its way, the
            // buffer stays untouched and the head is parsed again at the next read.
            if (buffer.size() < end + 4 + length) return;
            request.body = buffer.mid(end + 4, length);
            buffer.remove(0, end + 4 + length);
            // Recorded before the status is chosen, so a request answered with 503 is counted too.
            requests.append(request);

            const int status = statuses.isEmpty() ? 200 : statuses.takeFirst();
            const QByteArray reply = "{}";
            socket->write("HTTP/1.1 " + QByteArray::number(status) + " Status\r\nContent-Type: application/json\r\n"
                          "Content-Length: " + QByteArray::number(reply.size()) + "\r\n\r\n" + reply);
        }
    }

    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> buffers_;
};

inline QByteArray LocalIngestServer::Request::decoded() const {
    // The lookup relies on `read` storing header names in lower case.
    return headers.value("content-encoding") == "gzip" ? gunzipped(body) : body;
}

}  // namespace quillory::test
