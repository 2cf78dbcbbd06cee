#include "model/note/NoteLinks.h"
#include "notes/editor/NoteAttachment.h"
#include "notes/editor/NoteMediaContext.h"
#include "notes/editor/NoteTextAttributes.h"
#include "notes/editor/NoteTextBridge.h"
#include "support/TestSupport.h"

#include <QAbstractTextDocumentLayout>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

using namespace quillory;

namespace {

NoteBlock bridgeText(NoteBlockKind kind, const QString& words, NoteInlineStyle style = {}) {
    return NoteBlock{std::move(kind), {NoteRun{words, style, {}}}};
}
// Media blocks have no runs: what they show is held in the kind itself.
NoteBlock media(NoteBlockKind kind) { return NoteBlock{std::move(kind), {}}; }
// The result of parsing is used unchecked, so the text must be a URL that Url::parse() accepts.
Url bridgeUrl(const char* text) { return *Url::parse(QString::fromUtf8(text)); }

// Both arguments are null because these tests need no more than the context's asset map, which
// they fill by hand.
std::shared_ptr<NoteMediaContext> makeContext() { return std::make_shared<NoteMediaContext>(nullptr, nullptr); }

// Shared by the image blocks and the asset map: an image finds its pixel size by looking up this
// ID in the context.
const QUuid imageID = QUuid::fromString(QStringLiteral("{6F1C0D2E-5B7A-4C39-9E1A-0A2B3C4D5E6F}"));

NoteTable smallTable() {
    NoteTable table;
    table.header = {QStringLiteral("Task"), QStringLiteral("Owner")};
    table.alignments = {NoteTable::Alignment::none, NoteTable::Alignment::none};
    table.rows = {{QStringLiteral("Pack"), QStringLiteral("Ben")}};
    // Normalized here, so that the table compares equal to itself after a trip through the text.
    return table.normalized();
}

}  // namespace

// This program links no note tables: its layouts are plain sizes.
namespace quillory {
// Has to be in this namespace and not in the unnamed one, or it would be a different type from the
// one NoteTableSupport's functions name. Linking the real definition as well would give the
// program two.
class NoteTableLayout {
public:
    QSizeF size;
};
}  // namespace quillory

namespace {

// A table whose content is a fixed size, counting how often it is measured.
class FixedTables : public NoteTableSupport {
public:
    explicit FixedTables(QSizeF size) : size_(size) {}
    // Ignores the table and returns a new object each time. Equal pointers from two requests
    // therefore mean that the caller reused its cache.
    std::shared_ptr<const NoteTableLayout> layout(const NoteTable&, const NoteTableLayout* earlier,
                                                  double width) const override {
        ++measured;
        // Kept for comparing addresses. It owns nothing and may outlive the layout, so it must not
        // be dereferenced.
        lastEarlier = earlier;
        lastWidth = width;
        auto result = std::make_shared<NoteTableLayout>();
        result->size = size_;
        return result;
    }
    QSizeF contentSize(const NoteTableLayout& layout) const override { return layout.size; }
    QList<QImage> printImage(const NoteTableLayout&) const override { return {}; }
    // The counters are mutable because layout() is const in the interface, yet has to record its
    // calls.
    mutable int measured = 0;
    mutable const NoteTableLayout* lastEarlier = nullptr;
    mutable double lastWidth = 0;

private:
    QSizeF size_;
};

// Looks at the first fragment, so it finds an attachment that opens the paragraph and not one
// behind other text. An empty paragraph has no fragment and gives null.
NoteAttachment* attachmentOf(const QTextBlock& paragraph) {
    return paragraph.begin().atEnd() ? nullptr : NoteAttachmentObject::attachment(paragraph.begin().fragment().charFormat());
}

}  // namespace

class NoteTextBridgeTest : public QObject {
    Q_OBJECT
private slots:
    // The installed support is shared by the tests. tablesTakeNoRoomWithoutSupport() relies on
    // none being left over.
    void cleanup() { NoteTableSupport::install(nullptr); }

    // Bounds.

