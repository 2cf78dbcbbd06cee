// Note content leaves as note Markdown with readable plain text beside it, and comes back as
// Markdown, files, images or web links: copy, cut, paste, drop and image import.
#include "model/WebUrl.h"
#include "model/WorkerPool.h"
#include "model/note/NoteMarkdown.h"
#include "model/space/MimePasteboard.h"
#include "model/space/SystemPasteboard.h"
#include "notes/editor/NoteAttachment.h"
#include "notes/editor/NoteEditorController.h"
#include "notes/editor/NoteMedia.h"
#include "notes/editor/NoteMediaContext.h"
#include "notes/editor/NoteMediaHostingView.h"
#include "notes/editor/NoteSlicedPaste.h"
#include "notes/editor/NoteTextBridge.h"
#include "notes/editor/NoteTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QUuid>
#include <QApplication>
#include <QtConcurrent/QtConcurrentRun>
#include <QTimer>
#include <QElapsedTimer>
#include <QFutureWatcher>

namespace quillory {

namespace {

QString markdownType() { return QString::fromLatin1(NoteEditorController::noteMarkdownPasteboardType); }

// A drop's data read through the pasteboard interface; a drop is never written to.
class DropPasteboard final : public Pasteboard {
public:
    explicit DropPasteboard(const QMimeData& data) : data_(data) {}
    void clearContents() override {}
    void setData(const QString&, const QByteArray&) override {}
    std::optional<QByteArray> data(const QString& type) const override { return MimePasteboard::data(data_, type); }
    QList<Url> urls(bool fileURLsOnly) const override { return MimePasteboard::urls(data_, fileURLsOnly); }
    std::optional<QString> string() const override { return MimePasteboard::string(data_); }

private:
    const QMimeData& data_;
};

// A raw image of a paste or drop as a "Pasted Image " file in the temporary folder, readable by
// the user alone; none when it cannot be written.
std::optional<QString> writePastedImage(const QByteArray& png) {
    const QString name = QStringLiteral("Pasted Image ") +
                         QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().left(6) + QStringLiteral(".png");
    const QString path = QDir(QDir::tempPath()).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return std::nullopt;
    if (file.write(png) != png.size()) {
        file.remove();
        return std::nullopt;
    }
    file.close();
    return path;
}

QList<QString> localPaths(const QList<Url>& urls) {
    QList<QString> paths;
    for (const Url& url : urls) paths.append(url.qurl().toLocalFile());
    return paths;
}

bool isMediaBlock(const NoteBlock& block) { return block.kind.isMedia(); }

}  // namespace

// Runs on another thread for a large paste.
NoteEditorController::PastedText NoteEditorController::readPastedText(const QString& text) {
    if (NoteMarkdown::containsTablePipe(text)) {
        NoteDocument parsed = NoteMarkdown::parse(text);
        if (std::any_of(parsed.blocks.cbegin(), parsed.blocks.cend(),
                        [](const NoteBlock& block) { return block.kind.is<NoteBlockKind::Table>(); }))
            return {std::move(parsed), std::nullopt};
    }
    if (std::optional<Url> link = webURLFromText(text, false)) return {std::nullopt, std::move(link)};
    if (NoteMarkdown::looksLikeMarkdown(text)) return {NoteMarkdown::parse(text), std::nullopt};
    return {};
}

namespace {

// The characters a block takes in the text: its runs and its newline, a media block its
// character and newline.
int insertedCharacters(const NoteBlock& block) {
    int characters = 1;
    if (block.kind.isMedia()) return characters + 1;
    for (const NoteRun& run : block.runs) characters += int(run.text.size());
    return characters;
}

}  // namespace


// MARK: - Controller

std::optional<QString> NoteEditorController::pasteboardPlainText(NoteTextRange range) const {
    if (range.length <= 0 || !textView_) return std::nullopt;
    const QList<NoteTextRange> lines = textView_->codeBlockLines(range.location);
    // Exactly one whole code block (its last newline may be left out) goes with its fence.
    if (!lines.isEmpty() && range.location <= lines.first().location && lines.last().end() - 1 <= range.end() &&
        range.end() <= lines.last().end())
        return textView_->codeBlockMarkdown(range.location);
    return NoteMarkdown::markdownForPasteboard(textView_->documentInRange(range).blocks);
}

bool NoteEditorController::pasteFromPasteboard(const Pasteboard& pasteboard) {
    if (style_.kind != NoteEditorStyle::Kind::note) {
        if (const auto markdown = pasteboard.data(markdownType())) {
            insertPastedDocument(NoteMarkdown::parse(QString::fromUtf8(*markdown)));
            return true;
        }
        if (const auto text = pasteboard.string(); text && NoteMarkdown::looksLikeMarkdown(*text)) {
            insertPastedDocument(NoteMarkdown::parse(*text));
            return true;
        }
        return false;
    }
    if (const QList<Url> files = pasteboard.urls(true); !files.isEmpty()) {
        addImages(localPaths(files));
        return true;
    }
    if (const auto markdown = pasteboard.data(markdownType())) {
        QString text = QString::fromUtf8(*markdown);
        if (text.size() > largePasteCharacters) pasteLater(std::move(text), true);
        else insertPastedDocument(NoteMarkdown::parse(text));
        return true;
    }
    if (const std::optional<QString> text = pasteboard.string()) {
        if (text->size() <= largePasteCharacters) return insertPastedText(readPastedText(*text));
        pasteLater(*text, false);
        return true;
    }
    const std::optional<QByteArray> png = pngDataFromPasteboard(pasteboard);
    if (!png) return false;
    const std::optional<QString> file = writePastedImage(*png);
    if (!file) {
        onError(QStringLiteral("The pasted image could not be read."));
        return false;
    }
    addImages({*file});
    return true;
}

void NoteEditorController::insertPastedDocument(NoteDocument document) {
    if (style_.kind != NoteEditorStyle::Kind::note) document.blocks.removeIf(isMediaBlock);
    if (!textView_ || document.blocks.isEmpty()) return;
    NoteTextView& view = *textView_;
    view.leaveMediaParagraph();
    const NoteTextRange selection = view.selectedRange();

    // The blocks are read only: they may share their storage with the reading that made them,
    // and a copy of a whole long paste would cost the first slice the paste's length.
    const QList<NoteBlock>& blocks = std::as_const(document.blocks);
    if (blocks.size() == 1 && !blocks.first().kind.isMedia()) {
        // One block goes inline: its runs without a paragraph of their own.
        QString inserted;
        for (const NoteRun& run : blocks.first().runs) inserted += run.text;
        view.applyOwnEdit(selection, inserted, [&](QTextCursor& cursor) {
            cursor.setPosition(selection.location);
            cursor.setPosition(selection.end(), QTextCursor::KeepAnchor);
            removeNoteText(cursor);
            for (const NoteRun& run : blocks.first().runs) {
                QTextCharFormat format;
                const NoteTextAttributes attributes = noteRunAttributes(run.style, run.link);
                for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) format.setProperty(it.key(), it.value());
                cursor.insertText(run.text, format);
            }
        });
        view.setSelectedRange({selection.location + int(inserted.size()), 0});
        view.ensureCursorVisible();
        return;
    }

