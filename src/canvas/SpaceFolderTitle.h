#pragma once

#include <QLineEdit>
#include <functional>

namespace quillory {

// The editable title of an open folder or board, at the top-trailing corner of its canvas. A
// finished edit renames the level when the trimmed text is new and not empty; otherwise the
// name comes back.
class SpaceFolderTitle : public QLineEdit {
    Q_OBJECT
public:
    static constexpr int maximumWidth = 320;
    static constexpr int rowHeight = 36;

    explicit SpaceFolderTitle(QWidget* parent = nullptr);

    // Shows `name` unless the user is typing; the placeholder shows while the field is empty.
    void setLevel(const QString& name, const QString& placeholder, std::function<void(const QString&)> onRename);
    QString name() const { return name_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void finish(bool commit);

    QString name_;
    std::function<void(const QString&)> onRename_;
};

}  // namespace quillory
