#pragma once

#include "model/Files.h"
#include "model/Json.h"
#include "storage/AssetError.h"

#include <QString>
#include <expected>
#include <optional>

namespace quillory {

// A failure of a library store, passed on to the caller to decide what the user sees.
// File failures keep the platform's file error numbers that callers branch on (513: a newer
// file refuses to be replaced, 516: a file is already there, ...).
struct StorageError {
    enum class Kind {
        file,      // a file-system failure; `code` is its platform file error number
        decoding,  // stored JSON could not be read
        encoding,  // a value could not be written as JSON
        asset,     // an imported file failed; `code` is its `AssetError` case
        media,     // a movie could not be read or a frame of it made
    };
    // Numbers of our own failures, in the ranges of the platform's own errors.
    enum Code : int {
        invalidFileName = 514,  // a stored file name that is not one plain name
        decodingFailed = 4864,
        encodingFailed = 4866,
        mediaFailed = -11800,  // the platform's media framework's unknown failure
    };

    Kind kind = Kind::file;
    int code = FileError::writeUnknown;
    QString message;

    static StorageError file(const FileError& error) { return {Kind::file, error.code, error.message}; }
    static StorageError file(int code, const QString& message) { return {Kind::file, code, message}; }
    static StorageError decoding(const QString& message) { return {Kind::decoding, decodingFailed, message}; }
    static StorageError encoding(const json::Error& error) { return {Kind::encoding, encodingFailed, error.text()}; }
    static StorageError asset(AssetError error) { return {Kind::asset, int(error.value()), error.message()}; }
    static StorageError media(const QString& message) { return {Kind::media, mediaFailed, message}; }

    // True for a file failure with that platform number.
    bool isFile(int fileCode) const { return kind == Kind::file && code == fileCode; }
    std::optional<AssetError> assetError() const {
        if (kind != Kind::asset) return std::nullopt;
        return AssetError(AssetError::Case(code));
    }
    QString text() const { return message; }

    bool operator==(const StorageError&) const = default;
};

template <class T>
using StorageResult = std::expected<T, StorageError>;

}  // namespace quillory
