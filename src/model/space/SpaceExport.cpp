/*
 * Flattens a space's placements into export entries, each carrying its folder path. One pass over
 * the placements asks FolderNames for the path of each card's container and emits documents and
 * files at once, while links are gathered per folder and appended after the pass. Folder names are
 * handed out on first need and then remembered, so they depend on the order of the placements.
 */
#include "model/space/SpaceExport.h"

#include "model/Text.h"
#include "model/note/NoteExporter.h"
#include "model/space/StickyDocument.h"

#include <QSet>

namespace quillory::SpaceExport {

namespace {

constexpr qsizetype textTitleLength = 40;

// Names the folders and boards of one space as export folders, each on first need.
class FolderNames {
public:
    // Keeps pointers into `placements`, so that list must outlive this object and stay unchanged.
    // When an id is repeated, the first placement with it counts.
    explicit FolderNames(const QList<SpacePlacement>& placements) {
        for (const SpacePlacement& p : placements)
            if (!byID_.contains(p.id)) byID_.insert(p.id, &p);
    }

    // The folder path of the cards inside `container`. A parent that names no card ends the
    // path, and so does a loop of parents.
    QStringList path(const QUuid& container) {
        // Up to the outermost ancestor first, so ancestors are named before their descendants.
        QList<const SpacePlacement*> chain;
        // Stops a loop of parents: with A inside B and B inside A, a card in A gets the path B, A
        // and the walk ends when A comes up again.
        QSet<QUuid> visited;
        std::optional<QUuid> next = container;
        while (next) {
            const SpacePlacement* card = byID_.value(*next);
            if (!card || visited.contains(card->id)) break;
            visited.insert(card->id);
            chain.prepend(card);
            next = card->parentID;
        }
        QStringList result;
        // `result` holds the names of the ancestors so far, which is the parent path that name()
        // needs to keep siblings apart.
        for (const SpacePlacement* card : chain) result.append(name(*card, result));
        return result;
    }

private:
    QString name(const SpacePlacement& container, const QStringList& parentPath) {
        // A container keeps its first name; without this, asking again would find that name taken
        // and number it.
        if (const auto known = names_.constFind(container.id); known != names_.cend()) return *known;
        QString raw;
        if (const auto* folder = container.content.as<Folder>()) raw = folder->name;
        else if (const auto* board = container.content.as<Board>()) raw = board->name;
        const QString base = exportFileName(raw, QStringLiteral("Folder"));
        // Names are kept apart per parent path, so folders under different parents can share a
        // name.
        QSet<QString>& taken = taken_[parentPath.join(u'/')];
        QString name = base;
        // Compared in lower case, for file systems that ignore case: siblings "Work" and "work"
        // become "Work" and "work 2", and a third "Work" becomes "Work 3".
        for (int n = 2; taken.contains(name.toLower()); ++n) name = base + u' ' + QString::number(n);
        taken.insert(name.toLower());
        names_.insert(container.id, name);
        return name;
    }

    QHash<QUuid, const SpacePlacement*> byID_;
    QHash<QUuid, QString> names_;
    QHash<QString, QSet<QString>> taken_;
};

QString titleOr(const NoteDocument& document, const QString& fallback) {
    const auto title = document.title();
    return title && !title->isEmpty() ? *title : fallback;
}

}  // namespace

QList<Entry> entries(const Space& space, const QHash<QUuid, Note>& notes) {
    FolderNames folders(space.placements);
    QList<Entry> result;
    // A hash has no order of its own, so this list records when each folder got its first link.
    QList<QStringList> linkFolders;
    QHash<QStringList, QList<Url>> links;

    for (const SpacePlacement& p : space.placements) {
        // Asked for before the kind of card is known, so a container is named even when the card
        // inside it gives no entry, as with a note that is not found. A container with no cards in
        // it is never named and leaves no trace.
        const QStringList folder = p.parentID ? folders.path(*p.parentID) : QStringList();
        const PlacedContent& content = p.content;
        if (const auto* card = content.as<PlacedNote>()) {
            const auto note = notes.constFind(card->id);
            if (note == notes.cend()) continue;
            result.append({folder, {Document{titleOr(note->document, QStringLiteral("Untitled Note")), note->document}}});
        } else if (const auto* file = content.as<PlacedFile>()) {
            result.append({folder, {File{file->id}}});
        } else if (const auto* link = content.as<PlacedLink>()) {
            if (!links.contains(folder)) linkFolders.append(folder);
            links[folder].append(link->url);
        } else if (const auto* text = content.as<PlacedText>()) {
            const NoteDocument document{{NoteBlock{NoteBlockKind::paragraph(), {NoteRun{text->text, {}, {}}}}}};
            result.append({folder, {Document{text::graphemePrefix(text->text, textTitleLength), document}}});
        } else if (const auto* sticky = content.as<Sticky>()) {
            const NoteDocument document = stickyDocument(*sticky);
            result.append({folder, {Document{titleOr(document, QStringLiteral("Sticky")), document}}});
        }
    }
    for (const QStringList& folder : linkFolders) result.append({folder, {Links{links.value(folder)}}});
    return result;
}

QString linksDocument(const QList<Url>& urls) {
    QStringList lines;
    for (const Url& url : urls) {
        const auto host = url.host();
        // An address without a host serves as its own label.
        lines.append(QStringLiteral("- [%1](%2)").arg(host && !host->isEmpty() ? *host : url.text(), url.text()));
    }
    return QStringLiteral("# Links\n\n") + lines.join(u'\n') + u'\n';
}

}  // namespace quillory::SpaceExport
