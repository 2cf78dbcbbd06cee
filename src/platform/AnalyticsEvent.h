#pragma once

#include "model/space/PlacedContent.h"
#include "platform/BasicsStep.h"
#include "platform/OnboardingPrompt.h"
#include "platform/PDFMarkKind.h"
#include "platform/RawValues.h"

#include <QList>
#include <QString>
#include <QVariantMap>
#include <variant>

namespace quillory {

struct FileAsset;

// The coarse bucket in which every count travels: "0", "1", "2-5", "6-20", "21-100", "100+".
QString usageBucket(int count);

namespace detail {
template <class T, class Variant>
struct isCase : std::false_type {};
template <class T, class... Cases>
struct isCase<T, std::variant<Cases...>> : std::bool_constant<(std::is_same_v<T, Cases> || ...)> {};
}  // namespace detail

// One usage event. Every feature reports usage through this one type and its one send
// call; payloads hold only flags, counts, small enumerations and fixed vocabularies, never
// anything the user wrote. Names, numbers and property keys are the service's wire format.
class AnalyticsEvent {
public:
    enum class CardKind { note, sticky, title, file, link, folder, board, shape };
    enum class CardContainer { space, folder, board };
    enum class FeedbackKind { idea, problem };
    enum class CommandSource { search, menu };
    enum class ErrorArea { save, import, export_, open, library };
    enum class SignInStep { send, code, link, google };
    enum class SignInMethod { link, code, google };
    enum class ImportedType { image, pdf, video, note };
    enum class SearchResultKind { card, space };
    // Declaration order is the order in which a note's formats are reported.
    enum class NoteFormat {
        heading, bullet, numbered, checklist, table, image, linkCard, code, quote, callout,
        divider, bold, italic, underline, strikethrough, highlight, inlineCode, link,
    };

    // The cases, in event-number order. Each payload is a plain value.
    struct AppOpened { bool operator==(const AppOpened&) const = default; };
    struct CardCreated {
        CardKind kind = CardKind::note;
        CardContainer inside = CardContainer::space;
        bool operator==(const CardCreated&) const = default;
    };
    struct NoteOpened {
        NoteCardStyle style = NoteCardStyle::document;
        bool isNew = false;
        bool operator==(const NoteOpened&) const = default;
    };
    struct NoteClosed {
        int wordsAdded = 0;
        int words = 0;
        QList<NoteFormat> formats;
        int minutes = 0;
        bool operator==(const NoteClosed&) const = default;
    };
    struct NotesExported { int count = 0; bool operator==(const NotesExported&) const = default; };
    struct FeedbackPosted {
        FeedbackKind kind = FeedbackKind::idea;
        bool operator==(const FeedbackPosted&) const = default;
    };
    struct FeedbackVoted { bool operator==(const FeedbackVoted&) const = default; };
    struct OnboardingStarted {
        bool isReplay = false;
        bool operator==(const OnboardingStarted&) const = default;
    };
    struct OnboardingStepCompleted {
        OnboardingPrompt step = OnboardingPrompt::name;
        bool operator==(const OnboardingStepCompleted&) const = default;
    };
    struct OnboardingFinished {
        bool skipped = false;
        bool isReplay = false;
        QString theme;
        bool operator==(const OnboardingFinished&) const = default;
    };
    struct ChecklistStepDone {
        BasicsStep step = BasicsStep::note;
        bool byHand = false;
        bool operator==(const ChecklistStepDone&) const = default;
    };
    struct StickyEdited {
        int wordsAdded = 0;
        int words = 0;
        QList<NoteFormat> formats;
        int minutes = 0;
        bool operator==(const StickyEdited&) const = default;
    };
    struct StickyItemChecked {
        bool isChecked = false;
        bool operator==(const StickyItemChecked&) const = default;
    };
    struct StickyColored { QString color; bool operator==(const StickyColored&) const = default; };
    struct QuickStickySaved { bool operator==(const QuickStickySaved&) const = default; };
    struct SpaceCreated { int spaces = 0; bool operator==(const SpaceCreated&) const = default; };
    struct SpaceSwitched { bool operator==(const SpaceSwitched&) const = default; };
    struct SpaceRenamed { bool operator==(const SpaceRenamed&) const = default; };
    struct SpaceColored { QString theme; bool operator==(const SpaceColored&) const = default; };
    struct SpaceIconChanged { QString icon; bool operator==(const SpaceIconChanged&) const = default; };
    struct SpaceDeleted { int cards = 0; bool operator==(const SpaceDeleted&) const = default; };
    struct SpaceExported { int cards = 0; bool operator==(const SpaceExported&) const = default; };
    struct SearchOpened { bool fromTag = false; bool operator==(const SearchOpened&) const = default; };
    struct SearchResultOpened {
        SearchResultKind kind = SearchResultKind::card;
        bool onBoard = false;
        int position = 1;
        bool operator==(const SearchResultOpened&) const = default;
    };
    struct CommandRun {
        QString command;  // the title as shown; only its command key is sent
        CommandSource via = CommandSource::menu;
        bool operator==(const CommandRun&) const = default;
    };
    struct SearchClosed {
        bool picked = false;
        bool hadResults = false;
        int words = 0;
        bool operator==(const SearchClosed&) const = default;
    };
    struct SignInCodeSent { bool operator==(const SignInCodeSent&) const = default; };
    struct SignedIn {
        SignInMethod method = SignInMethod::code;
        bool operator==(const SignedIn&) const = default;
    };
    struct SignInFailed {
        SignInStep step = SignInStep::send;
        bool offline = false;
        bool operator==(const SignInFailed&) const = default;
    };
    struct SignedOut { bool operator==(const SignedOut&) const = default; };
    struct FileImported {
        ImportedType type = ImportedType::image;
        bool operator==(const FileImported&) const = default;
    };
    struct ImportFailed {
        int items = 0;
        bool unsupported = false;
        bool operator==(const ImportFailed&) const = default;
    };
    struct MediaOpened {
        ImportedType type = ImportedType::image;
        bool operator==(const MediaOpened&) const = default;
    };
    struct MediaNoteWritten { bool operator==(const MediaNoteWritten&) const = default; };
    struct PdfMarked {
        PDFMarkKind kind = PDFMarkKind::highlight;
        bool operator==(const PdfMarked&) const = default;
    };
    struct CardsGrouped {
        bool intoPile = false;
        int count = 0;
        bool operator==(const CardsGrouped&) const = default;
    };
    struct CardsDeleted { int count = 0; bool operator==(const CardsDeleted&) const = default; };
    struct Restored { bool space = false; bool operator==(const Restored&) const = default; };
    struct ConnectorDrawn { bool operator==(const ConnectorDrawn&) const = default; };
    struct AppInstalled { bool operator==(const AppInstalled&) const = default; };
    struct AppUpdated { QString from; bool operator==(const AppUpdated&) const = default; };
    struct ErrorShown {
        ErrorArea area = ErrorArea::save;
        bool operator==(const ErrorShown&) const = default;
    };
    struct AccountDeleted { bool operator==(const AccountDeleted&) const = default; };

