// The network settings on the real window: the pause and the proxy reach the run and are
// stored, a proxy password never reaches the settings file (the keyring keeps it, or the session
// asks once), a bad proxy address is refused where it is typed, and a long status or a long run
// never widens the window; the CA certificates picked are stored and decide which HTTPS servers
// are trusted; the browser style's Accept-Language typed is stored, refused with a line break
// and the one the engine sees.
#include "gui/window/file_name_edit.h"
#include "gui/window/main_window.h"
#include "support/scoped_environment.h"
#include "support/test_server.h"
#include "support/tiny_proxy.h"
#include "web/browser_request.h"
#include "web/proxy.h"
#include "window_fixture.h"
#include "window_search_helpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSpinBox>
#include <QTimer>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

using namespace vestrel;
using namespace vestrel::test;
using namespace std::chrono_literals;

class NetworkSettingsTest : public QObject {
    Q_OBJECT

private slots:
    void init() { ClearSettings(); }

    void pauseAndProxyAreStoredWithoutThePassword();
    void aProxyPasswordIsAskedOncePerSessionWhereNoKeyringAnswers();
    void aKeptPasswordIsTakenFromTheKeyring();
    void aBadProxyAddressIsRefusedWhereItIsTyped();
    void aRefusedAddressKeepsItsPasswordOutOfTheFileAndTheProblemLine();
    void aProxyListSpreadsTheRunAndAsksEachPasswordOnce();
    void theRequestStyleReachesTheRunAndIsStored();
    void aLongStatusNeverWidensTheWindow();
    void theCountsShowTheRunsProgress();
    void caCertificatesArePickedStoredAndTrusted();
    void acceptLanguageIsCheckedStoredAndSent();

private:
    // Picks Manual and types the address as a user would, ending with Enter.
    static void TypeProxy(WindowUnderTest& w, const QString& address) {
        w.Find<QComboBox>("cbProxy")->setCurrentIndex(int(ProxyMode::Manual));
        auto* field = w.Find<QLineEdit>("txtProxy");
        field->setText(address);
        emit field->editingFinished();
    }

    TestServer server_;
};

void NetworkSettingsTest::pauseAndProxyAreStoredWithoutThePassword() {
    const ProgramFolder folder;
    folder.WriteEngines({});
    SecretScript kept;
    {
        WindowUnderTest w(folder);
        w.Start();
        w.window->show();
        w.Find<QSpinBox>("sePause")->setValue(7);
        TypeProxy(w, "http://alice:s3cret@proxy.example:3128");
        // The field gives the password up at once; the run still has it.
        QCOMPARE(w.Find<QLineEdit>("txtProxy")->text(),
                 QString("http://alice@proxy.example:3128/"));
        QCOMPARE(w.window->Core().Settings().EnginePause, std::chrono::milliseconds(7s));
        QCOMPARE(w.window->Core().Net().Proxy.Mode, ProxyMode::Manual);
        QCOMPARE(SplitProxyPassword(w.window->Core().Net().Proxy.Address).Password,
                 std::string("s3cret"));
        QCOMPARE(w.secrets.kept.size(), size_t(1));
        QCOMPARE(w.secrets.kept.begin()->second, QString("s3cret"));
        kept = w.secrets;
        w.window->close();
    }
    QSettings store("Brannock", "Vestrel");
    QCOMPARE(store.value("Vestrel/sePause_Value").toString(), QString("7"));
    QCOMPARE(store.value("Vestrel/cbProxy_ItemIndex").toString(), QString("2"));
    QCOMPARE(store.value("Vestrel/txtProxy_Text").toString(),
             QString("http://alice@proxy.example:3128/"));
    QFile file(store.fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!file.readAll().contains("s3cret"));

    WindowUnderTest again(folder);
    again.secrets = kept;
    again.Start();
    again.window->show();
    QCOMPARE(again.Find<QSpinBox>("sePause")->value(), 7);
    QCOMPARE(again.Find<QComboBox>("cbProxy")->currentText(), QString("Manual"));
    QCOMPARE(again.Find<QLineEdit>("txtProxy")->text(),
             QString("http://alice@proxy.example:3128/"));
    QCOMPARE(again.window->Core().Settings().EnginePause, std::chrono::milliseconds(7s));
    // Until a run needs it, the keyring is not asked.
    QVERIFY(again.secrets.reads.empty());
}

