#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;

namespace quillory {

class PDFReaderModel;
class PressableButton;
class ProgressSpinner;

// The reader's find strip in a glass capsule: the query field, the match status, previous and
// next, and "Done". It keeps only the field's focus; the find itself is the model's.
class PDFFindBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int barHeight = 38;
    static constexpr int maximumWidth = 520;

    explicit PDFFindBar(PDFReaderModel& model, QWidget* parent = nullptr);
    ~PDFFindBar() override;

    QLineEdit* field() const { return field_; }
    // The status as shown: empty while nothing or the spinner shows.
    QString statusText() const;
    bool showsSpinner() const;
    PressableButton* previousButton() const { return previous_; }
    PressableButton* nextButton() const { return next_; }
    PressableButton* doneButton() const { return done_; }

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void takeFocus();

    PDFReaderModel& model_;
    QLineEdit* field_;
    ProgressSpinner* spinner_;
    QLabel* status_;
    PressableButton* previous_;
    PressableButton* next_;
    PressableButton* done_;
};

}  // namespace quillory
