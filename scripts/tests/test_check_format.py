#!/usr/bin/env python3
"""The format check on small repositories: only the lines a commit changes are held to the
layout, a bad one fails naming the file with a diff, a base can be given, and a repository of
one commit or a shallow clone does not break it."""
import os
import shutil
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, '..', 'check-format.sh')
STYLE = os.path.join(HERE, '..', '..', '.clang-format')

GOOD = 'int Add(int a, int b)\n{\n    return a + b;\n}\n'
TWO = 'int Two()\n{\n    return 2;\n}\n'
# Laid out by hand, not as the style says: the check must leave it alone until it is edited.
OLD_BAD = 'int   Old( int a ){ return a; }\n'


def git(repo, *args):
    return subprocess.run(['git', '-C', repo, *args], check=True, capture_output=True, text=True).stdout


class CheckFormat(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.repo = os.path.join(self.dir, 'repo')
        os.makedirs(os.path.join(self.repo, 'scripts'))
        shutil.copy(SCRIPT, os.path.join(self.repo, 'scripts', 'check-format.sh'))
        shutil.copy(STYLE, os.path.join(self.repo, '.clang-format'))
        git(self.repo, 'init', '-q')
        git(self.repo, 'config', 'user.email', 't@example.org')
        git(self.repo, 'config', 'user.name', 't')
        self.write('a.cpp', OLD_BAD + GOOD)
        self.commit('first')

    def tearDown(self):
        shutil.rmtree(self.dir)

    def write(self, name, text):
        with open(os.path.join(self.repo, name), 'w') as f:
            f.write(text)

    def commit(self, message):
        git(self.repo, 'add', '-A')
        git(self.repo, 'commit', '-q', '-m', message)

    def check(self, repo=None, base=None):
        env = dict(os.environ)
        env.pop('VELMORA_FORMAT_BASE', None)
        if base:
            env['VELMORA_FORMAT_BASE'] = base
        repo = repo or self.repo
        done = subprocess.run(['bash', os.path.join(repo, 'scripts', 'check-format.sh')], cwd=repo, env=env,
                              capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr

    def test_changed_lines(self):
        cases = [
            # name, files of the second commit, fails, texts the output holds
            ('a well laid-out change passes beside old hand layout',
             {'a.cpp': OLD_BAD + GOOD + TWO}, False, []),
            ('a badly laid-out new line fails with the file and its diff',
             {'a.cpp': OLD_BAD + GOOD + 'int  Two( ){return 2;}\n'}, True,
             ['a.cpp', '-int  Two( ){return 2;}', '+int Two()']),
            ('a new header is checked too', {'b.h': 'struct S{int x;};\n'}, True, ['b.h', '+struct S {']),
            ('other files are not', {'notes.txt': 'int  x( ){ }\n'}, False, []),
        ]
        first = git(self.repo, 'rev-parse', 'HEAD').strip()
        for name, files, fails, texts in cases:
            with self.subTest(name):
                git(self.repo, 'reset', '-q', '--hard', first)
                git(self.repo, 'clean', '-qfd')
                for path, text in files.items():
                    self.write(path, text)
                self.commit(name)
                code, out = self.check()
                self.assertEqual(code != 0, fails, out)
                for text in texts:
                    self.assertIn(text, out)

    def test_base_from_the_environment(self):
        self.write('a.cpp', OLD_BAD + GOOD + 'int  Two( ){return 2;}\n')
        self.commit('bad')
        self.write('c.cpp', GOOD)
        self.commit('good on top')
        code, out = self.check()
        self.assertEqual(code, 0, out)  # the last commit alone is well laid out
        base = git(self.repo, 'rev-list', '--max-parents=0', 'HEAD').strip()
        code, out = self.check(base=base)
        self.assertNotEqual(code, 0, out)
        self.assertIn('a.cpp', out)
        code, out = self.check(base='no-such-commit')
        self.assertNotEqual(code, 0, out)
        self.assertIn('no-such-commit', out)

    def test_single_commit_and_shallow_clone(self):
        code, out = self.check()
        self.assertEqual(code, 0, out)
        self.assertIn('no parent', out)
        self.write('a.cpp', OLD_BAD + GOOD + TWO)
        self.commit('second')
        clone = os.path.join(self.dir, 'clone')
        subprocess.run(['git', 'clone', '-q', '--depth', '1', 'file://' + self.repo, clone], check=True)
        code, out = self.check(repo=clone)
        self.assertEqual(code, 0, out)
        self.assertIn('no parent', out)

    def test_fix_lays_out_the_changed_lines_only(self):
        self.write('a.cpp', OLD_BAD + GOOD + 'int  Two( ){return 2;}\n')
        self.commit('bad')
        subprocess.run(['bash', os.path.join(self.repo, 'scripts', 'check-format.sh'), '--fix'], cwd=self.repo,
                       check=True, capture_output=True)
        with open(os.path.join(self.repo, 'a.cpp')) as f:
            self.assertEqual(f.read(), OLD_BAD + GOOD + TWO)
        self.assertEqual(self.check()[0], 0)


if __name__ == '__main__':
    unittest.main()