void NetworkSettingsTest::aProxyPasswordIsAskedOncePerSessionWhereNoKeyringAnswers() {
    const TinyProxy proxy("alice", "s3cret");
    const ProgramFolder folder;
    ServeOneHit(server_, folder);
    WindowUnderTest w(folder);
    w.secrets.answers = false;
    w.Start();
    TypeProxy(w, QString::fromStdString("http://alice@127.0.0.1:" + std::to_string(proxy.Port())));
    w.Find<QLineEdit>("txtKeywords")->setText("fox");

    // Cancelled: nothing is asked of the network.
    Click(w, "btnGo");
    QCOMPARE(w.script.Of("password").size(), size_t(1));
    QVERIFY(server_.Requests().empty());

    w.script.passwords.push_back("s3cret");
    Click(w, "btnGo");
    QCOMPARE(w.window->StatusText(), QString("Completed Search"));
    Click(w, "btnVerify");
    QCOMPARE(w.script.Of("password").size(), size_t(2)); // once more, then never again
    QCOMPARE(w.window->Core().Rows().Count(), size_t(1));
    QCOMPARE(w.window->Core().Rows().At(0).Status, std::string(kStatusPassed));
    for (const SeenRequest& request : server_.Requests()) {
        QVERIFY2(request.Header("Via").find("tinyproxy") != std::string::npos,
                 request.path.c_str());
    }
    QVERIFY(w.script.Of("password")[1].text.contains("alice@127.0.0.1"));
}

void NetworkSettingsTest::aKeptPasswordIsTakenFromTheKeyring() {
    const TinyProxy proxy("alice", "s3cret");
    const ProgramFolder folder;
    ServeOneHit(server_, folder);
    WindowUnderTest w(folder);
    const QString address =
        QString::fromStdString("http://alice@127.0.0.1:" + std::to_string(proxy.Port()));
    w.secrets.kept["proxy " + address] = "s3cret";
    w.Start();
    TypeProxy(w, address);
    w.Find<QLineEdit>("txtKeywords")->setText("fox");
    Click(w, "btnGo");
    QVERIFY(w.script.Of("password").empty());
    QCOMPARE(w.window->StatusText(), QString("Completed Search"));
    QCOMPARE(w.window->Core().Rows().Count(), size_t(1));
}

void NetworkSettingsTest::aBadProxyAddressIsRefusedWhereItIsTyped() {
    server_.ClearRequests();
    server_.Get("/serp", TestServer::Text(Page(server_, {"/hit"})));
    StartedWindow started({EngineLine(server_, "Local", "/serp")});
    WindowUnderTest& w = started.w;
    w.window->show();
    Click(w, "btnSettings");
    TypeProxy(w, "ftp://proxy.example:21");
    auto* problem = w.Find<QLabel>("lblProxyProblem");
    QVERIFY(problem->isVisible());
    QVERIFY(problem->text().startsWith("A proxy address starts with http://"));
    w.Find<QLineEdit>("txtKeywords")->setText("fox");
    Click(w, "btnGo");
    const std::vector<DialogCall> errors = w.script.Of("error");
    QCOMPARE(errors.size(), size_t(1));
    QCOMPARE(errors[0].caption, QString("Proxy"));
    QVERIFY(server_.Requests().empty());
    // Another choice takes the problem away.
    w.Find<QComboBox>("cbProxy")->setCurrentIndex(int(ProxyMode::None));
    QVERIFY(!problem->isVisible());
}

