#include "platform/PrintOperation.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

namespace quillory {

namespace {

print_operation::PanelRunner& installedRunner() {
    static print_operation::PanelRunner runner;
    return runner;
}

void runPlatformPanel(QPrinter& printer, QWidget* window, std::function<void(bool)> done) {
    auto* dialog = new QPrintDialog(&printer, window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (window) {
        dialog->setWindowModality(Qt::WindowModal);
        QObject::connect(dialog, &QDialog::finished, dialog, [done](int result) { done(result == QDialog::Accepted); });
        dialog->open();
        return;
    }
    done(dialog->exec() == QDialog::Accepted);
}

void applyLayout(QPrinter& printer, const PrintInfo& info) {
    printer.setFullPage(false);
    printer.setPageLayout(QPageLayout(info.paper, QPageLayout::Portrait, info.margins, QPageLayout::Point));
}

}  // namespace

PrintInfo PrintInfo::shared() {
    PrintInfo info;
    const QPrinter printer;
    const QPageLayout layout = printer.pageLayout();
    if (layout.pageSize().isValid()) info.paper = layout.pageSize();
    info.margins = layout.margins(QPageLayout::Point);
    return info;
}

QSizeF PrintInfo::pageContentSize() const {
    const QSizeF paperSize = this->paperSize();
    const double scale = scalingFactor > 0 ? scalingFactor : 1;
    return QSizeF((paperSize.width() - margins.left() - margins.right()) / scale,
                  (paperSize.height() - margins.top() - margins.bottom()) / scale);
}

namespace print_operation {

bool printPages(QPrinter& printer, const PrintInfo& info, const Printable& printable) {
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    // Device pixels per point of paper, times the job's scale: one view point per unit.
    const double scale = printer.resolution() / 72.0 * (info.scalingFactor > 0 ? info.scalingFactor : 1);
    const QSizeF content = info.pageContentSize();
    const int pages = std::max(printable.pageCount, 1);
    for (int page = 0; page < pages; ++page) {
        if (page > 0 && !printer.newPage()) return false;
        painter.save();
        painter.scale(scale, scale);
        painter.setClipRect(QRectF(QPointF(0, 0), content));
        if (printable.drawPage && page < printable.pageCount) printable.drawPage(painter, page);
        painter.restore();
    }
    return painter.end();
}

bool writePDF(const QString& path, const PrintInfo& info, const Printable& printable) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    applyLayout(printer, info);
    return printPages(printer, info, printable);
}

void runWithPanel(const QString& jobTitle, QWidget* window, const PrintInfo& info, Printable printable,
                  std::shared_ptr<void> job) {
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(jobTitle);
    applyLayout(*printer, info);
    const PanelRunner& runner = installedRunner();
    auto done = [printer, info, printable = std::move(printable), job = std::move(job)](bool accepted) {
        if (!accepted) return;
        // The user may have picked other paper; the view keeps its width and is drawn as laid out.
        printPages(*printer, info, printable);
    };
    if (runner) runner(*printer, window, std::move(done));
    else runPlatformPanel(*printer, window, std::move(done));
}

void setPanelRunner(PanelRunner runner) { installedRunner() = std::move(runner); }

}  // namespace print_operation

}  // namespace quillory
