#pragma once

#include "model/note/NoteDocument.h"
#include "model/note/NoteMarkdown.h"
#include "notes/editor/NoteEditorController.h"
#include "notes/editor/NoteEditorView.h"
#include "notes/editor/NoteOutline.h"
#include "notes/editor/NoteTextView.h"
#include "support/TestMetaTypes.h"

#include <QDebug>
#include <QMetaType>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QWidget>
#include <memory>

namespace quillory::test {

inline NoteBlock textBlock(NoteBlockKind kind, const QString& words) { return NoteBlock{std::move(kind), {NoteRun{words, {}, {}}}}; }
inline NoteBlock plain(const QString& words) { return textBlock(NoteBlockKind::paragraph(), words); }
inline NoteDocument document(QList<NoteBlock> blocks) { return NoteDocument{std::move(blocks)}; }

// `levels.size()` outline entries with those levels, titled and numbered by their index.
inline QList<NoteOutlineEntry> outlineEntries(const QList<int>& levels) {
    QList<NoteOutlineEntry> outline;
    for (const int level : levels) {
        const int id = int(outline.size());
        outline.append({id, level, QStringLiteral("Heading %1").arg(id), id * 10});
    }
    return outline;
}

inline QList<int> outlineIDs(const QList<NoteOutlineEntry>& outline) {
    QList<int> result;
    for (const NoteOutlineEntry& entry : outline) result.append(entry.id);
    return result;
}

// Markdown of every kind a note holds, about `sections` × 600 characters.
inline QString pastedMarkdown(int sections) {
    QString text;
    for (int i = 0; i < sections; ++i) {
        text += QStringLiteral(
                    "## Pasted %1\n\n"
                    "A paragraph %1 with *emphasis*, **strong words**, `code` and [a link](https://example.org/%1) "
                    "that runs on as notes do.\n\n"
                    "- first point %1\n- second point\n  - nested point\n"
                    "1. one\n2. two\n"
                    "- [ ] open task %1\n- [x] done task\n\n"
                    "> A quoted line %1.\n\n"
                    "```cpp\nint value = %1;\nreturn value * 2;\n```\n\n")
                    .arg(i);
        if (i % 7 == 3) text += QStringLiteral("| Item | Count |\n| --- | ---: |\n| a%1 | 1 |\n| b | 2 |\n\n").arg(i);
    }
    return text;
}

// The text as the editor holds it: characters, paragraph formats, character formats and the
// styling laid over each paragraph.
inline QString shape(const QTextDocument& text) {
    QString shown;
    {
        QDebug out(&shown);
        for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
            out << block.text() << block.blockFormat().properties();
            for (auto it = block.begin(); !it.atEnd(); ++it)
                out << it.fragment().length() << it.fragment().charFormat().properties();
            for (const QTextLayout::FormatRange& range : block.layout()->formats())
                out << range.start << range.length << range.format.properties();
        }
    }
    return shown;
}

// A note editor view on `fields` filling `window` at `size`, shown; with `active`, the window is
// active and the note's text has the keyboard. None when the window did not come up.
inline NoteEditorView* showEditorView(NoteEditorFields fields, QWidget& window, QSize size, bool active = true) {
    auto* view = new NoteEditorView(std::move(fields), &window);
    window.resize(size);
    view->setGeometry(window.rect());
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return nullptr;
    if (active) {
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window)) return nullptr;
        view->controller().textView()->setFocus();
    }
    return view;
}

// An editor on screen, so its text is laid out at a known width.
struct Editor {
    std::unique_ptr<NoteEditorController> controller;
    QList<NoteDocument> emitted;

    Editor(const NoteDocument& loaded, NoteEditorStyle style = NoteEditorStyle::note(), QSize size = {600, 400})
        : controller(std::make_unique<NoteEditorController>(loaded, nullptr, style)) {
        controller->onDocumentChange = [this](const NoteDocument& changed) { emitted.append(changed); };
        NoteTextView* view = controller->textView();
        view->resize(size);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view));
    }
    NoteTextView& view() const { return *controller->textView(); }
    QTextDocument& text() const { return *view().document(); }
    QTextBlock paragraph(int index) const { return text().findBlockByNumber(index); }
    void caretAt(int position) const { view().setSelectedRange({position, 0}); }
    void select(int location, int length) const { view().setSelectedRange({location, length}); }
    // The document the text holds now.
    NoteDocument read() const {
        controller->flushDocumentChange();
        return controller->lastEmitted();
    }
    // The middle of the character at `position`, in the view's viewport.
    QPoint pointAt(int position) const {
        const QTextBlock block = text().findBlock(position);
        const QTextLayout* layout = block.layout();
        const QTextLine line = layout->lineForTextPosition(position - block.position());
        const double left = line.cursorToX(position - block.position());
        const double right = line.cursorToX(position - block.position() + 1);
        return QPointF(layout->position().x() + (left + right) / 2, layout->position().y() + line.y() + line.height() / 2)
            .toPoint();
    }
};

// A property of the character format at `position`; invalid when the character has none.
inline QVariant propertyAt(const Editor& editor, int position, int key) {
    const QTextBlock block = editor.text().findBlock(position);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.position() <= position && position < fragment.position() + fragment.length())
            return fragment.charFormat().property(key);
    }
    return {};
}

// Failures show documents as Markdown, with each block's kind and runs.
QString describe(const NoteDocument& note);

}  // namespace quillory::test

namespace quillory {
inline char* toString(const NoteDocument& note) { return QTest::toString(test::describe(note)); }
}  // namespace quillory

inline QString quillory::test::describe(const NoteDocument& note) {
    QString shown = NoteMarkdown::markdown(note) + QStringLiteral(" |");
    for (const NoteBlock& block : note.blocks) {
        shown += QStringLiteral(" [%1:").arg(block.kind.value.index());
        for (const NoteRun& run : block.runs) shown += QStringLiteral(" '%1'/%2").arg(run.text).arg(run.style.rawValue);
        shown += u']';
    }
    return shown;
}
