/*
 * Builds the small close button of a panel, with its translated label and tooltip, and hands it
 * the action that closes.
 */
#include "ui/kit/PanelCloseButton.h"

#include <QCoreApplication>
#include <QWidget>

namespace quillory {

GlassRoundButton* makePanelCloseButton(std::function<void()> close, QWidget* parent) {
    auto* button = new GlassRoundButton({.symbol = QStringLiteral("xmark"),
                                         .label = QCoreApplication::translate("PanelCloseButton", "Close"),
                                         .help = std::nullopt,
                                         .size = GlassRoundButton::Size::small,
                                         .action = std::move(close)},
                                        parent);
    button->setObjectName(QStringLiteral("closeButton"));
    // Only names the key: nothing here binds Escape, so the panel has to answer it.
    button->setToolTip(QCoreApplication::translate("PanelCloseButton", "Close (Esc)"));
    return button;
}

}  // namespace quillory
