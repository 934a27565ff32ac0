/*
 * Builds the key of a module's secret and reads the password back; a failed lookup and a stored
 * text that is not 8 hexadecimal digits both come back as an empty string.
 */
#include "remembered_password.h"

#include "program_paths.h"
#include "secret_store.h"

#include <QFile>
#include <QRegularExpression>

#include <unistd.h>

namespace pb {

// Trimming and upper-casing let " ffffffff" and "FFFFFFFF" share one key.
QString PasswordKey(const FoundModule &module, const QString &address) {
    return module.name + "@" + address.trimmed().toUpper();
}

bool IsPassword(const QString &text) {
    static const QRegularExpression digits("^[0-9A-Fa-f]{8}$");
    return digits.match(text).hasMatch();
}

void DeleteOldPasswordFile() {
    ::unlink(QFile::encodeName(UserConfigFolder() + "/module-password").constData());
}

QString RememberedPassword(const QString &key) {
    std::string secret;
    if (LookupSecret(key.toStdString(), secret) != SecretOutcome::Done)
        return {};
    const QString text = QString::fromStdString(secret).trimmed();
    return IsPassword(text) ? text.toUpper() : QString();
}

} // namespace pb