    void bounds_data() {
        QTest::addColumn<int>("kind");  // 0 divider, 1 link card, 2 image
        QTest::addColumn<QSize>("pixels");  // of the image's asset; empty for none
        QTest::addColumn<double>("requested");  // "quillory.imageWidth"; 0 for none
        QTest::addColumn<double>("line");
        QTest::addColumn<QSizeF>("bounds");
        // Dividers and cards do not shrink below 120, even when the line is narrower.
        QTest::newRow("divider in a narrow line") << 0 << QSize() << 0.0 << 100.0 << QSizeF(120, 28);
        QTest::newRow("card in a narrow line") << 1 << QSize() << 0.0 << 100.0 << QSizeF(120, 92);
        QTest::newRow("card in a wide line") << 1 << QSize() << 0.0 << 700.0 << QSizeF(520, 92);
        QTest::newRow("card in a 400 line") << 1 << QSize() << 0.0 << 400.0 << QSizeF(400, 92);
        // Without an asset the image takes 320 by 160. In a narrower line the width gives way, but
        // the height stays.
        QTest::newRow("missing asset") << 2 << QSize() << 0.0 << 700.0 << QSizeF(320, 160);
        QTest::newRow("missing asset, 200 line") << 2 << QSize() << 0.0 << 200.0 << QSizeF(200, 160);
        // A width of 0 offers no proportions to scale by, so this asset is treated like a missing
        // one.
        QTest::newRow("asset without a size") << 2 << QSize(0, 300) << 0.0 << 700.0 << QSizeF(320, 160);
        // The width is held to 560 and the height follows from the proportions: 560 * 3000 / 4000
        // = 420. In the 300 line the same sum gives 225.
        QTest::newRow("landscape") << 2 << QSize(4000, 3000) << 0.0 << 700.0 << QSizeF(560, 420);
        QTest::newRow("landscape, 300 line") << 2 << QSize(4000, 3000) << 0.0 << 300.0 << QSizeF(300, 225);
        // At a width of 560 the height would be 1120. It is capped at 480, and the width follows:
        // 480 * 1000 / 2000 = 240.
        QTest::newRow("tall is capped at 480") << 2 << QSize(1000, 2000) << 0.0 << 700.0 << QSizeF(240, 480);
        QTest::newRow("small stays") << 2 << QSize(200, 100) << 0.0 << 700.0 << QSizeF(200, 100);
        // A requested width is kept between 80 and the line: 50 is raised to 80, and in the next
        // row 1000 is cut to 600. That row also shows that the cap of 480 on the height does not
        // apply to a requested width.
        QTest::newRow("requested below 80") << 2 << QSize(200, 100) << 50.0 << 700.0 << QSizeF(80, 40);
        QTest::newRow("requested past the line") << 2 << QSize(1000, 2000) << 1000.0 << 600.0 << QSizeF(600, 1200);
        // The width is rounded first, 100.6 to 101, and the height is taken from that: 50.5, which
        // rounds up to 51. Taken from 100.6 it would be 50.3 and end as 50.
        QTest::newRow("halves away from zero") << 2 << QSize(200, 100) << 100.6 << 700.0 << QSizeF(101, 51);
    }
    void bounds() {
        QFETCH(int, kind);
        QFETCH(QSize, pixels);
        QFETCH(double, requested);
        QFETCH(double, line);
        const auto context = makeContext();
        // QSize() is -1 by -1 and adds no asset. The second test lets 0 by 300 through, which
        // isEmpty() alone would turn away, so the row without a size really has an asset.
        if (!pixels.isEmpty() || pixels.height() > 0) {
            FileAsset asset;
            asset.id = imageID;
            asset.pixelWidth = pixels.width();
            asset.pixelHeight = pixels.height();
            context->assets.insert(imageID, asset);
        }
        const NoteMedia value = kind == 0   ? NoteMedia{NoteMedia::Divider{}}
                                : kind == 1 ? NoteMedia{NoteMedia::LinkCard{bridgeUrl("https://example.com")}}
                                            : NoteMedia{NoteMedia::Image{imageID, {}}};
        NoteAttachment attachment(value, context);
        // A requested 0 in the table means that no width was stored, which bounds() expects as
        // nullopt.
        QTEST(attachment.bounds(line, requested > 0 ? std::optional<double>(requested) : std::nullopt), "bounds");
    }

