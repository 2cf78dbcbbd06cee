/*
 * Shows media blocks as child widgets laid over their attachment characters in a text view, and
 * lets the user drag a block elsewhere. Document, layout and scroll signals end in schedule(),
 * which queues one place() pass; that pass scans for attachment characters if needed, measures
 * their rectangles in document coordinates, and then sets widget geometry in viewport coordinates.
 * Edits arrive as position, removed and added counts, which shift the remembered places so that
 * the whole text is reread just when the counts do not add up. A press on a block is remembered by
 * the event filter, and enough travel turns it into a drag session that blocks until it ends. The
 * attachment's shared context and a static pointer to the running drag source tell the rest of the
 * editor about that session.
 */
#include "notes/editor/NoteMediaHostingView.h"

#include "notes/editor/NoteAttachment.h"
#include "notes/editor/NoteMediaBlocks.h"
#include "notes/editor/NoteMediaContext.h"
#include "notes/editor/NoteTextView.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Colors.h"
#include "ui/kit/Glass.h"
#include "ui/kit/Tween.h"

#include <QAbstractTextDocumentLayout>
#include <QDrag>
#include <QDropEvent>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <cmath>

namespace quillory {

namespace {

// The static is built on first use and starts out empty; run() reads that emptiness as a request
// for the platform's drag session.
NoteMediaDragSource::Runner& runner() {
    static NoteMediaDragSource::Runner installed;
    return installed;
}

// A plain, non-owning pointer, returned by reference so that startMove can swap it and a dying
// view can clear it.
const NoteMediaDragSource*& activeSource() {
    static const NoteMediaDragSource* source = nullptr;
    return source;
}

}  // namespace

// MARK: Drag source

void NoteMediaDragSource::setRunner(Runner installed) { runner() = std::move(installed); }

// Returns when the session is over, which startMove relies on for its cleanup. An installed runner
// receives just the drag: the actions and the preferred action apply to the platform's session
// alone.
Qt::DropAction NoteMediaDragSource::run(QDrag& drag, Qt::DropActions actions, Qt::DropAction preferred) {
    if (runner()) return runner()(drag);
    // A block moves only: it never leaves as a copy.
    return drag.exec(actions, preferred);
}

const NoteMediaDragSource* NoteMediaDragSource::active() { return activeSource(); }

// Qt reports a source object for drags begun in this application. Where it has none, the drop is
// recognised by the identity of its mime data, and the null check on data_ keeps an event without
// mime data from matching a source that has no session.
bool NoteMediaDragSource::isOwnDrop(const QDropEvent& event) {
    if (event.source()) return true;
    const NoteMediaDragSource* source = activeSource();
    return source && source->data_ && source->data_ == event.mimeData();
}

// The attachment and the view may each have been destroyed by now, so each is tested separately.
// The parent walk stops at the nearest text view, the one showing the drop line.
void NoteMediaDragSource::ended() {
    if (attachment) attachment->context().movingAttachment = nullptr;
    if (auto* view = qobject_cast<NoteMediaHostingView*>(origin.data())) view->setAlpha(1);
    if (origin) {
        for (QWidget* up = origin->parentWidget(); up; up = up->parentWidget())
            if (auto* text = qobject_cast<NoteTextView*>(up)) {
                text->hideDropLine();
                break;
            }
    }
    // The mime data belongs to the drag and goes with it; a kept pointer could match unrelated
    // data later allocated at the same address.
    data_ = nullptr;
}

// MARK: Hosting view

NoteMediaHostingView::NoteMediaHostingView(NoteAttachment* attachment, QWidget* parent)
    : QWidget(parent), attachment_(attachment) {
    setObjectName(QStringLiteral("noteMediaHostingView"));
    if (attachment) {
        block_ = NoteMediaBlocks::make(*attachment, this);
        block_->setGeometry(rect());
        // The block fills this view and receives the mouse first, so it is filtered too; both
        // filters lead to the same handleMouse.
        block_->installEventFilter(this);
        // hostedAt finds the view through this link and reuses it instead of building a second one
        // for the same attachment.
        attachment->hostingView = this;
    }
    installEventFilter(this);
}

NoteMediaHostingView::~NoteMediaHostingView() {
    // A session still running from this view no longer has its source.
    if (activeSource() == &dragSource_) activeSource() = nullptr;
}

void NoteMediaHostingView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (block_) block_->setGeometry(rect());
}

