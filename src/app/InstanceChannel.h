#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace quillory {

// Lets one running instance serve the whole user session: a second start hands its
// "quillory:" link (or, with none, a request to show the window; with "--quick-sticky", a request
// to open the quick sticky) to the instance already running and exits. The socket lies in the
// user's private runtime folder and only this user may connect, so no other account can read a
// sign-in link or feed one in.
class InstanceChannel : public QObject {
    Q_OBJECT
public:
    // A message is one line of at most this many bytes.
    static constexpr qint64 maximumMessageSize = 8 * 1024;

    // <runtime folder>/quillory-instance; none when the runtime folder cannot be had.
    static std::optional<QString> defaultSocketPath();

    explicit InstanceChannel(QString socketPath, QObject* parent = nullptr);
    ~InstanceChannel() override;

    // Becomes the running instance. False while another instance listens on the path; a socket
    // left behind by one that crashed is replaced. The holder of the library's lock is the
    // instance (`holdsLibrary`): whatever lies at the path was left by one that is gone, and a
    // start that lost the lock must never find it unserved, so it is not asked first.
    bool listen(bool holdsLibrary = false);
    // Stops listening: later starts find nobody and wait for the library's lock, and requests
    // read but not yet taken go unanswered. Done when the app decides to quit, and at the latest
    // when its event loop ends, since nothing would take a request after that.
    void close();
    bool isListening() const { return server_ != nullptr; }

    // How long a second start waits for the running app to answer: long enough for an app that
    // is busy starting on a loaded machine, short enough that a hung one is named in good time.
    static constexpr int answerWaitMs = 15'000;

    // From a second start: hands `link` (none: show the window) to the running instance, its text
    // as it came. True once the instance answered that it took it. Blocks at most about
    // `timeoutMs`; there is no event loop yet.
    static bool forward(const QString& socketPath, const std::optional<QString>& link, int timeoutMs = answerWaitMs);
    static bool forward(const QString& socketPath, const QUrl& link, int timeoutMs = answerWaitMs);
    // From a second start with "--quick-sticky": asks the running instance to open the quick sticky.
    static bool forwardQuickSticky(const QString& socketPath, int timeoutMs = answerWaitMs);
    // From a second start: hands what its command line asks for (the quick sticky, a link, or
    // else the window) to the running instance.
    enum class HandOver {
        delivered,   // the running app answered that it took it
        tooLong,     // more than a message holds: that start must end (`tooLongSentence`)
        refused,     // nobody listens: the app is quitting or not yet listening (or none runs here)
        dropped,     // the app closed on the request without an answer: it is quitting, or an older
                     // build that answers nothing has taken it; it is not sent again
        unanswered,  // an app took the connection but gave no answer in time: it hangs
    };
    static HandOver handOver(const QString& socketPath, const QStringList& arguments, int timeoutMs = answerWaitMs);
    static const QString tooLongSentence;
    static const QString notRespondingSentence;

    // The "quillory:" link on a command line, as the desktop file passes it; none otherwise.
    static std::optional<QString> linkFromArguments(const QStringList& arguments);
    // Whether the command line asks for the quick sticky ("--quick-sticky"), as a desktop
    // shortcut does where the desktop gives no notch to rest the pointer on.
    static bool asksForQuickSticky(const QStringList& arguments);

signals:
    // The link's text as the second start sent it.
    void linkReceived(const QString& link);
    void showRequested();
    void quickStickyRequested();

private:
    void accept();
    // Whether the line was a request, now taken.
    bool handle(const QByteArray& line);
    static HandOver send(const QString& socketPath, QByteArray message, int timeoutMs);

    QString socketPath_;
    QLocalServer* server_ = nullptr;
};

}  // namespace quillory