    void liveWidthBeatsTheAttribute() {
        const auto context = makeContext();
        FileAsset asset;
        asset.id = imageID;
        asset.pixelWidth = 400;
        asset.pixelHeight = 200;
        context->assets.insert(imageID, asset);
        NoteAttachment attachment(NoteMedia{NoteMedia::Image{imageID, {}}}, context);
        // Both widths fit the line, so the result shows which one counts: 300 gives a height of
        // 150, while the 120 passed below would give 60.
        attachment.liveWidth = 300;
        QCOMPARE(attachment.bounds(700, 120), QSizeF(300, 150));
    }

    void tablesArePlacedOverTheirLine() {
        auto tables = std::make_shared<FixedTables>(QSizeF(300, 100));
        NoteTableSupport::install(tables);
        NoteAttachment attachment(NoteMedia{NoteMedia::Table{smallTable()}}, makeContext());
        QSignalSpy placed(&attachment, &NoteAttachment::tablePlaced);
        // The content of 300 by 100 gets 24 more in width and 36 more in height. The room offered
        // to the table is the line less the same 24: 700 - 24 = 676.
        QCOMPARE(attachment.bounds(700, std::nullopt), QSizeF(324, 136));
        QCOMPARE(attachment.tableRoom, std::optional<double>(676));
        // The first number centres the attachment in the line: (700 - 324) / 2 = 188.
        QCOMPARE(attachment.tablePlace, std::optional(NoteAttachment::TablePlace{188, 336}));
        QCOMPARE(placed.size(), 1);
        // A wider text view gives more room; the content still decides the width.
        attachment.bounds(700, std::nullopt, 1000);
        QCOMPARE(attachment.tableRoom, std::optional<double>(904));
        // The room must also reach the table support, since the width handed over there decides
        // how the cells wrap.
        QCOMPARE(tables->lastWidth, 904.0);
    }

    void tableLayoutsAreCachedPerWidthAndTable() {
        auto tables = std::make_shared<FixedTables>(QSizeF(300, 100));
        NoteTableSupport::install(tables);
        NoteAttachment attachment(NoteMedia{NoteMedia::Table{smallTable()}}, makeContext());
        const auto first = attachment.tableLayout(smallTable(), 500);
        // The same pointer and a count still at 1 show that the second request was answered from
        // the cache. The table is a new but equal value, so the match goes by content.
        QCOMPARE(attachment.tableLayout(smallTable(), 500), first);
        QCOMPARE(tables->measured, 1);
        attachment.tableLayout(smallTable(), 400);
        QCOMPARE(tables->measured, 2);
        // A layout made for another width is offered as a starting point. Holding first keeps that
        // object alive, so its address cannot be reused by the new one.
        QCOMPARE(tables->lastEarlier, first.get());
        QCOMPARE(attachment.cachedTableLayoutCount(), 2);
        // A live table is measured instead of the media's; another table empties the cache.
        NoteTable edited = smallTable().insertingRow(0);
        attachment.setLiveTable(edited);
        // 524 less the 24 around the content is 500, a width already cached for the old table. A
        // count of 1 afterwards shows that the old layouts were dropped instead of being handed
        // out for the edited table.
        attachment.bounds(524, std::nullopt);
        QCOMPARE(attachment.measuredTable(), std::optional<NoteTable>(edited));
        QCOMPARE(attachment.cachedTableLayoutCount(), 1);
    }

    void tablesTakeNoRoomWithoutSupport() {
        NoteAttachment attachment(NoteMedia{NoteMedia::Table{smallTable()}}, makeContext());
        QVERIFY(!attachment.tableLayout(smallTable(), 600));
        // With no layout the content counts as 0 by 0, and what remains is the 24 by 36 around it.
        QCOMPARE(attachment.bounds(700, std::nullopt), QSizeF(24, 36));
    }