// The areas left out belong to the block's own handling. In an image 400 wide, a press at x 372
// may move it and one at 373 may not; in a table of 300 by 200, a press must lie beyond x 276 and
// below y 176, in the bottom right corner.
bool NoteMediaHostingView::allowsMove(const QPointF& point) const {
    if (!attachment_) return true;
    const NoteMedia& media = attachment_->media();
    if (media.is<NoteMedia::Image>()) return point.x() <= width() - imageHandleStrip;
    if (media.is<NoteMedia::Table>()) return point.y() > height() - tableGrip && point.x() > width() - tableGrip;
    return true;
}

// For a view of 200 by 100 the picture grows to 206 by 103 and the image, with its margins, to 254
// by 151. Its frame then starts at (-27, -25.5): the margin of 24 plus half the growth on each
// axis, which keeps both centres together.
NoteMediaHostingView::DragImage NoteMediaHostingView::dragImage() const {
    const double w = width();
    const double h = height();
    const QPixmap snapshot = const_cast<NoteMediaHostingView*>(this)->grab();
    const double sw = w * 1.03;
    const double sh = h * 1.03;
    const double ratio = devicePixelRatioF();
    // The pixmap is sized in device pixels, rounded up so that no edge is cut off; once the ratio
    // is set, the painting below works in the view's own units.
    QPixmap image(QSize(int(std::ceil((sw + 48) * ratio)), int(std::ceil((sh + 48) * ratio))));
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF picture(24, 24, sw, sh);
        paintSoftShadow(painter, picture, 12, QColor::fromRgbF(0, 0, 0, 0.25f), 16, QPointF(0, 6));
        if (!snapshot.isNull()) painter.drawPixmap(picture, snapshot, QRectF(snapshot.rect()));
    }
    return {image, QRectF(-24 - (sw - w) / 2, -24 - (sh - h) / 2, sw + 48, sh + 48)};
}

// The tween is moved along with the opacity, so that a later fade starts from the value shown. The
// direct call is needed as well because there is no tween before the first move; if the tween has
// already applied the value, applyAlpha returns at once.
void NoteMediaHostingView::setAlpha(double alpha) {
    if (fade_) fade_->jumpTo(alpha);
    applyAlpha(alpha);
}

void NoteMediaHostingView::applyAlpha(double alpha) {
    if (alpha == alpha_) return;
    alpha_ = alpha;
    if (alpha >= 1) {
        // Qt deletes the installed effect here, so the next dimming finds none and creates a new
        // one.
        setGraphicsEffect(nullptr);
        return;
    }
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(effect);
    }
    effect->setOpacity(alpha);
}

// Returning true keeps the event from the watched widget; otherwise the block still gets its
// clicks, even while a press is being remembered.
bool NoteMediaHostingView::eventFilter(QObject* watched, QEvent* event) {
    if (handleMouse(watched, event)) return true;
    return QWidget::eventFilter(watched, event);
}

bool NoteMediaHostingView::handleMouse(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget) return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!attachment_) return false;
        // The menu tests come before the press is stored, so a click that opens the menu cannot
        // start a move. Blocks with no menu callback fall through: a right press is then left to
        // the widget, and a Ctrl press counts as an ordinary one.
        if (mouse->button() == Qt::RightButton && attachment_->showTableMenu) {
            attachment_->showTableMenu();
            return true;
        }
        if (mouse->button() != Qt::LeftButton) return false;
        if ((mouse->modifiers() & Qt::ControlModifier) && attachment_->showTableMenu) {
            attachment_->showTableMenu();
            return true;
        }
        // A double click on a block without selectable cell text is treated like a single press
        // and may begin a move.
        if (event->type() == QEvent::MouseButtonDblClick && attachment_->selectCellText) {
            attachment_->selectCellText();
            return true;
        }
        // Whether the press may move the block is settled where it lands: a resize that grows the
        // block under a still pointer must not turn the handle's drag into a move.
        const QPointF local = widget->mapTo(this, mouse->position());
        // The window position measures travel, independent of where this view sits; the local one,
        // mapped from whichever widget was hit, becomes the hot spot of the drag image.
        mouseDown_ = Press{mouse->scenePosition(), local, allowsMove(local)};
        return false;
    }
    case QEvent::ContextMenu:
        // A table's own menu came with the press.
        return attachment_ && attachment_->showTableMenu;
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!mouseDown_ || !attachment_ || !(mouse->buttons() & Qt::LeftButton)) return false;
        if (!mouseDown_->allowsMove) return false;
        const QPointF travel = mouse->scenePosition() - mouseDown_->window;
        // Travel of (3, 2) is about 3.6 and stays a click, while (3, 3) is about 4.2 and starts
        // the move.
        if (std::hypot(travel.x(), travel.y()) <= moveThreshold) return false;
        startMove(*mouseDown_);
        return true;
    }
    case QEvent::MouseButtonRelease: mouseDown_.reset(); return false;
    default: return false;
    }
}

