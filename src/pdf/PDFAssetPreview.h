#pragma once

#include "media/AssetPreview.h"

#include <QPointer>
#include <optional>

class QLabel;

namespace quillory {

class PDFMarkEditor;
class PDFPageControls;
class PDFReaderModel;
class PDFReaderToolbar;

// The PDF's page inside the media frame: the toolbar above the reader model's view with its
// marks, a line for a failed save, and the mark editor over the view while a mark is edited;
// a failure to open shows its sentence in place.
class PDFAssetPreview : public AssetPreviewBase {
    Q_OBJECT
public:
    // `startPage` is 1-based.
    PDFAssetPreview(AssetPreviewFields fields, std::optional<qint64> startPage, MediaOpeningModel* opening,
                    QWidget* parent = nullptr);
    ~PDFAssetPreview() override;

    PDFReaderModel& model() const { return *model_; }
    PDFReaderToolbar* toolbar() const { return toolbar_; }
    PDFPageControls* pageControls() const;
    PDFMarkEditor* markEditor() const;
    // The last failed save or share, else the marks' save failure; empty for none.
    QString message() const;

    // The toolbar's export actions; each ends in `copyFinished`.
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
    void showEditor();
    void setActionFailure(std::optional<QString> failure);
    QRect readerArea() const;

    PDFReaderModel* model_ = nullptr;
    PDFReaderToolbar* toolbar_;
    QLabel* message_;
    QPointer<PDFMarkEditor> editor_;
    std::optional<QString> actionFailure_;
};

}  // namespace quillory
