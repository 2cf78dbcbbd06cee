#pragma once

#include "model/note/NoteDocument.h"
#include "model/space/Space.h"
#include "onboarding/OnboardingAnswers.h"
#include "ui/kit/DemoArt.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <map>
#include <optional>

namespace quillory {

using DemoArtFiles = std::map<DemoArt, QUuid>;

// The three demo notes of the welcome space, in order (the trip, the sky, writing in a note),
// each with a fresh id.
QList<Note> makeWelcomeNotes();

// The welcome space: a fresh id, the answers' space name, a saved view, a title card, a card
// for each imported picture (the bridge, tree and café photos piled), the notes (all but the
// last piled) and twelve fixed stickies and a folder that teach the basics.
Space makeWelcomeSpace(const OnboardingAnswers& answers, const QList<Note>& notes, const DemoArtFiles& files);

// The height of the title card for `name`: the text wrapped at 464 points in the 40-point
// semibold system font, rounded up, plus 16.
double welcomeTitleHeight(const QString& name);

}  // namespace quillory
