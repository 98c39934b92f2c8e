#!/usr/bin/env python3
"""The scripts under `./dev run`: the private display opens from outside with
the cookie file it prints and refuses a client without it, the command's exit
code passes through and nothing is left in the temporary folder; the test
server's address is printed and the server ends with the command."""
import os
import pathlib
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time
import unittest

TOOLS = pathlib.Path(__file__).resolve().parent.parent
WAIT = 60


def wait_for_file_command(done):
    """A command that runs until `done` exists."""
    return [sys.executable, "-c",
            "import os, sys, time\nwhile not os.path.exists(sys.argv[1]): time.sleep(0.05)", str(done)]


def line_starting(stream, prefix):
    """The rest of the first line of `stream` that starts with `prefix`."""
    deadline = time.monotonic() + WAIT
    seen = []
    while time.monotonic() < deadline:
        line = stream.readline()
        if not line:
            break
        seen.append(line)
        if line.startswith(prefix):
            return line[len(prefix):].strip()
    raise AssertionError(f"no line {prefix!r} in {''.join(seen)!r}")


def x11_accepts(display, cookie):
    """Whether the X server of `display` (":N") accepts a connection set-up
    carrying `cookie` (MIT-MAGIC-COOKIE-1 bytes, or none)."""
    number = display.lstrip(":").split(".")[0]
    name = b"MIT-MAGIC-COOKIE-1" if cookie else b""
    data = cookie or b""

    def pad(b):
        return b + b"\0" * (-len(b) % 4)

    request = struct.pack("<ccHHHHxx", b"l", b"\0", 11, 0, len(name), len(data)) + pad(name) + pad(data)
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
        s.settimeout(WAIT)
        s.connect(f"/tmp/.X11-unix/X{number}")
        s.sendall(request)
        try:
            return s.recv(1) == b"\x01"
        except ConnectionResetError:
            return False


def cookie_of(display, auth_file):
    listed = subprocess.run(["xauth", "-f", auth_file, "list", display], capture_output=True, text=True,
                            check=True).stdout.split()
    return bytes.fromhex(listed[2])


class WithDisplay(unittest.TestCase):
    def setUp(self):
        missing = [t for t in ("xvfb-run", "Xvfb", "xauth", "dbus-run-session", "gnome-keyring-daemon")
                   if not shutil.which(t)]
        if missing:
            self.skipTest(f"not installed: {missing}")
        self.tmp = tempfile.TemporaryDirectory()
        self.env = dict(os.environ, TMPDIR=self.tmp.name)
        self.done = pathlib.Path(tempfile.mkdtemp()) / "done"

    def tearDown(self):
        self.tmp.cleanup()
        shutil.rmtree(self.done.parent, ignore_errors=True)

    def test_the_printed_display_opens_with_its_cookie_and_everything_goes_at_the_end(self):
        run = subprocess.Popen([TOOLS / "with_display.sh", *wait_for_file_command(self.done)], env=self.env,
                               stderr=subprocess.PIPE, text=True)
        try:
            shown = dict(word.split("=", 1) for word in line_starting(run.stderr, "display: ").split())
            self.assertTrue(x11_accepts(shown["DISPLAY"], cookie_of(shown["DISPLAY"], shown["XAUTHORITY"])),
                            "a viewer with the printed cookie file gets in")
            self.assertFalse(x11_accepts(shown["DISPLAY"], None), "a client without the cookie is refused")
        finally:
            self.done.touch()
            run.stderr.close()
            self.assertEqual(run.wait(WAIT), 0)
        self.assertEqual(os.listdir(self.tmp.name), [], "the throw-away home is gone")

    def test_the_commands_exit_code_passes_through(self):
        run = subprocess.run([TOOLS / "with_display.sh", "sh", "-c", "exit 3"], env=self.env,
                             capture_output=True, timeout=WAIT)
        self.assertEqual(run.returncode, 3)
        self.assertEqual(os.listdir(self.tmp.name), [])


class WithTestServer(unittest.TestCase):
    def test_the_printed_address_reaches_the_server_until_the_command_ends(self):
        server = os.environ.get("LUMBRIO_TEST_SERVER")
        if not server:
            self.skipTest("LUMBRIO_TEST_SERVER names the server")
        done = pathlib.Path(tempfile.mkdtemp()) / "done"
        run = subprocess.Popen([TOOLS / "with_test_server.sh", server, *wait_for_file_command(done)],
                               stderr=subprocess.PIPE, text=True)
        try:
            address = line_starting(run.stderr, "server: ")
            self.assertRegex(address, r"^wss://127\.0\.0\.1:\d+/ws#")
            port = int(address.split(":")[2].split("/")[0])
            socket.create_connection(("127.0.0.1", port), timeout=WAIT).close()
        finally:
            done.touch()
            run.stderr.close()
            self.assertEqual(run.wait(WAIT), 0)
            shutil.rmtree(done.parent, ignore_errors=True)
        with self.assertRaises(OSError, msg="the server ended with the command"):
            socket.create_connection(("127.0.0.1", port), timeout=WAIT).close()


if __name__ == "__main__":
    unittest.main()