// Everything the drop side reads (moving attachment, drag source, mime data) is set before the
// session runs, since run() does not return until the drop or cancel has been handled.
void NoteMediaHostingView::startMove(Press press) {
    mouseDown_.reset();
    // A local copy, because this view and its members may be gone when the session returns.
    const QPointer<NoteAttachment> attachment = attachment_;
    attachment->context().movingAttachment = attachment.data();
    dragSource_.attachment = attachment;
    dragSource_.origin = this;

    // Rendered before the fade below begins to dim the view.
    const DragImage picture = dragImage();
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(noteMediaMoveType), QByteArrayLiteral("move"));
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->setPixmap(picture.image);
    // Taking the frame's origin from the press keeps the picture under the pointer: with a frame
    // at (-27, -25.5), a press at (50, 20) becomes (77, 45.5) in the image.
    dragSource_.hotSpot = press.local - picture.frame.topLeft();
    drag->setHotSpot(dragSource_.hotSpot.toPoint());
    dragSource_.data_ = data;

    // Created on the first move and kept for later ones, starting at the opacity now shown.
    if (!fade_) {
        fade_ = new Tween(alpha_, this);
        connect(fade_, &Tween::valueChanged, this, [this] { applyAlpha(fade_->value()); });
    }
    fade_->animateTo(fadedAlpha, Animation::easeOut(fadeDuration));

    const QPointer<NoteMediaHostingView> self(this);
    QPointer<NoteTextView> text;
    // The text view is looked up before the session, since the parent chain cannot be walked from
    // a destroyed view.
    for (QWidget* up = parentWidget(); up && !text; up = up->parentWidget()) text = qobject_cast<NoteTextView*>(up);
    // The previous pointer is saved and put back afterwards, so a session started inside another
    // leaves the outer one active.
    const NoteMediaDragSource* outer = std::exchange(activeSource(), &dragSource_);
    NoteMediaDragSource::run(*drag);
    activeSource() = outer;
    if (!self) {
        // The view went during the session (its block left the text, the editor closed): the
        // session's marks go all the same.
        if (attachment) attachment->context().movingAttachment = nullptr;
        if (text) text->hideDropLine();
        return;
    }
    if (fade_) fade_->jumpTo(1);
    dragSource_.ended();
    drag->deleteLater();
}

// MARK: Placement

NoteMediaHosting::NoteMediaHosting(NoteTextView* view) : QObject(view), view_(view) {
    QAbstractTextDocumentLayout* layout = view->document()->documentLayout();
    // Qt lays out again from the first paragraph that changed down: what it reports as laid out
    // anew is where hosted characters may have moved. A new height alone moves nothing.
    connect(layout, &QAbstractTextDocumentLayout::update, this, [this](const QRectF& rect) {
        // An invalid rectangle names no place, so everything is measured. Otherwise the smallest
        // top reported since the last pass is kept.
        measureFromY_ = std::min(measureFromY_, rect.isValid() ? rect.top() : -std::numeric_limits<double>::infinity());
        schedule(true);
    });
    connect(layout, &QAbstractTextDocumentLayout::documentSizeChanged, this, [this] { schedule(false); });
    connect(view->document(), &QTextDocument::contentsChange, this, &NoteMediaHosting::contentsChanged);
    // A media block comes with paragraphs of its own. In a note editor view some own edits of
    // the text (the block menu's insertions) arrive without a content change report; the
    // paragraph count still moves, so an inserted block is found by that.
    connect(view->document(), &QTextDocument::blockCountChanged, this, [this] {
        blockCountMoved_ = true;
        schedule(true);
    });
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { schedule(false); });
    connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { schedule(false); });
    view->viewport()->installEventFilter(this);
    // The first pass is queued too, so it runs after the caller has finished its current work.
    schedule(true);
}

NoteMediaHosting::~NoteMediaHosting() = default;

