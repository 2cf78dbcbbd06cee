#pragma once

#include <QString>
#include <expected>
#include <memory>
#include <optional>

class QLockFile;

namespace quillory {

// Keeps two running apps off one library: the first takes the lock file in the library's root
// folder and holds it until it ends. A lock left by an app that was killed is taken over.
class LibraryLock {
public:
    static constexpr char16_t fileName[] = u".quillory.lock";

    // Takes the lock of the library at `directory` (none: the application's data folder). Fails
    // with a sentence for the user only while another running app holds it; a folder that lets
    // no lock be made is no reason to refuse the library (its saves report what is wrong).
    static std::expected<LibraryLock, QString> take(const std::optional<QString>& directory);

    LibraryLock(LibraryLock&&) noexcept;
    LibraryLock& operator=(LibraryLock&&) noexcept;
    ~LibraryLock();

    // Whether this holds the lock (false when no lock file could be made).
    bool isHeld() const;

private:
    explicit LibraryLock(std::unique_ptr<QLockFile> file);
    std::unique_ptr<QLockFile> file_;
};

}  // namespace quillory
