#include "gui/common/dialogs.h"

#include "gui/common/editor_support_dialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStringList>

namespace vestrel {
namespace {

// A hidden owner would place the box over where the window is going to be: before the window
// shows, the box goes to the middle of the screen instead.
QWidget* Owner(QWidget* parent) {
    return parent != nullptr && parent->isVisible() ? parent : nullptr;
}

// The box has not been shown yet, so it is given its final size first; centring an unsized box
// would put it off the middle. Without a screen the position is left to the window system.
void CentreOnScreen(QWidget& box) {
    box.adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = box.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        box.move(frame.topLeft());
    }
}

void ShowBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text) {
    QMessageBox box(icon, caption, text, QMessageBox::Ok, Owner(parent));
    if (box.parentWidget() == nullptr) {
        CentreOnScreen(box);
    }
    box.exec();
}

// Qt's static pickers signal a cancel by an empty path, which becomes an empty optional here.
std::optional<QString> Chosen(const QString& path) {
    if (path.isEmpty()) {
        return std::nullopt;
    }
    return path;
}

} // namespace

void QtDialogs::ShowError(const QString& caption, const QString& message) {
    ShowBox(parent_, QMessageBox::Critical, caption, message);
}

void QtDialogs::ShowMessage(const QString& caption, const QString& text) {
    ShowBox(parent_, QMessageBox::NoIcon, caption, text);
}

std::optional<QString> QtDialogs::OpenFileName(const QString& title, const QString& filter,
                                               const QString& initialDir) {
    return Chosen(QFileDialog::getOpenFileName(parent_, title, initialDir, filter));
}

std::optional<SaveChoice> QtDialogs::SaveFileName(const QString& title, const QString& filter,
                                                  const QString& defaultSuffix) {
    QFileDialog dialog(parent_, title, QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(defaultSuffix);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // A name typed without a suffix gets the suffix of the entry the user picked.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog, defaultSuffix](const QString& entry) {
                         // An entry without a single suffix falls back to the caller's, so an
                         // earlier pick does not linger: "CSV Files (*.csv)" sets "csv", and "All
                         // Files (*)" afterwards restores `defaultSuffix`.
                         const QString suffix = FilterSuffix(entry);
                         dialog.setDefaultSuffix(suffix.isEmpty() ? defaultSuffix : suffix);
                     });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    const std::optional<QString> path = Chosen(dialog.selectedFiles().constFirst());
    if (!path) {
        return std::nullopt;
    }
    return SaveChoice{*path, dialog.selectedNameFilter()};
}

std::optional<QString> QtDialogs::ExistingFolder(const QString& title, const QString& root) {
    return Chosen(QFileDialog::getExistingDirectory(parent_, title, root));
}

SaveChangesAnswer QtDialogs::AskSaveChanges(const QString& caption, const QString& name) {
    QMessageBox box(QMessageBox::Warning, caption, QStringLiteral("Save changes to %1?").arg(name),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, Owner(parent_));
    box.setDefaultButton(QMessageBox::Save);
    // Escape and the close box count as this button, so they reach the default case below.
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Save:
        return SaveChangesAnswer::Save;
    case QMessageBox::Discard:
        return SaveChangesAnswer::Discard;
    default:
        return SaveChangesAnswer::Cancel;
    }
}

RestoreAnswer QtDialogs::AskRestoreRun(const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton, Owner(parent_));
    // One role for all three: the style would order buttons of different roles its own way.
    QPushButton* goOn = box.addButton("Restore and go on", QMessageBox::ActionRole);
    QPushButton* only = box.addButton("Restore only", QMessageBox::ActionRole);
    QPushButton* discard = box.addButton("Discard", QMessageBox::ActionRole);
    box.setDefaultButton(goOn);
    box.setEscapeButton(only);
    box.exec();
    if (box.clickedButton() == goOn) {
        return RestoreAnswer::GoOn;
    }
    return box.clickedButton() == discard ? RestoreAnswer::Discard : RestoreAnswer::RestoreOnly;
}

// Asked from inside an editor: the editor is the active window, and the box stands over it.
bool QtDialogs::AskDiscard(const QString& caption, const QString& text) {
    QWidget* over = QApplication::activeModalWidget();
    return AskDiscardBox(over != nullptr ? over : Owner(parent_), caption, text);
}

ChangedListAnswer QtDialogs::AskListChanged(const QString& caption, const QString& text) {
    // The owner is chosen as in AskDiscard: an open modal editor first, then the window if
    // visible, otherwise none.
    QWidget* over = QApplication::activeModalWidget();
    return AskListChangedBox(over != nullptr ? over : Owner(parent_), caption, text);
}

std::optional<QString> QtDialogs::AskPassword(const QString& caption, const QString& text) {
    bool ok = false;
    const QString password =
        QInputDialog::getText(Owner(parent_), caption, text, QLineEdit::Password, QString(), &ok);
    // `ok` tells a cancel from an empty password: OK on an empty field returns an empty string,
    // not an empty optional.
    if (!ok) {
        return std::nullopt;
    }
    return password;
}

// "CSV Files (*.csv)|*.csv|All Files|*.*" splits into four parts, taken in pairs, and gives "CSV
// Files (*.csv);;All Files (*)". Patterns already shown at the end of a description are cut off
// first, or they would appear twice.
QString QtFileFilter(const QString& pipeFilter) {
    const QStringList parts = pipeFilter.split('|');
    QStringList filters;
    static const QRegularExpression kShownPatterns(R"(\s*\([^()]*\)\s*$)");
    // A last description without patterns is dropped, and an empty filter gives an empty result.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        description.remove(kShownPatterns);
        QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
        for (QString& pattern : patterns) {
            pattern = pattern.trimmed();
            if (pattern == "*.*") {
                pattern = "*";
            }
        }
        filters << description + " (" + patterns.join(' ') + ")";
    }
    return filters.join(";;");
}

QString FilterSuffix(const QString& qtFilterEntry) {
    // The bracket at the end must hold one "*." pattern without further wildcards. "Archives
    // (*.tar.gz)" gives "tar.gz"; "Images (*.png *.jpg)" fails at the second pattern, and "All
    // Files (*)" fails for want of a dot.
    static const QRegularExpression kOnePattern(R"(\(\s*\*\.([^\s()*?\[\]]+)\s*\)\s*$)");
    const QRegularExpressionMatch match = kOnePattern.match(qtFilterEntry);
    return match.hasMatch() ? match.captured(1) : QString();
}

} // namespace vestrel
