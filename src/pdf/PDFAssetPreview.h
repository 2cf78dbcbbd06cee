#pragma once

#include "media/AssetPreview.h"
#include "media/PDFPageImage.h"

#include <QDateTime>
#include <QPointer>
#include <QSizeF>
#include <QUrl>
#include <functional>
#include <optional>

class QAction;
class QLabel;

namespace quillory {

class MediaChrome;
class MediaEmerges;
class MediaOpeningPage;
class PDFFindBar;
class PDFMarkEditor;
class PDFPageControls;
class PDFReaderModel;
class PDFReaderToolbar;
class PDFThumbnails;
class ProgressSpinner;
class Tween;

// Remembers the invisible widget a share picker is shown against; it does not keep it alive,
// so a share that finishes after the page has gone finds none.
class ShareAnchor {
public:
    QWidget* view() const { return view_; }
    void setView(QWidget* view) { view_ = view; }

private:
    QPointer<QWidget> view_;
};

// The PDF's whole reader page inside the media frame: the toolbar, the find bar while finding,
// a line for a failed action, the thumbnail strip and the reader's view, the mark editor over
// the view, and the file's information once the page is wide enough. The first page's picture
// flies out of the card to the top of the reader's area while the toolbar drops in and the strip
// and the information rise out of the card; the live view shows once the page has landed.
class PDFAssetPreview : public AssetPreviewBase {
    Q_OBJECT
public:
    static constexpr int infoPanelMinimumWidth = PDFPageImage::infoPanelMinimumWidth;  // content width from which the panel shows
    static constexpr double addedPageWidth = 320;       // a page put on the space, in canvas points
    static constexpr int readerMinimumWidth = PDFPageImage::readerMinimumWidth;
    static constexpr double panelStagger = 0.04;        // the strip's and the information's
    static constexpr double pageRadius = 12;

    // `startPage` is 1-based.
    PDFAssetPreview(AssetPreviewFields fields, std::optional<qint64> startPage, MediaOpeningModel* opening,
                    QWidget* parent = nullptr);
    ~PDFAssetPreview() override;

    // "Put this page on the space": the 1-based page and the card's size in canvas points.
    std::function<void(qint64 page, QSizeF size)> onAddPage;
    // A copy was saved: the notice to show and the copy's address.
    std::function<void(const QString& notice, const QUrl& url)> onSaved;

    PDFReaderModel& model() const { return *model_; }
    PDFReaderToolbar* toolbar() const { return toolbar_; }
    // The opening pieces around the toolbar, the strip and the information panel.
    MediaChrome* toolbarPiece() const { return toolbarPiece_; }
    MediaEmerges* thumbnailsPiece() const;
    MediaEmerges* infoPiece() const { return infoPiece_; }
    // The first page flying out of the card; shown only while the page opens or closes.
    MediaOpeningPage* flyingPage() const { return flyingPage_; }
    // The reader's area in the page's body: the view, or what stands in for it.
    QRect readerArea() const;
    PDFPageControls* pageControls() const;
    PDFMarkEditor* markEditor() const;
    PDFFindBar* findBar() const;
    PDFThumbnails* thumbnails() const;
    QAction* findNextAction() const { return findNext_; }
    QAction* findPreviousAction() const { return findPrevious_; }
    ShareAnchor& shareAnchor() { return shareAnchor_; }
    bool showsInfo() const { return showsInfo_; }
    // The live view's opacity: 0 while the picture flies, 1 once it is in.
    double viewOpacity() const;
    // The last failed save or share, else the marks' save failure; empty for none.
    QString message() const;
    // Null until a message first shows.
    QLabel* messageLabel() const { return message_; }
    QWidget* messageRow() const { return messageRow_; }
    // Escape belongs to the find field or the mark editor, not to the page.
    bool reservesEscape() const;

    // The toolbar's actions; a copy ends in `copyFinished`.
    void addPage();
    void saveCopy();
    void shareCopy();

signals:
    // A copy was written (its path), or not (empty).
    void copyFinished(const QString& path);

protected:
    QString placeholderSymbol() const override;
    QList<AssetInfoPanel::Row> infoRows() const override { return {}; }
    void bodyResized() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void place();
    void showState();
    void fadeView();
    void showEditor();
    void fadeEditor(PDFMarkEditor* card, bool in);
    void showFindBar();
    void showThumbnails();
    void updateInfo();
    void makeFailureRow();
    void makeMessageRow();
    void updateEscape();
    void updateFlyingPage();
    void setActionFailure(std::optional<QString> failure);
    QRect viewportArea() const;
    bool isReady() const;

    PDFReaderModel* model_ = nullptr;
    PDFReaderToolbar* toolbar_;
    MediaChrome* toolbarPiece_;
    QPointer<MediaEmerges> thumbnailsPiece_;
    MediaEmerges* infoPiece_;
    MediaOpeningPage* flyingPage_;
    QWidget* failure_ = nullptr;  // the failure's symbol and sentence where the view would be
    QLabel* failureText_ = nullptr;
    ProgressSpinner* spinner_;
    QRect readerArea_;
    QWidget* messageRow_ = nullptr;
    QLabel* message_ = nullptr;
    AssetInfoPanel* panel_;
    Tween* viewOpacity_;  // the live view's fade
    QAction* findNext_;
    QAction* findPrevious_;
    QPointer<PDFFindBar> findBar_;
    QPointer<PDFThumbnails> thumbnails_;
    QPointer<PDFMarkEditor> editor_;
    ShareAnchor shareAnchor_;
    std::optional<QString> actionFailure_;
    std::optional<QDateTime> date_;
    bool showsInfo_ = false;
};

}  // namespace quillory