bool NoteMediaHosting::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_->viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        // A new width can rewrap lines anywhere, so no measured rectangle is kept. A show event
        // changes no layout and needs placing alone.
        if (event->type() == QEvent::Resize) measureFromY_ = -std::numeric_limits<double>::infinity();
        schedule(event->type() == QEvent::Resize);
    }
    return QObject::eventFilter(watched, event);
}

// Any number of changes before the event loop runs again share one pass. The need to measure is
// noted before the early return, so a scroll that queued the pass first cannot hide a later
// relayout.
void NoteMediaHosting::schedule(bool relayout) {
    if (relayout) needsMeasure_ = true;
    if (queued_) return;
    queued_ = true;
    QMetaObject::invokeMethod(this, [this] {
        // A direct call of place() clears the flag, and the queued call then has nothing left to
        // do.
        if (queued_) place();
    }, Qt::QueuedConnection);
}

// With position 10, 3 removed and 5 added: 9 stays, 11 lay in the replaced part and becomes 10,
// and 13 becomes 15. A pure insertion at 10 pushes a character at 10 behind the new text.
void NoteMediaHosting::shift(int& at, int position, int removed, int added) {
    if (at < position) return;
    at = at >= position + removed ? at + added - removed : position;
}

void NoteMediaHosting::contentsChanged(int position, int removed, int added) {
    QTextDocument* text = view_->document();
    reportedBlockCount_ = text->blockCount();
    // An edit Qt did not report (one made while it reports another is folded into that report's
    // layout, not its numbers) leaves the places unknown: the length tells, and the whole text is
    // read again.
    const int length = text->characterCount();
    // Undoing the report must give the previous length. If 100 characters lost 4 and gained 6, the
    // text now has 102, and 102 - 6 + 4 is 100; any other result means an edit went unreported.
    if (length - added + removed != std::exchange(reportedLength_, length)) needsScan_ = true;
    measureFromPosition_ = std::min(measureFromPosition_, position);
    if (!needsScan_) {
        // The binary search needs hosted_ sorted by position. Scanning in document order,
        // inserting at the lower bound and shifting all later places by the same rule keep it so.
        const auto first = std::lower_bound(hosted_.begin(), hosted_.end(), position,
                                            [](const Hosted& h, int at) { return h.at < at; });
        for (auto it = first; it != hosted_.end(); ++it) shift(it->at, position, removed, added);
        // Characters found earlier and replaced now are found again below where they still are.
        found_.removeIf([&](int at) { return at >= position && at < position + removed; });
        for (int& at : found_) shift(at, position, removed, added);
    }
    // Typing adds no attachment: only the object characters the edit brought are looked at, so a
    // long paste going in piece by piece costs each piece its own length, not the note's.
    const int start = std::max(position, 0);
    // Kept within the text, in case the reported count reaches past its end.
    const int end = std::min(position + added, length);
    for (QTextBlock block = text->findBlock(start); block.isValid() && block.position() < end; block = block.next()) {
        const QString characters = block.text();
        // Matters in the first paragraph, where the edit may begin midway; in later ones the
        // difference is negative and the search starts at 0.
        const int from = std::max(start - block.position(), 0);
        for (qsizetype at = characters.indexOf(QChar::ObjectReplacementCharacter, from);
             at >= 0 && block.position() + at < end; at = characters.indexOf(QChar::ObjectReplacementCharacter, at + 1))
            found_.append(block.position() + int(at));
    }
    schedule(true);
}

// No result means that the character at this position does not carry the attachment or has no laid
// out line; measure() then drops the view. The rectangle is in document coordinates.
std::optional<QRectF> NoteMediaHosting::rectOf(NoteAttachment* attachment, int position,
                                               std::optional<InLine>& inLine) const {
    const QTextBlock block = view_->document()->findBlock(position);
    if (!block.isValid()) return std::nullopt;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.position() > position) break;
        if (position >= fragment.position() + fragment.length()) continue;
        if (NoteAttachmentObject::attachment(fragment.charFormat()) != attachment) return std::nullopt;
        const QTextLayout* layout = block.layout();
        const int at = position - block.position();
        const QTextLine line = layout ? layout->lineForTextPosition(at) : QTextLine();
        if (!line.isValid()) return std::nullopt;
        // The key is relative to the paragraph and the paragraph's origin is added afterwards, so
        // text inserted above moves the block without a new search along the line.
        const InLine::Key key{at, block.revision(), line.textStart(), line.textLength(), line.x(), line.width(),
                              line.naturalTextWidth(), int(layout->textOption().alignment()),
                              int(layout->textOption().textDirection())};
        if (!inLine || inLine->key != key) inLine = InLine{key, line.cursorToX(at), std::nullopt};
        const double x = inLine->x;
        if (!attachment->laidOutSize && !inLine->advance) inLine->advance = line.cursorToX(at + 1) - x;
        const QSizeF size = attachment->laidOutSize.value_or(QSizeF(inLine->advance.value_or(0), line.height()));
        const QPointF origin = layout->position();
        // The character's bottom rests on the baseline. With the paragraph at y 100, the line at
        // 0, an ascent of 80 and a height of 60, the top is 120 and the bottom 180.
        return QRectF(origin.x() + x, origin.y() + line.y() + line.ascent() - size.height(), size.width(), size.height());
    }
    return std::nullopt;
}