    // Whole paragraphs, each with its newline; a media block is its character and newline.
    int inserted = 0;
    for (const NoteBlock& block : blocks) inserted += insertedCharacters(block);
    const NoteTextRange paragraph = view.paragraphRange(selection.location);
    const bool replaces = paragraph.length == 1 && !view.isMediaParagraph(paragraph);
    const NoteTextRange target = replaces ? paragraph : NoteTextRange{paragraph.end(), 0};
    if (inserted > largePasteCharacters) {
        if (!slicedPaste_) {
            slicedPaste_ = std::make_unique<SlicedPaste>();
            slicedPaste_->serial = ++pasteSerial_;
            QCoreApplication::instance()->installEventFilter(this);
        }
        SlicedPaste& paste = *slicedPaste_;
        paste.sliceCharacters = std::max(largePasteCharacters / 32, qsizetype(64));
        paste.blocks = std::move(document.blocks);
        paste.target = target;
        paste.replaces = replaces;
        paste.end = QTextCursor(view.document());
        paste.end.setPosition(paragraph.end() - 1);
        paste.caret = view.textCursor().position();
        insertPasteSlice();
        return;
    }
    view.applyOwnEdit(target, QString(inserted, u' '), [&](QTextCursor& cursor) {
        // Qt writes nothing after the text's last separator: the paragraphs go in before the
        // target paragraph's own separator, which ends the last of them.
        cursor.setPosition(paragraph.end() - 1);
        insertNoteBlocks(cursor, document.blocks, context_, replaces);
    });
    view.setSelectedRange({target.location + inserted - target.length, 0});
    view.ensureCursorVisible();
}

