#!/usr/bin/env python3
"""The test runner's second try on a small ctest tree: only a failed test labelled "timing" is
run again and named in the output; any other failure fails the run without a repeat."""
import os
import shutil
import subprocess
import tempfile
import unittest

RUNNER = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'run-tests.sh')

# Each test counts its runs in a file of its own, prints its SAY text while failing, and fails
# while the count is at most its FAILS number: FAILS=1 passes on the second try, FAILS=2 never
# within two.
CMAKE = '''cmake_minimum_required(VERSION 3.20)
project(fake NONE)
enable_testing()
function(counted name fails labels)
  add_test(NAME "${name}" COMMAND sh -c "n=$(cat \\"$0\\" 2>/dev/null || echo 0); n=$((n + 1)); echo $n > \\"$0\\"; [ $n -gt $1 ] || { printf \\"$2\\"; false; }"
           "${CMAKE_BINARY_DIR}/${fails}-$<MAKE_C_IDENTIFIER:${name}>.runs" ${fails} "${ARGN}")
  set_tests_properties("${name}" PROPERTIES LABELS "${labels}")
endfunction()
'''


# What a sanitizer build's test prints (gtest's summary, then the leak checker's lines).
CHECKER_CRASHED = ('[  PASSED  ] 1 test.\\\\nTracer caught signal 11: addr=0x2068\\\\n'
                   '==1==LeakSanitizer has encountered a fatal error.\\\\n')
LEAK_FOUND = '[  PASSED  ] 1 test.\\\\n==1==ERROR: LeakSanitizer: detected memory leaks\\\\n'
FAILED_THEN_CRASHED = '[  FAILED  ] 1 test.\\\\n==1==LeakSanitizer has encountered a fatal error.\\\\n'


class RunTests(unittest.TestCase):
    def run_tree(self, tests):
        """tests: (name, fails, timing[, say]); returns exit code, output and each test's run count."""
        with tempfile.TemporaryDirectory() as root:
            src, tree = os.path.join(root, 'src'), os.path.join(root, 'tree')
            os.makedirs(src)
            body = CMAKE + ''.join(f'counted("{n}" {f} "fake{";timing" if t else ""}" "{say[0] if say else ""}")\n'
                                   for n, f, t, *say in tests)
            with open(os.path.join(src, 'CMakeLists.txt'), 'w') as f:
                f.write(body)
            subprocess.run(['cmake', '-S', src, '-B', tree], check=True, capture_output=True)
            done = subprocess.run(['bash', RUNNER, tree, 'fake'], capture_output=True, text=True)
            runs = {}
            for n, f, *_ in tests:
                ident = ''.join(c if c.isalnum() else '_' for c in n)
                path = os.path.join(tree, f'{f}-{ident}.runs')
                runs[n] = 0
                if os.path.exists(path):
                    with open(path) as f:
                        runs[n] = int(f.read())
            return done.returncode, done.stdout + done.stderr, runs

    def test_repeats(self):
        flaky = 'Debugger/Link.Steps/0 (x+y)'  # regular-expression characters in the name
        cases = [
            # name, tests, passes, runs of each test, texts the output holds
            ('all pass', [('steady', 0, False), (flaky, 0, True)], True, {'steady': 1, flaky: 1}, []),
            ('a timing test passes on its second try and is named',
             [('steady', 0, False), (flaky, 1, True)], True, {'steady': 1, flaky: 2}, ['REPEATED ' + flaky]),
            ('a timing test that fails twice fails the run',
             [('steady', 0, False), (flaky, 2, True)], False, {'steady': 1, flaky: 2}, ['failed twice', flaky]),
            ('any other failure is not repeated',
             [('plain', 1, False), (flaky, 1, True)], False, {'plain': 1, flaky: 1},
             ['not labelled timing-sensitive', 'plain']),
            ('a passed test whose leak checker crashed is repeated and named',
             [('checked', 1, False, CHECKER_CRASHED)], True, {'checked': 2},
             ['REPEATED checked (the leak checker crashed after the test passed)']),
            ('a leak the checker reports is not repeated',
             [('leaky', 1, False, LEAK_FOUND)], False, {'leaky': 1}, ['not labelled timing-sensitive', 'leaky']),
            ('a failed test whose leak checker then crashed is not repeated',
             [('broken', 1, False, FAILED_THEN_CRASHED)], False, {'broken': 1}, ['not labelled timing-sensitive']),
        ]
        for name, tests, passes, runs, texts in cases:
            with self.subTest(name):
                code, out, got = self.run_tree(tests)
                self.assertEqual(code == 0, passes, out)
                self.assertEqual(got, runs, out)
                for text in texts:
                    self.assertIn(text, out)
                if not any(t[1] for t in tests):
                    self.assertNotIn('REPEATED', out)


if __name__ == '__main__':
    if shutil.which('ctest') is None:
        raise SystemExit('ctest is needed')
    unittest.main()
