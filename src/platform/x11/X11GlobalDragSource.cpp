/*
 * Turns raw X input and selection events into buttonDown, dragged and buttonUp signals, plus a
 * change count and a flag for drag data that holds a file or image. The constructor installs the
 * event filter only if setUp succeeds, so a non-null connection_ marks a working watch. From then
 * on nativeEventFilter drives everything: button and motion events become signals at once, while a
 * new owner of the drag selection goes to ownerChanged. That method reads the owner's type list or
 * starts a chain of questions kept in probes_, and the types learnt either way end in
 * typesArrived.
 */
#include "platform/x11/X11GlobalDragSource.h"

#include "platform/DesktopCoordinates.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>
#include <xcb/xinput.h>

namespace quillory {

namespace {

// Owns a reply that xcb allocated and frees it at the end of the scope; free accepts null, so a
// failed request needs no extra branch. Keep one per reply, since a copy would free the same
// memory again.
template <typename Reply>
struct Freed {
    Reply* reply;
    ~Freed() { std::free(reply); }
    Reply* operator->() const { return reply; }
    explicit operator bool() const { return reply != nullptr; }
};

constexpr uint8_t leftButton = 1;

}  // namespace

X11GlobalDragSource::X11GlobalDragSource(QObject* parent) : GlobalDragSource(parent) {
    // The interface is null when Qt runs on a platform other than X11; the object then stays inert
    // with connection_ null.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection() || !setUp(x11->connection())) return;
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11GlobalDragSource::~X11GlobalDragSource() {
    // Without connection_ neither the window nor the filter was ever set up. The connection itself
    // belongs to Qt, so it is not closed here.
    if (!connection_) return;
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
    xcb_destroy_window(connection_, requestor_);
    xcb_flush(connection_);
}

// The 0 argument makes the server create a name it does not know yet, so NONE comes back only when
// the request fails. Waits for the server's reply.
uint32_t X11GlobalDragSource::atom(const char* name) const {
    Freed<xcb_intern_atom_reply_t> reply{
        xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, uint16_t(std::strlen(name)), name), nullptr)};
    return reply ? reply->atom : uint32_t(XCB_ATOM_NONE);
}

