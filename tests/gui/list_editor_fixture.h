// What the tests of the engine and exclusion list editors share: the window that owns an editor,
// the reports it makes, the list file in a folder of the test's own, and the checks that hold
// for both editors and both item dialogs.
#pragma once

#include "support/dialog_driver.h"
#include "support/temp_dir.h"

#include <QAbstractItemView>
#include <QDialog>
#include <QHeaderView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <memory>
#include <string>
#include <utility>

namespace vestrel::test {

// A base of the editor's Qt Test object: init() calls Init, cleanup() calls Cleanup.
template <class Editor> class ListEditorFixture {
protected:
    ListEditorFixture(std::string listName, QString appTitle)
        : listName_(std::move(listName)), appTitle_(std::move(appTitle)) {}

    // Before each test: a new owner where the main window would be, no reports, a new folder.
    void Init() {
        owner_ = new QWidget;
        owner_->setGeometry(100, 100, 718, 500);
        owner_->show();
        recorder_ = ReportRecorder();
        dir_ = std::make_unique<TempDir>();
    }

    void Cleanup() {
        delete owner_;
        owner_ = nullptr;
        dir_.reset();
    }

    // Opens the editor on path, owned by owner_, as the main window's command does.
    Editor* Open(const std::string& path) {
        auto* editor = new Editor(path, recorder_.Reporter(appTitle_), owner_);
        editor->show();
        return editor;
    }

    // The list file in the test's folder, and another file beside it.
    std::string ListPath() const { return dir_->File(listName_); }
    std::string File(const std::string& name) const { return dir_->File(name); }

    // Writes the list file and opens the editor on it.
    Editor* OpenWritten(const std::string& bytes) {
        WriteFile(ListPath(), bytes);
        return Open(ListPath());
    }

    QWidget* owner_ = nullptr;
    ReportRecorder recorder_;

private:
    std::string listName_;
    QString appTitle_;
    std::unique_ptr<TempDir> dir_;
};

// A dialog of a fixed size, centred on its owner.
inline void VerifyFixedAndCentred(const QWidget& dialog, const QWidget& owner) {
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    QVERIFY(qAbs(dialog.geometry().center().x() - owner.geometry().center().x()) <= 1);
    QVERIFY(qAbs(dialog.geometry().center().y() - owner.geometry().center().y()) <= 1);
}

// A list of whole rows, one selected at a time, none edited in place, with its column titles
// and widths.
inline void VerifyRowList(const QTableWidget& list, const QStringList& titles,
                          const QList<int>& widths) {
    QCOMPARE(list.columnCount(), titles.size());
    for (int column = 0; column < list.columnCount(); ++column) {
        QCOMPARE(list.horizontalHeaderItem(column)->text(), titles[column]);
        QCOMPARE(list.horizontalHeader()->sectionSize(column), widths[column]);
    }
    QVERIFY(list.showGrid());
    QCOMPARE(list.selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(list.selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(list.editTriggers(), QAbstractItemView::NoEditTriggers);
}

// The editor's buttons by object name, with their texts and the height they all have.
inline void VerifyButtons(const QWidget& editor,
                          const QList<std::pair<const char*, QString>>& buttons) {
    for (const auto& [name, text] : buttons) {
        auto* button = editor.findChild<QPushButton*>(name);
        QVERIFY2(button, name);
        QCOMPARE(button->text(), text);
        QCOMPARE(button->height(), 25);
    }
}

// Neither Edit nor a double click on the list below its last row opens the item dialog while no
// row is selected: each tells `message` under `caption` instead.
template <class ItemDialog>
void VerifyEditAsksForARow(QWidget* owner, QPushButton* edit, QTableWidget& list,
                           const ReportRecorder& recorder, const QString& message,
                           const QString& caption) {
    auto opened = AnswerNextModal<ItemDialog>(owner, [](ItemDialog&) {});
    QTest::mouseClick(edit, Qt::LeftButton);
    DoubleClick(list.viewport(), QPoint(20, list.viewport()->height() - 5));
    QCoreApplication::processEvents();
    QVERIFY(!*opened);
    QCOMPARE(recorder.messages, (QStringList{message, message}));
    QCOMPARE(recorder.messageCaptions, (QStringList{caption, caption}));
}

// An item dialog, open: Escape, Return and Enter on any of `targets` leave it open; only its
// buttons close it, and its close box, which counts as Cancel.
inline void VerifyClosesOnlyByItsButtons(QDialog& dialog, const QList<QWidget*>& targets) {
    QSignalSpy finished(&dialog, &QDialog::finished);
    for (QWidget* target : targets) {
        for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
            QTest::keyClick(target, key);
            QVERIFY2(dialog.isVisible(), qPrintable(target->objectName()));
        }
    }
    QCOMPARE(finished.count(), 0);
    QVERIFY(dialog.close());
    QCOMPARE(finished.count(), 1);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

// The cases of a change (add, edit or delete) followed by Cancel or the close box.
inline void AddCancelCases() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("closeBox");
    for (const char* change : {"add", "edit", "delete"}) {
        QTest::addRow("%s, Cancel", change) << QString(change) << false;
        QTest::addRow("%s, close box", change) << QString(change) << true;
    }
}

// Leaves the editor by Cancel or its close box: rejected, and finished once.
inline void CancelEditor(QDialog& editor, QPushButton* cancel, bool closeBox) {
    QSignalSpy finished(&editor, &QDialog::finished);
    if (closeBox) {
        editor.close();
    } else {
        QTest::mouseClick(cancel, Qt::LeftButton);
    }
    QCOMPARE(finished.count(), 1);
    QCOMPARE(editor.result(), int(QDialog::Rejected));
}

} // namespace vestrel::test
