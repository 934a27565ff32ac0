#include "template_length.h"

#include "exit_codes.h"
#include "numbers.h"
#include "templates/sensor_types.h"
#include "templates/template_records.h"

#include <VantorAPIEx.h>

namespace cli {

bool ReadSensorType(const ParsedArgs &args, Report &report, const benchcore::SensorType *&type) {
    type = nullptr;
    const std::string *name = args.Value("--sensor-type");
    if (name == nullptr)
        return true;
    type = benchcore::FindSensorType(*name);
    if (type == nullptr) {
        report.Fail(kExitUsage,
                    "--sensor-type needs normal, aes1711, type1 or type2, not '" + *name + "'");
        return false;
    }
    return true;
}

bool ApplyTemplateLength(const ParsedArgs &args, Report &report, int &length) {
    int wanted = 0;
    const benchcore::SensorType *type = nullptr;
    if (!ReadSensorType(args, report, type))
        return false;
    if (type != nullptr)
        wanted = type->templateLength;
    if (const std::string *text = args.Value("--template-length")) {
        long long bytes = 0;
        if (!ParseInteger(*text, 0, 65535, bytes) ||
            !benchcore::KnownTemplateLength(static_cast<int>(bytes))) {
            report.Fail(kExitUsage, "--template-length needs 512 or 1024, not '" + *text + "'");
            return false;
        }
        if (wanted != 0 && wanted != bytes) {
            report.Fail(kExitUsage, "--sensor-type " + *args.Value("--sensor-type") + " has " +
                                        std::to_string(wanted) + "-byte templates, not " + *text);
            return false;
        }
        wanted = static_cast<int>(bytes);
    }
    if (wanted != 0)
        PSSetCharLen(wanted);
    int current = 0;
    PSGetCharLen(&current);
    length = benchcore::UsableTemplateLength(current);
    report.Field("template_length", static_cast<long long>(length));
    return true;
}

const char *TemplateLengthHelp() {
    return "  --sensor-type TYPE    normal or type1 (512-byte templates), aes1711 or type2 "
           "(1024)\n"
           "  --template-length N   bytes of one template, 512 or 1024 (default: 512)\n";
}

} // namespace cli