// Members are written only after every check has passed, so a false return leaves the object as it
// was constructed.
bool X11GlobalDragSource::setUp(xcb_connection_t* connection) {
    // xcb owns and caches these two records, which is why they are not wrapped in Freed.
    const xcb_query_extension_reply_t* fixes = xcb_get_extension_data(connection, &xcb_xfixes_id);
    const xcb_query_extension_reply_t* input = xcb_get_extension_data(connection, &xcb_input_id);
    if (!fixes || !fixes->present || !input || !input->present) return false;
    // Both extensions must hear which version we speak before they answer anything else.
    Freed<xcb_xfixes_query_version_reply_t> fixesVersion{
        xcb_xfixes_query_version_reply(connection, xcb_xfixes_query_version(connection, 2, 0), nullptr)};
    // Offers 2.2, and the server answers with the version it will use: 2.0 is turned down below,
    // 2.1 and 2.2 pass.
    Freed<xcb_input_xi_query_version_reply_t> inputVersion{
        xcb_input_xi_query_version_reply(connection, xcb_input_xi_query_version(connection, 2, 2), nullptr)};
    if (!fixesVersion || fixesVersion->major_version < 2) return false;
    // Raw events reach a client that is not the pointer's owner from version 2.1 on.
    if (!inputVersion || inputVersion->major_version < 2 ||
        (inputVersion->major_version == 2 && inputVersion->minor_version < 1))
        return false;

    // Must come before the atom() calls, which send their requests over connection_.
    connection_ = connection;
    const xcb_setup_t* setup = xcb_get_setup(connection);
    // A client's resource ids are its base plus bits inside the mask, so clearing the mask bits
    // tells whose window an id is. With base 0x400000 and mask 0x1fffff, window 0x400007 gives
    // 0x400000 and is ours.
    ownBase_ = setup->resource_id_base;
    ownMask_ = setup->resource_id_mask;
    root_ = xcb_setup_roots_iterator(setup).data->root;
    // The server assigns extension event numbers and opcodes at run time, so the filter compares
    // with these stored values, not with constants.
    selectionNotifyEvent_ = uint8_t(fixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);
    inputOpcode_ = input->major_opcode;
    dragSelection_ = atom("XdndSelection");
    typeList_ = atom("XdndTypeList");
    targets_ = atom("TARGETS");
    answer_ = atom("QUILLORY_DRAG_TYPES");
    uriList_ = atom("text/uri-list");
    png_ = atom("image/png");

    // A window of our own, never shown, that receives the answers about offered types.
    requestor_ = xcb_generate_id(connection);
    // X refuses a width or height of zero, and an input-only window must have depth and border 0.
    xcb_create_window(connection, 0, requestor_, root_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);

    xcb_xfixes_select_selection_input(connection, root_, dragSelection_,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
    // The request expects the mask bits in memory directly behind the header; mask_len counts them
    // in four-byte words.
    struct {
        xcb_input_event_mask_t head;
        uint32_t bits;
    } mask{};
    // Master devices alone, so that a press is not heard again from the physical device behind the
    // pointer.
    mask.head.deviceid = XCB_INPUT_DEVICE_ALL_MASTER;
    mask.head.mask_len = 1;
    mask.bits = XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE |
                XCB_INPUT_XI_EVENT_MASK_RAW_MOTION;
    xcb_input_xi_select_events(connection, root_, 1, &mask.head);
    xcb_flush(connection);
    return true;
}

QPointF X11GlobalDragSource::pointerPosition() const {
    return flipDesktopY(QPointF(QCursor::pos()), primaryScreenBottom());
}

// Returning true keeps an event from Qt: raw events and answers addressed to requestor_ end here,
// everything else passes on.
bool X11GlobalDragSource::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (!connection_ || eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks events that a client sent, as selection owners do with their answers, so
    // it is masked off before comparing.
    const uint8_t type = event->response_type & 0x7f;

    if (type == XCB_GE_GENERIC) {
        const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
        if (generic->extension != inputOpcode_) return false;
        switch (generic->event_type) {
        case XCB_INPUT_RAW_BUTTON_PRESS:
            if (reinterpret_cast<const xcb_input_raw_button_press_event_t*>(event)->detail == leftButton) {
                leftDown_ = true;
                emit buttonDown();
            }
            return true;
        case XCB_INPUT_RAW_BUTTON_RELEASE:
            if (reinterpret_cast<const xcb_input_raw_button_release_event_t*>(event)->detail == leftButton) {
                leftDown_ = false;
                emit buttonUp();
            }
            return true;
        case XCB_INPUT_RAW_MOTION:
            // Raw motion arrives for every pointer movement; without the left button it is no
            // drag.
            if (leftDown_) emit dragged();
            return true;
        default:
            return false;  // Qt's own input events
        }
    }
    if (type == selectionNotifyEvent_) {
        const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
        if (notify->selection == dragSelection_) ownerChanged(notify->owner, notify->selection_timestamp);
        return false;
    }
    if (type == XCB_SELECTION_NOTIFY) {
        const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event);
        if (notify->requestor != requestor_) return false;
        // An answer about an earlier drag, or to no question of ours.
        if (probes_.isEmpty() || notify->time != probeTime_) return true;
        // One question is open at a time, so the front entry is the one being answered.
        const uint32_t asked = probes_.takeFirst();
        // No property means the owner refused this target. A source that refuses the first two and
        // accepts image/png is asked three times; one that refuses all three still counts as a
        // change, with no types.
        if (notify->property == XCB_ATOM_NONE) {
            if (probes_.isEmpty()) typesArrived({});
            else askNext();
            return true;
        }
        // Emptying the list also makes a second answer with the same time stop at the check above.
        probes_.clear();
        if (asked != targets_) {
            // An answer is all we need; the data stays unread, so a large picture is never
            // transferred (deleting the property would start an incremental transfer).
            typesArrived({asked});
            return true;
        }
        // Here the property is deleted as it is read, so the window is clean for the next answer.
        // The limit of 1024 is in four-byte units, one per atom.
        Freed<xcb_get_property_reply_t> reply{xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 1, requestor_, answer_, XCB_ATOM_ATOM, 0, 1024), nullptr)};
        QList<uint32_t> atoms;
        if (reply && reply->type == XCB_ATOM_ATOM && reply->format == 32) {
            const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.reply));
            // The length is in bytes: 12 bytes are 3 atoms.
            atoms = QList<uint32_t>(values, values + xcb_get_property_value_length(reply.reply) / 4);
        }
        typesArrived(atoms);
        return true;
    }
    return false;
}

