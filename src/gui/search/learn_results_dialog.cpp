/*
 * Turns ticks on one page's links into a result rule for its engine. The constructor fills the
 * link list and calls Propose once; after that each change to a list item runs it again. Propose
 * relearns proposal_ from the current ticks and refreshes the rule field, the kept links, the
 * count and the OK button from it. accept saves that same proposal_, so the rule written is the
 * one last shown.
 */
#include "gui/search/learn_results_dialog.h"

#include "common/ascii.h"
#include "engines/result_profiles.h"
#include "gui/common/text_bytes.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>
#include <unordered_set>
#include <utility>

namespace vestrel {

namespace {

// Fewer marks than this say too little about which links are results.
constexpr int kLeastMarked = 2;

// The ampersand in the caption marks a shortcut key, and the buddy link makes that key focus the
// list. Stretch 1 lets the two lists share the spare height while the other rows keep theirs.
QListWidget* AddList(QWidget* dialog, QVBoxLayout* column, const QString& caption,
                     const char* objectName) {
    auto* label = new QLabel(caption, dialog);
    auto* list = new QListWidget(dialog);
    list->setObjectName(objectName);
    label->setBuddy(list);
    column->addWidget(label);
    column->addWidget(list, 1);
    return list;
}

} // namespace

TfrmLearnResults::TfrmLearnResults(const KeptPage& page, std::vector<const KeptPage*> others,
                                   const std::vector<std::string>& marked, std::string profilesPath,
                                   DialogReporter reporter, QWidget* parent)
    : QDialog(parent), page_(page), others_(std::move(others)),
      profilesPath_(std::move(profilesPath)), reporter_(std::move(reporter)) {
    setObjectName("frmLearnResults");
    setWindowTitle("Learn results");
    resize(640, 520);

    auto* column = new QVBoxLayout(this);
    column->addWidget(new QLabel(
        ToQString(page.Engine + ": \"" + page.Phrase + "\". Tick two or more results."), this));
    lbLinks = AddList(this, column, "&Links of the page", "lbLinks");
    auto* ruleLabel = new QLabel("&Rule", this);
    txtRule = new QLineEdit(this);
    txtRule->setObjectName("txtRule");
    txtRule->setReadOnly(true);
    ruleLabel->setBuddy(txtRule);
    column->addWidget(ruleLabel);
    column->addWidget(txtRule);
    lbKept = AddList(this, column, "Links the rule &keeps", "lbKept");
    lblCount = new QLabel(this);
    lblCount->setObjectName("lblCount");
    column->addWidget(lblCount);

    btnOK = MakeDialogButton(this, "btnOK", "&OK");
    btnCancel = MakeDialogButton(this, "btnCancel", "&Cancel");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnOK);
    buttons->addStretch();
    buttons->addWidget(btnCancel);
    column->addLayout(buttons);

    // Both sides are lower-cased, so a marked address ticks its row even if the two differ in the
    // case of ASCII letters. A marked address without a row has no effect.
    std::unordered_set<std::string> ticked;
    for (const std::string& address : marked) {
        ticked.insert(AsciiLower(address));
    }
    for (const std::string& address : RowAddresses(page)) {
        auto* item = new QListWidgetItem(ToQString(address), lbLinks);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(ticked.contains(AsciiLower(address)) ? Qt::Checked : Qt::Unchecked);
    }
    // Must come before the connection below: while connected, the loop above would run the learner
    // again for the rows it is still setting up.
    Propose();

    connect(lbLinks, &QListWidget::itemChanged, this, [this] { Propose(); });
    // accept is virtual, so the click reaches the override below, which saves before it closes.
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmLearnResults::Propose() {
    std::vector<std::string> marked;
    for (int i = 0; i < lbLinks->count(); ++i) {
        if (lbLinks->item(i)->checkState() == Qt::Checked) {
            marked.push_back(ToBytes(lbLinks->item(i)->text()));
        }
    }
    // With too few ticks the proposal is replaced by a default one, so a rule learned from earlier
    // ticks does not linger.
    proposal_ = marked.size() >= size_t(kLeastMarked) ? LearnResultRule(page_, marked, others_)
                                                      : ProposedRule{};
    txtRule->setText(ToQString(FormatResultRule(proposal_.Rule)));
    lbKept->clear();
    const std::vector<std::string> kept = RowAddresses(page_, proposal_.Kept);
    for (const std::string& address : kept) {
        lbKept->addItem(ToQString(address));
    }
    // With 3 ticks on a page of 20 links and a rule that keeps 10, this reads "3 ticked, 10 of 20
    // links kept".
    lblCount->setText(QStringLiteral("%1 ticked, %2 of %3 links kept")
                          .arg(marked.size())
                          .arg(kept.size())
                          .arg(lbLinks->count()));
    btnOK->setEnabled(!proposal_.Rule.empty());
}

void TfrmLearnResults::accept() {
    // accept is public and can be called without the button, so the disabled OK is not enough to
    // keep an empty rule out of the file.
    if (proposal_.Rule.empty()) {
        return;
    }
    try {
        SaveProfiles(profilesPath_,
                     {EngineProfile{page_.Engine, FormatResultRule(proposal_.Rule)}});
    } catch (const std::exception& failure) {
        // Returning before QDialog::accept keeps the ticks and the proposal, so OK can be pressed
        // again.
        ReportError(reporter_, this, failure.what());
        return;
    }
    QDialog::accept();
}

} // namespace vestrel
