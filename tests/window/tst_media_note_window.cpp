#include "../storage/MediaFixtures.h"
#include "PDFWindowSupport.h"

#include "canvas/cards/InlineStickyEditor.h"
#include "media/AssetPreviewContainer.h"
#include "media/InlineImageTitle.h"
#include "media/MediaNotePages.h"
#include "media/MediaWithNote.h"
#include "media/SpaceImageCard.h"
#include "model/Uuid.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QGraphicsScene>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <memory>

using namespace quillory;

// An image card opened in the running window: the note typed under the picture is in the
// file's metadata.json once the page has closed, and a rename in the title renames the card.
class MediaNoteWindowTest : public QObject {
    Q_OBJECT
    ManualClock clock_;

private slots:
    void init() { KitClock::setCurrent(&clock_); }
    void cleanup() { KitClock::setCurrent(nullptr); }

    void noteAndRenameReachTheStore() {
        auto image = test::windowWithPDF(clock_, QStringLiteral("Holiday.png"), fixtures::png(fixtures::landscape()));
        QVERIFY(image);
        MainWindow& window = *image->window;
        SpaceImageCard* card = nullptr;
        QTRY_VERIFY((card = test::firstCard<SpaceImageCard>(window)));
        test::doubleClickCard(window, clock_, *card);
        if (QTest::currentTestFailed()) return;
        auto* page = qobject_cast<ImageAssetPreview*>(window.body().mediaViewer());
        QVERIFY(page);
        clock_.advance(1);
        QCoreApplication::processEvents();
        QVERIFY(page->opening().hasLanded());

        // A note typed under the picture.
        MediaNotePanel* note = page->mediaWithNote()->notePanel();
        QCOMPARE(note->placeholderLabel()->text(), QStringLiteral("Add a note…"));
        QTest::mouseClick(note, Qt::LeftButton, {}, note->rect().center());
        QVERIFY(note->editor());
        QTest::keyClicks(note->editor()->textView(), QStringLiteral("Sunset at the lake"));
        clock_.advance(0.3);
        test::saveGrab(window, QStringLiteral("media_note_window_editing"));

        // The title renames the file and the card's caption follows.
        InlineImageTitle* title = page->frame()->title();
        QTest::mouseClick(title, Qt::LeftButton);
        QTRY_VERIFY(title->edit().isEditing());
        QTest::keyClicks(title->field(), QStringLiteral("Beach day"));
        QTest::keyClick(title->field(), Qt::Key_Return);
        QTRY_VERIFY(!title->edit().isEditing());
        QTRY_COMPARE(image->view().cardCaption(image->placement), std::optional<QString>(QStringLiteral("Beach day")));
        QVERIFY(!note->isEditing());  // the title took the focus, which ended the note's editing

        // Closing: the page goes, the note is in metadata.json.
        QTest::keyClick(page->frame(), Qt::Key_Escape);
        clock_.advance(1);
        QTRY_VERIFY(!window.body().mediaViewer());
        const QString metadata = QDir(image->folder.path())
                                     .filePath(QStringLiteral("Files/") + uuid::text(image->asset.id) + QStringLiteral("/metadata.json"));
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                QFile file(metadata);
                if (!file.open(QIODevice::ReadOnly)) return false;
                return QJsonDocument::fromJson(file.readAll()).object().value(u"note").toString() ==
                       QStringLiteral("Sunset at the lake");
            }(),
            test::workWait);
        QCOMPARE(image->view().fileAssets().value(image->asset.id).note, std::optional<QString>(QStringLiteral("Sunset at the lake")));
    }

};

QTEST_MAIN(MediaNoteWindowTest)
#include "tst_media_note_window.moc"
