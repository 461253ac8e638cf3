// The result list's other views: one line per distinct result of the search, and the same
// results by registrable domain, made by the core from the rows and their details.
#include "documents/merged_results.h"
#include "gui/window/main_window.h"
#include "gui/window/merged_model.h"
#include "gui/window/merged_view.h"
#include "gui/window/result_model.h"
#include "gui/window/result_view.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QStackedWidget>
#include <QTimer>
#include <algorithm>

namespace vestrel {
namespace {

// Rows that keep arriving (a search, a check) remake a shown merged view this often at most.
constexpr int kMergeDelayMs = 500;

} // namespace

QWidget* TfrmVestrel::BuildResultViews(QWidget* parent) {
    stkResults_ = new QStackedWidget(parent);
    stkResults_->setObjectName("stkResults");
    lvResults_ = new ResultView(stkResults_);
    model_ = std::make_unique<ResultModel>(session_->Rows());
    lvResults_->setModel(model_.get());
    stkResults_->addWidget(lvResults_);
    mergedModel_ = new MergedModel(stkResults_);
    tvMerged_ = new MergedView(mergedModel_, stkResults_);
    stkResults_->addWidget(tvMerged_);

    cbView_ = new QComboBox(parent);
    cbView_->setObjectName("cbView");
    cbView_->addItems({"Rows", "Merged", "By domain"});
    cbView_->setToolTip("Every row; one line per distinct result with the engines that found it; "
                        "or the results by domain");
    connect(cbView_, &QComboBox::currentIndexChanged, this, &TfrmVestrel::ShowResultsView);

    mergeTimer_ = new QTimer(this);
    mergeTimer_->setSingleShot(true);
    mergeTimer_->setInterval(kMergeDelayMs);
    connect(mergeTimer_, &QTimer::timeout, this, &TfrmVestrel::RefreshMerged);
    return stkResults_;
}

void TfrmVestrel::ShowResultsView(int view) {
    if (view == kRowsView) {
        stkResults_->setCurrentWidget(lvResults_);
    } else {
        tvMerged_->SetByDomain(view == kDomainView);
        RefreshMerged();
        stkResults_->setCurrentWidget(tvMerged_);
    }
    ShowCounts();
}

void TfrmVestrel::MergedViewStale() {
    if (stkResults_->currentWidget() == tvMerged_ && !mergeTimer_->isActive()) {
        mergeTimer_->start();
    }
}

void TfrmVestrel::RefreshMerged() {
    const ResultList& rows = session_->Rows();
    if (stkResults_->currentWidget() != tvMerged_ && cbView_->currentIndex() == kRowsView) {
        return;
    }
    if (mergedMade_ && mergedRevision_ == rows.Revision()) {
        return;
    }
    QElapsedTimer took;
    took.start();
    std::vector<MergedResult> merged = MergeResults(rows.Rows(), rows.AllDetails());
    std::vector<DomainGroup> domains = GroupByDomain(merged);
    mergedModel_->SetResults(std::move(merged), std::move(domains));
    mergedMade_ = true;
    mergedRevision_ = rows.Revision();
    // A large list takes a while to merge: rows that keep arriving then remake it less often,
    // so the window stays mostly free for the run.
    mergeTimer_->setInterval(std::max(kMergeDelayMs, int(4 * took.elapsed())));
    ShowCounts();
}

} // namespace vestrel
