#pragma once

#include "platform/AnalyticsEvent.h"
#include "search/SearchEntry.h"
#include "search/SearchMatching.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

namespace quillory {

struct SearchTitles;

class PaletteSearch;

// One row of the palette: a window command or a search hit.
struct PaletteRow {
    std::variant<PaletteCommand, SearchResult> value;

    const PaletteCommand* command() const { return std::get_if<PaletteCommand>(&value); }
    const SearchResult* result() const { return std::get_if<SearchResult>(&value); }
    // "command-" and the title, or the entry's id in its canonical upper-case form.
    QString identity() const;
};

// A range [start, end) of a shown text, in UTF-16 units.
using TextRange = std::pair<qsizetype, qsizetype>;

// Everything the search and command palette decides, without a screen: its rows, section
// titles, list height and empty text, the selection with its keys and pointer rule, what
// activating a row does, and the usage events of one presentation. The view paints this.
class SearchPaletteModel : public QObject {
    Q_OBJECT
public:
    struct Inputs {
        QList<SearchEntry> entries{};
        QList<PaletteCommand> commands{};
        QList<SearchEntry> recents{};  // most recent first
        bool isLoading = false;
        QString initialQuery{};
        std::function<void(const SearchEntry&)> onOpen{};
        std::function<void(const SearchEntry&)> onReveal{};
        std::function<void()> onClose{};
        // The entries' index, when it was made with them.
        std::shared_ptr<const SearchTitles> titles{};
    };
    using EventSink = std::function<void(const AnalyticsEvent&)>;

    static constexpr int resultLimit = 40;
    static constexpr int emptyQueryCommands = 3;
    static constexpr double rowHeight = 50;
    static constexpr double titleHeight = 24;
    static constexpr double listPadding = 8;
    static constexpr double maxListHeight = 364;

    static const QStringList& placeholderLines();
    static const QStringList& emptyPhrases();
    static QString loadingText() { return QStringLiteral("Digging around…"); }

    // `sink` receives the usage events; none sends them to the analytics client.
    explicit SearchPaletteModel(Inputs inputs, EventSink sink = {}, QObject* parent = nullptr);

    const Inputs& inputs() const { return inputs_; }
    // New inputs from the window; the rows are built again when the entries, recents or commands
    // changed. The initial query is read only when the palette appears.
    void setInputs(Inputs inputs);

    // The palette is on screen: takes the initial query and reports the opening. Once.
    void appear();
    // The palette has gone: reports what happened. Once, and only after appear().
    void disappear();

    const QString& query() const { return query_; }
    void setQuery(const QString& query);
    const QStringList& words() const { return words_; }

    // Matches the query again; the selection goes back to row 0. Over a large library the
    // results from the bodies come in after it, and the rows grow as they do.
    void buildRows();
    const QList<PaletteRow>& rows() const { return rows_; }
    // The rows are the query's final results (every body read, or none that could change them).
    bool isSearchComplete() const;
    const PaletteSearch& search() const { return *search_; }
    int selection() const { return selection_; }
    bool picked() const { return picked_; }

    // "Recent", "Commands" or nothing, for the row at `index`; titles only for a query without words.
    QString sectionTitle(int index) const;
    // What the rows ask for (from counts, never measured) and what the list gets.
    double requestedListHeight() const;
    double listHeight() const;
    // The divider and the list area show when there are rows or the query has words.
    bool showsListArea() const;
    // The text in place of an empty list.
    QString emptyText() const;
    // Which of the empty phrases a query shows: the same query always shows the same one.
    static int emptyPhraseIndex(QStringView query);

    // The query field's keys; true when the key is consumed.
    bool handleKey(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat);
    void moveSelection(int step);
    // Return: runs the selected command, or opens (reveals with `reveal`) the selected result.
    void activateSelection(bool reveal);
    void activateRow(int index, bool reveal);
    void close();

    // The pointer reported at `windowPosition` over the row at `index`.
    void pointerMoved(int index, QPointF windowPosition);

    // The pieces of `text` that the query's words match, as the search folds them, in text order;
    // overlapping pieces of different words are kept as found.
    static QList<TextRange> highlightRanges(QStringView text, const QStringList& words);
    // Whether a command's title holds every word.
    static bool commandMatches(const PaletteCommand& command, const QStringList& words);
    // "Space", or the card's space and containers joined by " › ".
    static QString breadcrumb(const SearchEntry& entry);
    static QString accessibilityLabel(const PaletteRow& row);

signals:
    void rowsChanged();
    void selectionChanged(int selection);
    void queryChanged(const QString& query);
    void loadingChanged(bool isLoading);

private:
    void composeRows();
    void resultsArrived();
    void setSelection(int selection);
    void runCommand(const PaletteCommand& command);
    void openResult(const SearchEntry& entry, bool reveal);
    void send(const AnalyticsEvent& event);

    Inputs inputs_;
    EventSink sink_;
    QString query_;
    QStringList words_;
    QList<PaletteRow> rows_;
    QList<PaletteCommand> matchedCommands_;  // of the query, above its results
    PaletteSearch* search_;
    bool building_ = false;
    int selection_ = 0;
    std::optional<QPointF> pointer_;
    bool picked_ = false;
    bool appeared_ = false;
    bool disappeared_ = false;
};

}  // namespace quillory
