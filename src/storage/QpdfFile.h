#pragma once

#include <QByteArray>
#include <QString>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <expected>
#include <memory>
#include <vector>

namespace quillory {

// One PDF read through qpdf, so that no code of ours parses PDF syntax: damaged cross-reference
// data is recovered, encryption with an empty user password is undone, and qpdf's
// warnings are kept rather than printed. Every call here catches qpdf's exceptions and turns
// them into a failure, so a hostile file can end a read but never escape it.
class QpdfFile {
public:
    enum class Failure {
        password,  // only a password opens it
        damaged,   // no readable PDF, or a page tree that loops or holds no page
    };

    static std::expected<std::unique_ptr<QpdfFile>, Failure> open(const QString& path);
    // The bytes are kept for as long as the file.
    static std::expected<std::unique_ptr<QpdfFile>, Failure> open(const QByteArray& bytes);

    QPDF& qpdf() { return pdf_; }
    // The page tree's leaves in order, each a dictionary; damaged for a tree that lists itself,
    // a leaf that is no dictionary, or no page at all.
    std::expected<std::vector<QPDFPageObjectHelper>, Failure> pages();
    // qpdf had to mend something on the way (a cross-reference offset, a stream's length...).
    bool wasRepaired() const { return pdf_.anyWarnings(); }

private:
    QpdfFile() = default;

    QByteArray bytes_;
    QPDF pdf_;
};

}  // namespace quillory
