// The mark operations of the reader model: marking the selection, notes, the editor's state,
// saving marks.json, and the copies that carry the marks.
#include "model/Text.h"
#include "model/Continuation.h"
#include "model/Uuid.h"
#include "pdf/MarkedCopy.h"
#include "pdf/PDFReaderModel.h"
#include "pdf/ReaderPDFView.h"
#include "platform/AnalyticsEvent.h"
#include "storage/AssetError.h"
#include "storage/FileAssetStorage.h"
#include "storage/SafeFileNames.h"
#include "ui/kit/KitClock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <map>

namespace quillory {

namespace {

constexpr double hairline = 0.5;   // a line this thin or thinner is no line
constexpr double hitSlop = 1.5;    // a click this close to a mark's rectangle hits it
constexpr char16_t pdfExtension[] = u".pdf";

QString previewFailedSentence() { return AssetError(AssetError::previewFailed).message(); }

// Runs of one line overlap vertically by more than half the thinner run.
bool sameLine(const QRectF& a, const QRectF& b) {
    // Both rectangles must be normalized; when they lie apart the overlap is negative. Runs at
    // 100–112 and 104–112 share 8, more than half of 8, so they are one line. Runs at 100–112 and
    // 111–123 share 1, not more than 6, so they are two.
    const double overlap = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top());
    return overlap > 0.5 * std::min(a.height(), b.height());
}

// Writes `bytes` as a new file; never replaces one, even one made after the name was chosen.
PDFReaderModel::CopyResult writeNewFile(const QString& path, const QByteArray& bytes, bool privateFile = false) {
    QFile file(path);
    // NewOnly makes the open fail when the path exists. A private file gets its owner-only
    // permissions as it is created, not in a later step.
    const bool opened = privateFile ? file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                                                QFileDevice::ReadOwner | QFileDevice::WriteOwner)
                                    : file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    if (!opened) return std::unexpected(file.errorString());
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        // Taken first, because closing and removing can replace the error. The partial file is
        // removed so that a failed copy does not pass for a whole one.
        const QString error = file.errorString();
        file.close();
        file.remove();
        return std::unexpected(error);
    }
    file.close();
    return path;
}

}  // namespace

// Makes one mark for each page that keeps at least one line, in page order because the map sorts
// by page. Runs on the same line are joined into one rectangle. Pages count from 0 in the
// selection and from 1 in a mark: selection page 4 gives mark.page 5. The result is empty when no
// line is both wider and higher than the hairline.
QList<PDFMark> marksFromSelection(const QList<ReaderPDFView::PageSelection>& selection, PDFMarkKind kind,
                                  PDFMarkColor color, const QDateTime& now) {
    std::map<int, QList<QRectF>> lines;  // by page, in the order found
    for (const ReaderPDFView::PageSelection& part : selection) {
        QList<QRectF> pageLines;
        for (const QRectF& run : part.rects) {
            const QRectF r = run.normalized();
            // The first line that matches grows to take in the run, and later runs are compared
            // with the grown line. A run at x 10–50, y 100–112 and one at x 55–85, y 101–112
            // overlap by 11, more than 5.5, and become x 10–85, y 100–112.
            auto line = std::find_if(pageLines.begin(), pageLines.end(), [&](const QRectF& l) { return sameLine(l, r); });
            if (line != pageLines.end()) *line = line->united(r);
            else pageLines.append(r);
        }
        for (const QRectF& line : std::as_const(pageLines))
            if (line.width() > hairline && line.height() > hairline) lines[part.page].append(line);
    }
    QList<PDFMark> marks;
    for (const auto& [page, rects] : lines) {
        if (rects.isEmpty()) continue;
        PDFMark mark;
        mark.id = uuid::random();
        mark.kind = kind;
        mark.page = page + 1;
        mark.rects = rects;
        mark.color = color;
        mark.setCreatedDate(now);
        marks.append(mark);
    }
    return marks;
}

void PDFReaderModel::setMarkColor(PDFMarkColor color) {
    if (markColor_ == color) return;
    markColor_ = color;
    emit markColorChanged();
}

void PDFReaderModel::setPlacingNote(bool placing) {
    // The view is told even when the model's flag already has this value; only the signal depends
    // on a change.
    pdfView_->setPlacingNote(placing);
    if (placingNote_ == placing) return;
    placingNote_ = placing;
    emit placingNoteChanged();
}

// Gives a copy, so it stays good when marks_ changes, but edits to it do not reach the list.
std::optional<PDFMark> PDFReaderModel::mark(const QUuid& id) const {
    for (const PDFMark& mark : marks_)
        if (mark.id == id) return mark;
    return std::nullopt;
}

