// Qt Test helpers for driving the real dialogs: answering nested modal dialogs, recording what
// the dialogs report, and reading and writing the files they work on. GUI tests only.
#pragma once

#include "gui/common/editor_support_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

namespace vestrel::test {

// What a dialog reported, as (caption, text) pairs.
struct ReportRecorder {
    QStringList messageCaptions;
    QStringList messages;
    QStringList errorCaptions;
    QStringList errors;
    // The "... was changed by another program." questions, and their answers in turn; none
    // left: Cancel.
    QStringList changedQuestions;
    std::deque<ChangedListAnswer> changedAnswers;

    DialogReporter Reporter(const QString& appTitle) {
        DialogReporter reporter;
        reporter.AppTitle = appTitle;
        reporter.ShowMessage = [this](QWidget*, const QString& caption, const QString& text) {
            messageCaptions << caption;
            messages << text;
        };
        reporter.ShowError = [this](QWidget*, const QString& caption, const QString& text) {
            errorCaptions << caption;
            errors << text;
        };
        reporter.AskListChanged = [this](QWidget*, const QString&, const QString& text) {
            changedQuestions << text;
            if (changedAnswers.empty()) {
                return ChangedListAnswer::Cancel;
            }
            const ChangedListAnswer answer = changedAnswers.front();
            changedAnswers.pop_front();
            return answer;
        };
        return reporter;
    }
};

// Answers the next modal dialog once it shows: when it is a Dialog, runs answer on it; when it
// is anything else, rejects it so the test cannot hang. The returned flag tells whether a Dialog
// was answered. The answer is dropped unrun when context goes first (the test's end), so an
// answer that found no dialog cannot fire into a later test.
template <typename Dialog>
std::shared_ptr<bool> AnswerNextModal(QObject* context, std::function<void(Dialog&)> answer) {
    auto answered = std::make_shared<bool>(false);
    QTimer::singleShot(0, context, [answer = std::move(answer), answered] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<Dialog*>(modal)) {
            *answered = true;
            QPointer<Dialog> guard(dialog);
            answer(*dialog);
            // An answer that leaves the dialog open would block the test: close it.
            if (guard && guard->isVisible()) {
                guard->reject();
            }
        } else if (auto* other = qobject_cast<QDialog*>(modal)) {
            other->reject();
        }
    });
    return answered;
}

// Answers a save dialog the way a user does: picks `entry` of the filter list with the arrow
// keys (leaving the list alone when `entry` is empty), types `name` and presses Save. Returns
// false when the dialog has no such entry.
inline bool ChooseFilterAndSave(QFileDialog& dialog, const QString& entry, const QString& name) {
    auto* types = dialog.findChild<QComboBox*>("fileTypeCombo");
    auto* nameEdit = dialog.findChild<QLineEdit*>("fileNameEdit");
    if (types == nullptr || nameEdit == nullptr) {
        return false;
    }
    if (!entry.isEmpty()) {
        const int index = types->findText(entry);
        if (index < 0) {
            return false;
        }
        const Qt::Key key = index < types->currentIndex() ? Qt::Key_Up : Qt::Key_Down;
        for (int step = 0; step < types->count() && types->currentIndex() != index; ++step) {
            QTest::keyClick(types, key);
        }
        if (types->currentIndex() != index) {
            return false;
        }
    }
    nameEdit->setText(name);
    static_cast<QDialog&>(dialog).accept(); // Save: QFileDialog::accept, reached as a user does
    return true;
}

// A user's click on a row of a report list.
inline void SelectRow(QTableWidget& list, int row) {
    const QRect cell = list.visualRect(list.model()->index(row, 0));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cell.center());
}

// A user's double click: press and release, which select, then the double click itself.
inline void DoubleClick(QWidget* widget, QPoint pos) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, pos);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, pos);
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Turns a file into a folder of the same name, so that writing it fails.
inline void MakeUnwritable(const std::string& path) {
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
}

} // namespace vestrel::test