bool NoteEditorController::insertPastedText(PastedText pasted) {
    if (pasted.document) {
        insertPastedDocument(std::move(*pasted.document));
        return true;
    }
    if (!pasted.link) return false;
    if (!textView_) return true;
    const NoteTextRange selection = textView_->selectedRange();
    if (selection.length == 0) textView_->insertMedia({NoteMedia{NoteMedia::LinkCard{*pasted.link}}}, context_);
    else textView_->setLink(*pasted.link, selection);
    return true;
}

void NoteEditorController::pasteLater(QString text, bool markdownOnly) {
    finishPaste();  // one still going in goes in first
    if (!textView_) return;
    auto paste = std::make_unique<SlicedPaste>();
    paste->serial = ++pasteSerial_;
    paste->generation = loadGeneration_;
    paste->selection = textView_->textCursor();
    paste->reading = QtConcurrent::run(generalWorkers(), [text, markdownOnly] {
        return markdownOnly ? PastedText{NoteMarkdown::parse(text), std::nullopt} : readPastedText(text);
    });
    if (!markdownOnly) paste->text = std::move(text);
    const int serial = paste->serial;
    auto* watcher = new QFutureWatcher<PastedText>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, serial] {
        watcher->deleteLater();
        if (slicedPaste_ && slicedPaste_->serial == serial && slicedPaste_->reading.isValid()) takePasteReading();
    });
    watcher->setFuture(paste->reading);
    slicedPaste_ = std::move(paste);
    QCoreApplication::instance()->installEventFilter(this);
}

void NoteEditorController::takePasteReading() {
    SlicedPaste& paste = *slicedPaste_;
    PastedText pasted = paste.reading.result();  // waits while it is still being read
    paste.reading = {};
    if (!textView_ || paste.generation != loadGeneration_) {
        slicedPaste_.reset();
        QCoreApplication::instance()->removeEventFilter(this);
        return;
    }
    // It goes where it was asked for, whatever was clicked meanwhile.
    textView_->setTextCursor(paste.selection);
    if (pasted.document) {
        insertPastedDocument(std::move(*pasted.document));  // in slices when it is large
        if (slicedPaste_ && slicedPaste_->blocks.isEmpty()) {
            slicedPaste_.reset();  // nothing went in
            QCoreApplication::instance()->removeEventFilter(this);
        }
        return;
    }
    const std::unique_ptr<SlicedPaste> done = std::move(slicedPaste_);
    QCoreApplication::instance()->removeEventFilter(this);
    if (!insertPastedText(std::move(pasted))) textView_->insertPlainText(done->text);
}

