#pragma once

#include <QAbstractScrollArea>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QSize>

namespace quillory {

class ReaderPageRenderer;
class ReaderPDFView;

// A strip of page pictures beside the reader's view: each page drawn by the document's worker once
// it scrolls into sight, the view's current page marked, a click takes the view to that page. It
// only follows and moves the view, so a new strip can be made each time the sidebar opens.
class PDFThumbnails : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int thumbnailWidth = 92;
    static constexpr int thumbnailHeight = 120;
    static constexpr int stripWidth = 124;

    explicit PDFThumbnails(ReaderPDFView* view, QWidget* parent = nullptr);
    ~PDFThumbnails() override;

    ReaderPDFView* pdfView() const { return view_; }
    // The page's cell in viewport coordinates (0-based page).
    QRect cellRect(int page) const;
    int renderedCount() const { return int(images_.size()); }
    bool isRendering() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int pageCount() const;
    void updateRange();
    // The picture's size in the cell, in the view's points and in pixels.
    QSizeF pictureSize(int page) const;
    QSize picturePixels(int page) const;

    QPointer<ReaderPDFView> view_;
    ReaderPageRenderer* renderer_;
    QHash<int, QImage> images_;
};

}  // namespace quillory
