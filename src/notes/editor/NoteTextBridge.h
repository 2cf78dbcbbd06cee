#pragma once

#include "model/note/NoteDocument.h"
#include "model/note/NoteNormalizing.h"

#include <QObject>
#include <QPointer>
#include <QTextBlock>
#include <limits>
#include <memory>
#include <optional>

class QTextCursor;
class QTextDocument;

// Between a NoteDocument and the editor's text: every block one paragraph (one QTextBlock, so
// the text's last separator is the last paragraph's newline and offsets carry over), its runs
// with their inline keys and links, a media block as one attachment character.
namespace quillory {

class NoteMediaContext;
struct NoteParagraphInfo;

// Replaces the content of `text` with the document, styled for a sticky unless `styled` is off
// (for a caller that styles the whole text its own way next). Without a context media blocks
// cannot be built and become empty paragraphs. Records no undo step.
void writeNoteText(QTextDocument& text, const NoteDocument& document,
                   const std::shared_ptr<NoteMediaContext>& context, bool styled = true);
// Writes the blocks as paragraphs at the cursor, unstyled: the first one into the cursor's
// paragraph when `intoCurrent`, each other one after a new paragraph break.
void insertNoteBlocks(QTextCursor& cursor, const QList<NoteBlock>& blocks,
                      const std::shared_ptr<NoteMediaContext>& context, bool intoCurrent);
// A new text holding the document.
std::unique_ptr<QTextDocument> noteAttributedText(const NoteDocument& document,
                                                  const std::shared_ptr<NoteMediaContext>& context);

// The normalised document the text holds.
NoteDocument noteDocumentFromText(const QTextDocument& text);
// Reads one text back into documents again and again, keeping what each paragraph read as until
// the text changes there: a read after an edit converts the changed paragraphs only. Paragraphs
// holding media are read every time, since a block can change inside its attachment.
class NoteTextReader : public QObject {
    Q_OBJECT
public:
    explicit NoteTextReader(QTextDocument& text, QObject* parent = nullptr);
    // The same as `noteDocumentFromText` of the text.
    NoteDocument read();
    // Drops what is kept for the paragraphs over [from, to].
    void forget(int from, int to);
    // Reads the paragraphs over [from, to] now, so that the next read finds them kept.
    void readAhead(int from, int to);
    // Reads the paragraphs from `paragraph` to the last into `blocks`, each normalised as it comes
    // and kept with its paragraph: a text read in parts, `finish` of the normaliser still to come.
    // With `end`, the reading stops there: the paragraph holding it is read up to it (and, cut
    // short, not kept).
    void readOn(QTextBlock paragraph, QList<NoteBlock>& blocks, NoteBlockNormalizer& normalizer,
                int end = std::numeric_limits<int>::max());
    // How many paragraphs the last read converted (for checking the reuse).
    int lastConverted() const { return lastConverted_; }
    // How many blocks the reads so far copied because a list they read into had to move to grow
    // (for checking that a long note's list is made once: each move copies all read before it).
    qsizetype movedBlocks() const { return movedBlocks_; }

    // Reads a text too long to read at once over several calls: each goes on from where the
    // last stopped for about `seconds`, and says whether the whole text has been read; a change
    // of the text meanwhile starts it again. `takeRead` then gives what `read` would.
    bool readSome(double seconds);
    NoteDocument takeRead();
    void dropReading();

private:
    // What the text is at: a reading goes on only while this stays.
    struct Mark {
        int changes = 0;
        int revision = 0;
        int characters = 0;
        int paragraphs = 0;
        bool operator==(const Mark&) const = default;
    };
    Mark mark() const;
    struct Reading {
        Mark at;
        NoteDocument document;
        QTextBlock next;
        int converted = 0;
        qsizetype moved = 0;
        NoteBlockNormalizer normalizer;  // the blocks read so far are normalised as they come
    };

    QPointer<QTextDocument> text_;
    int lastConverted_ = 0;
    qsizetype movedBlocks_ = 0;
    int changes_ = 0;
    std::optional<Reading> reading_;
};

// One paragraph as blocks, read from its characters in [from, to) of the text: every attachment
// character its media block, the text around one a paragraph of the kind `info` gives, in their
// order, so no character is dropped. A paragraph without media is one block, empty or not.
QList<NoteBlock> noteBlocksFromParagraph(const QTextBlock& paragraph, const NoteParagraphInfo& info, int from = 0,
                                         int to = std::numeric_limits<int>::max());
// What `block` reads as once it goes into the text before the paragraph's characters from
// `from` to its end, which its paragraph then takes: the block continued by them (or, a media
// block, followed by them as a paragraph of their own).
QList<NoteBlock> noteBlocksJoining(const NoteBlock& block, const QTextBlock& paragraph, int from);
// Appends the run of one stretch of equal character formats; attachment characters are dropped,
// and so are links that lead neither to the web nor to a note.
void noteRunsFromText(const QTextCharFormat& format, const QString& text, QList<NoteRun>& runs);
void noteRunsFromText(const QTextCharFormat& format, const QString& text, NoteRuns& runs);

// Removes the cursor's selection the way the note text reads a paragraph: when it joins
// paragraphs, the joined one keeps the block keys of the last one (its surviving newline).
void removeNoteText(QTextCursor& cursor);

}  // namespace quillory
