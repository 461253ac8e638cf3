/*
 * Gives the list editors one way to save, ask, report and lay out their tables. Questions and
 * reports go through the callbacks of a DialogReporter, which MessageBoxReporter fills with real
 * boxes; where a callback is empty, a report is dropped and a question is answered by going ahead
 * (discard or overwrite). SaveEditedList alternates between trying to write and asking about a
 * changed file, and its result tells the editor whether to close, read again or stay open.
 */
#include "gui/common/editor_support_dialog.h"

#include "common/list_lock.h"
#include "gui/common/text_bytes.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <filesystem>
#include <system_error>

namespace vestrel {

namespace {

constexpr int kButtonRowHeight = 25;
constexpr int kButtonWidth = 75;

void ShowBox(QMessageBox::Icon icon, QWidget* parent, const QString& caption, const QString& text) {
    QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
    box.exec();
}

} // namespace

bool ListFileIsThere(const std::string& path) {
    // A link that leads nowhere is a missing file: OK creates the file it names.
    std::error_code ignored;
    // The overload with an error code returns a plain answer instead of throwing when the path
    // cannot be examined.
    return std::filesystem::exists(path, ignored);
}

// The title is copied into the reporter, so a later change of title has to be set in `AppTitle`.
DialogReporter MessageBoxReporter(const QString& appTitle) {
    DialogReporter reporter;
    reporter.AppTitle = appTitle;
    reporter.ShowMessage = [](QWidget* parent, const QString& caption, const QString& text) {
        ShowBox(QMessageBox::NoIcon, parent, caption, text);
    };
    reporter.ShowError = [](QWidget* parent, const QString& caption, const QString& text) {
        ShowBox(QMessageBox::Critical, parent, caption, text);
    };
    reporter.ConfirmDiscard = AskDiscardBox;
    reporter.AskListChanged = AskListChangedBox;
    return reporter;
}

bool AskDiscardBox(QWidget* parent, const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Discard | QMessageBox::Cancel,
                    parent);
    // Enter and Escape both land on Cancel, so throwing the changes away takes a deliberate
    // choice.
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Discard;
}

ChangedListAnswer AskListChangedBox(QWidget* parent, const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::NoButton, parent);
    // Reload and Overwrite are not standard buttons, so the answer is found by comparing the
    // clicked button's pointer rather than the result of exec. The box owns the buttons, so the
    // pointers hold as long as it lives.
    QPushButton* reload = box.addButton(QStringLiteral("Reload"), QMessageBox::AcceptRole);
    QPushButton* overwrite =
        box.addButton(QStringLiteral("Overwrite"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(reload);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == reload) {
        return ChangedListAnswer::Reload;
    }
    return box.clickedButton() == overwrite ? ChangedListAnswer::Overwrite
                                            : ChangedListAnswer::Cancel;
}

ChangedListAnswer ReportListChanged(const DialogReporter& reporter, QWidget* parent,
                                    const QString& text) {
    // With no callback, SaveEditedList gets Overwrite and tries again without asking.
    return reporter.AskListChanged ? reporter.AskListChanged(parent, reporter.AppTitle, text)
                                   : ChangedListAnswer::Overwrite;
}

EditorSave SaveEditedList(const DialogReporter& reporter, QWidget* parent, const std::string& path,
                          const FileStamp& seen, const QString& changedText,
                          const std::function<void()>& write) {
    // The first attempt respects a change on disk; only the user's Overwrite, or a reporter that
    // cannot ask, lifts that.
    bool overwrite = false;
    for (;;) {
        try {
            if (WriteIfUnchanged(path, seen, overwrite, write)) {
                return EditorSave::Close;
            }
        } catch (const std::exception& failure) {
            // A failed save also ends in Close, so the edits are not kept open for another try.
            // Only exceptions derived from std::exception are handled here; others pass to the
            // caller.
            ReportError(reporter, parent, failure.what());
            return EditorSave::Close;
        }
        switch (ReportListChanged(reporter, parent, changedText)) {
        case ChangedListAnswer::Reload:
            return EditorSave::Reload;
        case ChangedListAnswer::Cancel:
            return EditorSave::Stay;
        case ChangedListAnswer::Overwrite:
            // The break leaves the switch, not the loop, so the write is tried again with
            // `overwrite` set.
            overwrite = true;
            break;
        }
    }
}

bool ReportConfirmDiscard(const DialogReporter& reporter, QWidget* parent, const QString& text) {
    // The emptiness test comes first because calling an empty std::function throws.
    return !reporter.ConfirmDiscard || reporter.ConfirmDiscard(parent, reporter.AppTitle, text);
}

