#pragma once

#include <QByteArrayView>
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

namespace quillory::bench {

// The text read by cmark-gfm to a node tree, with the two extensions the note dialect shares
// with it, tables and strikethrough (the dialect has no bare autolinks); the caller frees it
// with cmark_node_free.
inline cmark_node* cmarkTree(QByteArrayView text) {
    static const bool registered = (cmark_gfm_core_extensions_ensure_registered(), true);
    (void)registered;
    cmark_parser* parser = cmark_parser_new(CMARK_OPT_DEFAULT);
    for (const char* name : {"table", "strikethrough"})
        if (cmark_syntax_extension* extension = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(parser, extension);
    cmark_parser_feed(parser, text.data(), size_t(text.size()));
    cmark_node* document = cmark_parser_finish(parser);
    cmark_parser_free(parser);
    return document;
}

}  // namespace quillory::bench
