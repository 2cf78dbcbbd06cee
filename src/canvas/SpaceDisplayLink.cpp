/*
 * Provides frame clocks behind one interface: a timer paced by a screen's refresh rate, and links
 * stepped by hand. Both are idle until start, set their two timestamps before they call the
 * handler, and stop on invalidate. The timer link arms itself again on each fire, while manual
 * links enter themselves in a list shared with their factory, which frame walks to tick them.
 */
#include "canvas/SpaceDisplayLink.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <vector>

namespace quillory {

double mediaTime() {
    // The clock starts at the first call, so a time has meaning only against other times from
    // here.
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return double(clock.nsecsElapsed()) / 1e9;
}

namespace {

QScreen* screenToFollow() {
    if (QWindow* key = QGuiApplication::focusWindow(); key && key->screen()) return key->screen();
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible() && window->screen()) return window->screen();
    }
    return QGuiApplication::primaryScreen();
}

class ScreenDisplayLink final : public SpaceDisplayLink {
public:
    ScreenDisplayLink(double refreshRate, std::function<void()> onFrame)
        : timer_(new QTimer), period_(1 / refreshRate), onFrame_(std::move(onFrame)) {
        timer_->setTimerType(Qt::PreciseTimer);
        timer_->setSingleShot(true);
        QObject::connect(timer_, &QTimer::timeout, [this] { fire(); });
    }
    // The link may be dropped from inside its own frame handler: the timer that is emitting
    // must outlive that, so it goes later.
    ~ScreenDisplayLink() override {
        timer_->stop();
        // The connected lambda holds this link, so it must be cut off before the timer outlives
        // the link.
        timer_->disconnect();
        timer_->deleteLater();
    }

    void start() override {
        due_ = mediaTime() + period_;
        timer_->start(std::max(1, int(std::lround(period_ * 1000))));
    }
    void invalidate() override { timer_->stop(); }
    double timestamp() const override { return timestamp_; }
    double targetTimestamp() const override { return target_; }

private:
    void fire() {
        timestamp_ = mediaTime();
        target_ = timestamp_ + period_;
        // Aim each wait at the next frame so that whole milliseconds do not add up to drift.
        due_ = due_ + period_ > timestamp_ ? due_ + period_ : target_;
        // Armed before the handler runs, so that an invalidate from inside the handler also stops
        // the next frame. The wait is at least 1 ms, as a due time just ahead would round to 0.
        timer_->start(std::max(1, int(std::lround((due_ - timestamp_) * 1000))));
        onFrame_();  // may drop this link; nothing of it is touched afterwards
    }

    QTimer* timer_;
    double period_;
    std::function<void()> onFrame_;
    double timestamp_ = 0;
    double target_ = 0;
    double due_ = 0;
};

}  // namespace

std::unique_ptr<SpaceDisplayLink> makeScreenDisplayLink(std::function<void()> onFrame) {
    // Without a GUI application there are no screens to ask, so no link is made.
    QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? screenToFollow() : nullptr;
    if (!screen) return nullptr;
    const double rate = screen->refreshRate();
    // A reported rate outside 20 to 500 Hz counts as 60, which also keeps a rate of 0 out of the
    // division for the period.
    return std::make_unique<ScreenDisplayLink>(rate >= 20 && rate <= 500 ? rate : 60, std::move(onFrame));
}

struct SpaceManualFrames::Shared {
    struct Link;
    // Plain pointers that own nothing: a link takes itself out in invalidate, which its destructor
    // calls, so no entry outlasts its link.
    std::vector<Link*> live;
    bool screenAvailable = true;
    int made = 0;

    struct Link final : SpaceDisplayLink {
        Link(std::shared_ptr<Shared> shared, std::function<void()> onFrame)
            : shared(std::move(shared)), onFrame(std::move(onFrame)) {}
        ~Link() override { invalidate(); }
        void start() override {
            // A second start must not list the link twice, or one frame would tick it twice.
            if (std::find(shared->live.begin(), shared->live.end(), this) == shared->live.end())
                shared->live.push_back(this);
        }
        void invalidate() override { std::erase(shared->live, this); }
        double timestamp() const override { return now; }
        double targetTimestamp() const override { return target; }

        // Keeps the list alive for a link that outlasts the SpaceManualFrames it came from.
        std::shared_ptr<Shared> shared;
        std::function<void()> onFrame;
        double now = 0;
        double target = 0;
    };
};

SpaceManualFrames::SpaceManualFrames() : shared_(std::make_shared<Shared>()) {}
SpaceManualFrames::~SpaceManualFrames() = default;

SpaceDisplayLinkFactory SpaceManualFrames::factory() {
    return [shared = shared_](std::function<void()> onFrame) -> std::unique_ptr<SpaceDisplayLink> {
        if (!shared->screenAvailable) return nullptr;
        ++shared->made;
        return std::make_unique<Shared::Link>(shared, std::move(onFrame));
    };
}

void SpaceManualFrames::setScreenAvailable(bool available) { shared_->screenAvailable = available; }

void SpaceManualFrames::frame(double timestamp, double period) {
    // A handler may invalidate links or start new ones; only links live before and still live tick.
    const std::vector<Shared::Link*> links = shared_->live;
    for (Shared::Link* link : links) {
        // Looked up by address alone, since an earlier handler may have destroyed the link.
        if (std::find(shared_->live.begin(), shared_->live.end(), link) == shared_->live.end()) continue;
        link->now = timestamp;
        link->target = timestamp + period;
        link->onFrame();
    }
}

int SpaceManualFrames::liveLinks() const { return int(shared_->live.size()); }
int SpaceManualFrames::madeLinks() const { return shared_->made; }

}  // namespace quillory
