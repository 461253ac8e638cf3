// The rank chart: a result's rank over the recorded runs, one line per engine, or its domain's
// best rank; rank 1 at the top.
#pragma once

#include "history/run_history.h"

#include <QDialog>
#include <vector>

class QCheckBox;
class QChartView;
class QLabel;
class QValueAxis;

namespace vestrel {

class TfrmRankChart : public QDialog {
    Q_OBJECT

public:
    // The ranks of the result's address and of its domain, for one phrase.
    TfrmRankChart(const std::string& url, const std::string& domain,
                  std::vector<RankPoint> urlRanks, std::vector<RankPoint> domainRanks,
                  QWidget* owner);

    // The engines drawn, each with its points (run, rank), as the chart shows them now.
    struct Line {
        QString Engine;
        std::vector<std::pair<HistoryRunId, int>> Points;
    };
    const std::vector<Line>& Lines() const { return lines_; }

private:
    void Draw();

    std::string url_;
    std::string domain_;
    std::vector<RankPoint> urlRanks_;
    std::vector<RankPoint> domainRanks_;
    std::vector<Line> lines_;
    QLabel* lblRankChart_ = nullptr;
    QCheckBox* chkRankDomain_ = nullptr;
    QChartView* chartRanks_ = nullptr;
    QValueAxis* runs_ = nullptr; // owned by the chart
    QValueAxis* ranks_ = nullptr;
};

} // namespace vestrel
