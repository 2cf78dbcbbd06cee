#pragma once

#include "model/note/NoteDocument.h"
#include "model/space/Space.h"
#include "onboarding/OnboardingAnswers.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>
#include <array>
#include <map>
#include <optional>

namespace quillory {

// The demo pictures (and one movie) of the welcome space, in the order they are imported.
enum class DemoArt { swatch, flatiron, constructivist, palms, bridge, tree, riso, ink, lacabra, video };

inline constexpr std::array<DemoArt, 10> allDemoArt{DemoArt::swatch, DemoArt::flatiron, DemoArt::constructivist,
                                                    DemoArt::palms,  DemoArt::bridge,   DemoArt::tree,
                                                    DemoArt::riso,   DemoArt::ink,      DemoArt::lacabra,
                                                    DemoArt::video};

QString rawValue(DemoArt art);
// "png", "jpg" or "mov".
QString demoArtExtension(DemoArt art);
// The resource "demo-<raw value>.<extension>" among the application's resources; none when it
// is not there.
std::optional<QString> demoArtResource(DemoArt art);

using DemoArtFiles = std::map<DemoArt, QUuid>;

// The demo notes of the welcome space, in order, each with a fresh id.
QList<Note> makeWelcomeNotes();
// The welcome space: a fresh id, named from the answers, with a card for each given note and
// each imported picture, and nothing that refers to anything else.
Space makeWelcomeSpace(const OnboardingAnswers& answers, const DemoArtFiles& files, const QList<Note>& notes);

}  // namespace quillory