    using Payload = std::variant<
        AppOpened, CardCreated, NoteOpened, NoteClosed, NotesExported, FeedbackPosted, FeedbackVoted,
        OnboardingStarted, OnboardingStepCompleted, OnboardingFinished, ChecklistStepDone,
        StickyEdited, StickyItemChecked, StickyColored, QuickStickySaved, SpaceCreated,
        SpaceSwitched, SpaceRenamed, SpaceColored, SpaceIconChanged, SpaceDeleted, SpaceExported,
        SearchOpened, SearchResultOpened, CommandRun, SearchClosed, SignInCodeSent, SignedIn,
        SignInFailed, SignedOut, FileImported, ImportFailed, MediaOpened, MediaNoteWritten,
        PdfMarked, CardsGrouped, CardsDeleted, Restored, ConnectorDrawn, AppInstalled,
        AppUpdated, ErrorShown, AccountDeleted>;

    // Any case converts to an event: AnalyticsEvent::send(AnalyticsEvent::ImportFailed{2, false}).
    template <class Case>
        requires detail::isCase<Case, Payload>::value
    AnalyticsEvent(Case payload) : payload_(std::move(payload)) {}

    const Payload& payload() const { return payload_; }

    // "quillory_" and the case name in snake case; independent of the payload.
    QString name() const;
    // The fixed number sent as "event_id".
    int eventID() const;
    // The event's own properties: String, Boolean or list-of-String values.
    QVariantMap properties() const;

    // Hands the event to the analytics client with its "event_id". The client drops it while
    // the user opts out or when analytics are not set up; nothing is reported back.
    static void send(const AnalyticsEvent& event);

    // Registered with the client so that every captured event carries them.
    static const QVariantMap& defaultProperties();

    // A command title as a key: lower case, runs of anything but letters and digits become
    // one "_", none at either end. "Zoom to Selection" gives "zoom_to_selection".
    static QString commandKey(const QString& title);

    // The type under which an imported file is reported, from its content-type identifier:
    // pdf, one of the three video types, otherwise image (never note).
    static ImportedType importedTypeFor(const QString& contentType);
    static ImportedType importedTypeFor(const FileAsset& asset);

    bool operator==(const AnalyticsEvent&) const = default;

private:
    Payload payload_;
};

template <>
struct RawValues<AnalyticsEvent::CardKind> {
    static constexpr std::array<const char*, 8> values{
        "note", "sticky", "title", "file", "link", "folder", "board", "shape"};
};
template <>
struct RawValues<AnalyticsEvent::CardContainer> {
    static constexpr std::array<const char*, 3> values{"space", "folder", "board"};
};
template <>
struct RawValues<AnalyticsEvent::FeedbackKind> {
    static constexpr std::array<const char*, 2> values{"idea", "problem"};
};
template <>
struct RawValues<AnalyticsEvent::CommandSource> {
    static constexpr std::array<const char*, 2> values{"search", "menu"};
};
template <>
struct RawValues<AnalyticsEvent::ErrorArea> {
    static constexpr std::array<const char*, 5> values{"save", "import", "export", "open", "library"};
};
template <>
struct RawValues<AnalyticsEvent::SignInStep> {
    static constexpr std::array<const char*, 4> values{"send", "code", "link", "google"};
};
template <>
struct RawValues<AnalyticsEvent::SignInMethod> {
    static constexpr std::array<const char*, 3> values{"link", "code", "google"};
};
template <>
struct RawValues<AnalyticsEvent::ImportedType> {
    static constexpr std::array<const char*, 4> values{"image", "pdf", "video", "note"};
};
template <>
struct RawValues<AnalyticsEvent::SearchResultKind> {
    static constexpr std::array<const char*, 2> values{"card", "space"};
};
template <>
struct RawValues<AnalyticsEvent::NoteFormat> {
    static constexpr std::array<const char*, 18> values{
        "heading", "bullet", "numbered", "checklist", "table", "image", "link_card", "code",
        "quote", "callout", "divider", "bold", "italic", "underline", "strikethrough",
        "highlight", "inline_code", "link"};
};

}  // namespace quillory
