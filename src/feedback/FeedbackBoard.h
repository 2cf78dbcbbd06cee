#pragma once

#include <QObject>
#include <QPointer>

namespace quillory {

class Account;

// The feedback board of the application: whether its panel is laid over the main window.
class FeedbackBoard : public QObject {
    Q_OBJECT
public:
    explicit FeedbackBoard(Account* account, QObject* parent = nullptr);

    bool isShowing() const { return isShowing_; }
    // Shows the panel, only for a signed-in account.
    void show();

signals:
    void isShowingChanged();

private:
    QPointer<Account> account_;
    bool isShowing_ = false;
};

}  // namespace quillory