// A port typo or a blank in the host: the address is refused, and its password is neither in
// the field, nor in the problem line under it, nor in the settings file; the keyring has it.
void NetworkSettingsTest::aRefusedAddressKeepsItsPasswordOutOfTheFileAndTheProblemLine() {
    const ProgramFolder folder;
    folder.WriteEngines({});
    for (const QString& address :
         {QString("http://alice:s3cret@127.0.0.1:99999"),
          QString("http://alice:s3cret@proxy example:3128"), QString("ftp://alice:s3cret@p:21")}) {
        ClearSettings();
        {
            WindowUnderTest w(folder);
            w.Start();
            w.window->show();
            TypeProxy(w, address);
            const auto* problem = w.Find<QLabel>("lblProxyProblem");
            QVERIFY2(!problem->isHidden(), qPrintable(address));
            QVERIFY2(!problem->text().contains("s3cret"), qPrintable(problem->text()));
            QVERIFY2(!w.Find<QLineEdit>("txtProxy")->text().contains("s3cret"),
                     qPrintable(w.Find<QLineEdit>("txtProxy")->text()));
            QCOMPARE(w.secrets.kept.size(), size_t(1));
            QCOMPARE(w.secrets.kept.begin()->second, QString("s3cret"));
            w.window->close();
        }
        QSettings store("Brannock", "Vestrel");
        QFile file(store.fileName());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray stored = file.readAll();
        QVERIFY2(stored.contains("alice"), stored.constData());
        QVERIFY2(!stored.contains("s3cret"), stored.constData());
    }
}

void NetworkSettingsTest::aProxyListSpreadsTheRunAndAsksEachPasswordOnce() {
    const TinyProxy guarded("alice", "s3cret", "guarded");
    const TinyProxy open({}, {}, "open");
    const ProgramFolder folder;
    ServeOneHit(server_, folder);
    const std::string refusing = "http://127.0.0.1:" + std::to_string(ClosedPort());
    const std::string user = "http://alice@127.0.0.1:" + std::to_string(guarded.Port());
    const QString list = QString::fromStdString(folder.File("proxies.txt"));
    {
        WindowUnderTest w(folder);
        w.secrets.answers = false;
        w.Start();
        w.window->show();
        Click(w, "btnSettings");
        w.Find<QComboBox>("cbProxy")->setCurrentIndex(int(ProxyMode::List));
        QVERIFY(w.Find<QLineEdit>("feProxyList")->isEnabled());
        QVERIFY(!w.Find<QLineEdit>("txtProxy")->isEnabled());
        w.script.answers.push_back(list);
        Click(w, "btnProxyList");
        QCOMPARE(w.Find<QLineEdit>("feProxyList")->text(), list);
        w.Find<QLineEdit>("txtKeywords")->setText("fox");

        // A list that cannot be used is refused before anything is asked.
        WriteLines(list.toStdString(), {user, "proxy.example:3128"});
        Click(w, "btnGo");
        QCOMPARE(w.script.Of("error").size(), size_t(1));
        QVERIFY(w.script.Of("error")[0].text.contains("line 2: A proxy address starts with"));
        QVERIFY(server_.Requests().empty());

        WriteLines(list.toStdString(), {refusing, user, open.Url()});
        w.script.passwords.push_back("s3cret");
        Click(w, "btnGo");
        QCOMPARE(w.script.Of("password").size(), size_t(1));
        QVERIFY(w.script.Of("password")[0].text.contains(QString::fromStdString(user)));
        QCOMPARE(w.window->StatusText(),
                 QString::fromStdString("Completed Search; 1 proxy set aside: " + refusing +
                                        " (proxy refused the connection)"));
        Click(w, "btnVerify");
        QCOMPARE(w.script.Of("password").size(), size_t(1)); // once a session
        QCOMPARE(w.window->Core().Rows().Count(), size_t(1));
        QCOMPARE(w.window->Core().Rows().At(0).Status, std::string(kStatusPassed));
        for (const SeenRequest& request : server_.Requests()) {
            QVERIFY2(!ViaName(request).empty(), request.path.c_str());
        }
        w.window->close();
    }
    QSettings store("Brannock", "Vestrel");
    QCOMPARE(store.value("Vestrel/cbProxy_ItemIndex").toString(), QString("3"));
    QCOMPARE(store.value("Vestrel/feProxyList_Text").toString(), list);
    QFile file(store.fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!file.readAll().contains("s3cret"));
}

