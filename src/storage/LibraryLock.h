#pragma once

#include <QString>
#include <expected>
#include <memory>
#include <optional>

class QLockFile;

namespace quillory {

// Why the library's lock could not be had, with the sentence for the user.
struct LibraryLockRefusal {
    // The computer whose app marked the library as open; none when it is this one.
    std::optional<QString> otherComputer;
    QString sentence;
};

// Keeps two running apps off one library: the first takes the lock file in the library's root
// folder and holds it until it ends. A lock left by an app of this computer that was killed is
// taken over; one left by another computer (a synced folder, a restored home) cannot be checked
// from here, so only the user may take it over.
class LibraryLock {
public:
    static constexpr char16_t fileName[] = u".quillory.lock";

    // Takes the lock of the library at `directory` (none: the application's data folder). Fails
    // only while another app holds it, or another computer's app marked it; a folder that lets no
    // lock be made is no reason to refuse the library (its saves report what is wrong).
    static std::expected<LibraryLock, LibraryLockRefusal> take(const std::optional<QString>& directory);
    // The user's choice after a refusal naming another computer: its mark is removed and the lock
    // taken. An app of this computer that holds it still refuses.
    static std::expected<LibraryLock, LibraryLockRefusal> takeOver(const std::optional<QString>& directory);

    LibraryLock(LibraryLock&&) noexcept;
    LibraryLock& operator=(LibraryLock&&) noexcept;
    ~LibraryLock();

    // Whether this holds the lock (false when no lock file could be made).
    bool isHeld() const;
    // The library's root folder while this holds its lock; none otherwise.
    std::optional<QString> heldFolder() const;

private:
    explicit LibraryLock(std::unique_ptr<QLockFile> file, QString folder = {});
    static std::expected<LibraryLock, LibraryLockRefusal> take(const std::optional<QString>& directory, bool overOtherComputer);
    std::unique_ptr<QLockFile> file_;
    QString folder_;
};

}  // namespace quillory
