/*
 * Builds one page that shows the kit's controls in different states, checks some of those states
 * and saves pictures of the page and of single controls, once in light and once in dark. Time
 * comes from a clock that the test moves by hand, so springs, fades, spinners and changing phrases
 * stand at a chosen moment when they are grabbed. Order matters: the appearance is set before
 * anything is built, the clock before the page is shown, and hover, focus and key presses come
 * before the clock advances, so that their animations have run out by the time of the grabs.
 */
#include "support/TestSupport.h"
#include "ui/kit/KitTestSupport.h"

#include "ui/kit/AccentPill.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/CardBadge.h"
#include "ui/kit/Colors.h"
#include "ui/kit/DimmedPanel.h"
#include "ui/kit/FieldWell.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Glass.h"
#include "ui/kit/GlassRoundButton.h"
#include "ui/kit/KitClock.h"
#include "ui/kit/LoadingWash.h"
#include "ui/kit/MenuKeyboardNavigation.h"
#include "ui/kit/MenuRow.h"
#include "ui/kit/NumberedMenuRow.h"
#include "ui/kit/Pill.h"
#include "ui/kit/PlayfulText.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/Toast.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

using namespace quillory;

namespace {

// A glass card holding other controls, as menus and popovers are shown.
class GlassCard : public QWidget {
public:
    // The widget's margins add to those of the layout placed on it: with the menu's left margin of
    // 20, its rows start 18 + 20 = 38 from the card's edge.
    explicit GlassCard(double radius = 14) : radius_(radius) { setContentsMargins(18, 18, 18, 18); }
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // A widget cannot paint outside its own rectangle, so the glass is drawn smaller to leave
        // room for its shadow, with the most room below. A card 320 wide gets glass 296 wide, from
        // 12 to 308.
        paintGlass(painter, QRectF(rect()).adjusted(12, 8, -12, -16), radius_, GlassLook{.tint = {}, .tintOpacity = 0, .shadow = true, .interactive = false});
    }
private:
    double radius_;
};

// Paints the symbol map.
class SymbolSheet : public QWidget {
public:
    // Adding 11 before dividing by 12 rounds the number of rows up: 25 names give 36 / 12 = 3 rows
    // and a sheet of 480 by 120, while 24 names give 2 rows.
    SymbolSheet() { setFixedSize(12 * 40, ((int(symbolNames().size()) + 11) / 12) * 40); }
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QStringList names = symbolNames();
        // Cells fill from left to right, then down: index 25 lands in column 1 of row 2, at (40,
        // 80).
        for (int i = 0; i < names.size(); ++i)
            paintSymbol(painter, QRectF((i % 12) * 40, (i / 12) * 40, 40, 40), names[i], 18, Appearance::current().primary());
    }
};

using test::hover;

// The colour comes from a palette role, not a fixed value, so the label follows the light or dark
// palette of the page. It has no parent until a layout takes it in.
QLabel* heading(const QString& text) {
    auto* label = new QLabel(text);
    label->setFont(appCaption());
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// The host becomes the parent of the widgets and has none itself until it is added to a layout.
// The stretch at the end takes up spare width, so the widgets stay together at the left.
QWidget* row(const QList<QWidget*>& widgets, int spacing = 12) {
    auto* host = new QWidget;
    auto* layout = new QHBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* widget : widgets) layout->addWidget(widget, 0, Qt::AlignVCenter);
    layout->addStretch();
    return host;
}

}  // namespace

class KitGalleryTest : public QObject {
    Q_OBJECT
    ManualClock clock;

private slots:
    void init() { KitClock::setCurrent(&clock); }
    // The kit's clock and the appearance are shared by the whole process. QtTest runs this after a
    // failed check too, so neither setting carries over into the next run.
    void cleanup() {
        KitClock::setCurrent(nullptr);
        Appearance::current().setDarkOverride(std::nullopt);
    }

