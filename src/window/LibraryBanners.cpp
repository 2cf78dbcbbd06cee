#include "window/LibraryBanners.h"

#include "ui/kit/Fonts.h"
#include "ui/kit/Glass.h"
#include "ui/kit/Pill.h"
#include "ui/kit/Symbols.h"
#include "window/ContentView.h"
#include "window/WindowLibrary.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSet>
#include <QUrl>
#include <QVBoxLayout>

namespace quillory {

namespace {

QWidget* bannerRow(const QString& symbol, QLabel*& label, Pill* button, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 8, 8, 8);
    layout->setSpacing(10);
    auto* icon = new QLabel(row);
    icon->setPixmap(symbolIcon(symbol, QColor(214, 120, 20), 14).pixmap(18, 18));
    label = new QLabel(row);
    label->setTextFormat(Qt::PlainText);
    label->setFont(appBody());
    label->setWordWrap(true);
    layout->addWidget(icon);
    layout->addWidget(label, 1);
    layout->addWidget(button);
    return row;
}

}  // namespace

void revealInFileManager(const QList<QUrl>& urls) {
    QSet<QString> folders;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile()) continue;
        const QFileInfo info(url.toLocalFile());
        folders.insert(info.isDir() ? info.absoluteFilePath() : info.absolutePath());
    }
    for (const QString& folder : folders) QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

LibraryBanners::LibraryBanners(ContentView& view, WindowLibrary& library, QWidget* parent)
    : QWidget(parent), view_(view), library_(library) {
    setObjectName(QStringLiteral("libraryBanners"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(6);
    warning_ = bannerRow(QStringLiteral("exclamationmark.triangle"), warningLabel_,
                         new Pill({.title = QStringLiteral("Show in Folder"), .action = [this] { showWarningInFolder(); }}), this);
    error_ = bannerRow(QStringLiteral("exclamationmark.triangle"), errorLabel_,
                       new Pill({.title = QStringLiteral("Retry Load"), .action = [this] { retryLoad(); }}), this);
    layout->addWidget(warning_);
    layout->addWidget(error_);

    for (auto signal : {&ContentView::libraryWarningChanged, &ContentView::loadFailedChanged,
                        &ContentView::saveFailedChanged, &ContentView::statusMessageChanged})
        connect(&view_, signal, this, &LibraryBanners::refresh);
    refresh();
}

bool LibraryBanners::showsWarning() const { return view_.libraryWarning().has_value(); }
bool LibraryBanners::showsError() const { return view_.loadFailed() || view_.saveFailed(); }
QString LibraryBanners::warningText() const { return view_.libraryWarning() ? view_.libraryWarning()->message : QString(); }
QString LibraryBanners::errorText() const { return view_.statusMessage(); }

void LibraryBanners::showWarningInFolder() {
    if (view_.libraryWarning()) revealInFileManager(view_.libraryWarning()->urls);
}

void LibraryBanners::retryLoad() { library_.retryLoad(); }

void LibraryBanners::refresh() {
    warning_->setVisible(showsWarning());
    warningLabel_->setText(warningText());
    error_->setVisible(showsError());
    errorLabel_->setText(errorText());
    setVisible(showsWarning() || showsError());
    updateGeometry();
}

QSize LibraryBanners::sizeHint() const { return QSize(560, QWidget::sizeHint().height()); }

void LibraryBanners::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const QWidget* row : {warning_, error_}) {
        if (row->isVisible()) paintGlass(painter, QRectF(row->geometry()).adjusted(0.5, 0.5, -0.5, -0.5), 14);
    }
}

}  // namespace quillory
