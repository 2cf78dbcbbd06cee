#pragma once

#include "pdf/MarkAnnotation.h"
#include "pdf/ReaderDocument.h"
#include "pdf/ReaderPDFView.h"
#include "storage/FileAsset.h"
#include "storage/PDFMark.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUuid>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillory {

class FileAssetStorage;
class KitClock;
class PDFFindWalk;

// The mark that the floating editor edits, and the mark's bounds in the PDF view's viewport
// (origin at its top-left), where the editor card is placed beside it.
struct PDFMarkEditorState {
    QUuid markID;
    QRectF anchor;

    bool operator==(const PDFMarkEditorState&) const = default;
};

// New marks from a selection: one per page in page order, each with one rectangle per line (the
// selection's runs merged where their vertical extents overlap); lines 0.5 points thin or less
// are skipped. `now` dates them.
QList<PDFMark> marksFromSelection(const QList<ReaderPDFView::PageSelection>& selection, PDFMarkKind kind,
                                  PDFMarkColor color, const QDateTime& now);

// One PDF open in the reader: its document and view, its marks and the reading position kept
// beside it. Lives on the main thread; the store's work runs on the store's thread and the
// engine's in the document's worker processes, so nothing here waits on either.
class PDFReaderModel : public QObject {
    Q_OBJECT
public:
    static constexpr double positionSaveDelay = 0.6;  // seconds of quiet before the position is written
    static constexpr double secondRestoreDelay = 0.15;
    static constexpr double marksSaveDelay = 0.5;  // seconds after the last colour or text edit
    static constexpr double noteSide = 22;          // a placed note's square, in points

    // A copy's path, or the sentence that says why it could not be written.
    using CopyResult = std::expected<QString, QString>;

    PDFReaderModel(FileAsset asset, FileAssetStorage& storage, std::optional<qint64> startPage = std::nullopt,
                   QObject* parent = nullptr);
    ~PDFReaderModel() override;

    const FileAsset& asset() const { return asset_; }
    std::optional<qint64> startPage() const { return startPage_; }
    ReaderPDFView* pdfView() const { return pdfView_; }

    ReaderDocument* document() const { return document_; }
    int pageCount() const;
    const std::optional<QString>& failure() const { return failure_; }
    int currentPage() const { return currentPage_; }  // 1-based
    bool isSidebarShown() const { return sidebarShown_; }
    void setSidebarShown(bool shown);
    bool hasSelection() const { return hasSelection_; }
    const QList<PDFMark>& marks() const { return marks_; }
    // Marks whose page lies past the document: not shown, but written back with every save.
    const QList<PDFMark>& marksPastTheEnd() const { return marksPastTheEnd_; }
    // What a marks save writes: the shown marks, then those set aside.
    QList<PDFMark> marksToSave() const { return marks_ + marksPastTheEnd_; }
    const QHash<QUuid, MarkAnnotation>& annotations() const { return annotations_; }

    // Opens the document, its marks and reading position; nothing once opened, failed, loading
    // or closed. The future finishes when the model is open or failed.
    QFuture<void> load();
    // Writes the position, stops the timers and the observers and clears the find route.
    void close();
    // Holds the document's text readers back (see ReaderDocument::holdTextReaders) until let go;
    // before or after the document has opened.
    void holdTextReaders(bool held);
    bool isClosed() const { return closed_; }

    void goToPage(qint64 page);
    QSizeF pageCardSize(qint64 page, double width) const;

    std::optional<PDFReadingPosition> currentPosition() const;
    void restorePosition(const PDFReadingPosition& position);
    void restoreOnFirstLayout();
    void savePositionSoon();
    void savePositionNow();

    // MARK: Find

    static constexpr double findDelay = 0.2;  // seconds after the last change of the query
    static constexpr int matchCap = 500;       // the walk stops once it has this many matches

    bool isFinding() const { return finding_; }
    int findFocusToken() const { return findFocusToken_; }
    bool isFindFieldFocused() const { return findFieldFocused_; }
    void setFindFieldFocused(bool focused);
    const QString& query() const { return query_; }
    void setQuery(const QString& query);
    bool isSearching() const { return searching_; }
    const QList<ReaderPDFView::PageSelection>& matches() const { return matches_; }
    int matchCount() const { return int(matches_.size()); }
    int matchIndex() const { return matchIndex_; }

    // Opens the find bar and asks for its field's focus, also when it is open already; the
    // document's text is read from then on, unless it was read before.
    void showFind();
    // Closes the bar, stops the find and removes its highlights; the selection stays.
    void closeFind();
    // Runs the find `findDelay` after the last call.
    void scheduleFind();
    // Starts walking the pages for the trimmed query; a blank one only clears. The matches come
    // without their lines, which the view asks for where it draws them.
    void runFind();
    void clearFindResults();
    void selectMatch(int index);
    void nextMatch();
    void previousMatch();

    // MARK: Marks