void NoteEditorController::insertPasteSlice() {
    SlicedPaste& paste = *slicedPaste_;
    if (!textView_ || paste.isInserting) return;
    NoteTextView& view = *textView_;
    QElapsedTimer timer;
    timer.start();
    keepScrollBarOfLongText();  // the hand-out that sets it waits for the end
    const bool first = paste.next == 0;
    qsizetype end = paste.next;
    int characters = 0;
    while (end < paste.blocks.size() && (end == paste.next || characters < paste.sliceCharacters))
        characters += insertedCharacters(std::as_const(paste.blocks)[end++]);
    const QList<NoteBlock> slice = paste.blocks.mid(paste.next, end - paste.next);
    const int at = paste.end.position();
    // Each slice is a step of the text's history of its own, so that undo can take them out
    // again a stretch at a time; a history kept elsewhere gets the paste as one step.
    if (first) paste.historyFrom = undoManager() == view.document() ? view.document()->availableUndoSteps() : -1;
    paste.isInserting = true;
    view.applyOwnEdit(first ? paste.target : NoteTextRange{at + 1, 0}, QString(characters, u' '),
                      [&](QTextCursor& cursor) {
                          cursor.setPosition(at);
                          insertNoteBlocks(cursor, slice, context_, first && paste.replaces);
                          paste.end.setPosition(cursor.position());
                      },
                      !first && paste.historyFrom < 0);
    paste.isInserting = false;
    // Read now, a slice at a time: the hand-out at the end finds every pasted paragraph read.
    reader_->readAhead(at + 1, paste.end.position());
    // Laid out and its media placed now, in the slice's time: left to the turns after, that work
    // would fall in one turn with the next slice, and the slice size would not allow for it.
    if (QAbstractTextDocumentLayout* layout = view.document()->documentLayout())
        layout->blockBoundingRect(paste.end.block());
    if (NoteMediaHosting* hosting = view.mediaHosting()) hosting->place();
    paste.next = end;
    paste.inserted += characters;
    // The caret waits where the paste began (a selection goes, as it does at the paste's end) and
    // goes after the paste at the end: following the text in, it would have Qt lay out all the
    // text above it at each blink. Later slices go in after it.
    if (first) view.setSelectedRange({paste.caret, 0});
    if (paste.next < paste.blocks.size()) {
        // The next slice aims at the slice time, growing at most twofold.
        const double seconds = std::max(double(timer.nsecsElapsed()) / 1e9, 1e-4);
        paste.sliceCharacters = std::clamp(qsizetype(double(paste.sliceCharacters) * SlicedPaste::sliceTime / seconds),
                                           qsizetype(64), 2 * paste.sliceCharacters);
        continuePasteLater([this, serial = paste.serial] {
            if (slicedPaste_ && slicedPaste_->serial == serial && !slicedPaste_->reading.isValid()) insertPasteSlice();
        });
        return;
    }
    const NoteTextRange target = paste.target;
    const int inserted = paste.inserted;
    if (paste.historyFrom >= 0) pasteSteps_.append({paste.historyFrom, view.document()->availableUndoSteps()});
    paste.releaseBlocks();
    slicedPaste_.reset();
    QCoreApplication::instance()->removeEventFilter(this);
    view.setSelectedRange({target.location + inserted - target.length, 0});
    view.ensureCursorVisible();
    handleTextChange();  // the hand-out held while it went in
}

void NoteEditorController::continuePasteLater(std::function<void()> action) {
    if (!pasteTurn_) {
        pasteTurn_ = new QTimer(this);
        pasteTurn_->setSingleShot(true);
        connect(pasteTurn_, &QTimer::timeout, this, [this] {
            if (const std::function<void()> action = std::exchange(pasteTurnAction_, {})) action();
        });
    }
    pasteTurnAction_ = std::move(action);
    pasteTurn_->start(0);
}

void NoteEditorController::finishPaste() {
    if (pasteStepsTarget_) runPasteSteps(true);
    if (!slicedPaste_ || slicedPaste_->isInserting) return;
    if (slicedPaste_->reading.isValid()) takePasteReading();
    while (slicedPaste_ && !slicedPaste_->isInserting) insertPasteSlice();
}

bool NoteEditorController::undoOrRedoPaste(bool undo) {
    finishPaste();
    if (!textView_ || undoManager() != textView_->document()) return false;
    const QTextDocument* text = textView_->document();
    const int count = text->availableUndoSteps();
    for (const PasteSteps& steps : std::as_const(pasteSteps_)) {
        if (undo && steps.to == count) pasteStepsTarget_ = steps.from;
        else if (!undo && steps.from == count && text->isRedoAvailable())
            pasteStepsTarget_ = steps.to;
    }
    if (!pasteStepsTarget_) return false;
    pasteStepsRedo_ = !undo;
    pasteStepsPerStretch_ = 1;
    QCoreApplication::instance()->installEventFilter(this);
    runPasteSteps(false);
    return true;
}

