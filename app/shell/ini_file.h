// A small INI layer in the manner of private-profile files: section lines in square brackets,
// key=value lines. Reading tolerates malformed lines and decodes each value as UTF-8 when it is
// valid UTF-8, else as GBK. Writing changes only the line of the key it writes (or adds one, with
// the file's own line end): every other byte of the file stays as it was, in whatever encoding
// and with whatever line ends it has, and a write that changes nothing leaves the file alone.
#pragma once

#include <QString>

namespace pb {

class IniFile {
  public:
    explicit IniFile(QString path) : path_(std::move(path)) {}

    bool exists() const;
    const QString &path() const { return path_; }

    // The value of key in section (names compared without regard to case), blanks trimmed and
    // one pair of enclosing quotes removed; fallback when the section or key is missing.
    QString readString(const QString &section, const QString &key, const QString &fallback) const;
    // The leading decimal integer of the value (optional sign); a value without digits reads as
    // 0, a missing key as fallback, a number beyond the int range as the nearest int.
    int readInt(const QString &section, const QString &key, int fallback) const;

    // Sets key in section, creating the section, the key or the file as needed. False when the
    // file cannot be written; error() then says why.
    bool writeString(const QString &section, const QString &key, const QString &value);
    const QString &error() const { return error_; }

  private:
    bool find(const QString &section, const QString &key, QString *value) const;
    QString path_;
    QString error_;
};

} // namespace pb
