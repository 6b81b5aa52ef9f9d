#!/usr/bin/env python3
"""Checks the include graph of src/ against the layering.

Every include resolves from src/, so the linker alone cannot stop a lower
layer from including a higher one's header: this check does. A layer may
include itself and the layers below it; the rooms of the platform (its
sub-folders) may include each other only without a circle; nothing in src/
includes test code.

    check_layers.py [SRC_DIR]      exit status 1 and one line per fault
"""
import os
import re
import sys

# Each layer with the layers it may include (itself included).
ALLOWED = {
    'platform': {'platform'},
    'console': {'console', 'platform'},
    'comm': {'comm', 'platform'},
    'config': {'config', 'console', 'platform'},
    'door': {'door', 'config', 'comm', 'console', 'platform'},
    'echo': {'echo', 'platform'},
    'wall': {'wall', 'door', 'config', 'comm', 'console', 'echo', 'platform'},
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SOURCE = ('.cpp', '.h', '.hpp', '.cc')


def includes(src):
    """Yields (file relative to src, included path) for every quoted include."""
    for folder, _, names in os.walk(src):
        for name in sorted(names):
            if not name.endswith(SOURCE):
                continue
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, src)
            with open(path, encoding='utf-8', errors='replace') as f:
                for target in INCLUDE.findall(f.read()):
                    yield rel, target


def room(path):
    """The platform room of a path under platform/, or None at its top."""
    parts = path.split('/')
    return parts[1] if parts[0] == 'platform' and len(parts) > 2 else None


def circle(graph):
    """One circle in a graph of rooms, as a list, or None."""
    state = {}

    def visit(node, trail):
        state[node] = 'open'
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == 'open':
                return trail[trail.index(nxt):] + [nxt] if nxt in trail else [node, nxt]
            if nxt not in state:
                found = visit(nxt, trail + [nxt])
                if found:
                    return found
        state[node] = 'done'
        return None

    for node in sorted(graph):
        if node not in state:
            found = visit(node, [node])
            if found:
                return found
    return None


def check(src):
    faults = []
    rooms = {}
    for rel, target in includes(src):
        layer = rel.split('/')[0]
        if '/' not in rel:
            continue  # main.cpp puts the layers together
        head = target.split('/')[0]
        if not os.path.exists(os.path.join(src, target)):
            faults.append(f'{rel}: includes {target}, which is not in src/ (test code or a stray path)')
            continue
        if layer in ALLOWED and head not in ALLOWED[layer]:
            faults.append(f'{rel}: layer {layer} includes {target} from {head}, a layer above it')
        a, b = room(rel), room(target)
        if a and b and a != b:
            rooms.setdefault(a, set()).add(b)
    found = circle(rooms)
    if found:
        faults.append('platform rooms include each other in a circle: ' + ' -> '.join(found))
    return faults


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', 'src')
    faults = check(src)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