// A view is reused if it already sits on this viewport; otherwise a new one is made, whose
// constructor links it to the attachment. It stays hidden until place() gives it a frame, and the
// empty rectangle forces a measurement.
NoteMediaHosting::Hosted NoteMediaHosting::hostedAt(int position, NoteAttachment* attachment) {
    auto* hosting = qobject_cast<NoteMediaHostingView*>(attachment->hostingView.data());
    if (!hosting || hosting->parentWidget() != view_->viewport()) {
        hosting = new NoteMediaHostingView(attachment, view_->viewport());
        hosting->hide();
    }
    return {hosting, position, {}, std::nullopt};
}

// Rebuilds the list from the character formats in document order. Positions waiting in found_ are
// discarded because the walk covers them as well.
void NoteMediaHosting::scan() {
    needsScan_ = false;
    found_.clear();
    QList<Hosted> found;
    QTextDocument* text = view_->document();
    reportedLength_ = text->characterCount();
    for (QTextBlock block = text->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (NoteAttachment* attachment = NoteAttachmentObject::attachment(fragment.charFormat()))
                found.append(hostedAt(fragment.position(), attachment));
        }
    }
    // Views whose characters left the text go now.
    for (const Hosted& old : std::as_const(hosted_)) {
        if (!old.view) continue;
        const bool kept = std::any_of(found.cbegin(), found.cend(), [&](const Hosted& h) { return h.view == old.view; });
        if (kept) continue;
        old.view->hide();
        old.view->deleteLater();
    }
    hosted_ = std::move(found);
}

// The list is taken out whole before the work starts. Its entries are bare object characters, so
// the format of the fragment around each one decides whether there is an attachment to host.
void NoteMediaHosting::scanFound() {
    const QList<int> found = std::exchange(found_, {});
    QTextDocument* text = view_->document();
    for (const int position : found) {
        // The character may have gone again since it was reported.
        if (text->characterAt(position) != QChar::ObjectReplacementCharacter) continue;
        const QTextBlock block = text->findBlock(position);
        NoteAttachment* attachment = nullptr;
        for (auto it = block.begin(); !it.atEnd() && !attachment; ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.position() <= position && position < fragment.position() + fragment.length())
                attachment = NoteAttachmentObject::attachment(fragment.charFormat());
        }
        if (!attachment) continue;
        // Asked before hostedAt, which may create the view and so make the answer true for a new
        // one.
        const bool hadView = attachment->hostingView && attachment->hostingView->parentWidget() == view_->viewport();
        Hosted hosted = hostedAt(position, attachment);
        // A view already hosted (its character moved) is hosted where it now is, once.
        if (hadView) hosted_.removeIf([&](const Hosted& h) { return h.view == hosted.view; });
        const auto place = std::lower_bound(hosted_.begin(), hosted_.end(), position,
                                            [](const Hosted& h, int at) { return h.at < at; });
        hosted_.insert(place, std::move(hosted));
    }
}

