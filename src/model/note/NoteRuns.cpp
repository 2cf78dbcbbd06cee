/*
 * Keeps a block's styled runs as one joined text, in UTF-16 or Latin-1, beside one shared
 * allocation of spans and links, and packs short texts into shared chunks. A text without spans is
 * one plain run, so the first styled append must turn that run into a span before it adds its own.
 * The mark bit in the spans' pointer tells which union member is alive, so the text's form and the
 * mark have to change together. Squeezing is for runs already built: it narrows or trims the text
 * and drops spans that say nothing, and the packer can then move the text into a chunk.
 */
#include "model/note/NoteRuns.h"
#include "model/note/NoteDocument.h"
#include "model/note/NoteNormalizing.h"

#include "model/Text.h"

#include <QVarLengthArray>

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

namespace quillory {

namespace {

// Only a plain run can go without a span, since a bare text has nowhere to keep a style or link.
bool isPlain(const NoteRun& run) { return run.style.isEmpty() && !run.link; }

// Null and an empty optional both mean no link, and match only each other.
bool sameLink(const Url* a, const std::optional<Url>& b) { return b ? a && *a == *b : !a; }

}  // namespace

bool NoteRun::operator==(const NoteRun& other) const {
    // The canonical comparison of the texts comes last, so it is skipped when style or link
    // already differ.
    return style == other.style && link == other.link && text::canonicallyEqual(text, other.text);
}

NoteRuns::NoteRuns(const NoteRuns& other) : spans_(other.spans_) {
    // Copying the spans copied the mark too, and the union member built here must be the one it
    // names.
    if (other.narrow()) new (&narrow_) QByteArray(other.narrow_);
    else new (&wide_) QString(other.wide_);
}

NoteRuns::NoteRuns(NoteRuns&& other) noexcept {
    // Read before anything moves: `other.makeWide()` clears the mark in `other`, and the spans
    // taken from it afterwards carry the cleared one.
    const bool isNarrow = other.narrow();
    if (isNarrow) new (&narrow_) QByteArray(std::move(other.narrow_));
    else new (&wide_) QString(std::move(other.wide_));
    other.makeWide();  // while its mark still tells which text it held
    spans_ = std::move(other.spans_);
    // Restores the mark for the text taken above. Left cleared, Latin-1 bytes would be read and
    // destroyed as a QString.
    spans_.setMark(isNarrow);
}

NoteRuns& NoteRuns::operator=(const NoteRuns& other) {
    if (this == &other) return *this;
    if (other.narrow()) makeNarrow(other.narrow_);
    else makeWide(other.wide_);
    // The text is replaced first because destroying the old one relies on this object's own mark.
    // The bits copied here then bring the other's mark, which matches the new text.
    spans_ = other.spans_;
    return *this;
}

NoteRuns& NoteRuns::operator=(NoteRuns&& other) noexcept {
    // Without this, moving runs into themselves would end with `other.makeWide()` emptying the
    // text just stored.
    if (this == &other) return *this;
    const bool isNarrow = other.narrow();
    if (isNarrow) makeNarrow(std::move(other.narrow_));
    else makeWide(std::move(other.wide_));
    other.makeWide();
    spans_ = std::move(other.spans_);
    spans_.setMark(isNarrow);
    return *this;
}

// Needs the mark to describe the text still held, and leaves the union with no live member: the
// caller must construct one at once and set the mark to match.
void NoteRuns::destroyText() {
    if (narrow()) narrow_.~QByteArray();
    else wide_.~QString();
}

// Taken by value, so the new text stays alive while the old is destroyed, even when it was made
// from it. The spans are left alone: their lengths are the caller's concern.
void NoteRuns::makeWide(QString text) {
    destroyText();
    new (&wide_) QString(std::move(text));
    spans_.setMark(false);
}

void NoteRuns::makeNarrow(QByteArray text) {
    destroyText();
    new (&narrow_) QByteArray(std::move(text));
    spans_.setMark(true);
}

// Adds to the text only; callers record the span themselves. Latin-1 text stays so while what is
// added fits: appending "€" to "abc" held as three bytes turns the whole into a four-unit QString.
void NoteRuns::appendText(QStringView text) {
    if (!narrow()) {
        wide_ += text;
        return;
    }
    if (!QtPrivate::isLatin1(text)) {
        QString wide = QString::fromLatin1(narrow_);
        wide += text;
        makeWide(std::move(wide));
        return;
    }
    const qsizetype at = narrow_.size();
    // Resizing also gives this object its own bytes when they were shared, so the writes below
    // reach no other holder.
    narrow_.resize(at + text.size());
    char* out = narrow_.data() + at;
    for (const QChar c : text) *out++ = char(c.unicode());
}

namespace {

// The UTF-16 form of the Latin-1 text last read on this thread: a walk over a note reads each
// block's text several times in a row (normalising, then writing it), and would convert it each
// time. The bytes are held here, so while they are, nothing can change them or free them.
struct WidenedText {
    QByteArray from;
    QString text;
};
// One entry for each thread, so no lock is needed. It holds its bytes until that thread widens
// another text.
thread_local WidenedText lastWidened;

}  // namespace

QString NoteRuns::widenedText() const {
    WidenedText& last = lastWidened;
    // Address and size are enough to know the text: `from` shares the bytes, so a change elsewhere
    // has to copy them first and the address cannot be reused.
    if (last.from.constData() != narrow_.constData() || last.from.size() != narrow_.size()) {
        last.text = QString::fromLatin1(narrow_);
        // From here the bytes have a second holder, so until the entry is replaced `isDetached` is
        // false for them, and `squeezeText` and the packer leave such a text as it is.
        last.from = narrow_;
    }
    return last.text;
}

void NoteRuns::appendTextTo(QString& out) const {
    if (narrow()) out.append(QLatin1StringView(narrow_));
    else out.append(wide_);
}

bool NoteRuns::textContains(QStringView needle) const {
    if (!narrow()) return wide_.contains(needle);
    // Latin-1 text holds no character beyond it.
    if (!QtPrivate::isLatin1(needle)) return false;
    if (needle.size() > narrow_.size()) return false;
    // The needle is turned into bytes rather than the text into UTF-16, so searching many blocks
    // converts only the needle.
    QVarLengthArray<char, 64> bytes(needle.size());
    for (qsizetype k = 0; k < needle.size(); ++k) bytes[k] = char(needle[k].unicode());
    return QByteArrayView(narrow_).indexOf(QByteArrayView(bytes.data(), bytes.size())) >= 0;
}

NoteRuns::NoteRuns(std::initializer_list<NoteRun> runs) : NoteRuns(QList<NoteRun>(runs)) {}

NoteRuns::NoteRuns(const QList<NoteRun>& runs) : wide_() {
    // A single plain run shares the caller's string and needs no span. An empty one goes the long
    // way, because a bare empty text counts as no run while a span of length 0 counts as one.
    if (runs.size() == 1 && isPlain(runs.first()) && !runs.first().text.isEmpty()) {
        wide_ = runs.first().text;
        return;
    }
    qsizetype characters = 0;
    for (const NoteRun& run : runs) characters += run.text.size();
    reserve(characters, runs.size());
    for (const NoteRun& run : runs) append(run);
}

QList<NoteRun> NoteRuns::toList() const {
    QList<NoteRun> result;
    result.reserve(size());
    for (const NoteRun& run : *this) result.append(run);
    return result;
}

NoteRuns::View NoteRuns::viewAt(QStringView whole, qsizetype i, qsizetype offset) const {
    // Without spans there is just one run, so `i` and `offset` are not looked at.
    if (!spans_) return View{whole, {}, nullptr};
    const Span span = spans_.at(i);
    return View{whole.sliced(offset, span.length), span.style, span.link < 0 ? nullptr : &spans_.link(span.link)};
}

NoteRun NoteRuns::runAt(qsizetype i, qsizetype offset) const {
    if (!spans_) return NoteRun{text(), {}, std::nullopt};
    const Span span = spans_.at(i);
    QString text;
    // A run of all the text shares it.
    if (span.length > 0)
        text = narrow() ? QString::fromLatin1(QByteArrayView(narrow_).sliced(offset, span.length))
                        : wide_.mid(offset, span.length);
    return NoteRun{std::move(text), span.style, span.link < 0 ? std::nullopt : std::optional(spans_.link(span.link))};
}

// Adds up the lengths before the run, so the cost grows with `i`. Loops should use the iterators,
// which carry the offset along.
qsizetype NoteRuns::offsetOf(qsizetype i) const {
    qsizetype offset = 0;
    for (qsizetype k = 0; k < i; ++k) offset += lengthAt(k);
    return offset;
}

const NoteRun NoteRuns::at(qsizetype i) const {
    Q_ASSERT(i >= 0 && i < size());
    return runAt(i, offsetOf(i));
}

const NoteRun NoteRuns::last() const {
    Q_ASSERT(!isEmpty());
    const qsizetype i = size() - 1;
    // The last run ends where the text ends, so its offset comes from the total: with lengths 3, 4
    // and 5 it is 12 - 5 = 7, without a walk.
    return runAt(i, textLength() - lengthAt(i));
}

NoteRuns::View NoteRuns::Views::at(qsizetype i) const {
    Q_ASSERT(i >= 0 && i < runs_->size());
    return runs_->viewAt(text_, i, runs_->offsetOf(i));
}

// Writes down the implied plain run before others join it: "abc" without spans becomes one span of
// length 3 with link -1. For an empty text nothing is added, and the spans may still be absent on
// return.
NoteRuns::Spans& NoteRuns::spans() {
    if (!spans_ && textLength() > 0) spans_.append(Span{{}, qint32(textLength()), -1});
    return spans_;
}

void NoteRuns::append(const NoteRun& run) {
    if (!spans_ && textLength() == 0 && isPlain(run) && !run.text.isEmpty()) {
        makeWide(run.text);
        return;
    }
    // Must come before `appendText`: the span for text already here takes its length from
    // `textLength()`, which would otherwise count the new run too.
    Spans& d = spans();
    const qint32 link = run.link ? d.appendLink(*run.link) : -1;
    d.append(Span{run.style, qint32(run.text.size()), link});
    appendText(run.text);
}

void NoteRuns::append(const QList<NoteRun>& runs) {
    for (const NoteRun& run : runs) append(run);
}

void NoteRuns::append(const NoteRuns& runs) {
    // Taking the other's value shares its text and spans instead of copying run by run.
    if (isEmpty()) {
        *this = runs;
        return;
    }
    for (const View& run : runs.views()) append(run.run());
}

void NoteRuns::appendMerged(QStringView text, NoteInlineStyle style, const Url* link) {
    if (text.isEmpty()) return;
    // Plain text after plain text is still one plain run, so it needs no span.
    if (!spans_ && style.isEmpty() && !link) {
        appendText(text);
        return;
    }
    Spans& d = spans();
    if (d.size() > 0) {
        const Span last = d.at(d.size() - 1);
        // For example, bold "cd" after plain "ab" gives spans of 2 and 2; bold "e" with the same
        // link then lengthens the second to 3, and no span is added.
        if (last.style == style && sameLink(last.link < 0 ? nullptr : &d.link(last.link), link)) {
            d.lengthenLast(qint32(text.size()));
            appendText(text);
            return;
        }
    }
    const qint32 index = link ? d.appendLink(*link) : -1;
    d.append(Span{style, qint32(text.size()), index});
    appendText(text);
}

// Goes over the pieces twice: first to count characters, spans and links, then to fill room of
// just that size. Both passes must skip and merge alike, as the filling does not check the room.
void NoteRuns::assignMerged(const Piece* pieces, qsizetype count) {
    const Piece* const end = pieces + count;
    auto merges = [](const Piece& previous, const Piece& piece) {
        return previous.style == piece.style && sameLink(previous.link, piece.link);
    };
    qsizetype characters = 0, spanCount = 0, linkCount = 0;
    bool styled = false, wide = false;
    const Piece* previous = nullptr;
    const Url* lastLink = nullptr;
    for (const Piece* piece = pieces; piece != end; ++piece) {
        if (piece->text.isEmpty()) continue;
        characters += piece->text.size();
        styled = styled || !piece->style.isEmpty() || piece->link;
        // `previous` stays at the piece that opened the span; those joined to it have the same
        // style and link, so comparing with it is enough.
        if (previous && merges(*previous, *piece)) continue;
        previous = piece;
        ++spanCount;
        // Counts as `appendLinkInRoom` stores, comparing with the last link only. Links A, none, A
        // take one entry; A, B, A take three.
        if (piece->link && !sameLink(lastLink, piece->link)) {
            ++linkCount;
            lastLink = piece->link;
        }
        // A link's index is that of the last link counted.
        wide = wide || !Spans::fitsNarrow(Span{piece->style, 0, piece->link ? qint32(linkCount - 1) : -1});
    }
    QString text(characters, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (const Piece* piece = pieces; piece != end; ++piece) out = std::copy_n(piece->text.utf16(), piece->text.size(), out);
    // The new text is complete before the old is destroyed, so pieces may view these runs' own
    // text. The old mark is needed here, so the spans are reset after this.
    makeWide(std::move(text));
    // Links are still read below, so a piece's link must not point into the spans let go here.
    spans_ = Spans();
    // With no style and no link, everything is one plain run and the text alone is enough.
    if (!styled) return;
    spans_.makeRoom(spanCount, linkCount, wide);
    previous = nullptr;
    for (const Piece* piece = pieces; piece != end; ++piece) {
        if (piece->text.isEmpty()) continue;
        if (previous && merges(*previous, *piece)) {
            spans_.lengthenLastInRoom(qint32(piece->text.size()));
            continue;
        }
        previous = piece;
        spans_.appendInRoom(Span{piece->style, qint32(piece->text.size()), piece->link ? spans_.appendLinkInRoom(*piece->link) : -1});
    }
}

void NoteRuns::clear() {
    // Before the spans are reset, as their mark tells which kind of text to destroy.
    makeWide();
    spans_ = Spans();
}

void NoteRuns::reserve(qsizetype characters, qsizetype runs) {
    if (narrow()) narrow_.reserve(characters);
    else wide_.reserve(characters);
    // One run may turn out plain and need no span, so span data is made early only for several. It
    // then exists with no spans in it, and `size()` is still 0.
    if (spans_ || runs > 1) spans().reserve(runs);
}

void NoteRuns::reserveExactly(qsizetype characters, qsizetype runs, qsizetype links) {
    if (narrow()) narrow_.reserve(characters);
    else wide_.reserve(characters);
    if (runs > 0) spans().reserve(runs, links);
}

void NoteRuns::squeeze() {
    squeezeText();
    squeezeSpans();
}

void NoteRuns::squeezeText() {
    // A shared text is left as it is: squeezing would copy it, and its other holders keep its
    // room anyway. A slice of a packed chunk is such a text.
    if (narrow()) {
        if (narrow_.capacity() > narrow_.size() && narrow_.isDetached()) narrow_.squeeze();
    } else if (!wide_.isEmpty() && wide_.isDetached() && QtPrivate::isLatin1(wide_)) {
        makeNarrow(wide_.toLatin1());
    } else if (wide_.capacity() > wide_.size() && wide_.isDetached()) {
        wide_.squeeze();
    }
}

void NoteRuns::squeezeSpans() {
    if (!spans_) return;
    const Span first = spans_.size() == 1 ? spans_.at(0) : Span{};
    // The length is checked because a run of length 0 exists only through its span: dropping that
    // would change the count from 1 to 0.
    const bool onePlainRun = spans_.size() == 1 && first.length > 0 && first.link < 0 && first.style.isEmpty();
    if (spans_.size() == 0 || onePlainRun) {
        const bool wasNarrow = narrow();
        spans_ = Spans();
        // A fresh `Spans` has its mark cleared, but the text has not changed form.
        spans_.setMark(wasNarrow);
        return;
    }
    spans_.squeeze();
}

void NoteRuns::Spans::release(Header* d) {
    // `deref` returns true while other holders remain, so only the last one goes on to free the
    // data.
    if (!d || d->ref.deref()) return;
    // Links go before the header, because `linksOf` finds them through the header's room and form.
    std::destroy_n(linksOf(d), d->linkCount);
    d->~Header();
    ::operator delete(d);
}

// Constructs the span in raw memory in the form the header names. The narrow form cuts style and
// link to 16 bits, so a span that fails `fitsNarrow` needs wide data before it gets here.
void NoteRuns::Spans::put(Header* d, qsizetype i, const Span& span) {
    if (d->wide) new (spansOf(d) + i * qsizetype(sizeof(Span))) Span(span);
    else new (spansOf(d) + i * qsizetype(sizeof(NarrowSpan))) NarrowSpan{span.length, quint16(span.style.rawValue), qint16(span.link)};
}

void NoteRuns::Spans::own(qsizetype spanRoom, qsizetype linkRoom, bool wide, bool trim) {
    Header* const old = data();
    // Data once wide stays wide, even when trimmed; only starting from fresh `Spans` returns to
    // the narrow form.
    wide = wide || (old && old->wide);
    // Nothing to do when this is the sole holder, the room is enough and the form is right. With
    // `trim` the data is always built anew.
    if (!trim && old && old->ref.loadRelaxed() == 1 && old->spanRoom >= spanRoom && old->linkRoom >= linkRoom &&
        old->wide == wide)
        return;
    const qsizetype spans = size(), links = linkCount();
    // Growing one keeps the other's room: a block of runs with a link each grows both in turn.
    spanRoom = std::max(spanRoom, old && !trim ? qsizetype(old->spanRoom) : spans);
    linkRoom = std::max(linkRoom, old && !trim ? qsizetype(old->linkRoom) : links);
    const size_t spanSize = wide ? sizeof(Span) : sizeof(NarrowSpan);
    void* memory = ::operator new(sizeof(Header) + spanSize * size_t(spanRoom) + sizeof(Url) * size_t(linkRoom));
    auto* made = new (memory) Header;
    made->ref.storeRelaxed(1);
    // Room and form are set before any `put` or `linksOf` on the new data, since they decide where
    // the links begin: after the header and three narrow spans of 8 bytes, that is 24 bytes past
    // the header.
    made->spanRoom = qint32(spanRoom);
    made->linkRoom = qint32(linkRoom);
    made->wide = wide;
    if (old) {
        // Reading through `at` and writing through `put` converts narrow spans when the new data
        // is wide.
        for (qsizetype k = 0; k < spans; ++k) put(made, k, at(k));
        // Links are moved out of data no other value holds, copied out of shared data.
        if (old->ref.loadRelaxed() == 1) std::uninitialized_move_n(linksOf(old), links, linksOf(made));
        else std::uninitialized_copy_n(linksOf(old), links, linksOf(made));
    }
    made->spanCount = qint32(spans);
    made->linkCount = qint32(links);
    // The low bit is the owner's mark and has to outlive the change of address.
    bits_ = quintptr(made) | (bits_ & 1);
    // Last, since spans and links were read from the old data. Links moved from are still
    // destroyed there when this was its only holder.
    release(old);
}

void NoteRuns::Spans::lengthenLast(qint32 by) {
    // Asks for no more room; it only gives this value its own data if that is shared.
    own(0, 0);
    lengthenLastInRoom(by);
}

void NoteRuns::Spans::append(const Span& span) {
    const qsizetype count = size();
    // With a place free this only unshares or widens; otherwise the room doubles from at least 4,
    // so 0, 4 and 8 spans grow to 4, 8 and 16.
    own(data() && count < data()->spanRoom ? count + 1 : std::max<qsizetype>(4, 2 * count), 0, !fitsNarrow(span));
    Header* d = data();
    put(d, d->spanCount++, span);
}

qint32 NoteRuns::Spans::appendLink(const Url& link) {
    const qsizetype count = linkCount();
    // A link equal to the last is answered before `own`, so shared data is not copied for it.
    if (count > 0 && linksOf(data())[count - 1] == link) return qint32(count - 1);
    own(0, data() && count < data()->linkRoom ? count + 1 : std::max<qsizetype>(2, 2 * count));
    return appendLinkInRoom(link);
}

void NoteRuns::Spans::reserve(qsizetype spans, qsizetype links) { own(spans, links); }

void NoteRuns::Spans::makeRoom(qsizetype spans, qsizetype links, bool wide) { own(spans, links, wide, true); }

void NoteRuns::Spans::lengthenLastInRoom(qint32 by) {
    Header* d = data();
    // Needs at least one span and data held by this value alone.
    const qsizetype last = d->spanCount - 1;
    if (d->wide) reinterpret_cast<Span*>(spansOf(d))[last].length += by;
    else reinterpret_cast<NarrowSpan*>(spansOf(d))[last].length += by;
}

qint32 NoteRuns::Spans::appendLinkInRoom(const Url& link) {
    Header* d = data();
    const qsizetype count = d->linkCount;
    if (count > 0 && linksOf(d)[count - 1] == link) return qint32(count - 1);
    new (linksOf(d) + count) Url(link);
    return d->linkCount++;
}

void NoteRuns::Spans::squeeze() {
    const Header* d = data();
    if (!d || (d->spanRoom == d->spanCount && d->linkRoom == d->linkCount)) return;
    // The form is kept by `own` although false is passed. Shared data with spare room is copied
    // here, unlike a shared text in `squeezeText`.
    own(size(), linkCount(), false, true);
}

bool operator==(const NoteRuns& a, const NoteRuns& b) {
    // Copies of one block hold the same text and spans: equal without reading either. A long
    // note and the version before it share all but the blocks edited, and are compared whole.
    if (a.spans_.isSharedWith(b.spans_) && a.narrow() == b.narrow()) {
        // Two blocks without spans also count as sharing them, both pointers being null, so the
        // text's address and size decide.
        const bool sameText = a.narrow() ? a.narrow_.constData() == b.narrow_.constData() && a.narrow_.size() == b.narrow_.size()
                                         : a.wide_.constData() == b.wide_.constData() && a.wide_.size() == b.wide_.size();
        if (sameText) return true;
    }
    if (a.size() != b.size()) return false;
    if (a.narrow() && b.narrow()) {
        // Latin-1 texts are in canonical form already: equal runs are equal bytes.
        if (a.narrow_ != b.narrow_) return false;
        if (a.spans_.isSharedWith(b.spans_)) return true;
        for (qsizetype i = 0; i < a.spans_.size(); ++i) {
            const NoteRuns::Span mine = a.spans_.at(i), theirs = b.spans_.at(i);
            if (mine.style != theirs.style || mine.length != theirs.length ||
                !sameLink(mine.link < 0 ? nullptr : &a.spans_.link(mine.link),
                          theirs.link < 0 ? nullptr : &b.spans_.link(theirs.link)))
                return false;
        }
        return true;
    }
    if (a.spans_.isSharedWith(b.spans_) && !a.narrow() && !b.narrow() && a.wide_ == b.wide_) return true;
    // Texts with different units can still be equal: "é" may be one character or "e" with a
    // combining accent, lengths 1 and 2. So span lengths are not compared here, only each run's
    // text. The counts are equal by now, which lets `other` advance without an end check.
    const NoteRuns::Views theirViews = b.views();
    auto other = theirViews.begin();
    for (const NoteRuns::View& run : a.views()) {
        const NoteRuns::View theirs = *other;
        ++other;
        if (run.style != theirs.style || !sameLink(run.link, theirs.link) || !text::canonicallyEqual(run.text, theirs.text))
            return false;
    }
    return true;
}

bool operator==(const NoteRuns& a, const QList<NoteRun>& b) {
    // Checked first, so that `other` cannot run past the end of the list.
    if (a.size() != b.size()) return false;
    auto other = b.begin();
    for (const NoteRuns::View& run : a.views()) {
        const NoteRun& theirs = *other++;
        if (run.style != theirs.style || !sameLink(run.link, theirs.link) || !text::canonicallyEqual(run.text, theirs.text))
            return false;
    }
    return true;
}

namespace {

// Longer texts pay little for an allocation of their own; a chunk is small enough that a few
// blocks kept after the rest are gone hold little with them.
constexpr qsizetype packedAtMost = 512, chunkRoom = 16 * 1024;

}  // namespace

bool NoteTextPacker::packable(const NoteRuns& runs) {
    const qsizetype size = runs.textLength();
    // A text with another holder would stay in memory after being copied into a chunk, so moving
    // it would save nothing. That includes a slice whose chunk is still shared.
    return size > 0 && size <= packedAtMost && (runs.narrow() ? runs.narrow_.isDetached() : runs.wide_.isDetached());
}

namespace {

// Copies the text into the chunk's room and makes it a slice of the chunk, ending in a
// terminator as a string's data does. Written through the chunk's own pointer: the chunk is
// shared by its slices, and writing through the string would copy it.
template <class String, class Unit, class Write>
String packedSlice(String& chunk, qsizetype& used, qsizetype size, Write write) {
    // The caller has made sure of `size + 1` free units. With `used` at 10, a text of 5 takes
    // units 10 to 14, its terminator unit 15, and the next slice starts at 16.
    typename String::DataPointer& whole = chunk.data_ptr();
    Unit* at = whole.data() + used;
    write(at);
    at[size] = Unit(0);
    // The slice's own reference, which the string built below takes over; it keeps the chunk alive
    // after the packer has moved on to another.
    whole.d_ptr()->ref();
    used += size + 1;
    return String(typename String::DataPointer(whole.d_ptr(), at, size));
}

}  // namespace

void NoteTextPacker::squeezeAndPack(NoteRuns& runs, qsizetype roomHint) {
    // Dropping spans leaves the text's length and holders alone, so it does not affect whether the
    // text can be packed.
    runs.squeezeSpans();
    if (packable(runs)) pack(runs, roomHint);
    else runs.squeezeText();
}

void NoteTextPacker::pack(NoteRuns& runs, qsizetype roomHint) {
    if (!packable(runs)) return;
    if (runs.narrow()) {
        const qsizetype size = runs.narrow_.size();
        const char* from = runs.narrow_.constData();
        // The slice is made, and `from` read, before `makeNarrow` destroys the old bytes.
        runs.makeNarrow(narrowSlice(size, roomHint, [&](char* at) { std::copy_n(from, size, at); }));
        return;
    }
    // Moved out so that the characters outlive the replacement of the runs' text. The spans stay,
    // and still fit because the length is unchanged.
    const QString wide = std::move(runs.wide_);
    runs.wide_ = QString();
    placeWide(runs, wide, roomHint);
}

NoteRuns NoteTextPacker::packed(QStringView text, qsizetype roomHint) {
    NoteRuns runs;
    if (text.size() > packedAtMost) runs.makeWide(text.toString());
    else if (!text.isEmpty()) placeWide(runs, text, roomHint);
    return runs;
}

NoteRuns NoteTextPacker::packed(QLatin1StringView text, qsizetype roomHint) {
    NoteRuns runs;
    const qsizetype size = text.size();
    // A long text is stored as UTF-16 here, and takes the one-byte form only if the runs are
    // squeezed later.
    if (size > packedAtMost) runs.makeWide(QString(text));
    else if (size > 0) runs.makeNarrow(narrowSlice(size, roomHint, [&](char* at) { std::copy_n(text.data(), size, at); }));
    return runs;
}

void NoteTextPacker::placeWide(NoteRuns& runs, QStringView text, qsizetype roomHint) {
    const qsizetype size = text.size();
    if (!QtPrivate::isLatin1(text)) {
        // The chunk's size is its whole room, so this compares what is left with the text and its
        // terminator. The rest of a chunk too full for this text is not used again.
        if (chunk_.size() - used_ < size + 1) {
            // At least this text, at most a full chunk: for 20 units a hint of 5 gives 21, and a
            // hint of 100000 gives 16384. `packedAtMost` keeps the lower bound below the upper, as
            // `clamp` requires.
            chunk_ = QString(std::clamp(roomHint, size + 1, chunkRoom), Qt::Uninitialized);
            used_ = 0;
        }
        const char16_t* from = text.utf16();
        runs.makeWide(packedSlice<QString, char16_t>(chunk_, used_, size, [&](char16_t* at) { std::copy_n(from, size, at); }));
        return;
    }
    const QChar* from = text.data();
    // Latin-1 text goes to the byte chunk, which has its own fill count, so both kinds can
    // alternate without starting new chunks.
    runs.makeNarrow(narrowSlice(size, roomHint, [&](char* at) {
        for (qsizetype k = 0; k < size; ++k) at[k] = char(from[k].unicode());
    }));
}

template <class Write>
QByteArray NoteTextPacker::narrowSlice(qsizetype size, qsizetype roomHint, Write write) {
    if (narrowChunk_.size() - narrowUsed_ < size + 1) {
        narrowChunk_ = QByteArray(std::clamp(roomHint, size + 1, chunkRoom), Qt::Uninitialized);
        narrowUsed_ = 0;
    }
    return packedSlice<QByteArray, char>(narrowChunk_, narrowUsed_, size, write);
}

}  // namespace quillory
