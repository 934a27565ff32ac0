// The text of a settings value. Files edited on a Chinese Windows system hold GBK (code page 936)
// where others hold UTF-8, and one file may mix both across its lines, so each value is decoded
// on its own: as UTF-8 when its bytes are valid UTF-8, else as GBK.
#pragma once

#include <QByteArray>
#include <QString>

namespace pb {

QString DecodeSettingText(const QByteArray &bytes);

} // namespace pb
