#include "window/LibraryBanners.h"

#include "platform/Workspace.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/ClampedText.h"
#include "ui/kit/Colors.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Glass.h"
#include "ui/kit/Symbols.h"
#include "window/ContentView.h"
#include "window/WindowLayers.h"
#include "window/WindowLibrary.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QRegion>
#include <algorithm>
#include <cmath>

namespace quillory {

namespace {

QColor orange() { return Appearance::current().isDark() ? QColor(255, 159, 10) : QColor(255, 149, 0); }
QColor red() { return Appearance::current().destructiveRed(); }

// A symbol drawn for text of `pointSize`, in the colour `tint` gives.
class BannerSymbol : public QWidget {
public:
    BannerSymbol(QString name, double pointSize, std::function<QColor()> tint, QWidget* parent)
        : QWidget(parent), name_(std::move(name)), pointSize_(pointSize), tint_(std::move(tint)) {
        const int side = int(std::ceil(symbolSide(pointSize_)));
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paintSymbol(painter, rect(), name_, pointSize_, tint_(), QFont::Medium);
    }

private:
    QString name_;
    double pointSize_;
    std::function<QColor()> tint_;
};

// One banner row: its content in a row with spacing 12 on a painted background.
class BannerRow : public QWidget {
public:
    using Backdrop = std::function<void(QPainter&, const QRectF&)>;
    BannerRow(QMargins padding, Backdrop backdrop, QWidget* parent) : QWidget(parent), backdrop_(std::move(backdrop)) {
        layout_ = new QHBoxLayout(this);
        layout_->setContentsMargins(padding);
        layout_->setSpacing(12);
    }
    QHBoxLayout* layout() const { return layout_; }

