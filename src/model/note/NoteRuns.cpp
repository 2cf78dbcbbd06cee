#include "model/note/NoteRuns.h"

#include "model/Text.h"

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
    const Span& span = spans_->spans.at(i);
    return View{QStringView(text_).sliced(offset, span.length), span.style,
                span.link < 0 ? nullptr : &spans_->links.at(span.link)};
}

NoteRun NoteRuns::runAt(qsizetype i, qsizetype offset) const {
    if (!spans_) return NoteRun{text_, {}, std::nullopt};
    const Span& span = spans_->spans.at(i);
    // A run of all the text shares it.
    return NoteRun{span.length == 0 ? QString() : text_.mid(offset, span.length), span.style,
                   span.link < 0 ? std::nullopt : std::optional(spans_->links.at(span.link))};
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
    if (!spans_) {
        auto* made = new Spans;
        if (!text_.isEmpty()) made->spans.append(Span{{}, qint32(text_.size()), -1});
        spans_.reset(made);
    }
    return *spans_;
}

void NoteRuns::append(const NoteRun& run) {
    if (!spans_ && text_.isEmpty() && isPlain(run) && !run.text.isEmpty()) {
        text_ = run.text;
        return;
    }
    Spans& d = spans();
    qint32 link = -1;
    if (run.link) {
        if (d.links.isEmpty() || !(d.links.last() == *run.link)) d.links.append(*run.link);
        link = qint32(d.links.size() - 1);
    }
    d.spans.append(Span{run.style, qint32(run.text.size()), link});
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
    if (!d.spans.isEmpty()) {
        Span& last = d.spans.last();
        if (last.style == style && sameLink(last.link < 0 ? nullptr : &d.links.at(last.link), link)) {
            last.length += qint32(text.size());
            text_ += text;
            return;
        }
    }
    qint32 index = -1;
    if (link) {
        if (d.links.isEmpty() || !(d.links.last() == *link)) d.links.append(*link);
        index = qint32(d.links.size() - 1);
    }
    d.spans.append(Span{style, qint32(text.size()), index});
    text_ += text;
}

void NoteRuns::clear() {
    text_.clear();
    spans_.reset();
}

void NoteRuns::reserve(qsizetype characters, qsizetype runs) {
    text_.reserve(characters);
    if (spans_ || runs > 1) spans().spans.reserve(runs);
}

void NoteRuns::squeeze() {
    if (text_.capacity() > text_.size()) text_.squeeze();
    if (!spans_) return;
    const Spans& d = *std::as_const(spans_);
    const bool onePlainRun = d.spans.size() == 1 && d.spans.first().length > 0 && d.spans.first().link < 0 &&
                             d.spans.first().style.isEmpty();
    if (d.spans.isEmpty() || onePlainRun) {
        spans_.reset();
        return;
    }
    if (d.spans.capacity() > d.spans.size() || d.links.capacity() > d.links.size()) {
        Spans& mutableSpans = *spans_;
        mutableSpans.spans.squeeze();
        mutableSpans.links.squeeze();
    }
}

bool operator==(const NoteRuns& a, const NoteRuns& b) {
    if (a.size() != b.size()) return false;
    if (a.spans_ == b.spans_ && a.text_ == b.text_) return true;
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

}  // namespace quillory
