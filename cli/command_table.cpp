/*
 * Builds the one table that says which commands exist, which options each accepts and what the
 * usage text prints for them. Plain rows list their options directly; Recorded appends the options
 * of commands whose runs are stored, Filtered puts the run filters in front, and both use the same
 * definition of --results. The texts only describe: ranges and working defaults are applied by the
 * command functions, as RunBurn and RunCapture do. Commands() hands out the same vector on every
 * call, ready for the parsing and usage functions that take it as an argument.
 */
#include "command_table.h"

namespace cli {

namespace {

// Where a run's record goes, and where the results commands read.
const OptionDefinition kResultsOption{
    "--results", true, "FILE|postgresql://...|none", false,
    "$PRINTBENCH_RESULTS, else $XDG_DATA_HOME/PrintBench/results.sqlite"};

// The options of the commands whose runs are recorded.
std::vector<OptionDefinition> Recorded(std::vector<OptionDefinition> options) {
    // The list arrives by value, so the appends change a private copy and the command's own
    // options stay in front. burn passes 3 options and ends with 6: --in, --mode, --yes,
    // --station, --operator, --results. Duplicates are not looked for, so a caller must not pass
    // one of the last three names itself. "the host name" is wording for the usage text, not a
    // value.
    options.push_back({"--station", true, "NAME", false, "the host name"});
    options.push_back({"--operator", true, "NAME", false, "the user name"});
    // Copying is cheap and leaves nothing dangling: the texts are views of string literals, which
    // live as long as the program.
    options.push_back(kResultsOption);
    return options;
}

// The options that choose runs, and more of a results command's own.
std::vector<OptionDefinition> Filtered(std::vector<OptionDefinition> more) {
    // Nine shared filters, none marked as required. --station has no fallback text here, while
    // Recorded gives one: here the name picks stored runs, there it labels a new one.
    // PASS|FAIL|STOPPED and the like are placeholders for the usage text and do not check what the
    // user types.
    std::vector<OptionDefinition> options = {
        kResultsOption,
        {"--module-id", true, "ID"},
        {"--station", true, "NAME"},
        {"--product", true, "NAME"},
        {"--plan", true, "NAME"},
        {"--verdict", true, "PASS|FAIL|STOPPED"},
        {"--command", true, "test|evaluate|burn"},
        {"--from", true, "DATE"},
        {"--to", true, "DATE"},
    };
    // The command's own options follow the filters: results list passes none and keeps 9, results
    // export adds --format and --out for 11. Names are not compared, so more must not repeat a
    // filter.
    options.insert(options.end(), more.begin(), more.end());
    return options;
}

} // namespace

// The rows have to outlive the command that runs, because CommandContext keeps a reference to its
// CommandDefinition. A function-local static gives that: it is built on the first call, concurrent
// first callers wait for it, and it stays until the program ends. The const return keeps callers
// from adding rows, which could move the others.
const std::vector<CommandDefinition> &Commands() {
    // usesModule is false for ports, convert and the four results commands. kRequired only marks
    // an option; the command enforces it, as RunBurn does for --yes. Fallback texts repeat
    // defaults held elsewhere, so change both together: "10" for capture's --timeout matches
    // timeout = 10 in RunCapture, and "1" for burn's --mode matches mode = 1 in RunBurn. The
    // results names share their first word, the group that GroupUsageText takes.
    static const std::vector<CommandDefinition> commands = {
        {"ports",
         "list the serial ports that exist and the USB and UDisk module counts",
         {},
         false},
        {"open", "find and open a module, check its password", {}, true},
        {"info", "open a module and show its information page", {}, true},
        {"capture",
         "wait for a finger, upload the image and write it as a BMP file",
         {{"--out", true, "FILE", kRequired}, {"--timeout", true, "SECONDS", false, "10"}},
         true},
        {"enroll",
         "take presses of one finger and store the template at a page",
         {{"--page", true, "N", kRequired},
          {"--presses", true, "N", false, "2"},
          {"--timeout", true, "SECONDS", false, "10"},
          {"--overwrite", false, ""}},
         true},
        {"match",
         "compare a finger with the template of one page (pass from score 50)",
         {{"--page", true, "N", kRequired}, {"--timeout", true, "SECONDS", false, "10"}},
         true},
        {"search",
         "look for a finger in the library",
         {{"--start", true, "PAGE", false, "0"},
          {"--count", true, "N", false, "the pages from --start to the library's end"},
          {"--fast", false, ""},
          {"--timeout", true, "SECONDS", false, "10"}},
         true},
        {"list", "list the pages that hold a template", {}, true},
        {"delete",
         "delete templates from a page on",
         {{"--page", true, "N", kRequired}, {"--count", true, "N", false, "1"}},
         true},
        {"empty", "delete every template", {{"--yes", false, "", kRequired}}, true},
        {"count", "number of stored templates", {}, true},
        {"random", "read a random number from the module", {}, true},
        {"upload-template",
         "write a character buffer (loaded from --page first) to a .dat file",
         {{"--buffer", true, "1..3", kRequired},
          {"--out", true, "FILE", kRequired},
          {"--page", true, "N"},
          {"--sensor-type", true, "TYPE", false,
           "normal (512-byte templates; aes1711 and type2: 1024)"},
          {"--template-length", true, "BYTES", false, "512"}},
         true},
        {"download-template",
         "send a .dat file into a character buffer (stored at --page)",
         {{"--buffer", true, "1..3", kRequired},
          {"--in", true, "FILE", kRequired},
          {"--page", true, "N"},
          {"--overwrite", false, ""},
          {"--sensor-type", true, "TYPE", false,
           "normal (512-byte templates; aes1711 and type2: 1024)"},
          {"--template-length", true, "BYTES", false, "512"}},
         true},
        {"save-library",
         "upload every stored template into one .mb file",
         {{"--out", true, "FILE", kRequired},
          {"--sensor-type", true, "TYPE", false,
           "normal (512-byte templates; aes1711 and type2: 1024)"},
          {"--template-length", true, "BYTES", false, "512"}},
         true},
        {"load-library",
         "store the templates of a .mb or .dat file at pages from --start on",
         {{"--in", true, "FILE", kRequired},
          {"--start", true, "PAGE", false, "0"},
          {"--overwrite", false, ""},
          {"--sensor-type", true, "TYPE", false,
           "normal (512-byte templates; aes1711 and type2: 1024)"},
          {"--template-length", true, "BYTES", false, "512"}},
         true},
        {"notepad-read", "read notepad page 0..15", {{"--page", true, "0..15", kRequired}}, true},
        {"notepad-write",
         "write notepad page 0..15 from \"00 11 22 ...\"",
         {{"--page", true, "0..15", kRequired}, {"--hex", true, "TEXT", kRequired}},
         true},
        {"set",
         "change one module setting: baud rate, packet size or security level",
         {{"--baud", true, "RATE"},
          {"--packet-size", true, "CODE"},
          {"--security-level", true, "1..5"}},
         true},
        {"convert",
         "convert a 225 x 313 BMP into the module's 256 x 288 format",
         {{"--in", true, "FILE", kRequired},
          {"--out", true, "FILE", false, "FPC_<source name> in the source's folder"}},
         false},
        {"burn", "burn a firmware image into the module",
         Recorded({{"--in", true, "FILE", kRequired},
                   {"--mode", true, "0..255", false, "1"},
                   {"--yes", false, "", kRequired}}),
         true},
        {"test",
         "station test: password, information page, capture, image quality, template count, "
         "notepad; PASS or FAIL",
         Recorded({{"--timeout", true, "SECONDS", false, "10"},
                   {"--scratch-page", true, "0..15", false, "15"},
                   {"--provision", false, ""},
                   {"--set-packet-size", true, "CODE"},
                   {"--set-password", true, "HEX8"},
                   {"--set-address", true, "HEX8"},
                   {"--set-baud", true, "RATE"}}),
         true},
        {"evaluate",
         "score a sample folder (ffffffs.bmp) with the module: FMR, FNMR, EER, report; "
         "or compare reports",
         Recorded({{"--folder", true, "DIR"},
                   {"--samples", true, "1..10"},
                   {"--out", true, "REPORT_DIR"},
                   {"--impostors", true, "first|all", false,
                    "first (first samples of fingers; all: every sample of different fingers)"},
                   {"--resamples", true, "N", false, "1000 (bootstrap of the EER interval)"},
                   {"--seed", true, "N", false, "1 (bootstrap generator)"},
                   {"--sensor-type", true, "TYPE", false,
                    "normal (512-byte templates; aes1711 and type2: 1024)"},
                   {"--template-length", true, "BYTES", false, "512"}}),
         true,
         "[compare REPORT_DIR REPORT_DIR...]"},
        {"results list",
         "list recorded runs (filters: module, station, product, plan, verdict, dates)",
         Filtered({}), false},
        {"results export", "write the recorded runs with their steps as CSV or JSON",
         Filtered({{"--format", true, "csv|json", false, "csv"},
                   {"--out", true, "FILE", false, "- (standard output)"}}),
         false},
        {"results report",
         "yield per day, station and product, first-pass yield, retests, failures per step",
         Filtered({{"--format", true, "text|json|html", false, "text"},
                   {"--out", true, "FILE", false, "- (standard output)"}}),
         false},
        {"results sync",
         "send the runs waiting in this station's queue to the results server",
         {kResultsOption},
         false},
    };
    return commands;
}

} // namespace cli
