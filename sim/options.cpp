/*
 * Turns the command line into an Options value, or into a message and an exit code when the
 * program should stop instead. One pass runs from left to right: the options that take no single
 * value are handled first, then the rest fetch the next word as their value. Numbers go through
 * two strict parsers that must use up the whole word, and the first error ends the pass. A last
 * check makes sure that there is a link to serve or a sample folder to write.
 */
#include "options.h"

#include "sample_folder.h"

#include <charconv>
#include <cstring>

namespace vmodule {

namespace {

// The limits and defaults in this text are typed by hand, so a change to a range in ParseOptions
// or to a default has to be repeated here.
constexpr char kUsage[] =
    "usage: vmodule [options]\n"
    "A virtual fingerprint module on a pseudo-terminal and virtual USB/UDisk sockets.\n"
    "  --serial PATH        pseudo-terminal, PATH becomes a symbolic link to its slave\n"
    "  --usb SOCKET         listen on SOCKET as a virtual USB module\n"
    "  --udisk SOCKET       listen on SOCKET as a virtual UDisk module\n"
    "  --control SOCKET     line protocol for tests and demos (see docs/vmodule.md)\n"
    "  --state FILE         keep library, notepad, registers, password and address in FILE\n"
    "  --password HEX8      password setting, e.g. 5A3C9E71 (the host sends 71 9E 3C 5A)\n"
    "  --address HEX8       module address (default FFFFFFFF)\n"
    "  --capacity N         library pages, 1 to 65536 (default 1000)\n"
    "  --baud N             baud register, multiple of 9600: 1, 2, 4, 6 or 12 (default 6)\n"
    "  --packet-size CODE   data packet size 32 << CODE, 0 to 3 (default 2)\n"
    "  --template-length N  bytes of a template, 512 or 1024 (default 512)\n"
    "  --image-noise PCT    replace PCT % (0 to 50) of an image's pixels by noise before\n"
    "                       extracting its features (default 0)\n"
    "  --images DIR         sensor images from DIR (*.bmp, 256 x 288, 8 bits, grey)\n"
    "  --realtime           pace serial output at the line speed (11 bits a byte)\n"
    "  --write-samples DIR  write a sample folder of presses into DIR and exit:\n"
    "  --fingers N          N fingers, 1 to 99999 (default 10),\n"
    "  --samples N          N samples of each, 1 to 10 (default 8)\n"
    "  --tell SOCKET LINE   send LINE (the words after SOCKET) to a running module's control\n"
    "                       socket, print its reply, exit 0 for ok, 1 for error\n"
    "  --help               this text\n"
    "  --version            the version of vmodule\n"
    "Without --write-samples, at least one of --serial, --usb and --udisk is needed.\n"
    "Prints \"ready\" when listening.\n";

// The length test forces leading zeros to be written out, and eight digits always fit 32 bits.
// from_chars takes no 0x prefix: in 0x12ABCD it stops at the x, so end falls short and the word is
// refused.
bool ParseHex8(const char *text, uint32_t &out) {
    if (std::strlen(text) != 8)
        return false;
    auto [end, ec] = std::from_chars(text, text + 8, out, 16);
    return ec == std::errc() && end == text + 8;
}

// Accepts a whole decimal word within min and max, both included. 12x is refused because parsing
// stops at the x, and +5 because from_chars takes no plus sign. out may already hold a number when
// the result is false, so callers must test the result first.
bool ParseInt(const char *text, long min, long max, long &out) {
    const char *end = text + std::strlen(text);
    auto [stop, ec] = std::from_chars(text, end, out);
    return *text && ec == std::errc() && stop == end && out >= min && out <= max;
}

} // namespace

// An empty result means stop: message then holds the text to print, and exit_code is 0 for help
// and version, 2 for an error. With a filled result neither of them carries a meaning.
std::optional<Options> ParseOptions(int argc, char **argv, std::string &message, int &exit_code) {
    Options o;
    exit_code = 2;
    auto fail = [&](const std::string &why) {
        message = "vmodule: " + why + "\n(see vmodule --help)\n";
        return std::nullopt;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        // Acts as soon as the pass reaches it: later words are not looked at, but an error in an
        // earlier word has already ended the pass.
        if (name == "--help") {
            message = kUsage;
            exit_code = 0;
            return std::nullopt;
        }
        if (name == "--version") {
            message = "vmodule " VMODULE_VERSION "\n";
            exit_code = 0;
            return std::nullopt;
        }
        // Takes every remaining word, so options meant for this program must come before it. For
        // --tell sock a b the socket is sock and the line is "a b". Returning here also skips the
        // final check, as no link is needed.
        if (name == "--tell") {
            if (i + 2 >= argc)
                return fail("--tell wants a control socket and a line");
            o.tellSocket = argv[i + 1];
            for (int k = i + 2; k < argc; ++k)
                o.tellLine += (k > i + 2 ? " " : "") + std::string(argv[k]);
            return o;
        }
        // Has to be handled above the value fetch, or it would swallow the next word as its value.
        if (name == "--realtime") {
            o.realtime = true;
            continue;
        }
        // The name has not been compared with the value options yet, so a last word that is
        // unknown and one that lacks its value share this message.
        if (i + 1 >= argc)
            return fail("unknown option or missing value: " + name);
        // Moves i past the value, so the loop goes on with the next option. When an option is
        // repeated, the last value wins.
        const char *value = argv[++i];
        long number = 0;
        uint32_t hex = 0;
        if (name == "--serial")
            o.serial = value;
        else if (name == "--usb")
            o.usb = value;
        else if (name == "--udisk")
            o.udisk = value;
        else if (name == "--control")
            o.control = value;
        else if (name == "--state")
            o.state = value;
        else if (name == "--images")
            o.images = value;
        else if (name == "--write-samples")
            o.sampleFolder = value;
        else if (name == "--fingers") {
            if (!ParseInt(value, 1, fingers::kMaxSampleFingers, number))
                return fail("--fingers wants 1 to 99999, got: " + std::string(value));
            o.sampleFingers = static_cast<int>(number);
        } else if (name == "--samples") {
            if (!ParseInt(value, 1, fingers::kMaxSamplesPerFinger, number))
                return fail("--samples wants 1 to 10, got: " + std::string(value));
            o.samplesPerFinger = static_cast<int>(number);
        } else if (name == "--password") {
            // The lowest byte goes to password[0]: 01020304 is stored as 04 03 02 01, the order in
            // which VfyPwd compares the received bytes.
            if (!ParseHex8(value, hex))
                return fail("--password wants 8 hexadecimal digits, got: " + std::string(value));
            // The host sends its 32-bit setting least significant byte first.
            for (int k = 0; k < 4; ++k)
                o.factory.password[k] = static_cast<uint8_t>(hex >> (8 * k));
        } else if (name == "--address") {
            // Unlike the password, the address stays a number and no bytes are reversed.
            if (!ParseHex8(value, hex))
                return fail("--address wants 8 hexadecimal digits, got: " + std::string(value));
            o.factory.address = hex;
        } else if (name == "--capacity") {
            // 65536 is the most that 2-byte page numbers can reach, as they run from 0 to 65535.
            if (!ParseInt(value, 1, 65536, number))
                return fail("--capacity wants 1 to 65536, got: " + std::string(value));
            o.capacity = static_cast<uint32_t>(number);
        } else if (name == "--baud") {
            // ParseInt must come first because it sets number; the second test then drops values
            // inside the range that are not allowed, such as 3.
            if (!ParseInt(value, 1, 12, number) || !ValidBaudMultiple(static_cast<int>(number)))
                return fail("--baud wants 1, 2, 4, 6 or 12, got: " + std::string(value));
            o.factory.registers.baud_multiple = static_cast<int>(number);
        } else if (name == "--packet-size") {
            if (!ParseInt(value, 0, 3, number))
                return fail("--packet-size wants 0 to 3, got: " + std::string(value));
            o.factory.registers.packet_code = static_cast<int>(number);
        } else if (name == "--template-length") {
            if (!ParseInt(value, 512, 1024, number) || (number != 512 && number != 1024))
                return fail("--template-length wants 512 or 1024, got: " + std::string(value));
            o.template_length = static_cast<size_t>(number);
        } else if (name == "--image-noise") {
            if (!ParseInt(value, 0, 50, number))
                return fail("--image-noise wants 0 to 50, got: " + std::string(value));
            o.image_noise_percent = static_cast<int>(number);
        } else {
            return fail("unknown option: " + name);
        }
    }
    // --control alone is not enough, since it is no link to a host. An option given an empty value
    // counts as absent here.
    if (o.sampleFolder.empty() && o.serial.empty() && o.usb.empty() && o.udisk.empty())
        return fail("nothing to serve: give --serial, --usb or --udisk");
    return o;
}

} // namespace vmodule
