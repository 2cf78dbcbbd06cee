#pragma once

#include "media/AssetPreview.h"

#include <optional>

namespace quillory {

class PDFPageControls;
class PDFReaderModel;

// The PDF's page inside the media frame: the reader model's view with its marks, and the page
// controls under it; a failure shows its sentence in place.
class PDFAssetPreview : public AssetPreviewBase {
    Q_OBJECT
public:
    // `startPage` is 1-based.
    PDFAssetPreview(AssetPreviewFields fields, std::optional<qint64> startPage, MediaOpeningModel opening,
                    QWidget* parent = nullptr);
    ~PDFAssetPreview() override;

    PDFReaderModel& model() const { return *model_; }
    PDFPageControls* pageControls() const { return controls_; }

protected:
    QString placeholderSymbol() const override;
    QString subtitle() const override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void place();
    void showState();

    PDFReaderModel* model_;
    QWidget* controlsBar_;
    PDFPageControls* controls_;
};

}  // namespace quillory
