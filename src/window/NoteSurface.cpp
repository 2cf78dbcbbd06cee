#include "window/NoteSurface.h"

#include "canvas/cards/SpaceCardChrome.h"
#include "model/Continuation.h"
#include "notes/editor/NoteOpeningSurface.h"
#include "notes/editor/NoteTitlebarFill.h"
#include "storage/FileAssetStorage.h"
#include "storage/LinkPreviewStorage.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Colors.h"
#include "ui/kit/GlassRoundButton.h"
#include "ui/kit/KitClock.h"
#include "ui/kit/ScaleFade.h"
#include "window/ContentView.h"
#include "window/NoteTextEditor.h"
#include "window/SpaceCardViews.h"
#include "window/WindowLibrary.h"

#include <QApplication>
#include <QGraphicsWidget>
#include <QPainter>

namespace quillory {

namespace {

constexpr int buttonInset = 24;
// The editor and its buttons fade in once the surface has grown, and out as it starts to shrink.
constexpr Animation contentIn = Animation::easeOut(ContentView::noteContentFadeIn);
constexpr Animation contentOut = Animation::easeOut(ContentView::noteFadeOut);

}  // namespace

NoteSurface::NoteSurface(ContentView& view, WindowLibrary* library, NoteEditorFactory editor, QWidget* parent,
                         std::shared_ptr<NoteCaretMemory> carets)
    : QWidget(parent),
      view_(view),
      library_(library),
      makeEditor_(editor ? std::move(editor) : NoteEditorFactory(makeNoteTextEditor)),
      clock_(KitClock::current()),
      carets_(std::move(carets)) {
    setObjectName(QStringLiteral("noteSurface"));
    setAttribute(Qt::WA_NoSystemBackground);
    // While the card opens the surface holds the keyboard for the note's text.
    setFocusPolicy(Qt::ClickFocus);
    wantsTextFocus_ = true;
    ContentView* window = &view_;
    back_ = new GlassRoundButton({QStringLiteral("arrow.left"), QStringLiteral("Back to space"), std::nullopt,
                                  GlassRoundButton::Size::regular, [window] { window->closeNote(); }},
                                 this);
    export_ = new GlassRoundButton({QStringLiteral("arrow.down.doc"), QStringLiteral("Export as Markdown"),
                                    QStringLiteral("Export as Markdown to Downloads"), GlassRoundButton::Size::regular,
                                    [window] { window->exportOpenNoteAsMarkdown(); }},
                                   this);

    titlebar_ = new NoteTitlebarFill(editorFill(), true, this);
    titlebar_->lower();

    // A surface made on an expanded state starts there; one made on a card grows later.
    expansion_ = expansionTo_ = view_.noteSurfaceExpanded() ? 1 : 0;
    opacity_ = opacityTo_ = view_.noteSurfaceOpacity();
    connect(&view_, &ContentView::noteSurfaceExpandedChanged, this, &NoteSurface::updateExpansion);
    connect(&view_, &ContentView::noteSurfaceOpacityChanged, this, &NoteSurface::updateOpacity);
    for (auto signal : {&ContentView::openedCardChanged, &ContentView::openedPlacementChanged,
                        &ContentView::noteSurfaceExpandedChanged})
        connect(&view_, signal, this, &NoteSurface::updateOpening);
    for (auto signal : {&ContentView::showEditorContentChanged, &ContentView::noteChanged, &ContentView::notesChanged,
                        &ContentView::backlinkTargetsChanged, &ContentView::fileAssetsChanged})
        connect(&view_, signal, this, &NoteSurface::updateContent);
    connect(&clock_, &KitClock::frame, this, &NoteSurface::step);
    // A click into a text that waits for its caret gives it the keyboard there and then.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (wantsTextFocus_ && editor_ && editor_->isAncestorOf(now)) giveTextTheKeyboard();
    });
    contentShown_ = view_.showEditorContent();  // a surface made showing its content shows it at once
    updateOpening();
    updateContent();
}

