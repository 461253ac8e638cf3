// "Learn results": the links of one engine page of the last search, what each says beside its
// address in page order, with check boxes for the results and a filter; the rule the learner
// proposes from the ticked ones, the links it would keep marked among them and listed together,
// or why none; and the link picked as the next page's with the rule that finds it. OK saves
// both in the engine's line of the profiles file.
#pragma once

#include "gui/common/editor_support_dialog.h"
#include "search/harvest/run_pages.h"
#include "search/paging/next_page_learner.h"
#include "search/rules/rule_learner.h"

#include <QDialog>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vestrel {

class TfrmLearnResults : public QDialog {
    Q_OBJECT

public:
    // `page` and `others` (the engine's pages for other phrases) must outlive the dialog; the
    // links whose addresses are in `marked` start ticked.
    TfrmLearnResults(const KeptPage& page, std::vector<const KeptPage*> others,
                     const std::vector<std::string>& marked, std::string profilesPath,
                     DialogReporter reporter, QWidget* parent = nullptr);

    const ProposedRule& Proposal() const { return proposal_; }
    const LearnedNextRule& NextRule() const { return next_; }

    // Saves the proposed rule; a failure is reported and the dialog stays open.
    void accept() override;

    // Columns of lbLinks and lbKept: what the link says (ticked in lbLinks: a result), its
    // address, and in lbLinks whether the rule keeps it.
    enum Column { kTextColumn = 0, kAddressColumn = 1, kKeptColumn = 2 };

    QLineEdit* txtLinkFilter = nullptr; // shows only the links whose text or address holds it
    QTreeWidget* lbLinks = nullptr;     // every link of the page
    QLineEdit* txtRule = nullptr;       // the proposed rule
    QTreeWidget* lbKept = nullptr;      // the links the rule keeps
    QLabel* lblCount = nullptr;         // how many ticked and kept, or why no rule
    QPushButton* btnNextPage = nullptr; // the selected link of lbLinks leads to the next page
    QLineEdit* txtNext = nullptr;       // the next-page rule learned from it, or why none
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    void Propose();
    void LearnNextPage();
    void Filter(const QString& text);
    // The address an item of lbLinks stands for.
    static std::string AddressOf(const QTreeWidgetItem& item);

    const KeptPage& page_;
    std::vector<const KeptPage*> others_;
    std::string profilesPath_;
    DialogReporter reporter_;
    ProposedRule proposal_;
    LearnedNextRule next_;
};

} // namespace vestrel
