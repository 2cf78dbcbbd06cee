#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <functional>

class QTextBlock;
class QTextDocument;

namespace quillory {

// Lays the rest of a long text out in short slices once its first screen is shown. Qt lays it out
// on a timer in steps that double up to 200,000 characters, a tenth of a second each in a long
// note, several in a row: the window does not answer meanwhile. This takes those steps over:
// each turn of the event loop lays out a few milliseconds' worth and tells the view the text grew,
// so the scroll bar follows as before. Once the text is laid out to its end, Qt's timers run as
// they always do.
class NoteLayoutPacing final : public QObject {
public:
    explicit NoteLayoutPacing(QTextDocument& text, QObject* parent = nullptr);

    // Whether Qt has laid the paragraph out (one hidden is never laid out, and needs not be).
    static bool isLaidOut(const QTextBlock& paragraph);
    // The first paragraph not laid out yet, or none.
    static QTextBlock firstNotLaidOut(const QTextDocument& text);

    // While `held` says so, no layout runs on Qt's timers, neither Qt's steps nor these slices:
    // the turns then belong to other work (a frame of a fade, a slice of a load that lays the
    // text out itself), one kind of work a turn.
    void setHeld(std::function<bool()> held) { held_ = std::move(held); }
    // Whether the text is still being laid out: shown at a width, its end not laid out yet.
    bool isLayingOut() const;
    // Lays out for about a slice's time and tells the view the text grew; false when no
    // paragraph could be laid out.
    bool layOutSome();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // How long a slice starts laying out more; the step it is in when the time is up goes on to its end.
    static constexpr int sliceMilliseconds = 6;

    // Lays out for about a slice's time; false when no paragraph could be laid out.
    bool layOutSlice();
    void reportSizeLaidOut();

    QPointer<QTextDocument> text_;
    QElapsedTimer sinceSlice_;
    std::function<bool()> held_;
};

}  // namespace quillory
