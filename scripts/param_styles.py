#!/usr/bin/env python3
"""Lists the C++ files whose function parameters follow more than one naming style.

A file names its parameters one way: either starting with a capital (`AOwner`, `Name`:
the class library's style, kept where a file mirrors it) or with a small letter
(`owner`, `itemName`). The scan is textual: a parameter is a "type name" pair inside
the parentheses of a declaration or definition. A call's arguments have no type and
are not counted; a few casts or expressions may still be, so read each hit.

Usage: param_styles.py [--all] [--root DIR] [paths...]   (default: the tracked .h/.cpp files)
Exit status 1 when a file is mixed, so a test can hold the rule.
"""
import os
import re
import subprocess
import sys

SIGNATURE = re.compile(r"\b([A-Za-z_]\w*)\s*\(([^()]*)\)\s*(?:const\s*)?(?:noexcept\s*)?(?:override\s*)?(?:final\s*)?(?:=\s*0\s*)?(?:->[^{;]*)?[{;:]")
KEYWORDS = {"if", "for", "while", "switch", "return", "catch", "sizeof", "decltype", "alignof",
            "static_assert", "Q_ASSERT", "defined", "emit", "new", "delete", "throw", "case",
            "main"}
IDENT = re.compile(r"[A-Za-z_]\w*$")
OPERATOR_WORDS = {"sizeof", "new", "delete", "return", "throw", "co_await", "co_return", "typeid"}
TYPE_WORDS = {"const", "volatile", "unsigned", "signed", "struct", "class", "enum", "typename"}
# Names that say nothing of a style: one letter, or the COM layer's Hungarian names that
# mirror the interfaces they implement.
COM_PREFIX = re.compile(r"^(p|pp|psz|pwcs|pv|pb|pcb|cb|dw|grf|riid|rclsid|lpsz|ppv|ppenum|pstatstg|pstat|plib|lib|lcid|cch|dispid)([A-Z]\w*)?$")


def split_params(text):
    depth = 0
    part = []
    for ch in text:
        if ch in "<[{":
            depth += 1
        elif ch in ">]}":
            depth -= 1
        if ch == "," and depth == 0:
            yield "".join(part)
            part = []
        else:
            part.append(ch)
    if part:
        yield "".join(part)


def param_name(param):
    param = param.split("=", 1)[0].strip()
    param = re.sub(r"\[[^\]]*\]$", "", param).strip()
    if not param or param == "void" or re.search(r'[.(|+/%!?"~^-]', param):
        return None
    # `a * b` is a product, `T *p` a parameter: pointers and references sit on the name.
    if re.search(r"[*&]\s+[A-Za-z_]\w*$", param):
        return None
    if re.search(r"[{}\[\]]", param):
        return None  # a brace list or a capture
    words = re.findall(r"(?<![\w])[A-Za-z_]\w*|::|[*&<>]", param)
    if len(words) < 2:
        return None  # a call's argument, or a type without a name
    name = words[-1]
    if not IDENT.match(name) or name in TYPE_WORDS or name == "this":
        return None
    before = [w for w in words[:-1] if w not in TYPE_WORDS]
    # A parameter has a type before its name; `&ok`, `*it`, `sizeof x` and `new T` in a call
    # have none.
    if not before or before[-1] == "::" or before[0] in OPERATOR_WORDS:
        return None
    if not any(IDENT.match(w) for w in before):
        return None
    return name


def style(name):
    if len(name) == 1 or COM_PREFIX.match(name) or name.startswith("_"):
        return None
    return "upper" if name[0].isupper() else "lower"


def scan(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
    except OSError:
        return {}
    text = re.sub(r"//[^\n]*", "", text)
    text = re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    text = re.sub(r'"(?:\\.|[^"\\\n])*"', '""', text)
    text = re.sub(r"'(?:\\.|[^'\\\n])+'", "''", text)
    # Macros: their parameters name what they stand for (a class, a member).
    text = re.sub(r"^[ \t]*#(?:[^\n]*\\\n)*[^\n]*", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.M)
    found = {"upper": [], "lower": []}
    for m in SIGNATURE.finditer(text):
        if m.group(1) in KEYWORDS or re.fullmatch(r"[A-Z0-9_]+", m.group(1)):
            continue
        line = text.count("\n", 0, m.start()) + 1
        for p in split_params(m.group(2)):
            name = param_name(p)
            kind = name and style(name)
            if kind:
                found[kind].append((line, name))
    return found


def main(argv):
    show_all = "--all" in argv
    root = "."
    if "--root" in argv:
        at = argv.index("--root")
        root = argv[at + 1]
        argv = argv[:at] + argv[at + 2:]
    paths = [a for a in argv if not a.startswith("--")]
    files = subprocess.run(["git", "-C", root, "ls-files", "--", *(paths or ["."])], capture_output=True,
                           text=True, check=True).stdout.split()
    files = [f for f in files if f.endswith((".h", ".cpp")) and "/3rdparty/" not in f]
    mixed = 0
    for f in files:
        found = scan(os.path.join(root, f))
        if not found or not found["upper"] or not found["lower"]:
            continue
        mixed += 1
        minority = min(found.values(), key=len)
        kind = "upper" if minority is found["upper"] else "lower"
        names = ", ".join(f"{n}:{l}" for l, n in minority[:12])
        more = "" if len(minority) <= 12 else f" (+{len(minority) - 12})"
        print(f"{f}: {len(found['upper'])} upper, {len(found['lower'])} lower; {kind}: {names}{more}")
        if show_all:
            for l, n in sorted(found["upper"] + found["lower"]):
                print(f"    {l}: {n}")
    print(f"{mixed} of {len(files)} files mix their parameter styles", file=sys.stderr)
    return 1 if mixed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
