#include "model/WebUrl.h"
#include "model/note/NoteCharacters.h"
#include "model/note/NoteLinks.h"
#include "model/note/NoteMarkdown.h"
#include "model/note/NoteNormalizing.h"
#include "model/note/NoteUnitBuffer.h"

#include "model/Text.h"

#include <array>
#include <bit>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <map>
#include <vector>

// The inline reader. It follows the dialect's rules literally but never rescans: bracket,
// parenthesis and backtick partners and the next ">" are found once up front, link texts are
// read in the same pass (an explicit stack instead of recursion), emphasis keeps per-kind
// search floors, and styles over token ranges are applied through difference counts.
namespace quillory::NoteMarkdown {

namespace {

using notetext::Characters;

bool isEscapable(char16_t c) {
    return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E);
}

// The characters that start markup, one bit each, and a bit for their partners "]", "(" and
// ")"; a table, as the reader tests every character.
constexpr quint16 partnerBit = 0x100;
constexpr std::array<quint16, 128> markBits = [] {
    std::array<quint16, 128> bits{};
    quint16 bit = 1;
    for (const char c : {'\\', '`', '*', '_', '~', '=', '<', '['}) {
        bits[size_t(c)] = bit;
        bit = quint16(bit << 1);
    }
    for (const char c : {']', '(', ')'}) bits[size_t(c)] = partnerBit;
    return bits;
}();
constexpr quint16 backtickMark = markBits[size_t('`')], bracketMark = markBits[size_t('[')];

bool isSpecial(char16_t c) { return c < 128 && (markBits[c] & ~partnerBit) != 0; }

// Which markup characters a text holds, how many, and where.
struct Marks {
    quint16 present = 0;
    qsizetype count = 0;
    // Every unit a character of its own (`notetext::isSimple`): then `at` holds the positions
    // of the marks and their partners, in order, and the reader visits only those.
    bool simple = true;
    std::vector<qsizetype> at;
};

// The units that may matter to the mark scan: marks, partners, "\r", and from U+0300 on.
constexpr std::array<char16_t, 12> marksPartnersAndReturn{u'\\', u'`', u'*', u'_', u'~', u'=',
                                                          u'<',  u'[', u']', u'(', u')', u'\r'};

// Bit k set when unit k of the 16 from `units` may matter.
quint32 mayMatter16(const char16_t* units) {
#if defined(__SSE2__)
    const auto hitsOf = [](const char16_t* eight) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(eight));
        const __m128i belowJoining = _mm_cmpeq_epi16(_mm_subs_epu16(v, _mm_set1_epi16(0x2FF)), _mm_setzero_si128());
        __m128i hit = _mm_xor_si128(belowJoining, _mm_set1_epi16(-1));
        for (const char16_t c : marksPartnersAndReturn) hit = _mm_or_si128(hit, _mm_cmpeq_epi16(v, _mm_set1_epi16(short(c))));
        return hit;
    };
    return quint32(_mm_movemask_epi8(_mm_packs_epi16(hitsOf(units), hitsOf(units + 8))));
#else
    quint32 hits = 0;
    for (int k = 0; k < 16; ++k) {
        const char16_t u = units[k];
        const bool matters = u >= 0x300 || std::find(marksPartnersAndReturn.begin(), marksPartnersAndReturn.end(), u) !=
                                               marksPartnersAndReturn.end();
        hits |= quint32(matters) << k;
    }
    return hits;
#endif
}

void findMarks(QStringView text, Marks& marks) {
    marks.present = 0;
    marks.count = 0;
    marks.simple = true;
    marks.at.clear();
    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype size = text.size();
    auto take = [&](qsizetype i) {
        const char16_t u = units[i];
        if (u >= 128) {
            if (u >= 0x300) marks.simple = false;
            return;
        }
        const quint16 bit = markBits[u];
        if (!bit) {
            if (u == u'\r' && i + 1 < size && units[i + 1] == u'\n') marks.simple = false;
            return;
        }
        marks.present |= bit;
        marks.count += bit != partnerBit;
        marks.at.push_back(i);
    };
    // Plain prose is tested 16 units at a time; only the units that may matter are looked at
    // one by one.
    constexpr qsizetype stretch = 16;
    qsizetype i = 0;
    for (; i + stretch <= size; i += stretch)
        for (quint32 hits = mayMatter16(units + i); hits; hits &= hits - 1) take(i + std::countr_zero(hits));
    for (; i < size; ++i) take(i);
    if (!marks.simple) marks.at.clear();
}

