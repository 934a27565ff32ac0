"""Every function of the library through the Pythonic layer, on each link (the `module`
fixture runs a test over USB, UDisk and serial), with what the module holds afterwards read
from the virtual module's status or back through the library."""

from __future__ import annotations

import os

import pytest

import vantorapiex
from vantorapiex import Link, Module
from vantorapiex.testing import VirtualModule

from conftest import fnv1a64

SAME_FINGER_SCORE = 50
CODE_IMAGE = bytes(range(256)) * 40 + b"\x01\x02\x03"  # odd length: the last byte has no pair
USB_BURN_BLOCK = 73728
SERIAL_BURN_STREAM = 65792


def enroll_template(module: Module, vmodule: VirtualModule, finger: int, page: int) -> None:
    """Two presses of `finger`, merged and stored at `page`."""
    vmodule.place(finger)
    for buffer in (1, 2):
        assert module.capture(enroll=buffer == 2)
        module.gen_char(buffer)
    module.merge()
    module.store(page)


def test_capture_reports_no_finger_as_a_result(module: Module, vmodule: VirtualModule) -> None:
    assert module.capture() is False
    assert module.wait_for_finger(0.2) is False
    vmodule.place(1)
    assert module.capture() is True
    assert module.capture(enroll=True) is True
    assert vmodule.status()["finger"] == "1"


def test_enroll_store_search_match(module: Module, vmodule: VirtualModule) -> None:
    enroll_template(module, vmodule, finger=1, page=5)
    assert vmodule.status()["templates"] == "1"
    assert module.template_count() == 1
    assert module.used_pages() == [5]
    assert module.read_index_page(0)[0] == 1 << 5

    assert module.capture()
    module.gen_char(2)
    for high_speed in (False, True):
        found = module.search(2, 0, 100, high_speed=high_speed)
        assert found.found and found.page == 5 and found.score > SAME_FINGER_SCORE
    assert module.search(2, 6).found is False  # pages from 6 on hold nothing
    module.load(5, 1)
    same = module.match()
    assert same.matched and same.score > SAME_FINGER_SCORE

    vmodule.place(2)
    assert module.capture()
    module.gen_char(2)
    assert module.match().matched is False
    missing = module.search(2)
    assert (missing.found, missing.page) == (False, None)


def test_module_enrolls_and_identifies_by_itself(module: Module, vmodule: VirtualModule) -> None:
    vmodule.place(3)
    page = module.enroll()
    assert vmodule.status()["templates"] == "1"
    assert module.used_pages() == [page]
    assert module.identify() == page
    vmodule.place(4)
    assert module.identify() is None


def test_delete_load_and_empty(module: Module, vmodule: VirtualModule) -> None:
    for page in (1, 2, 3):
        enroll_template(module, vmodule, finger=page, page=page)
    module.delete(2)
    assert module.used_pages() == [1, 3]
    with pytest.raises(vantorapiex.PageError) as empty_page:
        module.load(2, 1)
    assert empty_page.value.code == vantorapiex.ResultCode.READ_TEMPLATE_FAILED
    module.delete(1, 3)
    assert vmodule.status()["templates"] == "0"
    enroll_template(module, vmodule, finger=5, page=9)
    module.empty()
    assert vmodule.status()["templates"] == "0" and module.used_pages() == []


def test_templates_move_both_ways(module: Module, vmodule: VirtualModule,
                                  tmp_path: os.PathLike[str]) -> None:
    enroll_template(module, vmodule, finger=6, page=0)
    template = module.up_char(1)
    assert len(template) == vantorapiex.template_length() or module.link == Link.SERIAL
    module.empty()
    module.down_char(template, 2)
    module.store(7, 2)
    module.load(7, 3)
    assert module.up_char(3)[:len(template)] == template

    path = os.path.join(os.fspath(tmp_path), "finger6.dat")
    module.up_char_to_file(path, 3)
    with open(path, "rb") as saved:
        assert saved.read()[:len(template)] == template
    module.empty()
    module.down_char_from_file(path, 1)
    module.store(8)
    assert module.used_pages() == [8]
    assert module.capture()
    module.gen_char(2)
    assert module.search(2).page == 8


