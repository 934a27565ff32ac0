"""Closing and the thread rule: a Module closed by its `with` block frees the link for the next
host, two Modules work from two threads, and a second thread on one Module is refused."""

from __future__ import annotations

import errno
import gc
import os
import socket
import struct
import subprocess
import threading

import pytest

import vantorapiex
from vantorapiex import Module
from vantorapiex.testing import VirtualModule, open_link, wait_until

# A template-count command frame for the default address, as another host would send it.
_COUNT = b"\x01\x00\x03\x1D"
COUNT_FRAME = b"\xEF\x01\xFF\xFF\xFF\xFF" + _COUNT + struct.pack(">H", sum(_COUNT))
QUEUED_SECONDS = 0.5
SERVED_SECONDS = 5.0
BUSY_SECONDS = 5.0
BORDER_MAX = 5
DRAWN_SHARE = 0.9
ROUNDS = 5


def queued_host(path: str) -> socket.socket:
    """Another host that connects and sends a command; it is answered only once the module
    serves it (one host at a time on a block link)."""
    host = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    host.connect(path)
    host.sendall(b"W" + struct.pack("<I", len(COUNT_FRAME)) + COUNT_FRAME)
    return host


def answered(host: socket.socket, seconds: float) -> bool:
    host.settimeout(seconds)
    try:
        return host.recv(1) == b"w"
    except socket.timeout:
        return False


@pytest.mark.parametrize("link", ["usb", "udisk"])
def test_with_block_closes_a_block_link(vmodule: VirtualModule, link: str) -> None:
    socket_path = vmodule.usb_socket if link == "usb" else vmodule.udisk_socket
    with open_link(vmodule, link) as module:
        assert module.template_count() == 0
        with queued_host(socket_path) as other:
            assert not answered(other, QUEUED_SECONDS)  # the Module still holds the link
            module_before_exit = module
        other = queued_host(socket_path)
    assert module_before_exit.closed
    with other:
        assert answered(other, SERVED_SECONDS)  # the module saw the close and serves the next


def test_with_block_closes_a_serial_port(vmodule: VirtualModule) -> None:
    with open_link(vmodule, "serial") as module:
        with pytest.raises(vantorapiex.LinkError):
            vantorapiex.open_serial(vmodule.serial_path)  # held exclusively while open
    assert module.closed
    with pytest.raises(vantorapiex.ModuleClosedError):
        module.template_count()
    module.close()  # closing again does nothing
    with vantorapiex.open_serial(vmodule.serial_path) as again:
        assert again.template_count() == 0


def test_close_after_an_error_inside_the_block(vmodule: VirtualModule) -> None:
    with pytest.raises(vantorapiex.NoFingerError):
        with open_link(vmodule, "usb") as module:
            module.enroll()
    assert module.closed
    with open_link(vmodule, "usb") as next_host:
        assert next_host.template_count() == 0


def test_a_dropped_module_closes_its_link(vmodule: VirtualModule) -> None:
    with pytest.warns(ResourceWarning, match="was not closed"):
        forgotten = open_link(vmodule, "usb")
        assert forgotten.template_count() == 0
        del forgotten
        gc.collect()
    with open_link(vmodule, "usb") as next_host:  # served: the link was closed
        assert next_host.template_count() == 0


def test_two_modules_from_two_threads(vmodule: VirtualModule,
                                      second_vmodule: VirtualModule) -> None:
    results: dict[str, list[int | None]] = {}
    failures: list[BaseException] = []

    def work(name: str, opener: object, virtual: VirtualModule, finger: int) -> None:
        try:
            with opener() as module:  # type: ignore[operator]
                pages = []
                for page in range(ROUNDS):
                    virtual.place(finger + page)  # a finger of its own on each page
                    assert module.capture()
                    module.gen_char(1)
                    module.store(page)
                    assert module.capture()
                    module.gen_char(2)
                    pages.append(module.search(2, 0, page + 1).page)
                results[name] = pages
        except BaseException as error:  # reported by the main thread
            failures.append(error)

    threads = [
        threading.Thread(target=work, args=("usb", lambda: vantorapiex.open_usb(1),
                                            second_vmodule, 10)),
        threading.Thread(target=work, args=("serial", lambda: vantorapiex.open_serial(
            vmodule.serial_path), vmodule, 20)),
    ]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert not failures, failures
    assert results == {"usb": list(range(ROUNDS)), "serial": list(range(ROUNDS))}
    assert vmodule.status()["templates"] == str(ROUNDS)
    assert second_vmodule.status()["templates"] == str(ROUNDS)


def test_a_second_thread_is_refused(module: Module, vmodule: VirtualModule) -> None:
    waited: list[bool] = []
    waiting = threading.Thread(target=lambda: waited.append(module.wait_for_finger(30)))
    waiting.start()
    try:
        assert wait_until(lambda: module.busy, BUSY_SECONDS)
        with pytest.raises(vantorapiex.ModuleBusyError):
            module.template_count()
        with pytest.raises(vantorapiex.ModuleBusyError):
            module.close()
    finally:
        vmodule.place(1)
        waiting.join()
    assert waited == [True]
    assert not module.busy and module.template_count() == 0  # free again once it returned


