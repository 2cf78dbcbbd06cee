#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <qglobal.h>

class QWidget;

namespace quillory {

class NoteEditorController;
class NoteOutlineBar;

// Decides whether the outline bar shows beside the note and feeds it from the note's controller:
// only with a side margin of at least 96 pt, two headings or more, and outside focus mode. The
// bar comes and goes with a fade.
class NoteOutlineOverlay : public QObject {
    Q_OBJECT
public:
    static constexpr double minimumMargin = 96;
    static constexpr double leadingPadding = 12;
    static constexpr double verticalPadding = 96;
    static constexpr int previewLength = 160;

    static bool showsBar(double horizontalMargin, qsizetype headings);

    // The bar lies in `host` (the editor), over its leading edge.
    NoteOutlineOverlay(NoteEditorController& controller, QWidget* host);
    ~NoteOutlineOverlay() override;

    // The editor's side margin and size changed.
    void setMargin(double horizontalMargin);
    NoteOutlineBar* bar() const;

private:
    void refresh();
    QRect barRect() const;

    NoteEditorController& controller_;
    QPointer<QWidget> host_;
    double margin_ = 0;
    QPointer<NoteOutlineBar> bar_;
};

}  // namespace quillory