struct StyleTag {
    QStringView name;
    NoteInlineStyle style;
};
constexpr std::array<StyleTag, 9> styleTags{{
    {u"strong", NoteInlineStyle::bold},
    {u"b", NoteInlineStyle::bold},
    {u"em", NoteInlineStyle::italic},
    {u"i", NoteInlineStyle::italic},
    {u"strike", NoteInlineStyle::strikethrough},
    {u"del", NoteInlineStyle::strikethrough},
    {u"s", NoteInlineStyle::strikethrough},
    {u"u", NoteInlineStyle::underline},
    {u"mark", NoteInlineStyle::highlight},
}};
constexpr std::array<QStringView, 3> lineBreakTags{u"<br>", u"<br/>", u"<br />"};

// The styles that delimiters and tags apply, as counter slots.
constexpr std::array<NoteInlineStyle, 5> rangeStyles{NoteInlineStyle::bold, NoteInlineStyle::italic,
                                                     NoteInlineStyle::underline, NoteInlineStyle::strikethrough,
                                                     NoteInlineStyle::highlight};
int rangeSlot(NoteInlineStyle style) {
    for (size_t i = 0; i < rangeStyles.size(); ++i)
        if (rangeStyles[i] == style) return int(i);
    return -1;
}

struct Delimiter {
    char16_t character = 0;
    int count = 0;
    int originalCount = 0;
    bool canOpen = false;
    bool canClose = false;
};

// A stretch of the reader's text store: every text the reader produces is appended to one
// string, so that no token or run holds a string of its own.
struct Piece {
    qsizetype from = 0, length = 0;
};

struct Token {
    enum class Kind { text, code, delimiter, runs, tagOpen, tagClose };
    Kind kind = Kind::text;
    Piece text;  // literal text, code content or the tag's raw text
    Delimiter delimiter;
    int child = -1;         // runs: the output node of a link's text or of an autolink
    NoteInlineStyle style;  // of a tag
};

// Output of one token list: runs, and links whose runs are emitted from their own node, so
// that nested links cost nothing per level.
struct OutputItem {
    Piece text;
    NoteInlineStyle style;  // of the run, or added to every run of the child
    int child = -1;
};
// A node's items stand together in the reader's item list.
struct OutputNode {
    size_t first = 0, count = 0;
    std::optional<Url> link;
};

// The working lists of the resolver, kept from one block to the next.
struct ResolverLists {
    std::vector<std::array<int, rangeStyles.size()>> counts;
    std::vector<bool> paired;
    std::vector<size_t> delimiterTokens;
    std::vector<int> prev, next;
    std::array<std::vector<size_t>, rangeStyles.size()> openTags;
};

// Resolves emphasis and style tags over one token list into runs.
class Resolver {
public:
    Resolver(std::vector<Token>& tokens, NoteUnitBuffer& store, ResolverLists& lists)
        : tokens_(tokens), store_(store), lists_(lists), counts_(lists.counts), paired_(lists.paired) {}

    // Appends the runs to `items`.
    void appendItems(std::vector<OutputItem>& items) {
        resolveEmphasis();
        resolveTags();
        produceItems(items);
    }

private:
    void addStyle(size_t openerToken, size_t closerToken, NoteInlineStyle style) {
        if (closerToken <= openerToken + 1) return;
        // Most token lists get no style at all: their counts are never made.
        if (!styled_) {
            counts_.assign(tokens_.size() + 1, {});
            styled_ = true;
        }
        const int slot = rangeSlot(style);
        ++counts_[openerToken + 1][size_t(slot)];
        --counts_[closerToken][size_t(slot)];
    }

    static int floorKey(const Delimiter& d) {
        switch (d.character) {
        case u'~': return 12;
        case u'=': return 13;
        default: return (d.character == u'*' ? 0 : 6) + (d.canOpen ? 3 : 0) + d.originalCount % 3;
        }
    }

    static bool canPair(const Delimiter& opener, const Delimiter& closer) {
        if (opener.character != closer.character || !opener.canOpen || opener.count < 1) return false;
        if (closer.character == u'~' || closer.character == u'=') return opener.count == 2 && closer.count == 2;
        const bool ruleOfThree = (opener.canClose || closer.canOpen) &&
                                 (opener.originalCount + closer.originalCount) % 3 == 0 &&
                                 !(opener.originalCount % 3 == 0 && closer.originalCount % 3 == 0);
        return !ruleOfThree;
    }

