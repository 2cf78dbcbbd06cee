#pragma once

#include "canvas/cards/InlineTitleEdit.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;

namespace quillory {

class ProgressSpinner;

// A stored file's name as the media page's title: a centred label that opens, on a click, into
// a one-line field renaming the file (Return or leaving the field commits, Escape cancels); a
// small spinner while the rename runs and its failure sentence hanging below.
class InlineImageTitle : public QWidget {
    Q_OBJECT
public:
    static constexpr double fontSize = 16;
    static constexpr int maximumWidth = 320;
    static constexpr int sidePadding = 10;
    static constexpr int verticalPadding = 5;
    static constexpr int failureDrop = 36;

    explicit InlineImageTitle(QWidget* parent = nullptr);
    ~InlineImageTitle() override;

    void setTitle(const QString& title);
    void setRename(InlineTitleEdit::Rename rename) { edit_->setRename(std::move(rename)); }
    InlineTitleEdit& edit() const { return *edit_; }
    QLineEdit* field() const { return field_; }
    // The label as drawn (elided in the middle).
    QString shownTitle() const;
    // The failure sentence under the field; null while there is none.
    QLabel* failureLine() const;

    QSize sizeHint() const override;

signals:
    void editingChanged(bool editing);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showState();
    void place();

    InlineTitleEdit* edit_;
    QLineEdit* field_;
    ProgressSpinner* spinner_;
    QPointer<QLabel> failure_;
};

}  // namespace quillory
