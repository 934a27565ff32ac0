"""Failures as exceptions: the class, code, header name and the library's text of each, for
the library's own failures and for the module's confirmation codes."""

from __future__ import annotations

import os
import re

import pytest

import vantorapiex
from vantorapiex import Link, Module, ResultCode, errors
from vantorapiex.testing import VirtualModule, open_link

from conftest import HEADER, SOURCE

# A forced confirmation code per command, the Module call that meets it, and its class.
FORCED = [
    (0x01, ResultCode.IMAGE_FAILED, lambda m: m.capture(), vantorapiex.ImageError),
    (0x02, ResultCode.TOO_FEW_FEATURES, lambda m: m.gen_char(1), vantorapiex.ImageError),
    (0x05, ResultCode.MERGE_FAILED, lambda m: m.merge(), vantorapiex.MergeError),
    (0x06, ResultCode.FLASH_ERROR, lambda m: m.store(0), vantorapiex.FlashError),
    (0x0D, ResultCode.EMPTY_FAILED, lambda m: m.empty(), vantorapiex.FlashError),
    (0x0E, ResultCode.INVALID_REGISTER, lambda m: m.write_register(9, 1),
     vantorapiex.RegisterError),
    (0x10, ResultCode.LIBRARY_FULL, lambda m: m.enroll(), vantorapiex.EnrollError),
    (0x13, ResultCode.PACKET_ERROR, lambda m: m.verify_password(0), vantorapiex.PacketError),
    (0x1D, ResultCode.UNDEFINED_ERROR, lambda m: m.template_count(),
     vantorapiex.ConfirmationError),
    (0x1E, ResultCode.UNDEFINED_ERROR, lambda m: m.user_define(0, 0),
     vantorapiex.ConfirmationError),
]


@pytest.mark.parametrize("instruction,code,call,kind", FORCED,
                         ids=[f"{i:02X}-{c.name}" for i, c, _, _ in FORCED])
def test_module_codes_raise_their_class(module: Module, vmodule: VirtualModule, instruction: int,
                                        code: ResultCode, call: object,
                                        kind: type[vantorapiex.ModuleError]) -> None:
    vmodule.place(1)
    vmodule.fail(instruction, code)
    with pytest.raises(kind) as raised:
        call(module)  # type: ignore[operator]
    error = raised.value
    assert (error.code, error.name) == (code, "PS_" + code.name)
    assert error.text == vantorapiex.result_text(code) and error.text in str(error)
    assert vmodule.status()["failures"] == "0"  # the module met the command


def test_library_failures_raise_their_class(module: Module, vmodule: VirtualModule,
                                            tmp_path: os.PathLike[str]) -> None:
    folder = os.fspath(tmp_path)
    with pytest.raises(vantorapiex.LibraryArgumentError) as page:
        module.store(70000)  # would wrap to another page
    assert page.value.code == ResultCode.ERR_ARGUMENT
    with pytest.raises(vantorapiex.LibraryFileError) as missing:
        module.down_char_from_file(os.path.join(folder, "none.dat"))
    assert missing.value.code == ResultCode.ERR_OPEN_FILE
    big = os.path.join(folder, "big.dat")
    with open(big, "wb") as out:
        out.write(bytes(2049))
    with pytest.raises(vantorapiex.LibraryFileError) as size:
        module.down_char_from_file(big)
    assert size.value.code == ResultCode.ERR_FILE_SIZE
    vmodule.place(1)
    assert module.capture()
    module.gen_char(1)
    with pytest.raises(vantorapiex.LibraryFileError) as create:
        module.up_char_to_file(os.path.join(folder, "no", "such", "folder.dat"))
    assert create.value.code == ResultCode.ERR_CREATE_FILE
    assert vmodule.status()["templates"] == "0"


def test_lost_link_raises_a_link_error(module: Module, vmodule: VirtualModule) -> None:
    vmodule.fault("drop")
    with pytest.raises(vantorapiex.LinkError) as lost:
        module.template_count()
    assert lost.value.code in (ResultCode.ERR_SEND, ResultCode.ERR_RECEIVE, ResultCode.ERR_PACKET)
    assert lost.value.call == "PSTemplateNum"