    void observedFieldsSignalOnlyChanges() {
        NoteAttachment attachment(NoteMedia{NoteMedia::Table{smallTable()}}, makeContext());
        QSignalSpy media(&attachment, &NoteAttachment::mediaChanged);
        QSignalSpy live(&attachment, &NoteAttachment::liveTableChanged);
        QSignalSpy selection(&attachment, &NoteAttachment::isInSelectionChanged);
        // A newly built but equal value: the setter compares content, so assigning it again must
        // stay silent.
        attachment.setMedia(NoteMedia{NoteMedia::Table{smallTable()}});
        attachment.setIsInSelection(false);
        attachment.setLiveTable(std::nullopt);
        // One sum covers the three signals; since counts cannot be negative, 0 means that none was
        // sent.
        QCOMPARE(media.size() + live.size() + selection.size(), 0);
        attachment.setMedia(NoteMedia{NoteMedia::Divider{}});
        attachment.setIsInSelection(true);
        attachment.setIsInSelection(true);
        // The live table goes from none to a value, which is one change; the repeat below adds no
        // second signal.
        attachment.setLiveTable(smallTable());
        attachment.setLiveTable(smallTable());
        QCOMPARE(media.size(), 1);
        QCOMPARE(selection.size(), 1);
        QCOMPARE(live.size(), 1);
    }

    void layoutAsksTheAttachmentForItsRoom() {
        const NoteDocument document{{media(NoteBlockKind::linkCard(bridgeUrl("https://example.com"))),
                                     media(NoteBlockKind::divider())}};
        auto note = noteAttributedText(document, makeContext());
        // Qt puts a margin around the document by default. Without it a line has the full 700 to
        // offer, and the divider's width can be checked exactly.
        note->setDocumentMargin(0);
        note->setTextWidth(700);
        // Qt lays documents out lazily. Asking for the size forces the work, so that the lines
        // read below exist.
        note->documentLayout()->documentSize();
        QTextLayout* card = note->begin().layout();
        QCOMPARE(card->lineCount(), 1);
        QCOMPARE(card->lineAt(0).naturalTextWidth(), 520.0);
        // At least 92 rather than exactly 92, because the line may add room of its own around the
        // attachment.
        QVERIFY(card->lineAt(0).height() >= 92);
        QCOMPARE(note->lastBlock().layout()->lineAt(0).naturalTextWidth(), 700.0);
        // A character without an attachment takes no room.
        NoteAttachmentObject* handler = NoteAttachmentObject::install(note.get());
        QTextCharFormat bare;
        bare.setObjectType(NoteAttachmentObject::objectType);
        // A default QSizeF is the invalid size, -1 by -1, not 0 by 0.
        QCOMPARE(handler->intrinsicSize(note.get(), 0, bare), QSizeF());
    }

    // Writing and reading.

    void writesTheTextForm() {
        const auto context = makeContext();
        const NoteDocument document{{bridgeText(NoteBlockKind::heading(2), "Title"),
                                     bridgeText(NoteBlockKind::listItem(NoteListKind::checklist, 1, true), "done"),
                                     media(NoteBlockKind::image(imageID, QStringLiteral("alt"), 320)),
                                     media(NoteBlockKind::image(imageID, QStringLiteral("other"))),
                                     bridgeText(NoteBlockKind::codeBlock(QStringLiteral("swift")), "a\nb")}};
        // The list item needs a parent level to keep level 1.
        NoteDocument written = document;
        // Goes in at index 1, after the heading, so the paragraphs are numbered 0 heading, 1
        // parent, 2 checklist item, 3 and 4 images, 5 and 6 code.
        written.blocks.insert(1, bridgeText(NoteBlockKind::listItem(NoteListKind::bullet, 0), "parent"));
        auto note = noteAttributedText(written, context);
        // Six blocks become seven paragraphs because the code "a\nb" takes one for each of its
        // lines.
        QCOMPARE(note->blockCount(), 7);
        const QTextBlock heading = note->begin();
        QCOMPARE(heading.length(), 6);  // five letters and the paragraph's newline
        QCOMPARE(heading.blockFormat().property(NoteTextKey::heading), QVariant(2));
        const QTextBlockFormat checked = note->findBlockByNumber(2).blockFormat();
        QCOMPARE(checked.property(NoteTextKey::listKind), QVariant(QStringLiteral("checklist")));
        QCOMPARE(checked.property(NoteTextKey::listLevel), QVariant(1));
        QCOMPARE(checked.property(NoteTextKey::checked), QVariant(true));
        const QTextBlock image = note->findBlockByNumber(3);
        QCOMPARE(image.text(), QString(QChar::ObjectReplacementCharacter));
        // The width is stored with the object character, as a double, and not in the media, which
        // holds the ID and the alternative text. An image without a width has no such property at
        // all.
        QCOMPARE(image.begin().fragment().charFormat().property(NoteTextKey::imageWidth), QVariant(320.0));
        QVERIFY(!note->findBlockByNumber(4).begin().fragment().charFormat().hasProperty(NoteTextKey::imageWidth));
        QCOMPARE(attachmentOf(image)->media(), (NoteMedia{NoteMedia::Image{imageID, QStringLiteral("alt")}}));
        // The attachment holds the same context object and not a copy, so assets added later are
        // visible to it.
        QCOMPARE(attachmentOf(image)->sharedContext(), context);
        for (const int line : {5, 6}) {
            const NoteParagraphInfo info = NoteParagraphInfo::ofParagraph(note->findBlockByNumber(line));
            QVERIFY(info.isCode);
            QCOMPARE(info.codeLanguage, std::optional<QString>(QStringLiteral("swift")));
        }
        // Building the text must not count as an edit, or the first undo would take the note
        // apart.
        QCOMPARE(note->availableUndoSteps(), 0);

        NoteDocument expected = written.normalized();
        // Reading gives one block per code line, so the single block at the end of the original is
        // exchanged for two that share its language.
        expected.blocks.removeLast();
        expected.blocks.append(bridgeText(NoteBlockKind::codeBlock(QStringLiteral("swift")), "a"));
        expected.blocks.append(bridgeText(NoteBlockKind::codeBlock(QStringLiteral("swift")), "b"));
        QCOMPARE(noteDocumentFromText(*note), expected);
    }