NoteSurface::~NoteSurface() {
    if (holdingFrames_) clock_.releaseFrames();
    // The editor hands out its last typing as it goes; the window's notice of it must not come
    // back into a surface that is half gone.
    disconnect(&view_, nullptr, this, nullptr);
    rememberCaret();
    delete std::exchange(editor_, nullptr);
}

void NoteSurface::rememberCaret() {
    // A text that never had the keyboard keeps what was remembered before.
    if (!carets_ || !editor_ || !editorNote_ || wantsTextFocus_) return;
    if (const std::optional<int> caret = editor_->caretPosition()) carets_->insert(*editorNote_, *caret);
}

void NoteSurface::giveTextTheKeyboard() {
    if (!wantsTextFocus_ || !isVisible()) return;
    // Until the text takes the keyboard, it stays here and the keys typed wait, in order; a text
    // that took it already (a click into it) keeps it.
    const bool textHasIt = editor_ && editor_->isAncestorOf(QApplication::focusWidget());
    if (!hasFocus() && !textHasIt) setFocus(Qt::OtherFocusReason);
    if (!editor_ || !contentShown_ || handingOver_) return;
    // A turn later: the new editor has laid itself out (its margins are set then) before what
    // was typed ahead goes in.
    handingOver_ = true;
    QMetaObject::invokeMethod(this, [self = QPointer<NoteSurface>(this)] {
        if (self) self->handOverKeyboard();
    }, Qt::QueuedConnection);
}

void NoteSurface::handOverKeyboard() {
    handingOver_ = false;
    if (!wantsTextFocus_ || !editor_ || !contentShown_ || !isVisible()) return;
    std::optional<int> caret;
    if (carets_ && editorNote_)
        if (const auto kept = carets_->constFind(*editorNote_); kept != carets_->cend()) caret = *kept;
    // A text that took the keyboard meanwhile (a click into it) keeps its caret. Else a long note
    // still going in takes it once its text there is in, and the keys typed wait here till then.
    const bool textHasIt = editor_->isAncestorOf(QApplication::focusWidget());
    if (!textHasIt && !editor_->canPlaceCaret(caret)) return;
    wantsTextFocus_ = false;
    if (!textHasIt) editor_->focusText(caret);
    const auto typed = std::exchange(typedAhead_, {});
    for (const std::unique_ptr<QKeyEvent>& key : typed)
        if (QWidget* receiver = QApplication::focusWidget()) QApplication::sendEvent(receiver, key.get());
}

void NoteSurface::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    giveTextTheKeyboard();
}

