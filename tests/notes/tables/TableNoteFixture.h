/*
 * Builds a real editor view around a note of three blocks, the table between two paragraphs, and
 * gives tests clicks, keys and lookups aimed at that table. The constructor wraps three hooks of
 * the media context so that a call is recorded and then passed on, which lets a test count writes
 * and size changes without altering what happens. Helpers look the block up afresh on each call
 * instead of keeping a pointer. The key helpers type into the edited cell, so call `edit` first.
 */
#pragma once

// A note holding one table, in a note editor view on screen, driven the way the user drives it.
#include "notes/editor/NoteAttachment.h"
#include "notes/editor/NoteEditorFlush.h"
#include "notes/editor/NoteEditorTestSupport.h"
#include "notes/editor/NoteMediaContext.h"
#include "notes/editor/NoteMediaHostingView.h"
#include "notes/editor/NoteTextView.h"
#include "notes/tables/NoteTableBlock.h"
#include "notes/tables/NoteTableLayout.h"
#include "model/Uuid.h"

#include <QCoreApplication>
#include <QTest>
#include <QTextCursor>
#include <memory>

namespace quillory::test {

using Cell = NoteTableCellPosition;

inline NoteBlock tableBlock(const NoteTable& table) { return NoteBlock{NoteBlockKind::table(table), {}}; }

// A note holding one table, in a note editor view on screen with the keyboard.
struct TableNote {
    QUuid id = uuid::random();
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    NoteEditorFlush flush;
    QList<Note> stored;
    NoteEditorView* view = nullptr;
    QList<NoteTable> written;  // every table the block handed to `setTable`
    int sizeChanges = 0;
    int typedAfter = 0;

    // The lambdas below capture `this`. That stays valid because the unique_ptr member rules out
    // copying and the declared destructor rules out an implicit move.
    explicit TableNote(const NoteTable& table, QSize size = {900, 700}) {
        NoteEditorFields fields;
        fields.note = Note{id, document({plain(QStringLiteral("Above")), tableBlock(table), plain(QStringLiteral("Below"))})};
        fields.setNote = [this](const Note& note) { stored.append(note); };
        fields.editorFlush = &flush;
        view = showEditorView(std::move(fields), *window, size);
        QVERIFY(view);
        NoteMediaContext& context = this->context();
        // Copied before it is replaced: the wrapper only records, and the change itself is still
        // made by the hook that was there.
        const auto setTable = context.setTable;
        context.setTable = [this, setTable](NoteAttachment* attachment, const NoteTable& next) {
            written.append(next);
            setTable(attachment, next);
        };
        const auto sizeChanged = context.tableSizeChanged;
        context.tableSizeChanged = [this, sizeChanged](NoteAttachment* attachment) {
            ++sizeChanges;
            sizeChanged(attachment);
        };
        const auto typeAfter = context.typeAfter;
        context.typeAfter = [this, typeAfter](NoteAttachment* attachment) {
            ++typedAfter;
            typeAfter(attachment);
        };
        place();
        QVERIFY(block());
    }

    // The view flushes on its way out, into the counters above.
    ~TableNote() { window.reset(); }

    NoteEditorController& controller() const { return view->controller(); }
    NoteTextView& text() const { return *controller().textView(); }
    NoteMediaContext& context() const { return controller().context(); }
    NoteMediaHosting& hosting() const { return *text().mediaHosting(); }
    // Events run first so that pending work is done before placing, and again so that whatever
    // placing queued is done before the caller looks.
    void place() const {
        QCoreApplication::processEvents();
        hosting().place();
        QCoreApplication::processEvents();
    }
    // Null when nothing is hosted or the first hosted view holds another kind of block. The
    // helpers below dereference it unchecked.
    NoteTableBlock* block() const {
        const QList<NoteMediaHostingView*> views = hosting().views();
        return views.isEmpty() ? nullptr : qobject_cast<NoteTableBlock*>(views.first()->block());
    }
    NoteAttachment& attachment() const { return *block()->attachment(); }
    NoteTable table() const { return block()->table(); }
    int undoCount() const { return text().document()->availableUndoSteps(); }
    NoteTextView& cell() const { return *block()->session()->textView(); }
    int caret() const { return cell().textCursor().position(); }
    QString cellText() const { return block()->session()->cellText(); }

    // The middle of a cell in the pointer layer.
    QPoint cellPoint(Cell at) const {
        return block()->layout()->cellRect(at.row, at.column).center().toPoint();
    }
    void click(Cell at) const {
        QTest::mouseClick(block()->hits(), Qt::LeftButton, {}, cellPoint(at));
        QCoreApplication::processEvents();
    }
    // Focus may arrive after the click has returned, so this waits for it before a test sends
    // keys.
    void edit(Cell at) const {
        click(at);
        QTRY_VERIFY(cell().hasFocus());
    }
    // The cell is looked up again for every character, so typing follows the current editor even
    // if a key brings in another.
    void type(const QString& words) const {
        for (const QChar character : words) QTest::keyClicks(&cell(), QString(character));
    }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) const {
        QTest::keyClick(&cell(), key, modifiers);
        QCoreApplication::processEvents();
    }
};

}  // namespace quillory::test
