/*
 * Checks usage analytics end to end with Qt Test: which events exist and what they carry, when the
 * user's sharing choice lets them through, and how they reach a server. The tests send events
 * through one shared client and then read either its pending queue or the requests a local ingest
 * server received. The client, the application's settings store and the crash report file outlive
 * a single test, so settings and report are cleared before each one and the client is set up anew
 * by the tests that use it. Settings that affect set-up have to be written before it, because
 * set-up reads them.
 */
#include "LocalIngestServer.h"
#include "platform/AnalyticsClient.h"
#include "platform/AnalyticsEvent.h"
#include "storage/FileAsset.h"
#include "platform/AppSettings.h"
#include "platform/CrashReporter.h"
#include "platform/ErrorsShownTracking.h"
#include "platform/UsageAnalytics.h"
#include "support/ProcessWait.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quillory;
using E = AnalyticsEvent;

// Lets an event be stored in a QVariant, which the typed columns of the catalogue table rely on.
// The macro belongs at global scope, so the type is written with its namespace.
Q_DECLARE_METATYPE(quillory::AnalyticsEvent)

namespace {

// Gives 51 characters, 9 of prefix and 42 of filler. The same value goes into set-up and is
// compared with the api_key that the server receives.
const QString testKey = QStringLiteral("test-key-") + QString(42, u'k');

// Names of the events the shared client holds, in order.
QStringList pendingNames() {
    QStringList names;
    for (const auto& event : AnalyticsClient::shared().pendingEvents()) names.append(event[u"event"].toString());
    return names;
}

// On an empty queue the index is -1, for which value() returns a default element. The result is
// then an empty object, and a comparison against it fails instead of reading out of bounds.
QJsonObject lastPendingProperties() {
    return AnalyticsClient::shared().pendingEvents().value(AnalyticsClient::shared().pendingEvents().size() - 1)
        [u"properties"].toObject();
}

// The path contains the organization and application names, so it is looked up on each call and is
// right only after initTestCase() has set them.
QString dataFolder() { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); }
// Takes the file name from the client, so a report written here by a test is the one that set-up
// looks for.
QString reportPath() { return QDir(dataFolder()).filePath(AnalyticsClient::crashReportFileName()); }

}  // namespace

// Qt Test runs the private slots in the order they are declared and pairs each test with the slot
// of the same name ending in _data. Every data row is a separate run with its own init() before
// it, so rows don't see each other's settings. setUpAgainst() is no slot and is therefore not
// taken for a test.
class UsageEventsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void buckets_data();
    void buckets();
    void catalogue_data();
    void catalogue();
    void commandKeys_data();
    void commandKeys();
    void rawValues();
    void importedTypes_data();
    void importedTypes();

    void sharingSetting_data();
    void sharingSetting();
    void installCheck_data();
    void installCheck();
    void optedOutLaunchStillRecordsVersion();
    void sendAddsEventIdAndDefaults();
    void identifyAndResetAfterSignOut();
    void errorsShownOncePerTurnOn();

    void clientOffWithoutKeyOrSecureHost_data();
    void clientOffWithoutKeyOrSecureHost();
    void batchesArriveGzippedWithKey();
    void nothingArrivesAfterOptOut();
    void failedBatchIsRetried();
    void crashHandlerWritesReport();
    void crashReportSentOnceWhenSharing_data();
    void crashReportSentOnceWhenSharing();

private:
    void setUpAgainst(const QUrl& host);
};

// Runs once before the other slots. The names have to be in place before the first path lookup,
// and they give the suite a data folder of its own.
void UsageEventsTest::initTestCase() {
    QCoreApplication::setOrganizationName(QStringLiteral("QuilloryTests"));
    QCoreApplication::setApplicationName(QStringLiteral("usage-events"));
}

// Cleared settings make "absent" the starting point for sharing and last version alike. A leftover
// report would be picked up by the next set-up and add an exception event to a queue that is
// compared exactly. The version is set again because installCheck() changes it, in one row to an
// empty string.
void UsageEventsTest::init() {
    AppSettings().store().clear();
    QFile::remove(reportPath());
    QCoreApplication::setApplicationVersion(QStringLiteral("1.3"));
}

// Set-up installs the crash handler and the tests leave it in place between them, so it is taken
// out once here at the end.
void UsageEventsTest::cleanupTestCase() {
    CrashReporter::uninstall();
    AppSettings().store().clear();
}

// Sets the shared client up as the launch does, against a local address.
void UsageEventsTest::setUpAgainst(const QUrl& host) {
    // Tests compare the whole queue right after calling this, so they count on set-up starting
    // without events from an earlier test. The QVERIFY below returns from this helper only, not
    // from the calling test.
    setUpAnalytics(AnalyticsService{testKey, host});
    QVERIFY(AnalyticsClient::shared().isSetUp());
}

