// Typed Markdown: block prefixes ended by a space, "[[", backticks, emphasis marks, the link form
// ended by ")", "/" and the two shortcuts ended by Return. Each conversion is one own edit, so
// one Undo brings the typed marks back.
#include "model/WebUrl.h"
#include "model/note/NoteLinks.h"
#include "notes/editor/NoteAttachment.h"
#include "notes/editor/NoteEditorController.h"
#include "notes/editor/NoteMedia.h"
#include "notes/editor/NoteTextBridge.h"
#include "notes/editor/NoteTextView.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

namespace quillory {

namespace {

constexpr QChar backtick = u'`';

// Compiled once; \w and \s cover every script.
QRegularExpression expression(const char* pattern) {
    QRegularExpression compiled(QString::fromUtf8(pattern), QRegularExpression::UseUnicodePropertiesOption);
    compiled.optimize();
    return compiled;
}

// One emphasis form. The pattern is matched against the paragraph's text up to the caret, so its
// closing mark is the one just typed, and its first capture is the text that stays. The key is the
// boolean character property set on that text.
struct EmphasisRule {
    QRegularExpression expression;
    int key;
};

// The patterns keep half-typed bold from turning italic. On the way to "**a**" the text passes
// through "**a*", which the italic pattern refuses because its opening star may not touch another
// star, so bold still matches one character later. The single marks also may not follow a word
// character, which leaves "snake_case_" and "2*3*" as typed.
const QList<EmphasisRule>& noteEmphasisRules() {
    static const QList<EmphasisRule> rules{
        {expression(R"((?<!\*)\*\*(?=[^\s*])([^*]+?)(?<=[^\s*])\*\*$)"), NoteTextKey::bold},
        {expression(R"((?<!~)~~(?=[^\s~])([^~]+?)(?<=[^\s~])~~$)"), NoteTextKey::strike},
        {expression(R"((?<!=)==(?=[^\s=])([^=]+?)(?<=[^\s=])==$)"), NoteTextKey::highlight},
        {expression(R"((?<![*\w])\*(?=[^\s*])([^*]+?)(?<=[^\s*])\*$)"), NoteTextKey::italic},
        {expression(R"((?<![_\w])_(?=[^\s_])([^_]+?)(?<=[^\s_])_$)"), NoteTextKey::italic},
    };
    return rules;
}

// Capture 1 is the visible words and capture 2 the address. An address holding a space, a
// parenthesis or an angle bracket does not match, so such text stays as typed.
const QRegularExpression& noteLinkShortcutExpression() {
    static const QRegularExpression link = expression(R"(\[([^\[\]\n]+)\]\(<?([^\s()<>]+)>?\)$)");
    return link;
}

// A property that is missing or holds something other than a bool counts as off.
bool isCodeOn(const QTextCharFormat& format) {
    const QVariant value = format.property(NoteTextKey::code);
    return value.typeId() == QMetaType::Bool && value.toBool();
}

// Whether a character of the range carries inline code.
bool holdsInlineCode(const QTextDocument& text, NoteTextRange range) {
    const int end = range.end();
    for (QTextBlock block = text.findBlock(range.location); block.isValid() && block.position() < end;
         block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Fragments that merely touch the range are skipped. For a range from 5 to 8, one that
            // ends at 5 and one that starts at 8 both stay out.
            if (fragment.position() >= end || fragment.position() + fragment.length() <= range.location) continue;
            if (isCodeOn(fragment.charFormat())) return true;
        }
    return false;
}

// The inline-code rule for a backtick at `offset` of a paragraph's text.
std::optional<NoteTextView::BacktickRule> backtickRuleIn(QStringView paragraph, int start, int offset) {
    // The paragraph is passed as text with its start in the document, so the rule can also be
    // tried on text that is not in the document yet, as handleMarkedText does.
    if (offset < 0 || offset >= paragraph.size() || paragraph[offset] != backtick) return std::nullopt;
    const qsizetype j = paragraph.first(offset).lastIndexOf(backtick);
    if (j < 0) return std::nullopt;
    const int d = offset - int(j);
    // A distance of 1 means two backticks with nothing between them. An opening mark right after
    // another backtick belongs to a longer run, such as the start of a code fence, so it opens
    // nothing here.
    if (d < 2 || (j > 0 && paragraph[j - 1] == backtick)) return std::nullopt;
    if (paragraph[j + 1].isSpace() || paragraph[offset - 1].isSpace()) return std::nullopt;
    // Offsets become document positions. For the text "a `b`" in a paragraph starting at 10, the
    // closing mark is at offset 4 and the opening one at 2, so the range is 12 with length 3 and
    // the content 13 with length 1.
    return NoteTextView::BacktickRule{{start + int(j), d + 1}, {start + int(j) + 1, d - 1}};
}

// The caret takes on the format of the character before it, so after a conversion the next typed
// character would go on in the new style. Dropping the keys from the typing format ends the style
// at the converted text.
void clearTypingKeys(NoteTextView& view, std::initializer_list<int> keys) {
    QTextCharFormat typing = view.currentCharFormat();
    for (int key : keys) typing.clearProperty(key);
    view.setCurrentCharFormat(typing);
}

// Takes away the marks around `inner` within `full`: the leading ones first, so that the step
// ends after the kept text and redoing it leaves the caret there.
void removeMarks(QTextCursor& cursor, NoteTextRange full, NoteTextRange inner) {
    cursor.setPosition(full.location);
    cursor.setPosition(inner.location, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    // What follows the leading marks has moved left by their length. With "**bold**" at 10, the
    // lead is 2, the kept word ends at 14 instead of 16, and the closing marks are removed from 14
    // to 16.
    const int lead = inner.location - full.location;
    cursor.setPosition(inner.end() - lead);
    cursor.setPosition(full.end() - lead, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

}  // namespace

// Text an input method is still composing sits in the block's layout and not in the document. The
// shortcuts match on the document's text and count in its positions, so they ask here first and
// hold back while a composition is shown.
bool NoteTextView::hasMarkedText() const {
    const QTextBlock block = textCursor().block();
    return block.isValid() && block.layout() && !block.layout()->preeditAreaText().isEmpty();
}

// Puts typed text in through the given callback and then tries the shortcuts that text may end.
// The block shortcut comes before the insertion, because on success the space is used up and must
// not reach the document. The others need their closing mark in the text, so they run after it.
void NoteTextView::handleTypedText(const QString& text, const std::function<void()>& insert) {
    if (controller_ && controller_->selectsCells && controller_->onCellWillType) controller_->onCellWillType();
    if (leaveMediaParagraph()) {
        // Out of a block's paragraph into a new one: no shortcut runs.
        insert();
        return;
    }
    // Read after leaveMediaParagraph, which may have narrowed or moved the selection, and before
    // the insertion, so it is the position at which the typed text begins. The backtick scan and
    // the slash menu rely on that.
    const int location = selectedRange().location;
    if (selectedRange().length == 0 && text == QStringLiteral(" ") &&
        applyBlockShortcut(location, paragraphRange(location)))
        return;
    insert();
    if (text == QStringLiteral("[") && applyNoteLinkShortcut()) return;
    if (text.contains(backtick)) applyBacktickShortcut(location, int(text.size()));
    if (!text.isEmpty() && QStringView(u"*_~=").contains(text.back())) applyEmphasisShortcut();
    if (text == QStringLiteral(")")) applyLinkShortcut();
    if (text == QStringLiteral("/")) requestSlashMenu(location);
}

// Returns true when the composition was turned into real text here and the event is used up; on
// false the caller hands it on to Qt.
bool NoteTextView::handleMarkedText(const QString& preedit) {
    if (controller_ && controller_->selectsCells && controller_->onCellWillType) controller_->onCellWillType();
    // A dead-key backtick shows as marked text first; one that closes inline code is committed
    // and converted at once.
    if (preedit != QStringLiteral("`") || textCursor().hasSelection()) return false;
    const int caret = textCursor().position();
    const NoteTextRange paragraph = paragraphRange(caret);
    if (isMediaParagraph(paragraph) || NoteParagraphInfo::ofParagraph(document()->findBlock(caret)).isCode) return false;
    QString words = document()->findBlock(caret).text();
    const int offset = caret - paragraph.location;
    // The rule is tried on a copy of the paragraph with the backtick put in at the caret, so
    // nothing in the document changes unless the mark really closes a span.
    words.insert(offset, backtick);
    if (!backtickRuleIn(words, paragraph.location, offset)) return false;
    userEdit(false, [&] { textCursor().insertText(QString(backtick)); });
    // The composition has to be gone before the conversion, since applyBacktickShortcut does
    // nothing while marked text is shown.
    QGuiApplication::inputMethod()->reset();
    applyBacktickShortcut(caret, 1);
    return true;
}

// Converts the paragraph when the text between its start and the caret is a known prefix. It runs
// before the space is inserted, and true means the space is consumed. The limit of 10 characters
// allows for a number of up to nine digits and its dot.
bool NoteTextView::applyBlockShortcut(int caret, NoteTextRange paragraph) {
    const int length = caret - paragraph.location;
    if (length < 1 || length > 10) return false;
    const QTextBlock block = document()->findBlock(paragraph.location);
    const QString prefix = block.text().left(length);
    const NoteParagraphInfo info = NoteParagraphInfo::ofParagraph(block);
    const bool isNote = controller_ && controller_->style().kind == NoteEditorStyle::Kind::note;

    // The paragraph's length counts its separator, so 2 means that the bar is the whole text.
    if (prefix == QStringLiteral("|") && paragraph.length == 2 && !info.list && !info.heading && !info.isCode && isNote) {
        // The mark goes and the table comes in one undo step, apart from the typing before.
        finishTypingBatch();
        // The edit block opened inside removeOwnText nests in this one, and Qt ends the undo step
        // at the outermost end. Every way out after this line must therefore pass endEditBlock.
        QTextCursor group = beginEditAtCaret();
        removeOwnText({paragraph.location, 1});
        if (controller_) controller_->insertTable();
        group.endEditBlock();
        return true;
    }

    const bool isCheckbox = prefix == QStringLiteral("[]") || prefix == QStringLiteral("[ ]") ||
                            prefix.compare(QStringLiteral("[x]"), Qt::CaseInsensitive) == 0;
    const bool checked = prefix.compare(QStringLiteral("[x]"), Qt::CaseInsensitive) == 0;
    NoteParagraphInfo converted;
    // A paragraph that already has a kind is left alone, with one exception: a bullet can become a
    // checklist item. Typing "- " and then "[x] " gives a ticked item that keeps the bullet's
    // level.
    if (!info.isBody()) {
        if (!info.list || info.list->kind != NoteListKind::bullet || !isCheckbox) return false;
        converted.list = NoteParagraphInfo::List{NoteListKind::checklist, info.list->level, checked};
    } else if (prefix == QStringLiteral("-") || prefix == QStringLiteral("*") || prefix == QStringLiteral("+")) {
        converted.list = NoteParagraphInfo::List{NoteListKind::bullet, 0, false};
    } else if (prefix == QStringLiteral(">")) {
        converted.isQuote = true;
    } else if (isCheckbox) {
        converted.list = NoteParagraphInfo::List{NoteListKind::checklist, 0, checked};
    } else if (length <= 3 && prefix.count(u'#') == length) {
        // The count of hash signs is the heading level, so "##" gives 2. Four or more fall through
        // and stay text.
        converted.heading = length;
    } else if (length >= 2 && prefix.endsWith(u'.') &&
               std::all_of(prefix.begin(), prefix.end() - 1, [](QChar c) { return c >= u'0' && c <= u'9'; })) {
        // The digits are only tested; the number typed is not passed on to the list. A lone dot is
        // ruled out by the minimum length of 2.
        converted.list = NoteParagraphInfo::List{NoteListKind::numbered, 0, false};
    } else {
        return false;
    }
    // The spaces stand in for the text that remains, since applyOwnEdit uses the replacement for
    // its length and not for its content. For "##Title" with the caret after the marks, the
    // paragraph's length is 8 with its separator, so 6 characters are restyled and reported.
    applyOwnEdit(paragraph, QString(paragraph.length - length, u' '), [&](QTextCursor& cursor) {
        cursor.setPosition(paragraph.location);
        cursor.setPosition(caret, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        writeParagraphInfo(cursor, converted, {paragraph.location, paragraph.length - length});
    });
    setSelectedRange({paragraph.location, 0});
    return true;
}

bool NoteTextView::applyNoteLinkShortcut() {
    if (!controller_ || controller_->style().kind != NoteEditorStyle::Kind::note || hasMarkedText()) return false;
    const NoteTextRange selection = selectedRange();
    if (selection.length != 0 || selection.location < 2) return false;
    const int caret = selection.location;
    // Reading the document directly needs no paragraph check: at a paragraph's first character the
    // position before it holds a separator, which is no bracket.
    if (document()->characterAt(caret - 1) != u'[' || document()->characterAt(caret - 2) != u'[') return false;
    removeOwnText({caret - 2, 2});
    if (controller_) controller_->beginLinkEdit(true);
    return true;
}

// Applies the backtick rule to a document position. Media paragraphs and code paragraphs have no
// inline code, so there the answer is empty.
std::optional<NoteTextView::BacktickRule> NoteTextView::backtickRule(int index) const {
    if (index < 0 || index >= textLength()) return std::nullopt;
    const NoteTextRange paragraph = paragraphRange(index);
    const QTextBlock block = document()->findBlock(index);
    if (isMediaParagraph(paragraph) || NoteParagraphInfo::ofParagraph(block).isCode) return std::nullopt;
    return backtickRuleIn(block.text(), paragraph.location, index - paragraph.location);
}

// The typed text may be longer than one character, as with a commit from an input method. Its
// backticks are tried in order and the first one that closes a span is converted; the rest stay as
// they are.
void NoteTextView::applyBacktickShortcut(int location, int length) {
    if (hasMarkedText()) return;
    std::optional<BacktickRule> rule;
    for (int index = location; index < location + length && !rule; ++index)
        if (document()->characterAt(index) == backtick) rule = backtickRule(index);
    if (!rule) return;
    const int before = selectedRange().location;
    applyOwnEdit(rule->range, QString(rule->content.length, u' '), [&](QTextCursor& cursor) {
        // The format is set while the positions still hold; the marks go afterwards and shift what
        // follows them.
        changeCharacterFormats(cursor, rule->content, [](QTextCharFormat& format) { format.setProperty(NoteTextKey::code, true); });
        removeMarks(cursor, rule->range, rule->content);
    });
    // Two marks have gone, so the caret moves back by 2. For "`ab`" at 10 it goes from 14 to 12,
    // the end of the code. Text committed after the closing mark stays before the caret, and the
    // maximum keeps the caret from landing inside the code.
    setSelectedRange({std::max(rule->range.location + rule->content.length, before - 2), 0});
    clearTypingKeys(*this, {NoteTextKey::code, QTextFormat::BackgroundBrush});
}

void NoteTextView::applyEmphasisShortcut() {
    const NoteTextRange selection = selectedRange();
    if (hasMarkedText() || selection.length != 0) return;
    const NoteTextRange paragraph = paragraphRange(selection.location);
    const QTextBlock block = document()->findBlock(paragraph.location);
    if (isMediaParagraph(paragraph) || NoteParagraphInfo::ofParagraph(block).isCode) return;
    // The text is cut off at the caret, so the end anchor of the patterns means the caret and text
    // after it plays no part.
    const QString subject = block.text().left(selection.location - paragraph.location);
    for (const EmphasisRule& rule : noteEmphasisRules()) {
        const QRegularExpressionMatch match = rule.expression.match(subject);
        if (!match.hasMatch()) continue;
        const NoteTextRange full{paragraph.location + int(match.capturedStart()), int(match.capturedLength())};
        const NoteTextRange inner{paragraph.location + int(match.capturedStart(1)), int(match.capturedLength(1))};
        // Marks around or within inline code are left as typed, and no later rule is tried either.
        if (holdsInlineCode(*document(), full)) return;
        applyOwnEdit(full, QString(inner.length, u' '), [&](QTextCursor& cursor) {
            changeCharacterFormats(cursor, inner, [&](QTextCharFormat& format) { format.setProperty(rule.key, true); });
            removeMarks(cursor, full, inner);
        });
        setSelectedRange({full.location + inner.length, 0});
        if (rule.key == NoteTextKey::highlight) clearTypingKeys(*this, {rule.key, QTextFormat::BackgroundBrush});
        else clearTypingKeys(*this, {rule.key});
        return;
    }
}

// Turns the link form that ends at the caret into its words, with the address kept in the
// character format. When any test fails, the text simply stays as typed.
void NoteTextView::applyLinkShortcut() {
    const NoteTextRange selection = selectedRange();
    if (hasMarkedText() || selection.length != 0) return;
    const NoteTextRange paragraph = paragraphRange(selection.location);
    const QTextBlock block = document()->findBlock(paragraph.location);
    if (isMediaParagraph(paragraph) || NoteParagraphInfo::ofParagraph(block).isCode) return;
    const QRegularExpressionMatch match =
        noteLinkShortcutExpression().match(block.text().left(selection.location - paragraph.location));
    if (!match.hasMatch()) return;
    const std::optional<Url> link = Url::parse(match.captured(2));
    // Only web addresses and links to notes are converted; another kind of address leaves the
    // typed form standing.
    if (!link || (!isWebURL(*link) && !isNoteLinkURL(*link))) return;
    const NoteTextRange full{paragraph.location + int(match.capturedStart()), int(match.capturedLength())};
    const NoteTextRange words{paragraph.location + int(match.capturedStart(1)), int(match.capturedLength(1))};
    if (holdsInlineCode(*document(), full)) return;
    applyOwnEdit(full, QString(words.length, u' '), [&](QTextCursor& cursor) {
        changeCharacterFormats(cursor, words, [&](QTextCharFormat& format) {
            format.setProperty(QTextFormat::IsAnchor, true);
            format.setProperty(QTextFormat::AnchorHref, link->text());
        });
        removeMarks(cursor, full, words);
    });
    setSelectedRange({full.location + words.length, 0});
    // Without this, text typed on after the closing parenthesis would become part of the link.
    clearTypingKeys(*this, {QTextFormat::IsAnchor, QTextFormat::AnchorHref});
}

void NoteTextView::requestSlashMenu(int location) {
    if (!controller_ || controller_->style().kind != NoteEditorStyle::Kind::note || hasMarkedText()) return;
    if (location < 0 || location >= textLength()) return;
    const NoteTextRange paragraph = paragraphRange(location);
    // The slash must be the paragraph's whole text: a length of 2 is the slash and the separator.
    if (paragraph.length != 2 || document()->characterAt(location) != u'/') return;
    if (!NoteParagraphInfo::ofParagraph(document()->findBlock(location)).isBody()) return;
    controller_->requestSlashMenu(location);
}

// Tried with the caret at the end of a line. A fence outside code starts a code paragraph and one
// inside code turns its paragraph back into body text; either way the fence is removed and true is
// returned.
bool NoteTextView::applyCodeFenceShortcut() {
    const NoteTextRange selection = selectedRange();
    if (selection.length != 0) return false;
    const NoteTextRange paragraph = paragraphRange(selection.location);
    if (isMediaParagraph(paragraph) || selection.location != paragraph.end() - 1) return false;
    const QTextBlock block = document()->findBlock(paragraph.location);
    // The block hands out a new string: the view must not outlive it.
    const QString line = block.text();
    QStringView fence = line;
    while (!fence.isEmpty() && (fence.front() == u' ' || fence.front() == u'\t')) fence = fence.sliced(1);
    while (!fence.isEmpty() && (fence.back() == u' ' || fence.back() == u'\t')) fence.chop(1);
    const QStringView mark = u"```";
    const bool isCode = NoteParagraphInfo::ofParagraph(block).isCode;
    // Outside code a language may follow the mark, as in "```swift", but a further backtick means
    // inline code such as "```a```". Inside code only the bare mark counts, so a code line that
    // begins with one stays code.
    const bool applies = isCode ? fence == mark : fence.startsWith(mark) && !fence.sliced(3).contains(backtick);
    if (!applies) return false;
    if (hasMarkedText()) QGuiApplication::inputMethod()->reset();
    NoteParagraphInfo info;
    if (!isCode) {
        info.isCode = true;
        info.codeLanguage = codeFenceLanguage(fence.sliced(3).toString());
    }
    // The replacement has length 1 because just the separator is left of the paragraph. It carries
    // the new kind, so it must not be removed with the fence.
    applyOwnEdit(paragraph, QStringLiteral("\n"), [&](QTextCursor& cursor) {
        cursor.setPosition(paragraph.location);
        cursor.setPosition(paragraph.end() - 1, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        writeParagraphInfo(cursor, info, {paragraph.location, 1});
    });
    setSelectedRange({paragraph.location, 0});
    updateTypingAttributes();
    return true;
}

bool NoteTextView::applyDividerShortcut(NoteTextRange paragraph) {
    if (!controller_ || controller_->style().kind != NoteEditorStyle::Kind::note) return false;
    const QTextBlock block = document()->findBlock(paragraph.location);
    if (!NoteParagraphInfo::ofParagraph(block).isBody()) return false;
    const QString line = block.text();
    if (line != QStringLiteral("---") && line != QStringLiteral("***") && line != QStringLiteral("___")) return false;
    // Taking away the marks and putting in the divider are separate edits; the outer block makes
    // one Undo bring back the three typed characters.
    QTextCursor group = beginEditAtCaret();
    removeOwnText({paragraph.location, 3});
    insertMedia({NoteMedia{NoteMedia::Divider{}}}, controller_->sharedContext());
    group.endEditBlock();
    return true;
}

void NoteTextView::removeOwnText(NoteTextRange range) {
    applyOwnEdit(range, QString(), [&](QTextCursor& cursor) {
        cursor.setPosition(range.location);
        cursor.setPosition(range.end(), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    });
    setSelectedRange({range.location, 0});
}

// Returns the start of the new paragraph. With the media character at 20 and its separator at 21,
// the new separator goes in at 21, the old one moves to 22, and 22 is where the empty paragraph
// begins.
int NoteTextView::insertParagraphAfterMedia(NoteTextRange paragraph) {
    const int end = paragraph.end();
    // Qt writes nothing after the text's last separator: the new one goes before the media
    // paragraph's own, which then ends the new plain paragraph.
    applyOwnEdit({end - 1, 1}, QStringLiteral("\n\n"), [&](QTextCursor& cursor) {
        QTextBlockFormat plain;
        setNoteParagraphInfo(plain, NoteParagraphInfo::body());
        cursor.setPosition(end - 1);
        cursor.insertBlock(plain, QTextCharFormat());
    });
    return end;
}

// Shrinks a range so that removing it joins no text to a media block. A start behind the media
// character moves on to the next paragraph, and an end right before a media paragraph gives up the
// separator in front of it.
NoteTextRange NoteTextView::keepingMediaParagraphs(NoteTextRange range, bool replacedByText) const {
    if (range.length <= 0) return range;
    int start = range.location;
    int end = range.end();
    const NoteTextRange first = paragraphRange(start);
    if (start > first.location && isMediaParagraph(first)) start = first.end();
    if (start < end && end < textLength()) {
        const NoteTextRange last = paragraphRange(end);
        // With "ab" at 0 and a media block at 3, removing 1 to 3 is cut to 1 to 2, so the block
        // keeps its own paragraph. Removing 0 to 3 takes the whole paragraph and may stand, unless
        // typed text is to take its place.
        const bool wholeParagraphs = start == paragraphRange(start).location && !replacedByText;
        if (end == last.location && isMediaParagraph(last) && !wholeParagraphs) end -= 1;
    }
    if (start >= end) return {range.location, 0};
    return {start, end - start};
}

// Prepares the selection for typed text. True means that the caret now stands in a new paragraph
// after a media block. False means typing can go ahead, possibly over a selection that was
// narrowed here, so callers must read the selection again.
bool NoteTextView::leaveMediaParagraph() {
    NoteTextRange selection = selectedRange();
    if (selection.length > 0) {
        const NoteTextRange kept = keepingMediaParagraphs(selection, true);
        if (kept == selection) return false;
        setSelectedRange(kept);
        if (kept.length > 0) return false;
        selection = kept;
    }
    const NoteTextRange paragraph = paragraphRange(selection.location);
    if (!isMediaParagraph(paragraph)) return false;
    setSelectedRange({insertParagraphAfterMedia(paragraph), 0});
    return true;
}

// Removes what the media rules leave of the range, as one undo step, and returns false when
// nothing may go.
bool NoteTextView::removeUserText(NoteTextRange range) {
    const NoteTextRange kept = keepingMediaParagraphs(range, false);
    if (kept.length <= 0 || !allowsChange(kept, QString())) return false;
    QTextCursor cursor = textCursor();
    cursor.setPosition(kept.location);
    cursor.setPosition(kept.end(), QTextCursor::KeepAnchor);
    userEdit(true, [&] {
        removeNoteText(cursor);
        // userEdit reads the view's caret after the edit to tell what changed, so the caret has to
        // follow the cursor that did the removing.
        setTextCursor(cursor);
    });
    return true;
}

}  // namespace quillory
