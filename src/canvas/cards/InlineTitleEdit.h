#pragma once

#include <QFuture>
#include <QObject>
#include <QString>
#include <expected>
#include <functional>
#include <optional>

namespace quillory {

// What renaming a stored file in place does, for both of its views (a media page's title and a
// card's caption): it starts from the title, checks and cleans the typed name, runs the
// rename and keeps its failure sentence. The views show its state and forward keys and focus.
class InlineTitleEdit : public QObject {
    Q_OBJECT
public:
    // Fails with the sentence to show under the field.
    using Rename = std::function<QFuture<std::expected<void, QString>>(const QString& name)>;

    static QString invalidName() { return QStringLiteral("Enter a name on one line."); }
    // True when `text` holds a line break: a character starting a grapheme that is U+000A to
    // U+000D, U+0085, U+2028 or U+2029 (each of them always starts one).
    static bool hasLineBreak(QStringView text);

    explicit InlineTitleEdit(QObject* parent = nullptr);

    void setTitle(const QString& title) { title_ = title; }
    void setRename(Rename rename) { rename_ = std::move(rename); }
    const QString& title() const { return title_; }

    bool isEditing() const { return isEditing_; }
    bool isSaving() const { return isSaving_; }
    const std::optional<QString>& failure() const { return failure_; }
    const QString& draft() const { return draft_; }
    void setDraft(const QString& draft) { draft_ = draft; }

    // The label was clicked.
    void begin();
    // Return, or the field lost the focus.
    void commit();
    // Escape: closes unless a rename runs. The key counts as handled either way.
    void cancel();
    // The caller closed the field from outside (another card's caption opened).
    void setEditing(bool editing);

signals:
    void editingChanged(bool editing);
    // Saving, the failure or the draft changed.
    void changed();
    // The field should take the keyboard focus (it opened, or a failure came back).
    void focusRequested();

private:
    void setSaving(bool saving);
    void fail(const QString& sentence);

    QString title_;
    Rename rename_;
    bool isEditing_ = false;
    bool isSaving_ = false;
    std::optional<QString> failure_;
    QString draft_;
};

}  // namespace quillory
