/*
 * Keeps a small bar at the top right of the code blocks on or near the screen, to copy a block or
 * change its language. The manager measures the blocks in `refresh`, matches bars to them in
 * `update` and hands each bar a `Fields` value. A bar reports clicks and keys through the
 * callbacks in it, and the manager changes its hovered or open state and hands out new fields. The
 * position of a block's first character is its identity for hover, open menu and bar alike. The
 * typed draft and the copy confirmation live in the bar itself.
 */
#include "notes/editor/NoteCodeBlockHeaders.h"

#include "model/note/NoteDocument.h"
#include "notes/editor/NoteEditorController.h"
#include "notes/editor/NoteLayoutFragment.h"
#include "notes/editor/NoteTextAttributes.h"
#include "notes/editor/NoteTextView.h"
#include "notes/editor/ParagraphAtHeight.h"
#include "ui/kit/AnimationCurves.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Glass.h"
#include "ui/kit/KitClock.h"
#include "ui/kit/MenuKeyboardNavigation.h"
#include "ui/kit/MenuRow.h"
#include "ui/kit/PopoverChrome.h"
#include "ui/kit/PressableButton.h"
#include "ui/kit/ScaleFade.h"
#include "ui/kit/Symbols.h"

#include <QAbstractTextDocumentLayout>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

