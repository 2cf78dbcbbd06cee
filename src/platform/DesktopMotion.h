#pragma once

#include <QObject>
#include <QString>
#include <optional>

class QFileSystemWatcher;
class QProcess;

namespace quillory {

// The desktop's accessibility wish for reduced motion. The kit's appearance follows one of these;
// tests hand in a FixedDesktopMotion.
class DesktopMotion : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool reduceMotion() const = 0;

signals:
    void changed();
};

// A setting that changes only when told to.
class FixedDesktopMotion final : public DesktopMotion {
    Q_OBJECT
public:
    explicit FixedDesktopMotion(bool reduce = false, QObject* parent = nullptr);
    bool reduceMotion() const override { return reduce_; }
    void setReduceMotion(bool reduce);

private:
    bool reduce_;
};

// GNOME's `enable-animations` as `gsettings get` and `gsettings monitor` print it
// ("true", "enable-animations: false"); none for anything else.
std::optional<bool> gnomeAnimationsEnabled(QString output);
// KDE turns animations off with an AnimationDurationFactor of 0 in the [KDE] group of kdeglobals.
bool kdeAnimationsOff(const QString& kdeglobalsPath);

// The running desktop's setting: GNOME's interface setting through gsettings (watched with
// `gsettings monitor`, which the desktop signals) and KDE's kdeglobals (watched as a file).
// Either one asking for reduced motion is enough.
class SystemDesktopMotion final : public DesktopMotion {
    Q_OBJECT
public:
    explicit SystemDesktopMotion(QObject* parent = nullptr);
    ~SystemDesktopMotion() override;
    bool reduceMotion() const override { return gnomeOff_ || kdeOff_; }

private:
    void startGnome(const QString& gsettings);
    void readKde();
    void update(bool gnomeOff, bool kdeOff);

    QString kdeglobals_;
    QFileSystemWatcher* watcher_ = nullptr;
    QProcess* monitor_ = nullptr;
    bool gnomeOff_ = false;
    bool kdeOff_ = false;
};

}  // namespace quillory
