#include "gui/search/rank_chart_dialog.h"

#include "gui/common/text_bytes.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <map>
#include <set>

namespace vestrel {
namespace {

size_t RunCount(const std::vector<RankPoint>& points) {
    std::set<HistoryRunId> runs;
    for (const RankPoint& p : points) {
        runs.insert(p.Run);
    }
    return runs.size();
}

} // namespace

TfrmRankChart::TfrmRankChart(const std::string& url, const std::string& domain,
                             std::vector<RankPoint> urlRanks, std::vector<RankPoint> domainRanks,
                             QWidget* owner)
    : QDialog(owner), url_(url), domain_(domain), urlRanks_(std::move(urlRanks)),
      domainRanks_(std::move(domainRanks)) {
    setObjectName("frmRankChart");
    setWindowTitle("Rank over the runs");
    auto* layout = new QVBoxLayout(this);
    lblRankChart_ = new QLabel(this);
    lblRankChart_->setObjectName("lblRankChart");
    lblRankChart_->setWordWrap(true);
    layout->addWidget(lblRankChart_);
    chkRankDomain_ = new QCheckBox("The domain's best result (" + ToQString(domain_) + ")", this);
    chkRankDomain_->setObjectName("chkRankDomain");
    chkRankDomain_->setEnabled(!domain_.empty());
    layout->addWidget(chkRankDomain_);
    // The view owns the one chart; each drawing replaces its lines and rescales its axes.
    chartRanks_ = new QChartView(new QChart, this);
    chartRanks_->setObjectName("chartRanks");
    chartRanks_->setRenderHint(QPainter::Antialiasing);
    chartRanks_->setMinimumSize(560, 320);
    layout->addWidget(chartRanks_, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setObjectName("btnClose");
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    connect(chkRankDomain_, &QCheckBox::toggled, this, &TfrmRankChart::Draw);
    Draw();
}

void TfrmRankChart::Draw() {
    const bool byDomain = chkRankDomain_->isChecked();
    const std::vector<RankPoint>& points = byDomain ? domainRanks_ : urlRanks_;
    lines_.clear();
    std::map<std::string, size_t> lineOf;
    HistoryRunId firstRun = 0;
    HistoryRunId lastRun = 0;
    int worst = 1;
    for (const RankPoint& p : points) {
        auto [it, added] = lineOf.try_emplace(p.Engine, lines_.size());
        if (added) {
            lines_.push_back({ToQString(p.Engine), {}});
        }
        lines_[it->second].Points.emplace_back(p.Run, p.Rank);
        firstRun = firstRun == 0 ? p.Run : std::min(firstRun, p.Run);
        lastRun = std::max(lastRun, p.Run);
        worst = std::max(worst, p.Rank);
    }
    lblRankChart_->setText(
        points.empty()
            ? "No recorded run lists " + ToQString(byDomain ? domain_ : url_) + "."
            : (byDomain ? "The best rank of " + ToQString(domain_)
                        : "The rank of " + ToQString(url_)) +
                  QString(" in %1 recorded runs, one line per engine").arg(RunCount(points)));

    QChart* chart = chartRanks_->chart();
    chart->removeAllSeries();
    if (runs_ == nullptr) {
        chart->legend()->setVisible(true);
        chart->legend()->setAlignment(Qt::AlignBottom);
        runs_ = new QValueAxis;
        runs_->setTitleText("Run");
        runs_->setLabelFormat("%d");
        runs_->setTickType(QValueAxis::TicksDynamic);
        ranks_ = new QValueAxis;
        ranks_->setTitleText("Rank");
        ranks_->setLabelFormat("%d");
        ranks_->setReverse(true); // rank 1 on top
        ranks_->setTickType(QValueAxis::TicksDynamic);
        ranks_->setTickAnchor(1);
        chart->addAxis(runs_, Qt::AlignBottom);
        chart->addAxis(ranks_, Qt::AlignLeft);
    }
    runs_->setRange(double(firstRun) - 0.5, double(std::max(lastRun, firstRun + 1)) + 0.5);
    runs_->setTickAnchor(double(firstRun));
    runs_->setTickInterval(std::max<double>(1, double(lastRun - firstRun) / 10));
    ranks_->setRange(0.5, double(worst) + 0.5);
    ranks_->setTickInterval(std::max(1, worst / 10));
    for (const Line& line : lines_) {
        auto* series = new QLineSeries;
        series->setName(line.Engine);
        series->setPointsVisible(true);
        for (const auto& [run, rank] : line.Points) {
            series->append(double(run), double(rank));
        }
        chart->addSeries(series); // the chart owns it
        series->attachAxis(runs_);
        series->attachAxis(ranks_);
    }
}

} // namespace vestrel