    // As wide as its content on one line, at most `maxWidth`.
    int preferredWidth(ClampedText* label, int maxWidth) const {
        int width = layout_->contentsMargins().left() + layout_->contentsMargins().right();
        int items = 0;
        for (int i = 0; i < layout_->count(); ++i) {
            QLayoutItem* item = layout_->itemAt(i);
            if (item->spacerItem()) {
                width += item->spacerItem()->minimumSize().width();
            } else if (QWidget* widget = item->widget()) {
                if (widget->isHidden()) continue;
                // The text's own hint is capped: its one-line width counts here. The others count
                // as the layout takes them (a fixed size included, which a plain hint leaves out).
                width += widget == label ? int(std::ceil(QFontMetricsF(label->font()).horizontalAdvance(label->text()))) + 2
                                         : item->sizeHint().width();
            }
            ++items;
        }
        width += layout_->spacing() * std::max(0, items - 1);
        return std::min(width, maxWidth);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        backdrop_(painter, QRectF(rect()));
    }

private:
    QHBoxLayout* layout_;
    Backdrop backdrop_;
};

// At most `maxLines` lines, the last cut with an ellipsis: a long message never spills out of
// its row.
ClampedText* bannerLabel(const QFont& font, int maxLines, QWidget* parent) {
    auto* label = new ClampedText(font, maxLines, parent);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
    return label;
}

}  // namespace

// MARK: Banners

LibraryBanners::LibraryBanners(ContentView& view, WindowLibrary& library, QWidget* parent)
    : QWidget(parent), view_(view), library_(library) {
    setObjectName(QStringLiteral("libraryBanners"));

    // The warning: glass tinted with the window's colour, 16-point corners.
    auto* warning = new BannerRow(QMargins(16, 10, 16, 10),
                                  [](QPainter& painter, const QRectF& rect) {
                                      GlassLook look;
                                      look.tint = Appearance::current().windowBackground();
                                      look.tintOpacity = 0.4;
                                      paintGlass(painter, rect.adjusted(0.5, 0.5, -0.5, -0.5), 16, look);
                                  },
                                  this);
    warning_ = warning;
    warning_->setObjectName(QStringLiteral("libraryWarningBanner"));
    const QFont medium = appBodyMedium();
    warning->layout()->addWidget(new BannerSymbol(QStringLiteral("exclamationmark.circle.fill"), 14, orange, warning_));
    warningLabel_ = bannerLabel(medium, 2, warning_);
    warning->layout()->addWidget(warningLabel_, 1);
    warning->layout()->addSpacing(8 - warning->layout()->spacing());
    warning->layout()->addWidget(new TintedTextButton(QStringLiteral("Show in Folder"), medium, [] { return AppAccent(); },
                                                      [this] {
                                                          if (view_.libraryWarning()) revealInFolder(view_.libraryWarning()->urls);
                                                      },
                                                      warning_));
    warning->layout()->addWidget(new TintedTextButton(QStringLiteral("Dismiss"), medium,
                                                      [] { return Appearance::current().secondary(); },
                                                      [this] { dismissLibraryWarning(); }, warning_));
    warningSlide_ = new EdgeSlide(warning_, [this] { layoutRows(); });

    // The error: red caption text on red at 0.12, 12-point corners; no motion of its own.
    auto* error = new BannerRow(QMargins(12, 12, 12, 12),
                                [](QPainter& painter, const QRectF& rect) {
                                    painter.fillPath(continuousRoundedRect(rect, 12), withOpacity(red(), 0.12));
                                },
                                this);
    error_ = error;
    error_->setObjectName(QStringLiteral("loadErrorBanner"));
    const QFont caption = appCaption();
    error->layout()->addWidget(new BannerSymbol(QStringLiteral("exclamationmark.triangle.fill"), 12, red, error_));
    // Where the row cannot hold the sentence on one line it wraps: it is never cut short.
    errorLabel_ = bannerLabel(caption, 3, error_);
    error->layout()->addWidget(errorLabel_, 1, Qt::AlignVCenter);
    errorShow_ = new TintedTextButton(QStringLiteral("Show in Folder"), caption, red, [this] { openLibraryFolder(); }, error_);
    errorRetry_ = new TintedTextButton(QStringLiteral("Retry Load"), caption, red, [this] { retryLibrary(); }, error_);
    error->layout()->addWidget(errorShow_);
    error->layout()->addWidget(errorRetry_);
    error_->hide();

    for (auto signal : {&ContentView::libraryWarningChanged, &ContentView::isStorageReadyChanged,
                        &ContentView::isLoadingLibraryChanged, &ContentView::didAttemptInitialLoadChanged,
                        &ContentView::saveFailedChanged, &ContentView::statusMessageChanged})
        connect(&view_, signal, this, &LibraryBanners::refresh);
    const auto paintRed = [this] {
        errorLabel_->setColor(red());
        update();
    };
    connect(&Appearance::current(), &Appearance::changed, this, paintRed);
    paintRed();
    refresh();
}

bool LibraryBanners::showsWarning() const {
    return view_.libraryWarning() && view_.isStorageReady() && !view_.isLoadingLibrary();
}

bool LibraryBanners::showsError() const {
    return view_.didAttemptInitialLoad() && !view_.isLoadingLibrary() && (!view_.isStorageReady() || view_.saveFailed());
}

QString LibraryBanners::warningText() const { return view_.libraryWarning() ? view_.libraryWarning()->message : QString(); }
QString LibraryBanners::errorText() const { return view_.statusMessage(); }

QWidget* LibraryBanners::warningRow() const { return warningSlide_->isShown() ? warning_ : nullptr; }
QWidget* LibraryBanners::errorRow() const { return error_->isHidden() ? nullptr : error_; }

QStringList LibraryBanners::warningButtons() const {
    if (!warningRow()) return {};
    return {QStringLiteral("Show in Folder"), QStringLiteral("Dismiss")};
}

QStringList LibraryBanners::errorButtons() const {
    if (!showsError()) return {};
    QStringList titles;
    for (const QAbstractButton* button : {errorShow_, errorRetry_})
        if (!button->isHidden()) titles.append(button->text());
    return titles;
}

QAbstractButton* LibraryBanners::button(const QString& title) const {
    // The error banner lies in front, so its buttons are found first.
    for (QWidget* row : {error_, warning_}) {
        if (row->isHidden()) continue;
        for (QAbstractButton* button : row->findChildren<QAbstractButton*>())
            if (!button->isHidden() && button->text() == title) return button;
    }
    return nullptr;
}

void LibraryBanners::revealInFolder(const QList<QUrl>& urls) { workspace::reveal(urls); }

void LibraryBanners::dismissLibraryWarning() { view_.setLibraryWarning(std::nullopt); }

void LibraryBanners::openLibraryFolder() {
    const auto root = view_.spaceStorage().rootDirectory();
    if (!root) return;
    workspace::open(QUrl::fromLocalFile(*root));
}

void LibraryBanners::retryLibrary() { library_.retryLoad(); }

void LibraryBanners::refresh() {
    warningLabel_->setText(warningText());
    // The layer itself is hidden while it holds no row, so the window decides whether it moves.
    const QWidget* window = parentWidget() ? parentWidget() : this;
    warningSlide_->setShown(showsWarning(), !view_.reduceMotion() && window->isVisible());
    const bool error = showsError();
    errorLabel_->setText(errorText());
    errorShow_->setVisible(!view_.isStorageReady());
    errorRetry_->setText(view_.isStorageReady() ? QStringLiteral("Retry Save") : QStringLiteral("Retry Load"));
    errorRetry_->setAccessibleName(errorRetry_->text());
    errorRetry_->updateGeometry();
    error_->setVisible(error);
    // The texts may have changed this very turn: measure afresh, so a grab or a click right
    // after sees the new rows. Only here: a row measured again asks its parent to lay out, and
    // laying out on every such request never settles.
    for (QWidget* row : {warning_, error_}) static_cast<BannerRow*>(row)->layout()->invalidate();
    layoutRows();
}

void LibraryBanners::place(int windowWidth) {
    windowWidth_ = windowWidth;
    layoutRows();
}

void LibraryBanners::layoutRows() {
    const int available = std::max(0, windowWidth_ - 32);
    int height = 0;
    QRegion shape;
    // `slides`: the row moves in from above the top edge as its slide goes.
    const auto placeRow = [&](QWidget* row, ClampedText* label, int maxWidth, bool slides) {
        auto* banner = static_cast<BannerRow*>(row);
        const int width = std::min(available, banner->preferredWidth(label, maxWidth));
        const int rowHeight = banner->layout()->hasHeightForWidth() ? banner->layout()->heightForWidth(width)
                                                                     : banner->layout()->sizeHint().height();
        const int top = topInset - (slides ? warningSlide_->offset(topInset + rowHeight) : 0);
        const QRect geometry((windowWidth_ - width) / 2, top, width, rowHeight);
        if (row->geometry() != geometry) row->setGeometry(geometry);
        banner->layout()->activate();
        height = std::max(height, topInset + rowHeight);
        shape += row->geometry();
    };
    if (!warning_->isHidden()) placeRow(warning_, warningLabel_, warningMaxWidth, true);
    if (!error_->isHidden()) placeRow(error_, errorLabel_, errorMaxWidth, false);
    error_->raise();
    setFixedSize(std::max(windowWidth_, 1), std::max(height, 1));
    // Only the rows take clicks; the canvas around and between them stays the canvas's.
    const QRegion mask = shape.isEmpty() ? QRegion(0, 0, 1, 1) : shape;
    if (this->mask() != mask) setMask(mask);
    setVisible(!warning_->isHidden() || !error_->isHidden());
}

}  // namespace quillory
