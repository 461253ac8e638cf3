// The main window's keys, the result list's context menu and filter, and the counts beside
// the status text.
#include "gui/common/text_bytes.h"
#include "gui/window/main_window.h"
#include "gui/window/merged_model.h"
#include "gui/window/merged_view.h"
#include "gui/window/result_model.h"
#include "gui/window/result_view.h"

#include <QAction>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QShortcut>
#include <QSortFilterProxyModel>

namespace vestrel {
namespace {

// Routes the window's keys, the row menu and the model's signals to the slots behind the command
// buttons, and keeps the caption and the counts label current. ConnectKeys needs the controls, the
// model and the session to exist, as it connects to them and ends by showing the first counts.
// From then on each row change, filter edit or finished pass leads to ShowCounts. That method
// takes progress and totals from the session and the number of visible rows from the list's sorted
// view.
QString RowsText(int rows) {
    return rows == 1 ? QStringLiteral("1 row") : QStringLiteral("%1 rows").arg(rows);
}

} // namespace

void TfrmVestrel::ConnectKeys() {
    const std::pair<QKeySequence, void (TfrmVestrel::*)()> windowKeys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_N), &TfrmVestrel::btnNewClick},
        {QKeySequence(Qt::CTRL | Qt::Key_O), &TfrmVestrel::btnOpenClick},
        {QKeySequence(Qt::CTRL | Qt::Key_S), &TfrmVestrel::btnSaveClick},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), &TfrmVestrel::btnSaveAsClick},
        {QKeySequence(Qt::CTRL | Qt::Key_E), &TfrmVestrel::btnExportClick},
        {QKeySequence(Qt::Key_Escape), &TfrmVestrel::EscapePressed},
    };
    for (const auto& [keys, slot] : windowKeys) {
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, slot);
    }
    // Delete and Ctrl+C belong to the list: in a text field they keep their usual meaning.
    const std::pair<QKeySequence, void (TfrmVestrel::*)()> listKeys[] = {
        {QKeySequence(Qt::Key_Delete), &TfrmVestrel::btnDelClick},
        {QKeySequence(Qt::CTRL | Qt::Key_C), &TfrmVestrel::btnCopyClick},
    };
    for (QWidget* view : {static_cast<QWidget*>(lvResults_), static_cast<QWidget*>(tvMerged_)}) {
        for (const auto& [keys, slot] : listKeys) {
            auto* shortcut = new QShortcut(keys, view);
            shortcut->setContext(Qt::WidgetWithChildrenShortcut);
            connect(shortcut, &QShortcut::activated, this, slot);
        }
    }
    connect(txtKeywords_, &QLineEdit::returnPressed, this, &TfrmVestrel::btnGoClick);
    connect(txtKeywords_, &QLineEdit::textChanged, this, &TfrmVestrel::ShowCaption);

    connect(lvResults_, &QWidget::customContextMenuRequested, this, &TfrmVestrel::ShowRowMenu);
    connect(tvMerged_, &QWidget::customContextMenuRequested, this, &TfrmVestrel::ShowMergedMenu);
    connect(txtFilter_, &QLineEdit::textChanged, this, [this](const QString& text) {
        lvResults_->SetFilterText(text);
        tvMerged_->SetFilterText(text);
        ShowCounts();
    });
    // The caption's unsaved mark, the counts and a merged view shown follow the rows as the
    // view learns of them.
    const auto rowsChanged = [this] {
        ShowCaption();
        ShowCounts();
        MergedViewStale();
    };
    connect(model_.get(), &QAbstractItemModel::rowsInserted, this, rowsChanged);
    connect(model_.get(), &QAbstractItemModel::rowsRemoved, this, rowsChanged);
    connect(model_.get(), &QAbstractItemModel::modelReset, this, rowsChanged);
    connect(model_.get(), &QAbstractItemModel::dataChanged, this, rowsChanged);
    connect(recentMenu_, &QMenu::aboutToShow, this, &TfrmVestrel::FillRecentMenu);
    ShowCounts();
}

// With no long operation running, Escape does nothing; it neither closes the window nor clears a
// field.
void TfrmVestrel::EscapePressed() {
    if (LongOperationRunning()) {
        btnStopClick();
    }
}