    void readsBackWhatItWrote() {
        const Url noteLink = noteLinkURL(QUuid::fromString(QStringLiteral("{0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0}")));
        const NoteDocument document{
            {bridgeText(NoteBlockKind::heading(1), "Plans"),
             NoteBlock{NoteBlockKind::paragraph(),
                       {NoteRun{"Read ", {}, {}}, NoteRun{"this", NoteInlineStyle::bold, bridgeUrl("https://example.com/a")},
                        NoteRun{" and ", {}, {}}, NoteRun{"that", {NoteInlineStyle::italic, NoteInlineStyle::code}, noteLink},
                        NoteRun{" line\u2028break", NoteInlineStyle::highlight, {}}}},
             bridgeText(NoteBlockKind::listItem(NoteListKind::numbered, 0), "one"),
             bridgeText(NoteBlockKind::listItem(NoteListKind::bullet, 1), "two", NoteInlineStyle::strikethrough),
             bridgeText(NoteBlockKind::quote(), "quoted", NoteInlineStyle::underline),
             bridgeText(NoteBlockKind::callout(QStringLiteral("WARNING")), "careful"),
             media(NoteBlockKind::linkCard(bridgeUrl("https://example.com"))),
             media(NoteBlockKind::table(smallTable())),
             media(NoteBlockKind::divider()),
             bridgeText(NoteBlockKind::codeBlock(std::nullopt), "x = 1"),
             bridgeText(NoteBlockKind::paragraph(), "end")}};
        // The note mixes cases that could get lost on the way: links of both sorts, combined
        // styles, a soft line break (U+2028) that must not split its paragraph, nested lists,
        // media between text, and code without a language.
        auto note = noteAttributedText(document, makeContext());
        QCOMPARE(noteDocumentFromText(*note), document.normalized());
    }

