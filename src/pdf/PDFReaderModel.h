#pragma once

#include "pdf/MarkAnnotation.h"
#include "pdf/PdfObjectReader.h"
#include "pdf/ReaderPDFView.h"
#include "storage/FileAsset.h"
#include "storage/PDFMark.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPdfDocument>
#include <QPointer>
#include <QPromise>
#include <QSizeF>
#include <QString>
#include <QUuid>
#include <memory>
#include <optional>
#include <vector>

namespace quillory {

class FileAssetStorage;
class KitClock;

// One PDF open in the reader: its document and view, its marks and the reading position kept
// beside it. Lives on the main thread; the store's work runs on the store's thread.
class PDFReaderModel : public QObject {
    Q_OBJECT
public:
    static constexpr double positionSaveDelay = 0.6;  // seconds of quiet before the position is written
    static constexpr double secondRestoreDelay = 0.15;

    PDFReaderModel(FileAsset asset, FileAssetStorage& storage, std::optional<qint64> startPage = std::nullopt,
                   QObject* parent = nullptr);
    ~PDFReaderModel() override;

    const FileAsset& asset() const { return asset_; }
    std::optional<qint64> startPage() const { return startPage_; }
    ReaderPDFView* pdfView() const { return pdfView_; }

    QPdfDocument* document() const { return document_; }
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
    bool isClosed() const { return closed_; }

    void goToPage(qint64 page);
    QSizeF pageCardSize(qint64 page, double width) const;

    std::optional<PDFReadingPosition> currentPosition() const;
    void restorePosition(const PDFReadingPosition& position);
    void restoreOnFirstLayout();
    void savePositionSoon();
    void savePositionNow();

    // The mark drawn under a point of a page (0-based page, user space), topmost first.
    std::optional<QUuid> markAt(int page, QPointF point) const;

signals:
    void documentChanged();
    void failureChanged();
    void currentPageChanged();
    void sidebarShownChanged();
    void hasSelectionChanged();
    void marksChanged();
    // A reading position went to the store.
    void positionSaved(const PDFReadingPosition& position);
    // Until the mark editor arrives: a click asked to edit this mark, a press asked to close
    // the editor, a press while placing asked for a note here.
    void editMarkRequested(const QUuid& markID);
    void closeEditorRequested();
    void placeNoteRequested(int page, QPointF point);

private:
    void fail(const QString& sentence);
    void openFile(const QString& file, const std::vector<PdfPageGeometry>& geometry,
                  const std::shared_ptr<QPromise<void>>& promise);
    void open(QPdfDocument* document, std::vector<PdfPageGeometry> geometry, QList<PDFMark> marks,
              std::optional<PDFReadingPosition> position);
    void addAnnotation(const PDFMark& mark);
    void installObservers();
    void pageDidChange();
    void selectionDidChange();
    void setCurrentPage(int page);

    FileAsset asset_;
    FileAssetStorage& storage_;
    std::optional<qint64> startPage_;
    KitClock& clock_;
    QPointer<ReaderPDFView> pdfView_;
    QPointer<QPdfDocument> document_;
    std::optional<QString> failure_;
    int currentPage_ = 1;
    bool sidebarShown_ = false;
    bool hasSelection_ = false;
    QList<PDFMark> marks_;
    QList<PDFMark> marksPastTheEnd_;
    QHash<QUuid, MarkAnnotation> annotations_;
    std::optional<PDFReadingPosition> pendingPosition_;
    bool hasRestored_ = false;
    std::optional<PDFReadingPosition> lastSavedPosition_;
    int positionTask_ = 0;
    QList<QMetaObject::Connection> observers_;
    bool loading_ = false;
    bool closed_ = false;
};

}  // namespace quillory
