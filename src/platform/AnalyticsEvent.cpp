/*
 * Turns a typed usage event into the name, number and property map that the analytics client
 * queues. The variant's index picks the row of the catalogue for name and number, while std::visit
 * picks the propertiesOf overload for the payload. send joins the three and passes them to the
 * shared client, which adds the registered properties. Counts go through usageBucket and
 * enumerations through rawValue, so neither exact amounts nor enumerator numbers are sent. Adding
 * a case means extending the variant and the catalogue at the same position, plus an overload if
 * the case has fields.
 */
#include "platform/AnalyticsEvent.h"

#include "storage/FileAsset.h"

#include "model/Text.h"
#include "platform/AnalyticsClient.h"

#include <QStringList>
#include <array>

namespace quillory {

namespace {

// Rows are found by position, not by eventID, and the numbers have gaps: index 29 holds 30, but
// index 30 holds 34. The array takes its length from the variant, so a surplus row does not
// compile, whereas a forgotten one leaves a last row with number 0 and a null name.
struct CatalogueEntry {
    int eventID;
    const char* name;
};

// One entry per case, in the order of AnalyticsEvent::Payload.
constexpr std::array<CatalogueEntry, std::variant_size_v<AnalyticsEvent::Payload>> catalogue{{
    {1, "quillory_app_opened"},
    {2, "quillory_card_created"},
    {3, "quillory_note_opened"},
    {4, "quillory_note_closed"},
    {5, "quillory_notes_exported"},
    {6, "quillory_feedback_posted"},
    {7, "quillory_feedback_voted"},
    {8, "quillory_onboarding_started"},
    {9, "quillory_onboarding_step_completed"},
    {10, "quillory_onboarding_finished"},
    {11, "quillory_checklist_step_done"},
    {12, "quillory_sticky_edited"},
    {13, "quillory_sticky_item_checked"},
    {14, "quillory_sticky_colored"},
    {15, "quillory_quick_sticky_saved"},
    {16, "quillory_space_created"},
    {17, "quillory_space_switched"},
    {18, "quillory_space_renamed"},
    {19, "quillory_space_colored"},
    {20, "quillory_space_icon_changed"},
    {21, "quillory_space_deleted"},
    {22, "quillory_space_exported"},
    {23, "quillory_search_opened"},
    {24, "quillory_search_result_opened"},
    {25, "quillory_command_run"},
    {26, "quillory_search_closed"},
    {27, "quillory_sign_in_code_sent"},
    {28, "quillory_signed_in"},
    {29, "quillory_sign_in_failed"},
    {30, "quillory_signed_out"},
    {34, "quillory_file_imported"},
    {35, "quillory_import_failed"},
    {36, "quillory_media_opened"},
    {37, "quillory_media_note_written"},
    {38, "quillory_pdf_marked"},
    {39, "quillory_cards_grouped"},
    {40, "quillory_cards_deleted"},
    {41, "quillory_restored"},
    {42, "quillory_connector_drawn"},
    {43, "quillory_app_installed"},
    {44, "quillory_app_updated"},
    {45, "quillory_error_shown"},
    {47, "quillory_account_deleted"},
}};

using E = AnalyticsEvent;

// Keeps the order of the given list and neither sorts nor removes duplicates, so the caller must
// supply the formats in declaration order. The string list becomes a JSON array when the client
// converts the properties.
QStringList formatList(const QList<E::NoteFormat>& formats) {
    QStringList list;
    for (const auto format : formats) list.append(rawValue(format));
    return list;
}

// A template because NoteClosed and StickyEdited are separate types with the same four fields;
// renaming a field in one of them breaks the build here. A session with 7 words added, 130 words
// in all and 3 minutes gives "6-20", "100+" and "2-5".
template <class Session>
QVariantMap sessionProperties(const Session& p) {
    return {{"words_added", usageBucket(p.wordsAdded)},
            {"words", usageBucket(p.words)},
            {"formats", formatList(p.formats)},
            {"minutes", usageBucket(p.minutes)}};
}

// Cases without a payload have no properties of their own.
template <class Case>
    requires std::is_empty_v<Case>
QVariantMap propertiesOf(const Case&) {
    // Chosen only for types without data members. A new case that has fields but no overload of
    // its own matches nothing, so the build fails in properties() instead of the fields being lost
    // silently.
    return {};
}

QVariantMap propertiesOf(const E::CardCreated& p) {
    return {{"kind", rawValue(p.kind)}, {"inside", rawValue(p.inside)}};
}
QVariantMap propertiesOf(const E::NoteOpened& p) {
    // Every style other than sticky is reported as "document", including any style added later.
    return {{"style", p.style == NoteCardStyle::sticky ? QStringLiteral("sticky") : QStringLiteral("document")},
            {"is_new", p.isNew}};
}
QVariantMap propertiesOf(const E::NoteClosed& p) { return sessionProperties(p); }
QVariantMap propertiesOf(const E::NotesExported& p) { return {{"count", usageBucket(p.count)}}; }
QVariantMap propertiesOf(const E::FeedbackPosted& p) { return {{"kind", rawValue(p.kind)}}; }
QVariantMap propertiesOf(const E::OnboardingStarted& p) { return {{"is_replay", p.isReplay}}; }
QVariantMap propertiesOf(const E::OnboardingStepCompleted& p) { return {{"step", rawValue(p.step)}}; }
QVariantMap propertiesOf(const E::OnboardingFinished& p) {
    return {{"skipped", p.skipped}, {"is_replay", p.isReplay}, {"theme", p.theme}};
}
QVariantMap propertiesOf(const E::ChecklistStepDone& p) {
    // The flag is sent as a word: "hand" when byHand is set, otherwise "doing".
    return {{"step", rawValue(p.step)}, {"by", p.byHand ? QStringLiteral("hand") : QStringLiteral("doing")}};
}
QVariantMap propertiesOf(const E::StickyEdited& p) { return sessionProperties(p); }
QVariantMap propertiesOf(const E::StickyItemChecked& p) { return {{"checked", p.isChecked}}; }
QVariantMap propertiesOf(const E::StickyColored& p) { return {{"color", p.color}}; }
QVariantMap propertiesOf(const E::SpaceCreated& p) { return {{"spaces", usageBucket(p.spaces)}}; }
QVariantMap propertiesOf(const E::SpaceColored& p) { return {{"theme", p.theme}}; }
QVariantMap propertiesOf(const E::SpaceIconChanged& p) { return {{"icon", p.icon}}; }
QVariantMap propertiesOf(const E::SpaceDeleted& p) { return {{"cards", usageBucket(p.cards)}}; }
QVariantMap propertiesOf(const E::SpaceExported& p) { return {{"cards", usageBucket(p.cards)}}; }
QVariantMap propertiesOf(const E::SearchOpened& p) { return {{"from_tag", p.fromTag}}; }
QVariantMap propertiesOf(const E::SearchResultOpened& p) {
    // Positions count from 1 by default and are bucketed like amounts: the first result is "1",
    // the third "2-5", the seventh "6-20".
    return {{"kind", rawValue(p.kind)}, {"on_board", p.onBoard}, {"position", usageBucket(p.position)}};
}
QVariantMap propertiesOf(const E::CommandRun& p) {
    // The title is reduced to its key here, at the last step, so the event itself still holds the
    // text as shown.
    return {{"command", E::commandKey(p.command)}, {"via", rawValue(p.via)}};
}
QVariantMap propertiesOf(const E::SearchClosed& p) {
    return {{"picked", p.picked}, {"had_results", p.hadResults}, {"words", usageBucket(p.words)}};
}
QVariantMap propertiesOf(const E::SignedIn& p) { return {{"method", rawValue(p.method)}}; }
QVariantMap propertiesOf(const E::SignInFailed& p) {
    return {{"step", rawValue(p.step)}, {"offline", p.offline}};
}
QVariantMap propertiesOf(const E::FileImported& p) { return {{"type", rawValue(p.type)}}; }
QVariantMap propertiesOf(const E::ImportFailed& p) {
    // The two reasons exclude each other: any failure not flagged as unsupported is reported as
    // "error".
    return {{"items", usageBucket(p.items)},
            {"reason", p.unsupported ? QStringLiteral("unsupported") : QStringLiteral("error")}};
}
QVariantMap propertiesOf(const E::MediaOpened& p) { return {{"type", rawValue(p.type)}}; }
QVariantMap propertiesOf(const E::PdfMarked& p) { return {{"kind", rawValue(p.kind)}}; }
QVariantMap propertiesOf(const E::CardsGrouped& p) {
    return {{"into", p.intoPile ? QStringLiteral("pile") : QStringLiteral("folder")},
            {"count", usageBucket(p.count)}};
}
QVariantMap propertiesOf(const E::CardsDeleted& p) { return {{"count", usageBucket(p.count)}}; }
QVariantMap propertiesOf(const E::Restored& p) {
    return {{"kind", p.space ? QStringLiteral("space") : QStringLiteral("card")}};
}
QVariantMap propertiesOf(const E::AppUpdated& p) { return {{"from_version", p.from}}; }
QVariantMap propertiesOf(const E::ErrorShown& p) { return {{"area", rawValue(p.area)}}; }

}  // namespace

// The tests run upwards, so each one only needs its upper bound. 5 gives "2-5", 6 gives "6-20",
// 100 still gives "21-100" and 101 gives "100+". Zero and negative counts both give "0".
QString usageBucket(int count) {
    if (count < 1) return QStringLiteral("0");
    if (count == 1) return QStringLiteral("1");
    if (count <= 5) return QStringLiteral("2-5");
    if (count <= 20) return QStringLiteral("6-20");
    if (count <= 100) return QStringLiteral("21-100");
    return QStringLiteral("100+");
}

QString AnalyticsEvent::name() const {
    return QString::fromLatin1(catalogue[payload_.index()].name);
}

int AnalyticsEvent::eventID() const { return catalogue[payload_.index()].eventID; }

QVariantMap AnalyticsEvent::properties() const {
    // The overload is resolved at compile time for every case of the variant, so no case can lack
    // a property map at run time.
    return std::visit([](const auto& p) { return propertiesOf(p); }, payload_);
}

void AnalyticsEvent::send(const AnalyticsEvent& event) {
    QVariantMap properties = event.properties();
    // Inserted after the payload's own properties, so it would replace one of the same name. In
    // capture it also wins over a registered "event_id", since an event's properties override
    // registered ones.
    properties.insert(QStringLiteral("event_id"), event.eventID());
    AnalyticsClient::shared().capture(event.name(), properties);
}

// Building the map changes nothing in the client: it takes effect through registerProperties.
// AnalyticsClient::reset clears what was registered, so it has to be registered again for later
// events to carry it. The static keeps the returned reference valid between calls.
const QVariantMap& AnalyticsEvent::defaultProperties() {
    static const QVariantMap properties{{QStringLiteral("app"), QStringLiteral("quillory")}};
    return properties;
}

// Collects letters and digits in piece and closes it at the first other character. " Zoom  to 50%"
// gives the pieces "zoom", "to" and "50", joined as "zoom_to_50". A title without letters or
// digits gives an empty key.
QString AnalyticsEvent::commandKey(const QString& title) {
    QStringList pieces;
    QString piece;
    text::forEachGrapheme(title.toLower(), [&](QStringView character) {
        if (text::isAlphabetic(character) || text::isNumeric(character)) {
            // Whole graphemes are appended, so a letter made of several code units is not split.
            piece += character;
        } else if (!piece.isEmpty()) {
            // Closed only when something was collected, so leading separators and runs of them add
            // no empty pieces and no doubled underscores.
            pieces.append(piece);
            piece.clear();
        }
        return true;
    });
    // A title that ends in a letter or digit has no separator to close its last piece, so it is
    // added here.
    if (!piece.isEmpty()) pieces.append(piece);
    return pieces.join(u'_');
}

AnalyticsEvent::ImportedType AnalyticsEvent::importedTypeFor(const QString& contentType) {
    if (contentType == contenttypes::pdf) return ImportedType::pdf;
    if (FileAsset::videoContentTypes().contains(contentType)) return ImportedType::video;
    // The fallback for everything not recognised above, so an unknown or empty content type also
    // counts as an image.
    return ImportedType::image;
}

AnalyticsEvent::ImportedType AnalyticsEvent::importedTypeFor(const FileAsset& asset) {
    // Goes by the asset's stored content type alone, so both overloads give the same answer for
    // the same file.
    return importedTypeFor(asset.contentType);
}

}  // namespace quillory
