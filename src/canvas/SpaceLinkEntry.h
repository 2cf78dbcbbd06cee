#pragma once

#include "canvas/SpaceCreationMenu.h"

class QLabel;
class QLineEdit;

namespace quillory {

class SpaceView;

// The link entry: one field for a web address and, after a refused submit, the hint under it.
// The field writes `linkText` and clears `linkEntryFailed`; Return submits; Escape closes every
// canvas menu.
class SpaceLinkEntry : public SpaceMenuPanel {
    Q_OBJECT
public:
    static constexpr int panelWidth = 320;
    static inline const QString hintText = QStringLiteral("Enter a valid http or https address.");

    SpaceLinkEntry(SpaceView& view, QWidget* parent);
    ~SpaceLinkEntry() override;

    QLineEdit* field() const { return field_; }
    QLabel* hint() const { return hint_; }
    // Shows the state's text and hint.
    void sync();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    SpaceView& view_;
    QLineEdit* field_;
    QLabel* hint_;
};

}  // namespace quillory
