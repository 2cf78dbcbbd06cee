/*
 * Turns a Printable into printer output, for a PDF file and for a job confirmed in a panel. Both
 * paths set the paper and margins on a QPrinter first and then meet in printPages, which compares
 * the printer's present layout with the job's settings to choose the scale and page height. A
 * replaceable panel runner, shared by the whole process, stands between runWithPanel and the
 * drawing. The panel may finish after runWithPanel has returned, so its callback owns all that the
 * drawing needs.
 */
#include "platform/PrintOperation.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <cmath>

namespace quillory {

namespace {

// A function-local static is built on first use, so a runner can be installed at any point of
// start-up.
print_operation::PanelRunner& installedRunner() {
    static print_operation::PanelRunner runner;
    return runner;
}

void runPlatformPanel(QPrinter& printer, QWidget* window, std::function<void(bool)> done) {
    auto* dialog = new QPrintDialog(&printer, window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (window) {
        dialog->setWindowModality(Qt::WindowModal);
        // With a window, open() returns at once and the answer comes later through finished. The
        // dialog holds a plain reference to the printer, which stays alive because this connection
        // keeps a copy of `done`.
        QObject::connect(dialog, &QDialog::finished, dialog, [done](int result) { done(result == QDialog::Accepted); });
        dialog->open();
        return;
    }
    done(dialog->exec() == QDialog::Accepted);
}

// With full page off, the painter's origin is the corner inside the margins, which is where
// Printable expects its content area to begin.
void applyLayout(QPrinter& printer, const PrintInfo& info) {
    printer.setFullPage(false);
    printer.setPageLayout(QPageLayout(info.paper, QPageLayout::Portrait, info.margins, QPageLayout::Point));
}

}  // namespace

PrintInfo PrintInfo::shared() {
    PrintInfo info;
    const QPrinter printer;
    const QPageLayout layout = printer.pageLayout();
    // Without a valid default page size the paper stays Letter, as PrintInfo declares it.
    if (layout.pageSize().isValid()) info.paper = layout.pageSize();
    info.margins = layout.margins(QPageLayout::Point);
    return info;
}

QSizeF PrintInfo::pageContentSize() const {
    const QSizeF paperSize = this->paperSize();
    // A zero or negative scale counts as 1, which avoids dividing by zero. Letter with 72 point
    // margins gives 468 by 648, and at scale 0.5 it gives 936 by 1296.
    const double scale = scalingFactor > 0 ? scalingFactor : 1;
    return QSizeF((paperSize.width() - margins.left() - margins.right()) / scale,
                  (paperSize.height() - margins.top() - margins.bottom()) / scale);
}

namespace print_operation {

bool printPages(QPrinter& printer, const PrintInfo& info, const Printable& printable) {
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    // Points of paper per view point: the job's scale, or what fills the printable width of the
    // paper the printer has now.
    const QSizeF content = info.pageContentSize();
    const QSizeF paper = printer.pageLayout().paintRect(QPageLayout::Point).size();
    double viewScale = info.scalingFactor > 0 ? info.scalingFactor : 1;
    if (info.fitsHorizontally && content.width() > 0 && paper.width() > 0) viewScale = paper.width() / content.width();
    // Letter content of 468 by 648 sent to A4 with the same margins finds about 451 by 698 points.
    // When fitting horizontally the scale is 451 / 468 = 0.964, so a page holds about 724 view
    // points of height and is cut again. The half point of tolerance keeps rounding from causing a
    // new cut.
    const QSizeF page(content.width(), paper.height() > 0 ? paper.height() / viewScale : content.height());
    Printable cut = printable;
    if (std::abs(page.height() - content.height()) > 0.5 && printable.paginate) cut = printable.paginate(page.height());
    // Device pixels per point of paper, times that scale: one view point per unit.
    const double scale = printer.resolution() / 72.0 * viewScale;
    // A job without pages still yields one blank page, since drawPage is skipped for an index past
    // the count.
    const int pages = std::max(cut.pageCount, 1);
    for (int index = 0; index < pages; ++index) {
        // begin() has already opened the first page, so a new one is asked for from the second
        // page on.
        if (index > 0 && !printer.newPage()) return false;
        // Saving and restoring around each page keeps the scale from multiplying page by page and
        // drops the clip and whatever state drawPage leaves behind.
        painter.save();
        painter.scale(scale, scale);
        painter.setClipRect(QRectF(QPointF(0, 0), page));
        if (cut.drawPage && index < cut.pageCount) cut.drawPage(painter, index);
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
    // The callback holds the printer, the pages and `job` by value, so they outlive this call for
    // as long as the runner keeps the callback.
    auto done = [printer, info, printable = std::move(printable), job = std::move(job)](bool accepted) {
        if (!accepted) return;
        // The user may have picked other paper: the pages follow it.
        printPages(*printer, info, printable);
    };
    if (runner) runner(*printer, window, std::move(done));
    else runPlatformPanel(*printer, window, std::move(done));
}

void setPanelRunner(PanelRunner runner) { installedRunner() = std::move(runner); }

}  // namespace print_operation

}  // namespace quillory