def test_the_owner_may_call_again_from_a_callback(usb_module: Module) -> None:
    counts: list[int] = []
    usb_module.burn(b"\0" * 16, progress=lambda _: counts.append(usb_module.template_count()))
    assert counts and set(counts) == {0}


def test_show_image_draws_into_an_x11_window(usb_module: Module, vmodule: VirtualModule,
                                             monkeypatch: pytest.MonkeyPatch) -> None:
    grab = pytest.importorskip("PIL.ImageGrab")
    vmodule.place(1)
    assert usb_module.capture()
    image = usb_module.up_image()
    with subprocess.Popen(["Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0",
                           "640x480x24"], stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL) as server:
        assert server.stdout is not None
        display = ":" + server.stdout.readline().decode().strip()
        monkeypatch.setenv("DISPLAY", display)
        # xev maps a window of its own (with a small window inside) and reports their ids.
        with subprocess.Popen(["xev", "-display", display, "-geometry", "320x320+0+0"],
                              stdout=subprocess.PIPE, text=True) as xev:
            try:
                assert xev.stdout is not None
                ids = xev.stdout.readline()  # "Outer window is 0x..., inner window is 0x..."
                outer = int(ids.split()[3].strip(","), 16)
                assert wait_until(lambda: "IsViewable" in subprocess.run(
                    ["xwininfo", "-display", display, "-id", hex(outer)],
                    capture_output=True, text=True).stdout, BUSY_SECONDS)
                vantorapiex.show_image(outer, image)
                screen = grab.grab(xdisplay=display).convert("L")

                def matching(dx: int, dy: int) -> int:
                    shown = screen.crop((dx, dy, dx + image.width, dy + image.height)).tobytes()
                    return sum(a == b for a, b in zip(shown, image.pixels))

                # The window's inside begins past its border; xev's small inner window hides
                # a corner of the drawing.
                best = max(matching(dx, dy)
                           for dx in range(BORDER_MAX) for dy in range(BORDER_MAX))
                assert best >= len(image.pixels) * DRAWN_SHARE  # drawn 1:1, top row first
                with pytest.raises(vantorapiex.ImageError) as no_window:
                    vantorapiex.show_image(outer + 0x7654321, image)
                assert no_window.value.code == vantorapiex.ResultCode.INVALID_IMAGE
            finally:
                xev.terminate()
                server.terminate()


def test_a_serial_path_borrows_a_port_only_for_the_open(vmodule: VirtualModule,
                                                        monkeypatch: pytest.MonkeyPatch) -> None:
    monkeypatch.setenv("VANTOR_COM16", "/dev/ttyUSB15")
    with vantorapiex.open_serial(vmodule.serial_path) as module:
        assert os.environ["VANTOR_COM16"] == "/dev/ttyUSB15"  # put back after the open
        assert module.template_count() == 0  # the link kept its descriptor
    with pytest.raises(vantorapiex.LinkError):
        vantorapiex.open_serial(os.path.join(vmodule.folder, "no-such-port"))
    assert os.environ["VANTOR_COM16"] == "/dev/ttyUSB15"
    monkeypatch.delenv("VANTOR_COM16")
    monkeypatch.setenv("VANTOR_COM5", vmodule.serial_path)
    with vantorapiex.open_serial(vmodule.serial_path) as by_its_port:
        assert "VANTOR_COM16" not in os.environ  # COM5 already led there
        assert by_its_port.description.endswith(vmodule.serial_path)


def test_a_failed_open_says_why(vmodule: VirtualModule, tmp_path: "os.PathLike[str]") -> None:
    missing = os.path.join(os.fspath(tmp_path), "ttyUSB9")
    with pytest.raises(vantorapiex.LinkError) as gone:
        vantorapiex.open_serial(missing)
    assert gone.value.system_error == errno.ENOENT
    assert gone.value.cause == "open " + missing + ": No such file or directory"
    with open_link(vmodule, "serial"):
        with pytest.raises(vantorapiex.LinkError) as held:
            vantorapiex.open_serial(vmodule.serial_path)
    assert held.value.system_error == errno.EBUSY
    assert held.value.cause in str(held.value) and "held by another" in held.value.cause


@pytest.mark.vmodule("--realtime", "--baud", "1")
def test_cancel_from_another_thread_ends_an_upload(vmodule: VirtualModule) -> None:
    # A 9600 image upload takes about 46 s; cancel() from this thread ends it (the one method
    # that may be called while another thread is inside the Module), and the link stays usable.
    vmodule.place(1)
    with vantorapiex.open_serial(vmodule.serial_path, baud=9600) as serial:
        assert serial.capture()
        outcome: list[BaseException | None] = []

        def upload() -> None:
            try:
                serial.up_image()
                outcome.append(None)
            except BaseException as error:  # noqa: BLE001 - handed to the test's thread
                outcome.append(error)

        worker = threading.Thread(target=upload)
        worker.start()
        wait_until(lambda: serial.busy, BUSY_SECONDS)
        serial.cancel()
        worker.join()  # an upload that went on would end, in 46 s, with no error
        assert isinstance(outcome[0], vantorapiex.CanceledError)
        assert len(serial.random()) == 4
    serial.cancel()  # a closed Module: nothing happens