// The rows sit on both sides of each boundary: 5 is still "2-5" and 6 is already "6-20". Negative
// counts fall into "0".
void UsageEventsTest::buckets_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("bucket");
    QTest::newRow("negative") << -3 << "0";
    QTest::newRow("zero") << 0 << "0";
    QTest::newRow("one") << 1 << "1";
    QTest::newRow("two") << 2 << "2-5";
    QTest::newRow("five") << 5 << "2-5";
    QTest::newRow("six") << 6 << "6-20";
    QTest::newRow("twenty") << 20 << "6-20";
    QTest::newRow("twenty-one") << 21 << "21-100";
    QTest::newRow("hundred") << 100 << "21-100";
    // The label reads "100+", but 100 itself belongs to "21-100"; the last bucket begins at 101.
    QTest::newRow("hundred and one") << 101 << "100+";
}

void UsageEventsTest::buckets() {
    QFETCH(int, count);
    QFETCH(QString, bucket);
    QCOMPARE(usageBucket(count), bucket);
}

// Pins the name, numeric ID and properties that leave the app for each listed event, so a renamed
// case or changed number shows up as a failed row. Events with variants repeat their ID, as
// noteOpened does with 3. The table has no rows for IDs 31 to 33 and 46.
void UsageEventsTest::catalogue_data() {
    QTest::addColumn<AnalyticsEvent>("event");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("eventID");
    QTest::addColumn<QVariantMap>("properties");
    using F = E::NoteFormat;
    // A braced list can't be streamed into a row with <<, so the lambda takes the properties as a
    // parameter, where braces build the map. It also turns each plain event struct into an
    // AnalyticsEvent.
    const auto row = [](const char* tag, const AnalyticsEvent& event, const char* name, int id, QVariantMap properties) {
        QTest::newRow(tag) << event << QString::fromLatin1(name) << id << properties;
    };
    row("appOpened", E::AppOpened{}, "quillory_app_opened", 1, {});
    row("cardCreated", E::CardCreated{E::CardKind::title, E::CardContainer::board}, "quillory_card_created", 2,
        {{"kind", "title"}, {"inside", "board"}});
    row("noteOpened document", E::NoteOpened{NoteCardStyle::document, false}, "quillory_note_opened", 3,
        {{"style", "document"}, {"is_new", false}});
    row("noteOpened sticky", E::NoteOpened{NoteCardStyle::sticky, true}, "quillory_note_opened", 3,
        {{"style", "sticky"}, {"is_new", true}});
    // Counts leave as buckets: 15 words added become "6-20" and 25 words "21-100". The formats are
    // compared as an ordered list of raw names, in which linkCard reads link_card.
    row("noteClosed", E::NoteClosed{15, 25, {F::heading, F::linkCard, F::inlineCode}, 1}, "quillory_note_closed", 4,
        {{"words_added", "6-20"}, {"words", "21-100"}, {"formats", QStringList{"heading", "link_card", "inline_code"}},
         {"minutes", "1"}});
    row("notesExported", E::NotesExported{3}, "quillory_notes_exported", 5, {{"count", "2-5"}});
    row("feedbackPosted", E::FeedbackPosted{E::FeedbackKind::problem}, "quillory_feedback_posted", 6,
        {{"kind", "problem"}});
    row("feedbackVoted", E::FeedbackVoted{}, "quillory_feedback_voted", 7, {});
    row("onboardingStarted", E::OnboardingStarted{true}, "quillory_onboarding_started", 8, {{"is_replay", true}});
    row("onboardingStepCompleted", E::OnboardingStepCompleted{OnboardingPrompt::interests},
        "quillory_onboarding_step_completed", 9, {{"step", "interests"}});
    row("onboardingFinished", E::OnboardingFinished{false, true, "dusk"}, "quillory_onboarding_finished", 10,
        {{"skipped", false}, {"is_replay", true}, {"theme", "dusk"}});
    // The flag chooses the text of "by": false gives "doing", true gives "hand". Step names keep
    // their camel case here, unlike the note formats.
    row("checklistStepDone by doing", E::ChecklistStepDone{BasicsStep::quickSticky, false},
        "quillory_checklist_step_done", 11, {{"step", "quickSticky"}, {"by", "doing"}});
    row("checklistStepDone by hand", E::ChecklistStepDone{BasicsStep::imageNote, true},
        "quillory_checklist_step_done", 11, {{"step", "imageNote"}, {"by", "hand"}});
    // Zero and empty values are still sent, as "0" and an empty list, rather than left out.
    row("stickyEdited", E::StickyEdited{0, 1, {}, 0}, "quillory_sticky_edited", 12,
        {{"words_added", "0"}, {"words", "1"}, {"formats", QStringList{}}, {"minutes", "0"}});
    row("stickyItemChecked", E::StickyItemChecked{true}, "quillory_sticky_item_checked", 13, {{"checked", true}});
    row("stickyColored", E::StickyColored{"plain"}, "quillory_sticky_colored", 14, {{"color", "plain"}});
    row("quickStickySaved", E::QuickStickySaved{}, "quillory_quick_sticky_saved", 15, {});
    row("spaceCreated", E::SpaceCreated{7}, "quillory_space_created", 16, {{"spaces", "6-20"}});
    row("spaceSwitched", E::SpaceSwitched{}, "quillory_space_switched", 17, {});
    row("spaceRenamed", E::SpaceRenamed{}, "quillory_space_renamed", 18, {});
    row("spaceColored", E::SpaceColored{"ocean"}, "quillory_space_colored", 19, {{"theme", "ocean"}});
    row("spaceIconChanged", E::SpaceIconChanged{"star.fill"}, "quillory_space_icon_changed", 20,
        {{"icon", "star.fill"}});
    row("spaceDeleted", E::SpaceDeleted{101}, "quillory_space_deleted", 21, {{"cards", "100+"}});
    row("spaceExported", E::SpaceExported{0}, "quillory_space_exported", 22, {{"cards", "0"}});
    row("searchOpened", E::SearchOpened{true}, "quillory_search_opened", 23, {{"from_tag", true}});
    row("searchResultOpened", E::SearchResultOpened{E::SearchResultKind::space, false, 1},
        "quillory_search_result_opened", 24, {{"kind", "space"}, {"on_board", false}, {"position", "1"}});
    // The menu title goes through the same key form that commandKeys() checks, while the source
    // stays a separate property.
    row("commandRun", E::CommandRun{"Export Note as PDF", E::CommandSource::menu}, "quillory_command_run", 25,
        {{"command", "export_note_as_pdf"}, {"via", "menu"}});
    row("searchClosed", E::SearchClosed{true, false, 2}, "quillory_search_closed", 26,
        {{"picked", true}, {"had_results", false}, {"words", "2-5"}});
    row("signInCodeSent", E::SignInCodeSent{}, "quillory_sign_in_code_sent", 27, {});
    row("signedIn", E::SignedIn{E::SignInMethod::google}, "quillory_signed_in", 28, {{"method", "google"}});
    row("signInFailed", E::SignInFailed{E::SignInStep::link, true}, "quillory_sign_in_failed", 29,
        {{"step", "link"}, {"offline", true}});
    row("signedOut", E::SignedOut{}, "quillory_signed_out", 30, {});
    row("fileImported", E::FileImported{E::ImportedType::note}, "quillory_file_imported", 34, {{"type", "note"}});
    // The second value selects the reason: false is sent as "error", true as "unsupported".
    row("importFailed", E::ImportFailed{2, false}, "quillory_import_failed", 35,
        {{"items", "2-5"}, {"reason", "error"}});
    row("importFailed unsupported", E::ImportFailed{1, true}, "quillory_import_failed", 35,
        {{"items", "1"}, {"reason", "unsupported"}});
    row("mediaOpened", E::MediaOpened{E::ImportedType::video}, "quillory_media_opened", 36, {{"type", "video"}});
    row("mediaNoteWritten", E::MediaNoteWritten{}, "quillory_media_note_written", 37, {});
    row("pdfMarked", E::PdfMarked{PDFMarkKind::underline}, "quillory_pdf_marked", 38, {{"kind", "underline"}});
    // The flag picks the target, false for a folder and true for a pile. The counts 3 and 4 share
    // the bucket "2-5".
    row("cardsGrouped into folder", E::CardsGrouped{false, 3}, "quillory_cards_grouped", 39,
        {{"into", "folder"}, {"count", "2-5"}});
    row("cardsGrouped into pile", E::CardsGrouped{true, 4}, "quillory_cards_grouped", 39,
        {{"into", "pile"}, {"count", "2-5"}});
    row("cardsDeleted", E::CardsDeleted{21}, "quillory_cards_deleted", 40, {{"count", "21-100"}});
    row("restored card", E::Restored{false}, "quillory_restored", 41, {{"kind", "card"}});
    row("restored space", E::Restored{true}, "quillory_restored", 41, {{"kind", "space"}});
    row("connectorDrawn", E::ConnectorDrawn{}, "quillory_connector_drawn", 42, {});
    row("appInstalled", E::AppInstalled{}, "quillory_app_installed", 43, {});
    row("appUpdated", E::AppUpdated{"1.2"}, "quillory_app_updated", 44, {{"from_version", "1.2"}});
    // The case carries a trailing underscore because export is a C++ keyword; the value sent is
    // plain "export".
    row("errorShown", E::ErrorShown{E::ErrorArea::export_}, "quillory_error_shown", 45, {{"area", "export"}});
    row("accountDeleted", E::AccountDeleted{}, "quillory_account_deleted", 47, {});
}

