#!/usr/bin/python3
"""Writes the corpus seeds of the fuzz targets (fuzz/corpus/<target>/). The seeds are in the
tree; this script shows how they were made and makes them again after a format change."""
import os
import struct
import sys
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def put(target, name, data):
    folder = os.path.join(ROOT, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def frame(pid, payload, address=0xFFFFFFFF):
    length = len(payload) + 2
    body = bytes([pid]) + struct.pack(">H", length) + bytes(payload)
    return b"\xEF\x01" + struct.pack(">I", address) + body + struct.pack(">H", sum(body) & 0xFFFF)


def pcapng_block(kind, body, order="<"):
    body += bytes(-len(body) % 4)
    total = len(body) + 12
    return struct.pack(order + "II", kind, total) + body + struct.pack(order + "I", total)


def trace_record(kind, flags, data=b"", asked=0, moved=0, attempt=0, masked=()):
    """A frame trace record (docs/frame-trace.md): version, kind, flags, reserved, asked, moved,
    attempt, the masked positions, the bytes."""
    return (bytes([1, kind, flags, 0]) + struct.pack(">IIHH", asked, moved, attempt, len(masked)) +
            b"".join(struct.pack(">H", m) for m in masked) + data)


def trace_pcapng(records, order="<", link_type=147):
    out = pcapng_block(0x0A0D0D0A, struct.pack(order + "IHHq", 0x1A2B3C4D, 1, 0, -1), order)
    out += pcapng_block(1, struct.pack(order + "HHI", link_type, 0, 0) +
                        struct.pack(order + "HH", 9, 1) + b"\x06\x00\x00\x00" + bytes(4), order)
    stamp = 1700000000 * 1000000
    for i, record in enumerate(records):
        t = stamp + 1500 * i
        out += pcapng_block(6, struct.pack(order + "IIIII", 0, t >> 32, t & 0xFFFFFFFF, len(record),
                                           len(record)) + record, order)
    return out


def template(count=12, quality=80):
    t = bytearray(512)
    t[0:4] = b"VFT1"
    t[4], t[5], t[6] = 1, count, quality
    for r in range(18):
        t[12 + 2 * r:14 + 2 * r] = struct.pack("<H", 0x3FFC if 2 < r < 16 else 0)
    for i in range(count):
        x, y = (40 + 13 * i) % 256, (30 + 17 * i) % 288
        t[48 + 4 * i:52 + 4 * i] = bytes([x, y & 0xFF, (y >> 8) | (2 if i % 2 else 0) | (40 << 2), 19 * i & 0xFF])
    crc = zlib.crc32(bytes(t[0:8]) + bytes(t[12:]))
    t[8:12] = struct.pack("<I", crc)
    return bytes(t)


def state(pages, long_templates=False):
    """Version 1 holds 512-byte templates; version 2 gives each its length (here 1024)."""
    version = 2 if long_templates else 1
    out = b"VMODSTAT" + struct.pack(">II", version, 0xFFFFFFFF) + bytes([0x71, 0x9E, 0x3C, 0x5A])
    out += bytes([6, 3, 2, 0]) + bytes(range(32)) * 16 + struct.pack(">I", len(pages))
    for page in pages:
        t = template(3 + page % 20)
        if long_templates:
            t += bytes(512)
            out += struct.pack(">II", page, len(t)) + t
        else:
            out += struct.pack(">I", page) + t
    return out + struct.pack(">I", zlib.crc32(out))


def journal_record(kind, payload=b""):
    """One change after the snapshot: length, kind and payload, CRC-32 (all big-endian)."""
    body = bytes([kind]) + payload
    return struct.pack(">I", len(body)) + body + struct.pack(">I", zlib.crc32(body))


def journal():
    """A record of every kind: a page stored, pages deleted, the library emptied, settings."""
    settings = struct.pack(">I", 0x12345678) + bytes([1, 2, 3, 4, 12, 5, 0, 0]) + bytes(512)
    return (journal_record(1, struct.pack(">II", 1, 1024) + bytes([7]) * 1024) +
            journal_record(2, struct.pack(">II", 0, 1)) + journal_record(3) +
            journal_record(4, settings))


LONGEST_RECORD = 4 + 1 + 4 + 4 + 1024 + 4  # a page of the longest template


def journal_in_place(records, torn=b""):
    """The journal written in place: its records, maybe a part of one whose write never
    completed (zeros where its blocks did not reach the disk), then more than a longest record
    of zeros."""
    return records + torn + bytes(LONGEST_RECORD + 1 + 512)


def module_bmp(top_down=False, colour=False):
    head = b"BM" + struct.pack("<IHHI", 1078 + 73728, 0, 0, 1078)
    head += struct.pack("<IiiHHIIiiII", 40, 256, -288 if top_down else 288, 1, 8, 0, 73728, 0, 0, 256, 0)
    palette = b"".join(bytes([i, 255 - i if colour else i, i, 0]) for i in range(256))
    pixels = bytes((x * 7 + y * 3) & 0xFF for y in range(288) for x in range(256))
    return head + palette + pixels


def source_bmp(bits):
    width, height = 225, 313
    offset = 1078 if bits == 8 else 54
    stride = 228 if bits == 8 else 900
    head = b"BM" + struct.pack("<IHHI", offset + stride * height, 0, 0, offset)
    head += struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, stride * height, 0, 0, 0, 0)
    return head