namespace quillory {

namespace {

using Mode = NoteCodeBlockHeader::Mode;

// The kit's caption font: the system font at 11 points, medium.
QFont captionFont() { return systemFont(11, QFont::Medium); }

// Used both between the copy button and the language and between the row and the menu below it.
constexpr double spacing = 4;

class CopyButton final : public PressableButton {
public:
    explicit CopyButton(QWidget* parent) : PressableButton(PressableButtonStyle{0.94}, parent) {
        setFixedSize(20, 20);
        // Taking no focus, the button leaves the caret and the keyboard with the text when it is
        // clicked.
        setFocusPolicy(Qt::NoFocus);
        setToolTip(QStringLiteral("Copy as Markdown"));
        setCursor(Qt::ArrowCursor);
    }
    void setCopied(bool copied) {
        copied_ = copied;
        setAccessibleName(copied ? QStringLiteral("Copied") : QStringLiteral("Copy code as Markdown"));
        update();
    }

protected:
    void paintLabel(QPainter& painter, const QRectF& rect) override {
        paintSymbol(painter, rect, copied_ ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"), 11,
                    Appearance::current().secondary(), QFont::Medium);
    }

private:
    bool copied_ = false;
};

// The language's name as a button exactly as wide as the name, up to the width of the text field
// that replaces it while typing.
class LanguageButton final : public PressableButton {
public:
    explicit LanguageButton(QWidget* parent) : PressableButton(PressableButtonStyle{0.94}, parent) {
        setFocusPolicy(Qt::NoFocus);
        setToolTip(QStringLiteral("Change the language"));
        setCursor(Qt::ArrowCursor);
    }
    void setName(const QString& name) {
        name_ = name;
        setAccessibleName(QStringLiteral("Language: ") + name);
        // Capped at the field's width; a longer name is elided when painted.
        const double width = std::min(NoteCodeBlockHeader::fieldWidth, QFontMetricsF(captionFont()).horizontalAdvance(name));
        setFixedSize(int(std::ceil(width)), int(NoteCodeBlockHeader::rowHeight));
        update();
    }
    const QString& name() const { return name_; }

protected:
    void paintLabel(QPainter& painter, const QRectF& rect) override {
        painter.setFont(captionFont());
        painter.setPen(Appearance::current().secondary());
        // The half point of slack keeps a name that just fits from being elided over a rounding
        // difference.
        const QString shown = QFontMetricsF(captionFont()).elidedText(name_, Qt::ElideRight, rect.width() + 0.5);
        painter.drawText(rect, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }

private:
    QString name_;
};

// The language menu: rows on tinted glass, 150 wide, under the kit's keyboard navigation.
class LanguageMenu final : public QWidget {
public:
    LanguageMenu(const std::optional<QString>& language, const NoteCodeBlockHeader::Fields& fields,
                 std::function<void()> onOther, QWidget* parent)
        : QWidget(parent) {
        setObjectName(QStringLiteral("codeLanguageMenu"));
        setAccessibleName(QStringLiteral("Language"));
        setFixedWidth(int(NoteCodeBlockHeader::menuWidth));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(4, 4, 4, 4);
        layout->setSpacing(0);
        const auto check = [](bool on) {
            return on ? std::optional(MenuRow::Trailing::symbol(QStringLiteral("checkmark"))) : std::nullopt;
        };
        // Rows hold their own copy of the callback, so they don't depend on the bar's `fields_`,
        // which is replaced whenever the manager updates the bar.
        const auto setLanguage = fields.onSetLanguage;
        layout->addWidget(new MenuRow({QStringLiteral("Plain text"), std::nullopt, check(!language), true, false, false,
                                       {}, [setLanguage] { setLanguage(std::nullopt); }},
                                      this));
        for (const auto& known : NoteCodeBlockHeader::knownLanguages()) {
            const QString id = QString::fromLatin1(known.id);
            const auto word = codeFenceLanguage(language);
            // Compared without regard to case, as in `displayName`, so a fence marked "SQL" ticks
            // the "sql" row. A language outside the list ticks no row.
            const bool chosen = word && word->compare(id, Qt::CaseInsensitive) == 0;
            layout->addWidget(new MenuRow({QString::fromLatin1(known.title), std::nullopt, check(chosen), true, false,
                                           false, {}, [setLanguage, id] { setLanguage(id); }},
                                          this));
        }
        auto* divider = new PopoverDivider(this);
        divider->setFixedHeight(1 + 2 * 4);
        layout->addWidget(divider);
        layout->addWidget(new MenuRow({QStringLiteral("Other\u2026"), std::nullopt, std::nullopt, true, false, false, {},
                                       std::move(onOther)},
                                      this));
        const auto onMode = fields.onMode;
        // Leaving the menu by this callback asks the manager for the resting mode, which hides the
        // menu and gives the focus back to the text.
        menuKeyboardNavigation(this, [onMode] { onMode(Mode::resting); });
        adjustSize();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintGlass(painter, QRectF(rect()), 16,
                   GlassLook{.tint = Appearance::current().windowBackground(), .tintOpacity = 0.4, .shadow = true});
    }
};

}  // namespace

// MARK: The bar

const QList<NoteCodeBlockHeader::KnownLanguage>& NoteCodeBlockHeader::knownLanguages() {
    static const QList<KnownLanguage> languages{{"Swift", "swift"}, {"Python", "python"},   {"JavaScript", "javascript"},
                                                {"TypeScript", "typescript"}, {"JSON", "json"}, {"SQL", "sql"},
                                                {"Bash", "bash"}};
    return languages;
}

// Known languages show their title whatever the case of the fence, so "PYTHON" gives "Python"; one
// not in the list, such as "rust", shows as its own word.
QString NoteCodeBlockHeader::displayName(const std::optional<QString>& info) {
    // The first word of the fence's info text names the language.
    const std::optional<QString> language = codeFenceLanguage(info);
    if (!language) return QStringLiteral("Plain text");
    for (const KnownLanguage& known : knownLanguages())
        if (language->compare(QLatin1StringView(known.id), Qt::CaseInsensitive) == 0) return QString::fromLatin1(known.title);
    return *language;
}

// Builds the children once; afterwards `rebuild` only shows, hides and moves them. `setFields`
// comes last because it runs `rebuild`, which touches the buttons and the field.
NoteCodeBlockHeader::NoteCodeBlockHeader(Fields fields, QWidget* parent)
    : QWidget(parent), clock_(KitClock::current()) {
    setObjectName(QStringLiteral("codeBlockHeader"));
    setAttribute(Qt::WA_NoSystemBackground);
    row_ = new QWidget(this);
    auto* copy = new CopyButton(row_);
    copy->setCopied(false);
    connect(copy, &QAbstractButton::clicked, this, &NoteCodeBlockHeader::copyCode);
    copy_ = copy;
    auto* language = new LanguageButton(row_);
    connect(language, &QAbstractButton::clicked, this, [this] {
        // The bar does not switch its own mode here: it asks the manager, whose answer comes back
        // through `setFields`. A second click on the name closes the menu.
        fields_.onMode(fields_.mode == Mode::choosing ? Mode::resting : Mode::choosing);
    });
    language_ = language;
    field_ = new QLineEdit(row_);
    field_->setPlaceholderText(QStringLiteral("Language"));
    field_->setAccessibleName(QStringLiteral("Language"));
    field_->setAlignment(Qt::AlignRight);
    field_->setFrame(false);
    field_->setFont(captionFont());
    field_->setFixedSize(int(fieldWidth), int(rowHeight));
    field_->hide();
    // Return, Escape and the loss of focus are caught in `eventFilter`, before the field handles
    // them.
    field_->installEventFilter(this);
    setFields(std::move(fields));
}

QString NoteCodeBlockHeader::draft() const { return field_->text(); }

void NoteCodeBlockHeader::setFields(Fields fields) {
    const Mode previous = fields_.mode;
    fields_ = std::move(fields);
    // The draft is emptied only on entering the typing mode. Fields handed over while typing goes
    // on, after a scroll for instance, leave the typed text alone.
    if (fields_.mode == Mode::typing && previous != Mode::typing) field_->clear();
    rebuild();
}

// Brings every child into line with `fields_` and `didCopy_`, then sizes the bar. It can run any
// number of times: the menu is built only when it is missing, and the field takes the focus only
// as it appears.
void NoteCodeBlockHeader::rebuild() {
    const Mode mode = fields_.mode;
    static_cast<CopyButton*>(copy_)->setCopied(didCopy_);
    // The confirmation keeps the button up after the pointer has left the block, but an open menu
    // or field hides it either way.
    copy_->setVisible((fields_.showsCopy || didCopy_) && mode == Mode::resting);
    static_cast<LanguageButton*>(language_)->setName(displayName(fields_.language));
    language_->setVisible(mode != Mode::typing);
    // Read before the visibility changes below, so a rebuild with the field already on screen does
    // not take the focus again.
    const bool wasTyping = field_->isVisible();
    field_->setVisible(mode == Mode::typing);

    // The row, trailing-aligned: copy button, then the language or its field.
    double x = 0;
    if (copy_->isVisible()) {
        copy_->move(0, 0);
        x += copy_->width() + spacing;
    }
    QWidget* trailing = mode == Mode::typing ? static_cast<QWidget*>(field_) : language_;
    // With the copy button shown, a name 37 wide starts at 20 + 4 = 24 and the row is 61 wide;
    // without it the name starts at 0 and the row is 37.
    trailing->move(int(x), 0);
    x += trailing->width();
    row_->setFixedSize(int(std::ceil(x)), int(rowHeight));

    // A menu already open is kept as it stands, so a refresh while choosing does not play its
    // entrance again.
    if (mode == Mode::choosing && !menu_) {
        buildMenu();
    } else if (mode != Mode::choosing && menu_) {
        // The menu may be closing from inside one of its own rows or keys.
        menu_->hide();
        menu_->deleteLater();
        // Cleared before `sizeHint` is asked below, which would otherwise still count the closed
        // menu's size.
        menu_ = nullptr;
    }
    const QSize size = sizeHint();
    resize(size);
    // Row and menu share the bar's right edge: a row 61 wide over a menu 150 wide starts at 89,
    // the menu at 0.
    row_->move(size.width() - row_->width(), 0);
    if (menu_) menu_->move(size.width() - menu_->width(), int(rowHeight + spacing));
    if (mode == Mode::typing && !wasTyping) field_->setFocus(Qt::OtherFocusReason);
    update();
}

void NoteCodeBlockHeader::buildMenu() {
    // Choosing "Other…" goes through the manager too; its answer closes this menu and shows the
    // field. The menu is a child of the bar, so the captured `this` outlives it.
    auto* menu = new LanguageMenu(fields_.language, fields_, [this] {
        field_->clear();
        fields_.onMode(Mode::typing);
    }, this);
    menu_ = menu;
    menu->show();
    // With reduced motion the scale is 1, so the menu does not grow; otherwise it starts slightly
    // smaller, anchored at its top right corner, under the language name.
    const bool still = Appearance::current().reduceMotion();
    scale_fade::enter(menu, still ? 1 : 0.96, QPointF(1, 0), appQuick);
}

// The size of the row, or of row and menu together while the menu is open. The manager places the
// bar by this size, so it must be asked after `rebuild` has settled the children.
QSize NoteCodeBlockHeader::sizeHint() const {
    double width = row_->width();
    double height = rowHeight;
    if (menu_) {
        width = std::max(width, double(menu_->width()));
        height += spacing + menu_->height();
    }
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

void NoteCodeBlockHeader::copyCode() {
    fields_.onCopy();
    // Kept in the bar and not in `Fields`, so an update from the manager during the wait does not
    // wipe the confirmation.
    didCopy_ = true;
    rebuild();
    // Every click its own wait; none is cancelled, so the first one to end clears the mark.
    const QPointer<NoteCodeBlockHeader> self(this);
    clock_.after(copyConfirmation, this, [self] {
        if (!self) return;
        self->didCopy_ = false;
        self->rebuild();
    });
}

// Ends typing and applies the draft. Both Return and the loss of focus lead here, and the check on
// the mode lets only the first of them through.
void NoteCodeBlockHeader::commitDraft() {
    if (fields_.mode != Mode::typing) return;
    // The bar rests from here on; the manager confirms it once the edit has refreshed the bars.
    fields_.mode = Mode::resting;
    const std::optional<QString> language = codeFenceLanguage(field_->text());
    // Copied out so the callback and its captures stay alive should the edit give this bar new
    // fields.
    const auto setLanguage = fields_.onSetLanguage;
    // Hides the field, which takes the focus from it. The mode already rests by now, so that focus
    // event does not commit the draft a second time.
    rebuild();
    setLanguage(language);
}

bool NoteCodeBlockHeader::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_) {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                commitDraft();
                return true;
            }
            if (key->key() == Qt::Key_Escape) {
                // Escape drops the draft. The manager's answer sets the mode to resting before
                // `rebuild` hides the field, so the focus event that follows finds no typing mode
                // and commits nothing.
                fields_.onMode(Mode::resting);
                return true;
            }
        } else if (event->type() == QEvent::FocusOut && fields_.mode == Mode::typing && field_->isVisible()) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // Another window or a popup coming up keeps the field the keyboard's.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) commitDraft();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// MARK: The manager

NoteCodeBlockHeaders::NoteCodeBlockHeaders(NoteTextView* textView) : QObject(textView), textView_(textView) {
    // Without tracking, the viewport would get mouse moves only while a button is down, and
    // hovering would go unnoticed.
    textView->viewport()->setMouseTracking(true);
    // A new width of the text (the view's, or its side inset's) lays the boxes out anew.
    connect(textView->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &NoteCodeBlockHeaders::setNeedsUpdate);
    // Moves the bars at once by the frames already measured, so they keep up with the text; the
    // refresh asked for below comes later, from the event loop.
    connect(textView->verticalScrollBar(), &QScrollBar::valueChanged, this, &NoteCodeBlockHeaders::place);
    // Scrolling brings other blocks on screen.
    connect(textView->verticalScrollBar(), &QScrollBar::valueChanged, this, &NoteCodeBlockHeaders::setNeedsUpdate);
    connect(textView->horizontalScrollBar(), &QScrollBar::valueChanged, this, &NoteCodeBlockHeaders::place);
}

// The bars are children of the viewport and go with it.
NoteCodeBlockHeaders::~NoteCodeBlockHeaders() = default;

// Any number of requests before the event loop runs again make one refresh. Being queued, it also
// runs after the edit or layout change that asked for it, not in the middle of it.
void NoteCodeBlockHeaders::setNeedsUpdate() {
    if (isUpdateScheduled_) return;
    isUpdateScheduled_ = true;
    QMetaObject::invokeMethod(this, [self = QPointer(this)] {
        if (!self) return;
        // Cleared before the refresh, so a request made while it runs, such as a size change
        // caused by laying out paragraphs, schedules another instead of being lost.
        self->isUpdateScheduled_ = false;
        self->refresh();
    }, Qt::QueuedConnection);
}

namespace {

// False for an invalid paragraph, which is what stops the walks below at both ends of the
// document.
bool isCodeOf(const QTextBlock& paragraph, const std::optional<QString>& language) {
    if (!paragraph.isValid()) return false;
    const NoteParagraphInfo info = NoteParagraphInfo::ofParagraph(paragraph);
    return info.isCode && info.codeLanguage == language;
}

}  // namespace

// Lists the code blocks around the visible part afresh, drops hover and open states whose block is
// no longer listed, and updates the bars. With no view, a hidden one or an editor of another kind,
// the list stays empty and every bar is removed.
void NoteCodeBlockHeaders::refresh() {
    ++refreshCount_;
    QList<Block> found;
    NoteTextView* view = textView_;
    const NoteEditorController* controller = view ? view->controller() : nullptr;
    if (view && view->window() && view->isVisible() && controller &&
        controller->style().kind == NoteEditorStyle::Kind::note) {
        QTextDocument* text = view->document();
        QAbstractTextDocumentLayout* layout = text->documentLayout();
        // Only the blocks on screen, with a screen's height around it, get bars: the work and the
        // bars follow what is shown, not the length of the note.
        const double screen = std::max(1, view->viewport()->height());
        // Scrolled to 1000 in a viewport 800 high, the range runs from 200 to 2600: one screen
        // above the visible part and one below it.
        const double top = view->verticalScrollBar()->value() - screen;
        const double bottom = view->verticalScrollBar()->value() + 2 * screen;
        const auto boxOf = [&](const QTextBlock& paragraph) -> QRectF {
            layout->blockBoundingRect(paragraph);  // makes sure the paragraph is laid out
            const NoteLayoutFragment fragment = view->layoutFragment(paragraph);
            const auto box = fragment.codeBlockBackgroundFrame();
            return box ? box->frame.translated(fragment.frame().topLeft()) : QRectF();
        };
        // One block from its first paragraph: consecutive code paragraphs of one language, a
        // change of language starting another, as the code boxes split. Paragraphs above `from`
        // add nothing to the box beyond its first one's top; the box is followed no further down
        // than `until`.
        const auto collect = [&](QTextBlock first, double from, double until) {
            // The start, the language and an empty frame; the loop below widens the frame
            // paragraph by paragraph.
            Block block{first.position(), NoteParagraphInfo::ofParagraph(first).codeLanguage, QRectF()};
            QTextBlock paragraph = first;
            // Measured even when the first paragraph lies above `from`, since the bar is placed by
            // the top of the frame.
            block.frame = boxOf(paragraph);
            for (paragraph = paragraph.next(); isCodeOf(paragraph, block.language); paragraph = paragraph.next()) {
                const QRectF placed = layout->blockBoundingRect(paragraph);
                if (placed.bottom() < from) continue;
                block.frame = block.frame.united(boxOf(paragraph));
                // Checked after the paragraph has been added, so the frame reaches past `until`.
                // The loop after this one walks the rest of the block without measuring, so the
                // paragraph returned is still the first one beyond the block.
                if (placed.top() > until) break;
            }
            while (isCodeOf(paragraph, block.language)) paragraph = paragraph.next();
            // A block without a code box to sit on gets no bar.
            if (!block.frame.isNull()) found.append(block);
            return paragraph;
        };
        // Walks back to the block's first paragraph. A long block may begin far above the range,
        // and its start must come out the same at every scroll position, or its bar and open menu
        // would lose it.
        const auto startOf = [&](QTextBlock paragraph) {
            const std::optional<QString> language = NoteParagraphInfo::ofParagraph(paragraph).codeLanguage;
            while (isCodeOf(paragraph.previous(), language)) paragraph = paragraph.previous();
            return paragraph;
        };
        // Near the top of the note `top` is negative and counts as 0; a negative position for the
        // paragraph falls back to the start of the document.
        const int first = paragraphAtHeight(*text, std::max(0.0, top));
        QTextBlock paragraph = text->findBlock(std::max(first, 0));
        if (NoteParagraphInfo::ofParagraph(paragraph).isCode) paragraph = startOf(paragraph);
        while (paragraph.isValid()) {
            if (!NoteParagraphInfo::ofParagraph(paragraph).isCode) {
                if (paragraph.layout() && paragraph.layout()->position().y() > bottom) break;
                paragraph = paragraph.next();
                continue;
            }
            // Asking for the rectangle also makes sure the paragraph is laid out before its place
            // is compared.
            if (layout->blockBoundingRect(paragraph).top() > bottom) break;
            paragraph = collect(paragraph, top, bottom);
        }
        // An open menu or field stays with its block while that block is scrolled away.
        const auto listed = [&](int start) { return std::ranges::any_of(found, [start](const Block& b) { return b.start == start; }); };
        // The stored position must still be the exact start of a code block. After an edit it may
        // fall inside a paragraph, in plain text or in the middle of a block; then nothing is
        // collected and the open state is dropped below.
        if (open_ && !listed(open_->start)) {
            const QTextBlock opened = text->findBlock(open_->start);
            if (opened.isValid() && opened.position() == open_->start && NoteParagraphInfo::ofParagraph(opened).isCode &&
                startOf(opened) == opened) {
                // Measured from the top of the document without a lower limit, since the block
                // lies outside the range the others were collected for.
                collect(opened, 0, std::numeric_limits<double>::max());
                // The block was appended last but may lie above the others; sorting restores
                // document order.
                std::ranges::sort(found, {}, &Block::start);
            }
        }
    }
    blocks_ = found;
    const auto has = [&](int start) { return std::ranges::any_of(blocks_, [start](const Block& b) { return b.start == start; }); };
    // Both states are keyed by position, so a block that vanished or moved loses them here, before
    // `update` hands them to the bars.
    if (hoveredStart_ && !has(*hoveredStart_)) hoveredStart_.reset();
    if (open_ && !has(open_->start)) open_.reset();
    update();
}

// Matches bars to `blocks_` and gives each its fields, without measuring any text. Afterwards
// `views_`, `shownStarts_` and `blocks_` run in parallel, one entry per block.
void NoteCodeBlockHeaders::update() {
    NoteTextView* view = textView_;
    if (!view) return;
    ++updateCount_;
    // A bar stays with its block where the block is still listed at the same place, so its own
    // state (a draft, the copy confirmation) goes on; the others are reused in order.
    QList<NoteCodeBlockHeader*> kept(blocks_.size(), nullptr);
    QList<NoteCodeBlockHeader*> spare;
    for (qsizetype i = 0; i < views_.size(); ++i) {
        // Document positions are never negative, so -1 matches no block and the bar becomes spare.
        const int start = i < shownStarts_.size() ? shownStarts_[i] : -1;
        const auto at = std::ranges::find(blocks_, start, &Block::start);
        // With bars shown for 10 and 50 and blocks now at 50 and 90, the bar of 50 moves to the
        // first slot and the bar of 10 is spare, then serves 90. When typing above shifts 10 and
        // 50 to 11 and 51, both are spare and come back in the same order.
        if (at != blocks_.end() && !kept[at - blocks_.begin()]) kept[at - blocks_.begin()] = views_[i];
        else spare.append(views_[i]);
    }
    for (qsizetype i = 0; i < kept.size(); ++i)
        if (!kept[i] && !spare.isEmpty()) kept[i] = spare.takeFirst();
    qDeleteAll(spare);
    views_.clear();
    shownStarts_.clear();
    const QPointer<NoteCodeBlockHeaders> self(this);
    for (qsizetype i = 0; i < blocks_.size(); ++i) {
        const Block& block = blocks_[i];
        NoteCodeBlockHeader::Fields fields;
        fields.language = block.language;
        fields.showsCopy = hoveredStart_ == block.start;
        fields.mode = open_ && open_->start == block.start ? open_->mode : Mode::resting;
        // The callbacks capture the position by value, not the block or its index, because
        // `blocks_` may have been replaced by the time a bar calls back.
        const int start = block.start;
        fields.onMode = [self, start](Mode mode) {
            if (self) self->setMode(start, mode);
        };
        fields.onSetLanguage = [self, start](const std::optional<QString>& language) {
            if (self) self->applyLanguage(start, language);
        };
        fields.onCopy = [self, start] {
            if (self) self->copyBlock(start);
        };
        NoteCodeBlockHeader* bar = kept[i];
        if (bar) {
            bar->setFields(std::move(fields));
        } else {
            bar = new NoteCodeBlockHeader(std::move(fields), view->viewport());
            bar->show();
        }
        views_.append(bar);
        shownStarts_.append(start);
        // Placed only after the fields are set, as the bar's size depends on its mode and
        // language.
        placeView(bar, block.frame);
    }
}

// Follows the scroll bars using the frames of the last refresh; nothing is laid out or measured
// again.
void NoteCodeBlockHeaders::place() {
    for (qsizetype i = 0; i < views_.size() && i < blocks_.size(); ++i) placeView(views_[i], blocks_[i].frame);
}

void NoteCodeBlockHeaders::placeView(NoteCodeBlockHeader* view, const QRectF& frame) const {
    if (!textView_) return;
    const QFontMetricsF code(monospacedFont(14));
    const QSize size = view->sizeHint();
    // The row of 20 points centred on the box's first line of 14-point code, 12 inside its right edge.
    const double x = frame.right() - 12 - size.width();
    // For a frame starting at 100 and a font with ascent 13 and descent 4, the first line's middle
    // is at 100 + 12 + 8.5 = 120.5, and the row of 20 starts 10 higher, at 110.5.
    const double y = frame.top() + 12 + (code.ascent() + code.descent()) * 0.5 - 10;
    const QPointF scroll(textView_->horizontalScrollBar()->value(), textView_->verticalScrollBar()->value());
    // Frames are in document coordinates and the bars are children of the viewport, so the scroll
    // offset comes off. With the right edge fixed, a bar widened by its menu grows to the left.
    view->setGeometry(QRectF(QPointF(x, y) - scroll, QSizeF(size)).toRect());
    view->raise();
}

// Takes the pointer in document coordinates, like the frames it is tested against, or nothing when
// no block is to be hovered. The bars are updated only when the hovered block changes, not on
// every mouse move.
void NoteCodeBlockHeaders::updateHover(std::optional<QPointF> point) {
    if (!point) {
        if (hoveredStart_) {
            hoveredStart_.reset();
            update();
        }
        return;
    }
    const auto hit = std::ranges::find_if(blocks_, [&](const Block& block) { return block.frame.contains(*point); });
    if (hit != blocks_.end()) {
        if (hoveredStart_ == hit->start) return;
        hoveredStart_ = hit->start;
        update();
    } else if (hoveredStart_) {
        hoveredStart_.reset();
        update();
    }
}

// Closes the menu or field without moving the focus, unlike `setMode` with the resting mode.
void NoteCodeBlockHeaders::closeOpen() {
    if (!open_) return;
    open_.reset();
    update();
}

// There is one open state for the whole note, so opening a menu on one block puts the bar of any
// other back to rest in the same update.
void NoteCodeBlockHeaders::setMode(int start, Mode mode) {
    if (mode == Mode::resting) open_.reset();
    else open_ = Open{start, mode};
    update();
    // After the update, which has hidden the menu or field by then, so the keyboard goes back to
    // the text.
    if (mode == Mode::resting && textView_) textView_->setFocus(Qt::OtherFocusReason);
}

void NoteCodeBlockHeaders::applyLanguage(int start, const std::optional<QString>& language) {
    // Reset first, so a refresh or update set off by the edit already shows the bar at rest.
    open_.reset();
    if (!textView_) return;
    textView_->setCodeBlockLanguage(language, start);
    textView_->setFocus(Qt::OtherFocusReason);
    // The edit's restyle asks for the refresh; choosing the language the block already has
    // makes no edit, and the menu must close all the same.
    setNeedsUpdate();
}

void NoteCodeBlockHeaders::copyBlock(int start) {
    if (textView_) textView_->copyCodeBlockAsMarkdown(start, QGuiApplication::clipboard());
}

}  // namespace quillory
