#pragma once

#include <QString>
#include <QWidget>
#include <optional>

class QAbstractButton;
class QLabel;
class QLineEdit;

namespace quillory {

class PDFReaderModel;
class PageStepButton;

// The reader's compact page navigator: previous page, the editable page number, the page
// count and next page. It asks the model for pages and never touches the view itself.
class PDFPageControls : public QWidget {
    Q_OBJECT
public:
    explicit PDFPageControls(PDFReaderModel& model, QWidget* parent = nullptr);

    QAbstractButton* previousButton() const;
    QAbstractButton* nextButton() const;
    QLineEdit* field() const { return field_; }
    QLabel* countLabel() const { return count_; }

    // A page number as typed: spaces and tabs trimmed, an optional sign, ASCII digits only.
    static std::optional<qint64> parsePageNumber(const QString& text);

private:
    void refresh();
    void commit();

    PDFReaderModel& model_;
    PageStepButton* previous_;
    QLineEdit* field_;
    QLabel* count_;
    PageStepButton* next_;
};

}  // namespace quillory
