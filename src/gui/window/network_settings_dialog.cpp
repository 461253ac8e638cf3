#include "gui/window/network_settings_dialog.h"

#include "gui/common/text_bytes.h"
#include "session/run_settings.h"
#include "web/http_request.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace vestrel {
namespace {

// QLineEdit cuts text beyond this many characters, whether pasted or set by code.
constexpr int kAddressMaxLength = 2048;

// A header value is one line: no control character, CR and LF above all.
bool IsHeaderValue(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            return false;
        }
    }
    return true;
}

// Makes a box owned by its parent. The range is set before the value because QSpinBox clamps a
// value to the range in force, 0 to 99 at first: a default of 120 set too early would end up as
// 99.
QSpinBox* SpinBox(const QString& objectName, const SettingRange& range, const QString& hint,
                  QWidget* parent) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(objectName);
    box->setRange(range.Low, range.High);
    box->setValue(range.Default);
    box->setToolTip(hint);
    return box;
}

} // namespace

NetworkSettingsDialog::NetworkSettingsDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("dlgSettings");
    setWindowTitle("Settings");
    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    column->addLayout(form);

    seParallel_ = SpinBox("seParallel", kParallelRange,
                          "How many requests Verify, Get All and a search's link checks keep in "
                          "flight at once (1: one at a time)",
                          this);
    sePerHost_ = SpinBox("sePerHost", kPerHostRange,
                         "The most requests in flight to one server at a time", this);
    sePause_ = SpinBox("sePause", kEnginePauseRange,
                       "Seconds between two queries to the same engine, varied by a quarter "
                       "either way; engines are asked side by side",
                       this);
    seTimeLimit_ = SpinBox("seTimeLimit", kTimeLimitRange,
                           "Minutes a download (a result page, a file of Get All) may take before "
                           "it fails and the run goes on",
                           this);
    seSizeLimit_ =
        SpinBox("seSizeLimit", kSizeLimitRange,
                "Megabytes a result page or a file of Get All may have before it fails", this);
    seRememberChecks_ =
        SpinBox("seRememberChecks", kRememberChecksRange,
                "A search's redirect probes and Verify use a link's answer kept in the run "
                "history if it is younger than this, instead of asking again; a link that "
                "failed is always asked again. Off: every link is asked",
                this);
    seRememberChecks_->setSuffix(" hours");
    seRememberChecks_->setSpecialValueText("Off");
    txtAgent_ = new QLineEdit(ToQString(RequestHeaders().Agent), this);
    txtAgent_->setObjectName("txtAgent");
    txtAgent_->setMaxLength(kFieldMaxLength);
    txtAgent_->setPlaceholderText(ToQString(RequestHeaders().Agent));
    txtAgent_->setToolTip("What every request tells the server it comes from; empty for the "
                          "program's own");
    cbRequestStyle_ = new QComboBox(this);
    cbRequestStyle_->setObjectName("cbRequestStyle");
    for (const char* choice : kRequestStyleChoices) {
        cbRequestStyle_->addItem(QString::fromLatin1(choice));
    }
    cbRequestStyle_->setToolTip(
        "Classic: the program's own HTTP/1.0 request, a connection each; Browser: what a current "
        "desktop browser sends (HTTP/2 or HTTP/1.1, kept connections, compressed answers, its "
        "headers and each engine's own cookies)");
    chkKeepCookies_ = new QCheckBox("Keep engine cookies", this);
    chkKeepCookies_->setObjectName("chkKeepCookies");
    chkKeepCookies_->setToolTip("The browser style keeps the cookies each engine sets between "
                                "runs, in a file of your data folder only you can read");
    txtAcceptLanguage_ = new QLineEdit(this);
    txtAcceptLanguage_->setObjectName("txtAcceptLanguage");
    txtAcceptLanguage_->setMaxLength(kFieldMaxLength);
    txtAcceptLanguage_->setPlaceholderText(ToQString(AcceptLanguageFor(EnvironmentLocale())));
    txtAcceptLanguage_->setToolTip("The languages the browser style asks the engines for, as a "
                                   "browser writes them (de-CH,de;q=0.9,en;q=0.5); empty: those "
                                   "of your locale");
    lblAcceptLanguageProblem_ = new QLabel(this);
    lblAcceptLanguageProblem_->setObjectName("lblAcceptLanguageProblem");
    lblAcceptLanguageProblem_->setStyleSheet("color: #b00000;");
    lblAcceptLanguageProblem_->setWordWrap(true);
    lblAcceptLanguageProblem_->hide();
    cbProxy_ = new QComboBox(this);
    cbProxy_->setObjectName("cbProxy");
    for (const char* choice : kProxyChoices) {
        cbProxy_->addItem(QString::fromLatin1(choice));
    }
    cbProxy_->setToolTip("System: the proxy the environment names (http_proxy, https_proxy, "
                         "no_proxy); None: every request goes straight out; Manual: the address "
                         "below; List: the proxies of the file below, requests spread over them");
    txtProxy_ = new QLineEdit(this);
    txtProxy_->setObjectName("txtProxy");
    txtProxy_->setMaxLength(kAddressMaxLength);
    txtProxy_->setPlaceholderText("http://proxy.example:3128");
    txtProxy_->setToolTip("http://, https://, socks5:// or socks5h://, with user@ when the proxy "
                          "wants a login; a password is kept in the desktop's keyring, never in "
                          "the settings file");
    feProxyList_ = new QLineEdit(this);
    feProxyList_->setObjectName("feProxyList");
    feProxyList_->setMaxLength(kAddressMaxLength);
    feProxyList_->setPlaceholderText("proxies.txt");
    feProxyList_->setToolTip("A text file of proxy addresses, one a line (# starts a comment): "
                             "each engine is paced per proxy, a proxy that fails is set aside a "
                             "while; passwords are asked for and kept in the desktop's keyring");
    btnProxyList_ = new QToolButton(this);
    btnProxyList_->setObjectName("btnProxyList");
    btnProxyList_->setText("...");
    btnProxyList_->setToolTip("Pick the file of the proxy list");
    auto* listRow = new QHBoxLayout;
    listRow->addWidget(feProxyList_, 1);
    listRow->addWidget(btnProxyList_);
    lblProxyProblem_ = new QLabel(this);
    lblProxyProblem_->setObjectName("lblProxyProblem");
    lblProxyProblem_->setStyleSheet("color: #b00000;");
    lblProxyProblem_->setWordWrap(true);
    lblProxyProblem_->hide();
    txtCaFile_ = new QLineEdit(this);
    txtCaFile_->setObjectName("txtCaFile");
    txtCaFile_->setMaxLength(kAddressMaxLength);
    txtCaFile_->setPlaceholderText("The system's");
    txtCaFile_->setToolTip(
        "A file of CA certificates (PEM) that HTTPS servers must be signed by, "
        "instead of the system's: the one an inspecting proxy signs with. "
        "Empty: the system's, or the file CURL_CA_BUNDLE or SSL_CERT_FILE names");
    btnCaFile_ = new QToolButton(this);
    btnCaFile_->setObjectName("btnCaFile");
    btnCaFile_->setText("...");
    btnCaFile_->setToolTip("Pick the file of CA certificates");
    auto* caRow = new QHBoxLayout;
    caRow->addWidget(txtCaFile_, 1);
    caRow->addWidget(btnCaFile_);
    lblCaFileProblem_ = new QLabel(this);
    lblCaFileProblem_->setObjectName("lblCaFileProblem");
    lblCaFileProblem_->setStyleSheet("color: #b00000;");
    lblCaFileProblem_->setWordWrap(true);
    lblCaFileProblem_->hide();

    form->addRow("Parallel requests", seParallel_);
    form->addRow("Per host", sePerHost_);
    form->addRow("Pause per engine (s)", sePause_);
    form->addRow("Time limit (min)", seTimeLimit_);
    form->addRow("Size limit (MB)", seSizeLimit_);
    form->addRow("Request style", cbRequestStyle_);
    form->addRow(QString(), chkKeepCookies_);
    form->addRow("Accept-Language", txtAcceptLanguage_);
    form->addRow(QString(), lblAcceptLanguageProblem_);
    form->addRow("User agent", txtAgent_);
    form->addRow("Proxy", cbProxy_);
    form->addRow("Proxy address", txtProxy_);
    form->addRow("Proxy list", listRow);
    form->addRow(QString(), lblProxyProblem_);
    form->addRow("CA certificates", caRow);
    form->addRow(QString(), lblCaFileProblem_);
    chkRememberRuns_ = new QCheckBox("Remember runs", this);
    chkRememberRuns_->setObjectName("chkRememberRuns");
    chkRememberRuns_->setChecked(true);
    chkRememberRuns_->setToolTip("Keep every search that ends, with its rows, in the run history "
                                 "(History on the Search page), so runs can be compared later");
    form->addRow(QString(), chkRememberRuns_);
    // Kept in the same history, also while runs are not.
    form->addRow("Remember link checks for", seRememberChecks_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setObjectName("btnClose");
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);

    for (QSpinBox* box :
         {seParallel_, sePerHost_, sePause_, seTimeLimit_, seSizeLimit_, seRememberChecks_}) {
        connect(box, &QSpinBox::valueChanged, this, &NetworkSettingsDialog::Changed);
    }
    connect(txtAgent_, &QLineEdit::textChanged, this, &NetworkSettingsDialog::Changed);
    connect(chkRememberRuns_, &QCheckBox::toggled, this, &NetworkSettingsDialog::Changed);
    connect(txtProxy_, &QLineEdit::textChanged, this, &NetworkSettingsDialog::Changed);
    connect(txtCaFile_, &QLineEdit::textChanged, this, [this] {
        CheckCaFile();
        emit Changed();
    });
    connect(feProxyList_, &QLineEdit::textChanged, this, &NetworkSettingsDialog::Changed);
    connect(txtAcceptLanguage_, &QLineEdit::textChanged, this, [this] {
        CheckAcceptLanguage();
        emit Changed();
    });
    connect(chkKeepCookies_, &QCheckBox::toggled, this, &NetworkSettingsDialog::Changed);
    connect(btnProxyList_, &QToolButton::clicked, this, &NetworkSettingsDialog::BrowseProxyList);
    connect(cbRequestStyle_, &QComboBox::currentIndexChanged, this, [this] {
        // The agent follows the style unless the user typed one of their own.
        const QString classic = ToQString(RequestHeaders().Agent);
        const QString browser = QString::fromLatin1(kBrowserAgent);
        const bool isBrowser = ShownStyle() == RequestStyle::Browser;
        const QString text = txtAgent_->text().trimmed();
        if (text.isEmpty() || text == (isBrowser ? classic : browser)) {
            txtAgent_->setText(isBrowser ? browser : classic);
        }
        txtAgent_->setPlaceholderText(isBrowser ? browser : classic);
        txtAcceptLanguage_->setEnabled(isBrowser);
        emit Changed();
    });
    connect(cbProxy_, &QComboBox::currentIndexChanged, this, [this] {
        ShowProxyMode();
        emit Changed();
    });
    ShowProxyMode();
    // The classic style sends no Accept-Language.
    txtAcceptLanguage_->setEnabled(ShownStyle() == RequestStyle::Browser);
    setMinimumWidth(420);
}