def main():
    # Library receive paths.
    put("receive_serial_fuzz", "answer", frame(7, [0]))
    put("receive_serial_fuzz", "stream", frame(7, [0]) + frame(2, range(128)) + frame(8, range(128)))
    put("receive_serial_fuzz", "noise-then-answer", b"\x00\xEF\x55" + frame(7, [0, 0x12, 0x34]))
    put("receive_block_fuzz", "answer", b"\x40\x00" + frame(7, [0, 1, 2]))
    put("receive_block_fuzz", "short", b"\x01\x00" + frame(7, [0])[:7])
    put("vmodule_scanner_fuzz", "command", frame(1, [0x0F]))
    put("vmodule_scanner_fuzz", "data-packets", frame(2, range(32)) + b"\xEF" + frame(8, range(64)))

    # Virtual module.
    # The first byte: bit 0 fixes the checksum up, the others pick the capacity (0x7E: 64).
    put("vmodule_state_fuzz", "empty-library", b"\x7E" + state([]))
    put("vmodule_state_fuzz", "three-pages", b"\x7E" + state([0, 5, 63]))
    put("vmodule_state_fuzz", "truncated", b"\x7F" + state([1])[:700])
    put("vmodule_state_fuzz", "page-beyond-capacity", b"\x7E" + state([64]))
    put("vmodule_state_fuzz", "long-templates", b"\x7E" + state([2, 9], True))
    put("vmodule_state_fuzz", "journal-of-every-kind", b"\x02" + state([0]) + journal())
    put("vmodule_state_fuzz", "journal-torn-tail", b"\x02" + state([]) + journal()[:-7])
    put("vmodule_state_fuzz", "journal-in-place", b"\x02" + state([0]) + journal_in_place(journal()))
    torn = journal_record(1, struct.pack(">II", 2, 1024) + bytes([9]) * 1024)
    put("vmodule_state_fuzz", "journal-torn-in-place",
        b"\x02" + state([]) + journal_in_place(journal(), bytes(512) + torn[512:]))
    put("template_codec_fuzz", "valid", b"\x00" + template())
    put("template_codec_fuzz", "full", b"\x00" + template(100, 100))
    put("template_codec_fuzz", "fix-up", b"\x01" + template(7)[:64])
    put("vmodule_control_fuzz", "session",
        b"place 1\nplace 2 3\nlift\nauto on\nauto off\nfail 06 24 2\nfault noise\n"
        b"fault checksum\nfault identifier\nfault drop\nfault stall 3\nstatus\n")
    put("vmodule_control_fuzz", "bad", b"place 0\nfail 1FF 2\nfault stall -1\n\n   \nplace 4294967296\n")
    # Image seeds hold the header and a few rows; the target stretches them to a whole file.
    put("vmodule_images_fuzz", "bottom-up", b"\x03" + module_bmp()[:2000])
    put("vmodule_images_fuzz", "top-down-colour", b"\x03" + module_bmp(True, True)[:2000])
    put("vmodule_images_fuzz", "one-byte-short", b"\x01" + module_bmp()[:1078])
    put("vmodule_serial_fuzz", "parameters", b"\x00\x0F")
    put("vmodule_serial_fuzz", "noise-and-capture", b"\x40\xEF\x01\x55\x00\x01\x01\x02\x01")
    put("vmodule_serial_fuzz", "upload-image", b"\x00\x0A")
    put("vmodule_serial_fuzz", "download-template",
        b"\x01\x09\x01\x7F" + frame(2, range(128)) + b"\x7F" + frame(2, range(128)) + b"\x7F"
        + frame(2, range(128)) + b"\x7F" + frame(8, range(128)))
    put("vmodule_serial_fuzz", "set-baud-and-address", b"\x02\x0E\x04\x0C\x04\x15\x12\x34\x56\x78\x00\x0F")
    put("vmodule_serial_fuzz", "notepad", b"\x01\x19\x02\x00\x18\x03" + bytes(32) + b"\x00\x1D")

    # Library files and configuration.
    put("library_env_fuzz", "usb-ids", b"\x00" + b"1a2b:3C4D, 0483:5720")
    put("library_env_fuzz", "vendors", b"\x01" + b"VANTOR, ABC D,X")
    put("library_env_fuzz", "port", b"\x05" + b"/tmp/port")
    put("library_env_fuzz", "inquiry", b"\x00\x00\x05\x02\x1f\x00\x00\x00VANTOR  DISK")
    put("library_bmp_fuzz", "usb-image", b"\x09" + module_bmp()[:2000])
    put("library_bmp_fuzz", "serial-image", b"\x03" + module_bmp()[:2000])
    put("library_bmp_fuzz", "one-byte-short", b"\x01" + module_bmp()[:1078])
    put("library_char_file_fuzz", "template", template())
    put("library_char_file_fuzz", "near-limit", b"\x03")
    put("library_char_file_fuzz", "two-kilobytes", bytes(2048))

    # Command-line tool.
    put("cli_arguments_fuzz", "enroll", b"enroll\0--page\0003\0--com=3\0--overwrite")
    put("cli_arguments_fuzz", "global-first", b"--lang\0en\0info\0--usb")
    put("cli_arguments_fuzz", "help", b"-h\0search\0--start=0\0--count\0010\0--fast")
    put("cli_numbers_fuzz", "integer", b"-12345")
    put("cli_numbers_fuzz", "hex", b"5a3C9E71")
    put("cli_numbers_fuzz", "baud", b"57600")
    put("cli_numbers_fuzz", "baud-leading-zero", b"057600")
    put("cli_numbers_fuzz", "notepad", b"00 FF 12 ab ")
    put("cli_files_fuzz", "small", b"\x10" + bytes(range(100)))
    put("cli_files_fuzz", "over-limit", b"\x01" + bytes(9))
    put("source_bmp_fuzz", "eight-bit", b"\x01" + source_bmp(8))
    put("source_bmp_fuzz", "thirty-two-bit", b"\x03" + source_bmp(32))
    put("source_bmp_fuzz", "wrong-size", b"\x00" + source_bmp(8)[:18] + struct.pack("<ii", 256, 288))

    # Frame traces: the library's lines, and pcapng files of every record kind (serial frames
    # with a masked password, a USB bulk transfer retried, a UDisk transfer, noise, a timeout).
    put("trace_file_fuzz", "lines",
        b"12:00:01.250 > serial EF 01 FF FF FF FF 01 00 07 13 ** ** ** ** ** **\n"
        b"12:00:01.251403 < serial noise 6 55 AA 55 AA 55 AA\n"
        b"12:00:01.252000 < serial EF 01 FF FF FF FF 07 00 03 00 00 0A\n"
        b"12:00:02.000000 > usb control 0 12 ok\n"
        b"12:00:02.000100 > usb bulk 12 0 failed 1 EF 01 FF FF FF FF 01 00 03 1D 00 21\n"
        b"12:00:02.000900 > usb bulk 12 12 ok 7 EF 01 FF FF FF FF 01 00 03 1D 00 21\n"
        b"12:00:03.000000 < udisk scsi 64 12 ok 1 EF 01 FF FF FF FF 07 00 03 00 00 0A\n"
        b"12:00:04.000000 < serial timeout 1000 EF 01 FF\n"
        b"12:00:04.500000 < serial invalid EF 01 FF FF FF FF 07 00 00\n")
    command = frame(0x01, [0x13, 0, 0, 0, 0])
    put("trace_file_fuzz", "pcapng", trace_pcapng([
        trace_record(0, 0x08, command[:10] + bytes(6), masked=(10, 11, 12, 13, 14, 15)),
        trace_record(0, 0x09, frame(0x07, [0])),
        trace_record(3, 0x0A, asked=12, attempt=0),
        trace_record(1, 0x02, command, 14, 0, 1),
        trace_record(1, 0x0A, command, 14, 14, 3),
        trace_record(2, 0x0D, frame(0x07, [0]), 64, 12, 1),
        trace_record(4, 0x09, b"\x55\xAA", 2),
        trace_record(5, 0x09, b"\xEF\x01", 1000),
        trace_record(6, 0x09, b"\xEF\x01\xFF"),
    ]))
    put("trace_file_fuzz", "pcapng-big-endian",
        trace_pcapng([trace_record(0, 0x09, frame(0x07, [0]))], ">"))
    put("trace_file_fuzz", "pcapng-other-link-type",
        trace_pcapng([trace_record(0, 0x09, frame(0x07, [0]))], "<", 1))
    put("trace_file_fuzz", "pcapng-torn", trace_pcapng([trace_record(0, 0x09, frame(0x07, [0]))])[:-9])

    # The station test's scratch-page recovery file: the page, the contents asked about, another
    # page's contents, then the file (lines "<page> <notepad text>").
    old = bytes((i * 7 + 3) & 0xFF for i in range(32))
    other = bytes(range(32))
    line = lambda page, data: b"%d %s\n" % (page, data.hex(" ").upper().encode())
    put("cli_scratch_file_fuzz", "empty", b"\x0f\x0e" + old + other)
    put("cli_scratch_file_fuzz", "kept", b"\x0f\x0e" + bytes(~b & 0xFF for b in old) + other +
        line(15, old) + line(14, other))
    put("cli_scratch_file_fuzz", "damaged", b"\x03\x03" + old + old +
        b"3 12\n99 " + b"00 " * 31 + b"00\n-1 x\n" + line(3, other)[:-5])
    put("cli_scratch_file_fuzz", "at-limit", b"\x01\x02" + old + other +
        b"".join(line(page % 16, bytes([page]) * 32) for page in range(70)))

    # info.ini, as a Windows editor leaves it and in the Chinese encoding.
    put("info_ini_fuzz", "crlf",
        b"\x00[UserInfo]\r\nTitle=\"Bench\"\r\nHardwareInfo=Line one\r\n\r\n[UserSetting]\r\n"
        b"SensorType=1\r\nTempBmpPath=0\r\nModulePassword=5A3C9E71\r\n")
    put("info_ini_fuzz", "gbk-title", b"\x02\xEF\xBB\xBF[userinfo]\nTitle=\xD6\xB8\xCE\xC6\n; note\n[Other]\nKey=\xE9t\xE9\n")
    put("info_ini_fuzz", "duplicates", b"\x03[UserSetting]\nSensorType=2\n[UserSetting]\nTempBmpPath=+7x\nSensorType=9")


if __name__ == "__main__":
    sys.exit(main())
