#include "remembered_password.h"

#include "program_paths.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pb {

namespace {

QString ConfigFolder() {
    const char *configHome = std::getenv("XDG_CONFIG_HOME");
    const QString base = configHome != nullptr && configHome[0] == '/'
                             ? QString::fromLocal8Bit(configHome)
                             : QDir::homePath() + "/.config";
    return base + "/PrintBench";
}

bool IsPassword(const QByteArray &text) {
    static const QRegularExpression digits("^[0-9A-Fa-f]{8}$");
    return digits.match(QString::fromLatin1(text)).hasMatch();
}

bool WriteAll(int fd, const QByteArray &bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

QString RememberedPasswordPath() {
    return ConfigFolder() + "/module-password";
}

QString RememberedPassword() {
    const QByteArray path = QFile::encodeName(RememberedPasswordPath());
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return {};
    struct stat info {};
    char buffer[16] = {};
    ssize_t got = -1;
    // Only a regular file of this user that nobody else can read is trusted.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
        (info.st_mode & 077) == 0)
        got = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    const QByteArray text = QByteArray(buffer, got > 0 ? static_cast<int>(got) : 0).trimmed();
    return IsPassword(text) ? QString::fromLatin1(text).toUpper() : QString();
}

bool RememberPassword(const QString &password) {
    const QByteArray text = password.toLatin1();
    if (!IsPassword(text) || !MakePrivateFolder(ConfigFolder()))
        return false;
    // A new file of mode 0600 beside the old one, renamed over it once it is whole.
    QByteArray temporary = QFile::encodeName(RememberedPasswordPath() + ".XXXXXX");
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    const bool written = ::fchmod(fd, 0600) == 0 && WriteAll(fd, text + '\n') && ::fsync(fd) == 0;
    ::close(fd);
    const QByteArray path = QFile::encodeName(RememberedPasswordPath());
    if (!written || ::rename(temporary.constData(), path.constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}

void ForgetPassword() {
    ::unlink(QFile::encodeName(RememberedPasswordPath()).constData());
}

} // namespace pb