// A right click on a row that is not selected selects it alone first, as a file manager does.
void TfrmVestrel::ShowRowMenu(const QPoint& at) {
    const QModelIndex index = lvResults_->indexAt(at);
    if (!index.isValid()) {
        return;
    }
    if (!lvResults_->selectionModel()->isRowSelected(index.row(), index.parent())) {
        lvResults_->selectRow(index.row());
    }
    ExecRowMenu(lvResults_->viewport(), at);
}

// The same for a merged line: a domain's line stands for its results. The lines are not remade
// while the menu is open, so its command acts on the lines the user saw.
void TfrmVestrel::ShowMergedMenu(const QPoint& at) {
    const QModelIndex index = tvMerged_->indexAt(at);
    if (!index.isValid()) {
        return;
    }
    QItemSelectionModel* selection = tvMerged_->selectionModel();
    if (!selection->isSelected(index.siblingAtColumn(0))) {
        selection->setCurrentIndex(index,
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    mergedHeld_ = true;
    ExecRowMenu(tvMerged_->viewport(), at);
    mergedHeld_ = false;
    RefreshMerged(); // when the rows changed meanwhile (a Delete from the menu, a search)
}

void TfrmVestrel::ExecRowMenu(QWidget* viewport, const QPoint& at) {
    QMenu menu(this);
    menu.setObjectName("mnuRows");
    menu.addAction("&Launch", this, &TfrmVestrel::lvResultsDblClick);
    menu.addAction("&Copy", this, &TfrmVestrel::btnCopyClick);
    menu.addAction("&Exclude", this, &TfrmVestrel::btnExcludeClick);
    menu.addAction("&Delete", this, &TfrmVestrel::btnDelClick);
    menu.addSeparator();
    menu.addAction("&Verify selected", this, &TfrmVestrel::VerifySelectedClick);
    menu.addAction("&Rank over the runs...", this, &TfrmVestrel::RankChartClick);
    menu.exec(viewport->mapToGlobal(at));
}

// The flag stays set after the pass, so later row changes keep showing the two counts until
// ClearSearch or btnGoClick turns it off.
void TfrmVestrel::CountAfterPass() {
    showPassCounts_ = true;
    ShowCounts();
}

void TfrmVestrel::ShowCounts() {
    // During a search: how far it has come, rows included.
    if (const std::optional<RunProgress> progress = session_->Progress()) {
        const QString text = ToQString(ProgressWords(*progress));
        if (sbarCounts_->text() != text) {
            sbarCounts_->setText(text);
        }
        return;
    }
    if (cbView_->currentIndex() != kRowsView) {
        // The merged lines: how many results, or domains, the filter leaves of all.
        const int lines = mergedModel_->rowCount();
        const int shownLines = tvMerged_->SortedView()->rowCount();
        const bool byDomain = cbView_->currentIndex() == kDomainView;
        QString text = byDomain ? (lines == 1 ? QStringLiteral("1 domain")
                                              : QStringLiteral("%1 domains").arg(lines))
                                : (lines == 1 ? QStringLiteral("1 result")
                                              : QStringLiteral("%1 results").arg(lines));
        if (shownLines != lines) {
            text = QStringLiteral("%1 of %2").arg(shownLines).arg(text);
        }
        if (sbarCounts_->text() != text) {
            sbarCounts_->setText(text);
        }
        return;
    }
    const int total = int(session_->Rows().Count());
    const int shown = lvResults_->SortedView()->rowCount();
    QString text = shown == total ? RowsText(total)
                                  : QStringLiteral("%1 of %2").arg(shown).arg(RowsText(total));
    if (showPassCounts_ && total > 0) {
        int passed = 0;
        int failed = 0;
        for (const ResultRow& row : session_->Rows().Rows()) {
            passed += row.ImageIndex == kImagePassed ? 1 : 0;
            failed += row.ImageIndex == kImageFailed ? 1 : 0;
        }
        text += QStringLiteral(", Passed: %1, Failed: %2").arg(passed).arg(failed);
    }
    if (sbarCounts_->text() != text) {
        sbarCounts_->setText(text);
    }
}

} // namespace vestrel
