#pragma once

#include <QHashFunctions>
#include <QString>

namespace quillory {

// What went wrong with an imported file, as a sentence ready for the user.
class AssetError {
public:
    enum Case : quint8 { unsupportedFile, protectedPDF, missingOriginal, previewFailed, invalidName };

    constexpr AssetError(Case value) : value_(value) {}

    constexpr Case value() const { return value_; }
    QString message() const;

    constexpr bool operator==(const AssetError&) const = default;
    friend size_t qHash(AssetError error, size_t seed = 0) { return qHash(int(error.value_), seed); }

private:
    Case value_;
};

}  // namespace quillory
