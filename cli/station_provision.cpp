#include "station_provision.h"

#include "baud_cache.h"
#include "language.h"
#include "module/info_page.h"

#include <array>
#include <cstdio>

namespace cli {

namespace {

constexpr const char *kPacketStep = "set packet size", *kPasswordStep = "set password",
                     *kAddressStep = "set address", *kBaudStep = "set baud";
constexpr int kPacketSizeRegister = 6, kBaudRegister = 4;
constexpr int kBaudUnit = 9600;
constexpr int kTableBytes = 16;

std::string Hex8(uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

// The parameter table (the first bytes of the information page), read with one retry.
bool ReadTable(StationLink &link, benchcore::ModuleInfo &info, std::string &why) {
    std::array<uint8_t, benchcore::kInfoPageBytes> page{};
    std::string retry;
    const int r = link.Read(
        [&](DeviceHandle h, unsigned a) { return PSReadParTable(h, a, page.data()); }, retry);
    if (r != 0) {
        why = Pick("读取参数表：", "reading the parameter table: ") + ResultText(r);
        return false;
    }
    static_assert(kTableBytes <= benchcore::kInfoPageBytes);
    info = benchcore::ParseInfoPage(page);
    return true;
}

// A refusal is an answer: the module says it did not do it. A link fault leaves it open.
bool Refused(int r) {
    return r > 0 && !LinkFault(r);
}

std::string Rerun() {
    return Pick("；请再次运行同一命令：它会以旧的或新的设置找到模块并完成设置",
                "; run the same command again: it finds the module with the old or the new "
                "setting and finishes the provisioning");
}

// "no answer to the write (<result>), and <why>" / "... and stopped"
std::string NoAnswer(int w, const std::string &why) {
    return Pick("写入没有应答（", "no answer to the write (") + ResultText(w) + Pick("）", ")") +
           (why.empty() ? Pick("，且测试已停止", " and stopped") : Pick("，且", ", and ") + why) +
           Rerun();
}

// A register write: done when acknowledged, else the parameter table tells; one more write when
// it shows the old value after a link fault.
void WriteRegister(StationLink &link, const char *step, int reg, int value,
                   int benchcore::ModuleInfo::*field, const std::string &shown,
                   StationSteps &steps) {
    benchcore::ModuleInfo info;
    std::string why, retry;
    if (ReadTable(link, info, why) && info.*field == value) {
        steps.Changed(step, Change::Done, shown + Pick("（已设置）", " (already set)"));
        return;
    }
    for (int attempt = 0;; ++attempt) {
        const int w =
            link.Run([&](DeviceHandle h, unsigned a) { return PSWriteReg(h, a, reg, value); });
        if (w == 0) {
            steps.Changed(step, Change::Done, shown);
            break;
        }
        if (Refused(w)) {
            steps.Changed(step, Change::NotDone, Pick("已拒绝：", "refused: ") + ResultText(w));
            break;
        }
        if (w == kNotSentStopped)
            return; // not sent: the step did not run
        // The answer was lost: the module may have taken the value.
        if (link.Stopped() || !ReadTable(link, info, why)) {
            steps.Changed(step, Change::Unknown, NoAnswer(w, why));
            break;
        }
        if (info.*field == value) {
            steps.Changed(step, Change::Done,
                          shown + Pick("（应答丢失；参数表显示已设置）",
                                       " (the answer was lost; the parameter table shows it)"));
            break;
        }
        if (attempt == 1) {
            steps.Changed(
                step, Change::NotDone,
                Pick("未生效：", "not taken: ") + ResultText(w) +
                    Pick("；参数表显示仍为旧值", "; the parameter table shows the old value"));
            break;
        }
        retry = ResultText(w);
    }
    steps.Retried(step, retry);
}

// The password, the address or a serial rate: after an unacknowledged write the link is opened
// again, trying the new and the old value; the one the module accepts tells whether it took the
// change. write sets what the session knows when the module acknowledges.
template <class Write, class Has>
Change WriteIdentity(StationLink &link, const char *step, const std::string &shown, Write write,
                     Has hasNew, StationSteps &steps) {
    if (hasNew()) {
        steps.Changed(
            step, Change::Done,
            shown + Pick("（已设置：之前的运行设置的）", " (already set: an earlier run set it)"));
        return Change::Done;
    }
    std::string retry;
    Change state;
    for (int attempt = 0;; ++attempt) {
        const int w = link.Run(write);
        if (w == kNotSentStopped)
            return Change::NotDone; // not sent: the step did not run
        if (w == 0) {
            state = Change::Done;
            steps.Changed(step, state, shown);
            break;
        }
        if (Refused(w)) {
            state = Change::NotDone;
            steps.Changed(step, state, Pick("已拒绝：", "refused: ") + ResultText(w));
            break;
        }
        std::string why;
        if (link.Stopped() || !link.Reopen(why)) {
            state = Change::Unknown;
            steps.Changed(step, state, NoAnswer(w, why));
            break;
        }
        if (hasNew()) {
            state = Change::Done;
            steps.Changed(step, state,
                          shown + Pick("（应答丢失；模块接受新值）",
                                       " (the answer was lost; the module accepts the new value)"));
            break;
        }
        if (attempt == 1) {
            state = Change::NotDone;
            steps.Changed(step, state,
                          Pick("未生效：", "not taken: ") + ResultText(w) +
                              Pick("；模块保持旧值", "; the module keeps the old value"));
            break;
        }
        retry = ResultText(w);
    }
    steps.Retried(step, retry);
    return state;
}

// The password or the address: from here on an open tries the new value first and the old one
// after it; the other way round again when the module did not take it.
template <class Value, class Write, class Current>
void ChangeIdentity(StationLink &link, const char *step, const std::string &shown, Value old,
                    Value wanted, Value ModuleChoice::*first,
                    std::optional<Value> ModuleChoice::*second, Write write, Current current,
                    StationSteps &steps) {
    ModuleChoice &choice = link.choice();
    choice.*first = wanted;
    choice.*second = old;
    const Change state = WriteIdentity(
        link, step, shown, write, [&] { return current() == wanted; }, steps);
    if (state == Change::NotDone) {
        choice.*first = old;
        choice.*second = wanted;
    }
}

void SetBaud(StationLink &link, const Provisioning &p, StationSteps &steps) {
    const std::string shown = std::to_string(kBaudUnit * p.baudMultiple) + Pick(" 波特", " baud");
    if (!link.session().serial()) {
        WriteRegister(link, kBaudStep, kBaudRegister, p.baudMultiple,
                      &benchcore::ModuleInfo::baudMultiple, shown, steps);
        return;
    }
    // On a serial line the module answers at the new rate once it took it: the rate the link
    // opens at again tells.
    const int old = link.session().baudMultiple();
    ModuleChoice &choice = link.choice();
    auto write = [&](DeviceHandle h, unsigned a) {
        return PSWriteReg(h, a, kBaudRegister, p.baudMultiple);
    };
    choice.baudMultiple = p.baudMultiple;
    choice.otherBaudMultiple = old;
    const Change state = WriteIdentity(
        link, kBaudStep, shown, write,
        [&] { return link.session().baudMultiple() == p.baudMultiple; }, steps);
    if (state == Change::Done) {
        RememberBaudMultiple(link.session().port(), p.baudMultiple);
        link.session().Close(); // its rate is the old one
    } else if (state == Change::NotDone) {
        choice.baudMultiple = old;
        choice.otherBaudMultiple = p.baudMultiple;
    }
}

} // namespace

std::vector<std::string> Provisioning::Steps() const {
    std::vector<std::string> names;
    if (packetSize)
        names.push_back(kPacketStep);
    if (password)
        names.push_back(kPasswordStep);
    if (address)
        names.push_back(kAddressStep);
    if (baud)
        names.push_back(kBaudStep);
    return names;
}

void Provisioning::AddAlternatives(ModuleChoice &choice) const {
    if (password)
        choice.otherPassword = newPassword;
    if (address)
        choice.otherAddress = newAddress;
    if (baud && choice.baudMultiple != 0)
        choice.otherBaudMultiple = baudMultiple;
}

void Provision(StationLink &link, const Provisioning &p, StationSteps &steps) {
    if (p.packetSize && !link.Stopped())
        WriteRegister(link, kPacketStep, kPacketSizeRegister, p.packetSizeCode,
                      &benchcore::ModuleInfo::packetSizeCode,
                      std::to_string(benchcore::PacketSizeBytes(p.packetSizeCode)) +
                          Pick(" 字节", " bytes"),
                      steps);
    if (p.password && !link.Stopped()) {
        auto write = [&](DeviceHandle h, unsigned a) {
            const int r = PSSetPwd(h, a, p.newPassword.data());
            if (r == 0)
                link.session().SetPassword(p.newPassword);
            return r;
        };
        ChangeIdentity(
            link, kPasswordStep, Pick("已修改（不显示）", "changed (not shown)"),
            link.session().password(), p.newPassword, &ModuleChoice::password,
            &ModuleChoice::otherPassword, write, [&] { return link.session().password(); }, steps);
    }
    if (p.address && !link.Stopped()) {
        const uint8_t bytes[4] = {
            static_cast<uint8_t>(p.newAddress >> 24), static_cast<uint8_t>(p.newAddress >> 16),
            static_cast<uint8_t>(p.newAddress >> 8), static_cast<uint8_t>(p.newAddress)};
        auto write = [&](DeviceHandle h, unsigned a) {
            const int r = PSSetChipAddr(h, a, bytes);
            if (r == 0)
                link.session().SetAddress(p.newAddress);
            return r;
        };
        ChangeIdentity(
            link, kAddressStep, Hex8(p.newAddress), uint32_t{link.session().address()},
            p.newAddress, &ModuleChoice::address, &ModuleChoice::otherAddress, write,
            [&] { return uint32_t{link.session().address()}; }, steps);
    }
    if (p.baud && !link.Stopped())
        SetBaud(link, p, steps);
}

} // namespace cli
