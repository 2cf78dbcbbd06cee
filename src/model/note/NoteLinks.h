#pragma once

#include "model/Url.h"

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QUuid>
#include <optional>

namespace quillory {

// "quillory-note://" + the note's id in upper case: a run link that points at a note.
Url noteLinkURL(const QUuid& noteID);
// The id of a note link (a path, query or fragment after the id is ignored); none otherwise.
std::optional<QUuid> noteLinkID(const Url& url);
bool isNoteLinkURL(const Url& url);

// A note that a link can point to.
struct NoteLinkTarget {
    QUuid id;
    QString title;
    bool operator==(const NoteLinkTarget&) const = default;
};

namespace NoteTags {

struct Match {
    qsizetype location = 0;  // UTF-16 offset of the "#"
    qsizetype length = 0;    // UTF-16 units, the "#" included
    QString name;            // the text after the "#"
    bool operator==(const Match&) const = default;
};

// The hashtag expression, built once and shared by every thread.
const QRegularExpression& expression();
// The tags of the text in order; names made only of digits, "_" and "-" are no tags.
QList<Match> matches(const QString& text);
// The name of the tag whose range holds the UTF-16 location, or none.
std::optional<QString> tag(qsizetype location, const QString& text);

}  // namespace NoteTags

}  // namespace quillory
