#include "model/note/NoteRuns.h"
#include "model/note/NoteDocument.h"
#include "model/note/NoteNormalizing.h"

#include "model/Text.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

namespace quillory {

namespace {

bool isPlain(const NoteRun& run) { return run.style.isEmpty() && !run.link; }

bool sameLink(const Url* a, const Url* b) { return a == b || (a && b && *a == *b); }

bool sameLink(const Url* a, const std::optional<Url>& b) { return b ? a && *a == *b : !a; }

}  // namespace

bool NoteRun::operator==(const NoteRun& other) const {
    return style == other.style && link == other.link && text::canonicallyEqual(text, other.text);
}

NoteRuns::NoteRuns(std::initializer_list<NoteRun> runs) : NoteRuns(QList<NoteRun>(runs)) {}

NoteRuns::NoteRuns(const QList<NoteRun>& runs) {
    if (runs.size() == 1 && isPlain(runs.first()) && !runs.first().text.isEmpty()) {
        text_ = runs.first().text;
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

NoteRuns::View NoteRuns::viewAt(qsizetype i, qsizetype offset) const {
    if (!spans_) return View{text_, {}, nullptr};
    const Span& span = spans_.at(i);
    return View{QStringView(text_).sliced(offset, span.length), span.style,
                span.link < 0 ? nullptr : &spans_.link(span.link)};
}

NoteRun NoteRuns::runAt(qsizetype i, qsizetype offset) const {
    if (!spans_) return NoteRun{text_, {}, std::nullopt};
    const Span& span = spans_.at(i);
    // A run of all the text shares it.
    return NoteRun{span.length == 0 ? QString() : text_.mid(offset, span.length), span.style,
                   span.link < 0 ? std::nullopt : std::optional(spans_.link(span.link))};
}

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
    return runAt(i, text_.size() - lengthAt(i));
}

NoteRuns::View NoteRuns::viewAt(qsizetype i) const {
    Q_ASSERT(i >= 0 && i < size());
    return viewAt(i, offsetOf(i));
}

NoteRuns::Spans& NoteRuns::spans() {
    if (!spans_ && !text_.isEmpty()) spans_.append(Span{{}, qint32(text_.size()), -1});
    return spans_;
}

void NoteRuns::append(const NoteRun& run) {
    if (!spans_ && text_.isEmpty() && isPlain(run) && !run.text.isEmpty()) {
        text_ = run.text;
        return;
    }
    Spans& d = spans();
    const qint32 link = run.link ? d.appendLink(*run.link) : -1;
    d.append(Span{run.style, qint32(run.text.size()), link});
    text_ += run.text;
}

void NoteRuns::append(const QList<NoteRun>& runs) {
    for (const NoteRun& run : runs) append(run);
}

void NoteRuns::append(const NoteRuns& runs) {
    if (isEmpty()) {
        *this = runs;
        return;
    }
    for (const View& run : runs.views()) append(run.run());
}

void NoteRuns::appendMerged(QStringView text, NoteInlineStyle style, const Url* link) {
    if (text.isEmpty()) return;
    if (!spans_ && style.isEmpty() && !link) {
        text_ += text;
        return;
    }
    Spans& d = spans();
    if (d.size() > 0) {
        const Span& last = d.at(d.size() - 1);
        if (last.style == style && sameLink(last.link < 0 ? nullptr : &d.link(last.link), link)) {
            d.last().length += qint32(text.size());
            text_ += text;
            return;
        }
    }
    const qint32 index = link ? d.appendLink(*link) : -1;
    d.append(Span{style, qint32(text.size()), index});
    text_ += text;
}

void NoteRuns::clear() {
    text_.clear();
    spans_ = Spans();
}

void NoteRuns::reserve(qsizetype characters, qsizetype runs) {
    text_.reserve(characters);
    if (spans_ || runs > 1) spans().reserve(runs);
}

void NoteRuns::squeeze() {
    // A shared text is left as it is: squeezing would copy it, and its other holders keep its
    // room anyway. A slice of a packed chunk is such a text.
    if (text_.capacity() > text_.size() && text_.isDetached()) text_.squeeze();
    if (!spans_) return;
    const bool onePlainRun = spans_.size() == 1 && spans_.at(0).length > 0 && spans_.at(0).link < 0 &&
                             spans_.at(0).style.isEmpty();
    if (spans_.size() == 0 || onePlainRun) {
        spans_ = Spans();
        return;
    }
    spans_.squeeze();
}

void NoteRuns::Spans::release(Header* d) {
    if (!d || d->ref.deref()) return;
    std::destroy_n(linksOf(d), d->linkCount);
    d->~Header();
    ::operator delete(d);
}

void NoteRuns::Spans::own(qsizetype spanRoom, qsizetype linkRoom) {
    if (d_ && d_->ref.loadRelaxed() == 1 && d_->spanRoom >= spanRoom && d_->linkRoom >= linkRoom) return;
    const qsizetype spans = size(), links = linkCount();
    spanRoom = std::max(spanRoom, spans);
    linkRoom = std::max(linkRoom, links);
    void* memory = ::operator new(sizeof(Header) + sizeof(Span) * size_t(spanRoom) + sizeof(Url) * size_t(linkRoom));
    auto* made = new (memory) Header;
    made->ref.storeRelaxed(1);
    made->spanRoom = qint32(spanRoom);
    made->linkRoom = qint32(linkRoom);
    if (d_) {
        std::uninitialized_copy_n(spansOf(d_), spans, spansOf(made));
        // Links are moved out of data no other value holds, copied out of shared data.
        if (d_->ref.loadRelaxed() == 1) std::uninitialized_move_n(linksOf(d_), links, linksOf(made));
        else std::uninitialized_copy_n(linksOf(d_), links, linksOf(made));
    }
    made->spanCount = qint32(spans);
    made->linkCount = qint32(links);
    release(std::exchange(d_, made));
}

NoteRuns::Span& NoteRuns::Spans::last() {
    own(0, 0);
    return spansOf(d_)[d_->spanCount - 1];
}

void NoteRuns::Spans::append(const Span& span) {
    const qsizetype count = size();
    own(d_ && count < d_->spanRoom ? count + 1 : std::max<qsizetype>(4, 2 * count), 0);
    new (spansOf(d_) + d_->spanCount++) Span(span);
}

qint32 NoteRuns::Spans::appendLink(const Url& link) {
    const qsizetype count = linkCount();
    if (count > 0 && linksOf(d_)[count - 1] == link) return qint32(count - 1);
    own(0, d_ && count < d_->linkRoom ? count + 1 : std::max<qsizetype>(2, 2 * count));
    new (linksOf(d_) + count) Url(link);
    return d_->linkCount++;
}

void NoteRuns::Spans::reserve(qsizetype spans) { own(spans, 0); }

void NoteRuns::Spans::squeeze() {
    if (!d_ || (d_->spanRoom == d_->spanCount && d_->linkRoom == d_->linkCount)) return;
    const Spans held = *this;  // shared for a moment, so that the data are copied into exact room
    own(size(), linkCount());
}

bool operator==(const NoteRuns& a, const NoteRuns& b) {
    if (a.size() != b.size()) return false;
    if (a.spans_.isSharedWith(b.spans_) && a.text_ == b.text_) return true;
    auto other = b.views().begin();
    for (const NoteRuns::View& run : a.views()) {
        const NoteRuns::View theirs = *other;
        ++other;
        if (run.style != theirs.style || !sameLink(run.link, theirs.link) || !text::canonicallyEqual(run.text, theirs.text))
            return false;
    }
    return true;
}

bool operator==(const NoteRuns& a, const QList<NoteRun>& b) {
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
    const QString& text = runs.text_;
    return !text.isEmpty() && text.size() <= packedAtMost && text.isDetached();
}

void NoteTextPacker::pack(NoteRuns& runs, qsizetype roomHint) {
    if (!packable(runs)) return;
    QString& text = runs.text_;
    const qsizetype size = text.size();
    if (chunk_.size() - used_ < size + 1) {
        chunk_ = QString(std::clamp(roomHint, size + 1, chunkRoom), Qt::Uninitialized);
        used_ = 0;
    }
    // Written through the chunk's own pointer: the chunk is shared by its slices, and writing
    // through QString would copy it. Each slice ends in a terminator, as a string's data does.
    QString::DataPointer& whole = chunk_.data_ptr();
    char16_t* at = whole.data() + used_;
    std::copy_n(reinterpret_cast<const char16_t*>(text.constData()), size, at);
    at[size] = u'\0';
    whole.d_ptr()->ref();
    text = QString(QString::DataPointer(whole.d_ptr(), at, size));
    used_ += size + 1;
}

}  // namespace quillory