    void resolveEmphasis() {
        std::vector<size_t>& token = lists_.delimiterTokens;  // token index of each delimiter node
        token.clear();
        for (size_t t = 0; t < tokens_.size(); ++t)
            if (tokens_[t].kind == Token::Kind::delimiter) token.push_back(t);
        const int n = int(token.size());
        std::vector<int>& prev = lists_.prev;
        std::vector<int>& next = lists_.next;
        prev.resize(token.size());
        next.resize(token.size());
        for (int k = 0; k < n; ++k) {
            prev[size_t(k)] = k - 1;
            next[size_t(k)] = k + 1 < n ? k + 1 : -1;
        }
        auto unlink = [&](int k) {
            if (prev[size_t(k)] >= 0) next[size_t(prev[size_t(k)])] = next[size_t(k)];
            if (next[size_t(k)] >= 0) prev[size_t(next[size_t(k)])] = prev[size_t(k)];
        };
        auto delimiter = [&](int k) -> Delimiter& { return tokens_[token[size_t(k)]].delimiter; };
        // Openers below a failed closer's token never pair with a later closer of the same kind:
        // their eligibility only depends on what the kind fixes and on counts that only shrink.
        std::array<size_t, 14> floor{};

        int p = n > 0 ? 0 : -1;
        while (p >= 0) {
            Delimiter& closer = delimiter(p);
            if (!closer.canClose || closer.count == 0) {
                p = next[size_t(p)];
                continue;
            }
            const int key = floorKey(closer);
            int opener = -1;
            for (int q = prev[size_t(p)]; q >= 0 && token[size_t(q)] >= floor[size_t(key)]; q = prev[size_t(q)]) {
                if (canPair(delimiter(q), closer)) {
                    opener = q;
                    break;
                }
            }
            if (opener < 0) {
                floor[size_t(key)] = token[size_t(p)];
                const int following = next[size_t(p)];
                if (!closer.canOpen) unlink(p);
                p = following;
                continue;
            }
            Delimiter& open = delimiter(opener);
            int used = 2;
            NoteInlineStyle style;
            if (closer.character == u'~') {
                style = NoteInlineStyle::strikethrough;
            } else if (closer.character == u'=') {
                style = NoteInlineStyle::highlight;
            } else {
                used = open.count >= 2 && closer.count >= 2 ? 2 : 1;
                style = used == 2 ? NoteInlineStyle::bold : NoteInlineStyle::italic;
            }
            addStyle(token[size_t(opener)], token[size_t(p)], style);
            open.count -= used;
            closer.count -= used;
            next[size_t(opener)] = p;  // the delimiters between leave the list
            prev[size_t(p)] = opener;
            if (open.count == 0) unlink(opener);
            if (closer.count == 0) {
                const int following = next[size_t(p)];
                unlink(p);
                p = following;
            }
        }
    }

    void resolveTags() {
        auto& open = lists_.openTags;
        bool tags = false;  // `paired_` is made for the first tag, as few texts hold one
        for (size_t t = 0; t < tokens_.size(); ++t) {
            const Token& token = tokens_[t];
            if (token.kind != Token::Kind::tagOpen && token.kind != Token::Kind::tagClose) continue;
            if (!std::exchange(tags, true)) {
                for (auto& stack : open) stack.clear();
                paired_.assign(tokens_.size(), false);
            }
            auto& stack = open[size_t(rangeSlot(token.style))];
            if (token.kind == Token::Kind::tagOpen) {
                stack.push_back(t);
            } else if (!stack.empty()) {
                const size_t opener = stack.back();
                stack.pop_back();
                paired_[opener] = paired_[t] = true;
                addStyle(opener, t, token.style);
            }
        }
    }

    void produceItems(std::vector<OutputItem>& result) {
        auto add = [&result](Piece text, NoteInlineStyle style) { result.push_back(OutputItem{text, style, -1}); };
        std::array<int, rangeStyles.size()> active{};
        for (size_t t = 0; t < tokens_.size(); ++t) {
            NoteInlineStyle style;
            for (size_t s = 0; styled_ && s < rangeStyles.size(); ++s) {
                active[s] += counts_[t][s];
                if (active[s] > 0) style |= rangeStyles[s];
            }
            Token& token = tokens_[t];
            switch (token.kind) {
            case Token::Kind::text:
                add(token.text, style);
                break;
            case Token::Kind::code:
                add(token.text, style | NoteInlineStyle::code);
                break;
            case Token::Kind::delimiter:
                if (token.delimiter.count > 0) {
                    add(Piece{store_.size(), token.delimiter.count}, style);
                    store_.append(token.delimiter.count, token.delimiter.character);
                }
                break;
            case Token::Kind::runs:
                result.push_back(OutputItem{{}, style, token.child});
                break;
            case Token::Kind::tagOpen:
            case Token::Kind::tagClose:
                if (!paired_[t]) add(token.text, style);
                break;
            }
        }
    }

