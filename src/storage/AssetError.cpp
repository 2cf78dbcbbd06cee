#include "storage/AssetError.h"

namespace quillory {

QString AssetError::message() const {
    switch (value_) {
    case unsupportedFile: return QStringLiteral("Choose a readable PNG, JPEG, PDF, MP4, MOV, or M4V file.");
    // The plain apostrophe is part of the sentence as users have seen it.
    case protectedPDF: return QStringLiteral("Password-protected PDFs can't be imported.");
    case missingOriginal: return QStringLiteral("The imported file could not be found.");
    case previewFailed: return QStringLiteral("A preview could not be created for this file.");
    case invalidName: return QStringLiteral("Enter a name on one line.");
    }
    return {};
}

}  // namespace quillory
