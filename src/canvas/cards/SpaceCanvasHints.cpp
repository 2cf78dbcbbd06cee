/*
 * Chooses the texts shown on an empty canvas and lays them out in a widget. The constructor builds
 * the symbol, the lines and the instruction once; follow then fits them to the level, the hour and
 * the backdrop, and is meant to be called again whenever one of these changes. Until the first
 * follow the lines are empty and the width is not set.
 */
#include "canvas/cards/SpaceCanvasHints.h"

#include "canvas/SpaceView.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/KeyNames.h"
#include "ui/kit/PlayfulText.h"
#include "ui/kit/Toast.h"

#include <QLabel>
#include <QVBoxLayout>

namespace quillory {

SpaceHintLines greetingLines(int hour) {
    // Both ends of each range belong to it: 11 is still morning and 12 is afternoon. A value
    // outside the day, such as -1 or 24, falls through to night.
    if (hour >= 5 && hour <= 11) return SpaceHintLines::morning;
    if (hour >= 12 && hour <= 16) return SpaceHintLines::afternoon;
    if (hour >= 17 && hour <= 21) return SpaceHintLines::evening;
    return SpaceHintLines::night;
}

QStringList hintLines(SpaceHintLines set) {
    switch (set) {
    case SpaceHintLines::morning:
        return {QStringLiteral("Good morning. What\u2019s on your mind?"), QStringLiteral("A fresh start. What comes first?"),
                QStringLiteral("Morning. Start with a thought.")};
    case SpaceHintLines::afternoon:
        return {QStringLiteral("Good afternoon. What are you working on?"),
                QStringLiteral("Midday check-in: what\u2019s on your mind?"), QStringLiteral("Make some room for an idea.")};
    case SpaceHintLines::evening:
        return {QStringLiteral("Good evening. Anything to capture?"), QStringLiteral("Winding down? Jot it down."),
                QStringLiteral("What did today leave you with?")};
    case SpaceHintLines::night:
        return {QStringLiteral("Late night thoughts?"), QStringLiteral("Still up? Write it down."),
                QStringLiteral("The quiet hours are good for ideas.")};
    case SpaceHintLines::board:
        return {QStringLiteral("A blank canvas"), QStringLiteral("Add a shape or a note"),
                QStringLiteral("Sketch something out")};
    case SpaceHintLines::folder:
        return {QStringLiteral("Drop something here"), QStringLiteral("Empty for now"),
                QStringLiteral("Room for anything")};
    }
    // Reached only by a value outside the enum, which gets no lines.
    return {};
}

bool canShowCanvasHints(const SpaceView& view) {
    const SpaceViewState& s = view.state();
    return view.inputs().isVisible && !s.editingTitleID && s.draggingIDs.isEmpty() && !s.isDropTargeted &&
           !s.marquee && !s.isCreationMenuPresented && !s.rightClickPoint && !s.cardMenu;
}

QString SpaceCanvasHint::instructionText() {
    return QStringLiteral("Press %1 for a note, click + or right-click to add anything else, or drop files here.")
        .arg(shortcutText(u"Ctrl+N"));
}

SpaceCanvasHint::SpaceCanvasHint(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    // Clicks and drags pass through the hint and its children to what lies beneath, so the hint
    // does not block the canvas.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    symbol_ = new ToastSymbol(ToastSymbol::Fields{QStringLiteral("tray.and.arrow.down"), Appearance::current().tertiary()},
                              this);
    symbol_->setFont(systemFont(32, QFont::Light));
    lines_ = new PlayfulText(PlayfulText::Fields{}, this);
    auto* instruction = new QLabel(instructionText(), this);
    instruction->setTextFormat(Qt::PlainText);
    instruction->setWordWrap(true);
    instruction->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    instruction->setFont(systemFont(13));
    instruction_ = instruction;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(symbol_, 0, Qt::AlignHCenter);
    column->addWidget(lines_);
    column->addWidget(instruction_);
}

// No value means a space, false a folder, true a board. The hour matters only for a space: at 9 a
// space gets the morning lines at 22 and a width of 420, a folder its own lines at 20 and a width
// of 320.
void SpaceCanvasHint::follow(std::optional<bool> levelIsBoard, int hour, bool light, bool active) {
    const bool level = levelIsBoard.has_value();
    const QColor secondary = light ? QColor(0, 0, 0, 128) : QColor(255, 255, 255, 153);
    PlayfulText::Fields fields;
    fields.lines = hintLines(level ? (*levelIsBoard ? SpaceHintLines::board : SpaceHintLines::folder)
                                   : greetingLines(hour));
    fields.font = level ? systemFont(20) : systemFont(22);
    fields.color = level ? Appearance::current().secondary() : secondary;
    fields.alignment = Qt::AlignHCenter;
    fields.interval = 3.6;
    fields.isActive = active;
    const PlayfulText::Fields& old = lines_->fields();
    // The fields are set only when one of them differs, so a repeated call with the same input
    // leaves the running lines alone.
    if (old.lines != fields.lines || old.font != fields.font || old.color != fields.color ||
        old.isActive != fields.isActive || old.alignment != fields.alignment || old.interval != fields.interval)
        lines_->setFields(fields);
    // shownLevel_ starts without a value, which also means a space. Without configured_, a first
    // call for a space would look unchanged and skip the visibility, spacing and width set here.
    if (!configured_ || shownLevel_ != levelIsBoard) {
        configured_ = true;
        shownLevel_ = levelIsBoard;
        symbol_->setVisible(level);
        instruction_->setVisible(!level);
        // The cast relies on the constructor having installed a QVBoxLayout.
        static_cast<QVBoxLayout*>(layout())->setSpacing(level ? 12 : 10);
        setFixedWidth(level ? levelWidth : spaceWidth);
    }
    // Outside the block above, because the backdrop can turn light or dark while the level stays
    // the same.
    QPalette colours = instruction_->palette();
    colours.setColor(QPalette::WindowText, secondary);
    instruction_->setPalette(colours);
    // Comes last: the height follows from the fixed width, the wrapped instruction and which parts
    // are shown, all settled above.
    adjustSize();
}

QStringList SpaceCanvasHint::lines() const { return lines_->fields().lines; }

// isVisible is also false while the hint itself or a parent is not shown, so the result is empty
// then, even for a space.
QString SpaceCanvasHint::instruction() const { return instruction_->isVisible() ? instructionText() : QString(); }

}  // namespace quillory