void UsageEventsTest::catalogue() {
    QFETCH(AnalyticsEvent, event);
    QFETCH(QString, name);
    QFETCH(int, eventID);
    QFETCH(QVariantMap, properties);
    QCOMPARE(event.name(), name);
    QCOMPARE(event.eventID(), eventID);
    // Comparing as JSON objects covers the whole key set, so an extra property fails just as a
    // missing one does.
    QCOMPARE(QJsonObject::fromVariantMap(event.properties()), QJsonObject::fromVariantMap(properties));
    // Booleans travel as Booleans, never as text.
    for (auto it = properties.begin(); it != properties.end(); ++it) {
        // JSON alone can't tell a QStringList from a QVariantList, since both become arrays, so
        // the variant types are compared as well. The loop goes over the expected keys, which the
        // comparison above has already shown to be present.
        QCOMPARE(event.properties().value(it.key()).typeId(), it.value().typeId());
    }
}

// Letters and digits are kept in lower case, each run of other characters between them becomes one
// underscore, and none is left at either end. In "Undo/Redo — Last Step!" the space, dash and
// space give a single underscore and the exclamation mark gives nothing. A title without letters
// or digits yields an empty key.
void UsageEventsTest::commandKeys_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("key");
    QTest::newRow("words") << "Zoom to Selection" << "zoom_to_selection";
    QTest::newRow("ellipsis") << "Check for Updates…" << "check_for_updates";
    QTest::newRow("inner punctuation") << "Undo/Redo — Last Step!" << "undo_redo_last_step";
    QTest::newRow("digits and letters") << "Zoom to 100%" << "zoom_to_100";
    QTest::newRow("non-latin letters") << "Öffnen Über" << "öffnen_über";
    QTest::newRow("punctuation only") << "…!? —" << "";
    QTest::newRow("empty") << "" << "";
}

