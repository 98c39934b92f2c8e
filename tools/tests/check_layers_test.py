#!/usr/bin/env python3
"""The layer check over small planted trees: an upward include fails, the
allowed directions and the tests' extras pass."""
import pathlib
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent))
import check_layers  # noqa: E402


def tree(files):
    root = tempfile.TemporaryDirectory()
    for path, text in files.items():
        p = pathlib.Path(root.name) / path
        p.parent.mkdir(parents=True, exist_ok=True)
        p.write_text(text)
    return root


class CheckLayers(unittest.TestCase):
    CASES = [
        # (proves, file, included, violates)
        ("a lower target may not include a higher one", "base/a.cpp", "proto/json_codec.h", True),
        ("the session may not include the devices", "apps/desktop/client/session/a.cpp",
         "apps/desktop/client/devices/devices.h", True),
        ("the devices may not include the account", "apps/desktop/client/devices/a.h",
         "apps/desktop/client/account/account.h", True),
        ("the store no longer includes e2ee", "apps/desktop/store/a.cpp", "e2ee/account.h", True),
        ("a feature below messaging may not include it", "apps/desktop/client/people/a.cpp",
         "apps/desktop/client/messaging/send.h", True),
        ("a library may not include test code", "apps/desktop/net/a.cpp", "tests/support/temp_dir.h", True),
        ("downward is allowed", "apps/desktop/client/devices/a.cpp", "apps/desktop/client/session/client.h", False),
        ("a target's own headers are allowed", "proto/a.cpp", "proto/json_codec.h", False),
        ("a target's tests may use the shared test code", "apps/desktop/net/tests/a_test.cpp",
         "tests/support/temp_dir.h", False),
        ("third-party and unknown folders are not judged", "base/a.cpp", "sodium.h", False),
        ("only the channel benchmark may drive the Qt pieces", "bench/client/a.cpp",
         "apps/desktop/main/qt/bridge_object.h", True),
        ("the channel benchmark drives the Qt pieces", "bench/qt_channel/a.cpp",
         "apps/desktop/main/qt/bridge_object.h", False),
    ]

    WEB_CASES = [
        # (proves, file, import, violates)
        ("a row may not import a screen", "rows/Row.jsx", "../pane/Pane.jsx", True),
        ("the stores may not import a row", "store/s.js", "../rows/Row.jsx", True),
        ("the shared ui may not import a screen", "ui/Menu.jsx", "../settings/Dialog.jsx", True),
        ("a dynamic import counts too", "ui/lazy.js", "../stories/Story.jsx", True),
        ("nothing in src/ may import an entry point", "store/s.js", "../boot.js", True),
        ("a screen imports rows, stores and ui", "pane/Pane.jsx", "../rows/Row.jsx", False),
        ("a row imports the stores", "rows/Row.jsx", "../store/s.js", False),
        ("screens import one another", "groups/G.jsx", "../contacts/C.jsx", False),
        ("an import inside one folder", "ui/a.js", "./b.js", False),
        ("a package is not judged", "ui/a.js", "preact", False),
    ]

    def test_web_table(self):
        for proves, file, imported, violates in self.WEB_CASES:
            statement = f"const m = import('{imported}');\n" if "lazy" in file else f"import x from '{imported}';\n"
            root = tree({f"{check_layers.WEB_SRC}/{file}": statement})
            with root:
                found = check_layers.web_violations(root.name)
            self.assertEqual(bool(found), violates, proves)
            self.assertFalse(any(known for _, known, _ in found), proves)

    def test_table(self):
        for proves, file, included, violates in self.CASES:
            root = tree({file: f'#include "{included}"\n'})
            with root:
                found = check_layers.violations(root.name)
            self.assertEqual(bool(found), violates, proves)


if __name__ == "__main__":
    unittest.main()
