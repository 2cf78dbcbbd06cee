/*
 * Builds the content a new user starts with: three notes parsed from Markdown, and a space whose
 * cards sit at fixed places. The two are linked by id: the caller makes the notes first and hands
 * them to the space builder, which stores only their ids in the note cards. Picture cards work the
 * same way, through the file ids in the map. Names, interests and the space title come from the
 * answers, and shortcut texts go through one helper so they match the platform.
 */
#include "onboarding/WelcomeContent.h"

#include "model/Uuid.h"
#include "model/note/NoteMarkdown.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/KeyNames.h"

#include <QFontMetricsF>
#include <QRectF>
#include <QStringList>
#include <cmath>
#include <limits>

namespace quillory {

namespace {

// An aggregate, so the calls and tables below can write a card's place as four numbers in the
// order x, y, width, height.
struct Frame {
    double x, y, width, height;
};

// Without a parent the card lies directly in the space; with one, parentID ties it to that card,
// as the two stickies in the folder show.
SpacePlacement card(PlacedContent content, Frame frame, std::optional<QUuid> parent = std::nullopt) {
    SpacePlacement placement;
    placement.content = std::move(content);
    placement.x = frame.x;
    placement.y = frame.y;
    placement.width = frame.width;
    placement.height = frame.height;
    placement.parentID = parent;
    return placement;
}

// Each call makes a fresh id, so two stickies with equal text remain distinct. Leaving out the
// colour passes on an empty optional.
PlacedContent sticky(QString text, std::optional<QString> color = std::nullopt) {
    return PlacedContent{Sticky{uuid::random(), std::move(text), true, std::move(color)}};
}

// Key names as this platform writes them, for texts that name a shortcut.
QString keys(QAnyStringView portable) { return shortcutText(portable); }

// Zoom out is written with the minus sign, not the hyphen the shortcut is made of.
QString zoomOutKeys() {
    QString text = keys(u"Ctrl+-");
    // Only a hyphen at the very end is the key itself; one earlier in the text could be a
    // separator and is left alone.
    if (text.endsWith(u'-')) text.replace(text.size() - 1, 1, QChar(0x2212));
    return text;
}

struct PictureFrame {
    DemoArt art;
    Frame frame;
};

// The order here is the order in which the picture cards are appended. Neighbours in a row are 25
// apart: the swatch ends at 515 + 245 = 760 and the next picture starts at 785. The last three
// share one frame because they are meant to lie on each other as a pile.
constexpr std::array<PictureFrame, 10> pictureFrames{{
    {DemoArt::swatch, {515, 270, 245, 310}},
    {DemoArt::flatiron, {785, 270, 215, 382}},
    {DemoArt::constructivist, {1025, 270, 225, 310}},
    {DemoArt::palms, {1275, 270, 240, 360}},
    {DemoArt::riso, {1390, 790, 230, 320}},
    {DemoArt::video, {1645, 790, 400, 225}},
    {DemoArt::ink, {585, 1110, 430, 290}},
    {DemoArt::bridge, {1125, 790, 240, 360}},
    {DemoArt::tree, {1125, 790, 240, 360}},
    {DemoArt::lacabra, {1125, 790, 240, 360}},
}};

// The order sets each photo's index within the pile. An art listed here also needs an entry in
// pictureFrames, or there is no card to put in the pile.
constexpr std::array<DemoArt, 3> photoPile{DemoArt::bridge, DemoArt::tree, DemoArt::lacabra};

// Notes that share a pile also share this frame. It ends at 1405 + 340 = 1745, 25 short of the
// last note's frame.
constexpr Frame pileNoteFrame{1405, 1110, 340, 420};
constexpr Frame lastNoteFrame{1770, 1110, 340, 420};

// Supplies the first line of the to-do sticky, not the name of the space. The switch has no
// default, so compilers can warn about an interest that was added without a title; the final
// return covers values outside the enum.
QString interestSpaceTitle(OnboardingInterest interest) {
    switch (interest) {
    case OnboardingInterest::study: return QStringLiteral("This week");
    case OnboardingInterest::work: return QStringLiteral("Today");
    case OnboardingInterest::writing: return QStringLiteral("Ideas");
    case OnboardingInterest::inspiration: return QStringLiteral("Moodboard");
    case OnboardingInterest::everything: return QStringLiteral("One of these days");
    }
    return {};
}

// Each interest has three items, so two interests together give six, one more than interestsList()
// keeps.
QStringList interestItems(OnboardingInterest interest) {
    switch (interest) {
    case OnboardingInterest::study:
        return {QStringLiteral("Read chapter 4"), QStringLiteral("Flashcards for Friday's quiz"),
                QStringLiteral("Email the professor about the essay")};
    case OnboardingInterest::work:
        return {QStringLiteral("Review the project brief"), QStringLiteral("Send the weekly update"),
                QStringLiteral("Book the team retro")};
    case OnboardingInterest::writing:
        return {QStringLiteral("A story that starts with a typewriter"), QStringLiteral("Essay: why paper notes stick"),
                QStringLiteral("Names for the newsletter")};
    case OnboardingInterest::inspiration:
        return {QStringLiteral("Find more Swiss posters"), QStringLiteral("Frame the riso print"),
                QStringLiteral("Scan the film photos")};
    case OnboardingInterest::everything:
        return {QStringLiteral("Plan the trip"), QStringLiteral("Back up the photos"),
                QStringLiteral("Learn three chords")};
    }
    return {};
}

// The to-do sticky: the first interest's title and items, then the second's items, five at most.
QString interestsList(QList<OnboardingInterest> interests) {
    // The list is taken by value so that an empty choice can be replaced here, which also makes
    // the first() calls below valid.
    if (interests.isEmpty()) interests = {OnboardingInterest::everything};
    QStringList items = interestItems(interests.first());
    // A third or later interest has no effect on the sticky.
    if (interests.size() > 1) items += interestItems(interests.at(1));
    QStringList lines{interestSpaceTitle(interests.first())};
    // For study and work this keeps the three study items and the first two work items, so the
    // team retro is dropped. With one interest, mid() simply returns its three items.
    for (const QString& item : items.mid(0, 5)) lines.append(QStringLiteral("- [ ] ") + item);
    return lines.join(u'\n');
}

}  // namespace

// The order matters to makeWelcomeSpace(), which sets the last note apart and piles the ones
// before it. A note added at the end would therefore take over the separate place from the one
// about writing.
QList<Note> makeWelcomeNotes() {
    const QStringList texts{
        QStringLiteral("# New York, three days\n## Saturday\n- [x] Coffee and a cardamom bun at La Cabra\n"
                       "- [x] Walk up Broadway to the Flatiron\n- [ ] Bookstores in the afternoon\n## Sunday\n"
                       "- [ ] Morning at the Met\n- [ ] Sunset from the Brooklyn Bridge\n## Pack\n"
                       "- Film camera, two rolls\n- Comfortable shoes"),
        QStringLiteral("# Why is the sky blue?\nSunlight looks white, but it carries every color. When it reaches "
                       "the air, the short blue waves bounce around far more than the long red ones.\n## In short\n"
                       "- Blue light **scatters** the most\n- So it reaches your eyes from every part of the sky\n"
                       "- At sunset the light crosses more air, the blue is spent, and the *reds* are left\n"
                       "## To read\n- [ ] Rayleigh scattering, on "
                       "[Wikipedia](https://en.wikipedia.org/wiki/Rayleigh_scattering)\n- [ ] Why clouds are white"),
        QStringLiteral("# Writing in a note\nNotes are for longer thinking. Double-click this card to open it.\n"
                       "## What a note can hold\n- Headings, **bold**, *italic*, ~~strikethrough~~ and `code`\n"
                       "- Lists and checklists\n- Images, dropped right into the text\n## How\n"
                       "- Use the toolbar above the text to format it\n- Press **%1** to add a link")
            .arg(keys(u"Ctrl+K")),
    };
    QList<Note> notes;
    // The ids are random, so a second call gives different notes. The space must be built from the
    // same list that is kept, or its cards point at notes that do not exist.
    for (const QString& text : texts) notes.append(Note{uuid::random(), NoteMarkdown::parse(text)});
    return notes;
}

double welcomeTitleHeight(const QString& name) {
    const QFontMetricsF metrics(systemFont(40, QFont::DemiBold));
    // The box is 16 narrower than the 480-wide title card, so a change to that width has to be
    // made here too. Its height is practically unlimited, so only the width shapes the wrapping. A
    // measured height of 47.2 becomes 48 + 16 = 64.
    const QRectF box(0, 0, 464, std::numeric_limits<int>::max() / 2);
    return std::ceil(metrics.boundingRect(box, Qt::TextWordWrap, name).height()) + 16;
}

// Copes with partial input: a picture without a file gets no card, and an empty note list gives no
// note cards. Pictures are appended before the piling step, which looks them up among the cards
// already there.
Space makeWelcomeSpace(const OnboardingAnswers& answers, const QList<Note>& notes, const DemoArtFiles& files) {
    const QString spaceName = answers.resolvedSpaceName();
    Space space{uuid::random(), SpaceViewport{460, 200, 1.6}, spaceName, {}};
    // A reference into the space, so each append below fills the value that is returned.
    QList<SpacePlacement>& cards = space.placements;

    cards.append(card(PlacedContent{PlacedText{spaceName}}, {220, 152, 480, welcomeTitleHeight(spaceName)}));

    // Marks where the pictures begin, so the search for pile members skips the title card.
    const qsizetype firstPicture = cards.size();
    for (const auto& [art, frame] : pictureFrames) {
        // Skipped pictures shift the ones after them, so a card's position in the list does not
        // match its row in pictureFrames. That is why the pile is matched by file id.
        if (const auto file = files.find(art); file != files.end())
            cards.append(card(PlacedContent{PlacedFile{file->second}}, frame));
    }
    QList<QUuid> piled;
    for (DemoArt art : photoPile) {
        if (const auto file = files.find(art); file != files.end()) piled.append(file->second);
    }
    // A pile takes at least two photos; a single one stays an ordinary card in the shared frame.
    if (piled.size() >= 2) {
        const QUuid pile = uuid::random();
        for (qsizetype k = 0; k < piled.size(); ++k) {
            for (qsizetype i = firstPicture; i < cards.size(); ++i) {
                const auto* shown = cards[i].content.as<PlacedFile>();
                if (!shown || shown->id != piled[k]) continue;
                cards[i].pileID = pile;
                // The index counts only the photos present: without the bridge, the tree gets 0
                // and the café photo 1.
                cards[i].pileIndex = k;
                break;
            }
        }
    }

    if (!notes.isEmpty()) {
        // Three notes give a pile of two plus the last one alone. Two notes give one unpiled card
        // in the pile's frame and the last beside it. A single note leaves this list empty and
        // gets only the last frame.
        const QList<Note> stacked = notes.first(notes.size() - 1);
        const std::optional<QUuid> pile = stacked.size() >= 2 ? std::optional(uuid::random()) : std::nullopt;
        for (qsizetype k = 0; k < stacked.size(); ++k) {
            SpacePlacement placed = card(PlacedContent{PlacedNote{stacked[k].id, NoteCardStyle::document}}, pileNoteFrame);
            if (pile) {
                placed.pileID = pile;
                placed.pileIndex = k;
            }
            cards.append(placed);
        }
        cards.append(card(PlacedContent{PlacedNote{notes.last().id, NoteCardStyle::document}}, lastNoteFrame));
    }

    const QString name = answers.name;
    // An empty name gives "Hi there" here and drops the signature line from the note to self
    // below.
    const QString greeting = QStringLiteral("Hi ") + (name.isEmpty() ? QStringLiteral("there") : name)
                             + QStringLiteral("\nThis is your first space. Keep these cards, move them, or clear them "
                                              "away and start fresh.");
    // The arguments fill the markers by number in a single pass, so a percent sign inside a key
    // name is not mistaken for a marker. Markers 3 and 4 are the zoom in and zoom out pair.
    const QString shortcuts =
        QStringLiteral("Shortcuts\n- **%1** Search everything\n- **%2** Show all cards\n- **%3** **%4** Zoom in and "
                       "out\n- **%5** New space\n- **%6** Next space\nRight-click the space to add a note, sticky, "
                       "link, folder or board.")
            .arg(keys(u"Ctrl+K"), keys(u"Ctrl+0"), keys(u"Ctrl+="), zoomOutKeys(), keys(u"Ctrl+Shift+N"),
                 keys(u"Ctrl+Shift+]"));
    const QString noteToSelf = QStringLiteral("Note to self\nSwiss type, Bauhaus prints, constructivist posters. Keep "
                                              "the ones that make you stop scrolling.\n")
                               + (name.isEmpty() ? QString() : QStringLiteral("\u2014 ") + name);
    const QString startHere = QStringLiteral("Start here\n- [ ] Drag any card\n- [ ] Tick this box\n- [ ] Double-click "
                                             "a sticky to write\n- [ ] Right-click the space to add\n- [ ] Press %1 to "
                                             "see everything")
                                  .arg(keys(u"Ctrl+0"));
    const QString founder = QStringLiteral(
        "A note from Corvalen\nI tried a ton of note apps. Most are folders and lists, and my head is messier than "
        "that.\nI wanted one place to throw the color palette, the photo, the half-formed idea, and see them the way "
        "they sit in my mind. So I built Quillory.\nI hope it fits the way you think too.");

    // Built ahead of its append because the two stickies inside it need its id as their parent.
    const SpacePlacement folder =
        card(PlacedContent{Folder{QStringLiteral("Open me"), std::nullopt, QStringLiteral("twilight")}},
             {1855, 285, 300, 240});
    cards.append(card(sticky(greeting, QStringLiteral("aurora")), {220, 270, 270, 240}));
    // Overlaps the palms picture on purpose of layout: that frame ends at 270 + 360 = 630 and this
    // one starts at 560.
    cards.append(card(sticky(QStringLiteral("Golden hour\n6:42 pm, somewhere warm"), QStringLiteral("sunset")),
                      {1330, 560, 200, 170}));
    cards.append(card(sticky(shortcuts, QStringLiteral("forest")), {1540, 270, 290, 285}));
    cards.append(folder);
    cards.append(card(sticky(QStringLiteral("Folders hold anything, even other folders.")), {120, 120, 260, 140},
                      folder.id));
    cards.append(card(sticky(QStringLiteral("Drop images, PDFs and videos straight onto a space or into a folder.")),
                      {410, 120, 260, 140}, folder.id));
    cards.append(card(sticky(noteToSelf), {220, 790, 240, 290}));
    cards.append(card(sticky(startHere), {485, 790, 290, 225}));
    // Besides the greeting and the note to self, this is the sticky whose text depends on the
    // answers.
    cards.append(card(sticky(interestsList(answers.interests), QStringLiteral("twilight")), {800, 790, 300, 255}));
    cards.append(card(sticky(founder, QStringLiteral("graphite")), {220, 1110, 340, 355}));
    cards.append(card(sticky(QStringLiteral("I could picture this one in the hallway.")), {760, 1340, 220, 110}));
    // Sits 25 below the photos' shared frame, which ends at 790 + 360 = 1150, so moving that frame
    // means moving this caption.
    cards.append(card(sticky(QStringLiteral("A pile of photos\nClick it to spread them out."), QStringLiteral("ember")),
                      {1125, 1175, 240, 150}));
    return space;
}

}  // namespace quillory
