#pragma once

#include "model/note/NoteLinks.h"

#include <QAbstractButton>
#include <QList>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QWidget>
#include <functional>

namespace quillory {

class MenuRow;
class NoteEditorController;

// The capsule in the editor's bottom-trailing corner that counts the note's words in focus mode.
class NoteFocusBanner : public QWidget {
    Q_OBJECT
public:
    static constexpr double bannerHeight = 28;
    static constexpr double sidePadding = 12;

    // "1 word", "12,345 words": the count grouped the locale's way.
    static QString text(int wordCount, const QLocale& locale = QLocale());
    // The plain count, "words" for every count.
    static QString accessibleText(int wordCount);
    // Names both ways out of focus mode.
    static QString helpText();

    explicit NoteFocusBanner(int wordCount, QWidget* parent = nullptr);
    void setWordCount(int wordCount);
    int wordCount() const { return wordCount_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int wordCount_ = 0;
};

// "Linked from" and the count, on an interactive glass capsule: opens and closes the list.
class NoteBacklinksButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double buttonHeight = 36;
    static constexpr double sidePadding = 14;
    static constexpr double spacing = 7;

    static QString title(qsizetype count);
    // "Linked from 1 note", "Linked from 2 notes".
    static QString accessibleTitle(qsizetype count);

    explicit NoteBacklinksButton(qsizetype count, QWidget* parent = nullptr);
    void setCount(qsizetype count);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qsizetype count_ = 0;
};

// The notes that link here, as menu rows on tinted glass, 280 pt wide.
class NoteBacklinksList : public QWidget {
    Q_OBJECT
public:
    static constexpr double listWidth = 280;
    static constexpr double padding = 8;
    static constexpr double rowSpacing = 4;
    static constexpr double cornerRadius = 20;
    static constexpr double shadowMargin = 24;  // room for the shadow: radius 24, 12 down
    static constexpr double shadowDrop = 12;

    NoteBacklinksList(const QList<NoteLinkTarget>& backlinks, std::function<void(const QUuid&)> choose,
                      QWidget* parent = nullptr);
    const QList<MenuRow*>& rows() const { return rows_; }
    QRectF glassRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<MenuRow*> rows_;
};

// What floats at the bottom of the note editor: the word-count banner while in focus mode, and
// otherwise, when other notes link here, the backlinks button with its list. The list's open
// state outlives focus mode.
class NoteFocusOverlays : public QObject {
    Q_OBJECT
public:
    static constexpr double inset = 24;
    static constexpr double groupSpacing = 8;
    static constexpr double listEntryScale = 0.96;

    NoteFocusOverlays(NoteEditorController& controller, QWidget* host);
    ~NoteFocusOverlays() override;

    void setBacklinks(const QList<NoteLinkTarget>& backlinks, std::function<void(const QUuid&)> onOpenNote);
    // The host's size changed.
    void place();

    bool showBacklinks() const { return showBacklinks_; }
    void setShowBacklinks(bool show);

    NoteFocusBanner* banner() const { return banner_; }
    NoteBacklinksButton* backlinksButton() const { return button_; }
    NoteBacklinksList* backlinksList() const { return list_; }

private:
    void refresh(bool animated);
    void choose(const QUuid& id);

    NoteEditorController& controller_;
    QPointer<QWidget> host_;
    QList<NoteLinkTarget> backlinks_;
    std::function<void(const QUuid&)> onOpenNote_;
    bool showBacklinks_ = false;
    QPointer<NoteFocusBanner> banner_;
    QPointer<NoteBacklinksButton> button_;
    QPointer<NoteBacklinksList> list_;
};

}  // namespace quillory