void PDFReaderModel::markSelection(PDFMarkKind kind) {
    if (!document_ || pdfView_->selection().isEmpty()) return;
    // Made before the selection is cleared, since the rectangles come from it. A selection over
    // three pages becomes three marks but one signal, one save and one event.
    const QList<PDFMark> marks = marksFromSelection(pdfView_->selection(), kind, markColor_, clock_.now());
    if (marks.isEmpty()) return;
    for (const PDFMark& mark : marks) {
        marks_.append(mark);
        addAnnotation(mark);
    }
    emit marksChanged();
    pdfView_->clearSelection();
    saveMarksNow();
    AnalyticsEvent::send(AnalyticsEvent::PdfMarked{kind});
}

// With text selected the note goes beside its end at once. Without a selection this switches the
// placing mode on or off, and the view reports the chosen spot through onPlaceNote, which calls
// placeNote().
void PDFReaderModel::addNote() {
    if (!document_) return;
    const QList<ReaderPDFView::PageSelection>& selection = pdfView_->selection();
    if (!selection.isEmpty() && !selection.last().rects.isEmpty()) {
        // The last line of the selection's last page: just right of its end, level with its top.
        const ReaderPDFView::PageSelection& last = selection.last();
        // Used only to join the runs into lines; the marks themselves are thrown away. When every
        // run is too thin to count as a line, the last raw run stands in.
        const QList<PDFMark> lines = marksFromSelection({last}, PDFMarkKind::note, markColor_, clock_.now());
        const QRectF line = lines.isEmpty() ? last.rects.last().normalized() : lines.first().rects.last();
        const int page = last.page;
        // In page space bottom() is the larger y, so it is the line's upper edge. A line that ends
        // at x 300 with its top at 712 puts the note at (302, 712).
        placeNote(page, QPointF(line.right() + 2, line.bottom()));
        pdfView_->clearSelection();
        return;
    }
    if (pageCount() > 0) setPlacingNote(!placingNote_);
}

// `page` counts from 0 and `point` is the note's top-left corner in page space. Both coordinates
// are held back so that the square stays in the crop box. Were noteSide 20 on a 612 × 792 page
// starting at 0, the point (605, 5) would become (592, 20), and the square would span x 592–612
// and y 0–20.
void PDFReaderModel::placeNote(int page, QPointF point) {
    if (!document_ || page < 0 || page >= pageCount()) return;
    setPlacingNote(false);
    const QRectF crop = pdfView_->geometry(page).cropBox;
    const double x = std::min(std::max(point.x(), crop.left()), crop.right() - noteSide);
    // User space grows upwards: the crop box's top is its larger y.
    const double y = std::min(std::max(point.y(), crop.top() + noteSide), crop.bottom());
    PDFMark note;
    note.id = uuid::random();
    note.kind = PDFMarkKind::note;
    note.page = page + 1;
    note.rects = {QRectF(x, y - noteSide, noteSide, noteSide)};
    note.color = markColor_;
    note.setCreatedDate(clock_.now());
    addMark(note);
    saveMarksNow();
    AnalyticsEvent::send(AnalyticsEvent::PdfMarked{PDFMarkKind::note});
    // Comes after addMark(), because openEditor() looks the note up in marks_ by its id.
    openEditor(note.id);
}

void PDFReaderModel::addMark(const PDFMark& mark) {
    marks_.append(mark);
    addAnnotation(mark);
    emit marksChanged();
}

// A mark whose page is outside the document gets no drawing and no entry in annotations_, and the
// missing entry is what makes removeAnnotation() skip it.
void PDFReaderModel::addAnnotation(const PDFMark& mark) {
    const int index = int(mark.page - 1);
    if (index < 0 || index >= pageCount()) return;
    const MarkAnnotation annotation = makeMarkAnnotation(mark);
    annotations_.insert(mark.id, annotation);
    pdfView_->addAnnotation(index, mark.id, annotation);
}

// The page is looked up in marks_, so the mark must still be there: deleteMark() calls this before
// it drops the mark from the list.
void PDFReaderModel::removeAnnotation(const QUuid& id) {
    if (!annotations_.remove(id)) return;
    for (const PDFMark& mark : std::as_const(marks_))
        if (mark.id == id) pdfView_->removeAnnotation(int(mark.page - 1), id);
}