void NetworkSettingsTest::theRequestStyleReachesTheRunAndIsStored() {
    const ProgramFolder folder;
    folder.WriteEngines({});
    {
        WindowUnderTest w(folder);
        w.Start();
        w.window->show();
        Click(w, "btnSettings");
        auto* style = w.Find<QComboBox>("cbRequestStyle");
        QCOMPARE(style->currentText(), QString("Classic"));
        QCOMPARE(w.window->Core().Net().Style, RequestStyle::Classic);
        style->setCurrentIndex(int(RequestStyle::Browser));
        QCOMPARE(w.window->Core().Net().Style, RequestStyle::Browser);
        // The agent shown is the browser's, and it is the one sent.
        QCOMPARE(w.Find<QLineEdit>("txtAgent")->text(), QString::fromLatin1(kBrowserAgent));
        QCOMPARE(w.window->Core().Net().Headers.Agent, std::string(kBrowserAgent));
        QVERIFY(w.window->Core().Net().CookieFile.empty());
        w.Find<QCheckBox>("chkKeepCookies")->setChecked(true);
        QVERIFY(w.window->Core().Net().CookieFile.ends_with(kKeptCookiesFile));
        w.window->close();
    }
    QSettings store("Brannock", "Vestrel");
    QCOMPARE(store.value("Vestrel/cbRequestStyle_ItemIndex").toString(), QString("1"));
    QCOMPARE(store.value("Vestrel/chkKeepCookies_Checked").toString(), QString("True"));
    WindowUnderTest again(folder);
    again.Start();
    again.window->show();
    QCOMPARE(again.Find<QComboBox>("cbRequestStyle")->currentText(), QString("Browser"));
    QCOMPARE(again.window->Core().Net().Style, RequestStyle::Browser);
    QCOMPARE(again.Find<QLineEdit>("txtAgent")->text(), QString::fromLatin1(kBrowserAgent));
}

void NetworkSettingsTest::aLongStatusNeverWidensTheWindow() {
    StartedWindow started({});
    WindowUnderTest& w = started.w;
    w.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    const int width = w.window->width();
    std::string status = "Completed Search - 5 of 5 engines failed: ";
    for (int i = 0; i < 5; ++i) {
        status += "Engine number " + std::to_string(i) + " (cannot resolve host), ";
    }
    w.window->SetStatusText(status);
    QCoreApplication::processEvents();
    QTest::qWait(50);
    QCOMPARE(w.window->width(), width);
    auto* label = w.Find<QLabel>("sbarText");
    QCOMPARE(label->text(), QString::fromStdString(status)); // whole, only drawn cut
    QCOMPARE(label->toolTip(), QString::fromStdString(status));
    QVERIFY(label->width() < label->fontMetrics().horizontalAdvance(label->text()));
    if (!qEnvironmentVariableIsEmpty("VESTREL_SCREENSHOTS")) {
        w.window->grab().save(qEnvironmentVariable("VESTREL_SCREENSHOTS") + "/long_status.png");
    }
}