void UsageEventsTest::commandKeys() {
    QFETCH(QString, title);
    QFETCH(QString, key);
    QCOMPARE(AnalyticsEvent::commandKey(title), key);
}

void UsageEventsTest::rawValues() {
    // A raw value can differ from the name of its case: link_card is accepted and linkCard gives
    // nullopt. For quickSticky the two are the same.
    QCOMPARE(fromRawValue<E::NoteFormat>(u"link_card"), E::NoteFormat::linkCard);
    QCOMPARE(fromRawValue<E::NoteFormat>(u"linkCard"), std::nullopt);
    QCOMPARE(fromRawValue<BasicsStep>(u"quickSticky"), BasicsStep::quickSticky);
    QCOMPARE(fromRawValue<E::ErrorArea>(u"export"), E::ErrorArea::export_);
    // Every case reads back from its own raw value.
    for (const auto format : allCases<E::NoteFormat>()) QCOMPARE(fromRawValue<E::NoteFormat>(rawValue(format)), format);
    // The loop above visits only what allCases() returns and wouldn't notice a case missing from
    // it, so the first and last entries are pinned here.
    QCOMPARE(allCases<E::NoteFormat>().front(), E::NoteFormat::heading);
    QCOMPARE(allCases<E::NoteFormat>().back(), E::NoteFormat::link);
}

// Several video types map to one case, and an unrecognised type such as public.data falls back to
// image. The expected case is held as an int, so the column needs no metatype for the enum.
void UsageEventsTest::importedTypes_data() {
    QTest::addColumn<QString>("contentType");
    QTest::addColumn<int>("type");
    QTest::newRow("pdf") << "com.adobe.pdf" << int(E::ImportedType::pdf);
    QTest::newRow("mp4") << "public.mpeg-4" << int(E::ImportedType::video);
    QTest::newRow("mov") << "com.apple.quicktime-movie" << int(E::ImportedType::video);
    QTest::newRow("m4v") << "com.apple.m4v-video" << int(E::ImportedType::video);
    QTest::newRow("png") << "public.png" << int(E::ImportedType::image);
    QTest::newRow("unknown") << "public.data" << int(E::ImportedType::image);
}

void UsageEventsTest::importedTypes() {
    QFETCH(QString, contentType);
    QFETCH(int, type);
    QCOMPARE(int(AnalyticsEvent::importedTypeFor(contentType)), type);
    // The overload taking an asset has to agree with the one taking the bare type. Only
    // contentType is filled in, so the answer must come from that field.
    FileAsset asset;
    asset.contentType = contentType;
    QCOMPARE(int(AnalyticsEvent::importedTypeFor(asset)), type);
}

// Sharing is on unless a genuine false is stored, either the Boolean or the text false that an INI
// file holds. A row fills either the disk line or the in-memory value, and the first row fills
// neither to check the default.
void UsageEventsTest::sharingSetting_data() {
    QTest::addColumn<QByteArray>("iniLine");
    QTest::addColumn<QVariant>("storedInMemory");
    QTest::addColumn<bool>("sharing");
    QTest::newRow("absent") << QByteArray() << QVariant() << true;
    QTest::newRow("true on disk") << QByteArray("sharesUsageData=true") << QVariant() << true;
    QTest::newRow("false on disk") << QByteArray("sharesUsageData=false") << QVariant() << false;
    QTest::newRow("text on disk") << QByteArray("sharesUsageData=maybe") << QVariant() << true;
    // QVariant's own toBool() would read this 0 as false, and likewise the integer in the last
    // row. Both must leave sharing on, so the setting can't be read with a bare toBool().
    QTest::newRow("number on disk") << QByteArray("sharesUsageData=0") << QVariant() << true;
    QTest::newRow("Boolean true") << QByteArray() << QVariant(true) << true;
    QTest::newRow("Boolean false") << QByteArray() << QVariant(false) << false;
    QTest::newRow("text value") << QByteArray() << QVariant(QStringLiteral("no")) << true;
    QTest::newRow("number value") << QByteArray() << QVariant(0) << true;
}