void NoteEditorController::runPasteSteps(bool whole) {
    QTextDocument* text = textView_ ? textView_->document() : nullptr;
    if (!text) {
        pasteStepsTarget_.reset();
        QCoreApplication::instance()->removeEventFilter(this);
        return;
    }
    QElapsedTimer timer;
    timer.start();
    keepScrollBarOfLongText();  // the hand-out that sets it waits for the end
    // The caret goes where Qt's undo of the whole paste would leave it; until then it stays.
    QTextCursor caret = textView_->textCursor();
    const int target = *pasteStepsTarget_;
    {
        // The stretch is laid out (and restyled, put back) once, at its end. Step by step, Qt
        // would lay out each step's change and, to place the caret it hands back, all the text
        // up to it: the whole text put back so far, at every step. That work comes after the
        // steps, so the stretch is counted in steps, as many as the last stretch's time allows.
        QTextCursor stretch(text);
        stretch.beginEditBlock();
        int steps = 0;
        while (text->availableUndoSteps() != target && (whole || steps < pasteStepsPerStretch_)) {
            const int before = text->availableUndoSteps();
            before > target ? text->undo(&caret) : text->redo(&caret);
            if (text->availableUndoSteps() == before) break;  // nothing left to take
            ++steps;
        }
        stretch.endEditBlock();
        const double seconds = std::max(double(timer.nsecsElapsed()) / 1e9, 1e-4);
        pasteStepsPerStretch_ =
            std::clamp(int(double(steps) * pasteStepsTime / seconds), 1, std::max(2 * pasteStepsPerStretch_, 1));
    }
    if (!whole && text->availableUndoSteps() != target) {
        continuePasteLater([this, target] {
            if (pasteStepsTarget_ == target) runPasteSteps(false);
        });
        return;
    }
    pasteStepsTarget_.reset();
    QCoreApplication::instance()->removeEventFilter(this);
    textView_->setTextCursor(caret);
    textView_->ensureCursorVisible();
    // Put back, it is restyled already (restyled again whole, it held the window for seconds),
    // and the reader forgot each stretch as Qt reported it (gone over again whole, a 28 MB
    // paste's paragraphs held the window 0.1 s).
    if (pasteStepsRedo_) pendingChange_.reset();
    if (hasPendingChange()) textDidChange(std::nullopt);
    else handleTextChange();  // the hand-out held while it went
}

bool NoteEditorController::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::InputMethod:
    case QEvent::Drop:
    case QEvent::ContextMenu:
    case QEvent::Close:
        finishPaste();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

bool NoteEditorController::handleDrop(const Pasteboard& pasteboard, int index) {
    if (style_.kind != NoteEditorStyle::Kind::note || !textView_) return false;
    const QList<QString> files = localPaths(pasteboard.urls(true));
    // File promises do not exist on this platform: dropped files arrive as file URLs.
    if (files.isEmpty()) {
        if (const auto png = pngDataFromPasteboard(pasteboard); png && !pasteboard.string()) {
            textView_->setSelectedRange({index, 0});
            const std::optional<QString> file = writePastedImage(*png);
            if (!file) return false;
            addImages({*file});
            return true;
        }
    }
    std::optional<Url> link;
    for (const Url& url : pasteboard.urls(false))
        if (isWebURL(url)) {
            link = url;
            break;
        }
    if (!link)
        if (const auto text = pasteboard.string()) link = webURLFromText(*text, false);
    if (!files.isEmpty()) {
        textView_->setSelectedRange({index, 0});
        addImages(files);
        return true;
    }
    if (!link) return false;
    textView_->setSelectedRange({index, 0});
    textView_->insertMedia({NoteMedia{NoteMedia::LinkCard{*link}}}, context_);
    return true;
}