def test_stopped_upload_gives_no_image(module: Module, vmodule: VirtualModule) -> None:
    vmodule.place(1)
    assert module.capture()
    vmodule.fault("stall 3")  # the stream stops after three packets
    with pytest.raises(vantorapiex.LinkError) as stopped:
        module.up_image()
    assert stopped.value.code == ResultCode.ERR_RECEIVE
    assert module.template_count() == 0  # the link still works for the next command
    assert len(module.up_image().pixels) == vantorapiex.FULL_BYTES


def test_lost_answer_after_a_store_the_module_made(module: Module,
                                                   vmodule: VirtualModule) -> None:
    vmodule.place(2)
    assert module.capture()
    module.gen_char(1)
    vmodule.fault("drop")  # the module stores, then the link goes instead of the answer
    with pytest.raises(vantorapiex.LinkError):
        module.store(42)
    assert vmodule.status()["templates"] == "1"
    module.close()
    with open_link(vmodule, module.link.name.lower()) as again:
        assert again.used_pages() == [42]  # the error did not mean "not stored"


def test_polling_answers_are_results_and_the_rest_raise(module: Module,
                                                        vmodule: VirtualModule) -> None:
    assert module.capture() is False
    with pytest.raises(vantorapiex.NoFingerError) as no_finger:
        module.enroll()  # the module's own enrollment needs a finger: not a poll
    assert no_finger.value.name == "PS_NO_FINGER"
    assert module.verify_password(0x01020304) is False
    module.close()  # a block link serves one host at a time, a serial port one opener
    opener = {Link.USB: vantorapiex.open_usb, Link.UDISK: vantorapiex.open_udisk}
    open_again = opener.get(module.link, lambda password: vantorapiex.open_serial(
        vmodule.serial_path, password=password))
    with pytest.raises(vantorapiex.PasswordError):
        open_again(password=0x01020304)
    with open_again(password=0x5A3C9E71) as checked:
        assert checked.template_count() == 0


def test_texts_follow_the_current_language(monkeypatch: pytest.MonkeyPatch) -> None:
    monkeypatch.setenv("LC_ALL", "zh_CN.UTF-8")
    assert errors.error_for(ResultCode.NO_FINGER).text == "传感器上没有手指"
    monkeypatch.setenv("LC_ALL", "C.UTF-8")
    error = errors.error_for(ResultCode.NO_FINGER, "PSGetImage")
    assert error.text == "There is no finger on the sensor"
    assert str(error) == "PSGetImage: PS_NO_FINGER (2): There is no finger on the sensor"
    assert errors.error_for(77).name == "code 77"
    assert isinstance(errors.error_for(-77), vantorapiex.LinkError)


def test_code_names_are_the_headers() -> None:
    with open(HEADER, encoding="utf-8") as header:
        text = header.read()
    defined = {name: int(value) for name, value in
               re.findall(r"#define (PS_[A-Z_]+) \(?(-?\d+)\)?\s", text)
               if not name.startswith(("PS_DEVICE_", "PS_VERSION_"))}
    assert {code.c_name: int(code) for code in ResultCode} == defined
    # Every failing code has a class of its own below ModuleError, not the generic fallback.
    for code in ResultCode:
        if code != ResultCode.OK:
            assert errors.error_class(code) not in (vantorapiex.ModuleError,
                                                    vantorapiex.ConfirmationError) \
                or code in (ResultCode.UNDEFINED_ERROR, ResultCode.SLEEP_FAILED,
                            ResultCode.RESET_FAILED, ResultCode.FINGER_NOT_MOVED,
                            ResultCode.PORT_FAILED)


def test_docs_table_is_the_packages() -> None:
    with open(os.path.join(SOURCE, "docs", "python.md"), encoding="utf-8") as doc:
        rows = re.findall(r"^\| (-?\d+) \| `(PS_\w+)` \| `(\w+)` \|$", doc.read(), re.M)
    table = {int(code): (name, kind) for code, name, kind in rows}
    assert table == {int(code): (code.c_name, errors.error_class(code).__name__)
                     for code in ResultCode if code != ResultCode.OK}