void UsageEventsTest::sharingSetting() {
    QFETCH(QByteArray, iniLine);
    QFETCH(QVariant, storedInMemory);
    QFETCH(bool, sharing);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("settings.ini"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // QSettings keeps keys without a group under [General] in an INI file. The file is written and
    // closed before AppSettings opens the path, so the line is on disk by then.
    file.write("[General]\n" + iniLine + "\n");
    file.close();

    AppSettings settings(path);
    // An invalid QVariant marks a row that tests the disk line, which must not be overwritten
    // here.
    if (storedInMemory.isValid()) settings.store().setValue(AppSettings::sharesUsageDataKey, storedInMemory);
    QCOMPARE(settings.sharesUsageData(), sharing);

    // The application's own store reads the same way.
    if (storedInMemory.isValid()) AppSettings().store().setValue(AppSettings::sharesUsageDataKey, storedInMemory);
    if (storedInMemory.isValid()) QCOMPARE(isSharingUsageData(), sharing);
}

// An invalid lastVersion stands for a machine with no stored version. An empty fromVersion means
// that the first event carries no from_version, since a missing JSON value reads as an empty
// string.
void UsageEventsTest::installCheck_data() {
    QTest::addColumn<QVariant>("lastVersion");
    QTest::addColumn<QString>("currentVersion");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QString>("fromVersion");
    QTest::addColumn<QString>("storedAfter");
    QTest::newRow("first launch") << QVariant() << "1.3"
                                  << QStringList{"quillory_app_installed", "quillory_app_opened"} << "" << "1.3";
    QTest::newRow("update") << QVariant(QStringLiteral("1.2")) << "1.3"
                            << QStringList{"quillory_app_updated", "quillory_app_opened"} << "1.2" << "1.3";
    QTest::newRow("same version") << QVariant(QStringLiteral("1.3")) << "1.3" << QStringList{"quillory_app_opened"}
                                  << "" << "1.3";
    // An app without a version is recorded as "unknown", which differs from "1.3" and so counts as
    // an update. The next row shows the way back: from "unknown" to "1.3" is an update again.
    QTest::newRow("no version") << QVariant(QStringLiteral("1.3")) << ""
                                << QStringList{"quillory_app_updated", "quillory_app_opened"} << "1.3" << "unknown";
    QTest::newRow("after unknown") << QVariant(QStringLiteral("unknown")) << "1.3"
                                   << QStringList{"quillory_app_updated", "quillory_app_opened"} << "unknown"
                                   << "1.3";
    // A stored number is treated like no version at all, so the launch counts as an install rather
    // than an update from "42".
    QTest::newRow("stored value not text") << QVariant(42) << "1.3"
                                           << QStringList{"quillory_app_installed", "quillory_app_opened"} << ""
                                           << "1.3";
}

void UsageEventsTest::installCheck() {
    QFETCH(QVariant, lastVersion);
    QFETCH(QString, currentVersion);
    QFETCH(QStringList, events);
    QFETCH(QString, fromVersion);
    QFETCH(QString, storedAfter);
    // Written before set-up and the install check, as a value left by an earlier launch would be.
    if (lastVersion.isValid()) AppSettings().store().setValue(AppSettings::analyticsLastVersionKey, lastVersion);
    QCoreApplication::setApplicationVersion(currentVersion);

    // The launch order: set-up, the install check, then the app-opened event.
    setUpAgainst(QUrl(QStringLiteral("http://127.0.0.1:9")));
    recordInstallOrUpdate();
    AnalyticsEvent::send(AnalyticsEvent::AppOpened{});

    QCOMPARE(pendingNames(), events);
    const QJsonObject first = AnalyticsClient::shared().pendingEvents().first()[u"properties"].toObject();
    QCOMPARE(first[u"from_version"].toString(), fromVersion);
    QCOMPARE(AppSettings().analyticsLastVersion(), storedAfter);
}

void UsageEventsTest::optedOutLaunchStillRecordsVersion() {
    // The choice must be stored before set-up, which has to bring the client up already opted out.
    AppSettings().setSharesUsageData(false);
    setUpAgainst(QUrl(QStringLiteral("http://127.0.0.1:9")));
    QVERIFY(AnalyticsClient::shared().isOptedOut());
    recordInstallOrUpdate();
    AnalyticsEvent::send(AnalyticsEvent::AppOpened{});
    QVERIFY(pendingNames().isEmpty());
    // The version is stored even though no event was kept. A later install check at 1.3 then finds
    // the same version and doesn't report an old install as new once sharing is turned on.
    QCOMPARE(AppSettings().analyticsLastVersion(), QStringLiteral("1.3"));

    // Turning the toggle back on opts the client in again.
    AppSettings().setSharesUsageData(true);
    // Carries the stored choice over to the running client, which was opted out when it was set
    // up.
    applyUsageDataPreference();
    AnalyticsEvent::send(AnalyticsEvent::AppOpened{});
    QCOMPARE(pendingNames(), QStringList{"quillory_app_opened"});
}

void UsageEventsTest::sendAddsEventIdAndDefaults() {
    setUpAgainst(QUrl(QStringLiteral("http://127.0.0.1:9")));
    AnalyticsEvent::send(AnalyticsEvent::ImportFailed{2, false});
    const QJsonObject properties = lastPendingProperties();
    // Confirms a JSON number rather than text. event_id and app are added on sending; the event's
    // own properties(), as compared in catalogue(), don't contain them.
    QVERIFY(properties[u"event_id"].isDouble());
    QCOMPARE(properties[u"event_id"].toInt(), 35);
    QCOMPARE(properties[u"app"].toString(), QStringLiteral("quillory"));
    QCOMPARE(properties[u"items"].toString(), QStringLiteral("2-5"));
    QCOMPARE(properties[u"reason"].toString(), QStringLiteral("error"));
    QCOMPARE(properties[u"$geoip_disable"].toBool(), true);
    QCOMPARE(properties[u"$process_person_profile"].toBool(), false);
}

void UsageEventsTest::identifyAndResetAfterSignOut() {
    setUpAgainst(QUrl(QStringLiteral("http://127.0.0.1:9")));
    AnalyticsClient& client = AnalyticsClient::shared();
    // Read before follow(), which replaces the ID. The $identify event must carry this old value
    // so that earlier anonymous events can be joined to the user.
    const QString anonymous = client.distinctID();
    const QUuid user = QUuid::fromString(QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));

    AnalyticsIdentity identity;
    identity.follow(user);
    identity.follow(user);  // the same user again identifies nothing more
    // The user ID was given in capitals, yet the distinct ID is expected in lower case and without
    // braces.
    QCOMPARE(client.distinctID(), QStringLiteral("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"));
    QCOMPARE(pendingNames(), QStringList{"$identify"});
    QCOMPARE(lastPendingProperties()[u"$anon_distinct_id"].toString(), anonymous);
    AnalyticsEvent::send(AnalyticsEvent::SignedIn{AnalyticsEvent::SignInMethod::code});
    QCOMPARE(lastPendingProperties()[u"$process_person_profile"].toBool(), true);
    QCOMPARE(lastPendingProperties()[u"distinct_id"].toString(), client.distinctID());

    // Sign-out while the user no longer shares: anonymous again, still "app", opted out.
    AppSettings().setSharesUsageData(false);
    // Following no user resets the identity. Because sharing was switched off just before, this
    // also checks that the reset doesn't opt the client back in.
    identity.follow(std::nullopt);
    QCOMPARE(identity.identifiedUser(), std::nullopt);
    // The new ID must differ from the first anonymous one too, as $identify has already tied that
    // one to the user.
    QVERIFY(client.distinctID() != anonymous);
    QVERIFY(QUuid::fromString(client.distinctID()) != user);
    QVERIFY(client.isOptedOut());

    // Sharing has to be on again for the next event to be queued, which then shows that the "app"
    // default survived the reset and the user's ID didn't.
    AppSettings().setSharesUsageData(true);
    applyUsageDataPreference();
    AnalyticsEvent::send(AnalyticsEvent::SignedOut{});
    QCOMPARE(lastPendingProperties()[u"app"].toString(), QStringLiteral("quillory"));
    QCOMPARE(lastPendingProperties()[u"$process_person_profile"].toBool(), false);
    QVERIFY(lastPendingProperties()[u"distinct_id"].toString() != QStringLiteral("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"));
}

