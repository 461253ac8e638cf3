// The main window's proxy: the address as typed, its password kept out of the settings file.
#include "gui/common/text_bytes.h"
#include "gui/window/main_window.h"
#include "gui/window/network_settings_dialog.h"
#include "web/proxy.h"
#include "web/proxy_pool.h"

#include <QLineEdit>
#include <exception>

namespace vestrel {
namespace {

constexpr const char* kProxyCaption = "Proxy";

// The keyring entry of a proxy's password: the address without it names proxy and user.
QString SecretKey(const std::string& address) {
    return QStringLiteral("proxy ") + ToQString(address);
}

} // namespace

ProxySetting TfrmVestrel::ShownProxy() const {
    ProxySetting proxy = settingsDialog_->ShownProxy();
    if (proxy.Mode == ProxyMode::Manual && proxy.Address == proxyPasswordFor_) {
        proxy.Address = WithProxyPassword(proxy.Address, ToBytes(proxyPassword_));
    }
    if (proxy.Mode == ProxyMode::List && proxy.ListFile == proxyListFor_) {
        proxy.List = proxyList_;
    }
    return proxy;
}

void TfrmVestrel::BrowseProxyList() {
    if (const std::optional<QString> path = dialogs_->OpenFileName(
            "Proxy list", "Text files (*.txt *.lst);;All files (*)", QString())) {
        settingsDialog_->ProxyList()->setText(*path);
    }
}

bool TfrmVestrel::ProxyListReady(const std::string& file) {
    if (file.empty()) {
        dialogs_->ShowError(kProxyCaption, "Name the file of the proxy list");
        return false;
    }
    std::vector<std::string> problems;
    std::vector<std::string> addresses;
    try {
        addresses = ReadProxyList(file, problems);
    } catch (const std::exception& e) {
        dialogs_->ShowError(kProxyCaption, ToQString(e.what()));
        return false;
    }
    if (!problems.empty()) {
        dialogs_->ShowError(kProxyCaption, ToQString(file + ", " + problems.front()));
        return false;
    }
    if (addresses.empty()) {
        dialogs_->ShowError(kProxyCaption, ToQString("The proxy list " + file + " names no proxy"));
        return false;
    }
    for (std::string& address : addresses) {
        if (!ProxyNamesUser(address) || !SplitProxyPassword(address).Password.empty()) {
            continue;
        }
        std::optional<QString> password;
        if (const auto known = listPasswords_.find(address); known != listPasswords_.end()) {
            password = known->second;
        } else {
            password = secrets_->Read(SecretKey(address));
        }
        if (!password) {
            password = dialogs_->AskPassword(kProxyCaption, "The password for the proxy " +
                                                                ToQString(address) + ":");
            if (!password) {
                return false;
            }
            secrets_->Write(SecretKey(address), *password);
        }
        listPasswords_[address] = *password;
        address = WithProxyPassword(address, ToBytes(*password));
    }
    proxyList_ = std::move(addresses);
    proxyListFor_ = file;
    session_->Apply(ShownRunSettings());
    return true;
}

void TfrmVestrel::TakeProxyAddress() {
    const std::string typed = ToBytes(txtProxy_->text().trimmed());
    if (typed.empty()) {
        settingsDialog_->ShowProxyProblem(QString());
        return;
    }
    settingsDialog_->ShowProxyProblem(ToQString(ProxyAddressProblem(typed)));
    const ProxyCredentials split = SplitProxyPassword(typed);
    if (split.Password.empty()) {
        return;
    }
    proxyPassword_ = ToQString(split.Password);
    proxyPasswordFor_ = split.Address;
    // Where no keyring answers, the password lasts as long as this session.
    secrets_->Write(SecretKey(split.Address), proxyPassword_);
    txtProxy_->setText(ToQString(split.Address));
    session_->Apply(ShownRunSettings());
}

bool TfrmVestrel::ProxyReady() {
    const ProxySetting proxy = settingsDialog_->ShownProxy();
    if (proxy.Mode == ProxyMode::List) {
        return ProxyListReady(proxy.ListFile);
    }
    if (proxy.Mode != ProxyMode::Manual) {
        return true;
    }
    if (const std::string problem = ProxyAddressProblem(proxy.Address); !problem.empty()) {
        dialogs_->ShowError(kProxyCaption, ToQString(problem));
        return false;
    }
    if (!ProxyNamesUser(proxy.Address) || proxy.Address == proxyPasswordFor_) {
        return true;
    }
    if (const std::optional<QString> kept = secrets_->Read(SecretKey(proxy.Address))) {
        proxyPassword_ = *kept;
    } else {
        const std::optional<QString> typed = dialogs_->AskPassword(
            kProxyCaption, "The password for the proxy " + ToQString(proxy.Address) + ":");
        if (!typed) {
            return false;
        }
        proxyPassword_ = *typed;
        secrets_->Write(SecretKey(proxy.Address), proxyPassword_);
    }
    proxyPasswordFor_ = proxy.Address;
    session_->Apply(ShownRunSettings());
    return true;
}

} // namespace vestrel
