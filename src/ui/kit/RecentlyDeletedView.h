#pragma once

#include "storage/DeletedRecord.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>
#include <variant>

class QLabel;
class QScrollArea;

namespace quillory {

class GlassBackdrop;
class GlassRoundButton;
class KitClock;
class Pill;
class PlayfulText;
class Tween;

namespace recently_deleted {
class RowsHost;
class ConfirmationOverlay;
class NoticeBanner;
}  // namespace recently_deleted

// The sheet listing what waits in the trash: restore an entry, export a deleted card, delete
// one entry for good or empty the list. It owns no data: the presenter hands it the records and
// a notice and does the work of each action, then hands it the updated records and notice.
// The question being asked and the highlight stay while the sheet is shown, however often it is
// given new fields. Escape removes the question, or closes the sheet when none is shown; the
// sheet takes the keyboard focus when it is shown so that the key reaches it.
class RecentlyDeletedView : public QWidget {
    Q_OBJECT
public:
    struct Fields {
        QList<DeletedRecord> records{};  // listed in this order
        std::optional<QString> notice{};  // the outcome of the last action, shown above the list
        std::function<void(const DeletedRecord&)> onRestore{};
        std::function<void(const DeletedRecord&)> onExport{};
        std::function<void(const DeletedRecord&)> onDeleteForever{};  // after the user confirmed
        std::function<void()> onEmpty{};                               // after the user confirmed
        std::function<void()> onClose{};
        // Records whose action the presenter is still running: their row's buttons are disabled,
        // and so is "Empty…", so that actions on the library never overlap.
        QSet<QUuid> busyIDs{};
    };

    // The question: delete this one entry for good, or empty everything.
    struct Item {
        DeletedRecord record;
        bool operator==(const Item&) const = default;
    };
    struct Everything {
        bool operator==(const Everything&) const = default;
    };
    using Confirmation = std::variant<Item, Everything>;

    explicit RecentlyDeletedView(Fields fields, QWidget* parent = nullptr);
    ~RecentlyDeletedView() override;
    void setFields(Fields fields);
    const Fields& fields() const { return fields_; }

    // The texts, at the moment `now`.
    static QString detailLine(const DeletedRecord& record, const QDateTime& now);
    static QString daysLeftText(const DeletedRecord& record, const QDateTime& now);
    static QString confirmationTitle(const std::optional<Confirmation>& confirmation);
    static QString confirmationMessage(const std::optional<Confirmation>& confirmation, qsizetype recordCount);

    // Hover keys: one highlight for rows, their icon buttons and the question's delete button.
    static QString rowKey(const DeletedRecord& record);     // the id as upper-case text
    static QString exportKey(const DeletedRecord& record);  // "export-" + row key
    static QString deleteKey(const DeletedRecord& record);  // "delete-" + row key
    static QString confirmKey() { return QStringLiteral("confirm"); }

    const std::optional<Confirmation>& confirmation() const { return confirmation_; }
    void setConfirmation(std::optional<Confirmation> confirmation);
    const std::optional<QString>& hoveredID() const { return hoveredID_; }
    // Entering an element takes the highlight; leaving clears it only if it is still that element's.
    void setHover(const QString& key, bool entered);
    // Clears the question, then deletes what it asked about.
    void confirm();
    // Removes the question, or closes the sheet when none is shown.
    void handleEscape();

    // What the fades show now (1 while shown, 0 once gone).
    double noticeOpacity() const;
    double confirmationOpacity() const;

    QDateTime now() const;
    static constexpr int sheetWidth = 580;      // the sheet itself, shadow room not included
    static constexpr int sheetMaxHeight = 580;
    // Clear room around the sheet for its shadow; it belongs to the widget's geometry.
    static QMargins shadowMargins() { return QMargins(24, 12, 24, 36); }
    QRect sheetRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void applyFields();
    void updateQuestion();
    // A question about something whose action is still running waits: its delete button is
    // disabled until the presenter reports the action done.
    bool questionWaits() const;
    void hoverChanged();

    Fields fields_;
    KitClock& clock_;
    std::optional<Confirmation> confirmation_;
    std::optional<QString> hoveredID_;

    QLabel* title_;
    QLabel* subtitle_;
    Pill* empty_;
    GlassRoundButton* close_;
    recently_deleted::NoticeBanner* notice_;
    QWidget* emptyState_;
    PlayfulText* playful_;
    QScrollArea* list_;
    recently_deleted::RowsHost* rows_;
    recently_deleted::ConfirmationOverlay* overlay_;
    GlassBackdrop* backdrop_;
};

}  // namespace quillory
