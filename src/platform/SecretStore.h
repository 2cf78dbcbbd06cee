#pragma once

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QString>
#include <optional>

namespace quillory {

// Where secrets (the signed-in session) are kept between runs. Never a plain file: the system
// keyring, or memory only.
class SecretStore {
public:
    virtual ~SecretStore() = default;
    // None: no entry, or no keyring to ask.
    virtual QFuture<std::optional<QByteArray>> read(const QString& key) = 0;
    // False when the secret could not be kept; it is then lost at quit.
    virtual QFuture<bool> write(const QString& key, const QByteArray& secret) = 0;
    virtual QFuture<bool> remove(const QString& key) = 0;
};

// Secrets for the life of this process only: the tests and the embedded stand-in service.
class MemorySecretStore : public SecretStore {
public:
    QFuture<std::optional<QByteArray>> read(const QString& key) override;
    QFuture<bool> write(const QString& key, const QByteArray& secret) override;
    QFuture<bool> remove(const QString& key) override;

    const QHash<QString, QByteArray>& entries() const { return entries_; }

private:
    QHash<QString, QByteArray> entries_;
};

// The desktop's keyring (the Secret Service here, the native stores elsewhere), under one
// service name. No keyring running: nothing is kept, and the sign-in lasts until quit. It never
// falls back to a file.
class KeyringSecretStore : public SecretStore {
public:
    explicit KeyringSecretStore(QString service);

    QFuture<std::optional<QByteArray>> read(const QString& key) override;
    QFuture<bool> write(const QString& key, const QByteArray& secret) override;
    QFuture<bool> remove(const QString& key) override;

private:
    QString service_;
};

}  // namespace quillory