std::optional<PDFMark> PDFReaderModel::markAt(int page, QPointF point) const {
    if (!document_) return std::nullopt;
    const PDFMark* best = nullptr;
    double bestArea = 0;
    for (const PDFMark& mark : marks_) {
        if (mark.page != page + 1) continue;
        // Each rectangle is tested alone, not the bounds of them all, so a click in the empty
        // space beside a short last line misses.
        const bool hit = std::any_of(mark.rects.begin(), mark.rects.end(), [&](const QRectF& rect) {
            return rect.normalized().adjusted(-hitSlop, -hitSlop, hitSlop, hitSlop).contains(point);
        });
        if (!hit) continue;
        const QRectF bounds = mark.bounds().normalized();
        const double area = bounds.width() * bounds.height();
        if (!best || area < bestArea) best = &mark, bestArea = area;
    }
    return best ? std::optional(*best) : std::nullopt;
}

void PDFReaderModel::openEditor(const QUuid& markID) {
    const auto found = mark(markID);
    if (!found || !document_ || found->page < 1 || found->page > pageCount()) return;
    const int page = int(found->page - 1);
    // The two corners are converted one by one. The y axis flips on the way, so the height comes
    // out negative until normalized() puts it right.
    const QRectF bounds = found->bounds();
    // The view's coordinates grow downwards from its top-left corner.
    const QRectF anchor =
        QRectF(pdfView_->convertFromPage(bounds.topLeft(), page), pdfView_->convertFromPage(bounds.bottomRight(), page))
            .normalized();
    const PDFMarkEditorState state{markID, anchor};
    // Asking again for the same mark at the same anchor sends no signal; a changed anchor does.
    if (editor_ == state) return;
    editor_ = state;
    emit editorChanged();
}

void PDFReaderModel::closeEditor() {
    if (!editor_) return;
    editor_.reset();
    emit editorChanged();
}

void PDFReaderModel::updateMark(const QUuid& id, PDFMarkColor color, const QString& text) {
    auto found = std::find_if(marks_.begin(), marks_.end(), [&](const PDFMark& m) { return m.id == id; });
    if (found == marks_.end()) return;
    // Cut before the comparison, so typing on past the limit counts as no change and starts no
    // redraw or save.
    const QString kept = text::graphemePrefix(text, PDFMark::maxTextLength);
    if (found->color == color && found->text == kept) return;
    found->color = color;
    found->text = kept;
    const PDFMark changed = *found;
    // The drawing is replaced, not edited: the old one goes before a new one is added under the
    // same id.
    removeAnnotation(id);
    addAnnotation(changed);
    emit marksChanged();
    saveMarksSoon();
}

void PDFReaderModel::deleteMark(const QUuid& id) {
    if (!mark(id)) return;
    removeAnnotation(id);
    marks_.removeIf([&](const PDFMark& m) { return m.id == id; });
    emit marksChanged();
    saveMarksNow();
}

// MARK: Saving

void PDFReaderModel::saveMarksSoon() {
    // Each edit restarts the delay, so a run of edits leads to one write after the last.
    clock_.cancel(marksSaveSoon_);
    const QPointer<PDFReaderModel> self(this);
    marksSaveSoon_ = clock_.after(marksSaveDelay, this, [self] {
        if (!self) return;
        // 0 means no save is waiting; close() tests this to decide whether it has to write.
        self->marksSaveSoon_ = 0;
        self->saveMarksNow();
    });
}

void PDFReaderModel::saveMarksNow() {
    // This write carries the whole list, so a delayed one has nothing left to add.
    clock_.cancel(std::exchange(marksSaveSoon_, 0));
    // The store runs one job at a time in the order given, so writes land in call order and
    // the file ends with the latest list. Marks kept aside at load are written back too.
    const QPointer<PDFReaderModel> self(this);
    marksSave_ =
        thenOn(storage_.savePDFMarks(marksToSave(), asset_.id), this, [self](const StorageResult<void>& result) {
            if (!self) return;
            // A success clears an earlier failure, so the message goes once saving works again.
            if (result) self->setSaveFailure(std::nullopt);
            else self->setSaveFailure(QStringLiteral("Your marks couldn't be saved. ") + result.error().message);
        });
}

void PDFReaderModel::setSaveFailure(std::optional<QString> failure) {
    if (saveFailure_ == failure) return;
    saveFailure_ = std::move(failure);
    emit saveFailureChanged();
}

// MARK: Copies

void PDFReaderModel::setDownloadsFolderSource(std::function<std::optional<QString>()> source) {
    downloadsFolder_ = std::move(source);
}

