#include "ini_text.h"

#include <QStringDecoder>
#include <iconv.h>

namespace pb {

namespace {

// GBK through the C library's converter; a byte that starts no GBK character becomes U+FFFD.
QString DecodeGbk(const QByteArray &bytes) {
    const iconv_t converter = iconv_open("UTF-8", "GBK");
    if (converter == reinterpret_cast<iconv_t>(-1))
        return QString::fromLatin1(bytes);
    QByteArray out;
    QByteArray chunk(4 * bytes.size() + 4, '\0');
    char *in = const_cast<char *>(bytes.constData());
    size_t inLeft = static_cast<size_t>(bytes.size());
    while (inLeft > 0) {
        char *to = chunk.data();
        size_t toLeft = static_cast<size_t>(chunk.size());
        const size_t done = iconv(converter, &in, &inLeft, &to, &toLeft);
        out.append(chunk.constData(), chunk.size() - static_cast<qsizetype>(toLeft));
        if (done == static_cast<size_t>(-1)) {
            // An invalid or cut-off sequence: mark it and go on after its first byte.
            out.append("\xEF\xBF\xBD");
            ++in;
            --inLeft;
            iconv(converter, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(converter);
    return QString::fromUtf8(out);
}

} // namespace

QString DecodeSettingText(const QByteArray &bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return DecodeGbk(bytes);
}

} // namespace pb