    std::vector<Token>& tokens_;
    NoteUnitBuffer& store_;
    ResolverLists& lists_;
    std::vector<std::array<int, rangeStyles.size()>>& counts_;
    std::vector<bool>& paired_;
    bool styled_ = false;  // whether `counts_` is made
};

// The starts of the backtick runs of a text by run length, each list in order. Short runs,
// as code spans have, are kept in lists by length that outlive a block with their room; only
// the lists used are emptied for the next.
class BacktickRuns {
public:
    void add(qsizetype length, qsizetype start) {
        std::vector<qsizetype>& starts = length < shortest ? byLength_[size_t(length)] : longer_[length];
        if (starts.empty() && length < shortest) used_.push_back(length);
        starts.push_back(start);
    }
    const std::vector<qsizetype>* find(qsizetype length) const {
        if (length < shortest) return byLength_[size_t(length)].empty() ? nullptr : &byLength_[size_t(length)];
        const auto found = longer_.find(length);
        return found == longer_.end() ? nullptr : &found->second;
    }
    void clear() {
        for (const qsizetype length : used_) byLength_[size_t(length)].clear();
        used_.clear();
        longer_.clear();
    }

private:
    static constexpr qsizetype shortest = 16;  // runs this long and longer are rare
    std::array<std::vector<qsizetype>, shortest> byLength_;
    std::vector<qsizetype> used_;
    std::map<qsizetype, std::vector<qsizetype>> longer_;
};

// The address a link's destination holds: the writer puts a backslash before a parenthesis
// that would not pair, writes a backtick as "%60" (it could pair with a code span's), and an
// address's own "%60" as "%\60", which no address holds ("%" takes two hex digits).
QString linkAddress(QStringView destination) {
    QString address;
    address.reserve(destination.size());
    for (qsizetype k = 0; k < destination.size(); ++k) {
        const QStringView rest = destination.sliced(k);
        if (rest.startsWith(u"\\(") || rest.startsWith(u"\\)")) {
            address += rest[1];
            ++k;
        } else if (rest.startsWith(u"%\\60")) {
            address += u"%60";
            k += 3;
        } else if (rest.startsWith(u"%60")) {
            address += u'`';
            k += 2;
        } else {
            address += rest[0];
        }
    }
    return address;
}

// One reader per thread is kept with its working lists, so that reading a block allocates
// next to nothing: a note is read block by block, thousands of them.
class InlineReader {
public:
    // The marks of the text to read next: `findMarks` fills them, then `read`.
    Marks& marks() { return marks_; }

    // Reads the text and hands the runs in order to the sink: `sink.reserve(runs, characters)`
    // once, then `sink.add(text, style, link)` for each, the text valid until the next read,
    // then `sink.finish()`.
    template <typename Sink>
    void read(QStringView text, Sink& sink) {
        chars_ = Characters(text, marks_.simple);
        n_ = chars_.size();
        store_.reset(text.size());
        frames_.clear();
        items_.clear();
        nodes_.clear();
        backtickRuns_.clear();
        prepare();
        frames_.push_back(Frame{0, n_, 0, takeTokens(), 0, std::nullopt, {}});
        // A mark gives at most one token, and the text before it one more; a text of marks only
        // grows its list as it goes rather than holding room for twice its length.
        frames_.back().tokens.reserve(size_t(std::min(2 * marks_.count + 1, n_ / 4 + 4)));
        for (;;) {
            Frame& frame = frames_.back();
            if (frame.i < frame.end) {
                step(frames_.size() - 1);
                continue;
            }
            flush(frame);
            const size_t first = items_.size();
            Resolver(frame.tokens, store_, resolverLists_).appendItems(items_);
            showAddressIfBlank(frames_.size() - 1, first);
            const int node = pushNode(first, items_.size() - first, std::move(frame.link));
            spareTokens_.push_back(std::move(frame.tokens));
            frames_.pop_back();
            if (frames_.empty()) {
                flatten(node, sink);
                releaseIfLarge(text.size());
                return;
            }
            Token token;
            token.kind = Token::Kind::runs;
            token.child = node;
            frames_.back().tokens.push_back(std::move(token));
            frames_.back().bufferFrom = store_.size();
        }
    }

private:
    struct Frame {
        qsizetype begin, end, i;
        std::vector<Token> tokens;
        qsizetype bufferFrom;  // the frame's pending text is the store from here on
        std::optional<Url> link;
        QString address;  // of a link, as written
    };

