#pragma once

#include "notes/editor/NoteTextAttributes.h"
#include "ui/kit/ArrowPopover.h"

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace quillory {

class KitClock;
class MenuKeyboardHost;
class NumberedMenuRow;
class Tween;

// The block menu: fourteen numbered rows that turn the paragraph into another kind of block or
// insert a media block, the rows that match the paragraph ticked. A row runs its callback, then
// `onClose`.
class ParagraphMenu : public QWidget {
    Q_OBJECT
public:
    static constexpr double menuWidth = 280;
    static constexpr double padding = 12;
    static constexpr double spacing = 4;

    struct Fields {
        NoteParagraphInfo current;
        std::function<void(const NoteBlockChoice&)> onChoose = [](const NoteBlockChoice&) {};
        std::function<void()> onInsertImage = [] {};
        std::function<void()> onInsertLink = [] {};
        std::function<void()> onInsertTable = [] {};
        std::function<void()> onInsertDivider = [] {};
        std::function<void()> onClose = [] {};
    };
    explicit ParagraphMenu(Fields fields, QWidget* parent = nullptr);

    const QList<NumberedMenuRow*>& rows() const { return rows_; }
    MenuKeyboardHost* keyboard() const { return keyboard_; }

private:
    Fields fields_;
    QList<NumberedMenuRow*> rows_;
    MenuKeyboardHost* keyboard_;
};

// The small round handle beside the caret's paragraph. It shows at any sign of activity, fades
// 2.5 s after the last one unless the pointer rests on it or its menu is open, and opens the
// block menu when clicked or when the editor asks for it (a typed "/"). It changes nothing
// itself: it reports through its callbacks.
class ParagraphHandle : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double side = 32;
    static constexpr double hideDelay = 2.5;  // seconds after the last activity
    static constexpr double hoverScale = 1.08;

    struct Callbacks {
        std::function<void()> onPresent = [] {};
        std::function<void()> onDismiss = [] {};
        std::function<void(const NoteBlockChoice&)> onChoose = [](const NoteBlockChoice&) {};
        std::function<void()> onInsertImage = [] {};
        std::function<void()> onInsertLink = [] {};
        std::function<void()> onInsertTable = [] {};
        std::function<void()> onInsertDivider = [] {};
    };

    ParagraphHandle(Callbacks callbacks, QWidget* parent = nullptr);
    ~ParagraphHandle() override;

    // The host's inputs: a change of `activityID` is activity, one of `presentRequest` opens the menu.
    void setCurrent(const NoteParagraphInfo& current);
    void setActivityID(int activityID);
    void setPresentRequest(int presentRequest);

    bool isPresented() const { return isPresented_; }
    bool isShown() const { return isVisible_; }
    bool isHovering() const { return isHovering_; }
    int activityVersion() const { return activityVersion_; }
    double scale() const;
    double opacity() const;
    ParagraphMenu* menu() const { return menu_; }
    ArrowPopover* popover() const { return popover_; }

    // Opens the menu as a click does.
    void present();
    // Closes it as the menu's close action does.
    void close();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void markActivity();
    void setHovering(bool hovering);
    void setPresented(bool presented);
    void setShown(bool shown);
    void restartHideTimer();
    void openPopover();

    Callbacks callbacks_;
    KitClock& clock_;
    NoteParagraphInfo current_;
    int activityID_ = 0;
    int presentRequest_ = 0;
    bool isPresented_ = false;
    bool isVisible_ = false;
    bool isHovering_ = false;
    bool addedToWindow_ = false;
    int activityVersion_ = 0;
    int hideTask_ = 0;
    Tween* scale_;
    Tween* opacity_;
    QPointer<ArrowPopover> popover_;
    QPointer<ParagraphMenu> menu_;
};

}  // namespace quillory
