// Cells of megabytes in the result list: the view shows a bounded prefix, the row keeps the
// whole text, and Copy and Save give all of it.
#include "common/line_file.h"
#include "gui/window/main_window.h"
#include "gui/window/result_model.h"
#include "gui/window/result_view.h"
#include "window_fixture.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QGuiApplication>
#include <fstream>

using namespace vestrel;
using namespace vestrel::test;

Q_DECLARE_METATYPE(std::string)

namespace {

constexpr size_t kShown = ResultModel::kShownBytes;

// `length` bytes of letters, with `middle` placed to begin at byte `at`.
std::string TextOf(size_t length, const std::string& middle = {}, size_t at = 0) {
    std::string text(length, 'x');
    for (size_t i = 0; i < length; i += 13) {
        text[i] = char('a' + i % 26);
    }
    text.replace(at, middle.size(), middle);
    return text;
}

} // namespace

class LongCellTest : public QObject {
    Q_OBJECT

private slots:
    void init() { ClearSettings(); }

    void modelShowsABoundedPrefix_data();
    void modelShowsABoundedPrefix();
    void windowKeepsTheWholeAddress();
};

void LongCellTest::modelShowsABoundedPrefix_data() {
    QTest::addColumn<std::string>("text");
    QTest::addColumn<QString>("shown");
    const std::string atLimit = TextOf(kShown);
    const std::string over = TextOf(kShown + 1);
    // "é" is two bytes, "€" three: a cut inside either moves back to the character's start.
    const std::string twoAcross = TextOf(kShown + 50, "\xc3\xa9", kShown - 1);
    const std::string threeAcross = TextOf(kShown + 50, "\xe2\x82\xac", kShown - 2);
    const std::string threeBefore = TextOf(kShown + 50, "\xe2\x82\xac", kShown - 3);
    const std::string huge = TextOf(3 << 20);
    const QChar ellipsis(0x2026);
    QTest::newRow("short") << std::string("http://a/") << QString("http://a/");
    QTest::newRow("empty") << std::string() << QString();
    QTest::newRow("at the limit") << atLimit << QString::fromLocal8Bit(atLimit);
    QTest::newRow("one byte over")
        << over << QString::fromLocal8Bit(over.substr(0, kShown)) + ellipsis;
    QTest::newRow("two-byte character across the cut")
        << twoAcross << QString::fromLocal8Bit(twoAcross.substr(0, kShown - 1)) + ellipsis;
    QTest::newRow("three-byte character across the cut")
        << threeAcross << QString::fromLocal8Bit(threeAcross.substr(0, kShown - 2)) + ellipsis;
    QTest::newRow("three-byte character just before the cut")
        << threeBefore << QString::fromLocal8Bit(threeBefore.substr(0, kShown)) + ellipsis;
    QTest::newRow("megabytes") << huge << QString::fromLocal8Bit(huge.substr(0, kShown)) + ellipsis;
}

// Every column shows the same bounded prefix of its text; the row itself is untouched.
void LongCellTest::modelShowsABoundedPrefix() {
    QFETCH(std::string, text);
    QFETCH(QString, shown);
    ResultList rows;
    ResultModel model(rows);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const std::vector<std::optional<ResultDetails>> details = {
        std::nullopt, ResultDetails{1, 1, text, text, {{text, 1}}}};
    rows.AppendRows({{"E", "p", "http://short/", "Pending", 0}, {text, text, text, text, 0}},
                    &details);
    rows.Append({"F", "q", "http://other/", "Passed", 1});
    QCOMPARE(model.rowCount(), 3);
    for (const int column : {ResultModel::kEngine, ResultModel::kPhrase, ResultModel::kUrl,
                             ResultModel::kStatus, ResultModel::kTitle, ResultModel::kSnippet}) {
        QCOMPARE(model.data(model.index(1, column)).toString(), shown);
    }
    // "<engine> 1": the engine's title is cut as any cell is.
    QVERIFY(model.data(model.index(1, ResultModel::kFoundBy)).toString().size() <=
            shown.size() + 2);
    QCOMPARE(model.data(model.index(0, ResultModel::kUrl)).toString(), QString("http://short/"));
    QCOMPARE(model.data(model.index(2, ResultModel::kUrl)).toString(), QString("http://other/"));
    QVERIFY(rows.At(1) == (ResultRow{text, text, text, text, 0}));
}

// Opened from a saved search, a row with an address of megabytes is painted from its prefix,
// while Copy puts the whole address on the clipboard and Save writes the file back unchanged.
void LongCellTest::windowKeepsTheWholeAddress() {
    const ProgramFolder folder;
    folder.WriteEngines({"Alpha,http://alpha.example/?q=,@"});
    const std::string address = "http://long.example/" + TextOf(3 << 20, "\xc3\xa9", kShown - 1);
    const std::string path = folder.WriteFile(
        "long.vsrk", {"kw", "", "SingleTrue", "WholeFalse", "AutoVFalse", "2",
                      "Alpha@kw@http://a.example/@Pending", "Alpha@kw@" + address + "@Passed",
                      "Alpha@kw@http://c.example/@Failed"});
    const std::string saved = ReadFileBytes(path);

    WindowUnderTest w(folder);
    w.Start();
    w.window->resize(900, 600);
    w.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    w.script.answers = {QString::fromLocal8Bit(path)};
    w.Find<QAbstractButton>("btnOpen")->click();
    QVERIFY(w.script.Of("error").empty());
    QCOMPARE(w.window->Core().Rows().Count(), size_t(3));
    QCOMPARE(w.window->Core().Rows().At(1).Url, address);

    auto* view = w.Find<ResultView>("lvResults");
    const QString cell = view->model()->index(1, ResultModel::kUrl).data().toString();
    QCOMPARE(cell, ResultModel::Shown(address));
    QVERIFY(cell.size() <= int(kShown) + 1);
    QVERIFY(!view->viewport()->grab().isNull()); // the long cell is painted

    view->selectRow(1);
    w.Find<QAbstractButton>("btnCopy")->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromLocal8Bit(address));

    std::ofstream(path, std::ios::binary | std::ios::trunc) << "overwritten";
    w.Find<QAbstractButton>("btnSave")->click();
    QVERIFY(w.script.Of("save").empty()); // the opened file is current: no dialog
    QCOMPARE(ReadFileBytes(path).size(), saved.size());
    QVERIFY(ReadFileBytes(path) == saved);
}

int main(int argc, char* argv[]) {
    return RunGuiTest<LongCellTest>(argc, argv);
}

#include "long_cell_gui_test.moc"
