/*
 * Builds repeatable note content in two independent forms: a structured document assembled block
 * by block, and raw Markdown text. Both derive their content from a running index alone, with no
 * randomness or shared state, so the same argument gives the same note on each run and timings
 * stay comparable.
 */
#pragma once

#include "model/note/NoteDocument.h"

namespace quillory::bench {

// A note of `count` paragraphs of mixed kinds and styles.
inline NoteDocument makeNote(int count) {
    NoteDocument document;
    for (int i = 0; i < count; ++i) {
        NoteBlock block;
        // Kinds repeat every eight blocks. Remainders 5, 6 and 7 reach the default branch and keep
        // the kind a new NoteBlock starts with.
        switch (i % 8) {
        // Since 8 and 3 share no factor, the level still varies: i = 0, 8, 16 give levels 1, 3, 2.
        case 0: block.kind = NoteBlockKind::heading(1 + i % 3); break;
        case 1: block.kind = NoteBlockKind::listItem(NoteListKind::bullet); break;
        // The last argument alternates between successive checklist items: true for i = 2 and 18,
        // false for 10 and 26.
        case 2: block.kind = NoteBlockKind::listItem(NoteListKind::checklist, 0, i % 16 == 2); break;
        case 3: block.kind = NoteBlockKind::codeBlock(QStringLiteral("swift")); break;
        case 4: block.kind = NoteBlockKind::quote(); break;
        default: break;
        }
        // Code gets one unstyled run; the other kinds get three, with the middle one bold.
        if (block.kind.is<NoteBlockKind::CodeBlock>()) {
            block.runs = {NoteRun{QStringLiteral("let value%1 = compute(%1) // step").arg(i), {}, {}}};
        } else {
            block.runs = {NoteRun{QStringLiteral("Paragraph %1 with ").arg(i), {}, {}},
                          NoteRun{QStringLiteral("bold words"), NoteInlineStyle::bold, {}},
                          NoteRun{QStringLiteral(" and a #tag to colour."), {}, {}}};
        }
        document.blocks.append(block);
    }
    return document;
}


// Markdown of about `bytes` in the mix of a long working note: headings, prose with emphasis,
// links and inline code, bullet, numbered and check lists, quotes, fenced code and, every 40th
// section, a small table.
inline QString longNoteMarkdown(qsizetype bytes) {
    QString text;
    text.reserve(bytes + 4096);
    // Size is tested before a whole section is added, so the text ends at or just past `bytes`;
    // the extra 4096 reserved leaves room for that last section. Zero gives an empty string.
    for (int i = 0; text.size() < bytes; ++i) {
        text += QStringLiteral(
                    "## Section %1\n\n"
                    "A paragraph of section %1 with *emphasis*, **strong words**, `inline code` and "
                    "[a link](https://example.org/page/%1) in the middle of an ordinary sentence that runs on for a "
                    "while, as notes do, and wraps over more than one line of the page.\n\n"
                    "Another paragraph, shorter, with a #tag%1 in it.\n\n"
                    "- first point %1\n- second point with _underscores_\n  - nested point\n"
                    "1. one\n2. two\n3. three\n"
                    "- [ ] open task %1\n- [x] done task\n\n"
                    "> A quoted line %1.\n\n"
                    "```cpp\nint value = %1;\nfor (int i = 0; i < value; ++i) total += i;\nreturn total * 2;\n```\n\n")
                    .arg(i);
        // The first table follows section 39, so a text too short to reach it has none.
        if (i % 40 == 39)
            text += QStringLiteral("| Item | Count | Note |\n| --- | ---: | --- |\n| a%1 | 1 | kept |\n| b | 2 | moved |\n"
                                   "| c | 3 | gone |\n\n")
                        .arg(i);
    }
    return text;
}

}  // namespace quillory::bench