    // A link whose text reads as nothing but white space would be no link once normalised,
    // and its address would be lost: it shows its address instead, as an autolink does.
    void showAddressIfBlank(size_t frameIndex, size_t first) {
        Frame& frame = frames_[frameIndex];
        if (!frame.link) return;
        QString text;
        for (size_t k = first; k < items_.size(); ++k) {
            if (items_[k].child >= 0) return;  // an autolink's address
            const QStringView piece = stored(items_[k].text);
            // A unit below U+0300 that is no white space is a character of its own.
            if (std::any_of(piece.begin(), piece.end(), [](QChar c) {
                    return c.unicode() < 0x300 && !notetext::isWhiteSpace(char32_t(c.unicode()));
                }))
                return;
            text += piece;
        }
        if (notetext::leadingWhiteSpace(text) < text.size()) return;
        items_.resize(first);
        // An address ending in a prepended sign would take in what follows it, the end of a
        // link's text included: such a link stays the text it was written as.
        const bool joins = notetext::joinsMarkAfter(frame.address);
        const QStringView shown = joins ? chars_.slice(frame.begin - 1, frames_[frameIndex - 1].i) : QStringView(frame.address);
        items_.push_back(OutputItem{Piece{store_.size(), shown.size()}, {}, -1});
        store_ += shown;
        if (joins) frame.link.reset();
    }

    std::vector<Token> takeTokens() {
        if (spareTokens_.empty()) return {};
        std::vector<Token> tokens = std::move(spareTokens_.back());
        spareTokens_.pop_back();
        tokens.clear();
        return tokens;
    }

    // A block far longer than prose has would leave its room held for good: let it go.
    void releaseIfLarge(qsizetype length) {
        if (length < 64 * 1024) return;
        *this = InlineReader();
    }

    QStringView stored(Piece piece) const { return store_.view(piece.from, piece.length); }

    Q_ALWAYS_INLINE char16_t unit(qsizetype i) const { return chars_.unit(i); }

    // Emits the runs of the node tree in order. An outer link replaces every link inside it.
    template <typename Sink>
    void flatten(int root, Sink& sink) {
        const qsizetype leaves =
            std::count_if(items_.begin(), items_.end(), [](const OutputItem& item) { return item.child < 0; });
        sink.reserve(leaves, store_.size());
        std::vector<Visit>& stack = visits_;
        stack.assign(1, Visit{root, 0, {}, nullptr});
        while (!stack.empty()) {
            Visit& visit = stack.back();
            const OutputNode& node = nodes_[size_t(visit.node)];
            if (visit.next == node.count) {
                stack.pop_back();
                continue;
            }
            const OutputItem& item = items_[node.first + visit.next++];
            if (item.child >= 0) {
                const std::optional<Url>* link = visit.link ? visit.link : &nodes_[size_t(item.child)].link;
                stack.push_back({item.child, 0, visit.style | item.style, *link ? link : nullptr});
                continue;
            }
            sink.add(stored(item.text), item.style | visit.style, visit.link ? &**visit.link : nullptr);
        }
        sink.finish();  // while the texts and links handed out are still held
    }

    // The first position from k on that may hold a mark or a partner: the next known one in
    // simple text, else k itself. The cursor only moves forward.
    qsizetype candidate(size_t& cursor, qsizetype k) const {
        if (!marks_.simple) return k;
        while (cursor < marks_.at.size() && marks_.at[cursor] < k) ++cursor;
        return cursor < marks_.at.size() ? marks_.at[cursor] : n_;
    }

    // The first mark from k on, or end.
    qsizetype nextMark(qsizetype k, qsizetype end) const {
        if (marks_.simple) {
            auto at = std::lower_bound(marks_.at.begin(), marks_.at.end(), k);
            while (at != marks_.at.end() && *at < end && !isSpecial(unit(*at))) ++at;
            return at == marks_.at.end() ? end : std::min(*at, end);
        }
        while (k < end && !isSpecial(unit(k))) ++k;
        return k;
    }

