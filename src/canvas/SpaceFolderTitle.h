#pragma once

#include <QLineEdit>
#include <functional>

namespace quillory {

// The title of an open folder or board, at the top-trailing corner of its canvas. At rest it
// shows the name on one line, cut at its end, right-aligned; a click turns it into a field that
// starts from the name. Return or the loss of focus renames the level when the trimmed text is
// new and not empty; Escape keeps the name. Switching windows or opening a popup neither renames
// nor ends the edit.
class SpaceFolderTitle : public QLineEdit {
    Q_OBJECT
public:
    static constexpr int maximumWidth = 320;
    static constexpr int rowHeight = 36;

    explicit SpaceFolderTitle(QWidget* parent = nullptr);

    // Shows `name` unless the user is typing; the placeholder shows while the field is empty.
    void setLevel(const QString& name, const QString& placeholder, std::function<void(const QString&)> onRename);
    QString name() const { return name_; }
    bool isEditing() const { return editing_; }
    // Starts an edit from the name, with the keyboard focus.
    void beginEditing();
    // The title at rest as drawn: the name, elided to the width.
    QString shownName() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void finish(bool commit);
    void startEditing();

    QString name_;
    std::function<void(const QString&)> onRename_;
    bool editing_ = false;
};

}  // namespace quillory
