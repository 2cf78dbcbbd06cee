/*
 * Turns the typed query into the palette's rows and keeps one of them selected. A change of query
 * or of listed inputs runs buildRows, which matches the commands, starts the PaletteSearch and
 * composes the rows; results that come in afterwards pass through resultsArrived, which composes
 * them again from the same matched commands. The selection is an index into the rows, so both
 * paths announce the rows first and the selection after them. Keys and pointer moves change only
 * the selection or act on a row through activateRow. One opened and one closed event frame the
 * session.
 */
#include "search/SearchPaletteModel.h"

#include "model/Uuid.h"
#include "model/SearchFolding.h"
#include "search/PaletteSearch.h"

#include <algorithm>
#include <limits>

namespace quillory {

namespace {

// Order counts: the same commands in another order are a change and rebuild the rows. The callback
// `run` is not compared.
bool sameCommands(const QList<PaletteCommand>& a, const QList<PaletteCommand>& b) {
    return std::ranges::equal(a, b, [](const PaletteCommand& x, const PaletteCommand& y) {
        return x.title == y.title && x.symbol == y.symbol && x.shortcut == y.shortcut;
    });
}

// Query words are folded with the same function as the titles they are looked up in, so a plain
// byte search can compare them.
QList<QByteArray> foldedWords(const QStringList& words) {
    QList<QByteArray> folded;
    folded.reserve(words.size());
    for (const QString& word : words) folded.append(searchFolded(word));
    return folded;
}

}  // namespace

// A row holds either a command or a result, so result() is dereferenced once command() gave none.
// The identity does not depend on the row's position, which lets resultsArrived find a row again
// after the list has grown.
QString PaletteRow::identity() const {
    if (const PaletteCommand* c = command()) return c->identifier();
    return uuid::text(result()->entry.id);
}

const QStringList& SearchPaletteModel::placeholderLines() {
    static const QStringList lines{
        QStringLiteral("Looking for something?"), QStringLiteral("Lost a thought?"),
        QStringLiteral("Where did I put that…"),  QStringLiteral("Find a note, a card, a space"),
        QStringLiteral("What was that again?"),   QStringLiteral("Type to go anywhere"),
    };
    return lines;
}

const QStringList& SearchPaletteModel::emptyPhrases() {
    static const QStringList phrases{QStringLiteral("Nothing like that here"), QStringLiteral("Hmm, nothing like that"),
                                     QStringLiteral("Try a different word?")};
    return phrases;
}

SearchPaletteModel::SearchPaletteModel(Inputs inputs, EventSink sink, QObject* parent)
    : QObject(parent), inputs_(std::move(inputs)), sink_(std::move(sink)), search_(new PaletteSearch(resultLimit, this)) {
    connect(search_, &PaletteSearch::resultsChanged, this, &SearchPaletteModel::resultsArrived);
}

void SearchPaletteModel::setInputs(Inputs inputs) {
    // Both comparisons need the old inputs, so they come before the move. New callbacks, titles or
    // an initial query alone are taken over without rebuilding the rows or resetting the
    // selection.
    const bool loadingChanges = inputs.isLoading != inputs_.isLoading;
    const bool rebuild = inputs.entries != inputs_.entries || inputs.recents != inputs_.recents ||
                         !sameCommands(inputs.commands, inputs_.commands);
    inputs_ = std::move(inputs);
    if (loadingChanges) emit loadingChanged(inputs_.isLoading);
    if (rebuild) buildRows();
}

void SearchPaletteModel::appear() {
    if (appeared_) return;
    appeared_ = true;
    // A query set before the palette appeared wins over the initial one. The event below still
    // reports that an initial query was given.
    if (query_.isEmpty() && !inputs_.initialQuery.isEmpty()) setQuery(inputs_.initialQuery);
    send(AnalyticsEvent::SearchOpened{!inputs_.initialQuery.isEmpty()});
}

// Counts only after appear(), and only once, so the closed event is never sent without an opened
// one.
void SearchPaletteModel::disappear() {
    if (!appeared_ || disappeared_) return;
    disappeared_ = true;
    send(AnalyticsEvent::SearchClosed{picked_, !words_.isEmpty() && !rows_.isEmpty(), int(words_.size())});
}

void SearchPaletteModel::setQuery(const QString& query) {
    if (query == query_) return;
    query_ = query;
    words_ = searchWords(query_);
    // Listeners run while the new query and words are set but the rows are still those of the old
    // query.
    emit queryChanged(query_);
    buildRows();
}

void SearchPaletteModel::buildRows() {
    matchedCommands_.clear();
    if (!words_.isEmpty()) {
        for (const PaletteCommand& command : inputs_.commands)
            if (commandMatches(command, words_)) matchedCommands_.append(command);
    }
    // The search answers at once with what it has; the rows are made once, here.
    building_ = true;
    // A query without words, such as one of spaces alone, reaches the search as an empty string.
    search_->start(words_.isEmpty() ? QString() : query_, inputs_.entries, inputs_.titles);
    building_ = false;
    composeRows();
    emit rowsChanged();
    // During rowsChanged the selection still holds its old index, which may lie past the end of
    // the new rows; the signal below brings the valid one.
    selection_ = 0;
    emit selectionChanged(selection_);  // also when it was 0: the list goes back to its top
}

void SearchPaletteModel::composeRows() {
    QList<PaletteRow> rows;
    if (words_.isEmpty()) {
        rows.reserve(inputs_.recents.size() + emptyQueryCommands);
        for (const SearchEntry& entry : inputs_.recents) rows.append({SearchResult{entry, 0, QString()}});
        // QList::first must not be asked for more than the list holds, hence the smaller of the
        // two counts.
        for (const PaletteCommand& command : inputs_.commands.first(
                 std::min<qsizetype>(emptyQueryCommands, inputs_.commands.size())))
            rows.append({command});
    } else {
        rows.reserve(matchedCommands_.size() + search_->results().size());
        for (const PaletteCommand& command : std::as_const(matchedCommands_)) rows.append({command});
        for (const SearchResult& result : search_->results()) rows.append({result});
    }
    rows_ = std::move(rows);
}

void SearchPaletteModel::resultsArrived() {
    // Results announced from inside start() are skipped, because buildRows composes the rows
    // itself right after it.
    if (building_) return;
    // Results read from the bodies join the list. The first row stays selected; a row the user
    // moved to stays selected where it is still listed.
    const QString selected = selection_ > 0 && selection_ < rows_.size() ? rows_[selection_].identity() : QString();
    composeRows();
    emit rowsChanged();
    // Stays 0 when the first row was selected or the selected row is gone. If row 2 was selected
    // and a new result lands above it, the loop finds the same identity at 3.
    int index = 0;
    for (int i = 0; i < rows_.size() && !selected.isEmpty(); ++i) {
        if (rows_[i].identity() == selected) {
            index = i;
            break;
        }
    }
    selection_ = index;
    emit selectionChanged(selection_);
}

bool SearchPaletteModel::isSearchComplete() const { return search_->isComplete(); }

// Every word must occur somewhere in the title, in any order and also inside a longer word. With
// no words this would be true for each command, so buildRows asks only when there are some.
bool SearchPaletteModel::commandMatches(const PaletteCommand& command, const QStringList& words) {
    const QByteArray title = searchFolded(command.title);
    return std::ranges::all_of(foldedWords(words), [&](const QByteArray& word) { return title.contains(word); });
}

// Only the list for an empty query has titles. With two recents and some commands, row 0 gets
// "Recent" and row 2 "Commands"; without recents, row 0 gets "Commands".
QString SearchPaletteModel::sectionTitle(int index) const {
    if (!words_.isEmpty() || index < 0 || index >= rows_.size()) return {};
    const bool command = rows_[index].command();
    if (index == 0) return command ? QStringLiteral("Commands") : QStringLiteral("Recent");
    if (command && rows_[index - 1].result()) return QStringLiteral("Commands");
    return {};
}

double SearchPaletteModel::requestedListHeight() const {
    int titles = 0;
    for (int i = 0; i < rows_.size(); ++i) titles += sectionTitle(i).isEmpty() ? 0 : 1;
    return titles * titleHeight + rows_.size() * rowHeight + 2 * listPadding;
}

double SearchPaletteModel::listHeight() const { return std::min(requestedListHeight(), maxListHeight); }

bool SearchPaletteModel::showsListArea() const { return !rows_.isEmpty() || !words_.isEmpty(); }

QString SearchPaletteModel::emptyText() const {
    // The phrases that say nothing was found wait until loading and search are both done.
    if (inputs_.isLoading || !search_->isComplete()) return loadingText();
    return emptyPhrases()[emptyPhraseIndex(query_)];
}

// The same query always gets the same phrase, so the text does not change between paints. For "a"
// the sum is 97, and 97 % 3 = 1 picks the second phrase; an empty query gives 0.
int SearchPaletteModel::emptyPhraseIndex(QStringView query) {
    // Wrapping 64-bit addition, done unsigned so the wrap is defined; the magnitude of the signed
    // sum is taken unsigned too, so the most negative sum has one.
    quint64 sum = 0;
    for (char32_t scalar : query.toUcs4()) sum += scalar;
    const bool negative = sum > quint64(std::numeric_limits<qint64>::max());
    const quint64 magnitude = negative ? quint64(0) - sum : sum;
    // The divisor must match the number of entries in emptyPhrases(), which emptyText indexes with
    // this result.
    return int(magnitude % 3);
}

bool SearchPaletteModel::handleKey(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat) {
    switch (key) {
    case Qt::Key_Down: moveSelection(1); return true;
    case Qt::Key_Up: moveSelection(-1); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Holding Return acts once: a repeat must not run a command or open a result again.
        if (!autoRepeat) activateSelection(modifiers.testFlag(Qt::ControlModifier));
        // A repeated Return is still reported as handled, though it does nothing.
        return true;
    default: return false;
    }
}

void SearchPaletteModel::moveSelection(int step) {
    if (rows_.isEmpty()) return;
    // Stops at both ends without wrapping: with 5 rows and row 4 selected, Down gives min(4, 5) =
    // 4, and setSelection then emits nothing.
    setSelection(std::min(int(rows_.size()) - 1, std::max(selection_ + step, 0)));
}

void SearchPaletteModel::activateSelection(bool reveal) { activateRow(selection_, reveal); }

void SearchPaletteModel::activateRow(int index, bool reveal) {
    if (index < 0 || index >= rows_.size()) return;
    // Copies: the window may take the palette away inside the callback.
    const PaletteRow row = rows_[index];
    if (const PaletteCommand* command = row.command())
        runCommand(*command);
    else
        openResult(row.result()->entry, reveal);
}

void SearchPaletteModel::close() {
    // Called through a copy, so the function stays alive even if the callback replaces the inputs
    // or destroys the model.
    const auto onClose = inputs_.onClose;
    if (onClose) onClose();
}

void SearchPaletteModel::runCommand(const PaletteCommand& command) {
    // The flag and the event come before the command runs, since no member may be touched once the
    // callback had its chance to remove the palette.
    picked_ = true;
    send(AnalyticsEvent::CommandRun{command.title, AnalyticsEvent::CommandSource::search});
    if (command.run) command.run();
}

void SearchPaletteModel::openResult(const SearchEntry& entry, bool reveal) {
    picked_ = true;
    // The position reported counts results only, from 1: after two commands, the second result is
    // at 2, not 4. It stays 1 if the entry is not among the rows.
    int position = 1;
    int place = 0;
    for (const PaletteRow& row : rows_) {
        const SearchResult* result = row.result();
        if (!result) continue;
        ++place;
        if (result->entry.id == entry.id) {
            position = place;
            break;
        }
    }
    const auto kind = entry.kind == SearchEntry::Kind::space ? AnalyticsEvent::SearchResultKind::space
                                                             : AnalyticsEvent::SearchResultKind::card;
    send(AnalyticsEvent::SearchResultOpened{kind, reveal, position});
    const auto action = reveal ? inputs_.onReveal : inputs_.onOpen;
    if (action) action(entry);
}

void SearchPaletteModel::pointerMoved(int index, QPointF windowPosition) {
    // Only a pointer that moves selects: a resting one under a list that scrolls, or under a
    // palette that just appeared, leaves the selection alone.
    if (pointer_ && *pointer_ != windowPosition && selection_ != index && index >= 0 && index < rows_.size())
        setSelection(index);
    // Recorded on every call, even when nothing was selected; the first call only sets the
    // position that later ones are compared with.
    pointer_ = windowPosition;
}

// Silent when nothing changes. buildRows and resultsArrived set the member directly because they
// must emit in any case.
void SearchPaletteModel::setSelection(int selection) {
    if (selection == selection_) return;
    selection_ = selection;
    emit selectionChanged(selection_);
}

void SearchPaletteModel::send(const AnalyticsEvent& event) {
    if (sink_)
        sink_(event);
    else
        AnalyticsEvent::send(event);
}

QList<TextRange> SearchPaletteModel::highlightRanges(QStringView text, const QStringList& words) {
    QList<TextRange> ranges;
    if (text.isEmpty() || words.isEmpty()) return ranges;
    // Folding can change a text's length, so matches are found in the folded bytes and mapped back
    // to ranges of the original text.
    const FoldedText folded = searchFoldedWithOffsets(text);
    for (const QByteArray& needle : foldedWords(words)) {
        // An empty needle matches everywhere and would never advance the search below, which would
        // not end.
        if (needle.isEmpty()) continue;
        // Continues behind each match, so one word's matches do not overlap: "aa" in "aaaa" is
        // found at 0 and 2. Different words may still give overlapping ranges, which are sorted
        // but not merged.
        for (qsizetype at = folded.bytes.indexOf(needle); at >= 0; at = folded.bytes.indexOf(needle, at + needle.size()))
            ranges.append(folded.sourceRange(at, needle.size(), text.size()));
    }
    std::ranges::sort(ranges);
    return ranges;
}

QString SearchPaletteModel::breadcrumb(const SearchEntry& entry) {
    if (entry.kind == SearchEntry::Kind::space) return QStringLiteral("Space");
    return (QStringList{entry.spaceName} + entry.containerNames).join(QStringLiteral(" › "));
}

QString SearchPaletteModel::accessibilityLabel(const PaletteRow& row) {
    if (const PaletteCommand* command = row.command()) return command->title;
    const SearchEntry& entry = row.result()->entry;
    return entry.title + QStringLiteral(", ") + breadcrumb(entry);
}

}  // namespace quillory
