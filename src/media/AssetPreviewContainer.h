#pragma once

#include "canvas/cards/InlineTitleEdit.h"

#include <QWidget>
#include <functional>

class QAction;

namespace quillory {

class GlassRoundButton;
class InlineImageTitle;
class MediaChrome;
class MediaOpeningModel;
class MediaOpeningStage;

// The frame of every full-window media page: a translucent backdrop, a header with the round
// "Back to space" button (Escape), the file's editable title in a glass capsule kept centred by
// a clear counterweight, and the page's content below. Header and backdrop come in and go with
// the page's opening; the stage over it all draws the pieces while they fly.
class AssetPreviewContainer : public QWidget {
    Q_OBJECT
public:
    static constexpr int padding = 24;
    static constexpr int rowSpacing = 24;
    static constexpr int headerSpacing = 16;
    static constexpr int capsuleHeight = 36;
    static constexpr int capsulePadding = 8;

    struct Fields {
        QString title;
        InlineTitleEdit::Rename onRename{};
        std::function<void()> onClose{};  // back to the space: the page runs its closing
        bool reservesEscape = false;
        MediaOpeningModel* opening = nullptr;
        QWidget* content = nullptr;  // taken over
    };

    explicit AssetPreviewContainer(Fields fields, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    // While true, the back button and its Escape are off and Escape is left to the page.
    void setReservesEscape(bool reserves);
    bool reservesEscape() const { return reservesEscape_; }
    bool isEditingTitle() const { return editingTitle_; }

    QWidget* content() const { return content_; }
    GlassRoundButton* backButton() const { return back_; }
    InlineImageTitle* title() const { return title_; }
    QWidget* titleCapsule() const;
    QWidget* counterweight() const { return counterweight_; }
    MediaChrome* header() const { return header_; }
    MediaChrome* backdrop() const { return backdrop_; }
    MediaOpeningStage* stage() const { return stage_; }
    QAction* escapeAction() const { return escape_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void updateBack();

    std::function<void()> onClose_;
    bool reservesEscape_;
    bool editingTitle_ = false;
    QWidget* content_;
    MediaChrome* backdrop_;
    MediaChrome* header_;
    GlassRoundButton* back_;
    InlineImageTitle* title_;
    QWidget* counterweight_;
    MediaOpeningStage* stage_;
    QAction* escape_;
};

}  // namespace quillory
