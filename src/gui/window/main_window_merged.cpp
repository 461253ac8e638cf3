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
#include <optional>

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
    // A result's line opens its result; a domain's line opens to its results.
    connect(tvMerged_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& line) {
        if (tvMerged_->IsResultLine(line)) {
            lvResultsDblClick();
        }
    });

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
    if (MergedViewShown() && !mergeTimer_->isActive()) {
        mergeTimer_->start();
    }
}

bool TfrmVestrel::MergedViewShown() const {
    return stkResults_->currentWidget() == tvMerged_;
}

std::vector<int> TfrmVestrel::SelectedRows() const {
    if (!MergedViewShown()) {
        return lvResults_->SelectedRows();
    }
    // The lines may be older than the rows: a row is found by its id, and one deleted since is
    // passed over.
    const ResultList& list = session_->Rows();
    std::vector<int> rows;
    for (const MergedResult* result : tvMerged_->SelectedResults()) {
        for (const RowId id : mergedModel_->RowIdsOf(*result)) {
            if (const std::optional<size_t> row = list.IndexOf(id)) {
                rows.push_back(int(*row));
            }
        }
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

std::vector<std::string> TfrmVestrel::LaunchAddresses() const {
    const ResultList& list = session_->Rows();
    std::vector<std::string> urls;
    if (!MergedViewShown()) {
        for (const int row : lvResults_->SelectedRows()) {
            urls.push_back(list.At(size_t(row)).Url);
        }
        return urls;
    }
    // One page per result, however many rows found it.
    for (const MergedResult* result : tvMerged_->SelectedResults()) {
        for (const RowId id : mergedModel_->RowIdsOf(*result)) {
            if (const std::optional<size_t> row = list.IndexOf(id)) {
                urls.push_back(list.At(*row).Url);
                break;
            }
        }
    }
    return urls;
}

void TfrmVestrel::RefreshMerged() {
    const ResultList& rows = session_->Rows();
    if (!MergedViewShown() && cbView_->currentIndex() == kRowsView) {
        return;
    }
    if (mergedMade_ && mergedRevision_ == rows.Revision()) {
        return;
    }
    if (mergedHeld_) {
        return; // made once the menu closes
    }
    QElapsedTimer took;
    took.start();
    std::vector<MergedResult> merged = MergeResults(rows);
    std::vector<DomainGroup> domains = GroupByDomain(merged);
    std::vector<RowId> ids(rows.Count());
    for (size_t row = 0; row < ids.size(); ++row) {
        ids[row] = rows.IdAt(row);
    }
    // The lines come anew: the domains opened and the lines picked stay so.
    const MergedView::Place place = tvMerged_->CurrentPlace();
    mergedModel_->SetResults(std::move(merged), std::move(domains), std::move(ids));
    tvMerged_->RestorePlace(place);
    mergedMade_ = true;
    mergedRevision_ = rows.Revision();
    // A large list takes a while to merge: rows that keep arriving then remake it less often,
    // so the window stays mostly free for the run.
    mergeTimer_->setInterval(std::max(kMergeDelayMs, int(4 * took.elapsed())));
    ShowCounts();
}

} // namespace vestrel