void NetworkSettingsTest::theCountsShowTheRunsProgress() {
    server_.ClearRequests();
    server_.Get("/serp", server_.SlowBody(150ms, Page(server_, {"/hit"})));
    server_.Get("/hit", TestServer::Text("hit"));
    const ProgramFolder folder;
    folder.WriteEngines({EngineLine(server_, "Local", "/serp")});
    folder.WriteExclusions({});
    const std::string phrases = folder.WriteFile("phrases.txt", {"one", "two", "three"});
    WindowUnderTest w(folder);
    w.Start();
    w.Find<QSpinBox>("sePause")->setValue(0);
    w.Find<QCheckBox>("chkMulti")->setChecked(true);
    w.Find<FileNameEdit>("feFilename")->setText(QString::fromStdString(phrases));
    QStringList seen;
    WhenTrue(
        w, [&] { return w.window->Core().Progress().has_value(); },
        [&] {
            // Read at the end of the run's steps, when the counts were last drawn.
            auto* timer = new QTimer(w.window.get());
            QObject::connect(timer, &QTimer::timeout, [&] {
                const QString text = w.Find<QLabel>("sbarCounts")->text();
                if (seen.isEmpty() || seen.back() != text) {
                    seen << text;
                }
            });
            timer->start(5);
        });
    Click(w, "btnGo");
    bool counted = false;
    for (const QString& text : seen) {
        counted = counted || text.startsWith("1/3 phrases, 1 row, 0:0");
    }
    QVERIFY2(counted, qPrintable(seen.join(" | ")));
    // After the run, the rows as before.
    QCOMPARE(w.Find<QLabel>("sbarCounts")->text(), QString("1 row"));
}

void NetworkSettingsTest::caCertificatesArePickedStoredAndTrusted() {
    // The bundles the environment may name are the system's, or none.
    const ScopedEnvironment sslCertFile("SSL_CERT_FILE", std::nullopt);
    const ScopedEnvironment curlCaBundle("CURL_CA_BUNDLE", std::nullopt);
    TestServer secure(TestServer::Https);
    secure.Get("/serp", TestServer::Text(Page(secure, {"/hit"})));
    secure.Get("/hit", TestServer::Text("hit"));
    const ProgramFolder folder;
    folder.WriteEngines({EngineLine(secure, "Secure", "/serp")});
    folder.WriteExclusions({});
    const QString bundle = QString::fromStdString(TestServer::CaFile());
    {
        WindowUnderTest w(folder);
        w.Start();
        w.window->show();
        w.Find<QLineEdit>("txtKeywords")->setText("fox");
        Click(w, "btnGo");
        QCOMPARE(w.window->StatusText(),
                 QString("Completed Search - 1 of 1 engine failed: Secure (TLS certificate not "
                         "trusted)"));

        Click(w, "btnSettings");
        auto* problem = w.Find<QLabel>("lblCaFileProblem");
        w.Find<QLineEdit>("txtCaFile")->setText(QString::fromStdString(folder.File("none.pem")));
        QVERIFY(problem->isVisible());
        QVERIFY(problem->text().startsWith("Cannot open file "));
        if (!qEnvironmentVariableIsEmpty("VESTREL_SCREENSHOTS")) {
            w.Find<QWidget>("dlgSettings")
                ->grab()
                .save(qEnvironmentVariable("VESTREL_SCREENSHOTS") + "/settings_ca_file.png");
        }
        w.script.answers.push_back(bundle);
        Click(w, "btnCaFile");
        QCOMPARE(w.script.Of("open").size(), size_t(1));
        QCOMPARE(w.Find<QLineEdit>("txtCaFile")->text(), bundle);
        QVERIFY(!problem->isVisible());
        QCOMPARE(w.window->Core().Net().CaFile, TestServer::CaFile());

        Click(w, "btnGo");
        QCOMPARE(w.window->StatusText(), QString("Completed Search"));
        QCOMPARE(w.window->Core().Rows().Count(), size_t(1));
        Click(w, "btnVerify");
        QCOMPARE(w.window->Core().Rows().At(0).Status, std::string(kStatusPassed));
        w.window->close();
    }
    QSettings store("Brannock", "Vestrel");
    QCOMPARE(store.value("Vestrel/txtCaFile_Text").toString(), bundle);

    WindowUnderTest again(folder);
    again.Start();
    again.window->show();
    QCOMPARE(again.Find<QLineEdit>("txtCaFile")->text(), bundle);
    QCOMPARE(again.window->Core().Net().CaFile, TestServer::CaFile());
}