void NoteMediaHosting::measure() {
    // A reported edit names where attachments may have come; a change of the paragraph count
    // that no report explains (some of the view's own edits) asks for the whole text.
    if (blockCountMoved_ && view_->document()->blockCount() != reportedBlockCount_) needsScan_ = true;
    // The second sign of an unreported edit: the length no longer matches the one stored by the
    // last report or scan.
    if (view_->document()->characterCount() != reportedLength_) needsScan_ = true;
    blockCountMoved_ = false;
    if (needsScan_) {
        scan();
        measureFromY_ = -std::numeric_limits<double>::infinity();
    } else if (!found_.isEmpty()) {
        scanFound();
    }
    needsMeasure_ = false;
    // Characters above what was laid out anew and before every reported edit stay where they
    // were measured (a long paste would otherwise measure every table above it at each slice).
    const double fromY = std::exchange(measureFromY_, std::numeric_limits<double>::infinity());
    const int fromPosition = std::exchange(measureFromPosition_, std::numeric_limits<int>::max());
    for (auto it = hosted_.begin(); it != hosted_.end();) {
        // Both conditions must hold to skip. With limits of height 500 and position 1200, a
        // character ending at 480 is skipped at position 900 but measured at 1300. A null
        // rectangle has not been measured yet and is never skipped.
        if (!it->character.isNull() && it->character.bottom() < fromY && it->at < fromPosition) {
            ++it;
            continue;
        }
        NoteAttachment* attachment = it->view ? it->view->attachment() : nullptr;
        const std::optional<QRectF> rect = attachment ? rectOf(attachment, it->at, it->inLine) : std::nullopt;
        if (rect) {
            it->character = *rect;
            ++it;
            continue;
        }
        if (it->view) {
            it->view->hide();
            it->view->deleteLater();
        }
        it = hosted_.erase(it);
    }
}

// A table takes its left offset and width from the place its attachment measured and keeps the
// character's top and height. Subtracting the scroll turns document into viewport coordinates: y
// 900 with the text scrolled by 700 becomes 200.
QRectF NoteMediaHosting::frameFor(const Hosted& hosted) const {
    QRectF frame = hosted.character;
    NoteAttachment* attachment = hosted.view ? hosted.view->attachment() : nullptr;
    if (attachment && attachment->media().is<NoteMedia::Table>() && attachment->tablePlace)
        frame = QRectF(frame.x() + attachment->tablePlace->offset, frame.y(), attachment->tablePlace->width, frame.height());
    return frame.translated(-view_->horizontalScrollBar()->value(), -view_->verticalScrollBar()->value());
}

void NoteMediaHosting::place() {
    // Cleared first, so a change set off by this pass can queue another one instead of being lost.
    queued_ = false;
    if (needsMeasure_) measure();
    const QRect shown = view_->viewport()->rect();
    // Blocks within a screen's height of the visible part stay shown, so scrolling finds them ready.
    const QRect near = shown.adjusted(0, -shown.height(), 0, shown.height());
    for (const Hosted& hosted : std::as_const(hosted_)) {
        if (!hosted.view) continue;
        const QRect frame = frameFor(hosted).toRect();
        if (hosted.view->geometry() != frame) {
            hosted.view->setGeometry(frame);
            ++framesSet_;
        }
        const bool visible = frame.intersects(near) && !frame.isEmpty();
        // isHidden tells whether the view itself was hidden, even while its parent is not on
        // screen, so equality here means that the state differs from the wanted one.
        if (hosted.view->isHidden() == visible) hosted.view->setVisible(visible);
    }
}

QList<NoteMediaHostingView*> NoteMediaHosting::views() const {
    QList<NoteMediaHostingView*> views;
    for (const Hosted& hosted : hosted_)
        if (hosted.view) views.append(hosted.view);
    return views;
}

NoteMediaHostingView* NoteMediaHosting::viewFor(const NoteAttachment* attachment) const {
    for (const Hosted& hosted : hosted_)
        if (hosted.view && hosted.view->attachment() == attachment) return hosted.view;
    return nullptr;
}

// The rectangle comes from the last measurement; after an edit it stays the old one until the
// queued pass has run.
std::optional<QRectF> NoteMediaHosting::characterRect(const NoteAttachment* attachment) const {
    for (const Hosted& hosted : hosted_)
        if (hosted.view && hosted.view->attachment() == attachment) return hosted.character;
    return std::nullopt;
}

// Compares heights alone: a table from 100 to 300 covers a rectangle whose middle is at 150,
// wherever that lies across the line. The scroll is added back because frameFor has subtracted it.
bool NoteMediaHosting::tableCovers(const QRectF& rect) const {
    const double middle = rect.center().y();
    const QPointF scroll(view_->horizontalScrollBar()->value(), view_->verticalScrollBar()->value());
    for (const Hosted& hosted : hosted_) {
        if (!hosted.view || !hosted.view->attachment() || !hosted.view->attachment()->media().is<NoteMedia::Table>())
            continue;
        const QRectF frame = frameFor(hosted).translated(scroll);
        if (frame.top() <= middle && middle <= frame.bottom()) return true;
    }
    return false;
}

