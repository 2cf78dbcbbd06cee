#pragma once

#include "media/MediaOpeningModel.h"
#include "model/space/ColorPalette.h"

#include <QFuture>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

class QLabel;

namespace quillory {

class InlineStickyEditor;
class KitClock;
class MediaEmerges;
class MediaHero;
class PaletteSwatches;
class SpaceStickyCard;

// Stores a media file's note; answers with the store's sentence when it could not.
using MediaNoteSave = std::function<QFuture<std::expected<void, QString>>(const QString& note)>;

// How a media page splits its room between the media and the note under it.
struct MediaOpeningLayout {
    double mediaHeight = 0;
    double lowerHeight = 0;  // the note's height
    double width = 0;        // the note's width
    bool operator==(const MediaOpeningLayout&) const = default;
};

inline constexpr double mediaNoteMinHeight = 112;
inline constexpr double mediaNoteMaxHeight = 300;
inline constexpr double mediaNoteMinWidth = 320;
inline constexpr double mediaRowSpacing = 16;

// The media gives up height before the note drops under its least height; a page too short
// for both overflows rather than shrinking further. A degenerate ratio gives a 120-point
// media row over a note across the whole width.
MediaOpeningLayout mediaOpeningLayout(double width, double height, double aspectRatio);

// Width ÷ height of a picture in pixels; a height below one pixel counts as one.
double mediaAspectRatio(qint64 pixelWidth, qint64 pixelHeight);

// The note under a media page's media: at rest the note as a sticky (or "Add a note…"), a
// click edits it in place. Typing saves 0.6 s after the last change, ending the edit or hiding
// the panel saves at once. Saves run one after another in the order asked, so an older text
// never lands after a newer one; a failed save shows a red line until a later one succeeds.
class MediaNotePanel : public QWidget {
    Q_OBJECT
public:
    static constexpr double saveDelay = 0.6;
    static constexpr double cornerRadius = 12;

    MediaNotePanel(const QString& initialText, MediaNoteSave onSave, QWidget* parent = nullptr);
    ~MediaNotePanel() override;

    const QString& text() const { return text_; }
    const QString& savedText() const { return queue_->savedText; }
    bool isEditing() const { return editor_ != nullptr; }
    InlineStickyEditor* editor() const { return editor_; }
    // The red line, empty when none shows.
    QString failure() const;
    QLabel* placeholderLabel() const { return placeholder_; }
    // The note drawn at rest (none while blank or editing).
    SpaceStickyCard* restingSticky() const;

    static QString placeholderText() { return tr("Add a note…"); }
    static QString saveFailureText() { return tr("The note could not be saved."); }

    // Opens the editor, as a click does.
    void beginEditing();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Outlives the panel, so saves asked for while it goes still run in order.
    struct SaveQueue {
        MediaNoteSave onSave;
        QString savedText;
        QStringList waiting;  // texts handed over or about to be, oldest first
        bool running = false;
        QPointer<MediaNotePanel> panel;
        void run(const std::shared_ptr<SaveQueue>& self);
    };

    void changed(const QString& text);
    void finished();
    void saveNow();
    void cancelDelayedSave();
    void showState();
    void setFailure(const QString& failure);

    KitClock& clock_;
    std::shared_ptr<SaveQueue> queue_;
    QString text_;
    bool wroteWhileEditing_ = false;
    int saveTask_ = 0;
    InlineStickyEditor* editor_ = nullptr;
    QWidget* resting_ = nullptr;  // holds the sticky at rest
    QLabel* placeholder_;
    QLabel* failure_;
};

// A media page's media with its note under it (and, given colours, the palette column hanging
// left of the media): the media is the opening's hero, note and column rise out of the card.
class MediaWithNote : public QWidget {
    Q_OBJECT
public:
    static constexpr double swatchOffset = 60;
    static constexpr double noteStagger = 0.08;

    struct Fields {
        double aspectRatio = 1;
        QString noteText;
        MediaNoteSave onSaveNote;
        double cornerRadius = 0;
        MediaOpeningModel* opening = nullptr;
        QWidget* media = nullptr;  // taken over
    };
    MediaWithNote(Fields fields, QWidget* parent = nullptr);
    ~MediaWithNote() override;

    // None or an empty list shows no column.
    void setSideSwatches(const QList<RGBColor>& colors);
    MediaHero* hero() const { return hero_; }
    MediaNotePanel* notePanel() const { return note_; }
    PaletteSwatches* swatches() const { return swatches_; }
    MediaEmerges* swatchColumn() const { return swatchColumn_; }
    // The media's place, in this widget.
    QRectF mediaFrame() const;
    // The shadow's opacity now (0 ... 0.16).
    double shadowOpacity() const;

signals:
    // The media moved or changed size (a page lays widgets over it).
    void mediaFrameChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void place();
    void phaseChanged();
    double shadowTarget() const;

    Fields fields_;
    KitClock& clock_;
    MediaHero* hero_;
    MediaNotePanel* note_;
    MediaEmerges* noteEmerges_;
    PaletteSwatches* swatches_;
    MediaEmerges* swatchColumn_;
    // The shadow's fade, sampled on the kit's clock.
    double shadowFrom_ = 0, shadowTo_ = 0, shadowStart_ = 0;
    std::optional<MediaOpeningAnimation> shadowMotion_;
    bool holdsFrames_ = false;
};

}  // namespace quillory
