#pragma once

#include <QMarginsF>
#include <QPageSize>
#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>

class QPainter;
class QPrinter;
class QWidget;

namespace quillory {

// Print settings of one job, a copy made from the system's default printer: the paper, the
// margins around the printed area (points), and the scale at which the printed view is drawn.
struct PrintInfo {
    QPageSize paper = QPageSize(QPageSize::Letter);
    QMarginsF margins{72, 72, 72, 72};
    double scalingFactor = 1;
    bool fitsHorizontally = false;   // the view's width is scaled to fill the printable width
    bool centersVertically = false;

    // A copy of the default printer's settings; never the printer's own object.
    static PrintInfo shared();

    QSizeF paperSize() const { return paper.size(QPageSize::Point); }
    // The printable area in the view's points: the paper less the margins, over the scale.
    QSizeF pageContentSize() const;
};

// What a print job draws: its pages, each into a painter whose units are the view's points,
// with the page's content area at the origin and clipped to `PrintInfo::pageContentSize`.
struct Printable {
    int pageCount = 0;
    std::function<void(QPainter& painter, int page)> drawPage;
    // The same content cut into pages of another height (view points), for paper chosen in the
    // print panel; none keeps the pages as they are.
    std::function<Printable(double pageHeight)> paginate;
};

// The printing of one job: to a printer the user picks in the print panel, or silently into a
// PDF file. Both lay the pages out the same way.
namespace print_operation {

// Writes the pages as a PDF file at `path`, without any panel; whether the file was written.
bool writePDF(const QString& path, const PrintInfo& info, const Printable& printable);

// Shows the print panel (window-modal over `window` when one is given, else application-modal)
// and prints the pages when the user accepts. `job` is kept alive until the panel is done.
void runWithPanel(const QString& jobTitle, QWidget* window, const PrintInfo& info, Printable printable,
                  std::shared_ptr<void> job = nullptr);

// The panel step: configures `printer` with the user's choice and calls `done` with whether to
// print. The platform's print dialog by default; tests install their own so that no real panel
// or printer is ever reached. An empty runner restores the platform's.
using PanelRunner = std::function<void(QPrinter& printer, QWidget* window, std::function<void(bool accepted)> done)>;
void setPanelRunner(PanelRunner runner);

// Draws the pages onto a printer already set up; false when it cannot be painted on. Paper other
// than the settings' own (chosen in the panel) gets the view scaled to fill its printable width
// when the settings fit horizontally, and pages cut again for its height.
bool printPages(QPrinter& printer, const PrintInfo& info, const Printable& printable);

}  // namespace print_operation

}  // namespace quillory