def test_images_move_both_ways(module: Module, vmodule: VirtualModule,
                               tmp_path: os.PathLike[str]) -> None:
    vmodule.place(7, 1)
    assert module.capture()
    image = module.up_image()
    assert (image.width, image.height, len(image.pixels)) == (256, 288, 73728)
    assert len(set(image.pixels)) > 4  # a fingerprint, not a blank buffer
    if module.link == Link.SERIAL:
        assert all(pixel & 0x0F == 0 for pixel in image.pixels)  # 4 bits a pixel on serial
    vmodule.lift()
    module.down_image(image)
    assert module.up_image() == image
    module.gen_bin_image(1)
    # Features of the downloaded image enroll and are found by a new press of that finger.
    module.down_image(image)
    module.gen_char(1)
    module.store(4)
    vmodule.place(7)
    assert module.capture()
    module.gen_char(2)
    assert module.search(2).page == 4

    path = os.path.join(os.fspath(tmp_path), "press.bmp")
    vantorapiex.save_bmp(image, path)
    with open(path, "rb") as bmp:
        assert bmp.read() == image.to_bmp()
    assert module.load_bmp(path) == image


def test_settings_are_what_the_module_keeps(module: Module, vmodule: VirtualModule) -> None:
    module.set_security_level(4)
    assert vmodule.status()["level"] == "4"
    module.write_register(vantorapiex.module.REGISTER_SECURITY_LEVEL, 2)
    assert module.read_parameters().security_level == 2
    module.set_packet_size(64)
    assert vmodule.status()["packet"] == "64"
    vmodule.place(1)
    assert module.capture()
    assert len(module.up_image().pixels) == 73728  # the link moved to 64-byte packets too
    assert module.read_parameters().packet_size == 64

    parameters = module.read_parameters()
    assert (parameters.capacity, parameters.baud, parameters.address) == (1000, 57600, 0xFFFFFFFF)
    info = module.read_info_page()
    assert (info.product_model, info.software_version, info.sensor_name) == (
        "VM256288", "VM 1.00", "SYNTH288")
    assert info.parameters == module.read_parameters()


def test_baud_rate_change_holds_for_the_next_open(module: Module, vmodule: VirtualModule) -> None:
    module.set_baud(115200)
    assert vmodule.status()["baud"] == "115200"
    module.close()
    with vantorapiex.open_serial(vmodule.serial_path, baud=115200) as fast:
        assert fast.read_parameters().baud == 115200
        with pytest.raises(ValueError):
            fast.set_baud(100000)  # refused before anything is sent
        assert fast.read_parameters().baud == 115200


def test_password_address_random_port(module: Module, vmodule: VirtualModule) -> None:
    assert module.verify_password(0x5A3C9E71)
    module.set_password(bytes([1, 2, 3, 4]))
    assert module.verify_password(0x04030201) and not module.verify_password(0x5A3C9E71)

    module.set_address(0x12345678)
    assert vmodule.status()["address"] == "12345678"
    assert module.read_parameters().address == 0x12345678  # the Module speaks to the new one

    draws = {module.random() for _ in range(4)}
    assert all(len(draw) == 4 for draw in draws) and len(draws) > 1
    module.port_control(True)
    module.port_control(False)
    module.user_define(1, 2)
    vmodule.fail(0x17, 29)
    with pytest.raises(vantorapiex.ConfirmationError) as refused:
        module.port_control(True)
    assert refused.value.code == 29 and vmodule.status()["failures"] == "0"