void NoteSurface::keyPressEvent(QKeyEvent* event) {
    // Typed ahead of the text: kept for it. Escape, and keys its children leave alone, go on.
    if (hasFocus() && wantsTextFocus_ && event->key() != Qt::Key_Escape) {
        typedAhead_.push_back(std::unique_ptr<QKeyEvent>(event->clone()));
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

QRectF NoteSurface::surfaceRect() const { return opening_ ? opening_->look().frame : QRectF(rect()); }

bool NoteSurface::cardIsDark() const {
    // The card keeps the look it had on the canvas: the space's scheme on the top level.
    const ContentView::ColorScheme scheme =
        view_.openFolderIDs().isEmpty() ? view_.canvasColorScheme() : view_.colorScheme();
    return scheme == ContentView::ColorScheme::dark;
}

QColor NoteSurface::editorFill() const {
    return view_.colorScheme() == ContentView::ColorScheme::dark ? darkCardFill() : palette().color(QPalette::Window);
}

void NoteSurface::updateOpening() {
    const bool expanded = view_.noteSurfaceExpanded();
    titlebar_->setColor(editorFill());
    titlebar_->setFillVisible(!view_.openedPlacement() || expanded);
    if (!view_.openedPlacement() || !view_.openedCard()) {
        delete std::exchange(opening_, nullptr);
        cardScene_.reset();
        cardPlacement_.reset();
        update();
        return;
    }
    const SpacePlacement& placement = *view_.openedPlacement();
    const bool dark = cardIsDark();
    if (cardPlacement_ != placement.id) {
        // The card's own view, made once per opening, as the canvas draws it.
        cardPlacement_ = placement.id;
        cardScene_ = std::make_unique<QGraphicsScene>();
        QGraphicsWidget* card = space_card_views::make(view_.cardContent(placement), view_);
        card->resize(placement.width, placement.height);
        cardScene_->addItem(card);
    }
    const Appearance& appearance = Appearance::current();
    NoteOpeningSurface::Fields fields{
        *view_.openedCard(),
        QSizeF(placement.width, placement.height),
        expanded,
        cardBackgroundStyle(placement, dark, appearance.reduceTransparency()).color,
        editorFill(),
        [this](QPainter& painter) { paintOpenedCard(painter); }};
    if (!opening_) {
        // Made on the state the window is in; later turns fade the card's picture.
        opening_ = new NoteOpeningSurface(std::move(fields), this);
        opening_->setGeometry(rect());
        opening_->lower();
        titlebar_->lower();
        opening_->show();
    } else {
        opening_->setFields(std::move(fields));
    }
    opening_->setExpansion(expansion_);
    opening_->setSurfaceOpacity(opacity_);
    update();
}

void NoteSurface::paintOpenedCard(QPainter& painter) {
    if (!cardScene_ || !view_.openedPlacement()) return;
    const QRectF card(0, 0, view_.openedPlacement()->width, view_.openedPlacement()->height);
    const Appearance::Drawing scheme(cardIsDark());
    cardScene_->render(&painter, card, card);
}

NoteEditorFields NoteSurface::editorFields() const {
    ContentView* window = &view_;
    NoteEditorFields fields;
    fields.note = view_.note();
    // An edit carries its note's id: one for a note the window has left goes to that note.
    fields.setNote = [window, library = library_](const Note& note) {
        if (note.id == window->note().id) window->setNote(note);
        else if (library) library->storeNote(note);
    };
    if (library_) fields.editorFlush = &library_->noteEditorFlush();
    // The window outlives every editor it builds: the editors borrow its stores.
    fields.assetStorage = std::shared_ptr<FileAssetStorage>(std::shared_ptr<void>(), &view_.assetStorage());
    fields.linkStorage = std::shared_ptr<LinkPreviewStorage>(std::shared_ptr<void>(), &view_.linkStorage());
    fields.assets = view_.fileAssets();
    fields.linkTargets = NoteLinkTargetList([window] { return window->linkTargets(); });
    fields.backlinks = view_.backlinkTargets();
    fields.importImage = [window](const QString& path, std::function<void(const FileAsset*, const QString&)> done) {
        thenOn(window->importImage(path), window, [done](const StorageResult<FileAsset>& imported) {
            if (imported) done(&*imported, {});
            else done(nullptr, imported.error().text());
        });
    };
    fields.openImage = [window](const FileAsset& asset) {
        window->setOpenedFileCard(std::nullopt);
        window->setOpenedFile(asset);
    };
    fields.onOpenNote = [window](const QUuid& id) { window->openLinkedNote(id); };
    fields.onSearchTag = [window](const QString& tag) { window->searchTag(tag); };
    return fields;
}

void NoteSurface::updateContent() {
    const bool shows = view_.showEditorContent();
    const bool turned = shows != contentShown_;
    contentShown_ = shows;
    const bool animated = turned && !view_.reduceMotion();
    if (turned && !shows) rememberCaret();
    const QUuid noteID = view_.note().id;
    if (shows && editorNote_ != noteID) {
        // Another note gets a fresh editor, and its own backlinks; its text takes the keyboard.
        rememberCaret();
        editorNote_ = noteID;
        view_.setBacklinkTargets(view_.backlinks(noteID));
        wantsTextFocus_ = true;
        delete std::exchange(editor_, nullptr);
        editor_ = makeEditor_(editorFields(), this);
        editor_->setGeometry(rect());
        editor_->hide();  // shown below, with the buttons
        connect(editor_, &NoteEditorWidget::textGrew, this, &NoteSurface::giveTextTheKeyboard);
    } else if (editor_) {
        editor_->update(editorFields());
    }
    for (QWidget* part : {static_cast<QWidget*>(editor_), static_cast<QWidget*>(back_), static_cast<QWidget*>(export_)})
        if (part) scale_fade::setVisible(part, shows, shows ? contentIn : contentOut, animated);
    back_->raise();
    export_->raise();
    resizeEvent(nullptr);
    if (shows) giveTextTheKeyboard();
}

void NoteSurface::startMotion() {
    if (holdingFrames_) return;
    holdingFrames_ = true;
    clock_.holdFrames();
}

void NoteSurface::updateExpansion() {
    const double target = view_.noteSurfaceExpanded() ? 1 : 0;
    if (target == expansionTo_) return;
    expansionFrom_ = expansion_;
    expansionTo_ = target;
    expanding_ = target > expansion_;
    expansionStart_ = clock_.seconds();
    if (view_.reduceMotion()) expansion_ = target;
    else startMotion();
    if (opening_) opening_->setExpansion(expansion_);
    update();
}

void NoteSurface::updateOpacity() {
    const double target = view_.noteSurfaceOpacity();
    if (target == opacityTo_) return;
    opacityFrom_ = opacity_;
    opacityTo_ = target;
    opacityStart_ = clock_.seconds();
    opacityDuration_ = target > opacity_ ? ContentView::noteFadeIn : ContentView::noteFadeOut;
    if (view_.reduceMotion()) opacity_ = target;
    else startMotion();
    if (opening_) opening_->setSurfaceOpacity(opacity_);
    update();
}

void NoteSurface::step() {
    if (!holdingFrames_) return;
    const double now = clock_.seconds();
    const NoteCurve& curve = expanding_ ? noteOpenCurve : noteCloseCurve;
    const double grown = curve.progress(now - expansionStart_);
    expansion_ = expansionFrom_ + (expansionTo_ - expansionFrom_) * grown;
    const double faded = Animation::easeOut(opacityDuration_).progress(now - opacityStart_);
    opacity_ = opacityDuration_ > 0 ? opacityFrom_ + (opacityTo_ - opacityFrom_) * faded : opacityTo_;
    if (grown >= 1 && (opacityDuration_ <= 0 || faded >= 1)) {
        expansion_ = expansionTo_;
        opacity_ = opacityTo_;
        holdingFrames_ = false;
        clock_.releaseFrames();
    }
    if (opening_) {
        opening_->setExpansion(expansion_);
        opening_->setSurfaceOpacity(opacity_);
    }
    update();
}

void NoteSurface::paintEvent(QPaintEvent*) {
    // The opening surface draws the card on its way; otherwise the editor's plain fill.
    if (opening_) return;
    QPainter painter(this);
    painter.setOpacity(opacity_);
    painter.fillRect(rect(), editorFill());
}

void NoteSurface::resizeEvent(QResizeEvent*) {
    if (editor_) editor_->setGeometry(rect());
    if (opening_) opening_->setGeometry(rect());
    titlebar_->setGeometry(0, 0, width(), int(NoteTitlebarFill::stripHeight));
    const QSize back = back_->sizeHint();
    back_->setGeometry(buttonInset, buttonInset, back.width(), back.height());
    const QSize exporting = export_->sizeHint();
    export_->setGeometry(width() - buttonInset - exporting.width(), buttonInset, exporting.width(), exporting.height());
}

}  // namespace quillory
