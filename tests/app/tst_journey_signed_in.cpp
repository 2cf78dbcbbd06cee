#include "JourneyWalk.h"

using namespace quillory;

// The same walk with a hosted service configured (the stand-in, on this machine), signed in
// through the sign-in screen as a new user signs in.
class JourneySignedInTest : public QObject {
    Q_OBJECT
public:
    static void initMain() { test::prepareUsersEnvironment(); }

private slots:
    void walkSignedIn() {
        ServiceStandIn service;
        QVERIFY(service.start());
        qputenv("QUILLORY_SERVICE_URL", service.baseURL().toString().toUtf8());
        qputenv("QUILLORY_SERVICE_KEY", service.publishableKey().toUtf8());
        test::JourneyWalk walk(&service);
        walk.walk();
    }
};

QTEST_MAIN(JourneySignedInTest)
#include "tst_journey_signed_in.moc"
