// `feFilename`: a text field for a file path with a flat browse button beside it.
#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace vestrel {

class FileNameEdit : public QWidget {
    Q_OBJECT

public:
    FileNameEdit(const QString& objectName, const QString& hint, const QString& browseHint,
                 QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    QLineEdit* Edit() const { return edit_; }
    QToolButton* BrowseButton() const { return browse_; }

signals:
    // The browse button was pressed; whoever owns the dialog answers with setText.
    void BrowseRequested();

private:
    QLineEdit* edit_;
    QToolButton* browse_;
};

} // namespace vestrel
