#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

class QLineEdit;

namespace quillory {

class KitClock;
class MenuKeyboardHost;
class NoteTextView;

// The small bar at the top right of a code box: the block's language, a menu to change it, a
// field for any other language and, while the pointer is over the block, a copy button. It
// holds no model; the manager hands it the language and mode and hears back through callbacks.
class NoteCodeBlockHeader : public QWidget {
    Q_OBJECT
public:
    enum class Mode { resting, choosing, typing };

    struct Fields {
        std::optional<QString> language;
        bool showsCopy = false;
        Mode mode = Mode::resting;
        std::function<void(Mode)> onMode = [](Mode) {};
        std::function<void(const std::optional<QString>&)> onSetLanguage = [](const std::optional<QString>&) {};
        std::function<void()> onCopy = [] {};
    };

    struct KnownLanguage {
        const char* title;
        const char* id;
    };
    static const QList<KnownLanguage>& knownLanguages();
    // "Plain text" for none, the known title matched ignoring case, else the language as stored.
    static QString displayName(const std::optional<QString>& language);

    static constexpr double rowHeight = 20;
    static constexpr double fieldWidth = 80;
    static constexpr double menuWidth = 150;
    static constexpr double copyConfirmation = 1.5;  // seconds

    explicit NoteCodeBlockHeader(Fields fields, QWidget* parent = nullptr);

    // A new bar in this view: its own state (the draft, the copy confirmation) stays.
    void setFields(Fields fields);
    const Fields& fields() const { return fields_; }
    bool didCopy() const { return didCopy_; }
    QString draft() const;

    QWidget* copyButton() const { return copy_; }
    QWidget* languageButton() const { return language_; }
    QLineEdit* languageField() const { return field_; }
    // The open menu, none while resting or typing.
    QWidget* menu() const { return menu_; }

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void copyCode();
    void commitDraft();
    void buildMenu();

    Fields fields_;
    KitClock& clock_;
    QWidget* row_;
    QWidget* copy_;
    QWidget* language_;
    QLineEdit* field_;
    QPointer<QWidget> menu_;
    bool didCopy_ = false;
};

// The bars of one note text view: finds the code blocks on screen after edits and scrolls, keeps
// one bar per block over its code box (reused by block, then by position), follows the block under the pointer and the one bar
// whose menu or field is open, and turns the bars' requests into edits of the text view.
class NoteCodeBlockHeaders : public QObject {
    Q_OBJECT
public:
    struct Block {
        int start = 0;
        std::optional<QString> language;
        QRectF frame;  // the code box in document coordinates
        bool operator==(const Block&) const = default;
    };
    struct Open {
        int start = 0;
        NoteCodeBlockHeader::Mode mode = NoteCodeBlockHeader::Mode::resting;
        bool operator==(const Open&) const = default;
    };

    explicit NoteCodeBlockHeaders(NoteTextView* textView);
    ~NoteCodeBlockHeaders() override;

    const QList<NoteCodeBlockHeader*>& views() const { return views_; }
    const QList<Block>& blocks() const { return blocks_; }
    std::optional<int> hoveredStart() const { return hoveredStart_; }
    const std::optional<Open>& open() const { return open_; }
    bool isUpdateScheduled() const { return isUpdateScheduled_; }
    // How often the bars were rebuilt and the blocks collected (for checking the coalescing).
    int updateCount() const { return updateCount_; }
    int refreshCount() const { return refreshCount_; }

    // One refresh on the next turn of the event loop, however often it is asked for before.
    void setNeedsUpdate();
    // The pointer at `point` (document coordinates), none when it left the text.
    void updateHover(std::optional<QPointF> point);
    void update();
    void refresh();
    // Any change of the text's selection closes an open menu or field.
    void closeOpen();
    // Keeps the bars over their boxes as the text scrolls; nothing is rebuilt.
    void place();

    void setMode(int start, NoteCodeBlockHeader::Mode mode);
    void applyLanguage(int start, const std::optional<QString>& language);
    void copyBlock(int start);

private:
    void placeView(NoteCodeBlockHeader* view, const QRectF& frame) const;

    QPointer<NoteTextView> textView_;
    QList<NoteCodeBlockHeader*> views_;
    QList<int> shownStarts_;  // the block each bar was made for, in the order of `views_`
    QList<Block> blocks_;
    std::optional<int> hoveredStart_;
    std::optional<Open> open_;
    bool isUpdateScheduled_ = false;
    int updateCount_ = 0;
    int refreshCount_ = 0;
};

}  // namespace quillory
