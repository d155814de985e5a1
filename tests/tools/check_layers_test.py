#!/usr/bin/env python3
"""The layers checker on small trees of its own: each case one source file
with one include beside a copy of the top README, and what the checker says;
then circles of modules, inside one folder and through several."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
CHECKER = os.path.join(ROOT, "tools", "check_layers.py")

# file, included header, the line the checker prints (None: it passes).
CASES = [
    ("library/scan.cpp", "ui/widgets.h", None),
    ("library/scan.cpp", "library/song_store.h", None),
    ("library/search.cpp", "frontend/browser.h", "library/search.cpp:3: library -> frontend is not allowed"),
    ("ui/widgets.cpp", "frontend/menu.h", "ui/widgets.cpp:3: ui -> frontend is not allowed"),
    ("frontend/menu.cpp", "ui/keys.h", None),
    ("config/settings.cpp", "remote/receiver.h", "config/settings.cpp:3: config -> remote is not allowed"),
    ("display/lcd.cpp", "remote/receiver.h", "display/lcd.cpp:3: display -> remote is not allowed"),
    ("display/lcd.cpp", "config/ini.h", None),
    ("display/lcd.cpp", "devices/setup/machine_setup.h", None),
    ("platform/dos/dos_files.cpp", "devices/displays/hd44780.h",
     "platform/dos/dos_files.cpp:3: platform/dos -> devices/displays is not allowed"),
    ("platform/dos/dos_files.cpp", "platform/bios/console.h", None),
    ("platform/machine/machine.cpp", "platform/bios/keyboard.h",
     "platform/machine/machine.cpp:3: platform/machine -> platform/bios is not allowed"),
    ("platform/host/host_linux.cpp", "platform/machine/machine.h",
     "platform/host/host_linux.cpp:3: platform/host -> platform/machine is not allowed"),
    ("devices/board/uart.cpp", "platform/dos/dos.h", None),
    ("devices/setup/machine_setup.cpp", "config/ini.h",
     "devices/setup/machine_setup.cpp:3: devices/setup -> config is not allowed"),
    ("devices/board/parallel_port.cpp", "config/ini.h",
     "devices/board/parallel_port.cpp:3: devices/board -> config is not allowed"),
    ("devices/board/parallel_port.cpp", "devices/displays/hd44780.h",
     "devices/board/parallel_port.cpp:3: devices/board -> devices/displays is not allowed"),
    ("devices/displays/vfd.cpp", "devices/board/uart.h", None),
    ("devices/displays/vfd.cpp", "devices/serial/irman.h",
     "devices/displays/vfd.cpp:3: devices/displays -> devices/serial is not allowed"),
    ("tsr/velktsr_main.cpp", "display/lcd.h", None),
    ("tests/library/scan_test.cpp", "tests/support/sim_pc.h", None),
    ("tests/tsr/lifecycle_test.cpp", "tests/tsr/tsr_fixture.h", None),
    ("tests/library/scan_test.cpp", "tests/tsr/tsr_fixture.h",
     "tests/library/scan_test.cpp:3: tests/library -> tests/tsr is not allowed"),
    ("tests/library/scan_test.cpp", "devices/displays/hd44780.h", None),
    ("tests/library/scan_test.cpp", "frontend/menu.h",
     "tests/library/scan_test.cpp:3: tests/library -> frontend is not allowed"),
    ("tests/ui/keys_test.cpp", "frontend/menu.h", "tests/ui/keys_test.cpp:3: tests/ui -> frontend is not allowed"),
    ("tests/platform/dos_test.cpp", "devices/board/uart.h", None),
    ("tests/platform/dos_test.cpp", "config/ini.h",
     "tests/platform/dos_test.cpp:3: tests/platform -> config is not allowed"),
    ("tests/support/front_end_start.h", "frontend/startup.h", None),
    ("bench/search_bench.cpp", "frontend/playlist.h", None),
    ("library/scan.cpp", "tests/support/sim_pc.h",
     "library/scan.cpp:3: library -> tests/support is not allowed"),
    ("gadgets/thing.cpp", "platform/machine/clock.h",
     "gadgets/thing.cpp:1: folder gadgets is not in the layers of README.md"),
    ("platform/stray.cpp", "platform/host/host.h",
     "platform/stray.cpp:1: folder platform is not in the layers of README.md"),
]


def run_checker(root):
    return subprocess.run([sys.executable, CHECKER, root], capture_output=True, text=True)


class CheckLayersTest(unittest.TestCase):
    def setUp(self):
        self.tree = tempfile.mkdtemp(prefix="velk-layers-")
        shutil.copy(os.path.join(ROOT, "README.md"), self.tree)

    def fresh(self):
        self.tearDown()
        self.setUp()

    def tearDown(self):
        shutil.rmtree(self.tree, ignore_errors=True)

    def write(self, relative, text):
        path = os.path.join(self.tree, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)

    def test_each_include_against_the_order(self):
        for file, included, message in CASES:
            with self.subTest(file=file, include=included):
                self.fresh()
                self.write(file, f'// {file}\n#include <string>\n#include "{included}"\n')
                result = run_checker(self.tree)
                if message is None:
                    self.assertEqual(result.returncode, 0, result.stdout)
                    self.assertEqual(result.stdout, "")
                else:
                    self.assertEqual(result.returncode, 1, result.stdout)
                    self.assertEqual(result.stdout.splitlines(), [message])

    def test_every_wrong_include_is_named_with_its_line(self):
        self.write("library/a.cpp", '#include "library/b.h"\n#include "frontend/menu.h"\n'
                                    '\n  #  include "frontend/browser.h"\n')
        result = run_checker(self.tree)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout.splitlines(), [
            "library/a.cpp:2: library -> frontend is not allowed",
            "library/a.cpp:4: library -> frontend is not allowed",
        ])

    def write_tree(self, files):
        for relative, includes in files.items():
            self.write(relative, "".join(f'#include "{i}"\n' for i in includes))

    def test_two_modules_of_one_folder_in_a_circle_are_refused(self):
        # library/a uses library/b through its source, b uses a through its header.
        self.write_tree({
            "library/a.h": [],
            "library/a.cpp": ["library/a.h", "library/b.h"],
            "library/b.h": ["library/a.h"],
            "library/b.cpp": ["library/b.h"],
        })
        result = run_checker(self.tree)
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertEqual(result.stdout.splitlines(), [
            "circle: library/a -> library/b -> library/a",
            "  library/a.cpp:2: includes library/b.h",
            "  library/b.h:1: includes library/a.h",
        ])

    def test_a_header_and_its_source_are_one_module(self):
        self.write_tree({
            "library/a.h": ["library/b.h"],
            "library/a.cpp": ["library/a.h"],
            "library/b.h": [],
            "library/b.cpp": ["library/b.h"],
        })
        result = run_checker(self.tree)
        self.assertEqual((result.returncode, result.stdout), (0, ""))

    def test_a_circle_through_three_modules_is_shown_once_along_its_includes(self):
        self.write_tree({
            "platform/dos/c.cpp": ["platform/dos/a.h"],
            "platform/dos/a.cpp": ["platform/dos/b.h"],
            "platform/dos/b.cpp": ["platform/dos/c.h"],
            "platform/dos/d.cpp": ["platform/dos/a.h"],
        })
        result = run_checker(self.tree)
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertEqual(result.stdout.splitlines(), [
            "circle: platform/dos/a -> platform/dos/b -> platform/dos/c -> platform/dos/a",
            "  platform/dos/a.cpp:1: includes platform/dos/b.h",
            "  platform/dos/b.cpp:1: includes platform/dos/c.h",
            "  platform/dos/c.cpp:1: includes platform/dos/a.h",
        ])

    def test_an_include_beside_the_file_counts_too(self):
        self.write_tree({
            "tools/velkcheck/x.cpp": ["y.h"],
            "tools/velkcheck/y.h": ["tools/velkcheck/x.h"],
        })
        result = run_checker(self.tree)
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertEqual(result.stdout.splitlines()[0], "circle: tools/velkcheck/x -> tools/velkcheck/y -> tools/velkcheck/x")

    def test_build_folders_are_not_read(self):
        self.write("build/x/a.cpp", '#include "frontend/menu.h"\n')
        self.write("build-asan/x/a.cpp", '#include "frontend/menu.h"\n')
        self.assertEqual(run_checker(self.tree).returncode, 0)

    def test_a_readme_without_the_diagram_fails(self):
        with open(os.path.join(self.tree, "README.md"), "w") as f:
            f.write("# Project\n\nNo layers here.\n")
        result = run_checker(self.tree)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("no diagram", result.stderr)


if __name__ == "__main__":
    unittest.main()
