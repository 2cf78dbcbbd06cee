#include "onboarding/WelcomeContent.h"

#include "model/Uuid.h"
#include "model/note/NoteMarkdown.h"
#include "model/space/SpaceLayout.h"
#include "ui/kit/KeyNames.h"

#include <QFile>

// The demo pictures live in this static library; they are registered on first use.
static void initWelcomeResources() { Q_INIT_RESOURCE(welcome); }

namespace quillory {

namespace {

SpacePlacement card(PlacedContent content, double width, double height) {
    SpacePlacement placement;
    placement.content = std::move(content);
    placement.width = width;
    placement.height = height;
    return placement;
}

}  // namespace

QString rawValue(DemoArt art) {
    static const std::array<QString, 10> names{
        QStringLiteral("swatch"), QStringLiteral("flatiron"), QStringLiteral("constructivist"),
        QStringLiteral("palms"),  QStringLiteral("bridge"),   QStringLiteral("tree"),
        QStringLiteral("riso"),   QStringLiteral("ink"),      QStringLiteral("lacabra"),
        QStringLiteral("video")};
    return names[std::size_t(art)];
}

QString demoArtExtension(DemoArt art) {
    switch (art) {
    case DemoArt::video: return QStringLiteral("mov");
    case DemoArt::swatch:
    case DemoArt::constructivist:
    case DemoArt::riso:
    case DemoArt::ink: return QStringLiteral("png");
    default: return QStringLiteral("jpg");
    }
}

std::optional<QString> demoArtResource(DemoArt art) {
    static const bool registered = (initWelcomeResources(), true);
    Q_UNUSED(registered);
    const QString path = QStringLiteral(":/onboarding/demo-") + rawValue(art) + u'.' + demoArtExtension(art);
    if (!QFile::exists(path)) return std::nullopt;
    return path;
}

QList<Note> makeWelcomeNotes() {
    const QStringList texts{
        QStringLiteral("# Welcome to Quillory\n\nEvery card on this canvas can be moved, stacked and opened. "
                       "Double-click a note to write in it.\n"),
        QStringLiteral("# Ideas\n\n- Drop pictures and files onto the canvas\n- Put cards into folders\n"
                       "- Press %1 to find anything\n")
            .arg(shortcutText(u"Ctrl+K")),
        QStringLiteral("# Reading list\n\nCollect what you read here and link notes to each other.\n"),
    };
    QList<Note> notes;
    for (const QString& text : texts) notes.append(Note{uuid::random(), NoteMarkdown::parse(text)});
    return notes;
}

Space makeWelcomeSpace(const OnboardingAnswers& answers, const DemoArtFiles& files, const QList<Note>& notes) {
    Space space{uuid::random(), SpaceViewport{460, 200, 1.6}, answers.resolvedSpaceName(), {}};
    for (const Note& note : notes) {
        space.placements.append(card(PlacedContent{PlacedNote{note.id, NoteCardStyle::document}}, 260, 200));
    }
    for (DemoArt art : allDemoArt) {
        const auto file = files.find(art);
        if (file == files.end()) continue;
        space.placements.append(card(PlacedContent{PlacedFile{file->second}}, 240, 180));
    }
    const SpaceFrames frames = SpaceLayout::flowFrames(space.placements, 0, 0, SpaceLayout::flowRowWidth);
    for (SpacePlacement& placed : space.placements) {
        if (const auto frame = frames.constFind(placed.id); frame != frames.constEnd()) {
            placed.x = frame->x;
            placed.y = frame->y;
        }
    }
    return space;
}

}  // namespace quillory