QString PDFReaderModel::copyFileName() const {
    // "Report.PDF" loses 4 characters, the array's size less its terminating null, and becomes
    // "Report (marked up).pdf" with marks or "Report.pdf" without.
    QString base = asset_.displayName();
    // Only a PDF extension goes: "Report v2.1" keeps its ".1".
    if (base.endsWith(pdfExtension, Qt::CaseInsensitive)) base.chop(qsizetype(std::size(pdfExtension) - 1));
    return base + (marks_.isEmpty() ? QStringLiteral(".pdf") : QStringLiteral(" (marked up).pdf"));
}

QFuture<PDFReaderModel::CopyResult> PDFReaderModel::writeCopy(const QString& path) {
    return writeCopy(path, false);
}

QFuture<PDFReaderModel::CopyResult> PDFReaderModel::writeCopy(const QString& path, bool privateFile) {
    const bool marked = !marks_.isEmpty();
    // Only a marked copy needs the open document; without marks the stored bytes are enough and
    // are copied unchanged.
    if (marked && !document_) return QtFuture::makeReadyFuture(CopyResult(std::unexpected(previewFailedSentence())));
    // The marks as the pages show them; those past the document have no page to go on.
    const QList<PDFMark> marks = marks_;
    // Written off the window's thread, and even when the reader closes meanwhile.
    return thenOnPool(storage_.originalURL(asset_), QCoreApplication::instance(), [path, marked, marks, privateFile](
                                                                                      const StorageResult<QString>& original) {
        // Works on the captured copies alone and never touches the model, which may be gone by
        // now.
        const auto write = [&]() -> CopyResult {
            if (!original) return CopyResult(std::unexpected(original.error().message));
            QFile in(*original);
            if (!in.open(QIODevice::ReadOnly)) return CopyResult(std::unexpected(in.errorString()));
            const QByteArray bytes = in.readAll();
            if (!marked) return writeNewFile(path, bytes, privateFile);
            const auto copy = writeMarkedCopy(bytes, marks);
            if (!copy) return CopyResult(std::unexpected(copy.error().message()));
            const CopyResult written = writeNewFile(path, *copy, privateFile);
            if (!written) return CopyResult(std::unexpected(previewFailedSentence()));
            return written;
        };
        // The clean-up after a failure uses rmdir, which takes only an empty folder, so it relies
        // on writeNewFile() having removed its partial file.
        const CopyResult result = write();
        // A share's private folder that got no copy would stay behind in the temporary folder.
        if (!result && privateFile) QDir().rmdir(QFileInfo(path).absolutePath());
        return result;
    });
}

// A folder source that was set wins over the user's own Downloads folder. When it gives nothing or
// an empty path the copy fails; there is no second choice.
QFuture<PDFReaderModel::CopyResult> PDFReaderModel::saveCopyToDownloads() {
    const std::optional<QString> folder = downloadsFolder_ ? downloadsFolder_() : userDownloadsFolder();
    if (!folder || folder->isEmpty())
        return QtFuture::makeReadyFuture(CopyResult(std::unexpected(previewFailedSentence())));
    // One plain name, never one that replaces a file or leads out of Downloads.
    const QString name = freeName(*folder, safeFileName(copyFileName(), QStringLiteral("Untitled PDF.pdf")));
    const QString path = QDir(*folder).filePath(name);
    // The folder that would hold the file must be the chosen one: a name such as "sub/x.pdf" would
    // end up in "Downloads/sub" and is refused. If another file takes the name after this point,
    // writeNewFile() fails instead of replacing it.
    if (QFileInfo(path).absolutePath() != QFileInfo(*folder).absoluteFilePath())
        return QtFuture::makeReadyFuture(CopyResult(std::unexpected(previewFailedSentence())));
    return writeCopy(path);
}

// The random folder keeps copies apart, so the file can carry its plain name without a freeName()
// search. If the write fails, writeCopy() removes the folder again.
QFuture<PDFReaderModel::CopyResult> PDFReaderModel::makeShareCopy() {
    // A folder only the user can enter, not one that everybody on the machine can read.
    QDir temporary(QDir::tempPath());
    const QString folder = uuid::text(uuid::random());
    if (!temporary.mkdir(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return QtFuture::makeReadyFuture(CopyResult(
            std::unexpected(QStringLiteral("The folder “%1” couldn’t be made.").arg(temporary.filePath(folder)))));
    const QString name = safeFileName(copyFileName(), QStringLiteral("Untitled PDF.pdf"));
    return writeCopy(QDir(temporary.filePath(folder)).filePath(name), true);
}

}  // namespace quillory
