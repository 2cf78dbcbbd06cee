#pragma once

#include <QUrl>
#include <functional>

// Opens web pages, e-mail drafts and folders with the user's own applications.
namespace quillory::workspace {

using Opener = std::function<bool(const QUrl&)>;

// True when the system took the address. Under our test runner nothing is launched unless a
// test installed an opener of its own.
bool open(const QUrl& url);

// Replaces the opener for the whole process; an empty one restores the default.
void setOpener(Opener opener);

}  // namespace quillory::workspace
