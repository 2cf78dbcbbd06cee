/*
 * Opens PDFs from a path or from memory and lists their pages through qpdf. Both ways of opening
 * share one helper that runs the read and turns whatever it throws into a failure value.
 */
#include "storage/QpdfFile.h"

#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <QFile>

namespace quillory {

namespace {

template <class Read>
std::expected<std::unique_ptr<QpdfFile>, QpdfFile::Failure> opened(std::unique_ptr<QpdfFile> file, Read read) {
    try {
        // Set before the read, since reading is what raises the warnings.
        file->qpdf().setSuppressWarnings(true);
        read(file->qpdf());
        return file;
    } catch (const QPDFExc& e) {
        // Other qpdf errors leave this handler and reach the damaged result below, as do
        // exceptions of any other type.
        if (e.getErrorCode() == qpdf_e_password) return std::unexpected(QpdfFile::Failure::password);
    } catch (...) {
    }
    return std::unexpected(QpdfFile::Failure::damaged);
}

}  // namespace

std::expected<std::unique_ptr<QpdfFile>, QpdfFile::Failure> QpdfFile::open(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    return opened(std::unique_ptr<QpdfFile>(new QpdfFile), [&](QPDF& pdf) { pdf.processFile(name.constData()); });
}

std::expected<std::unique_ptr<QpdfFile>, QpdfFile::Failure> QpdfFile::open(const QByteArray& bytes) {
    std::unique_ptr<QpdfFile> file(new QpdfFile);
    // qpdf reads from this buffer without copying it, so the bytes are stored in the object first.
    // The reference stays valid when the unique_ptr moves, because the object itself stays where
    // it is.
    file->bytes_ = bytes;
    const QByteArray& kept = file->bytes_;
    return opened(std::move(file), [&](QPDF& pdf) {
        pdf.processMemoryFile("PDF", kept.constData(), size_t(kept.size()));
    });
}

std::expected<std::vector<QPDFPageObjectHelper>, QpdfFile::Failure> QpdfFile::pages() {
    try {
        std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf_).getAllPages();
        if (pages.empty()) return std::unexpected(Failure::damaged);
        for (QPDFPageObjectHelper& page : pages)
            if (!page.getObjectHandle().isDictionary()) return std::unexpected(Failure::damaged);
        return pages;
    } catch (...) {
        return std::unexpected(Failure::damaged);
    }
}

}  // namespace quillory
