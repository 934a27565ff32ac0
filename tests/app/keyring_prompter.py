"""The desktop's keyring prompter as a test controls it: owns org.gnome.keyring.SystemPrompter on
the session bus, where the keyring daemon asks for a prompt (to create or unlock a keyring), and
answers every prompt as told, the way an operator would: "decline" presses Cancel at once, "hold"
leaves the prompt open until the daemon takes it back.

usage: keyring_prompter.py decline|hold READY_FILE
READY_FILE is created once the name is owned; each prompt shown is appended to it.
"""

import base64
import os
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

BUS_NAME = "org.gnome.keyring.SystemPrompter"
OBJECT_PATH = "/org/gnome/keyring/Prompter"
CALLBACK = "org.gnome.keyring.internal.Prompter.Callback"
INTERFACE = """<node><interface name="org.gnome.keyring.internal.Prompter">
<method name="BeginPrompting"><arg type="o" direction="in"/></method>
<method name="PerformPrompt"><arg type="o" direction="in"/><arg type="s" direction="in"/>
  <arg type="a{sv}" direction="in"/><arg type="s" direction="in"/></method>
<method name="StopPrompting"><arg type="o" direction="in"/></method>
</interface></node>"""

# The secret exchange opens with a Diffie-Hellman public key in the 1536-bit IKE group
# (RFC 3526); declining sends no secret, so the key is never used beyond that.
MODP_1536 = int(
    "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A0879"
    "8E3404DDEF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B"
    "0BFF5CB6F406B7EDEE386BFB5A899FA5AE9F24117C4B1FE649286651ECE45B3DC2007CB8A163BF0598DA4836"
    "1C55D39A69163FA8FD24CF5F83655D23DCA3AD961C62F356208552BB9ED529077096966D670C354E4ABC9804"
    "F1746C08CA237327FFFFFFFFFFFFFFFF", 16)
PUBLIC = pow(2, int.from_bytes(os.urandom(32), "big"), MODP_1536)
EXCHANGE = "[sx-aes-1]\npublic=%s\n" % base64.b64encode(PUBLIC.to_bytes(192, "big")).decode()


def main():
    mode, ready_file = sys.argv[1], sys.argv[2]

    def note(text):
        with open(ready_file, "a") as f:
            f.write(text + "\n")

    def callback(conn, sender, path, method, args):
        conn.call(sender, path, CALLBACK, method, args, None, Gio.DBusCallFlags.NONE, -1,
                  None, None, None)

    def on_call(conn, sender, path, interface, method, params, invocation):
        invocation.return_value(None)
        prompt = params[0]
        if method == "BeginPrompting":
            callback(conn, sender, prompt, "PromptReady", GLib.Variant("(sa{sv}s)", ("", {}, EXCHANGE)))
        elif method == "PerformPrompt":
            note("prompt %s: %s" % (params[1], params[2].get("message", "")))
            if mode == "decline":
                callback(conn, sender, prompt, "PromptReady",
                         GLib.Variant("(sa{sv}s)", ("no", {}, EXCHANGE)))
        elif method == "StopPrompting":
            note("stopped")
            callback(conn, sender, prompt, "PromptDone", None)

    def on_bus(conn, name):
        node = Gio.DBusNodeInfo.new_for_xml(INTERFACE)
        conn.register_object(OBJECT_PATH, node.interfaces[0], on_call, None, None)

    Gio.bus_own_name(Gio.BusType.SESSION, BUS_NAME, Gio.BusNameOwnerFlags.NONE, on_bus,
                     lambda conn, name: note("ready"), lambda conn, name: sys.exit(1))
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
