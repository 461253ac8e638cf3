// Where secrets (a proxy password) are kept instead of the settings file: the desktop's keyring,
// behind an interface so tests can stand in for it.
#pragma once

#include <QString>
#include <optional>

namespace vestrel {

class SecretStore {
public:
    virtual ~SecretStore() = default;
    // Nothing when the keyring holds none or does not answer.
    virtual std::optional<QString> Read(const QString& key) = 0;
    // False when no keyring took it.
    virtual bool Write(const QString& key, const QString& secret) = 0;
    virtual void Remove(const QString& key) = 0;
};

// The desktop's keyring (Secret Service, KWallet) through QtKeychain, under the program's name.
// Each call waits for the keyring's answer.
class KeyringStore : public SecretStore {
public:
    std::optional<QString> Read(const QString& key) override;
    bool Write(const QString& key, const QString& secret) override;
    void Remove(const QString& key) override;
};

} // namespace vestrel