void UsageEventsTest::errorsShownOncePerTurnOn() {
    setUpAgainst(QUrl(QStringLiteral("http://127.0.0.1:9")));
    // Null texts stand for absent messages.
    const auto values = [](const char* import, const char* exportError, const char* open, bool save, bool library) {
        ErrorsShownTracking::Values v;
        if (import) v.importError = QString::fromUtf8(import);
        if (exportError) v.exportError = QString::fromUtf8(exportError);
        if (open) v.openError = QString::fromUtf8(open);
        v.saveFailed = save;
        v.libraryWarning = library;
        return v;
    };
    // A save failure already shown when observation starts is not reported.
    ErrorsShownTracking tracking(values(nullptr, nullptr, nullptr, true, false));
    tracking.update(values(nullptr, nullptr, nullptr, true, false));
    QVERIFY(pendingNames().isEmpty());

    // Turning off reports nothing but arms the area again, so the next update reports "save" once.
    // After that "a" reports "import", its replacement "b" reports nothing, and the last call
    // turns on "export", "open" and "library" together, in that order.
    tracking.update(values(nullptr, nullptr, nullptr, false, false));
    tracking.update(values(nullptr, nullptr, nullptr, true, false));
    tracking.update(values(nullptr, nullptr, nullptr, true, false));  // shown again without turning off
    tracking.update(values("a", nullptr, nullptr, true, false));
    tracking.update(values("b", nullptr, nullptr, true, false));  // replaced, still present
    tracking.update(values(nullptr, "c", "d", false, true));

    QStringList areas;
    for (const auto& event : AnalyticsClient::shared().pendingEvents()) {
        QCOMPARE(event[u"event"].toString(), QStringLiteral("quillory_error_shown"));
        areas.append(event[u"properties"][u"area"].toString());
    }
    QCOMPARE(areas, (QStringList{"save", "import", "export", "open", "library"}));
}

