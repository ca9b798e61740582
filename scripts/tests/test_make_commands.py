#!/usr/bin/env python3
"""The README's two commands share one build tree: `make test` and `make run` configure it
the same way, so that after one of them the other compiles nothing. Both are dry-run for
their configure line, then the two lines are run one after the other on a fresh tree of a
clean clone: the second leaves every compile command as the first made it."""
import hashlib
import os
import shlex
import subprocess
import tempfile
import unittest

SOURCE = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))


def configure_line(target, tree, build):
    """The cmake configure command that `make <target>` runs (dry run: nothing is built)."""
    out = subprocess.run(['make', '-n', '--no-print-directory', target, 'BUILD=' + build],
                         cwd=tree, capture_output=True, text=True, check=True).stdout
    lines = [l for l in out.splitlines() if l.startswith('cmake -S . -B ' + build)]
    assert len(lines) == 1, out
    return lines[0]


def compile_commands(build):
    out = subprocess.run(['ninja', '-C', build, '-t', 'commands'], capture_output=True, text=True, check=True).stdout
    return hashlib.sha256(out.encode()).hexdigest()


class OneConfiguration(unittest.TestCase):
    def test_run_after_test_builds_nothing_new(self):
        with tempfile.TemporaryDirectory() as tmp:
            tree = os.path.join(tmp, 'clone')
            subprocess.run(['git', 'clone', '--quiet', SOURCE, tree], check=True)
            build = os.path.join(tmp, 'build')
            test_line = configure_line('test', tree, build)
            run_line = configure_line('run', tree, build)
            self.assertEqual(test_line, run_line)
            subprocess.run(shlex.split(test_line), cwd=tree, check=True, stdout=subprocess.DEVNULL)
            before = compile_commands(build)
            subprocess.run(shlex.split(run_line), cwd=tree, check=True, stdout=subprocess.DEVNULL)
            self.assertEqual(compile_commands(build), before)


if __name__ == '__main__':
    unittest.main()