void NoteEditorController::addImages(const QList<QString>& paths) {
    QList<QString> kept;
    for (const QString& path : paths) {
        const QString extension = QFileInfo(path).suffix().toLower();
        if (extension == QLatin1String("png") || extension == QLatin1String("jpg") || extension == QLatin1String("jpeg"))
            kept.append(path);
    }
    if (kept.size() < paths.size()) {
        onError(QStringLiteral("Only PNG and JPEG images can be added to a note."));
        return;
    }
    if (kept.isEmpty()) return;

    // One import after the other; the blocks go in together at the selection as it is when the
    // last one ends, and only into the editor and document they began on.
    struct Imports {
        QPointer<NoteEditorController> editor;
        int generation = 0;
        QList<QString> paths;
        qsizetype next = 0;
        QList<NoteMedia> images;
        std::optional<QString> failure;
    };
    auto imports = std::make_shared<Imports>(Imports{this, loadGeneration_, kept, 0, {}, std::nullopt});
    auto step = std::make_shared<std::function<void()>>();
    *step = [imports, weakStep = std::weak_ptr<std::function<void()>>(step)] {
        NoteEditorController* editor = imports->editor;
        if (!editor || editor->loadGeneration_ != imports->generation) return;
        if (imports->next == imports->paths.size()) {
            if (!imports->images.isEmpty() && editor->textView_)
                editor->textView_->insertMedia(imports->images, editor->context_);
            if (imports->failure) editor->onError(*imports->failure);
            return;
        }
        const QString path = imports->paths[imports->next++];
        const std::shared_ptr<std::function<void()>> again = weakStep.lock();
        editor->importImage(path, [imports, again](const FileAsset* asset, const QString& error) {
            NoteEditorController* owner = imports->editor;
            if (!owner || owner->loadGeneration_ != imports->generation) return;
            if (asset) {
                owner->context_->assets.insert(asset->id, *asset);
                imports->images.append(NoteMedia{NoteMedia::Image{asset->id, asset->displayName()}});
            } else if (!imports->failure) {
                imports->failure = error;
            }
            if (again) (*again)();
        });
    };
    // The chain keeps itself alive through the import callbacks it hands out.
    (*step)();
}

void NoteEditorController::chooseImages() {
    consumePendingSlash();
    QWidget* parent = textView_ ? textView_->window() : nullptr;
    const QStringList chosen = QFileDialog::getOpenFileNames(parent, QStringLiteral("Choose images to add to the note"),
                                                             QString(), QStringLiteral("Images (*.png *.jpg *.jpeg)"));
    if (!chosen.isEmpty()) addImages(chosen);
}

// MARK: - Text view

NoteDocument NoteTextView::documentInRange(NoteTextRange range) const {
    NoteDocument result;
    if (range.length <= 0) return result;
    const int end = range.end();
    for (const NoteTextRange& paragraph : paragraphRanges(range.location, range.length)) {
        const QTextBlock block = document()->findBlock(paragraph.location);
        const NoteParagraphInfo info = NoteParagraphInfo::ofParagraph(block);
        result.blocks.append(noteBlocksFromParagraph(block, info, range.location, end));
    }
    return result.normalized();
}

std::optional<QString> NoteTextView::plainTextWithTables(NoteTextRange range) const {
    if (range.length <= 0) return std::nullopt;
    QTextCursor cursor(document());
    cursor.setPosition(range.location);
    cursor.setPosition(range.end(), QTextCursor::KeepAnchor);
    QString text = QTextDocumentFragment(cursor).toPlainText();
    bool replaced = false;
    // From the end, so the offsets still to be replaced stay valid.
    for (QTextBlock block = document()->findBlock(range.end() - 1); block.isValid() && block.position() + block.length() > range.location;
         block = block.previous()) {
        QList<QTextFragment> fragments;
        for (auto it = block.begin(); !it.atEnd(); ++it) fragments.prepend(it.fragment());
        for (const QTextFragment& fragment : fragments) {
            const NoteAttachment* attachment = NoteAttachmentObject::attachment(fragment.charFormat());
            const auto* table = attachment ? attachment->media().as<NoteMedia::Table>() : nullptr;
            const int offset = fragment.position() - range.location;
            if (!table || offset < 0 || offset >= text.size()) continue;
            text.replace(offset, 1, table->table().markdown());
            replaced = true;
        }
    }
    return replaced ? std::optional(text) : std::nullopt;
}

