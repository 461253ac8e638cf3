// The result list as a Qt table model: reads the core's rows and their details in place and
// forwards the core's change notices, so there is no second copy of the rows; and the marks of a
// compare with a recorded run, kept by the rows' lasting ids.
#pragma once

#include "common/result_list.h"
#include "gui/search/compare_marks.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <array>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vestrel {

class ResultModel : public QAbstractTableModel, private ResultListObserver {
    Q_OBJECT

public:
    // The row's four columns, then its details', then its mark against a recorded run.
    enum Column {
        kEngine = 0,
        kPhrase,
        kUrl,
        kStatus,
        kRank,
        kTitle,
        kSnippet,
        kFoundBy,
        kChange,
        kColumnCount
    };
    static constexpr int kRowColumnCount = kRank;
    // What a heading click sorts by: the text shown, a rank as a number (an unknown one
    // last), "found by" by how many engines found the row, a change as MarkOrder puts it.
    static constexpr int kSortRole = Qt::UserRole;
    static QString Heading(int column);

    // A cell shows at most this many bytes of its text, and "…" after a cut: no column is wide
    // enough for more, and laying out a text of megabytes would stall the view. The row keeps
    // the whole text for Copy, Launch, Save and Export.
    static constexpr size_t kShownBytes = 2048;
    static QString Shown(std::string_view text);
    // The tooltip shows the whole address up to this many bytes: more than any real address,
    // few enough that a freak one cannot stall the tooltip's layout.
    static constexpr size_t kTipBytes = 16384;
    // The row's tooltip: its whole address, and its snippet under it when it has one.
    static QString ToolTip(const std::string& url, std::string_view snippet);
    static QString ShownUpTo(std::string_view text, size_t bytes);

    explicit ResultModel(ResultList& rows, QObject* parent = nullptr);
    ~ResultModel() override;
    ResultModel(const ResultModel&) = delete;
    ResultModel& operator=(const ResultModel&) = delete;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // While held, rows that join at the end and changes to the rows shown reach the view only
    // at Flush: a long run shows its rows in batches, not with a layout and paint per row.
    // Removals and resets are told at once. Letting go flushes.
    void HoldNotices(bool hold);
    void Flush();

    // The rows' marks against a recorded run (a row without one shows none); they go when the
    // list is emptied (a new search, Open) or cleared here.
    void SetMarks(std::unordered_map<RowId, RowMark> marks);
    void ClearMarks();
    bool HasMarks() const { return !marks_.empty(); }
    const RowMark* MarkOf(size_t row) const;

signals:
    // The marks went with the list's rows.
    void MarksDropped();

private:
    QVariant DisplayText(size_t row, int column) const;
    QVariant SortKey(size_t row, int column) const;

    void BeforeInsert(size_t first, size_t last) override;
    void AfterInsert() override;
    void BeforeRemove(size_t first, size_t last) override;
    void AfterRemove() override;
    void BeforeReset() override;
    void AfterReset() override;
    void RowChanged(size_t row) override;

    ResultList& rows_;
    std::array<QIcon, 3> pictures_;
    bool holding_ = false;
    int shown_ = 0;        // the rows the view has been told of: always the first ones
    bool telling_ = false; // an insert or removal told to the view is under way
    int dirtyFirst_ = -1;  // changed rows not yet told, while held
    int dirtyLast_ = -1;
    std::unordered_map<RowId, RowMark> marks_;
    bool marksDropped_ = false; // by the reset under way
};

} // namespace vestrel