    void prepare() {
        // Partners are needed only by the marks that the text holds.
        const bool links = marks_.present & bracketMark;
        if (!links && !(marks_.present & backtickMark)) return;
        if (links) {
            bracketMatch_.assign(size_t(n_) + 1, -1);
            parenMatch_.assign(size_t(n_) + 1, -1);
        }
        std::vector<int>& brackets = brackets_;
        std::vector<int>& parens = parens_;
        brackets.clear();
        parens.clear();
        size_t cursor = 0;
        for (qsizetype i = candidate(cursor, 0); i < n_; i = candidate(cursor, i + 1)) {
            const char16_t c = unit(i);
            if (c == u'\\' && i + 1 < n_ && (unit(i + 1) == u'(' || unit(i + 1) == u')')) {
                ++i;  // an escaped parenthesis pairs with nothing
            } else if (c == u'(') {
                parens.push_back(int(i));
            } else if (c == u')' && !parens.empty()) {
                if (links) parenMatch_[size_t(parens.back())] = int(i);
                parens.pop_back();
            } else if (c == u'`') {
                qsizetype end = i;
                while (end < n_ && unit(end) == u'`') ++end;
                backtickRuns_.add(end - i, i);
                i = end - 1;
            }
        }
        if (!links) return;
        // Brackets inside code spans do not count: a linked code run holding a lone "[" or "]"
        // must read back as written, and no escape exists inside a code span.
        cursor = 0;
        for (qsizetype i = candidate(cursor, 0); i < n_; i = candidate(cursor, i + 1)) {
            switch (unit(i)) {
            case u'\\':
                ++i;
                break;
            case u'`': {
                const qsizetype n = runLength(i, n_, u'`');
                const qsizetype closer = closingBacktickRun(i, n, n_);
                i = (closer >= 0 ? closer + n : i + n) - 1;
                break;
            }
            case u'[':
                brackets.push_back(int(i));
                break;
            case u']':
                if (!brackets.empty()) {
                    bracketMatch_[size_t(brackets.back())] = int(i);
                    brackets.pop_back();
                }
                break;
            default:
                break;
            }
        }
    }

    // Start of the first run of exactly n backticks after the run of n at i, before end; or -1.
    qsizetype closingBacktickRun(qsizetype i, qsizetype n, qsizetype end) const {
        const std::vector<qsizetype>* starts = backtickRuns_.find(n);
        if (!starts) return -1;
        const auto closer = std::lower_bound(starts->begin(), starts->end(), i + n);
        if (closer == starts->end() || *closer + n > end) return -1;
        return *closer;
    }

    int pushNode(size_t first, size_t count, std::optional<Url> link) {
        nodes_.push_back(OutputNode{first, count, std::move(link)});
        return int(nodes_.size()) - 1;
    }

    void flush(Frame& frame) {
        if (store_.size() == frame.bufferFrom) return;
        Token token;
        token.kind = Token::Kind::text;
        token.text = Piece{frame.bufferFrom, store_.size() - frame.bufferFrom};
        frame.bufferFrom = store_.size();
        frame.tokens.push_back(std::move(token));
    }

    // Appends the token after the pending text; `text` is stored as the token's text.
    void push(Frame& frame, Token token, QStringView text = {}) {
        flush(frame);
        token.text = Piece{store_.size(), text.size()};
        store_ += text;
        frame.bufferFrom = store_.size();
        frame.tokens.push_back(std::move(token));
    }

    // Whether the exact ASCII text stands at character i, one character per unit.
    bool matchesAt(qsizetype i, qsizetype end, QStringView ascii) const {
        if (i + ascii.size() > end) return false;
        for (qsizetype k = 0; k < ascii.size(); ++k)
            if (unit(i + k) != ascii[k].unicode()) return false;
        return true;
    }

    qsizetype runLength(qsizetype i, qsizetype end, char16_t c) const {
        qsizetype k = i;
        while (k < end && unit(k) == c) ++k;
        return k - i;
    }

    void step(size_t frameIndex) {
        Frame& f = frames_[frameIndex];
        const qsizetype i = f.i;
        const char16_t c = unit(i);
        if (!isSpecial(c)) {
            const qsizetype k = nextMark(i + 1, f.end);
            store_ += chars_.slice(i, k);
            f.i = k;
            return;
        }
        switch (c) {
        case u'\\':
            // The escaped mark may carry combining marks: the writer escapes line starts by
            // their first unit.
            if (i + 1 < f.end && isEscapable(chars_.at(i + 1).front().unicode())) {
                store_ += chars_.at(i + 1);
                f.i = i + 2;
            } else {
                store_ += u'\\';
                f.i = i + 1;
            }
            return;
        case u'`':
            codeSpan(f);
            return;
        case u'*':
        case u'_':
        case u'~':
        case u'=':
            delimiterRun(f, c);
            return;
        case u'<':
            angle(f);
            return;
        case u'[':
            if (!link(frameIndex)) {
                store_ += u'[';
                f.i = i + 1;
            }
            return;
        default:
            return;
        }
    }

