/*
 * Runs one PDF in the reader, from opening it through paging and finding to closing. load() leads
 * through openFile() to open(), and each step ends early if the model has gone or been closed. The
 * view reports back through callbacks and signals, which become the model's own state and signals.
 * Positions are saved only after the first layout has had its chance to restore one, so a fresh
 * view cannot overwrite the stored place. close() writes what is pending, while the destructor
 * only cancels, so close() must come first for the last edits to be kept.
 */
#include "pdf/PDFReaderModel.h"

#include "model/MainThread.h"
#include "model/Continuation.h"
#include "model/SearchFolding.h"
#include "pdf/PDFFindWalk.h"
#include "pdf/ReaderDocument.h"
#include "pdf/ReaderPDFView.h"
#include "platform/EditorHooks.h"
#include "storage/AssetError.h"
#include "storage/FileAssetStorage.h"
#include "ui/kit/KitClock.h"

#include <QCoreApplication>
#include <QFile>
#include <QPromise>
#include <cmath>
#include <memory>

namespace quillory {

namespace {
constexpr double unspecifiedCoordinate = 1'000'000;  // a view reports "no coordinate" this large
constexpr double missingPageRatio = 1.3;
}  // namespace

PDFReaderModel::PDFReaderModel(FileAsset asset, FileAssetStorage& storage, std::optional<qint64> startPage,
                               QObject* parent)
    : QObject(parent), asset_(std::move(asset)), storage_(storage), startPage_(startPage), clock_(KitClock::current()) {
    pdfView_ = new ReaderPDFView();
    pdfView_->setAutoScales(true);
    const QPointer<PDFReaderModel> self(this);
    pdfView_->onFirstLayout = [self] {
        if (self) self->restoreOnFirstLayout();
    };
    pdfView_->onPlaceNote = [self](int page, QPointF point) {
        if (self) self->placeNote(page, point);
    };
    pdfView_->onClickPage = [self](int page, QPointF point) {
        if (!self) return;
        if (const auto mark = self->markAt(page, point)) self->openEditor(mark->id);
    };
    pdfView_->onPointerDown = [self] {
        if (self) self->closeEditor();
    };
}

PDFReaderModel::~PDFReaderModel() {
    clock_.cancel(findTask_);
    clock_.cancel(positionTask_);
    clock_.cancel(marksSaveSoon_);
    // The view may have been handed to a host that already deleted it.
    delete pdfView_.data();
    // The view goes first because open() gave it this document, and it must not be left with a
    // deleted one.
    delete document_.data();
}

int PDFReaderModel::pageCount() const { return document_ ? document_->pageCount() : 0; }

void PDFReaderModel::setSidebarShown(bool shown) {
    if (sidebarShown_ == shown) return;
    sidebarShown_ = shown;
    emit sidebarShownChanged();
}

void PDFReaderModel::setCurrentPage(int page) {
    if (currentPage_ == page) return;
    currentPage_ = page;
    emit currentPageChanged();
}

// MARK: Opening

namespace {
using Promise = std::shared_ptr<QPromise<void>>;
}  // namespace

QFuture<void> PDFReaderModel::load() {
    // Loading is tried once. A later call gets a finished future at once, even while the first is
    // still on its way, so only the first future tells when loading is over.
    if (document_ || failure_ || loading_ || closed_) return QtFuture::makeReadyFuture();
    loading_ = true;
    // Shared by the whole chain of callbacks. The early exits finish it too, so the caller's
    // future also ends after a failure or a close.
    const Promise promise = std::make_shared<QPromise<void>>();
    promise->start();
    const QPointer<PDFReaderModel> self(this);
    // Every step continues on the main thread through a watcher: a plain then() attached while the
    // storage's thread finishes the future can run its continuation twice in this Qt.
    thenLaterOn(storage_.originalURL(asset_), QCoreApplication::instance(),
                [self, promise](const StorageResult<QString>& original) {
                    if (!self || self->isClosed()) return promise->finish();
                    if (!original) {
                        self->fail(original.error().message);
                        return promise->finish();
                    }
                    self->openFile(*original, promise);
                });
    return promise->future();
}

void PDFReaderModel::openFile(const QString& file, const std::shared_ptr<QPromise<void>>& promise) {
    // The document opens in worker processes of its own: qpdf reads the file first, and the
    // engine gets it only when its page tree and contents read soundly, all under the store's
    // limits.
    auto* document = new ReaderDocument(file, storage_.pdfWorkerOptions(), this);
    // A hold asked for before the document existed is passed on here. Later ones reach it through
    // opening_ until open() sets document_.
    if (textReadersHeld_) document->holdTextReaders(true);
    opening_ = document;
    const QPointer<PDFReaderModel> self(this);
    // The document is a child of the model and may be deleted with it; the pointer is then null
    // and the delete in `drop` does nothing.
    const QPointer<ReaderDocument> opened(document);
    // A load that ends after close() leaves nothing behind.
    auto drop = [opened, promise] {
        delete opened.data();
        promise->finish();
    };
    whenDoneOn(document->open(), this, [self, opened, promise, drop](const QFuture<StorageResult<void>>& read) {
        if (!self || self->isClosed() || !opened) return drop();
        // A cancelled or empty future has no result to read, so it is told apart from an answer
        // that carries an error. Both end in fail().
        const bool answered = !read.isCanceled() && read.resultCount() > 0;
        if (!answered || !read.result()) {
            const auto error = answered ? read.result().error().assetError() : std::nullopt;
            // Only what the user can act on is named; anything else the engine could not read
            // within its limits is a preview that could not be made.
            const bool known = error && (*error == AssetError::missingOriginal || *error == AssetError::protectedPDF);
            self->fail(known ? error->message() : AssetError(AssetError::previewFailed).message());
            delete opened.data();
            return promise->finish();
        }
        QObject* app = QCoreApplication::instance();
        // Marks and position are fetched one after the other, and open() runs once both are there,
        // so it can draw the marks and choose the place in one go.
        thenLaterOn(self->storage_.pdfMarks(self->asset_.id), app, [self, opened, promise, drop, app](const QList<PDFMark>& marks) {
            if (!self || self->isClosed() || !opened) return drop();
            thenLaterOn(self->storage_.pdfReadingPosition(self->asset_.id), app,
                        [self, opened, promise, drop, marks](const std::optional<PDFReadingPosition>& position) {
                            if (!self || self->isClosed() || !opened) return drop();
                            self->open(opened.data(), marks, position);
                            promise->finish();
                        });
        });
    });
}

void PDFReaderModel::holdTextReaders(bool held) {
    if (textReadersHeld_ == held) return;
    textReadersHeld_ = held;
    // Covers a document that is still opening as well as the open one; either may be null.
    for (ReaderDocument* document : {document_.data(), opening_.data()})
        if (document) document->holdTextReaders(held);
}

void PDFReaderModel::fail(const QString& sentence) {
    loading_ = false;
    failure_ = sentence;
    emit failureChanged();
}

void PDFReaderModel::open(ReaderDocument* document, QList<PDFMark> marks, std::optional<PDFReadingPosition> position) {
    loading_ = false;
    // Set before any mark is added, since addAnnotation() checks the page against pageCount(),
    // which is 0 without a document.
    document_ = document;
    const int pages = pageCount();
    pdfView_->setDocument(document);
    marks_.clear();
    marksPastTheEnd_.clear();
    annotations_.clear();
    for (const PDFMark& mark : marks) {
        // In a 10-page document a mark on page 12 is set aside: it is not drawn and cannot be hit
        // by a click.
        if (mark.page > pages) {
            marksPastTheEnd_.append(mark);
            continue;
        }
        marks_.append(mark);
        addAnnotation(mark);
    }
    // A start page beats the stored position, but lastSavedPosition_ keeps the stored one. With
    // page 12 stored and a start page of 3 the two differ, so the next save writes page 3. This is
    // set before a new layout is asked for, because restoreOnFirstLayout() reads it.
    pendingPosition_ = startPage_ ? std::optional(PDFReadingPosition{*startPage_, std::nullopt, std::nullopt}) : position;
    lastSavedPosition_ = position;
    pdfView_->clearDidLayout();
    pdfView_->setNeedsLayout();
    installObservers();
    emit documentChanged();
    if (!marks_.isEmpty()) emit marksChanged();
}

// MARK: Observers

void PDFReaderModel::installObservers() {
    // Connected once the document and marks are in place, so signals from setting them up are not
    // heard. The connections are kept in observers_ for close() to undo.
    ReaderPDFView* view = pdfView_;
    observers_ << connect(view, &ReaderPDFView::pageChanged, this, &PDFReaderModel::pageDidChange)
               << connect(view, &ReaderPDFView::scaleChanged, this, &PDFReaderModel::savePositionSoon)
               << connect(view, &ReaderPDFView::selectionChanged, this, &PDFReaderModel::selectionDidChange)
               << connect(view, &ReaderPDFView::boundsChanged, this, [this] {
                      // The editor's anchor is in view coordinates, which a new size makes stale.
                      closeEditor();
                      savePositionSoon();
                  });
}

void PDFReaderModel::pageDidChange() {
    // The view counts pages from 0 and the model from 1. With a negative index the last known page
    // stays.
    if (document_ && pdfView_->currentPage() >= 0) setCurrentPage(pdfView_->currentPage() + 1);
    savePositionSoon();
}

void PDFReaderModel::selectionDidChange() {
    const bool has = !pdfView_->selectedText().isEmpty();
    // Only the change between some text and none is signalled, not each new selection.
    if (has == hasSelection_) return;
    hasSelection_ = has;
    emit hasSelectionChanged();
}

// MARK: Pages

void PDFReaderModel::goToPage(qint64 page) {
    const int count = pageCount();
    if (count < 1) return;
    // Clamped while still 64 bits wide, so a huge number cannot wrap when narrowed to int. With 10
    // pages, 0 goes to index 0 and 99 to index 9.
    pdfView_->goToPage(int(std::clamp<qint64>(page, 1, count) - 1));
}

// The height follows the page's shape: 612 × 792 at width 100 gives 129.4, rounded to 129. An
// unknown page or an empty size gets 1.3 times the width, here 130.
QSizeF PDFReaderModel::pageCardSize(qint64 page, double width) const {
    if (document_ && page >= 1 && page <= pageCount()) {
        const QSizeF size = pdfView_->geometry(int(page - 1)).size();
        if (size.width() > 0 && size.height() > 0)
            return QSizeF(width, std::round(width * size.height() / size.width()));
    }
    return QSizeF(width, width * missingPageRatio);
}

// MARK: Reading position

std::optional<PDFReadingPosition> PDFReaderModel::currentPosition() const {
    if (!document_) return std::nullopt;
    const auto destination = pdfView_->currentDestination();
    if (!destination) return std::nullopt;
    PDFReadingPosition position{destination->page + 1, std::nullopt, std::nullopt};
    const double top = destination->point.y();
    // A top of 700 is kept. One that is not finite, or is 1,000,000 or more in size, stays unset,
    // and restorePosition() then uses the page's top edge.
    if (std::isfinite(top) && std::abs(top) < unspecifiedCoordinate) position.top = top;
    // A missing zoom stands for automatic scaling, so a fitted page is not tied to the scale of
    // one window size.
    if (!pdfView_->autoScales()) position.zoom = pdfView_->scaleFactor();
    return position;
}

void PDFReaderModel::restorePosition(const PDFReadingPosition& position) {
    if (!document_ || position.page < 1 || position.page > pageCount()) return;
    const int index = int(position.page - 1);
    // Comes before the move, so that the place is worked out at the final scale.
    if (position.zoom) pdfView_->setScaleFactor(*position.zoom);
    const QRectF box = pdfView_->geometry(index).cropBox;
    // User space grows upwards: the crop box's top edge is its larger y.
    pdfView_->goToDestination({index, QPointF(box.left(), position.top.value_or(box.bottom()))});
    // Set directly, without waiting for the view to report the page.
    setCurrentPage(int(position.page));
}

void PDFReaderModel::restoreOnFirstLayout() {
    if (hasRestored_ || !document_) return;
    // Set even when there is no place to go back to, because savePositionSoon() and
    // savePositionNow() do nothing until it is true.
    hasRestored_ = true;
    if (!pendingPosition_) return;
    const auto position = pendingPosition_->clamped(pageCount());
    if (!position) return;
    pendingPosition_.reset();
    restorePosition(*position);
    // Layout may still move the pages once; a second try lands where the first meant to.
    const QPointer<PDFReaderModel> self(this);
    clock_.after(secondRestoreDelay, this, [self, position] {
        if (!self) return;
        const auto now = self->currentPosition();
        // Only a different page causes the second move; a shifted top on the same page is left as
        // it is.
        if (now && now->page != position->page) self->restorePosition(*position);
    });
}

void PDFReaderModel::savePositionSoon() {
    if (!hasRestored_ || closed_) return;
    // Page, scale and size changes each restart the delay, so a burst of them leads to one save.
    clock_.cancel(positionTask_);
    const QPointer<PDFReaderModel> self(this);
    positionTask_ = clock_.after(positionSaveDelay, this, [self] {
        if (self) self->savePositionNow();
    });
}

void PDFReaderModel::savePositionNow() {
    if (!hasRestored_) return;
    const auto position = currentPosition();
    if (!position || position == lastSavedPosition_) return;
    lastSavedPosition_ = position;
    storage_.savePDFReadingPosition(*position, asset_.id);
    emit positionSaved(*position);
}

// MARK: Closing

void PDFReaderModel::close() {
    if (closed_) return;
    // Written at once, so a move made within the last delay is kept. The timer that would have
    // written it is then cancelled.
    savePositionNow();
    clock_.cancel(positionTask_);
    closeEditor();
    // A pending colour or text edit is written now.
    if (marksSaveSoon_) {
        clock_.cancel(std::exchange(marksSaveSoon_, 0));
        saveMarksNow();
    }
    // From here on the view's signals start no more saves, even if the view lives on.
    for (const auto& connection : std::as_const(observers_)) disconnect(connection);
    observers_.clear();
    clock_.cancel(std::exchange(findTask_, 0));
    stopWalk();
    stopReading();
    activePDFFind() = nullptr;
    closed_ = true;
    loading_ = false;
}

// MARK: Find

void PDFReaderModel::setFindFieldFocused(bool focused) {
    if (findFieldFocused_ == focused) return;
    findFieldFocused_ = focused;
    emit findFieldFocusedChanged();
}

void PDFReaderModel::setQuery(const QString& query) {
    if (query_ == query) return;
    query_ = query;
    emit queryChanged();
}

// The focus request goes out each time, also when the find is already showing, so asking again can
// bring the user back to the field. Only findingChanged depends on a real change.
void PDFReaderModel::showFind() {
    readAhead();
    if (!finding_) {
        finding_ = true;
        emit findingChanged();
    }
    ++findFocusToken_;
    emit findFocusRequested();
    emit findShown();
}

// query_ is left as it was; only the walks and their results are dropped.
void PDFReaderModel::closeFind() {
    clock_.cancel(std::exchange(findTask_, 0));
    stopWalk();
    stopReading();
    clearFindResults();
    if (finding_) {
        finding_ = false;
        emit findingChanged();
    }
}

void PDFReaderModel::scheduleFind() {
    // Each call restarts the delay, so a burst of calls starts one find.
    clock_.cancel(findTask_);
    findTask_ = clock_.after(findDelay, this, [this] {
        findTask_ = 0;
        runFind();
    });
}

namespace {
// Takes the pointer by reference and clears it, so a new walk can start at once while the old one
// waits for deletion. The listener is disconnected so that nothing the old walk still sends is
// taken for news from the new one.
void stopping(QPointer<PDFFindWalk>& walk, QObject* listener) {
    if (!walk) return;
    walk->stop();
    walk->disconnect(listener);
    // It may be telling of its matches just now.
    walk->deleteLater();
    walk = nullptr;
}
}  // namespace

void PDFReaderModel::stopWalk() { stopping(walk_, this); }
void PDFReaderModel::stopReading() { stopping(reading_, this); }

void PDFReaderModel::readAhead() {
    // textRead_ turns true when a reading walk runs to its end, so one that was stopped halfway
    // can be started again. No reading starts beside a find's own walk.
    if (!document_ || closed_ || textRead_ || reading_ || walk_) return;
    // The user types the query meanwhile: a find that starts once the text is read only looks
    // through it.
    document_->prepareFind();
    reading_ = new PDFFindWalk(*document_, {}, 0, this);
    // Only `ended` is connected: this walk is there to read, and its matches would go nowhere.
    connect(reading_, &PDFFindWalk::ended, this, [this] {
        textRead_ = true;
        stopReading();
    });
    reading_->start();
}

void PDFReaderModel::runFind() {
    if (!document_ || closed_) return;
    stopWalk();
    // The find reads on where the reading ahead has got to.
    stopReading();
    document_->prepareFind();
    // Old matches go before the query is looked at, so an empty query leaves no results and no
    // search running.
    clearFindResults();
    const QByteArray needle = searchFolded(query_.trimmed());
    if (needle.isEmpty()) return;
    // Set before the walk starts, because foundMatches() and findDidEnd() ignore what reaches them
    // while it is false.
    searching_ = true;
    emit findResultsChanged();
    walk_ = new PDFFindWalk(*document_, needle, matchCap, this);
    connect(walk_, &PDFFindWalk::found, this, &PDFReaderModel::foundMatches);
    connect(walk_, &PDFFindWalk::ended, this, &PDFReaderModel::findDidEnd);
    walk_->start();
}

void PDFReaderModel::foundMatches(const QList<ReaderPDFView::PageSelection>& found) {
    if (!searching_ || found.isEmpty()) return;
    for (const ReaderPDFView::PageSelection& match : found) {
        // With room for 2 more, a batch of 5 adds 2, and the call to findDidEnd() below stops the
        // walk.
        if (matches_.size() >= matchCap) break;
        matches_.append(match);
        // The first match is shown as soon as it arrives; later ones leave the selection alone.
        if (matches_.size() == 1) selectMatch(0);
    }
    emit findResultsChanged();
    if (matches_.size() >= matchCap) findDidEnd();
}

void PDFReaderModel::findDidEnd() {
    // Reached from the walk's own end and from the cap. Once one call has cleared searching_,
    // another does nothing.
    if (!searching_) return;
    stopWalk();
    searching_ = false;
    // Highlights go in once with the full list, not batch by batch.
    if (pdfView_) pdfView_->setHighlightedSelections(matches_);
    emit findResultsChanged();
}

void PDFReaderModel::clearFindResults() {
    matches_.clear();
    matchIndex_ = 0;
    searching_ = false;
    if (pdfView_) pdfView_->setHighlightedSelections({});
    emit findResultsChanged();
}

void PDFReaderModel::selectMatch(int index) {
    if (index < 0 || index >= matches_.size()) return;
    matchIndex_ = index;
    if (pdfView_) {
        pdfView_->setCurrentSelection(matches_[index]);
        pdfView_->scrollSelectionToVisible(matches_[index]);
    }
    emit findResultsChanged();
}

void PDFReaderModel::nextMatch() {
    if (matches_.isEmpty()) return;
    // Wraps round: with 5 matches, index 4 goes on to 0.
    selectMatch((matchIndex_ + 1) % int(matches_.size()));
}

void PDFReaderModel::previousMatch() {
    if (matches_.isEmpty()) return;
    // The count is added first because -1 % 5 is -1 in C++. From index 0 of 5 this gives 4 % 5,
    // the last match.
    selectMatch((matchIndex_ - 1 + int(matches_.size())) % int(matches_.size()));
}

}  // namespace quillory
