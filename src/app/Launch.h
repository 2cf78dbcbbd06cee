#pragma once

#include <expected>
#include <memory>

namespace quillory {

class InstanceChannel;
class LibraryLock;
class QuilloryApp;
class SystemDesktopMotion;

// What a start of Quillory keeps while it runs: the channel that serves later starts, the
// library's lock, the desktop's motion setting and the application. Destroying it ends the
// start as leaving main() does: the channel stops listening, then the application goes, the lock
// and the channel last.
class RunningQuillory {
public:
    RunningQuillory();
    ~RunningQuillory();
    RunningQuillory(const RunningQuillory&) = delete;
    RunningQuillory& operator=(const RunningQuillory&) = delete;

    QuilloryApp& app() { return *app_; }

private:
    friend std::expected<std::unique_ptr<RunningQuillory>, int> launchQuillory();

    std::unique_ptr<InstanceChannel> channel_;
    std::unique_ptr<LibraryLock> lock_;
    std::unique_ptr<SystemDesktopMotion> desktopMotion_;
    std::unique_ptr<QuilloryApp> app_;
};

// Everything a start does between making the QApplication and running its event loop, from the
// command line and the environment: names the application, hands a second start over to the
// running instance, takes the library's lock and shows the window. Fails with the exit code
// when this start ends at once (handed over, or refused with its reason said).
std::expected<std::unique_ptr<RunningQuillory>, int> launchQuillory();

}  // namespace quillory
