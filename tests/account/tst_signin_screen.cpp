#include "support/KitTestEnvironment.h"

#include "AuthTestSupport.h"
#include "account/Account.h"
#include "account/SignInCards.h"
#include "account/SignInView.h"
#include "platform/Workspace.h"
#include "support/TestSupport.h"
#include "ui/kit/AccentPill.h"
#include "ui/kit/Colors.h"
#include "ui/kit/Pill.h"
#include "ui/kit/ScaleFade.h"
#include "ui/kit/TintedTextButton.h"

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

using namespace quillory;
using test::await;

namespace {

using Kind = SignInView::Step::Kind;

// A screen over an account that follows a stand-in of the hosted services, in a window of its own.
struct ScreenFixture : test::AuthFixture {
    // Members are destroyed in reverse order, so the window and the view inside it go before the
    // account the view was built on.
    std::unique_ptr<Account> account;
    std::unique_ptr<QWidget> window;
    // Owned by the window through Qt's parent link; it must not be deleted separately.
    SignInView* view = nullptr;

    // Builds the screen in a fixed order: the account first has to hear that nobody is signed in,
    // then gets its welcome name, and only then is the view created, because the name decides the
    // step it opens on. The default is a null string, which opens the sign-in step.
    explicit ScreenFixture(const QString& welcomeName = {}) {
        AccountEnvironment environment;
        environment.auth = client();
        environment.identify = [](const QUuid&) {};
        environment.resetAnalytics = [] {};
        environment.listens = true;
        account = std::make_unique<Account>(std::move(environment));
        if (!QTest::qWaitFor([this] { return account->state() == Account::State::signedOut(); }, 20'000))
            qFatal("the account never heard from the stand-in");
        account->setWelcomeName(welcomeName);
        window = std::make_unique<QWidget>();
        window->resize(1200, 800);
        view = new SignInView(*account, window.get());
        view->setGeometry(window->rect());
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get())) qFatal("the window never showed");
    }

    // Finds a descendant by type and object name. A missing one ends the process, so callers can
    // use the result without a null check; QVERIFY would not do here, as its bare return does not
    // compile in a function that returns a value.
    template <typename T>
    T* child(const char* name) const {
        auto* found = view->findChild<T*>(QLatin1String(name));
        if (!found) qFatal("no child %s", name);
        return found;
    }
    QLineEdit* field(const char* name) const { return child<SignInField>(name)->field(); }
    // Replaces what the field holds: the first key typed overwrites the selection. An empty text
    // presses no key and so leaves the old contents in place.
    void type(const char* name, const QString& text) {
        QLineEdit* edit = field(name);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }
    // The last request to e-mail a code, as the service read it.
    QJsonObject lastOTPBody() const {
        // Searches backwards so that a resend hides the request before it. With no match the
        // result is an empty object, so checking that a key is absent proves something only once a
        // request is known to have arrived.
        for (qsizetype i = standIn.requests().size() - 1; i >= 0; --i)
            if (standIn.requests()[i].path.endsWith(u"/otp"))
                return QJsonDocument::fromJson(standIn.requests()[i].body).object();
        return {};
    }
    int otpRequests() const { return standIn.countRequests("POST", QStringLiteral("otp")); }
};

QColor pixel(const QImage& image, QPointF at) { return image.pixelColor(at.toPoint()); }

}  // namespace

class SignInScreenTest : public QObject {
    Q_OBJECT

private slots:
    // Takes each URL, opens nothing and answers true, so no browser starts during the run.
    // linksRowAndTerms swaps in an opener of its own and has to restore this one for the tests
    // after it.
    void initTestCase() { workspace::setOpener([](const QUrl&) { return true; }); }

    // First: no other test may have loaded the pictures yet.
    void missingPictureIsLookedForAgain();
    void stickyColours();
    void visibilityByWidth_data();
    void visibilityByWidth();
    void placement();
    void landingAndLeavingMotion();
    void reducedMotionOnlyFades();
    void pointerMapping_data();
    void pointerMapping();
    void pointerFollowsTheMouse();

    void opening_data();
    void opening();
    void linksRowAndTerms();
    void malformedAddressesKeepContinueDisabled_data();
    void malformedAddressesKeepContinueDisabled();
    void codeStepFromCreateAndSignIn();
    void busyTitlesAndOneRequest();
    void googleWaitAndCancel();
    void googleWaitRunsOut();
    void codeStepHeadingFadesIn();
    void failuresAndLinkProblems();
    void leavingCard();
};

// MARK: Backdrop