def test_notepad_pages(module: Module) -> None:
    module.write_notepad(3, b"station 7")
    module.write_notepad(15, bytes(range(32)))
    assert module.read_notepad(3) == b"station 7".ljust(32, b"\0")
    assert module.read_notepad(15) == bytes(range(32))
    with pytest.raises(vantorapiex.PageError) as beyond:
        module.read_notepad(16)
    assert beyond.value.code == vantorapiex.ResultCode.NOTEPAD_PAGE_ERROR
    with pytest.raises(ValueError):
        module.write_notepad(0, bytes(33))


def test_burn_and_online_update(module: Module, vmodule: VirtualModule) -> None:
    seconds: list[float] = []
    code = bytes(CODE_IMAGE)
    module.burn(code, progress=seconds.append)
    assert code == CODE_IMAGE  # the library swapped a copy
    assert seconds and seconds == sorted(seconds)
    swapped = bytearray(code)
    swapped[0:len(code) - 1:2], swapped[1::2] = code[1::2], code[0:len(code) - 1:2]
    stream = SERIAL_BURN_STREAM if module.link == Link.SERIAL else USB_BURN_BLOCK
    digest = fnv1a64(bytes(swapped).ljust(stream, b"\0"))
    assert vmodule.status()["burns"] == "1" and vmodule.status()["firmware"] == digest
    module.update_online(code)
    assert vmodule.status()["burns"] == "2"


@pytest.mark.vmodule("--template-length", "1024")
def test_template_length_of_block_links(usb_module: Module, vmodule: VirtualModule) -> None:
    assert vantorapiex.template_length() == 512
    vantorapiex.set_template_length(1024)
    try:
        enroll_template(usb_module, vmodule, finger=2, page=0)
        long = usb_module.up_char(1)
        assert vantorapiex.template_length() == 1024 and len(long) == 1024
    finally:
        vantorapiex.set_template_length(512)
    with pytest.raises(vantorapiex.LibraryArgumentError):
        vantorapiex.set_template_length(4096)  # beyond the 2048 bytes of a template buffer


def test_devices_counts_every_module(vmodule: VirtualModule, second_vmodule: VirtualModule,
                                     monkeypatch: pytest.MonkeyPatch) -> None:
    monkeypatch.setenv("VANTOR_COM3", vmodule.serial_path)
    present = vantorapiex.devices()
    assert (present.usb, present.udisk) == (2, 2)
    assert vmodule.serial_path in present.serial
    with vantorapiex.open_usb(1) as other:
        other.set_security_level(5)
    assert second_vmodule.status()["level"] == "5" and vmodule.status()["level"] == "3"
    with vantorapiex.open_serial(3) as by_number:  # COM3 by number
        assert by_number.template_count() == 0


def test_raw_command_and_frame_reach_the_module(module: Module, vmodule: VirtualModule) -> None:
    # Template count (1Dh): code 0, then the count high byte first.
    assert module.raw_command(0x1D) == (0, bytes([0, 0, 0]))
    vmodule.fail(0x1D, 0x0B)
    assert module.raw_command(0x1D)[0] == 0x0B
    vmodule.fault("identifier")
    assert module.raw_command(0x1D)[0] == vantorapiex.ResultCode.ERR_PACKET
    # The same command as a frame typed whole: EF 01, address, 01, length 3, 1D, checksum 21.
    frame = bytes.fromhex("EF01FFFFFFFF0100031D0021")
    assert module.raw_frame(frame) == (0, bytes([0, 0, 0]))
    # One checksum byte off goes out as typed, and the module answers that the packet was bad.
    assert module.raw_frame(frame[:-1] + b"\x22")[0] == vantorapiex.ResultCode.PACKET_ERROR
    # A frame for another address: no module answers it, and the time limit runs out.
    other = bytes.fromhex("EF0112345678") + frame[6:-2]
    other += (sum(other[6:]) & 0xFFFF).to_bytes(2, "big")
    assert module.raw_frame(other, timeout_ms=300)[0] == vantorapiex.ResultCode.ERR_RECEIVE
