#include "window/NoteTextEditor.h"

#include "notes/editor/NoteEditorController.h"
#include "notes/editor/NoteMediaContext.h"
#include "notes/editor/NoteTextView.h"
#include "platform/EditorHooks.h"

#include <QPointer>
#include <QVBoxLayout>

namespace quillory {

NoteTextEditor::NoteTextEditor(const NoteEditorFields& fields, QWidget* parent)
    : NoteEditorWidget(parent),
      fields_(fields),
      context_(std::make_shared<NoteMediaContext>(nullptr, nullptr)),
      loaded_(fields.note.document) {
    setObjectName(QStringLiteral("noteEditor"));
    context_->assets = fields.assets;
    context_->openImage = [this](const FileAsset& asset) {
        if (fields_.openImage) fields_.openImage(asset);
    };
    controller_ = new NoteEditorController(fields.note.document, context_, NoteEditorStyle::note(), this);
    controller_->onDocumentChange = [this](const NoteDocument& document) {
        handed_ = document;
        if (!fields_.setNote) return;
        Note note = fields_.note;
        note.document = document;
        fields_.note = note;
        fields_.setNote(note);
    };
    controller_->importImage = [this](const QString& path,
                                      std::function<void(const FileAsset*, const QString&)> done) {
        if (fields_.importImage) fields_.importImage(path, std::move(done));
        else done(nullptr, QString());
    };
    controller_->onOpenNote = [this](const QUuid& id) {
        if (fields_.onOpenNote) fields_.onOpenNote(id);
    };
    controller_->onSearchTag = [this](const QString& tag) {
        if (fields_.onSearchTag) fields_.onSearchTag(tag);
    };
    auto* layout = new QVBoxLayout(this);
    // The page's margins: the window's Back and Export buttons sit above the text.
    layout->setContentsMargins(96, 84, 96, 0);
    layout->addWidget(controller_->scrollView());
}

NoteTextEditor::~NoteTextEditor() { unregisterOpen(); }

void NoteTextEditor::update(const NoteEditorFields& fields) {
    const bool otherText = fields.note.document != loaded_ && fields.note.document != handed_;
    fields_ = fields;
    context_->assets = fields.assets;
    if (!otherText) return;
    // Changed from outside (a restore, an import into this note): the editor shows the new text.
    loaded_ = fields.note.document;
    controller_->setDocument(fields.note.document);
}

void NoteTextEditor::showEvent(QShowEvent* event) {
    NoteEditorWidget::showEvent(event);
    registerOpen();
}

void NoteTextEditor::hideEvent(QHideEvent* event) {
    NoteEditorWidget::hideEvent(event);
    unregisterOpen();
}

void NoteTextEditor::registerOpen() {
    NoteEditorController::setOpenNoteEditorController(controller_);
    setActiveNoteEditor(controller_, [controller = QPointer<NoteEditorController>(controller_)] {
        if (controller) controller->toggleFocusMode();
    });
    NoteEditorFlush::flush() = [controller = QPointer<NoteEditorController>(controller_)] {
        if (controller) controller->flushDocumentChange();
    };
}

void NoteTextEditor::unregisterOpen() {
    if (NoteEditorController::openNoteEditorController() != controller_) return;
    NoteEditorController::clearOpenNoteEditorController(controller_);
    clearActiveNoteEditor(controller_);
    NoteEditorFlush::flush() = {};
}

NoteEditorWidget* makeNoteTextEditor(const NoteEditorFields& fields, QWidget* parent) {
    return new NoteTextEditor(fields, parent);
}

}  // namespace quillory
