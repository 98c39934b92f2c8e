#!/usr/bin/env python3
"""Holds every C++ file to the include-layer table: a folder's files include
only headers of the folders its row names (and their own). A file under a
tests/ folder may also include the shared test code. The front end's imports
run downward through its tiers likewise. Exits 1 on a violation.

  tools/check_layers.py [ROOT]
"""
import pathlib
import re
import sys

# Folder -> the folders whose headers it may include besides its own; the
# longest matching folder decides. Dependencies point one way: downward.
LOWER = {
    "base": [],
    "proto": ["base"],
    "e2ee": ["base", "proto"],
    "apps/desktop/store": ["base", "proto"],
    "apps/desktop/store/keychain": ["base", "proto", "apps/desktop/store"],
    "apps/desktop/net": ["base", "proto"],
}
CORE = ["base", "proto", "e2ee", "apps/desktop/store", "apps/desktop/net"]
SESSION = CORE + ["apps/desktop/client/session"]
DEVICES = SESSION + ["apps/desktop/client/devices"]
CLIENT = "apps/desktop/client/"
FEATURES = {
    # Below messaging: what it builds on (people sends photos through media).
    "media": DEVICES,
    "people": DEVICES + [CLIENT + "media"],
    "messaging": DEVICES + [CLIENT + "people", CLIENT + "media"],
    "presence": DEVICES + [CLIENT + "people", CLIENT + "media"],
    # Above messaging.
    "groups": DEVICES + [CLIENT + f for f in ("people", "media", "messaging")],
    "stories": DEVICES + [CLIENT + f for f in ("people", "media", "messaging")],
    "calls": DEVICES + [CLIENT + f for f in ("people", "messaging")],
    "stickers": DEVICES + [CLIENT + f for f in ("people", "media", "messaging")],
    "plans": DEVICES + [CLIENT + f for f in ("media", "messaging")],
    "media/attachments": DEVICES + [CLIENT + f for f in ("people", "media", "messaging")],
    "edits": DEVICES + [CLIENT + f for f in ("people", "media", "messaging")],
    "scheduled": DEVICES + [CLIENT + f for f in ("people", "messaging")],
    "once": DEVICES + [CLIENT + f for f in ("people", "media", "messaging", "media/attachments")],
    "housekeeping": DEVICES + [CLIENT + f for f in ("people", "media", "messaging", "stories", "scheduled")],
}
# The envelope handler dispatches to every feature.
INCOMING = DEVICES + [CLIENT + f for f in FEATURES]
ALL_CLIENT = INCOMING + [CLIENT + "incoming", CLIENT + "account"]

TABLE = dict(LOWER)
TABLE[CLIENT + "session"] = CORE
TABLE[CLIENT + "devices"] = SESSION
for feature, allowed in FEATURES.items():
    TABLE[CLIENT + feature] = allowed
TABLE[CLIENT + "incoming"] = INCOMING
TABLE[CLIENT + "account"] = ALL_CLIENT
TABLE["apps/desktop/accounts"] = ALL_CLIENT
TABLE["apps/desktop/park"] = ALL_CLIENT + ["apps/desktop/accounts"]
TABLE["apps/desktop/update"] = ALL_CLIENT + ["apps/desktop/accounts"]
TABLE["apps/desktop/migrate"] = CORE
TABLE["apps/desktop/main"] = ALL_CLIENT + [
    "apps/desktop/accounts", "apps/desktop/park", "apps/desktop/update", "apps/desktop/migrate"]
TABLE["apps/desktop/main/qt"] = TABLE["apps/desktop/main"] + ["apps/desktop/main", "apps/desktop/store/keychain"]
TABLE["tests/server"] = ["base", "proto"]
TABLE["tests/http"] = ["base", "proto", "tests/server"]
TABLE["tests/support"] = ALL_CLIENT + ["tests/server"]
TABLE["tests/process"] = ["base", "proto"]
# Hosts killed and started again on their profiles, against an in-process test server.
TABLE["tests/restart"] = ["base", "proto", "tests/process", "tests/server"]
TABLE["tests/headless"] = TABLE["apps/desktop/main"] + ["apps/desktop/main"]
# The shell's tests share the test host's recording shell.
for shell_tests in ("apps/desktop/main/tests", "apps/desktop/main/bridge/tests"):
    TABLE[shell_tests] = TABLE["tests/headless"] + ["tests/headless", "tests/support", "tests/server", "tests/http"]
TABLE["bench"] = ALL_CLIENT + ["tests/server", "tests/http", "tests/support", "tests/headless", "apps/desktop/accounts",
                                "apps/desktop/main"]