    void gallery_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void gallery() {
        QFETCH(bool, dark);
        // Set before the page is built, because the palette below is read from the current
        // appearance just once.
        Appearance::current().setDarkOverride(dark);
        const QString suffix = dark ? "-dark" : "-light";

        QWidget page;
        page.setPalette(Appearance::current().palette());
        page.setAutoFillBackground(true);
        page.setFont(appBody());
        auto* columns = new QHBoxLayout(&page);
        columns->setContentsMargins(28, 28, 28, 28);
        columns->setSpacing(40);
        // The columns start without a parent and pass to the outer layout in the loop below.
        QVBoxLayout* column[2] = {new QVBoxLayout, new QVBoxLayout};
        for (QVBoxLayout* c : column) {
            c->setSpacing(10);
            columns->addLayout(c);
        }

        // Menu rows in a glass menu, under keyboard navigation.
        auto* menu = new GlassCard;
        auto* menuLayout = new QVBoxLayout(menu);
        menuLayout->setContentsMargins(20, 14, 20, 22);
        menuLayout->setSpacing(2);
        auto* newNote = new MenuRow({.title = "New Note", .symbol = "note.text", .trailing = MenuRow::Trailing::text("Ctrl+N")});
        menuLayout->addWidget(newNote);
        menuLayout->addWidget(new MenuRow({.title = "New Sticky", .symbol = "note", .isHighlighted = true}));
        menuLayout->addWidget(new MenuRow({.title = "Board", .symbol = "square.grid.2x2", .trailing = MenuRow::Trailing::badge("New")}));
        menuLayout->addWidget(new MenuRow({.title = "Move to Folder", .symbol = "folder", .trailing = MenuRow::Trailing::symbol("chevron.right")}));
        menuLayout->addWidget(new MenuRow({.title = "Paste", .symbol = "doc.on.doc", .isDimmed = true}));
        menuLayout->addWidget(new MenuRow({.title = "A compact row with a long title that is cut",
                                           .trailing = MenuRow::Trailing::text("Ctrl+Shift+K"), .isCompact = true}));
        menuLayout->addWidget(new NumberedMenuRow({.number = "1", .title = "Body", .isSelected = true}));
        menuLayout->addWidget(new NumberedMenuRow({.number = "2", .title = "Heading 1", .notation = "#"}));
        menuLayout->addWidget(new NumberedMenuRow({.number = "3", .title = "Heading 2", .notation = "##", .isDimmed = true}));
        menu->setFixedWidth(320);
        // The callback does nothing here; the host is kept to ask which row the keyboard has
        // selected.
        MenuKeyboardHost* host = menuKeyboardNavigation(menu, [] {});

        // Pills, badges and round buttons.
        auto* quietHovered = new Pill({.title = "Hovered"});
        auto* disabled = new Pill({.title = "Empty…"});
        disabled->setEnabled(false);
        auto* accent = new AccentPill({.title = "Continue"});
        auto* pills = row({new Pill({.title = "Cancel"}), new Pill({.title = "Restore", .isProminent = true}), quietHovered, disabled, accent});
        auto* badges = row({new CardBadge({.text = "12"}), new CardBadge({.text = "3", .symbol = "square.3.layers.3d", .isProminent = true}),
                            new CardBadge({.text = "PDF", .symbol = "doc.richtext"}), new CardBadge({.text = "1,024", .isProminent = true})}, 8);
        auto* liftedClose = new GlassRoundButton({.symbol = "xmark", .label = "Close", .help = "Close (Esc)"});
        auto* buttons = row({liftedClose, new GlassRoundButton({.symbol = "chevron.left", .label = "Back"}),
                             new GlassRoundButton({.symbol = "xmark", .label = "Close", .size = GlassRoundButton::Size::small}),
                             new GlassRoundButton({.symbol = "square.and.arrow.up", .label = "Share", .size = GlassRoundButton::Size::small})}, 8);

        // Wells.
        auto* wells = new QWidget;
        auto* wellsLayout = new QVBoxLayout(wells);
        wellsLayout->setContentsMargins(0, 0, 0, 0);
        auto* email = new FieldWell(12);
        email->field()->setPlaceholderText("Email address");
        auto* name = new FieldWell(12);
        name->field()->setText("Ada Lovelace");
        wellsLayout->addWidget(email);
        wellsLayout->addWidget(name);
        wells->setFixedWidth(320);

        // Loading washes: just shown, slow, with a symbol.
        auto* fresh = new LoadingWash;
        // Stays on show while the clock advances by a second, which is what brings out its
        // spinner; `fresh` is hidden for that time.
        auto* slow = new LoadingWash;
        auto* photo = new LoadingWash(QString("photo"));
        for (auto* wash : {fresh, slow, photo}) wash->setFixedSize(96, 72);

        // Playful text and toasts.
        auto* playful = new PlayfulText({.lines = {"Clean slate", "Nothing to rescue"}, .font = appHeadline(),
                                         .alignment = Qt::AlignCenter, .interval = 3.6});
        auto* toast = new Toast({new ToastSymbol({"checkmark.circle.fill", QColor(52, 199, 89)}), new QLabel("Imported 3 files")});
        auto* exportToast = new Toast({new ToastSymbol({"tray.and.arrow.down", AppAccent()}), new QLabel("Exported to Downloads"),
                                       new Pill({.title = "Show"})});

        // A dimmed panel over a small area.
        auto* sheetCard = new GlassCard(20);
        auto* sheetLayout = new QVBoxLayout(sheetCard);
        sheetLayout->setContentsMargins(20, 16, 20, 24);
        sheetLayout->setSpacing(14);
        auto* question = new QLabel("Delete everything?");
        question->setFont(appHeadline());
        question->setAlignment(Qt::AlignCenter);
        sheetLayout->addWidget(question);
        sheetLayout->addWidget(row({new Pill({.title = "Cancel"}), new Pill({.title = "Delete Forever", .isProminent = true})}, 10));
        auto* dimmed = new DimmedPanel({.alignment = Qt::AlignCenter, .inset = 24}, sheetCard);
        dimmed->setFixedSize(360, 220);

        // The left alignment keeps a control at its own width where the column is wider; without
        // it the layout could stretch the control across.
        const auto add = [&](int c, const QString& title, QWidget* widget) {
            column[c]->addSpacing(8);
            column[c]->addWidget(heading(title));
            column[c]->addWidget(widget, 0, Qt::AlignLeft);
        };
        add(0, "Menu rows", menu);
        add(0, "Field wells", wells);
        add(0, "Dimmed panel", dimmed);
        add(1, "Pills", pills);
        add(1, "Badges", badges);
        add(1, "Round glass buttons", buttons);
        add(1, "Loading wash", row({fresh, slow, photo}));
        add(1, "Playful text", playful);
        add(1, "Toasts", row({toast, exportToast}));
        add(1, "Symbols", new SymbolSheet);
        // Spare height of the shorter column gathers at its foot instead of spreading between its
        // controls.
        for (QVBoxLayout* c : column) c->addStretch();

        // The playful text is caught halfway through a change of phrase.
        const qint64 boundary = (978'307'200'000 + qint64(600'000) * 3600);
        // From 750 ms before the boundary, the advance of one second further down ends 250 ms
        // after it, while the phrase is still changing. The two numbers belong together: altering
        // one alone can fail the check on transitionProgress.
        clock.setNow(QDateTime::fromMSecsSinceEpoch(boundary - 750, Qt::UTC));
        // The whole page, even where it is taller than the screen: squeezed to fit, its layout would
        // give a row no height.
        page.resize(page.sizeHint());
        page.show();
        page.activateWindow();
        // Keyboard focus takes effect only in an active window, so the focus ring checked below
        // depends on this wait.
        QVERIFY(QTest::qWaitForWindowActive(&page));
        fresh->hide();  // the quick load: re-shown below after the others turned slow
        hover(quietHovered);
        hover(liftedClose);
        name->field()->setFocus();
        QCoreApplication::processEvents();
        QTest::keyClick(menu, Qt::Key_Down);  // keyboard-selects "New Note"
        // The selection is named by the title of the row, and the first press of Down picks the
        // first row.
        QCOMPARE(host->selection(), std::optional<QString>("New Note"));
        clock.advance(1.0);  // springs, fades and the toast bounce settle; the slow wash spins
        fresh->show();
        // Both washes run on the same clock; what differs is how long each has been on show.
        QVERIFY(slow->showsSpinner() && !fresh->showsSpinner());
        QCOMPARE(name->ringOpacity(), 1.0);
        // The range is loose on purpose: it proves that the grab catches the change under way, not
        // that it is exactly half done.
        QVERIFY(playful->transitionProgress() > 0.2 && playful->transitionProgress() < 0.8);

