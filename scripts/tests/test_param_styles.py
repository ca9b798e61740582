#!/usr/bin/env python3
"""The parameter style scan on small repositories: a file whose parameters mix the capital-first
and the small-letter style is named, one style passes, and what only looks like a parameter in
a call, a literal or a macro is not counted."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'param_styles.py')


def scan(text):
    with tempfile.TemporaryDirectory() as root:
        with open(os.path.join(root, 'a.cpp'), 'w') as f:
            f.write(text)
        subprocess.run(['git', 'init', '-q', root], check=True)
        subprocess.run(['git', '-C', root, 'add', 'a.cpp'], check=True)
        done = subprocess.run([sys.executable, SCRIPT, '--root', root], capture_output=True, text=True)
        return done.returncode, done.stdout


class ParamStyles(unittest.TestCase):
    def test_files(self):
        cases = [
            # name, text, mixed, names the report gives
            ('small letters alone', 'void Open(const QString &name, int mode);\nvoid Close(bool now) {}\n', False, []),
            ('capitals alone', 'TForm::TForm(TComponent *AOwner) : TCustomForm(AOwner) {}\nvoid Show(bool Modal);\n',
             False, []),
            ('both', 'void Open(const QString &name, int Mode);\nvoid Close(bool now);\nvoid Go(int speed);\n',
             True, ['Mode:1']),
            ('a header declaration without names', 'TClass ActualClass(const TComponent *, TClass);\n'
             'void Open(const QString &name);\n', False, []),
            ('calls and expressions', 'void Run(int count)\n{\n    Take(&Ok, *It, sizeof Frame, new TCounter);\n'
             '    Call(a * Rows, FData.CmdCode, {First, Last});\n    TCallDepth depth(*this);\n}\n', False, []),
            ('literals and macros', '#define VEL_CLASS(Class) \\\n    void Build(Class *Item)\n'
             'void Strip(const QString &text) { text.replace(QStringLiteral("\\x01"), u\'\\x01\'); }\n', False, []),
            ('the COM layer\'s names', 'HRESULT Stat(STATSTG *pstatstg, DWORD grfStatFlag);\n'
             'HRESULT Read(void *pv, ULONG cb, ULONG *pcbRead);\nvoid Own(int Count);\n', False, []),
        ]
        for name, text, mixed, names in cases:
            with self.subTest(name):
                code, out = scan(text)
                self.assertEqual(code == 1, mixed, out)
                for n in names:
                    self.assertIn(n, out)


if __name__ == '__main__':
    unittest.main()
