#include "gui/search/learn_results_dialog.h"

#include "common/ascii.h"
#include "gui/common/text_bytes.h"
#include "search/run/profile_update.h"

#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <exception>
#include <unordered_set>
#include <utility>

namespace vestrel {

namespace {

// Fewer marks than this say too little about which links are results.
constexpr int kLeastMarked = 2;

QTreeWidget* AddLinkList(QWidget* dialog, QVBoxLayout* column, const QString& caption,
                         const char* objectName, const QStringList& headers) {
    auto* label = new QLabel(caption, dialog);
    auto* list = new QTreeWidget(dialog);
    list->setObjectName(objectName);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setHeaderLabels(headers);
    list->header()->setSectionResizeMode(QHeaderView::Interactive);
    list->header()->setStretchLastSection(true);
    list->setColumnWidth(0, 300);
    label->setBuddy(list);
    column->addWidget(label);
    column->addWidget(list, 1);
    return list;
}

QTreeWidgetItem* AddLink(QTreeWidget* list, const PageLink& link) {
    auto* item = new QTreeWidgetItem(list);
    const QString text = ToQString(link.Text);
    item->setText(TfrmLearnResults::kTextColumn, text);
    item->setToolTip(TfrmLearnResults::kTextColumn, text);
    item->setText(TfrmLearnResults::kAddressColumn, ToQString(link.Address));
    item->setToolTip(TfrmLearnResults::kAddressColumn, ToQString(link.Address));
    item->setData(TfrmLearnResults::kTextColumn, Qt::UserRole, ToQString(link.Address));
    return item;
}

} // namespace

TfrmLearnResults::TfrmLearnResults(const KeptPage& page, std::vector<const KeptPage*> others,
                                   const std::vector<std::string>& marked, std::string profilesPath,
                                   DialogReporter reporter, QWidget* parent)
    : QDialog(parent), page_(page), others_(std::move(others)),
      profilesPath_(std::move(profilesPath)), reporter_(std::move(reporter)) {
    setObjectName("frmLearnResults");
    setWindowTitle("Learn results");
    resize(820, 640);

    auto* column = new QVBoxLayout(this);
    auto* intro = new QLabel(ToQString(page.Engine + ": \"" + page.Phrase + "\".") +
                                 " Tick two ordinary results (the first two will do); the links "
                                 "the rule keeps are marked and listed below.",
                             this);
    intro->setWordWrap(true);
    column->addWidget(intro);
    txtLinkFilter = new QLineEdit(this);
    txtLinkFilter->setObjectName("txtLinkFilter");
    txtLinkFilter->setPlaceholderText("Filter the links by what they say or their address");
    txtLinkFilter->setClearButtonEnabled(true);
    column->addWidget(txtLinkFilter);
    lbLinks =
        AddLinkList(this, column, "&Links of the page", "lbLinks", {"Link", "Address", "Rule"});
    lbLinks->setColumnWidth(kAddressColumn, 380);
    auto* ruleLabel = new QLabel("&Rule", this);
    txtRule = new QLineEdit(this);
    txtRule->setObjectName("txtRule");
    txtRule->setReadOnly(true);
    ruleLabel->setBuddy(txtRule);
    column->addWidget(ruleLabel);
    column->addWidget(txtRule);
    lbKept = AddLinkList(this, column, "Links the rule &keeps", "lbKept", {"Link", "Address"});
    lblCount = new QLabel(this);
    lblCount->setObjectName("lblCount");
    lblCount->setWordWrap(true);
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
    for (const PageLink& link : PageLinks(page)) {
        QTreeWidgetItem* item = AddLink(lbLinks, link);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(kTextColumn, ticked.contains(AsciiLower(link.Address)) ? Qt::Checked
                                                                                   : Qt::Unchecked);
    }
    Propose();

    connect(lbLinks, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem*, int changed) {
        if (changed == kTextColumn) {
            Propose();
        }
    });
    connect(txtLinkFilter, &QLineEdit::textChanged, this, &TfrmLearnResults::Filter);
    connect(btnNextPage, &QPushButton::clicked, this, &TfrmLearnResults::LearnNextPage);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

std::string TfrmLearnResults::AddressOf(const QTreeWidgetItem& item) {
    return ToBytes(item.data(kTextColumn, Qt::UserRole).toString());
}

void TfrmLearnResults::Propose() {
    std::vector<std::string> marked;
    for (int i = 0; i < lbLinks->topLevelItemCount(); ++i) {
        if (lbLinks->topLevelItem(i)->checkState(kTextColumn) == Qt::Checked) {
            marked.push_back(AddressOf(*lbLinks->topLevelItem(i)));
        }
    }
    proposal_ = LearnResultRule(page_, marked, others_);
    txtRule->setText(ToQString(FormatResultRule(proposal_.Rule)));
    lbKept->clear();
    const std::vector<PageLink> kept = PageLinks(page_, proposal_.Kept);
    std::unordered_set<std::string> keptAddresses;
    for (const PageLink& link : kept) {
        AddLink(lbKept, link);
        keptAddresses.insert(AsciiLower(link.Address));
    }
    // Marked among the links too, so that the kept ones stand out where they are on the page.
    const QSignalBlocker quiet(lbLinks);
    for (int i = 0; i < lbLinks->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = lbLinks->topLevelItem(i);
        const bool keeps = keptAddresses.contains(AsciiLower(AddressOf(*item)));
        item->setText(kKeptColumn, keeps ? "kept" : QString());
        QFont font = item->font(kTextColumn);
        font.setBold(keeps);
        item->setFont(kTextColumn, font);
        item->setFont(kAddressColumn, font);
    }
    QString count = QStringLiteral("%1 ticked, %2 of %3 links kept")
                        .arg(marked.size())
                        .arg(kept.size())
                        .arg(lbLinks->topLevelItemCount());
    if (marked.size() >= size_t(kLeastMarked) && !proposal_.Problem.empty()) {
        count =
            QStringLiteral("%1 ticked: %2").arg(marked.size()).arg(ToQString(proposal_.Problem));
    }
    lblCount->setText(count);
    btnOK->setEnabled(!proposal_.Rule.empty() || !next_.Rule.empty());
}

void TfrmLearnResults::Filter(const QString& text) {
    const QString wanted = text.trimmed();
    for (int i = 0; i < lbLinks->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = lbLinks->topLevelItem(i);
        item->setHidden(!wanted.isEmpty() &&
                        !item->text(kTextColumn).contains(wanted, Qt::CaseInsensitive) &&
                        !item->text(kAddressColumn).contains(wanted, Qt::CaseInsensitive));
    }
}

void TfrmLearnResults::LearnNextPage() {
    const QTreeWidgetItem* item = lbLinks->currentItem();
    if (item == nullptr) {
        return;
    }
    next_ = LearnNextPageRule(page_, AddressOf(*item));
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
        SaveEngineRules(
            profilesPath_, page_.Engine, proposal_.Rule.empty() ? nullptr : &proposal_.Rule,
            next_.Rule.empty() ? nullptr : &next, proposal_.Block ? &*proposal_.Block : nullptr);
    } catch (const std::exception& failure) {
        ReportError(reporter_, this, failure.what());
        return;
    }
    QDialog::accept();
}

} // namespace vestrel
