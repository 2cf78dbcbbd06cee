#pragma once

#include "ui/kit/AssetImage.h"

namespace quillory {

// One page of a stored PDF as a widget (the reader page flies it out of the card): the page
// fitted into the widget, the loading wash until it arrives, or the failure's symbol and
// sentence. Moving to another page keeps the shown one until the next has loaded.
class PDFPageImage : public AssetImage {
    Q_OBJECT
public:
    PDFPageImage(const FileAsset& asset, FileAssetStorage& storage, qint64 page, QWidget* parent = nullptr)
        : AssetImage(asset, storage, AssetImageLoader::PDFPage{page}, parent) {}

    void setPage(qint64 page) { loader().setPage(page); }
    qint64 page() { return loader().page().value_or(1); }
};

}  // namespace quillory