// Walks the selected paragraphs and cuts the selection at each line's ends. Paragraphs above the
// visible part are passed over, and the first one below it ends the walk, as paragraphs follow one
// another downwards.
QList<QRectF> NoteMediaHosting::selectionRects(const QRectF& visible) const {
    QList<QRectF> rects;
    const QTextCursor cursor = view_->textCursor();
    if (!cursor.hasSelection()) return rects;
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    QTextDocument* text = view_->document();
    for (QTextBlock block = text->findBlock(start); block.isValid() && block.position() <= end; block = block.next()) {
        const QTextLayout* layout = block.layout();
        if (!layout) continue;
        const QPointF origin = layout->position();
        const QRectF bounds = layout->boundingRect().translated(origin);
        if (bounds.bottom() < visible.top()) continue;
        if (bounds.top() > visible.bottom()) break;
        // A selected paragraph break has no width of its own and is drawn as wide as a space.
        const double newline = QFontMetricsF(block.charFormat().font()).horizontalAdvance(u' ');
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const int lineStart = block.position() + line.textStart();
            const int lineEnd = lineStart + line.textLength();
            const bool lastLine = i == layout->lineCount() - 1;
            const int a = std::max(start, lineStart);
            const int b = std::min(end, lineEnd);
            // The selection holds the line's break when it goes on past the line.
            const bool past = lastLine && end > lineEnd;
            // For a selection from 5 to 20, a last line holding 0 to 10 gives 5 to 10 plus the
            // break. An empty paragraph inside the selection has a equal to b and is kept for its
            // break alone.
            if (a > b || (a == b && !past)) continue;
            const double x1 = line.cursorToX(a - block.position());
            double x2 = line.cursorToX(b - block.position());
            if (past) x2 += newline;
            const QRectF rect(origin.x() + x1, origin.y() + line.y(), x2 - x1, line.height());
            if (rect.width() <= 0 || tableCovers(rect)) continue;
            rects.append(rect);
        }
    }
    return rects;
}

// The offset carries the document coordinates over to those of the painter.
void NoteMediaHosting::paintSelection(QPainter& painter, const QPointF& offset, const QRectF& visible) const {
    const QList<QRectF> rects = selectionRects(visible);
    if (rects.isEmpty()) return;
    const QColor color = noteSelectionColor(Appearance::current().isDark());
    for (const QRectF& rect : rects) painter.fillRect(rect.translated(offset), color);
}

QColor noteSelectionColor(bool dark) {
    QColor selection = AppAccent(dark);
    selection.setAlphaF(dark ? 0.35f : 0.28f);
    return selection;
}

// MARK: Drop line

NoteDropIndicator::NoteDropIndicator(QWidget* parent) : QWidget(parent), slide_(new Tween(1, this)) {
    setObjectName(QStringLiteral("noteDropIndicator"));
    // The line lies over the text while a move hovers, so mouse events have to pass through it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(slide_, &Tween::valueChanged, this, [this] {
        const double t = slide_->value();
        // Each edge is blended and rounded by itself: from 10 to 21 at half way gives 15.5, hence
        // 16.
        const auto mix = [t](int a, int b) { return int(std::lround(a + (b - a) * t)); };
        setGeometry(mix(from_.x(), to_.x()), mix(from_.y(), to_.y()), mix(from_.width(), to_.width()),
                    mix(from_.height(), to_.height()));
    });
    connect(&Appearance::current(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

// The target is stored before the tween is touched, since its value handler reads it. An animated
// call starts from the present geometry, so a new target given in mid-slide continues from where
// the line is.
void NoteDropIndicator::moveTo(const QRect& frame, bool animated) {
    to_ = frame;
    if (!animated) {
        slide_->jumpTo(1);
        // Set directly as well, because a tween already resting at 1 may have no change to report.
        setGeometry(frame);
        return;
    }
    from_ = geometry();
    slide_->jumpTo(0);
    slide_->animateTo(1, Animation::easeOut(slideDuration));
}

void NoteDropIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppAccent(Appearance::current().isDark()));
    painter.drawRoundedRect(barRect(), 1, 1);
    painter.drawRoundedRect(dotRect(), 3, 3);
}

}  // namespace quillory
