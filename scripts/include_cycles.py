#!/usr/bin/env python3
"""Fails when the #include graph between source folders has a cycle.

The graph is checked twice: between top-level folders (engine, project, stdforms), so
that each layer reaches only those below it, and between folders two levels deep
(engine/scripter, project/model, turnstile/link) inside and across them.
Tests, fuzzers, benchmarks and simulators are left out, as they may reach any layer.
Prints each cycle with one include per edge, then exits 1.
    include_cycles.py [source folder]
"""
import os
import re
import sys

LEFT_OUT = {'tests', 'fuzz', 'testing', 'sim', 'package', 'bench'}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def folder(path, depth):
    parts = path.split('/')[:-1]
    if not parts or LEFT_OUT & set(parts):
        return None
    return '/'.join(parts[:depth])


def graph(root, depth):
    edges, where = {}, {}
    for dirpath, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if not d.startswith(('.', 'build'))]
        for name in files:
            if not name.endswith(('.h', '.cpp')):
                continue
            path = os.path.relpath(os.path.join(dirpath, name), root)
            a = folder(path, depth)
            if not a:
                continue
            with open(os.path.join(root, path), errors='ignore') as f:
                text = f.read()
            for inc in INCLUDE.findall(text):
                b = folder(inc, depth)
                if b and b != a and os.path.exists(os.path.join(root, inc)):
                    edges.setdefault(a, set()).add(b)
                    where.setdefault((a, b), f'{path} -> {inc}')
    return edges, where


def cycles(edges):
    index, low, stack, on, found = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on.add(v)
        for w in edges.get(v, ()):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            part = []
            while True:
                w = stack.pop()
                on.discard(w)
                part.append(w)
                if w == v:
                    break
            if len(part) > 1:
                found.append(sorted(part))

    sys.setrecursionlimit(10000)
    for v in list(edges):
        if v not in index:
            visit(v)
    return found


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else '.'
    failed = False
    for depth in (1, 2):
        edges, where = graph(root, depth)
        for part in cycles(edges):
            failed = True
            print('include cycle between', ', '.join(part))
            for a in part:
                for b in sorted(edges.get(a, ())):
                    if b in part:
                        print('   ', where[(a, b)])
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
