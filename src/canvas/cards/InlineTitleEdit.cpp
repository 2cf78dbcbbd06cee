#include "canvas/cards/InlineTitleEdit.h"

#include "model/Continuation.h"
#include "storage/FileAsset.h"

#include <QPointer>

namespace quillory {

bool InlineTitleEdit::hasLineBreak(QStringView text) {
    // Every one of these is a control or separator character, so none ever sits inside a
    // grapheme after its first scalar (a CR LF pair starts with CR): checking each character
    // is the same as checking each grapheme's first one.
    return std::ranges::any_of(text, [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
    });
}

InlineTitleEdit::InlineTitleEdit(QObject* parent) : QObject(parent) {}

void InlineTitleEdit::begin() {
    draft_ = title_;
    failure_.reset();
    setEditing(true);
    emit changed();
    emit focusRequested();
}

void InlineTitleEdit::setEditing(bool editing) {
    if (isEditing_ == editing) return;
    isEditing_ = editing;
    emit editingChanged(editing);
}

void InlineTitleEdit::setSaving(bool saving) {
    if (isSaving_ == saving) return;
    isSaving_ = saving;
    emit changed();
}

void InlineTitleEdit::fail(const QString& sentence) {
    failure_ = sentence;
    emit changed();
    emit focusRequested();
}

void InlineTitleEdit::commit() {
    if (!isEditing_ || isSaving_) return;
    const QString name = FileAsset::stripMediaExtension(draft_);
    if (name.isEmpty() || hasLineBreak(name)) {
        fail(invalidName());
        return;
    }
    if (name == title_ || !rename_) {
        setEditing(false);
        return;
    }
    failure_.reset();
    setSaving(true);
    const QPointer<InlineTitleEdit> self(this);
    whenDoneOn(rename_(name), this, [self](const QFuture<std::expected<void, QString>>& done) {
        if (!self) return;
        // A rename that never ended leaves the field open with the typed text.
        if (done.isCanceled()) return self->setSaving(false);
        const std::expected<void, QString> renamed = done.result();
        if (renamed) self->setEditing(false);
        else self->fail(renamed.error());
        self->setSaving(false);
    });
}

void InlineTitleEdit::cancel() {
    if (isSaving_) return;
    failure_.reset();
    setEditing(false);
    emit changed();
}

}  // namespace quillory
