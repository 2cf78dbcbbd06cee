#pragma once

#include "storage/FileAsset.h"
#include "ui/kit/AssetImage.h"

#include <QWidget>

namespace quillory {

class FileAssetStorage;

// One page of a stored PDF as a widget (the reader page flies it out of the card): the page
// fitted into the widget, the loading wash until it arrives, or the failure's symbol and
// sentence. Moving to another page keeps the shown one until the next has loaded.
class PDFPageImage : public QWidget {
    Q_OBJECT
public:
    PDFPageImage(const FileAsset& asset, FileAssetStorage& storage, qint64 page, QWidget* parent = nullptr);

    void setPage(qint64 page) { loader_->setPage(page); }
    qint64 page() const { return loader_->page().value_or(1); }
    AssetImageLoader& loader() { return *loader_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    AssetImageLoader* loader_;
};

}  // namespace quillory
