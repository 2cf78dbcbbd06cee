#pragma once

#include <QList>
#include <QWidget>
#include <functional>

class QMenu;
class QAbstractButton;

namespace quillory {

class PDFPageControls;
class PDFReaderModel;
class ToolbarIconButton;
class ToolbarMenuButton;

// The reader's row of controls in a glass capsule: thumbnails, page controls, find, the mark
// colour, highlight, underline, note, "Put this page on the space" and the export menu. It
// keeps no state: it follows the model and calls it, or hands requests to the page.
class PDFReaderToolbar : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> onAddPage;
        std::function<void()> onSaveCopy;
        std::function<void()> onShare;
    };

    PDFReaderToolbar(PDFReaderModel& model, Actions actions, QWidget* parent = nullptr);

    QAbstractButton* thumbnailsButton() const;
    QAbstractButton* findButton() const;
    QAbstractButton* colorButton() const;
    QAbstractButton* highlightButton() const;
    QAbstractButton* underlineButton() const;
    QAbstractButton* noteButton() const;
    QAbstractButton* addPageButton() const;
    QAbstractButton* exportButton() const;
    PDFPageControls* pageControls() const { return pageControls_; }
    // Whether an icon button draws its circle (its state is on): its "highlighted" property.
    static bool isLit(const QAbstractButton* button);
    // Filled as it opens, so it always shows the current choice.
    QMenu* colorMenu() const { return colorMenu_; }
    QMenu* exportMenu() const { return exportMenu_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void fillColorMenu();
    QWidget* separator();

    PDFReaderModel& model_;
    Actions actions_;
    ToolbarIconButton* thumbnails_;
    PDFPageControls* pageControls_;
    ToolbarIconButton* find_;
    ToolbarMenuButton* color_;
    ToolbarIconButton* highlight_;
    ToolbarIconButton* underline_;
    ToolbarIconButton* note_;
    ToolbarIconButton* addPage_;
    ToolbarMenuButton* export_;
    QMenu* colorMenu_;
    QMenu* exportMenu_;
    QList<QWidget*> separators_;
};

}  // namespace quillory
