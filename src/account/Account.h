#pragma once

#include <QObject>
#include <QString>

namespace quillory {

// The user's account as the windows see it: whether someone is signed in, and the panels and
// first-run flags that hang on it. Lives on the main thread; setters notify only on a change.
class Account : public QObject {
    Q_OBJECT
public:
    struct State {
        enum class Kind { signedIn, checking, signedOut };
        Kind kind = Kind::checking;
        QString email;  // set while signed in
        QString name;

        static State signedIn(const QString& email, const QString& name) { return {Kind::signedIn, email, name}; }
        static State checking() { return {Kind::checking, {}, {}}; }
        static State signedOut() { return {Kind::signedOut, {}, {}}; }
        bool operator==(const State&) const = default;
    };

    explicit Account(QObject* parent = nullptr);

    const State& state() const { return state_; }
    void setState(const State& state);

    // The profile panel is laid over the window.
    bool isShowingProfile() const { return isShowingProfile_; }
    void setShowingProfile(bool showing);

    // True until the library load knows whether the first-run story shows; while it does, a
    // signed-out account does not cover the window.
    bool waitsForWelcomeStory() const { return waitsForWelcomeStory_; }
    void setWaitsForWelcomeStory(bool waits);

    QString welcomeName() const { return welcomeName_; }
    void setWelcomeName(const QString& name);

signals:
    void stateChanged();
    void isShowingProfileChanged();
    void waitsForWelcomeStoryChanged();
    void welcomeNameChanged();

private:
    State state_;
    bool isShowingProfile_ = false;
    bool waitsForWelcomeStory_ = true;
    QString welcomeName_;
};

}  // namespace quillory
