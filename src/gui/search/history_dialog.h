// The History dialog: the runs of the run history, newest first, with their date, phrases,
// engines, rows and outcome; a run is opened into the list, compared with the rows listed, or
// deleted.
#pragma once

#include "history/run_record.h"

#include <QDialog>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;

namespace vestrel {

class TfrmHistory : public QDialog {
    Q_OBJECT

public:
    enum class Choice { None, Open, Compare };

    TfrmHistory(std::string historyPath, QWidget* owner);

    // What the user asked for when the dialog closed, and of which run.
    Choice Chosen() const { return chosen_; }
    HistoryRunId ChosenRun() const { return chosenRun_; }

    // "Run", "Date", "Phrases", "Engines", "Rows", "Outcome".
    static QStringList ColumnTitles();

private:
    void Fill();
    void Choose(Choice choice);
    void DeleteSelected();
    std::vector<HistoryRunId> SelectedRuns() const;
    void ShowSelection();

    std::string path_;
    std::vector<RunSummary> runs_; // newest first, as listed
    Choice chosen_ = Choice::None;
    HistoryRunId chosenRun_ = 0;
    QLabel* lblHistory_ = nullptr;
    QTableWidget* lvRuns_ = nullptr;
    QPushButton* btnOpenRun_ = nullptr;
    QPushButton* btnCompareRun_ = nullptr;
    QPushButton* btnDeleteRuns_ = nullptr;
};

} // namespace vestrel
