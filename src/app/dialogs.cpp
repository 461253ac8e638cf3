/*
 * Shows modal Qt message and file dialogs over one parent widget and turns a cancelled choice into
 * an empty optional. Filter text goes to Qt unchanged, so it must already have Qt's form, which
 * QtFileFilter makes from a pipe-separated list. FilterSuffix reads the suffix back out of such an
 * entry for the save dialog.
 */
#include "app/dialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStringList>

namespace vestrel {
namespace {

void ShowBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text) {
    QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
    box.exec();
}

// Qt's static file dialogs return an empty string when cancelled.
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
    // An existing file is accepted without a question, so asking about replacement is left to the
    // caller.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // A name typed without a suffix gets the suffix of the entry the user picked.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog, defaultSuffix](const QString& entry) {
                         // An entry such as "All (*)" names no single suffix, so the caller's
                         // default applies again.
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

// Takes description and pattern parts in pairs: "Text (*.txt)|*.txt;*.log|All|*.*" becomes "Text
// (*.txt *.log);;All (*)". A last part without a partner is dropped.
QString QtFileFilter(const QString& pipeFilter) {
    const QStringList parts = pipeFilter.split('|');
    QStringList filters;
    // Patterns already shown at the end of a description are removed, or they would stand there
    // twice.
    static const QRegularExpression kShownPatterns(R"(\s*\([^()]*\)\s*$)");
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        description.remove(kShownPatterns);
        QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
        for (QString& pattern : patterns) {
            pattern = pattern.trimmed();
            // In Qt "*.*" needs a dot in the name and would hide files without a suffix.
            if (pattern == "*.*") {
                pattern = "*";
            }
        }
        filters << description + " (" + patterns.join(' ') + ")";
    }
    return filters.join(";;");
}

QString FilterSuffix(const QString& qtFilterEntry) {
    // Matches only a single "*.suffix" in the last parentheses: "Text (*.txt)" gives "txt", while
    // "(*.txt *.log)" and "(*)" give an empty string.
    static const QRegularExpression kOnePattern(R"(\(\s*\*\.([^\s()*?\[\]]+)\s*\)\s*$)");
    const QRegularExpressionMatch match = kOnePattern.match(qtFilterEntry);
    return match.hasMatch() ? match.captured(1) : QString();
}

} // namespace vestrel
