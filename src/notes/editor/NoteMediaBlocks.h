#pragma once

#include "model/Url.h"
#include "storage/FileAsset.h"
#include "storage/LinkPreview.h"

#include <QFuture>
#include <QList>
#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QPainter;

namespace quillory {

class AssetImage;
class NoteAttachment;
class NoteMediaContext;

// The views a media block shows inside its hosting view. They take the whole of the hosting
// view, which the text layout sizes to the attachment's bounds.

// An imported picture at the width its handle sets.
class NoteImageBlock : public QWidget {
    Q_OBJECT
public:
    static constexpr double cornerRadius = 12;
    static constexpr double handleStrip = 28;
    static constexpr QSizeF handleSize{8, 32};

    NoteImageBlock(QUuid fileID, QString alt, NoteAttachment* attachment, QWidget* parent = nullptr);

    bool isHovering() const { return isHovering_; }
    std::optional<double> dragStartWidth() const { return dragStartWidth_; }
    bool showsHandle() const { return isHovering_ || dragStartWidth_.has_value(); }
    // The strip of the resize handle, in this view.
    QRectF handleRect() const;
    // The picture, none while the file has no record.
    AssetImage* image() const { return image_; }
    // "Open", a divider and "Remove from Note"; only "Remove from Note" without a record.
    QList<QAction*> menuActions(QObject* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    const FileAsset* asset() const;
    void setHovering(bool hovering);
    void updateCursor(const QPointF& point);
    void resizeBy(double translation, bool final);

    QUuid fileID_;
    QString alt_;
    QPointer<NoteAttachment> attachment_;
    bool isHovering_ = false;
    std::optional<double> dragStartWidth_;
    std::optional<double> pressX_;  // global x of a press on the handle
    AssetImage* image_ = nullptr;
};

// The face of a link card: the page's picture (or the link symbol), the site's icon and host,
// and the title (or the link itself). Cards and printed notes draw it alike.
void paintNoteLinkCardFace(QPainter& painter, const QRectF& rect, const Url& url,
                           const std::optional<LinkPreview>& preview, const LinkPreviewImages& images);
// The host shown for a link: its host, else the whole link.
QString noteLinkCardHost(const Url& url);

// A web link with its cached or fetched preview; a click opens it in the browser.
class NoteLinkCardBlock : public QWidget {
    Q_OBJECT
public:
    static constexpr double cornerRadius = 12;

    NoteLinkCardBlock(Url url, NoteAttachment* attachment, QWidget* parent = nullptr);
    ~NoteLinkCardBlock() override;

    const Url& url() const { return url_; }
    const std::optional<LinkPreview>& preview() const { return preview_; }
    const LinkPreviewImages& images() const { return images_; }
    // The title line as drawn.
    QString titleText() const;

    void openInBrowser() const;
    void copyLink() const;
    // "Open in Browser", "Copy Link", a divider and "Remove from Note".
    QList<QAction*> menuActions(QObject* parent);

signals:
    void previewChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void loadPreview();
    void setPreview(std::optional<LinkPreview> preview);
    void updateAccessibility();

    Url url_;
    QPointer<NoteAttachment> attachment_;
    std::shared_ptr<NoteMediaContext> context_;
    std::optional<LinkPreview> preview_;
    LinkPreviewImages images_;
    bool started_ = false;
    QFuture<LinkFetchResult> fetch_;
    std::optional<QPointF> press_;
};

// A horizontal rule: a 1-point separator across the line, centred in the block's height.
class NoteDividerBlock : public QWidget {
    Q_OBJECT
public:
    explicit NoteDividerBlock(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

namespace NoteMediaBlocks {
// The block view of an attachment's media. A table shows the note tables' own block, installed at
// start-up; without one it is an empty view.
QWidget* make(NoteAttachment& attachment, QWidget* parent);
using TableBlockMaker = std::function<QWidget*(NoteAttachment&, QWidget* parent)>;
void setTableBlockMaker(TableBlockMaker maker);
}  // namespace NoteMediaBlocks

}  // namespace quillory
