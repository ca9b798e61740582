#!/usr/bin/env python3
"""The layer check on small trees: a cycle between top-level folders or between folders
two levels deep fails, a layered tree passes, and tests may reach any layer."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'include_cycles.py')


def run(files):
    with tempfile.TemporaryDirectory() as root:
        for path, includes in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, 'w') as f:
                f.write(''.join(f'#include "{inc}"\n' for inc in includes))
        done = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
        return done.returncode, done.stdout


class IncludeCycles(unittest.TestCase):
    def test_trees(self):
        cases = [
            # name, files, fails, folders named in the report
            ('layered', {
                'low/a/A.h': [],
                'mid/b/B.h': ['low/a/A.h'],
                'top/c/C.cpp': ['mid/b/B.h', 'low/a/A.h'],
            }, False, []),
            # Each second-level folder reaches only another one: only the top level sees the cycle.
            ('top-level cycle through different subfolders', {
                'project/model/Stubs.h': ['stdforms/Forms.h'],
                'stdforms/Forms.h': ['project/forms/Form.h'],
                'project/forms/Form.h': [],
            }, True, ['project', 'stdforms']),
            # Inside one top-level folder: only the second level sees it.
            ('cycle between two subfolders', {
                'engine/x/X.h': ['engine/y/Y.h'],
                'engine/y/Y.h': ['engine/x/X.h'],
            }, True, ['engine/x', 'engine/y']),
            ('files at the top of a folder count as that folder', {
                'turnstile/Driver.h': ['devices/drivers/Panel.h'],
                'devices/drivers/Panel.h': ['turnstile/Driver.h'],
            }, True, ['devices', 'turnstile']),
            ('tests and fuzzers may reach any layer', {
                'low/a/A.h': [],
                'low/a/tests/test_a.cpp': ['top/c/C.h'],
                'low/fuzz/f.cpp': ['top/c/C.h'],
                'top/c/C.h': ['low/a/A.h'],
            }, False, []),
            ('an include of a file that is not there makes no edge', {
                'low/a/A.h': ['top/c/Gone.h'],
                'top/c/C.h': ['low/a/A.h'],
            }, False, []),
        ]
        for name, files, fails, named in cases:
            with self.subTest(name):
                code, out = run(files)
                self.assertEqual(code, 1 if fails else 0, out)
                if fails:
                    self.assertIn('include cycle between ' + ', '.join(named), out)
                    # One include per edge of the cycle, as path -> included path.
                    self.assertGreaterEqual(out.count(' -> '), 2, out)
                else:
                    self.assertEqual(out, '')


if __name__ == '__main__':
    unittest.main()
