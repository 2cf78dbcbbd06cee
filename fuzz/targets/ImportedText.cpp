#include "fuzz/FuzzTarget.h"
#include "model/note/NoteMarkdown.h"
#include "window/ImportSupport.h"

#include <QHash>
#include <QUuid>

using namespace quillory;

// An imported file becomes the same note whether the import reads its bytes as they are, with
// the front matter cut off and picture lines read in place of theirs, or the whole text decoded,
// its front matter dropped and its picture lines rewritten first.
QUILLORY_FUZZ_TARGET(imported_text) {
    constexpr const char* target = "imported_text";
    const QString title = QStringLiteral("Imported");
    const auto text = ImportSupport::importedText(QByteArray(data.constData(), data.size()));
    const auto decoded = ImportSupport::decodeImportedText(data);
    QUILLORY_FUZZ_CHECK(target, text.has_value() == decoded.has_value());
    if (!text) return;
    const QString whole = ImportSupport::normaliseImportedText(*decoded);
    const auto references = ImportSupport::pictureReferences(*text);
    if (references != ImportSupport::pictureReferences(whole)) fuzz::fail(target, "the picture lines differ");
    // Every other picture found, so that answered and unanswered lines stand side by side.
    QHash<qsizetype, QUuid> answers;
    for (qsizetype i = 0; i < references.size(); i += 2)
        answers.insert(references[i].line, QUuid::fromString(QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}")));
    const NoteDocument read = ImportSupport::importedDocument(*text, answers, references, title);
    const NoteDocument expected =
        ImportSupport::blocksFromImportedLines(ImportSupport::applyPictureAnswers(whole, answers, references), title);
    if (read != expected) fuzz::fail(target, "the note read from the bytes differs from the decoded text's");
}