        // Showing `fresh` again puts it back into the layout of its row, so the size the page asks
        // for is taken anew before the grab.
        page.resize(page.sizeHint());
        test::saveGrab(page, "kit-gallery" + suffix);
        const QList<std::pair<QString, QWidget*>> controls = {
            {"menu-rows", menu}, {"pills", pills}, {"badges", badges}, {"round-buttons", buttons}, {"field-wells", wells},
            {"loading-wash", slow}, {"playful-text", playful}, {"toast", exportToast}, {"dimmed-panel", dimmed}};
        for (const auto& [control, widget] : controls) QVERIFY(QFile::exists(test::saveGrab(*widget, "kit-" + control + suffix)));

        // The accent pill is painted in the accent of this appearance with its label colour.
        const QImage pill = accent->grab().toImage();
        // Samples one pixel at the middle of the pill, near its top edge, so that the title does
        // not get in the way. Coordinates are in device pixels: at ratio 2 an image 206 wide gives
        // 206 / 2 / 2 * 2 = 102, in row 6.
        QCOMPARE(pill.pixelColor(pill.width() / 2 / int(pill.devicePixelRatio()) * int(pill.devicePixelRatio()), 3 * int(pill.devicePixelRatio())).rgb(),
                 AppAccent(dark).rgb());
    }
};

// The class with Q_OBJECT is declared in a source file, so its moc output has to be included after
// it, as the next line does.
QUILLORY_TEST_MAIN(KitGalleryTest)
#include "tst_kit_gallery.moc"
