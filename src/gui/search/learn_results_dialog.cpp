#include "gui/search/learn_results_dialog.h"

#include "common/ascii.h"
#include "gui/common/text_bytes.h"
#include "search/profile_update.h"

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

    btnNextPage = MakeDialogButton(this, "btnNextPage", "Next &page link");
    btnNextPage->setToolTip("The link selected above leads to the engine's next result page");
    txtNext = new QLineEdit(this);
    txtNext->setObjectName("txtNext");
    txtNext->setReadOnly(true);
    txtNext->setPlaceholderText("none: the page's own next link is followed");
    auto* nextRow = new QHBoxLayout;
    nextRow->addWidget(btnNextPage);
    nextRow->addWidget(txtNext, 1);
    column->addLayout(nextRow);

    btnOK = MakeDialogButton(this, "btnOK", "&OK");
    btnCancel = MakeDialogButton(this, "btnCancel", "&Cancel");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnOK);
    buttons->addStretch();
    buttons->addWidget(btnCancel);
    column->addLayout(buttons);

    std::unordered_set<std::string> ticked;
    for (const std::string& address : marked) {
        ticked.insert(AsciiLower(address));
    }
    for (const std::string& address : RowAddresses(page)) {
        auto* item = new QListWidgetItem(ToQString(address), lbLinks);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(ticked.contains(AsciiLower(address)) ? Qt::Checked : Qt::Unchecked);
    }
    Propose();

    connect(lbLinks, &QListWidget::itemChanged, this, [this] { Propose(); });
    connect(btnNextPage, &QPushButton::clicked, this, &TfrmLearnResults::LearnNextPage);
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
    proposal_ = marked.size() >= size_t(kLeastMarked) ? LearnResultRule(page_, marked, others_)
                                                      : ProposedRule{};
    txtRule->setText(ToQString(FormatResultRule(proposal_.Rule)));
    lbKept->clear();
    const std::vector<std::string> kept = RowAddresses(page_, proposal_.Kept);
    for (const std::string& address : kept) {
        lbKept->addItem(ToQString(address));
    }
    lblCount->setText(QStringLiteral("%1 ticked, %2 of %3 links kept")
                          .arg(marked.size())
                          .arg(kept.size())
                          .arg(lbLinks->count()));
    btnOK->setEnabled(!proposal_.Rule.empty() || !next_.Rule.empty());
}

void TfrmLearnResults::LearnNextPage() {
    const QListWidgetItem* item = lbLinks->currentItem();
    if (item == nullptr) {
        return;
    }
    next_ = LearnNextPageRule(page_, ToBytes(item->text()));
    txtNext->setText(
        ToQString(next_.Rule.empty() ? next_.Problem : "next " + FormatResultRule(next_.Rule)));
    btnOK->setEnabled(!proposal_.Rule.empty() || !next_.Rule.empty());
}

void TfrmLearnResults::accept() {
    if (proposal_.Rule.empty() && next_.Rule.empty()) {
        return;
    }
    try {
        const NextPageRule next{next_.Rule, {}, 0, 0};
        SaveEngineRules(profilesPath_, page_.Engine,
                        proposal_.Rule.empty() ? nullptr : &proposal_.Rule,
                        next_.Rule.empty() ? nullptr : &next);
    } catch (const std::exception& failure) {
        ReportError(reporter_, this, failure.what());
        return;
    }
    QDialog::accept();
}

} // namespace vestrel
