#pragma once

#include "model/Uuid.h"
#include "search/SearchEntry.h"
#include "model/SearchFolding.h"

namespace quillory::test {

// An entry as the index leaves it: a fresh id and its title and body already folded.
inline SearchEntry foldedEntry(const QString& title, const QString& body = {},
                               SearchEntry::Kind kind = SearchEntry::Kind::card) {
    SearchEntry result;
    result.id = uuid::random();
    result.kind = kind;
    result.title = title;
    result.body = body;
    result.searchableTitle = searchFolded(title);
    result.searchableBody = searchFolded(body);
    return result;
}

}  // namespace quillory::test