void X11GlobalDragSource::ownerChanged(uint32_t owner, uint32_t time) {
    // Drops an unfinished chain, so that late answers about the previous owner are ignored.
    probes_.clear();
    // No owner: the drag data went away. Our own windows: a drag this application started.
    if (owner == XCB_WINDOW_NONE || (owner & ~ownMask_) == ownBase_) return;
    // Read without deleting, because the property belongs to the source's window. If that window
    // is already gone the reply is null and the questions below are tried.
    Freed<xcb_get_property_reply_t> reply{xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, owner, typeList_, XCB_ATOM_ATOM, 0, 1024), nullptr)};
    if (reply && reply->type == XCB_ATOM_ATOM && reply->format == 32 && xcb_get_property_value_length(reply.reply) > 0) {
        const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.reply));
        typesArrived(QList<uint32_t>(values, values + xcb_get_property_value_length(reply.reply) / 4));
        return;
    }
    // Sources with three types or fewer keep no list. Ask the selection for its targets; sources
    // that give no list of targets are asked for a file list and then for a picture, and the
    // first answer counts.
    probes_ = {targets_, uriList_, png_};
    // The time goes out with each question and comes back in the answer, which ties answers to
    // this owner change.
    probeTime_ = time;
    askNext();
}

// Needs a non-empty probes_. The entry stays at the front until its answer arrives, and the flush
// sends the buffered request now.
void X11GlobalDragSource::askNext() {
    xcb_convert_selection(connection_, requestor_, dragSelection_, probes_.front(), answer_, probeTime_);
    xcb_flush(connection_);
}

// Data without a file raises the count too, so a listener that sees a new count finds the flag
// that belongs to it.
void X11GlobalDragSource::typesArrived(const QList<uint32_t>& atoms) {
    holdsFile_ = offersFileOrImage(namesOf(atoms));
    ++changeCount_;
}

// Sends all missing requests before waiting for the first reply, so ten new atoms cost about one
// round trip, not ten. Names are cached because an atom keeps its name as long as the server runs;
// a failed lookup is cached as an empty name. The result keeps the order and length of the input.
QStringList X11GlobalDragSource::namesOf(const QList<uint32_t>& atoms) {
    QList<std::pair<uint32_t, xcb_get_atom_name_cookie_t>> asked;
    for (uint32_t value : atoms)
        if (value != XCB_ATOM_NONE && !names_.contains(value)) asked.append({value, xcb_get_atom_name(connection_, value)});
    for (const auto& [value, cookie] : asked) {
        Freed<xcb_get_atom_name_reply_t> reply{xcb_get_atom_name_reply(connection_, cookie, nullptr)};
        // The name is not null-terminated, so its length must be passed along.
        names_.insert(value, reply ? QString::fromLatin1(xcb_get_atom_name_name(reply.reply),
                                                         xcb_get_atom_name_name_length(reply.reply))
                                   : QString());
    }
    QStringList names;
    for (uint32_t value : atoms) names.append(names_.value(value));
    return names;
}

}  // namespace quillory
