#pragma once

#include "account/LibrarySummary.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QScrollArea;

namespace quillory {

class Account;
class ActivityGrid;
class Pill;
class TintedTextButton;

// The account panel over the main window: the avatar, the display name to edit, the e-mail and
// membership date; what the library on this computer holds with its activity over six months;
// the way to the feedback board; signing out and deleting the account after an inline
// confirmation. It is made fresh each time it opens, counts the library then, and is closed
// by clearing the account's `isShowingProfile`.
class ProfileSidebar : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 320;

    struct Fields {
        std::function<void()> onShowFeedback{};
        // The library root the window uses; none found: nothing to count or reveal. Empty: the
        // default library root.
        std::function<std::optional<QString>()> libraryRoot{};
    };

    ProfileSidebar(Account& account, Fields fields, QWidget* parent = nullptr);
    ~ProfileSidebar() override;

    QString nameText() const;
    const std::optional<QString>& problem() const { return problem_; }
    bool isSaving() const { return isSaving_; }
    const std::optional<LibrarySummary>& library() const { return library_; }
    bool isConfirmingDelete() const { return isConfirmingDelete_; }
    bool isDeleting() const { return isDeleting_; }

    // The typed name differs from the account's, both normalised.
    bool hasNameChanges() const;
    QString initials() const;
    // "Return to save · Esc to undo", "Saving…", or empty while there is nothing to save.
    QString hint() const;
    // Spaces, notes, files and size as the library block shows them.
    QStringList figures() const;
    static QString figure(qint64 count, const QString& one, const QString& many);
    static QString sizeText(qint64 bytes);

    void resetNameText();
    void commitName();
    void revertName();
    void closeSidebar();
    // Escape: the deletion confirmation goes first, then the sidebar.
    void cancelOrClose();
    void revealLibraryFolder();
    void signOut();
    void askToDelete();
    void cancelDelete();
    void deleteAccountNow();

signals:
    // The library's count arrived.
    void libraryChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeIdentity();
    QWidget* makeLibrarySection();
    QWidget* makeFeedbackSection();
    QWidget* makeAccountSection();
    void loadLibrary();
    void setLibrary(const LibrarySummary& summary);
    void accountChanged();
    void refreshName();
    void refreshFaces(bool animated);
    void setProblem(const std::optional<QString>& problem);
    bool animates() const;
    QString currentName() const;
    QString currentEmail() const;
    std::optional<QString> lookUpRoot() const;

    Account& account_;
    Fields fields_;
    std::optional<QString> problem_;
    bool isSaving_ = false;
    std::optional<LibrarySummary> library_;
    bool isConfirmingDelete_ = false;
    bool isDeleting_ = false;
    // The account is gone: its confirmation stays disabled until the sidebar closes.
    bool hasDeleted_ = false;

    QScrollArea* scroll_ = nullptr;
    QWidget* avatar_ = nullptr;
    QLineEdit* nameField_ = nullptr;
    QLabel* hint_ = nullptr;
    QLabel* problemLabel_ = nullptr;
    QLabel* email_ = nullptr;
    QLabel* memberSince_ = nullptr;
    QList<QLabel*> figureLabels_;
    ActivityGrid* grid_ = nullptr;
    QWidget* signOutFace_ = nullptr;
    QWidget* confirmFace_ = nullptr;
    QWidget* confirmRow_ = nullptr;
    Pill* deletePill_ = nullptr;
};

}  // namespace quillory