# A benchmark program of its own may drive the program's Qt pieces; no product target includes bench/.
TABLE["bench/qt_channel"] = TABLE["bench"] + ["bench", "apps/desktop/main/qt"]
# A tests/ folder beside a target: the target's row, the shared test code and the test servers.
TEST_EXTRA = ["tests/support", "tests/server", "tests/http", "tests/process"]

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)

# The front end's folders under src/, bottom up: a file imports only from its
# own tier or a lower one. Every folder not named is a screen; a file at the
# top of src/ (the entry points) stands above them all.
WEB_SRC = "apps/desktop/web/src"
WEB_TIERS = [
    {"api", "bridge", "i18n", "text", "store", "ui", "appearance", "pictures"},  # what every screen stands on
    {"rows", "previews"},  # the message rows and their link previews, which screens draw
]
# Upward imports still to be undone: reported, not failed. Remove a line once
# its import is gone; a new upward import fails.
WEB_UPWARD_TO_FIX = set()
IMPORT = re.compile(r"""(?:\bfrom\s*|\bimport\s*\(?\s*)['"](\.{1,2}/[^'"]+)['"]""")


def web_tier(rel):
    """The tier of a file or folder path below WEB_SRC."""
    parts = rel.split("/")
    if len(parts) == 1:
        return len(WEB_TIERS) + 1
    for tier, folders in enumerate(WEB_TIERS):
        if parts[0] in folders:
            return tier
    return len(WEB_TIERS)


def web_violations(root):
    """(file:line: text, known) for every import of a higher tier."""
    src = pathlib.Path(root) / WEB_SRC
    found = []
    if not src.is_dir():
        return found
    for file in sorted(src.rglob("*")):
        if file.suffix not in (".js", ".jsx") or not file.is_file():
            continue
        rel = file.relative_to(src).as_posix()
        text = file.read_text(encoding="utf-8", errors="replace")
        for number, line in enumerate(text.splitlines(), 1):
            for m in IMPORT.finditer(line):
                target = (file.parent / m.group(1)).resolve()
                try:
                    target_rel = target.relative_to(src.resolve()).as_posix()
                except ValueError:
                    continue
                if web_tier(target_rel) <= web_tier(rel):
                    continue
                key = f"{rel} -> {m.group(1)}"
                found.append((f"{WEB_SRC}/{rel}:{number}: imports {m.group(1)} from a higher folder", key in WEB_UPWARD_TO_FIX, key))
    return found


def folder_of(path, folders):
    """The longest folder of `folders` that holds `path`, or None."""
    best = None
    for folder in folders:
        if (path == folder or path.startswith(folder + "/")) and (best is None or len(folder) > len(best)):
            best = folder
    return best


def violations(root):
    root = pathlib.Path(root)
    folders = list(TABLE)
    found = []
    for file in sorted(root.rglob("*")):
        if file.suffix not in (".h", ".cpp") or not file.is_file():
            continue
        rel = file.relative_to(root).as_posix()
        if rel.startswith(("build", ".git")) or "/node_modules/" in rel:
            continue
        own = folder_of(rel, folders)
        if own is None:
            continue
        allowed = set(TABLE[own]) | {own}
        if "/tests/" in rel[len(own):] + "/" and not own.startswith(("tests/", "bench")):
            allowed |= set(TEST_EXTRA)
        text = file.read_text(encoding="utf-8", errors="replace")
        for number, line in enumerate(text.splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            target = folder_of(m.group(1), folders)
            if target is None or target in allowed:
                continue
            found.append(f"{rel}:{number}: {own} may not include {m.group(1)} ({target})")
    return found


def main(argv):
    root = argv[1] if len(argv) > 1 else pathlib.Path(__file__).resolve().parent.parent
    found = violations(root)
    for line in found:
        print(line)
    imports = web_violations(root)
    for line, known, _ in imports:
        print(("still to fix: " if known else "") + line)
    for gone in sorted(WEB_UPWARD_TO_FIX - {key for _, _, key in imports}):
        print(f"fixed, remove from WEB_UPWARD_TO_FIX: {gone}")
    new_imports = [line for line, known, _ in imports if not known]
    if found:
        print(f"{len(found)} include(s) against the layer table (tools/check_layers.py)", file=sys.stderr)
    if new_imports:
        print(f"{len(new_imports)} upward import(s) in the front end (tools/check_layers.py)", file=sys.stderr)
    return 1 if found or new_imports else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
