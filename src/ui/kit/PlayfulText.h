#pragma once

#include <QColor>
#include <QFont>
#include <QStringList>
#include <QWidget>
#include <optional>

namespace quillory {

class KitClock;
class Tween;

// A short text that takes turns through phrases: at every change of a timeline period anchored
// to 2001-01-01 UTC, the phrase in view lifts away blurred while the next rises into place, so
// all playful texts of one interval change together. Static under reduced motion or with fewer
// than two phrases.
class PlayfulText : public QWidget {
    Q_OBJECT
public:
    struct Fields {
        QStringList lines{};
        QFont font{};
        std::optional<QColor> color{};  // none: the appearance's primary colour
        Qt::Alignment alignment = Qt::AlignLeft;
        double interval = 3.6;        // seconds; not positive: the text stays still
        bool isActive = true;         // false holds the phrase in view
    };

    static constexpr qint64 referenceUnixSeconds = 978'307'200;  // 2001-01-01T00:00:00Z

    explicit PlayfulText(Fields fields, QWidget* parent = nullptr);
    ~PlayfulText() override;
    void setFields(Fields fields);
    const Fields& fields() const { return fields_; }

    // The timeline period of `moment`: whole intervals since the reference instant, rounded down.
    static qint64 periodNumber(const QDateTime& moment, double interval);

    bool isAnimated() const;  // the timeline form
    int shown() const { return shown_; }
    QString displayedLine() const;
    double transitionProgress() const;  // 1 when no phrase is moving

    QSize sizeHint() const override;
    // Phrases wrap when the width is short of them; the height holds the tallest wrapped phrase,
    // so the text never jumps or clips when a longer one comes round.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void start();
    void stop();
    void tick(bool firstUpdate);
    QString lineAt(int index) const;
    void paintPhrase(QPainter& painter, const QString& text, double offset, double opacity, double blur);

    Fields fields_;
    KitClock& clock_;
    Tween* transition_;
    int shown_ = 0;
    QString leaving_;
    std::optional<qint64> lastPeriod_;
    int timer_ = 0;
};

}  // namespace quillory
