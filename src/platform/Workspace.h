#pragma once

#include <QList>
#include <QUrl>
#include <functional>

// Opens web pages, e-mail drafts and folders with the user's own applications.
namespace quillory::workspace {

using Opener = std::function<bool(const QUrl&)>;

// True when the system took the address. When no application took it, the teller says so in one
// sentence (refusalSentence). Under our test runner nothing is launched, and nothing said, unless
// a test installed an opener of its own.
bool open(const QUrl& url);
// The same for a caller that tells of a refusal in its own words: nothing is said here.
bool openQuietly(const QUrl& url);

// Replaces the opener for the whole process; an empty one restores the default.
void setOpener(Opener opener);

// "No application could open “<address>”.", a local file named by its path.
QString refusalSentence(const QUrl& url);
using Teller = std::function<void(const QString& sentence)>;
// Who tells the user for the whole process (the application installs it); none: nobody.
void setTeller(Teller teller);

using Revealer = std::function<void(const QList<QUrl>&)>;

// "Show in Folder": a file manager window that selects the files, all of them in one call; where
// no file manager answers on the session bus, each folder holding them is opened instead. Under our
// test runner nothing is launched unless a test installed a revealer of its own.
void reveal(const QList<QUrl>& urls);

// Replaces the revealer for the whole process; an empty one restores the default.
void setRevealer(Revealer revealer);

}  // namespace quillory::workspace
