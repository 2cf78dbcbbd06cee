#pragma once

#include "media/AssetInfoPanel.h"
#include "ui/kit/AssetImage.h"

#include <algorithm>

namespace quillory {

// One page of a stored PDF as a widget (the reader page flies it out of the card): the page
// fitted into the widget, the loading wash until it arrives, or the failure's symbol and
// sentence. Moving to another page keeps the shown one until the next has loaded.
class PDFPageImage : public AssetImage {
    Q_OBJECT
public:
    PDFPageImage(const FileAsset& asset, FileAssetStorage& storage, qint64 page, QWidget* parent = nullptr)
        : AssetImage(asset, storage, AssetImageLoader::PDFPage{page}, parent) {}

    // The reader's area across the body of its page: the information panel takes a column of its
    // own beside it once the body is `infoPanelMinimumWidth` wide; the page flies at that width.
    static constexpr int infoPanelMinimumWidth = 820;
    static constexpr int panelGap = 32;
    static constexpr int readerMinimumWidth = 360;
    // Without the thumbnail strip, which only narrows it.
    static int readerWidth(int bodyWidth) {
        const int width = bodyWidth >= infoPanelMinimumWidth ? bodyWidth - AssetInfoPanel::columnWidth - panelGap : bodyWidth;
        return std::max(width, readerMinimumWidth);
    }

    void setPage(qint64 page) { loader().setPage(page); }
    qint64 page() { return loader().page().value_or(1); }
};

}  // namespace quillory
