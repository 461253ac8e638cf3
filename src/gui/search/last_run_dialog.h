// The "Last run" report: every engine the last search asked, per phrase, and what it came to.
#pragma once

#include "search/run/run_report.h"

#include <QDialog>

class QLabel;
class QTableWidget;

namespace vestrel {

class TfrmLastRun : public QDialog {
    Q_OBJECT

public:
    // Shows the report as it stands when the dialog opens.
    TfrmLastRun(const RunReport& report, QWidget* owner);

    // "Engine", "Phrase", "Outcome", "Details".
    static QStringList ColumnTitles();

private:
    QLabel* lblSummary_ = nullptr;
    QTableWidget* lvLastRun_ = nullptr;
};

} // namespace vestrel
