#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// PDFs made for the reader's tests, in memory: the shapes real files come in (object streams,
// incremental updates, slightly wrong offsets) and hostile ones that must end in a sentence.
namespace quillory::fixtures {

// `count` pages with one line of text each ("Page 1", "Page 2"…).
QByteArray textPages(int count);
// The same document written by qpdf with its objects in object streams and a cross-reference
// stream.
QByteArray withObjectStreams(const QByteArray& pdf);
// Every cross-reference offset `shift` bytes off, as a careless writer leaves them.
QByteArray withWrongOffsets(const QByteArray& pdf, int shift = 3);
// One incremental update that gives page 1 a highlight of another program.
QByteArray withEarlierAnnotation(const QByteArray& pdf);
// A one-page file whose content stream inflates to `bytes` zeros.
QByteArray inflatingContent(qint64 bytes);
// A one-page file whose page tree lives in an object stream with this /First and these offsets
// (none: the right ones).
QByteArray objectStreamWith(std::optional<qint64> first, QList<qint64> offsets = {});

// One page of `bytes` of path operators (closed triangles filled across the page), deflated: a
// few kilobytes that keep a renderer busy for minutes, as one page of a plan or map can.
QByteArray pathBomb(qint64 bytes);
// One page that draws a form of `formBytes` of path operators `draws` times: a few kilobytes
// that make a renderer take memory for every drawing.
QByteArray formBomb(int draws, qint64 formBytes);
// A one-page file of text whose trailer says `/ID` is `identifier` (a PDF object).
QByteArray withIdentifier(const QByteArray& identifier);

struct HostilePDF {
    QString name;
    QByteArray bytes;
    bool mendable = false;  // qpdf recovers a readable document from it
    bool copies = false;    // its marked copy is written all the same (qpdf copies streams unread)
};
// Damaged and crafted files: negative startxref, object streams with a negative or huge /First
// or negative offsets, an /XRefStm and /Prev loop, a page tree that lists itself, a /Length
// past the end, arrays nested 10,000 deep, a stream that inflates to 1 GB, a huge /Size and
// huge numbers.
QList<HostilePDF> hostilePDFs();

}  // namespace quillory::fixtures