void SignInScreenTest::missingPictureIsLookedForAgain() {
    test::KitTestEnvironment kit;
    // Only the palms picture is reported as missing; the rest are still found where they normally
    // are.
    setDemoArtLocator([](DemoArt art) { return art == DemoArt::palms ? std::nullopt : demoArtResource(art); });
    SignInCards cards;
    cards.resize(1200, 800);
    cards.setHasLanded(true);
    // Two seconds is well past the last card's start at 0.54 s, so all ten cards have landed and
    // are painted by the grab.
    kit.clock.advance(2);
    const QImage before = cards.grab().toImage();
    // Ten cards are on show at this width, but the one whose picture is missing is not kept, which
    // leaves 9. Keeping it would fix the empty frame in place for good.
    QCOMPARE(cards.cachedFaces(), 9);
    // The face alone: the picture's frame holds the faint wash.
    const auto& face = signInCards().front().content;
    QImage drawn(signInCardFaceSize(face).toSize(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::white);
    {
        QPainter painter(&drawn);
        // A false result says the face was painted without its picture.
        QVERIFY(!paintSignInCardFace(painter, face));
    }
    const QColor wash = pixel(drawn, {100, 66});
    // A nearly neutral, light pixel is accepted instead of an exact colour: red and blue may
    // differ by at most 3, and red must be above 200.
    QVERIFY2(std::abs(wash.red() - wash.blue()) < 4 && wash.red() > 200, qPrintable(wash.name()));

    // The picture is back: the next paint finds it and keeps the face.
    setDemoArtLocator({});
    cards.grab();
    QCOMPARE(cards.cachedFaces(), 10);
    QVERIFY(!demoArtImage(DemoArt::palms).isNull());
}

void SignInScreenTest::stickyColours() {
    test::KitTestEnvironment kit;
    // Paints one sticky card with the given gradient name and returns the colour 6 pixels in from
    // the right edge, at half height.
    const auto sample = [](const QString& gradient) {
        const SignInCardFace face = StickyCard{gradient, QStringLiteral("T"), QStringLiteral("N"), 170};
        const QSizeF size = signInCardFaceSize(face);
        QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paintSignInCardFace(painter, face);
        painter.end();
        return pixel(image, {size.width() - 6, size.height() / 2});
    };
    // An unknown gradient name falls back to a fixed grey. The two checks below make sure that
    // real names do not end up there and differ from each other.
    QCOMPARE(sample(QStringLiteral("nope")), QColor(142, 142, 147));
    QVERIFY(sample(QStringLiteral("aurora")) != QColor(142, 142, 147));
    QVERIFY(sample(QStringLiteral("aurora")) != sample(QStringLiteral("sunset")));
}

void SignInScreenTest::visibilityByWidth_data() {
    QTest::addColumn<double>("width");
    QTest::addColumn<QList<int>>("shown");
    QTest::newRow("1200") << 1200.0 << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Cards 1, 4, 6 and 9 have gone at 1000 but are present at 1200, so their limit lies between
    // the two.
    QTest::newRow("1000") << 1000.0 << QList<int>{0, 2, 3, 5, 7, 8};
    // This row and the next stand on either side of a limit: cards 3 and 8 need a width of at
    // least 900.
    QTest::newRow("899") << 899.0 << QList<int>{0, 2, 5, 7};
    QTest::newRow("900") << 900.0 << QList<int>{0, 2, 3, 5, 7, 8};
}

void SignInScreenTest::visibilityByWidth() {
    QFETCH(double, width);
    QFETCH(QList<int>, shown);
    QList<int> drawn;
    // After the size come the pointer, the landed progress, the flown progress and the
    // reduced-motion flag. With 1 and 0 the cards are at rest, so only the width decides which are
    // shown.
    for (int i = 0; i < int(signInCards().size()); ++i)
        if (placeSignInCard(signInCards()[std::size_t(i)], {width, 800}, {}, 1, 0, false).shown) drawn.append(i);
    QCOMPARE(drawn, shown);
}

void SignInScreenTest::placement() {
    const QSizeF size(1200, 800);
    const auto& cards = signInCards();
    // At rest with the pointer in the top-left corner.
    QCOMPARE(placeSignInCard(cards[9], size, {-1, -1}, 1, 0, false).offset, QPointF(-24, -24));
    QCOMPARE(placeSignInCard(cards[6], size, {-1, -1}, 1, 0, false).offset, QPointF(-5, -5));
    QCOMPARE(placeSignInCard(cards[9], size, {-1, -1}, 1, 0, false).rotation, 6.0);

    // Before landing a card at x 0.5 waits on the right, turned clockwise; the pointer does not count.
    const SignInCard middle{0.5, 0.5, 2, 10, 0, LinkCard{}};
    const auto waiting = placeSignInCard(middle, size, {1, 1}, 0, 0, false);
    // The waiting place is 45% of the window's width to the side, here 540 pixels. A pointer of
    // {1, 1} is passed in to show that it adds nothing before landing.
    QCOMPARE(waiting.offset, QPointF(0.45 * 1200, 0));
    // The card's own 2 degrees plus 22. Card 0 below waits on the left and turns the other way: -6
    // - 22 = -28.
    QCOMPARE(waiting.rotation, 24.0);
    QCOMPARE(waiting.opacity, 0.0);
    const auto leftWaiting = placeSignInCard(cards[0], size, {}, 0, 0, false);
    QCOMPARE(leftWaiting.offset, QPointF(-0.45 * 1200, 0));
    QCOMPARE(leftWaiting.rotation, -6.0 - 22);

    // Flying: pushed 1.2 times the distance from the centre, turned 18° further.
    const auto flying = placeSignInCard(cards[5], size, {}, 1, 1, false);
    // Measured from the window's centre: 1200 * 0.36 * 1.2 = 518.4 to the right, and 800 * -0.35 *
    // 1.2 = -336, which is upwards.
    QCOMPARE(flying.offset.x(), 1200 * (0.86 - 0.5) * 1.2);
    QCOMPARE(flying.offset.y(), 800 * (0.15 - 0.5) * 1.2);
    QCOMPARE(flying.rotation, 5.0 + 18);
    QCOMPARE(flying.opacity, 0.0);
    // The extra turn takes the other sign here: -3 - 18 = -21, where card 5 went to 5 + 18 = 23.
    QCOMPARE(placeSignInCard(cards[2], size, {}, 1, 1, false).rotation, -3.0 - 18);

    // Reduced motion: the cards only fade where they rest.
    for (double landed : {0.0, 1.0}) {
        // The two passes are landed 0 with flown 1, and landed 1 with flown 0. Both ends must give
        // no offset and the card's own 5 degrees, so nothing moves in between.
        const auto reduced = placeSignInCard(cards[5], size, {}, landed, 1 - landed, true);
        QCOMPARE(reduced.offset, QPointF());
        QCOMPARE(reduced.rotation, 5.0);
    }
}

// Follows one set of cards through landing, pointer movement and leaving. The phases share a clock
// and build on each other: each ends with a two-second advance that lets the motion settle before
// the next begins.
void SignInScreenTest::landingAndLeavingMotion() {
    test::KitTestEnvironment kit;
    SignInCards cards;
    cards.resize(1200, 800);
    cards.setHasLanded(true);
    kit.clock.advance(0.01);
    QVERIFY(cards.landedProgress(0) > 0);
    kit.clock.advance(0.52);  // 0.53 s
    // The moment is chosen to fall between two starts. At an even 0.06 s per card, card 8 starts
    // at 0.48 s and card 9 at 0.54 s, so at 0.53 s only card 9 is still waiting.
    QCOMPARE(cards.landedProgress(9), 0.0);
    QVERIFY(cards.landedProgress(8) > 0);
    kit.clock.advance(0.03);  // 0.56 s: card 9 started at 0.54 s
    QVERIFY(cards.landedProgress(9) > 0);
    // Mid-flight the card is on its way in from the right, still turned and faint.
    const auto midway = cards.placement(9);
    QVERIFY(midway.offset.x() > 0 && midway.offset.x() < 0.45 * 1200);
    QVERIFY(midway.rotation > 6 && midway.rotation < 6 + 22);
    QVERIFY(midway.opacity > 0 && midway.opacity < 1);
    kit.clock.advance(2);
    QCOMPARE(cards.placement(9).opacity, 1.0);

    // The pointer moves the cards with a spring.
    cards.setPointer({-1, -1});
    kit.clock.advance(0.05);
    QVERIFY(cards.placement(9).offset.x() < 0 && cards.placement(9).offset.x() > -24);
    kit.clock.advance(2);
    // A spring closes in on its target without having to hit it exactly, so the check allows 0.05
    // pixels: -23.97 would pass, -23.9 would not.
    QVERIFY(std::abs(cards.placement(9).offset.x() + 24) < 0.05);

    // Leaving: almost together, 0.015 s apart.
    cards.setLeaving(true);
    // Again between the last two starts: at 0.015 s per card, card 8 leaves at 0.12 s and card 9
    // at 0.135 s.
    kit.clock.advance(0.13);
    QVERIFY(cards.flownProgress(0) > cards.flownProgress(8));
    QVERIFY(cards.flownProgress(8) > 0);
    QCOMPARE(cards.flownProgress(9), 0.0);
    kit.clock.advance(0.02);  // card 9 left at 0.135 s
    QVERIFY(cards.flownProgress(9) > 0);
    // Mid-flight: pushed outward and turned further, fading.
    const auto flying = cards.placement(5);
    // Card 5 sits at 0.86 across and 0.15 down, so outward means to the right and up.
    QVERIFY(flying.offset.x() > 0 && flying.offset.y() < 0);
    QVERIFY(flying.rotation > 5 && flying.rotation < 5 + 18);
    QVERIFY(flying.opacity > 0 && flying.opacity < 1);
    kit.clock.advance(2);
    QCOMPARE(cards.placement(3).opacity, 0.0);
}

void SignInScreenTest::reducedMotionOnlyFades() {
    test::KitTestEnvironment kit(true);
    SignInCards cards;
    cards.resize(1200, 800);
    cards.setHasLanded(true);
    kit.clock.advance(0.1);
    // All at once, over 0.2 s, where they rest.
    QVERIFY(cards.landedProgress(9) > 0 && cards.landedProgress(9) < 1);
    // Equal progress for the first and last card shows that the stagger is dropped under reduced
    // motion.
    QCOMPARE(cards.landedProgress(9), cards.landedProgress(0));
    QCOMPARE(cards.placement(9).offset, QPointF());
    // Brings the total to 0.21 s, just past the end of the 0.2 s fade.
    kit.clock.advance(0.11);
    QCOMPARE(cards.placement(9).opacity, 1.0);
    cards.setLeaving(true);
    kit.clock.advance(0.21);
    QCOMPARE(cards.placement(9).opacity, 0.0);
    QCOMPARE(cards.placement(9).rotation, 6.0);
}

void SignInScreenTest::pointerMapping_data() {
    QTest::addColumn<QPointF>("location");
    QTest::addColumn<QSizeF>("extent");
    QTest::addColumn<QPointF>("pointer");
    // Each axis maps to -1 at the near edge, 0 in the middle and 1 at the far edge, that is 2 *
    // location / extent - 1.
    QTest::newRow("top left") << QPointF(0, 0) << QSizeF(1200, 800) << QPointF(-1, -1);
    QTest::newRow("centre") << QPointF(600, 400) << QSizeF(1200, 800) << QPointF(0, 0);
    QTest::newRow("bottom right") << QPointF(1200, 800) << QSizeF(1200, 800) << QPointF(1, 1);
    // An extent below 1 counts as 1. For the height of 0.5 that gives 2 * 0.5 / 1 - 1 = 0, where
    // dividing by 0.5 would give 1. The same floor keeps a zero extent from dividing by zero.
    QTest::newRow("one point wide") << QPointF(1, 0.5) << QSizeF(1, 0.5) << QPointF(1, 0);
}

void SignInScreenTest::pointerMapping() {
    QFETCH(QPointF, location);
    QFETCH(QSizeF, extent);
    QFETCH(QPointF, pointer);
    QCOMPARE(SignInView::pointerFor(location, extent), pointer);
}

void SignInScreenTest::pointerFollowsTheMouse() {
    test::KitTestEnvironment kit;
    ScreenFixture f;
    // 2 * 900 / 1200 - 1 = 0.5 across and 2 * 200 / 800 - 1 = -0.5 down.
    QTest::mouseMove(f.window.get(), QPoint(900, 200));
    QTRY_COMPARE(f.view->pointer(), QPointF(0.5, -0.5));
    QCOMPARE(f.view->cards().pointer(), QPointF(0.5, -0.5));
    // Under reduced motion it stays where it was.
    Appearance::current().setReduceMotion(true);
    QTest::mouseMove(f.window.get(), QPoint(300, 600));
    // Leaves time for the move to be delivered; otherwise the check would pass simply because
    // nothing had arrived. Had it counted, the pointer would now be (-0.5, 0.5).
    QTest::qWait(20);
    QCOMPARE(f.view->pointer(), QPointF(0.5, -0.5));
}

// MARK: Screen

void SignInScreenTest::opening_data() {
    QTest::addColumn<QString>("welcomeName");
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("canContinue");
    QTest::newRow("no name") << QString() << int(Kind::signIn) << QStringLiteral("Welcome back") << true;
    // Only the first word of the name goes into the title.
    QTest::newRow("several words") << QStringLiteral("Ann Marie Lee") << int(Kind::create)
                                   << QStringLiteral("Make it yours, Ann") << true;
    // A name of spaces still opens the create step, but the title leaves it out and Continue stays
    // disabled even with a well-formed address.
    QTest::newRow("spaces") << QStringLiteral("   ") << int(Kind::create) << QStringLiteral("Make it yours") << false;
}

void SignInScreenTest::opening() {
    QFETCH(QString, welcomeName);
    QFETCH(int, step);
    QFETCH(QString, title);
    QFETCH(bool, canContinue);
    test::KitTestEnvironment kit;
    ScreenFixture f(welcomeName);
    QCOMPARE(int(f.view->step().kind), step);
    QCOMPARE(f.view->title(), title);
    // The field gets the welcome name exactly as given, spaces included.
    QCOMPARE(f.view->nameText(), welcomeName);
    QCOMPARE(f.view->focusedField(), std::optional(SignInView::Field::email));
    QVERIFY(f.view->hasLanded());
    QCOMPARE(f.field("nameField")->isVisible(), step == int(Kind::create));
    f.type("emailField", QStringLiteral("ann@b.com"));
    QCOMPARE(f.child<AccentPill>("continueButton")->isEnabled(), canContinue);
    QVERIFY(f.child<Pill>("googleButton")->isVisible());
}

void SignInScreenTest::linksRowAndTerms() {
    test::KitTestEnvironment kit;
    ScreenFixture f;
    auto* link = f.child<TintedTextButton>("stepLink");
    auto* terms = f.child<QLabel>("termsLine");
    auto* prompt = f.child<QLabel>("stepPrompt");
    QCOMPARE(prompt->text(), QStringLiteral("New to Quillory?"));
    QCOMPARE(link->text(), QStringLiteral("Create an account"));
    QVERIFY(terms->isVisible());
    f.click(link);
    QCOMPARE(f.view->step().kind, Kind::create);
    // An empty name takes the focus first.
    QCOMPARE(f.view->focusedField(), std::optional(SignInView::Field::name));
    QCOMPARE(prompt->text(), QStringLiteral("Already have an account?"));
    QCOMPARE(link->text(), QStringLiteral("Sign in"));
    QVERIFY(terms->isVisible());
    f.click(link);
    QCOMPARE(f.view->step().kind, Kind::signIn);
    QCOMPARE(f.view->title(), QStringLiteral("Welcome back"));

    // The two links of the terms line open their pages.
    QCOMPARE(terms->textFormat(), Qt::RichText);
    QVERIFY(terms->text().contains(AppAccent().name()));
    QList<QUrl> opened;
    // This opener captures a local list by reference, so it has to be replaced before the test
    // returns.
    workspace::setOpener([&](const QUrl& url) {
        opened.append(url);
        return true;
    });
    // The two links are text inside one label, with no widgets to look up, so the label is clicked
    // in steps of 3 pixels until two pages have opened. The sweep runs left to right and then
    // down, which is why the terms are expected before the privacy page.
    for (int y = 1; y < terms->height() && opened.size() < 2; y += 3)
        for (int x = 1; x < terms->width() && opened.size() < 2; x += 3) {
            const qsizetype before = opened.size();
            QTest::mouseClick(terms, Qt::LeftButton, {}, QPoint(x, y));
            // Past the link just found.
            if (opened.size() > before) x += 60;
        }
    workspace::setOpener([](const QUrl&) { return true; });
    QCOMPARE(opened, (QList<QUrl>{Account::termsURL(), Account::privacyURL()}));

    // The code step: its own link, no terms.
    f.type("emailField", QStringLiteral("ann@b.com"));
    f.click(f.child<AccentPill>("continueButton"));
    QTRY_COMPARE(f.view->step().kind, Kind::code);
    QCOMPARE(f.child<QLabel>("termsLine")->isVisible(), false);
    QCOMPARE(prompt->text(), QStringLiteral("Wrong address?"));
    QCOMPARE(link->text(), QStringLiteral("Go back"));
    QCOMPARE(link->toolTip(), QStringLiteral("Go back"));
}

void SignInScreenTest::malformedAddressesKeepContinueDisabled_data() {
    QTest::addColumn<QString>("address");
    // The faults in turn: no @, two of them, nothing before it, no dot after it, a dot directly
    // after it, and a space in the name.
    for (const char* address : {"ab.com", "a@@b.com", "@b.com", "a@b", "a@.b.com", "a b@c.com"})
        QTest::newRow(address) << QString::fromLatin1(address);
}

void SignInScreenTest::malformedAddressesKeepContinueDisabled() {
    QFETCH(QString, address);
    test::KitTestEnvironment kit;
    ScreenFixture f;
    f.type("emailField", address);
    QVERIFY(!f.child<AccentPill>("continueButton")->isEnabled());
    // Return does nothing either.
    QTest::keyClick(f.field("emailField"), Qt::Key_Return);
    QTest::qWait(20);
    QCOMPARE(f.otpRequests(), 0);
    QVERIFY(!f.view->isWorking());
}

void SignInScreenTest::codeStepFromCreateAndSignIn() {
    test::KitTestEnvironment kit;
    ScreenFixture f(QStringLiteral("Ann Lee"));
    f.type("emailField", QStringLiteral(" Ann@B.com "));
    QTest::keyClick(f.field("emailField"), Qt::Key_Return);
    QTRY_COMPARE(f.view->step(), SignInView::Step::code(QStringLiteral("ann@b.com")));
    QCOMPARE(f.standIn.outbox().last().email, QStringLiteral("ann@b.com"));
    QCOMPARE(f.lastOTPBody()[u"data"].toObject()[u"full_name"].toString(), QStringLiteral("Ann Lee"));
    QVERIFY(f.view->isCreatingAccount());
    QCOMPARE(f.view->subtitle(),
             QStringLiteral("We sent a code to ann@b.com. Type it here, or open the link in the email on this computer."));
    QCOMPARE(f.view->focusedField(), std::optional(SignInView::Field::code));
    QCOMPARE(f.child<TintedTextButton>("sendNewCodeButton")->toolTip(), QStringLiteral("Email a new code to ann@b.com"));

    // A new code carries the name again.
    f.click(f.child<TintedTextButton>("sendNewCodeButton"));
    QTRY_COMPARE(f.otpRequests(), 2);
    // The controls are disabled while a request runs, so the next click has to wait for this.
    QTRY_VERIFY(!f.view->isWorking());
    QCOMPARE(f.lastOTPBody()[u"data"].toObject()[u"full_name"].toString(), QStringLiteral("Ann Lee"));
    // A partly typed code gives the step change something to empty.
    f.type("codeField", QStringLiteral("12"));
    f.click(f.child<TintedTextButton>("stepLink"));
    QCOMPARE(f.view->step().kind, Kind::create);
    QCOMPARE(f.view->nameText(), QStringLiteral("Ann Lee"));
    QCOMPARE(f.view->emailText(), QStringLiteral(" Ann@B.com "));
    QVERIFY(f.view->codeText().isEmpty());

    // From the sign-in step no name goes along, and Go back returns there.
    f.click(f.child<TintedTextButton>("stepLink"));
    QCOMPARE(f.view->step().kind, Kind::signIn);
    f.click(f.child<AccentPill>("continueButton"));
    QTRY_COMPARE(f.view->step().kind, Kind::code);
    QVERIFY(!f.view->isCreatingAccount());
    // Without a name the whole "data" object is left out, not sent with an empty value.
    QVERIFY(!f.lastOTPBody().contains(u"data"));
    f.click(f.child<TintedTextButton>("sendNewCodeButton"));
    // The fourth request overall: first code and resend from the create step, then the same pair
    // from the sign-in step.
    QTRY_COMPARE(f.otpRequests(), 4);
    QTRY_VERIFY(!f.view->isWorking());
    QVERIFY(!f.lastOTPBody().contains(u"data"));
    f.click(f.child<TintedTextButton>("stepLink"));
    QCOMPARE(f.view->step().kind, Kind::signIn);
}

void SignInScreenTest::busyTitlesAndOneRequest() {
    test::KitTestEnvironment kit;
    ScreenFixture f;
    // Holding the answer back keeps the screen in its working state for as long as the checks
    // need.
    f.standIn.holdAnswers(QStringLiteral("/auth/v1/otp"));
    f.type("emailField", QStringLiteral("ann@b.com"));
    QTest::keyClick(f.field("emailField"), Qt::Key_Return);
    QVERIFY(f.view->isWorking());
    auto* continueButton = f.child<AccentPill>("continueButton");
    QCOMPARE(continueButton->text(), QStringLiteral("Sending…"));
    QVERIFY(!continueButton->isEnabled());
    QVERIFY(!f.child<TintedTextButton>("stepLink")->isEnabled());
    // A second Return while the first request is open must be dropped. The held count shows that
    // the first has arrived, and the 50 ms after it would let a second one show up.
    QTest::keyClick(f.field("emailField"), Qt::Key_Return);
    QTRY_COMPARE(f.standIn.heldCount(), 1);
    QTest::qWait(50);
    QCOMPARE(f.otpRequests(), 1);
    // Holding is turned off before the release, so that requests from here on are answered
    // straight away.
    f.standIn.holdAnswers(QStringLiteral("/auth/v1/otp"), false);
    f.standIn.releaseHeld();
    QTRY_COMPARE(f.view->step().kind, Kind::code);
    QVERIFY(!f.view->isWorking());

    // Verifying: "Signing In…" until the answer.
    f.standIn.holdAnswers(QStringLiteral("/auth/v1/verify"));
    auto* signIn = f.child<AccentPill>("signInButton");
    // Separators are accepted while typing and removed before sending: "12 34-56" goes out as
    // "123456".
    f.type("codeField", QStringLiteral("12 34-56"));
    QVERIFY(signIn->isEnabled());
    QTest::keyClick(f.field("codeField"), Qt::Key_Return);
    QCOMPARE(signIn->text(), QStringLiteral("Signing In…"));
    QVERIFY(!signIn->isEnabled());
    QTRY_COMPARE(f.standIn.heldCount(), 1);
    // The held count of 1 above means the request is already recorded, so the search has something
    // to find.
    const auto verify = std::ranges::find_if(f.standIn.requests(), [](const auto& r) { return r.path.endsWith(u"/verify"); });
    QCOMPARE(QJsonDocument::fromJson(verify->body).object()[u"token"].toString(), QStringLiteral("123456"));
    f.standIn.holdAnswers(QStringLiteral("/auth/v1/verify"), false);
    f.standIn.releaseHeld();
    QTRY_VERIFY(!f.view->isWorking());
    QCOMPARE(signIn->text(), QStringLiteral("Sign In"));
}

void SignInScreenTest::googleWaitAndCancel() {
    test::KitTestEnvironment kit;
    ScreenFixture f;
    auto* google = f.child<Pill>("googleButton");
    auto* cancel = f.child<TintedTextButton>("cancelGoogleButton");
    auto* continueButton = f.child<AccentPill>("continueButton");
    f.type("emailField", QStringLiteral("ann@b.com"));
    QVERIFY(!cancel->isVisible());
    // Runs the same wait twice, ended first by the Cancel button and then by Escape. The second
    // pass also shows that Google can be started again after a cancel.
    for (bool byEscape : {false, true}) {
        f.click(google);
        QVERIFY(f.view->isWaitingForGoogle());
        QCOMPARE(google->text(), QStringLiteral("Waiting for Google…"));
        // The accessible name stays the same while the visible text changes to the waiting
        // message.
        QCOMPARE(google->accessibleName(), QStringLiteral("Continue with Google"));
        QVERIFY(!google->isEnabled());
        QCOMPARE(continueButton->text(), QStringLiteral("Continue"));
        QVERIFY(!continueButton->isEnabled());
        QVERIFY(!f.child<TintedTextButton>("stepLink")->isEnabled());
        QVERIFY(f.field("emailField")->isEnabled() && !f.field("emailField")->isReadOnly());
        QVERIFY(cancel->isVisible());
        if (byEscape) {
            f.field("emailField")->setFocus();
            QTest::keyClick(f.field("emailField"), Qt::Key_Escape);
        } else {
            f.click(cancel);
        }
        QTRY_VERIFY(!f.view->isWorking());
        QVERIFY(!f.view->isWaitingForGoogle());
        QVERIFY(google->isEnabled() && continueButton->isEnabled());
        QCOMPARE(google->text(), QStringLiteral("Continue with Google"));
        // Cancelling is the user's own choice, so unlike a timeout it leaves no message.
        QVERIFY(!f.view->shownProblem());
        QVERIFY(!f.child<QLabel>("signInProblem")->isVisible());
    }
}

void SignInScreenTest::googleWaitRunsOut() {
    test::KitTestEnvironment kit;
    ScreenFixture f;
    auto* google = f.child<Pill>("googleButton");
    f.click(google);
    QVERIFY(f.view->isWaitingForGoogle());
    // Left in the browser: after ten minutes the screen is back on its methods and says so.
    kit.clock.advance(Account::webSignInTimeout - 1);
    QVERIFY(f.view->isWaitingForGoogle());
    QCOMPARE(google->text(), QStringLiteral("Waiting for Google…"));
    // The limit is passed by half a second: 599 s and then 1.5 s make 600.5 s.
    kit.clock.advance(1.5);
    QTRY_VERIFY(!f.view->isWorking());
    QVERIFY(!f.view->isWaitingForGoogle());
    QCOMPARE(google->text(), QStringLiteral("Continue with Google"));
    QVERIFY(google->isEnabled());
    const QString sentence = QStringLiteral("Signing in with Google didn’t finish. Try again, or use your email.");
    QCOMPARE(f.view->problem(), std::optional(sentence));
    QVERIFY(f.child<QLabel>("signInProblem")->isVisible());

    // A sign-in started again waits its own ten minutes: the first one's limit no longer counts.
    f.click(google);
    QVERIFY(f.view->isWaitingForGoogle());
    QVERIFY(!f.view->problem());
    // Counted from the second click, this is one second short of the limit, so the wait must still
    // be on although the clock as a whole is far past ten minutes.
    kit.clock.advance(Account::webSignInTimeout - 1);
    QVERIFY(f.view->isWaitingForGoogle());
    f.click(f.child<TintedTextButton>("cancelGoogleButton"));
    QTRY_VERIFY(!f.view->isWorking());
    QVERIFY(!f.view->shownProblem());
}

void SignInScreenTest::codeStepHeadingFadesIn() {
    test::KitTestEnvironment kit;
    ScreenFixture f;
    // The fade is set on the widget around the title, not on the label itself.
    QWidget* heading = f.child<QLabel>("signInTitle")->parentWidget();
    f.type("emailField", QStringLiteral("ann@b.com"));
    f.click(f.child<AccentPill>("continueButton"));
    QTRY_COMPARE(f.view->step().kind, Kind::code);
    QCOMPARE(f.view->title(), QStringLiteral("Check your email"));
    // The new heading fades in over 0.2 s, like every other change of step.
    kit.clock.advance(0.1);
    auto* fade = ScaleFadeEffect::of(heading);
    QVERIFY(fade);
    QVERIFY2(fade->opacity() > 0 && fade->opacity() < 1, qPrintable(QString::number(fade->opacity())));
    kit.clock.advance(0.2);
    // A finished fade may either have removed its effect or left it fully opaque; both count as
    // done.
    QVERIFY(!ScaleFadeEffect::of(heading) || ScaleFadeEffect::of(heading)->opacity() == 1);

    // A new code to the same address keeps the step, and its heading stays as it is.
    f.click(f.child<TintedTextButton>("sendNewCodeButton"));
    QTRY_COMPARE(f.otpRequests(), 2);
    QTRY_VERIFY(!f.view->isWorking());
    // Half the length of a fade: if the resend had started one, the heading would be partly
    // transparent now.
    kit.clock.advance(0.1);
    QVERIFY(!ScaleFadeEffect::of(heading) || ScaleFadeEffect::of(heading)->opacity() == 1);
}

void SignInScreenTest::failuresAndLinkProblems() {
    test::KitTestEnvironment kit;
    ScreenFixture f(QStringLiteral("Ann"));
    // The fault answers each code request with status 400 until clearFaults is called.
    f.standIn.setFault("POST", QStringLiteral("otp"), {400, R"({"error_code":"bad","msg":"no"})"});
    f.type("emailField", QStringLiteral("ann@b.com"));
    f.click(f.child<AccentPill>("continueButton"));
    QTRY_VERIFY(!f.view->isWorking());
    auto* line = f.child<QLabel>("signInProblem");
    const QString sentence = QStringLiteral("The email couldn’t be sent. Check the address and try again.");
    QCOMPARE(f.view->problem(), std::optional(sentence));
    QVERIFY(line->isVisible());
    QCOMPARE(line->text(), sentence);
    QCOMPARE(line->palette().color(QPalette::WindowText), Appearance::current().destructiveRed());
    // A failed request keeps the step and both fields, so the user can correct the address without
    // typing everything again.
    QCOMPARE(f.view->step().kind, Kind::create);
    QCOMPARE(f.view->emailText(), QStringLiteral("ann@b.com"));
    QCOMPARE(f.view->nameText(), QStringLiteral("Ann"));

    // A new request clears it; a link problem shows while the screen has none of its own.
    f.standIn.clearFaults();
    f.click(f.child<AccentPill>("continueButton"));
    // Read straight after the click, without polling: the old message goes when the request
    // starts, not when its answer comes.
    QVERIFY(!f.view->problem());
    QTRY_COMPARE(f.view->step().kind, Kind::code);
    const QString linkSentence = QStringLiteral("That link didn’t work.");
    f.account->setLinkProblem(linkSentence);
    QCOMPARE(line->text(), linkSentence);
    QVERIFY(line->isVisible());
    // A step change empties the code and clears both.
    f.type("codeField", QStringLiteral("123"));
    f.click(f.child<TintedTextButton>("stepLink"));
    QVERIFY(!f.view->problem());
    QVERIFY(!f.account->linkProblem());
    QVERIFY(f.view->codeText().isEmpty());
    QVERIFY(!line->isVisible());
}

void SignInScreenTest::leavingCard() {
    for (bool reduceMotion : {false, true}) {
        // Made before the fixture so that the view is built under the chosen motion setting, and
        // destroyed after it.
        test::KitTestEnvironment kit(reduceMotion);
        ScreenFixture f;
        auto* holder = f.view->findChild<QWidget*>(QStringLiteral("signInCardHolder"));
        auto* card = f.view->findChild<QWidget*>(QStringLiteral("signInCard"));
        f.view->setLeaving(true);
        // Stops partway through the exit, where each value has to lie strictly between its start
        // and its end.
        kit.clock.advance(0.08);
        auto* fade = ScaleFadeEffect::of(holder);
        QVERIFY(fade);
        QVERIFY(fade->opacity() > 0 && fade->opacity() < 1);
        QVERIFY(f.view->skyOpacity() > 0 && f.view->skyOpacity() < 1);
        // One effect plays the whole look: Qt leaves out an effect drawn inside another's.
        QVERIFY(!card->graphicsEffect());
        if (reduceMotion) {
            QCOMPARE(fade->scale(), 1.0);
            QCOMPARE(fade->blur(), 0.0);
        } else {
            // Over the exit the scale falls from 1 to 0.94 and the blur grows from 0 towards 8.
            // With reduced motion both stay at rest and only the opacity changes.
            QVERIFY(fade->scale() > 0.94 && fade->scale() < 1);
            QVERIFY(fade->blur() > 0 && fade->blur() < 8);
        }
        // No input while leaving: a click falls through.
        QVERIFY(f.view->testAttribute(Qt::WA_TransparentForMouseEvents));
        kit.clock.advance(1);
        // The effect has to stay on the holder after the exit ends, as the pointer taken earlier
        // is read again here; it is what keeps the card hidden.
        QCOMPARE(fade->opacity(), 0.0);
        QCOMPARE(f.view->skyOpacity(), 0.0);
        if (!reduceMotion) QCOMPARE(fade->scale(), 0.94);
    }
}

QUILLORY_TEST_MAIN(SignInScreenTest)
#include "tst_signin_screen.moc"
