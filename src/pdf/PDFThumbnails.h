#pragma once

#include <QAbstractScrollArea>
#include <QHash>
#include <QImage>
#include <QPointer>

namespace quillory {

class ReaderPDFView;

// A strip of page pictures beside the reader's view: each page drawn once it scrolls into
// sight, the view's current page marked, a click takes the view to that page. It only follows
// and moves the view, so a new strip can be made each time the sidebar opens.
class PDFThumbnails : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int thumbnailWidth = 92;
    static constexpr int thumbnailHeight = 120;
    static constexpr int stripWidth = 124;

    explicit PDFThumbnails(ReaderPDFView* view, QWidget* parent = nullptr);

    ReaderPDFView* pdfView() const { return view_; }
    // The page's cell in viewport coordinates (0-based page).
    QRect cellRect(int page) const;
    int renderedCount() const { return int(images_.size()); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int pageCount() const;
    void updateRange();
    const QImage& image(int page);

    QPointer<ReaderPDFView> view_;
    QHash<int, QImage> images_;
};

}  // namespace quillory
