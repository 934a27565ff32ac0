/*
 * Turns a typed image number into a finger and a sample digit and back, builds the BMP path for
 * it, and checks a typed folder path. The functions keep no state. A capture run parses the text
 * with LeadingNumber, splits the value, and formats the next number from the two parts, while the
 * path takes the number's text as it stands, so leading zeros survive in the file name.
 */
#include "sample_capture_numbers.h"

#include <QStringList>
#include <algorithm>
#include <limits>

namespace pb {

namespace {

constexpr int kLongestFolderPath = 260;

bool IsValidComponent(const QString &component) {
    if (component.isEmpty())
        return false;
    const auto edge = [](QChar c) { return c == ' ' || c == '\t' || c == '.'; };
    if (edge(component.front()) || edge(component.back()))
        return false;
    for (QChar c : component)
        if (QStringLiteral("\"*/:<>?\\|").contains(c))
            return false;
    return true;
}

} // namespace

int LeadingNumber(const QString &text) {
    int i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    constexpr long long kMax = std::numeric_limits<int>::max();
    long long value = 0;
    // The sum is held at kMax + 1 = 2147483648 after each digit, so a long row of digits cannot
    // overflow. The extra one is kept because the negative end lies one further from zero than the
    // positive end.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min(value * 10 + (text[i].unicode() - '0'), kMax + 1);
    if (negative)
        return static_cast<int>(-value);
    return static_cast<int>(std::min(value, kMax));
}

// 123 gives finger 12 and sample 3; -7 gives finger 0 and sample -7.
ImageNumber SplitImageNumber(int value) {
    return {value / 10, value % 10};
}

QString FormatImageNumber(int finger, int sample) {
    return QString::asprintf("%05d%d", finger, sample);
}

QString SampleFilePath(const QString &folder, const QString &number) {
    return folder + "/" + number + ".bmp";
}

bool IsValidFolderPath(const QString &path) {
    if (path.size() > kLongestFolderPath || !path.startsWith('/'))
        return false;
    if (path == "/")
        return true;
    // The split keeps empty parts, so "/a//b" and "/a/" each yield an empty component and are
    // refused.
    const QStringList components = path.mid(1).split('/');
    for (const QString &component : components)
        if (!IsValidComponent(component))
            return false;
    return true;
}

} // namespace pb