    void codeSpan(Frame& f) {
        const qsizetype i = f.i;
        const qsizetype n = runLength(i, f.end, u'`');
        const qsizetype closer = closingBacktickRun(i, n, f.end);
        if (closer < 0) {
            store_.append(n, u'`');
            f.i = i + n;
            return;
        }
        QStringView content = chars_.slice(i + n, closer);
        const qsizetype contentLength = closer - i - n;
        // The spaces are looked for as units: a space can end a character (after a prepended
        // sign, as the writer pads such an edge) or begin one (before a combining mark).
        if (contentLength >= 2 && content.front() == u' ' && content.back() == u' ' &&
            std::any_of(content.begin(), content.end(), [](QChar ch) { return ch != u' '; }))
            content = content.sliced(1, content.size() - 2);
        Token token;
        token.kind = Token::Kind::code;
        push(f, std::move(token), content);
        f.i = closer + n;
    }

    void delimiterRun(Frame& f, char16_t c) {
        const qsizetype i = f.i;
        const qsizetype n = runLength(i, f.end, c);
        if ((c == u'~' || c == u'=') && n != 2) {
            store_.append(n, c);
            f.i = i + n;
            return;
        }
        // No neighbour counts as white space.
        const bool hasBefore = i > f.begin, hasAfter = i + n < f.end;
        const char32_t before = hasBefore ? chars_.scalar(i - 1) : U' ';
        const char32_t after = hasAfter ? chars_.scalar(i + n) : U' ';
        const bool beforeSpace = notetext::isWhiteSpace(before), afterSpace = notetext::isWhiteSpace(after);
        const bool beforePunct = notetext::isPunctuationFast(before), afterPunct = notetext::isPunctuationFast(after);
        const bool left = !afterSpace && (!afterPunct || beforeSpace || beforePunct);
        const bool right = !beforeSpace && (!beforePunct || afterSpace || afterPunct);
        Token token;
        token.kind = Token::Kind::delimiter;
        token.delimiter.character = c;
        token.delimiter.count = token.delimiter.originalCount = int(n);
        if (c == u'_') {
            token.delimiter.canOpen = left && (!right || beforePunct);
            token.delimiter.canClose = right && (!left || afterPunct);
        } else {
            token.delimiter.canOpen = left;
            token.delimiter.canClose = right;
        }
        push(f, std::move(token));
        f.i = i + n;
    }

    void angle(Frame& f) {
        const qsizetype i = f.i;
        for (const QStringView tag : lineBreakTags) {
            if (matchesAt(i, f.end, tag)) {
                store_ += char16_t(0x2028);
                f.i = i + tag.size();
                return;
            }
        }
        for (const StyleTag& tag : styleTags) {
            for (const bool closing : {false, true}) {
                const qsizetype nameAt = i + (closing ? 2 : 1);
                if (closing && !matchesAt(i, f.end, u"</")) continue;
                if (!matchesAt(nameAt, f.end, tag.name) || !matchesAt(nameAt + tag.name.size(), f.end, u">"))
                    continue;
                const qsizetype end = nameAt + tag.name.size() + 1;
                Token token;
                token.kind = closing ? Token::Kind::tagClose : Token::Kind::tagOpen;
                token.style = tag.style;
                push(f, std::move(token), chars_.slice(i, end));
                f.i = end;
                return;
            }
        }
        // Autolink: up to the first ">". A "<" inside is refused: no valid address holds one,
        // and stopping there keeps every character scanned here once.
        qsizetype close = i + 1;
        while (close < f.end && unit(close) != u'>' && unit(close) != u'<' && !notetext::isWhiteSpace(chars_.scalar(close)))
            ++close;
        if (close < f.end && close > i + 1 && unit(close) == u'>') {
            const QStringView address = chars_.slice(i + 1, close);
            if (const auto url = Url::parse(address.toString()); url && isWebURL(*url)) {
                flush(f);
                Token token;
                token.kind = Token::Kind::runs;
                items_.push_back(OutputItem{Piece{store_.size(), address.size()}, {}, -1});
                token.child = pushNode(items_.size() - 1, 1, url);
                store_ += address;
                f.bufferFrom = store_.size();  // the address is the node's, not pending text
                push(f, std::move(token));
                f.i = close + 1;
                return;
            }
        }
        store_ += u'<';
        f.i = i + 1;
    }

