// The network settings in a dialog of their own, opened from the Tools page: requests in flight,
// the pause per engine, the download limits, the request style with its Accept-Language, the user
// agent, the proxy and the CA certificates;
// and whether runs are remembered in the run history. The window keeps it for its whole life, so
// its fields are stored and applied like the window's own.
#pragma once

#include "web/browser_request.h"
#include "web/proxy.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QToolButton;

namespace vestrel {

class NetworkSettingsDialog : public QDialog {
    Q_OBJECT

public:
    explicit NetworkSettingsDialog(QWidget* parent);

    QSpinBox* Parallel() const { return seParallel_; }
    QSpinBox* PerHost() const { return sePerHost_; }
    QSpinBox* Pause() const { return sePause_; }
    QSpinBox* TimeLimit() const { return seTimeLimit_; }
    QSpinBox* SizeLimit() const { return seSizeLimit_; }
    // "Remember link checks for N hours"; 0 shows "Off".
    QSpinBox* RememberChecks() const { return seRememberChecks_; }
    QLineEdit* Agent() const { return txtAgent_; }
    QComboBox* ProxyChoice() const { return cbProxy_; }
    QComboBox* RequestStyleChoice() const { return cbRequestStyle_; }
    QCheckBox* KeepCookies() const { return chkKeepCookies_; }
    RequestStyle ShownStyle() const;
    // "Accept-Language" of the browser style; empty for the locale's (its placeholder).
    QLineEdit* AcceptLanguage() const { return txtAcceptLanguage_; }
    // What the field asks to send: empty while it is empty or holds what no header line may
    // (a line break or another control character, said below it).
    std::string ShownAcceptLanguage() const;
    QLineEdit* ProxyAddress() const { return txtProxy_; }
    // "CA certificates": a bundle file to trust instead of the system's; empty for the system's.
    QLineEdit* CaFile() const { return txtCaFile_; }
    // Asks the window for a file to put in CaFile().
    QToolButton* CaFileBrowse() const { return btnCaFile_; }
    QLineEdit* ProxyList() const { return feProxyList_; }
    QCheckBox* RememberRuns() const { return chkRememberRuns_; }

    // The proxy the fields name, the address as typed (a password taken out already); for a
    // list, the file named (its addresses are read as a run starts).
    ProxySetting ShownProxy() const;
    // Says below the address why it cannot be used; empty clears it.
    void ShowProxyProblem(const QString& problem);

signals:
    // A field changed: the next run takes the settings as they stand.
    void Changed();
    // The list file's browse button was pressed.
    void BrowseProxyList();

private:
    void ShowProxyMode();
    // Says below the field when the file named cannot be read.
    void CheckCaFile();
    void CheckAcceptLanguage();

    QSpinBox* seParallel_ = nullptr;
    QSpinBox* sePerHost_ = nullptr;
    QSpinBox* sePause_ = nullptr;
    QSpinBox* seTimeLimit_ = nullptr;
    QSpinBox* seSizeLimit_ = nullptr;
    QSpinBox* seRememberChecks_ = nullptr;
    QLineEdit* txtAgent_ = nullptr;
    QComboBox* cbProxy_ = nullptr;
    QComboBox* cbRequestStyle_ = nullptr;
    QCheckBox* chkKeepCookies_ = nullptr;
    QLineEdit* txtAcceptLanguage_ = nullptr;
    QLabel* lblAcceptLanguageProblem_ = nullptr;
    QLineEdit* txtProxy_ = nullptr;
    QLineEdit* feProxyList_ = nullptr;
    QToolButton* btnProxyList_ = nullptr;
    QLabel* lblProxyProblem_ = nullptr;
    QLineEdit* txtCaFile_ = nullptr;
    QToolButton* btnCaFile_ = nullptr;
    QLabel* lblCaFileProblem_ = nullptr;
    QCheckBox* chkRememberRuns_ = nullptr;
};

// The request style's entries, in the order of RequestStyle.
inline constexpr const char* kRequestStyleChoices[] = {"Classic", "Browser"};
// The proxy choice's entries, in the order of ProxyMode.
inline constexpr const char* kProxyChoices[] = {"System", "None", "Manual", "List"};

} // namespace vestrel
