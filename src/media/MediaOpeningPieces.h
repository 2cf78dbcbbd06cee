#pragma once

#include "media/MediaOpeningModel.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <optional>

namespace quillory {

class KitClock;
class MediaPiece;

// The window's "previewHost": the widget marked with the property `previewHost` above `widget`,
// else its window. Card frames and the pieces' frames are all taken in it.
QWidget* mediaPreviewHost(const QWidget* widget);
// `widget`'s rectangle in that space.
QRectF mediaPreviewFrame(const QWidget* widget);

// A PDF card of `cardSize` (its shape as it shows) is drawn in `viewport`: once it has shown a
// moment, the memory its reader's first frames draw into (the window's backdrop and the blur
// behind it, the page flying out of the card) is written through on a worker and kept, so that
// the opening's first frames do not pay for fresh memory page by page; and the fonts of the
// reader's information panel are loaded, once in a process.
void readyPDFOpening(const QWidget* viewport, QSizeF cardSize);

// The layer over a media page on which its pieces are drawn while they stand away from their
// place (over the card, shrunk into it, lifted): a child widget cannot draw outside its parent,
// so each piece hands its picture up here and draws nothing itself meanwhile. The page owns it
// and keeps it on top; it never takes input.
class MediaOpeningStage : public QWidget {
    Q_OBJECT
public:
    explicit MediaOpeningStage(QWidget* page);

    // The stage over `widget`: the first one found among the children of its ancestors.
    static MediaOpeningStage* of(const QWidget* widget);
    // `picture` of `piece` drawn for `look`, which the stage draws it at: read again when the
    // stage paints, later in the same frame, the clock has moved on and the picture would be
    // resampled to a slightly other scale. `cutRadius`: the rounded corners the picture was cut
    // to already (0: none).
    void present(MediaPiece* piece, const QImage& picture, const MediaPieceLook& look, QPoint offset,
                 double cutRadius = 0);
    void forget(MediaPiece* piece);
    // Has memory for the pictures of the page's pieces not yet seen written through on a worker,
    // at `ratio`, all in one go: asked for one by one, the block on its way for one piece would
    // stand for the next one's of a like size.
    void readyUnseen(qreal ratio);
    // The pictures it has drawn other than pixel for pixel (scaled, or moved by a fraction of a
    // pixel): each such draw resamples the whole picture.
    int resampledDraws() const { return resampledDraws_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Shown {
        QPointer<MediaPiece> piece;
        QImage picture;
        MediaPieceLook look;
        QPoint offset;  // of the picture in the piece
        double cutRadius = 0;
    };
    QList<Shown> shown_;
    int resampledDraws_ = 0;
};

// A piece of a media page that takes part in the opening: it wraps one content widget, keeps
// it at its place in the layout and draws it scaled, moved, clipped and faded as the model says.
class MediaPiece : public QWidget {
    Q_OBJECT
public:
    ~MediaPiece() override;

    QWidget* content() const { return content_; }
    MediaOpeningModel* model() const { return model_; }
    // The look drawn now, mid-motion included, and where it is heading.
    MediaPieceLook look() const;
    const MediaPieceLook& targetLook() const { return to_; }
    // The pictures of itself it has had to make to be drawn away from its place or faded; one of
    // a size is drawn into again frame after frame.
    int picturesMade() const { return picturesMade_; }
    // The bytes of those pictures' memory written for the first time (a page of fresh memory
    // costs most when it is first touched).
    qint64 freshPictureBytes() const { return freshPictureBytes_; }

signals:
    void lookChanged();

protected:
    MediaPiece(MediaOpeningModel* model, QWidget* content, QWidget* parent);

    // The look the model asks for now and the motion towards it.
    virtual MediaPieceLook wantedLook() const = 0;
    virtual std::optional<MediaOpeningAnimation> motion() const = 0;
    // The piece's frame in the preview host changed.
    virtual void frameReported(const QRectF&) {}
    // Moves towards the wanted look with `animation`, or at once without one; `fadeOnly` moves
    // only the opacity and leaves a running change of the geometry alone.
    void retarget(const std::optional<MediaOpeningAnimation>& animation, bool fadeOnly = false);
    // The wanted look changed without a change of phase (a new frame): a running motion heads
    // for it, a piece at rest takes it at once.
    void refresh();
    // Called last by each subclass's constructor.
    void start();

    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Channel {
        MediaPieceLook from, to;
        std::optional<MediaOpeningAnimation> animation;
        double start = 0;
        double progress(double now) const { return animation ? animation->progress(now - start) : 1; }
        bool runs(double now) const { return animation && now - start < animation->end(); }
    };
    void step();
    void report();
    void watchAncestors();
    void holdFrames(bool hold);

    QPointer<MediaOpeningModel> model_;
    QWidget* content_;
    KitClock& clock_;
    Channel geometry_, fade_;
    MediaPieceLook to_;
    bool holding_ = false;
    QList<QPointer<QWidget>> watched_;
    std::optional<QRectF> lastReport_;
    int picturesMade_ = 0;
    qint64 freshPictureBytes_ = 0;
    friend class MediaPieceEffect;
};

// The media itself: flies between the card's frame and its own place, and reports that place.
class MediaHero : public MediaPiece {
    Q_OBJECT
public:
    MediaHero(MediaOpeningModel* model, double finalRadius, QWidget* content, QWidget* parent = nullptr);
    const QRectF& finalFrame() const { return finalFrame_; }
    double finalRadius() const { return finalRadius_; }

protected:
    MediaPieceLook wantedLook() const override;
    std::optional<MediaOpeningAnimation> motion() const override;
    void frameReported(const QRectF& frame) override;

private:
    double finalRadius_;
    QRectF finalFrame_;
    bool fading_ = false;  // the motion under way is the fade of `isGone`
};

// A secondary panel: shrunk into the card's centre while the page is not open.
class MediaEmerges : public MediaPiece {
    Q_OBJECT
public:
    MediaEmerges(MediaOpeningModel* model, double stagger, QWidget* content, QWidget* parent = nullptr);
    const QRectF& frame() const { return frame_; }

protected:
    MediaPieceLook wantedLook() const override;
    std::optional<MediaOpeningAnimation> motion() const override;
    void frameReported(const QRectF& frame) override;

private:
    double stagger_;
    QRectF frame_;
};

// The header or the backdrop: faded out (the header also lifted) while the page is not open.
class MediaChrome : public MediaPiece {
    Q_OBJECT
public:
    MediaChrome(MediaOpeningModel* model, MediaOpeningModel::Role role, bool dropsIn, QWidget* content,
                QWidget* parent = nullptr);

protected:
    MediaPieceLook wantedLook() const override;
    std::optional<MediaOpeningAnimation> motion() const override;

private:
    MediaOpeningModel::Role role_;
    bool dropsIn_;
};

// A page view flown as the hero: fitted to `aspectRatio` across the whole width offered, at the
// top of that space (the PDF page flies its first page this way while the reader loads).
class MediaOpeningPage : public QWidget {
    Q_OBJECT
public:
    MediaOpeningPage(MediaOpeningModel* opening, double aspectRatio, double finalRadius, QWidget* page,
                     QWidget* parent = nullptr);
    MediaHero* hero() const { return hero_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    double aspectRatio_;
    MediaHero* hero_;
};

}  // namespace quillory