    PDFMarkColor markColor() const { return markColor_; }
    void setMarkColor(PDFMarkColor color);
    bool isPlacingNote() const { return placingNote_; }
    void setPlacingNote(bool placing);
    const std::optional<PDFMarkEditorState>& editor() const { return editor_; }
    const std::optional<QString>& saveFailure() const { return saveFailure_; }
    std::optional<PDFMark> mark(const QUuid& id) const;

    // Highlights or underlines the selected text; the selection stays when it gives no marks.
    void markSelection(PDFMarkKind kind);
    // A note at the end of the selection; without one, note placing on or off.
    void addNote();
    // A note whose top-left corner is at `point` (page 0-based, user space), kept on the page.
    void placeNote(int page, QPointF point);
    void addMark(const PDFMark& mark);
    // The mark under a point of a page (0-based page, user space): the smallest one whose
    // rectangles, grown by 1.5 points, hold the point; the earlier of two as small.
    std::optional<PDFMark> markAt(int page, QPointF point) const;
    void openEditor(const QUuid& markID);
    void closeEditor();
    // A new colour and text; the text keeps its first 5000 user-perceived characters.
    void updateMark(const QUuid& id, PDFMarkColor color, const QString& text);
    void deleteMark(const QUuid& id);
    void saveMarksSoon();
    void saveMarksNow();
    // The write started by the last save; finished when nothing is being written.
    QFuture<void> marksSave() const { return marksSave_; }

    // MARK: Copies

    // The name of a copy: the display name without a trailing ".pdf", then " (marked up).pdf"
    // with marks, else ".pdf".
    QString copyFileName() const;
    // Without marks the original's bytes, else the marked copy; never replaces a file.
    QFuture<CopyResult> writeCopy(const QString& path);
    QFuture<CopyResult> saveCopyToDownloads();
    // A copy in a folder of its own under the temporary folder, readable only by the user.
    QFuture<CopyResult> makeShareCopy();
    // Where Downloads is; by default the user's own.
    void setDownloadsFolderSource(std::function<std::optional<QString>()> source);

signals:
    void documentChanged();
    void failureChanged();
    void currentPageChanged();
    void sidebarShownChanged();
    void hasSelectionChanged();
    void marksChanged();
    void findShown();
    void findingChanged();
    void findFocusRequested();
    void findFieldFocusedChanged();
    void queryChanged();
    // The searching flag, the matches or the current one changed.
    void findResultsChanged();
    void markColorChanged();
    void placingNoteChanged();
    void editorChanged();
    void saveFailureChanged();
    // A reading position went to the store.
    void positionSaved(const PDFReadingPosition& position);

private:
    void fail(const QString& sentence);
    void openFile(const QString& file, const std::shared_ptr<QPromise<void>>& promise);
    void open(ReaderDocument* document, QList<PDFMark> marks, std::optional<PDFReadingPosition> position);
    void addAnnotation(const PDFMark& mark);
    void removeAnnotation(const QUuid& id);
    void setSaveFailure(std::optional<QString> failure);
    // `privateFile`: readable and writable by the user alone.
    QFuture<CopyResult> writeCopy(const QString& path, bool privateFile);
    void installObservers();
    void pageDidChange();
    void selectionDidChange();
    void setCurrentPage(int page);
    void stopWalk();
    void stopReading();
    // Has the document's text read while the find bar is open, once.
    void readAhead();
    void foundMatches(const QList<ReaderPDFView::PageSelection>& found);
    void findDidEnd();

    FileAsset asset_;
    FileAssetStorage& storage_;
    std::optional<qint64> startPage_;
    KitClock& clock_;
    QPointer<ReaderPDFView> pdfView_;
    QPointer<ReaderDocument> document_;
    QPointer<ReaderDocument> opening_;  // the document while it opens
    bool textReadersHeld_ = false;
    std::optional<QString> failure_;
    int currentPage_ = 1;
    bool sidebarShown_ = false;
    bool hasSelection_ = false;
    QList<PDFMark> marks_;
    QList<PDFMark> marksPastTheEnd_;
    QHash<QUuid, MarkAnnotation> annotations_;
    PDFMarkColor markColor_ = PDFMarkColor::yellow;
    bool placingNote_ = false;
    std::optional<PDFMarkEditorState> editor_;
    std::optional<QString> saveFailure_;
    int marksSaveSoon_ = 0;
    QFuture<void> marksSave_;
    std::function<std::optional<QString>()> downloadsFolder_;
    std::optional<PDFReadingPosition> pendingPosition_;
    bool hasRestored_ = false;
    std::optional<PDFReadingPosition> lastSavedPosition_;
    int positionTask_ = 0;
    QList<QMetaObject::Connection> observers_;
    bool loading_ = false;
    bool closed_ = false;

    bool finding_ = false;
    int findFocusToken_ = 0;
    bool findFieldFocused_ = false;
    QString query_;
    bool searching_ = false;
    QList<ReaderPDFView::PageSelection> matches_;
    int matchIndex_ = 0;
    int findTask_ = 0;
    QPointer<PDFFindWalk> walk_;     // the running find
    QPointer<PDFFindWalk> reading_;  // the reading ahead of a find
    bool textRead_ = false;
};

}  // namespace quillory