void NetworkSettingsDialog::CheckCaFile() {
    const QString path = txtCaFile_->text().trimmed();
    const QFileInfo file(path);
    const bool usable = path.isEmpty() || (file.isFile() && file.isReadable());
    lblCaFileProblem_->setText(usable ? QString() : "Cannot open file " + path);
    lblCaFileProblem_->setVisible(!usable);
}

void NetworkSettingsDialog::CheckAcceptLanguage() {
    const bool usable = IsHeaderValue(txtAcceptLanguage_->text().trimmed());
    lblAcceptLanguageProblem_->setText(
        usable ? QString()
               : "No line break or control character here: the locale's languages are sent");
    lblAcceptLanguageProblem_->setVisible(!usable);
}

std::string NetworkSettingsDialog::ShownAcceptLanguage() const {
    const QString text = txtAcceptLanguage_->text().trimmed();
    return IsHeaderValue(text) ? ToBytes(text) : std::string();
}

void NetworkSettingsDialog::ShowProxyMode() {
    const bool manual = cbProxy_->currentIndex() == int(ProxyMode::Manual);
    const bool list = cbProxy_->currentIndex() == int(ProxyMode::List);
    txtProxy_->setEnabled(manual);
    feProxyList_->setEnabled(list);
    btnProxyList_->setEnabled(list);
    if (!manual) {
        ShowProxyProblem(QString());
    }
}

RequestStyle NetworkSettingsDialog::ShownStyle() const {
    return cbRequestStyle_->currentIndex() == int(RequestStyle::Browser) ? RequestStyle::Browser
                                                                         : RequestStyle::Classic;
}

ProxySetting NetworkSettingsDialog::ShownProxy() const {
    ProxySetting proxy;
    const int index = cbProxy_->currentIndex();
    proxy.Mode = index == int(ProxyMode::None)     ? ProxyMode::None
                 : index == int(ProxyMode::Manual) ? ProxyMode::Manual
                 : index == int(ProxyMode::List)   ? ProxyMode::List
                                                   : ProxyMode::System;
    proxy.Address = ToBytes(txtProxy_->text().trimmed());
    proxy.ListFile = ToBytes(feProxyList_->text().trimmed());
    return proxy;
}

void NetworkSettingsDialog::ShowProxyProblem(const QString& problem) {
    lblProxyProblem_->setText(problem);
    lblProxyProblem_->setVisible(!problem.isEmpty());
}

} // namespace vestrel
