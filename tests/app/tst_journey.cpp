#include "JourneyWalk.h"

using namespace quillory;

// Quillory as the README builds it (no service address), walked as a new user walks it.
class JourneyTest : public QObject {
    Q_OBJECT
public:
    static void initMain() { test::prepareUsersEnvironment(); }

private slots:
    void walkWithoutService() {
        test::JourneyWalk walk;
        walk.walk();
    }
};

QTEST_MAIN(JourneyTest)
#include "tst_journey.moc"