    void edgesOfReading() {
        // The empty document is one empty paragraph, and back.
        auto empty = noteAttributedText(NoteDocument{}, makeContext());
        // A QTextDocument is never quite empty: its last paragraph separator counts as one
        // character.
        QCOMPARE(empty->characterCount(), 1);
        QCOMPARE(noteDocumentFromText(*empty), NoteDocument{});
        QCOMPARE(noteDocumentFromText(QTextDocument()), NoteDocument{});

        // Without a context a divider is an empty paragraph.
        auto bare = noteAttributedText(
            NoteDocument{{bridgeText({}, "A"), media(NoteBlockKind::divider()), bridgeText({}, "B")}}, nullptr);
        // The divider's paragraph remains, so the text before and after it is not joined.
        QCOMPARE(bare->toPlainText(), QStringLiteral("A\n\nB"));
        QCOMPARE(noteDocumentFromText(*bare),
                 (NoteDocument{{bridgeText({}, "A"), NoteBlock{NoteBlockKind::paragraph(), {}}, bridgeText({}, "B")}}));

        // Text after an attachment is kept after its block; an object character that carries no
        // attachment is no block.
        auto mixed = noteAttributedText(NoteDocument{{media(NoteBlockKind::divider()), bridgeText({}, "xy")}}, makeContext());
        QTextCursor cursor(mixed->begin());
        cursor.movePosition(QTextCursor::EndOfBlock);
        // The plain format matters: otherwise the text would take on the format of the attachment
        // just before it.
        cursor.insertText(QStringLiteral("abc"), QTextCharFormat());
        // Lands between x and y. The stray object character vanishes on reading, and the letters
        // on both sides come back as one run, "xy".
        cursor.setPosition(mixed->lastBlock().position() + 1);
        cursor.insertText(QString(QChar::ObjectReplacementCharacter));
        QCOMPARE(noteDocumentFromText(*mixed),
                 (NoteDocument{{media(NoteBlockKind::divider()), bridgeText({}, "abc"), bridgeText({}, "xy")}}));

        // Adjacent runs of one style come back as one.
        auto joined = noteAttributedText(
            NoteDocument{{NoteBlock{NoteBlockKind::paragraph(),
                                    {NoteRun{"a", NoteInlineStyle::bold, {}}, NoteRun{"b", NoteInlineStyle::bold, {}}}}}},
            nullptr);
        QCOMPARE(noteDocumentFromText(*joined).blocks.first().runs,
                 (QList<NoteRun>{NoteRun{"ab", NoteInlineStyle::bold, {}}}));
    }

