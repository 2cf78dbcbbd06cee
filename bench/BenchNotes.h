#pragma once

#include "model/note/NoteDocument.h"

namespace quillory::bench {

// A note of `count` paragraphs of mixed kinds and styles.
inline NoteDocument makeNote(int count) {
    NoteDocument document;
    for (int i = 0; i < count; ++i) {
        NoteBlock block;
        switch (i % 8) {
        case 0: block.kind = NoteBlockKind::heading(1 + i % 3); break;
        case 1: block.kind = NoteBlockKind::listItem(NoteListKind::bullet); break;
        case 2: block.kind = NoteBlockKind::listItem(NoteListKind::checklist, 0, i % 16 == 2); break;
        case 3: block.kind = NoteBlockKind::codeBlock(QStringLiteral("swift")); break;
        case 4: block.kind = NoteBlockKind::quote(); break;
        default: break;
        }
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

}  // namespace quillory::bench
