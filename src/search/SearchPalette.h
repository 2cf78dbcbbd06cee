#pragma once

#include "search/SearchEntry.h"

#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;

namespace quillory {

// The search and command palette over the whole library: a query field, then the matching
// cards and spaces and the matching commands. This is its least form: the ranked results
// of searchEntries, one list of rows, Return to open, Command-Return to reveal.
class SearchPalette : public QWidget {
    Q_OBJECT
public:
    struct Fields {
        QList<SearchEntry> entries{};
        QList<PaletteCommand> commands{};
        QList<SearchEntry> recents{};
        std::function<QWidget*(const SearchEntry&)> thumbnail{};  // none: no thumbnail
        bool isLoading = false;
        QString initialQuery{};
        std::function<void(const SearchEntry&)> onOpen{};
        std::function<void(const SearchEntry&)> onReveal{};
        std::function<void()> onClose{};
    };

    static constexpr int width = 640;

    explicit SearchPalette(Fields fields, QWidget* parent = nullptr);
    ~SearchPalette() override;

    // Keeps the typed query; the initial query is taken only when the palette is made.
    void setFields(Fields fields);
    const Fields& fields() const { return fields_; }

    QString query() const;
    void setQuery(const QString& query);
    // The rows as shown: a result's entry id, or "command-" and a command's title.
    QStringList rowIdentifiers() const;
    // Acts on one row as Return would, with Command held when `reveal` is true.
    void activateRow(int row, bool reveal = false);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Row {
        std::optional<SearchEntry> entry;
        std::optional<PaletteCommand> command;
    };
    void refreshRows();

    Fields fields_;
    QLineEdit* field_;
    QLabel* loading_;
    QListWidget* list_;
    QList<Row> rows_;
};

}  // namespace quillory
