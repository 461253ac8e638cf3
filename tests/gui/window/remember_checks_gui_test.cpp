// "Remember link checks for N hours" on the real window: off by default, stored with the
// settings, and a second search with Auto Verify asks none of the links the first one checked,
// with the same rows; the Last run dialog counts the requests saved.
#include "gui/search/last_run_dialog.h"
#include "gui/window/main_window.h"
#include "support/dialog_driver.h"
#include "support/test_server.h"
#include "window_fixture.h"
#include "window_search_helpers.h"

#include <QCheckBox>
#include <QDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSpinBox>
#include <algorithm>

using namespace vestrel;
using namespace vestrel::test;

// Drives a real window through its widgets and compares what they show with the core's settings,
// rows and counts. One test carries a changed hour count from a first window through the settings
// store into a second one. The other runs the same search twice in one window against a local
// server, whose request log shows which links were asked again.
class RememberChecksTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function, so the 36 hours stored by one test cannot
    // become the starting value of another.
    void init() { ClearSettings(); }

    void offByDefaultAndStored();
    void aSecondSearchAsksOnlyWhatItHasNotSeen();
};

void RememberChecksTest::offByDefaultAndStored() {
    const ProgramFolder folder;
    folder.WriteEngines({});
    {
        WindowUnderTest w(folder);
        w.Start();
        w.window->show();
        auto* hours = w.Find<QSpinBox>("seRememberChecks");
        QVERIFY(hours != nullptr);
        QVERIFY(w.Find<QDialog>("dlgSettings")->isAncestorOf(hours));
        QCOMPARE(hours->value(), 0);
        QCOMPARE(hours->text(), QString("Off"));
        // The lookup relies on the form being the first item of the dialog's layout; another item
        // placed before it makes the cast give null.
        auto* form = qobject_cast<QFormLayout*>(
            w.Find<QDialog>("dlgSettings")->layout()->itemAt(0)->layout());
        QVERIFY(form != nullptr);
        auto* label = qobject_cast<QLabel*>(form->labelForField(hours));
        QVERIFY(label != nullptr);
        QCOMPARE(label->text(), QString("Remember link checks for"));
        QCOMPARE(w.window->Core().Settings().RememberCheckHours, 0);
        // The new value must reach the core at once, with no button pressed in between.
        hours->setValue(36);
        QCOMPARE(hours->text(), QString("36 hours"));
        QCOMPARE(w.window->Core().Settings().RememberCheckHours, 36);
        w.window->close();
    }
    // Read only after the block above has closed and destroyed the first window, so the value
    // comes from the store and not from a live widget.
    QSettings store("Brannock", "Vestrel");
    QCOMPARE(store.value("Vestrel/seRememberChecks_Value").toString(), QString("36"));
    WindowUnderTest again(folder);
    again.Start();
    again.window->show();
    QCOMPARE(again.Find<QSpinBox>("seRememberChecks")->value(), 36);
    QCOMPARE(again.window->Core().Settings().RememberCheckHours, 36);
}

void RememberChecksTest::aSecondSearchAsksOnlyWhatItHasNotSeen() {
    TestServer server;
    server.Get("/serp", TestServer::Text(Page(server, {"/moved", "/plain", "/gone"})));
    server.Get("/moved", TestServer::RedirectTo(server.Url("/landing")));
    server.Get("/landing", TestServer::Text("landing"));
    server.Get("/plain", TestServer::Text("plain"));
    const ProgramFolder folder;
    folder.WriteEngines({EngineLine(server, "Local", "/serp")});
    folder.WriteExclusions({});
    WindowUnderTest w(folder);
    w.Start();
    // The history file has to be set before the first search, whose answers the second one reuses.
    w.window->Core().SetCheckHistory(folder.File("history.sqlite"));
    w.Find<QSpinBox>("seRememberChecks")->setValue(24);
    w.Find<QCheckBox>("chkAutoV")->setChecked(true);
    w.Find<QLineEdit>("txtKeywords")->setText("owl");
    const auto heads = [&server] {
        std::vector<std::string> paths;
        for (const SeenRequest& request : server.Requests()) {
            if (request.method == "HEAD") {
                paths.push_back(request.path);
            }
        }
        // Sorted, so the comparisons do not depend on the order in which the requests arrived.
        std::sort(paths.begin(), paths.end());
        return paths;
    };
    Click(w, "btnGo");
    // A copy, since the second search fills the window's list anew and is compared with these
    // rows.
    const std::vector<ResultRow> first = w.window->Core().Rows().Rows();
    QCOMPARE(first.size(), size_t(3));
    QCOMPARE(first[0].Url, server.Url("/landing"));
    QCOMPARE(first[0].Status, std::string(kStatusPassed));
    QCOMPARE(first[2].Status, std::string(kStatusFailed));
    QCOMPARE(heads().size(), size_t(7)); // probes: 2 of /moved's chain, 1 each; 3 checks

    server.ClearRequests();
    Click(w, "btnGo");
    QCOMPARE(w.window->Core().Rows().Rows(), first);
    // Only the link that failed is asked again, by its probe and its check.
    QCOMPARE(heads(), (std::vector<std::string>{"/gone", "/gone"}));
    // The probes of /moved and /plain and the checks of /landing and /plain are saved. That is
    // five HEAD requests fewer, 7 down to 2, but the two along /moved's redirect count as one
    // probe.
    const SavedChecks saved{2, 2};
    QCOMPARE(w.window->Core().LastRun().Saved(), saved);
    QString summary;
    // Set up before the click, because the modal dialog holds up the code after it; the label is
    // read while the dialog is still open.
    const auto answered = AnswerNextModal<TfrmLastRun>(w.window.get(), [&](TfrmLastRun& dialog) {
        summary = dialog.findChild<QLabel*>("lblSummary")->text();
    });
    Click(w, "btnLastRun");
    QVERIFY(*answered);
    QCOMPARE(summary, QString("Completed Search\nRemembered link checks: 2 redirect probes and 2 "
                              "verifications not asked again"));
}

int main(int argc, char* argv[]) {
    return RunGuiTest<RememberChecksTest>(argc, argv);
}
#include "remember_checks_gui_test.moc"