// Sending needs a key and a host that is either https or loopback. Names under .invalid are
// reserved and never resolve, so the rows can't reach a real service.
void UsageEventsTest::clientOffWithoutKeyOrSecureHost_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("on");
    QTest::newRow("no key") << "" << "http://127.0.0.1:9" << false;
    QTest::newRow("plain http elsewhere") << testKey << "http://analytics.invalid" << false;
    QTest::newRow("no host") << testKey << "" << false;
    QTest::newRow("https") << testKey << "https://analytics.invalid" << true;
    QTest::newRow("loopback") << testKey << "http://localhost:9" << true;
}

void UsageEventsTest::clientOffWithoutKeyOrSecureHost() {
    QFETCH(QString, key);
    QFETCH(QString, host);
    QFETCH(bool, on);
    AnalyticsConfiguration configuration;
    configuration.projectKey = key;
    configuration.host = QUrl(host);
    configuration.flushInterval = {};
    // A separate client keeps these configurations away from the shared one that the other tests
    // use.
    AnalyticsClient client;
    client.setup(configuration);
    QCOMPARE(client.isSetUp(), on);
    // A client that is off must drop the event rather than hold it for later, hence the expected
    // count of 0.
    client.capture(QStringLiteral("quillory_app_opened"), {});
    QCOMPARE(client.pendingEvents().size(), on ? 1 : 0);
}

void UsageEventsTest::batchesArriveGzippedWithKey() {
    test::LocalIngestServer server;
    setUpAgainst(server.url());
    AnalyticsEvent::send(AnalyticsEvent::AppOpened{});
    AnalyticsEvent::send(AnalyticsEvent::CardsGrouped{true, 4});
    AnalyticsClient::shared().flush();
    // Sending is asynchronous, so the check runs the event loop until the request is in. Both
    // events have to travel in this one request.
    QTRY_COMPARE(server.requests.size(), 1);
    // The queue is emptied by the server's reply, which comes after the request was seen, so this
    // needs a wait of its own.
    QTRY_VERIFY(AnalyticsClient::shared().pendingEvents().isEmpty());

    const auto& request = server.requests.first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.path, QByteArray("/batch/"));
    QCOMPARE(request.headers.value("content-encoding"), QByteArray("gzip"));
    // 1f 8b are the two bytes that open every gzip stream, so the body itself is compressed and
    // not just labelled so.
    QVERIFY(request.body.startsWith("\x1f\x8b"));
    const QJsonObject body = request.json();
    QCOMPARE(body[u"api_key"].toString(), testKey);
    const QJsonArray batch = body[u"batch"].toArray();
    QCOMPARE(batch.size(), 2);
    QCOMPARE(batch[0][u"event"].toString(), QStringLiteral("quillory_app_opened"));
    QCOMPARE(batch[1][u"event"].toString(), QStringLiteral("quillory_cards_grouped"));
    QCOMPARE(batch[1][u"properties"][u"count"].toString(), QStringLiteral("2-5"));
    QCOMPARE(batch[1][u"properties"][u"event_id"].toInt(), 39);
    QCOMPARE(batch[1][u"properties"][u"app"].toString(), QStringLiteral("quillory"));
}

void UsageEventsTest::nothingArrivesAfterOptOut() {
    test::LocalIngestServer server;
    setUpAgainst(server.url());
    AnalyticsEvent::send(AnalyticsEvent::SpaceSwitched{});
    AnalyticsClient::shared().optOut();  // drops what was still waiting too
    AnalyticsEvent::send(AnalyticsEvent::SpaceRenamed{});
    // Neither event may go out: the first was dropped by opting out and the second was captured
    // while opted out. A request from this flush would also upset the count and the batch checked
    // below.
    AnalyticsClient::shared().flush();
    QVERIFY(AnalyticsClient::shared().pendingEvents().isEmpty());

    // Back in: only what is captured from now on arrives.
    AnalyticsClient::shared().optIn();
    AnalyticsEvent::send(AnalyticsEvent::ConnectorDrawn{});
    AnalyticsClient::shared().flush();
    QTRY_COMPARE(server.requests.size(), 1);
    const QJsonArray batch = server.requests.first().json()[u"batch"].toArray();
    QCOMPARE(batch.size(), 1);
    QCOMPARE(batch[0][u"event"].toString(), QStringLiteral("quillory_connector_drawn"));
}

void UsageEventsTest::failedBatchIsRetried() {
    test::LocalIngestServer server;
    // The first request is answered with 503, which HTTP defines as service unavailable; the
    // second is expected to succeed.
    server.statuses = {503};
    setUpAgainst(server.url());
    AnalyticsEvent::send(AnalyticsEvent::QuickStickySaved{});
    AnalyticsClient::shared().flush();
    QTRY_COMPARE(server.requests.size(), 1);
    // The unavailable service's batch waits for the next flush.
    QTRY_COMPARE(pendingNames(), QStringList{"quillory_quick_sticky_saved"});
    AnalyticsClient::shared().flush();
    QTRY_COMPARE(server.requests.size(), 2);
    QTRY_VERIFY(AnalyticsClient::shared().pendingEvents().isEmpty());
    // The batch sent again holds the event once, so keeping it after the failure didn't duplicate
    // it.
    QCOMPARE(server.requests[1].json()[u"batch"].toArray().size(), 1);
}