void NetworkSettingsTest::acceptLanguageIsCheckedStoredAndSent() {
    TestServer server;
    std::mutex lock;
    std::vector<std::string> seen; // each query's Accept-Language, "+X-Evil" when that came too
    server.Get("/serp", [&](const httplib::Request& request, httplib::Response& response) {
        {
            const std::lock_guard<std::mutex> hold(lock);
            seen.push_back(request.get_header_value("Accept-Language") +
                           (request.has_header("X-Evil") ? "+X-Evil" : ""));
        }
        response.set_content(Page(server, {"/hit"}), "text/html");
    });
    server.Get("/hit", TestServer::Text("hit"));
    const ProgramFolder folder;
    folder.WriteEngines({EngineLine(server, "E", "/serp")});
    folder.WriteExclusions({});
    const std::string locale = AcceptLanguageFor(EnvironmentLocale());
    const auto lastSeen = [&] {
        const std::lock_guard<std::mutex> hold(lock);
        return seen.empty() ? std::string("(none)") : seen.back();
    };
    {
        WindowUnderTest w(folder);
        w.Start();
        w.window->show();
        Click(w, "btnSettings");
        auto* field = w.Find<QLineEdit>("txtAcceptLanguage");
        auto* problem = w.Find<QLabel>("lblAcceptLanguageProblem");
        QVERIFY(field != nullptr && problem != nullptr);
        // The classic style sends none: nothing to type.
        QVERIFY(!field->isEnabled());
        w.Find<QComboBox>("cbRequestStyle")->setCurrentIndex(int(RequestStyle::Browser));
        QVERIFY(field->isEnabled());
        QCOMPARE(field->placeholderText(), QString::fromStdString(locale));
        w.Find<QLineEdit>("txtKeywords")->setText("fox");

        // Empty: the locale's.
        Click(w, "btnGo");
        QCOMPARE(w.window->Core().Rows().Count(), size_t(1));
        QCOMPARE(lastSeen(), locale);

        // Typed: sent as typed.
        field->setText("de-CH,de;q=0.9,en;q=0.5");
        QVERIFY(!problem->isVisible());
        QCOMPARE(w.window->Core().Net().Headers.AcceptLanguage,
                 std::string("de-CH,de;q=0.9,en;q=0.5"));
        Click(w, "btnGo");
        QCOMPARE(lastSeen(), std::string("de-CH,de;q=0.9,en;q=0.5"));

        // A line break would start a header line of its own: refused, said, the locale's sent.
        field->setText("de\r\nX-Evil: 1");
        QVERIFY(problem->isVisible());
        QVERIFY(problem->text().startsWith("No line break or control character here"));
        if (!qEnvironmentVariableIsEmpty("VESTREL_SCREENSHOTS")) {
            w.Find<QWidget>("dlgSettings")
                ->grab()
                .save(qEnvironmentVariable("VESTREL_SCREENSHOTS") +
                      "/settings_accept_language.png");
        }
        Click(w, "btnGo");
        QCOMPARE(lastSeen(), locale);

        field->setText("fr-FR,fr;q=0.8");
        QVERIFY(!problem->isVisible());
        w.window->close();
    }
    QSettings store("Brannock", "Vestrel");
    QCOMPARE(store.value("Vestrel/txtAcceptLanguage_Text").toString(), QString("fr-FR,fr;q=0.8"));
    WindowUnderTest again(folder);
    again.Start();
    again.window->show();
    QCOMPARE(again.Find<QLineEdit>("txtAcceptLanguage")->text(), QString("fr-FR,fr;q=0.8"));
    QCOMPARE(again.window->Core().Net().Headers.AcceptLanguage, std::string("fr-FR,fr;q=0.8"));
    again.Find<QLineEdit>("txtKeywords")->setText("fox");
    Click(again, "btnGo");
    QCOMPARE(lastSeen(), std::string("fr-FR,fr;q=0.8"));
}

int main(int argc, char* argv[]) {
    return RunGuiTest<NetworkSettingsTest>(argc, argv);
}

#include "network_settings_gui_test.moc"
