/*
 * Lays the dialog out as one column whose size comes entirely from its layout. Nothing in that
 * column need be as wide as the window title, so an invisible spacer, measured from the title,
 * sets a minimum width.
 */
#include "app/AboutBox.h"

#include "app/Updates.h"
#include "ui/kit/Fonts.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QLabel>
#include <QVBoxLayout>

namespace quillory {

AboutBox::AboutBox(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("aboutBox"));
    setWindowTitle(QString::fromLatin1(title));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(6);
    auto* name = new QLabel(QStringLiteral("Quillory"));
    name->setObjectName(QStringLiteral("aboutName"));
    name->setFont(appTitle());
    auto* version = new QLabel(Updates::versionText());
    version->setObjectName(QStringLiteral("aboutVersion"));
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(name, 0, Qt::AlignHCenter);
    layout->addWidget(version, 0, Qt::AlignHCenter);
    layout->addSpacing(10);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    // A strut as wide as the title needs, inside the margins.
    const QMargins margins = layout->contentsMargins();
    // The layout adds its margins back around the strut, so they are taken off here. If the
    // title's width plus the allowance came to 250, the strut would be 250 - 24 - 24 = 202 and the
    // box at least 250 wide.
    layout->addSpacerItem(new QSpacerItem(widthForTitle(windowTitle()) - margins.left() - margins.right(), 0,
                                          QSizePolicy::Fixed, QSizePolicy::Fixed));
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

int AboutBox::widthForTitle(const QString& text) {
    // Title bars set their text in the desktop's bold window-title face; the bold application
    // font stands in for it.
    QFont font = QApplication::font();
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(text) + titleBarAllowance;
}

}  // namespace quillory
