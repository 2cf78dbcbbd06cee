#pragma once

#include <QPointer>
#include <QSizeF>
#include <QWidget>
#include <functional>
#include <optional>

namespace quillory {

class NoteTextView;

// An invisible layer behind the note's text that tells its host where the caret's paragraph is:
// the middle of that paragraph's first line, in the reader's own coordinates, or nothing when
// there is nothing to anchor to. One measurement runs per turn of the event loop, however many
// changes asked for it. It also keeps the text view's inset at the view's own inset (as it was
// when the reader began watching) plus the host's margins.
class ParagraphAnchorReader : public QWidget {
    Q_OBJECT
public:
    struct Fields {
        QPointer<NoteTextView> textView;
        bool isActive = false;
        double horizontalContentMargin = 0;
        double topContentMargin = 0;
        std::function<void(std::optional<double>)> onChange;
    };

    explicit ParagraphAnchorReader(QWidget* parent = nullptr);
    ~ParagraphAnchorReader() override;

    // The host's update: watch the text view, take the fields, keep the inset, measure on the
    // next turn.
    void update(Fields fields);
    using QWidget::update;
    // Clears the callback and stops watching.
    void dismantle();

    bool isMeasurementPending() const { return measurementPending_; }
    std::optional<QSizeF> originalTextInsets() const { return originalTextInsets_; }
    int measurements() const { return measurements_; }

    // The caret-sized box at the start of the caret's paragraph, in the text view's viewport.
    static std::optional<QRectF> paragraphRect(const NoteTextView& textView);

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void attach(NoteTextView* textView);
    void scheduleMeasurement();
    void measure();
    // The text view's inset: its recorded one plus the host's margins.
    void keepInset();

    Fields fields_;
    QPointer<NoteTextView> textView_;
    std::optional<QSizeF> originalTextInsets_;
    QList<QMetaObject::Connection> observations_;
    bool measurementPending_ = false;
    int measurements_ = 0;
};

}  // namespace quillory