void UsageEventsTest::crashHandlerWritesReport() {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("crash-report.txt"));
    // Installed before fork(), so the child inherits both the handler and the report path while
    // the parent stays alive to inspect the result.
    CrashReporter::install(path, QStringLiteral("1.3"));
    const pid_t child = fork();
    if (child == 0) {
        // No core file from the crash we cause on purpose.
        rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        // The kernel doesn't apply the size limit when core dumps are piped to a program, so the
        // child is also marked as not dumpable.
        prctl(PR_SET_DUMPABLE, 0);
        std::raise(SIGSEGV);
        // Reached only if the signal doesn't end the child; the normal exit then fails the
        // WIFSIGNALED check. _exit() skips the exit handlers and buffered output copied from the
        // parent.
        _exit(0);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    // Done before the remaining checks, because a failed one returns early and would leave the
    // handler installed with a path in the temporary folder.
    CrashReporter::uninstall();
    // The process still dies of the signal itself.
    QVERIFY(WIFSIGNALED(status));
    QCOMPARE(WTERMSIG(status), SIGSEGV);

    // Taking a report also deletes its file, which is why the second call at the end finds nothing
    // and a crash can't be reported twice.
    const auto report = CrashReporter::takePending(path);
    QVERIFY(report.has_value());
    QCOMPARE(report->signal, SIGSEGV);
    QCOMPARE(report->signalName(), QStringLiteral("SIGSEGV"));
    QCOMPARE(report->version, QStringLiteral("1.3"));
    QVERIFY(!report->frames.isEmpty());
    // Module file names only: folders could name the user.
    for (const auto& frame : report->frames) QVERIFY2(!frame.contains(u'/'), qPrintable(frame));
    QVERIFY(!QFile::exists(path));
    QCOMPARE(CrashReporter::takePending(path), std::nullopt);
}

void UsageEventsTest::crashReportSentOnceWhenSharing_data() {
    QTest::addColumn<bool>("sharing");
    QTest::newRow("sharing") << true;
    QTest::newRow("not sharing") << false;
}

void UsageEventsTest::crashReportSentOnceWhenSharing() {
    QFETCH(bool, sharing);
    AppSettings().setSharesUsageData(sharing);
    // Opening a file for writing doesn't create its folder, which may not exist yet on a fresh
    // machine.
    QDir().mkpath(dataFolder());
    QFile file(reportPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Stands for a crash in an earlier run: signal, version, then one backtrace line per frame.
    // Version 1.2 differs from the running 1.3 on purpose, so the event must take it from the
    // report.
    file.write("signal 6\nversion 1.2\n/opt/quillory/bin/quillory(_ZN8quillory4mainEv+0x1d) [0x55d1]\n"
               "/usr/lib/x86_64-linux-gnu/libc.so.6(+0x3bfd0) [0x7f12]\n");
    file.close();

    test::LocalIngestServer server;
    setUpAgainst(server.url());
    QVERIFY(CrashReporter::isInstalled());
    // Set-up handles the report asynchronously, and the file has to disappear whether or not the
    // user shares.
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(reportPath()), test::workWait);
    if (!sharing) {
        // Gives events already posted a chance to run, so a wrongly sent report could still show
        // up in the two checks below.
        QCoreApplication::processEvents();
        QVERIFY(AnalyticsClient::shared().pendingEvents().isEmpty());
        QVERIFY(server.requests.isEmpty());
        return;
    }
    // No flush() is called here: set-up alone has to get the report sent.
    QTRY_COMPARE(server.requests.size(), 1);
    const QJsonArray batch = server.requests.first().json()[u"batch"].toArray();
    QCOMPARE(batch.size(), 1);
    const QJsonObject properties = batch[0][u"properties"].toObject();
    QCOMPARE(batch[0][u"event"].toString(), QStringLiteral("$exception"));
    QCOMPARE(properties[u"$exception_type"].toString(), QStringLiteral("SIGABRT"));
    QCOMPARE(properties[u"version"].toString(), QStringLiteral("1.2"));
    QCOMPARE(properties[u"app"].toString(), QStringLiteral("quillory"));
    // Each frame is cut down to the module's file name, the demangled symbol and the offset,
    // without folder or address. So _ZN8quillory4mainEv+0x1d becomes quillory::main()+0x1d, and a
    // frame without a symbol keeps only its offset.
    QCOMPARE(properties[u"backtrace"].toArray().toVariantList(),
             (QVariantList{QStringLiteral("quillory: quillory::main()+0x1d"), QStringLiteral("libc.so.6: +0x3bfd0")}));
}

// The class with Q_OBJECT is defined in a .cpp, so the moc output has to be included at the end,
// where the class is already complete.
QUILLORY_TEST_CORE_MAIN(UsageEventsTest)
#include "tst_usage_events.moc"
