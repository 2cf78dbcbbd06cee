#pragma once

#include "model/note/NoteLinks.h"
#include "ui/kit/RowButton.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace quillory {

// What the two link panels share: a glass panel at the bottom of the editor with one field
// behind a symbol, and a red line under it when the last Return found nothing to link.
class LinkFieldPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr double rowHeight = 36;
    static constexpr double bottomPadding = 40;  // between the panel and the editor's bottom

    QLineEdit* field() const { return field_; }
    QString symbol() const { return symbol_; }
    // The failure line; empty hides it.
    void setFailure(const QString& failure);
    QString failure() const;

    std::function<void()> onSubmit = [] {};
    std::function<void()> onCancel = [] {};
    std::function<void()> onTextChange = [] {};
    // Up (-1) and Down (+1) in the field.
    std::function<void(int)> onArrow;

protected:
    LinkFieldPanel(double width, QWidget* parent);
    void setSymbol(const QString& symbol);
    QVBoxLayout* stack() const { return stack_; }
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString symbol_;
    QLineEdit* field_;
    QLabel* failure_;
    QVBoxLayout* stack_;
    QWidget* symbolBox_;
};

// The link card entry: a web address for a link-card block.
class LinkEntryPanel : public LinkFieldPanel {
    Q_OBJECT
public:
    static constexpr double panelWidth = 360;
    static inline const QString failureText = QStringLiteral("Enter a valid http or https address.");
    explicit LinkEntryPanel(QWidget* parent = nullptr);
};

// One suggested note: its symbol and title, highlighted while it is the chosen one.
class LinkSuggestionRow : public RowButton {
    Q_OBJECT
public:
    LinkSuggestionRow(NoteLinkTarget target, QWidget* parent = nullptr);
    const NoteLinkTarget& target() const { return target_; }
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return highlighted_; }
    double highlightLevel() const override { return highlighted_ ? 0.1 : 0; }
    QList<MenuKeyboardItem> menuKeyboardItems() const override { return {}; }
    QSize sizeHint() const override;

    std::function<void()> onHover = [] {};
    std::function<void()> onClick = [] {};

protected:
    void paintRow(QPainter& painter, const QRectF& rect) override;
    void hoverChanged(bool hovered) override;
    void activated() override { onClick(); }

private:
    NoteLinkTarget target_;
    bool highlighted_ = false;
};

// The link editing panel: a web address or a few letters of a note's title, with the notes that
// match listed under the field.
class LinkEditPanel : public LinkFieldPanel {
    Q_OBJECT
public:
    static constexpr double panelWidth = 400;
    static inline const QString addressFailure = QStringLiteral("Enter a valid http or https address.");
    static inline const QString noteFailure =
        QStringLiteral("No note with that name. Pick one from the list, or enter a web address.");

    explicit LinkEditPanel(QWidget* parent = nullptr);
    // The field's look for an edit of this mode, with or without a link already.
    void setMode(bool noteMode, bool hasExisting);
    // Shows these suggestions, the one at `highlighted` marked.
    void showSuggestions(const QList<NoteLinkTarget>& suggestions, int highlighted);
    const QList<LinkSuggestionRow*>& rows() const { return rows_; }

    std::function<void(int)> onHoverRow = [](int) {};
    std::function<void(int)> onClickRow = [](int) {};

private:
    QWidget* divider_;
    QWidget* list_;
    QList<LinkSuggestionRow*> rows_;
};

}  // namespace quillory
