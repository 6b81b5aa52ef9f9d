#!/usr/bin/env python3
"""The include-graph check: the real tree passes, and each kind of fault in a
small tree of its own is caught."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), '..', '..', 'scripts'))
import check_layers  # noqa: E402

SRC = os.path.join(os.path.dirname(__file__), '..', '..', 'src')


def tree(files):
    """A scratch src/ with the given files, each holding its includes."""
    root = tempfile.mkdtemp()
    for path, targets in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'w') as f:
            f.write(''.join(f'#include "{t}"\n' for t in targets))
    return root


class CheckLayers(unittest.TestCase):
    def test_the_real_tree_keeps_its_layers(self):
        self.assertEqual(check_layers.check(SRC), [])

    def test_faults(self):
        cases = [
            ('a lower layer includes a higher one',
             {'platform/a.h': ['door/session.h'], 'door/session.h': []}, 'a layer above it'),
            ('a sibling layer is not below',
             {'comm/a.h': ['console/b.h'], 'console/b.h': []}, 'a layer above it'),
            ('the echomail library knows no door',
             {'echo/a.h': ['door/session.h'], 'door/session.h': []}, 'a layer above it'),
            ('the door knows no echomail',
             {'door/a.h': ['echo/b.h'], 'echo/b.h': []}, 'a layer above it'),
            ('test code from the product',
             {'door/a.cpp': ['support/door_fixture.h']}, 'not in src/'),
            ('platform rooms in a circle',
             {'platform/pc/a.h': ['platform/host/b.h'], 'platform/host/b.h': ['platform/lines/c.h'],
              'platform/lines/c.h': ['platform/pc/a.h']}, 'circle'),
        ]
        for name, files, expected in cases:
            with self.subTest(name):
                faults = check_layers.check(tree(files))
                self.assertEqual(len(faults), 1, faults)
                self.assertIn(expected, faults[0])

    def test_what_is_allowed(self):
        files = {'wall/a.cpp': ['door/b.h', 'echo/h.h', 'platform/x/c.h'], 'echo/h.h': ['platform/x/c.h'], 'door/b.h': ['config/d.h', 'comm/e.h'],
                 'config/d.h': ['console/f.h'], 'console/f.h': ['platform/x/c.h'], 'comm/e.h': [],
                 'platform/x/c.h': ['platform/y/g.h'], 'platform/y/g.h': [], 'main.cpp': ['wall/a.cpp']}
        self.assertEqual(check_layers.check(tree(files)), [])


if __name__ == '__main__':
    unittest.main()
