#include "remembered_password.h"

#include "program_paths.h"
#include "secret_store.h"

#include <QFile>
#include <QRegularExpression>

#include <unistd.h>

namespace pb {

namespace {

bool IsPassword(const QString &text) {
    static const QRegularExpression digits("^[0-9A-Fa-f]{8}$");
    return digits.match(text).hasMatch();
}

// Deletes the plain-text file of earlier versions, so that no copy stays on disk.
void DeleteOldPasswordFile() {
    ::unlink(QFile::encodeName(UserConfigFolder() + "/module-password").constData());
}

} // namespace

QString RememberedPassword() {
    DeleteOldPasswordFile();
    const std::optional<std::string> secret = LookupSecret();
    const QString text = secret ? QString::fromStdString(*secret).trimmed() : QString();
    return IsPassword(text) ? text.toUpper() : QString();
}

bool RememberPassword(const QString &password) {
    DeleteOldPasswordFile();
    return IsPassword(password) && StoreSecret(password.toUpper().toStdString());
}

void ForgetPassword() {
    DeleteOldPasswordFile();
    ClearSecret();
}

} // namespace pb