    bool link(size_t frameIndex) {
        Frame& f = frames_[frameIndex];
        // A run holds one link: a link or linked image inside a link's text (a badge) stays
        // literal text, so its address is kept rather than replaced by the outer one.
        if (f.link) return false;
        const qsizetype i = f.i;
        const qsizetype close = bracketMatch_[size_t(i)];
        if (close < 0 || close >= f.end || close + 1 >= f.end || unit(close + 1) != u'(') return false;
        const qsizetype end = parenMatch_[size_t(close) + 1];
        if (end < 0 || end >= f.end) return false;
        QStringView destination = notetext::trimmedSpacesAndTabs(chars_.slice(close + 2, end));
        for (qsizetype k = 0; k < destination.size(); ++k) {
            if (notetext::isWhiteSpace(char32_t(destination[k].unicode()))) {
                // A note's link holds an address and nothing else: words after it (a title,
                // or an address with spaces in it) would be lost, so such a link stays text.
                for (qsizetype rest = k + 1; rest < destination.size(); ++rest)
                    if (!notetext::isWhiteSpace(char32_t(destination[rest].unicode()))) return false;
                destination = destination.first(k);
                break;
            }
        }
        if (destination.startsWith(u'<') && destination.endsWith(u'>'))
            destination = destination.sliced(1, destination.size() - 2);
        QString address = destination.contains(u'\\') || destination.contains(u'%') ? linkAddress(destination)
                                                                                   : destination.toString();
        const auto url = Url::parse(address);
        if (!url || !(isWebURL(*url) || isNoteLinkURL(*url))) return false;
        flush(f);
        f.i = end + 1;
        frames_.push_back(Frame{i + 1, close, i + 1, takeTokens(), store_.size(), url, std::move(address)});  // invalidates f
        return true;
    }

    Characters chars_{QStringView()};
    qsizetype n_ = 0;
    Marks marks_;
    NoteUnitBuffer store_;
    std::vector<int> bracketMatch_, parenMatch_, brackets_, parens_;
    BacktickRuns backtickRuns_;
    std::vector<Frame> frames_;
    std::vector<std::vector<Token>> spareTokens_;
    std::vector<OutputItem> items_;
    std::vector<OutputNode> nodes_;
    struct Visit {
        int node;
        size_t next;
        NoteInlineStyle style;
        const std::optional<Url>* link;
    };
    std::vector<Visit> visits_;  // the node walk of `flatten`
    ResolverLists resolverLists_;
};

InlineReader& threadReader() {
    thread_local InlineReader reader;
    return reader;
}

std::vector<NoteRuns::Piece>& splitPieces() {
    thread_local std::vector<NoteRuns::Piece> pieces;
    return pieces;
}

}  // namespace

QList<NoteRun> parseInline(QStringView text) {
    InlineReader& reader = threadReader();
    findMarks(text, reader.marks());
    // Most blocks of prose hold no mark at all: their text is their one run.
    if (reader.marks().count == 0) {
        if (text.isEmpty()) return {};
        return {NoteRun{text.toString(), {}, {}}};
    }
    struct Sink {
        QList<NoteRun> runs;
        void reserve(qsizetype count, qsizetype) { runs.reserve(count); }
        void add(QStringView text, NoteInlineStyle style, const Url* link) {
            runs.append(NoteRun{text.toString(), style, link ? std::optional(*link) : std::nullopt});
        }
        void finish() {}
    } sink;
    reader.read(text, sink);
    return std::move(sink.runs);
}

namespace {

// `whole`, when given, is the text as a string of its own: a text without marks shares it.
NoteRuns readSplitAndMerged(QStringView text, const QString* whole) {
    InlineReader& reader = threadReader();
    findMarks(text, reader.marks());
    if (reader.marks().count == 0) return NoteRuns(whole ? *whole : text.toString());
    // The pieces are gathered first and the runs built once with exactly their room: grown
    // span by span and link by link, then trimmed when packed, a block was allocated several
    // times over.
    struct Sink {
        NoteRuns runs;
        std::vector<NoteRuns::Piece>& pieces;
        qsizetype count = 0;
        // A run splits into at most three pieces.
        void reserve(qsizetype runs, qsizetype) {
            if (qsizetype(pieces.size()) < 3 * runs) pieces.resize(size_t(3 * runs));
        }
        void add(QStringView text, NoteInlineStyle style, const Url* link) {
            splitAndMergedPieces(text, style, link, [this](QStringView piece, NoteInlineStyle pieceStyle, const Url* pieceLink) {
                if (!piece.isEmpty()) pieces[size_t(count++)] = NoteRuns::Piece{piece, pieceStyle, pieceLink};
            });
        }
        void finish() {
            runs.assignMerged(pieces.data(), count);
            // A block far longer than prose has would leave its room held for good.
            if (pieces.size() > 16 * 1024) pieces = std::vector<NoteRuns::Piece>();
        }
    } sink{{}, splitPieces()};
    reader.read(text, sink);
    return std::move(sink.runs);
}

}  // namespace

NoteRuns parseInlineSplitAndMerged(const QString& text) { return readSplitAndMerged(text, &text); }

NoteRuns parseInlineSplitAndMerged(QStringView text) { return readSplitAndMerged(text, nullptr); }

}  // namespace quillory::NoteMarkdown
