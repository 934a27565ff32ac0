#include "opening_failure.h"

#include "../resources/texts.h"
#include "module/open_failure.h"

namespace pb {

QString OpenFailureText(const benchcore::OpeningResult &result, bool chinese) {
    if (result.outcome == benchcore::OpeningOutcome::Refused && result.code == PS_WRONG_PASSWORD)
        return QString::fromUtf8(chinese ? kPasswordRefusedChinese : kPasswordRefusedEnglish);
    return QString::fromUtf8(kOpenFailText);
}

QString OpenFailureCause(const benchcore::OpeningResult &result, int deviceType,
                         const QString &port, bool chinese) {
    if (!result.lastOpenFailed)
        return {};
    const benchcore::OpenFailure failure{static_cast<benchcore::OpenLink>(deviceType),
                                         port.toStdString(), result.systemError, result.errorText};
    return QString::fromStdString(benchcore::OpenFailureText(failure, chinese));
}

} // namespace pb
