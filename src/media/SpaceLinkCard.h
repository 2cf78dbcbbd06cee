#pragma once

#include "canvas/cards/SpaceFillLook.h"

#include "model/Url.h"
#include "storage/LinkPreview.h"

#include <QFuture>
#include <QGraphicsWidget>
#include <optional>

namespace quillory {

class LinkPreviewStorage;
class Tween;
class WashSpinner;

// A web link on the canvas: the page's image, the site's icon, the title and the host. The
// preview comes from the library's cache, else from one fetch that the store saves there;
// a card removed during its fetch saves nothing.
class SpaceLinkCard : public QGraphicsWidget, public SpaceFillLook {
    Q_OBJECT
public:
    static constexpr double cornerRadius = 16;
    static constexpr double footerPadding = 12;
    static constexpr double footerSpacing = 10;
    static constexpr double iconSide = 24;
    static constexpr double iconRadius = 5;

    SpaceLinkCard(Url url, LinkPreviewStorage& storage, QGraphicsItem* parent = nullptr);
    ~SpaceLinkCard() override;

    const std::optional<LinkPreview>& preview() const { return preview_; }
    bool isLoading() const { return isLoading_; }
    bool showsImage() const { return images_.image.has_value(); }
    // The wash's symbol in the media area: none while fetching, "link" otherwise.
    std::optional<QString> washSymbol() const;

    // The title line and the host line as drawn.
    QString titleText() const;
    QString hostText() const;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

signals:
    void isLoadingChanged();
    void previewChanged();

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    void paintLink(QPainter& painter) const;
    void load();
    void setPreview(std::optional<LinkPreview> preview);
    void setLoading(bool loading);

    Url url_;
    LinkPreviewStorage& storage_;
    std::optional<LinkPreview> preview_;
    LinkPreviewImages images_;
    bool isLoading_ = false;
    bool started_ = false;
    int generation_ = 0;
    QFuture<LinkFetchResult> fetch_;
    Tween* imageFade_;
    WashSpinner* spinner_;
};

}  // namespace quillory