void NoteTextView::copyOrCut(NoteTextCommand command) {
    if (controller_ && controller_->selectsCells) {
        if (controller_->onCellCommand) controller_->onCellCommand(command);
        return;
    }
    const NoteTextRange selection = selectedRange();
    if (selection.length == 0) return;
    // Read before a cut removes the text.
    std::optional<QString> markdown;
    if (controller_) markdown = NoteMarkdown::markdown(documentInRange(selection));
    std::optional<QString> plain = controller_ ? controller_->pasteboardPlainText(selection) : std::nullopt;
    if (!plain) plain = plainTextWithTables(selection);

    // Qt's own forms first (rich and plain text), then the Markdown, then the readable text.
    auto* contents = new QMimeData;
    const QTextDocumentFragment fragment(textCursor());
    contents->setHtml(fragment.toHtml());
    contents->setText(fragment.toPlainText());
    if (command == NoteTextCommand::cut) removeUserText(selection);
    if (markdown && controller_) contents->setData(markdownType(), markdown->toUtf8());
    if (plain) contents->setText(*plain);
    QGuiApplication::clipboard()->setMimeData(contents);
}

void NoteTextView::handlePaste() {
    if (controller_ && controller_->selectsCells) {
        if (controller_->onCellCommand) controller_->onCellCommand(NoteTextCommand::paste);
        return;
    }
    if (controller_ && controller_->pasteFromPasteboard(SystemPasteboard())) return;
    insertPlainText(QGuiApplication::clipboard()->mimeData());
}

void NoteTextView::insertPlainText(const QMimeData* source) {
    if (source && source->hasText()) insertPlainText(source->text());
}

void NoteTextView::insertPlainText(const QString& text) {
    leaveMediaParagraph();
    if (!allowsChange(selectedRange(), text)) return;
    userEdit(true, [&] {
        QTextCursor cursor = textCursor();
        removeNoteText(cursor);
        cursor.insertText(text);
        setTextCursor(cursor);
    });
}

bool NoteTextView::handleClipboardKey(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) copyOrCut(NoteTextCommand::copy);
    else if (event->matches(QKeySequence::Cut)) copyOrCut(NoteTextCommand::cut);
    else if (event->matches(QKeySequence::Paste)) handlePaste();
    else return false;
    return true;
}

void NoteTextView::routeClipboardActions(QMenu& menu) {
    for (QAction* action : menu.actions()) {
        const QString name = action->objectName();
        std::function<void()> run;
        if (name == QLatin1String("edit-copy")) run = [this] { copyOrCut(NoteTextCommand::copy); };
        else if (name == QLatin1String("edit-cut")) run = [this] { copyOrCut(NoteTextCommand::cut); };
        else if (name == QLatin1String("edit-paste")) run = [this] { handlePaste(); };
        // A long paste is several steps of Qt's history: undo takes it back whole, as Ctrl+Z does.
        else if (name == QLatin1String("edit-undo")) run = [this] { undo(); };
        else if (name == QLatin1String("edit-redo")) run = [this] { redo(); };
        else continue;
        action->disconnect();
        connect(action, &QAction::triggered, this, run);
    }
}

bool NoteTextView::canInsertFromMimeData(const QMimeData* source) const {
    return source->hasText() || source->hasUrls() || source->hasImage() ||
           source->hasFormat(QString::fromUtf16(Pasteboard::pngType)) ||
           source->hasFormat(QString::fromUtf16(Pasteboard::tiffType));
}

void NoteTextView::insertFromMimeData(const QMimeData* source) { insertPlainText(source); }

void NoteTextView::dragEnterEvent(QDragEnterEvent* event) {
    if (handleMediaMoveDrag(event)) return;
    QTextEdit::dragEnterEvent(event);
    if (canInsertFromMimeData(event->mimeData())) event->acceptProposedAction();
}

void NoteTextView::dragMoveEvent(QDragMoveEvent* event) {
    if (handleMediaMoveDrag(event)) return;
    QTextEdit::dragMoveEvent(event);
    if (canInsertFromMimeData(event->mimeData())) event->acceptProposedAction();
}

void NoteTextView::dropEvent(QDropEvent* event) {
    if (performDrop(*event) || dropOwnText(*event)) return;
    const int index = cursorForPosition(event->position().toPoint()).position();
    if (controller_ && controller_->handleDrop(DropPasteboard(*event->mimeData()), index)) {
        event->acceptProposedAction();
        return;
    }
    QTextEdit::dropEvent(event);
}

}  // namespace quillory
