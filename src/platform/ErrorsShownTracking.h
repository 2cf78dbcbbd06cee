#pragma once

#include <QString>
#include <optional>

namespace quillory {

// Reports each error state of the main window as it turns on (errorShown with its area).
// The window hands in its five values whenever they may have changed; the values it starts
// with report nothing, a value that stays on reports nothing more.
class ErrorsShownTracking {
public:
    struct Values {
        std::optional<QString> importError;
        std::optional<QString> exportError;
        std::optional<QString> openError;
        bool saveFailed = false;
        bool libraryWarning = false;
    };

    ErrorsShownTracking();
    explicit ErrorsShownTracking(const Values& initial);
    void update(const Values& values);

private:
    struct Flags {
        bool importError, exportError, openError, saveFailed, libraryWarning;
    };
    static Flags flagsOf(const Values& values);

    Flags flags_;
};

}  // namespace quillory