QString ErrorBoxText(const std::string& message) {
    std::string text = message;
    // "disk full" gets a full stop, while texts ending in ".", ")" or "!" stay as they are. The
    // cast makes bytes from 0x80 up count as greater than "."; as signed chars they would be
    // negative, and a text ending in an accented letter would get none. An empty text has no last
    // character to look at.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') {
        text += '.';
    }
    return ToQString(text);
}

void ReportMessage(const DialogReporter& reporter, QWidget* parent, const QString& text) {
    if (reporter.ShowMessage) {
        reporter.ShowMessage(parent, reporter.AppTitle, text);
    }
}

void ReportError(const DialogReporter& reporter, QWidget* parent, const std::string& message) {
    if (reporter.ShowError) {
        // The text is completed here, so the callback receives it ready to show. Passing it
        // through ErrorBoxText again would add nothing, as it no longer ends in a character above
        // ".".
        reporter.ShowError(parent, reporter.AppTitle, ErrorBoxText(message));
    }
}

void StyleReportList(QTableWidget& list, const QStringList& titles, const QList<int>& widths) {
    list.setFrameShape(QFrame::NoFrame);
    list.setShowGrid(true);
    list.setSelectionBehavior(QAbstractItemView::SelectRows);
    list.setSelectionMode(QAbstractItemView::SingleSelection);
    list.setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab moves on to the next control instead of from cell to cell.
    list.setTabKeyNavigation(false);
    list.setWordWrap(false);
    list.setCornerButtonEnabled(false);
    list.verticalHeader()->hide();
    // Report rows are one line of text high, not Qt's roomier default.
    list.verticalHeader()->setMinimumSectionSize(1);
    // A font 15 pixels high gives rows of 19. The height is worked out once, so the list's font
    // should be set before this call.
    list.verticalHeader()->setDefaultSectionSize(list.fontMetrics().height() + 4);
    list.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    // The columns must exist before labels and widths are applied to them. With fewer widths than
    // titles, the remaining columns keep the default width.
    list.setColumnCount(static_cast<int>(titles.size()));
    list.setHorizontalHeaderLabels(titles);
    QHeaderView* header = list.horizontalHeader();
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setHighlightSections(false);
    header->setSectionsClickable(false);
    header->setStretchLastSection(false);
    for (int column = 0; column < widths.size(); ++column) {
        header->resizeSection(column, widths[column]);
    }
}

int AppendReportRow(QTableWidget& list, const QStringList& texts) {
    const int row = list.rowCount();
    list.insertRow(row);
    for (int column = 0; column < texts.size(); ++column) {
        // The table takes ownership of the item. With fewer texts than columns, the remaining
        // cells have no item, and asking the table for one gives null.
        list.setItem(row, column, new QTableWidgetItem(texts[column]));
    }
    return row;
}

int SelectedReportRow(const QTableWidget& list) {
    // A row counts as selected only when all its columns are, which whole-row selection ensures;
    // single selection leaves at most one row here.
    const QModelIndexList rows = list.selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

QWidget* MakeButtonRow(QWidget* parent, const QList<QPushButton*>& left,
                       const QList<QPushButton*>& right) {
    // Adding the buttons to the layout makes them children of the row, whatever parent they were
    // created with, so they are destroyed with it. Two buttons on the left and one on the right
    // need at least 225 pixels of width.
    auto* row = new QWidget(parent);
    row->setFixedHeight(kButtonRowHeight);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QPushButton* button : left) {
        button->setFixedSize(kButtonWidth, kButtonRowHeight);
        layout->addWidget(button);
    }
    // The stretch takes up the spare width and pushes the second group to the right edge.
    layout->addStretch();
    for (QPushButton* button : right) {
        button->setFixedSize(kButtonWidth, kButtonRowHeight);
        layout->addWidget(button);
    }
    return row;
}

QPushButton* MakeDialogButton(QWidget* parent, const char* objectName, const QString& text) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    // Qt turns auto-default on for push buttons inside a dialog, so it has to be switched off
    // explicitly.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

ItemDialog::ItemDialog(QWidget* owner) : QDialog(owner) {}

void ItemDialog::keyPressEvent(QKeyEvent* event) {
    // Escape would reject and Enter would press a default button; here neither closes.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return ||
        event->key() == Qt::Key_Enter) {
        // Accepting the event stops it from travelling on to the parent. A focused field still
        // sees the key first and may use it itself.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace vestrel