    // Text that shares a paragraph with a block, however it got there, is read in its place: the
    // block stays a block and the text around it becomes paragraphs of the paragraph's kind.
    void textBesideABlockKeepsItsPlace_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("heading");
        QTest::newRow("after the block") << QString() << QStringLiteral("typed after") << false;
        QTest::newRow("before the block") << QStringLiteral("typed before") << QString() << false;
        QTest::newRow("on both sides") << QStringLiteral("left") << QStringLiteral("right") << false;
        QTest::newRow("in a heading") << QStringLiteral("Title") << QStringLiteral("tail") << true;
    }
    void textBesideABlockKeepsItsPlace() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(bool, heading);
        const NoteBlock image = media(NoteBlockKind::image(imageID, {}, 120.0));
        auto note = noteAttributedText(NoteDocument{{bridgeText({}, "Intro"), image, bridgeText({}, "Last")}}, makeContext());
        const QTextBlock paragraph = note->findBlockByNumber(1);
        // The block's own character format carries on, as typing right after it would.
        QTextCursor cursor(note.get());
        // This is the place just behind the object character. Text goes in here before it goes in
        // at the start, because the other order would shift this position.
        cursor.setPosition(paragraph.position() + 1);
        cursor.insertText(after);
        cursor.setPosition(paragraph.position());
        cursor.insertText(before, QTextCharFormat());
        if (heading) {
            // The format is read afresh after the inserts and changed in place, so what else the
            // paragraph carries is kept.
            QTextBlockFormat format = note->findBlockByNumber(1).blockFormat();
            setNoteParagraphInfo(format, NoteParagraphInfo::of(NoteBlockKind::heading(2)));
            cursor.setBlockFormat(format);
        }
        const NoteBlockKind kind = heading ? NoteBlockKind::heading(2) : NoteBlockKind::paragraph();
        NoteDocument expected{{bridgeText({}, "Intro")}};
        if (!before.isEmpty()) expected.blocks.append(bridgeText(kind, before));
        // The image is expected unchanged even in a heading: the paragraph's kind applies to the
        // text beside it, and the width of 120 has to survive.
        expected.blocks.append(image);
        if (!after.isEmpty()) expected.blocks.append(bridgeText(kind, after));
        expected.blocks.append(bridgeText({}, "Last"));
        QCOMPARE(noteDocumentFromText(*note), expected);

        // Reading a part of the paragraph keeps the same order, the block only when its character is in it.
        const QTextBlock mixed = note->findBlockByNumber(1);
        const NoteParagraphInfo info = NoteParagraphInfo::ofParagraph(mixed);
        // Position of the object character in the document. With "left" before the image it is 10:
        // five letters of "Intro", its newline and four more letters.
        const int block = mixed.position() + int(before.size());
        QList<NoteBlock> tail;
        if (!after.isEmpty()) tail.append(bridgeText(kind, after));
        // Starts just behind the image and, with no end given, runs to the end of the paragraph.
        // With no text there the list is empty.
        QCOMPARE(noteBlocksFromParagraph(mixed, info, block + 1), tail);
        // A range of one character, the image's own: the text on both sides falls outside and is
        // not returned.
        QCOMPARE(noteBlocksFromParagraph(mixed, info, block, block + 1), QList<NoteBlock>{image});
    }

    void linksThatLeadNowhereAreDropped_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("kept");
        // Web addresses and links to notes are kept, whether stored as text or as a QUrl. What is
        // neither loses its link, shown by an empty string.
        QTest::newRow("web as text") << QVariant(QStringLiteral("https://example.com")) << "https://example.com";
        QTest::newRow("web as URL") << QVariant(QUrl(QStringLiteral("https://example.com/x"))) << "https://example.com/x";
        QTest::newRow("note link")
            << QVariant(QStringLiteral("quillory-note://0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0"))
            << "quillory-note://0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0";
        QTest::newRow("mail") << QVariant(QStringLiteral("mailto:a@example.com")) << "";
        QTest::newRow("file") << QVariant(QUrl(QStringLiteral("file:///etc/passwd"))) << "";
        QTest::newRow("not a URL") << QVariant(QStringLiteral("not a url")) << "";
        QTest::newRow("another type") << QVariant(42) << "";
    }
    void linksThatLeadNowhereAreDropped() {
        QFETCH(QVariant, stored);
        QFETCH(QString, kept);
        QTextCharFormat format;
        format.setAnchor(true);
        // Set as a raw property because setAnchorHref() takes text alone, while the rows also
        // store a QUrl and a number.
        format.setProperty(QTextFormat::AnchorHref, stored);
        QList<NoteRun> runs;
        noteRunsFromText(format, QStringLiteral("x"), runs);
        // The text survives even when its link is dropped.
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs.first().link ? runs.first().link->text() : QString(), kept);
    }

    void joinedParagraphsKeepTheLastNewline() {
        auto note = noteAttributedText(NoteDocument{{bridgeText(NoteBlockKind::heading(1), "Head"), bridgeText({}, "body"),
                                                     bridgeText(NoteBlockKind::quote(), "quote")}},
                                       nullptr);
        // Deleting "ad\nbo" joins the heading with the body paragraph: the body's newline survives.
        QTextCursor cursor(note.get());
        // In "Head\nbody" positions 2 to 7 cover "ad", the newline and "bo", which leaves "He" and
        // "dy". The joined paragraph takes the body's kind, so the heading is gone.
        cursor.setPosition(2);
        cursor.setPosition(7, QTextCursor::KeepAnchor);
        removeNoteText(cursor);
        QCOMPARE(noteDocumentFromText(*note), (NoteDocument{{bridgeText({}, "Hedy"), bridgeText(NoteBlockKind::quote(), "quote")}}));
        // Within one paragraph nothing else changes.
        cursor.setPosition(0);
        cursor.setPosition(2, QTextCursor::KeepAnchor);
        removeNoteText(cursor);
        QCOMPARE(noteDocumentFromText(*note), (NoteDocument{{bridgeText({}, "dy"), bridgeText(NoteBlockKind::quote(), "quote")}}));
        // One undo step brings both paragraphs back.
        note->setUndoRedoEnabled(true);
        // The text is now "dy" and "quote". Removing 1 to 4 takes "y", the newline and "q", and
        // the joined "duote" is a quote, like the paragraph it ends with.
        cursor.setPosition(1);
        cursor.setPosition(4, QTextCursor::KeepAnchor);
        removeNoteText(cursor);
        QCOMPARE(noteDocumentFromText(*note), (NoteDocument{{NoteBlock{NoteBlockKind::quote(), {NoteRun{"duote", {}, {}}}}}}));
        // A single undo has to bring back the text and both kinds, so removing the text and
        // carrying the kind over must form one step.
        note->undo();
        QCOMPARE(noteDocumentFromText(*note), (NoteDocument{{bridgeText({}, "dy"), bridgeText(NoteBlockKind::quote(), "quote")}}));
    }
};

QUILLORY_TEST_MAIN(NoteTextBridgeTest)
#include "tst_note_text_bridge.moc"
