#!/usr/bin/env python3
"""The exit-code tables of the README, the man page and the sysop's guide
against the program: every code the door can end with (its own exit
constants and every run-time error it has a text for) is listed exactly
once, and no table lists a code the program never gives. A BBS or a wrapper
script acts on these numbers, so a missing one leaves the sysop guessing."""
import os
import re
import unittest

ROOT = os.path.join(os.path.dirname(__file__), '..', '..')


def read(path):
    with open(os.path.join(ROOT, path), encoding='utf-8') as f:
        return f.read()


def program_codes(src_root):
    """The codes the program can end with: 0, the named exit constants
    (exitUsage, initRefused, echoExitBusy ...) and the run-time errors of
    the table their reports are worded from."""
    codes = {0}
    for folder, _, files in os.walk(src_root):
        for name in files:
            if not name.endswith(('.cpp', '.h')):
                continue
            with open(os.path.join(folder, name), encoding='utf-8') as f:
                text = f.read()
            for constant, value in re.findall(r'constexpr int (\w+) = (\d+);', text):
                if 'exit' in constant.lower() or constant.endswith('Refused'):
                    codes.add(int(value))
    runtime = read('src/platform/host/program_end.cpp')
    codes.update(int(c) for c in re.findall(r'\{(\d+), "[^"]+"\}', runtime))
    return codes


def markdown_table_codes(text, heading):
    """Each row's codes in the table under the heading: the numbers of its
    first column."""
    section = text.split(heading, 1)[1]
    rows = []
    for line in section.split('\n'):
        if line.startswith('|') and not line.startswith('|---') and not line.startswith('| Code'):
            rows.append([int(n) for n in re.findall(r'\d+', line.split('|')[1])])
        elif rows and not line.startswith('|'):
            break
    return rows


def man_page_codes(text):
    """Each entry's codes in the man page's EXIT STATUS: the line after .TP."""
    section = text.split('.SH EXIT STATUS', 1)[1].split('\n.SH ', 1)[0]
    lines = section.split('\n')
    return [[int(n) for n in re.findall(r'\d+', lines[i + 1])] for i, l in enumerate(lines) if l == '.TP']


def listed_once(rows):
    """The codes of the rows and those listed more than once."""
    flat = [c for row in rows for c in row]
    return set(flat), sorted({c for c in flat if flat.count(c) > 1})


class ExitCodeTables(unittest.TestCase):
    def setUp(self):
        self.codes = program_codes(os.path.join(ROOT, 'src'))

    def check(self, rows, where):
        listed, twice = listed_once(rows)
        self.assertEqual(sorted(self.codes - listed), [], where + ': codes the program gives that are not listed')
        self.assertEqual(sorted(listed - self.codes), [], where + ': codes listed that the program never gives')
        self.assertEqual(twice, [], where + ': codes listed more than once')

    def test_the_program_codes_are_found(self):
        # The lookup itself: a change of the sources' shape must not leave
        # an empty set that every table matches.
        self.assertTrue({0, 1, 2, 4, 5, 33, 75, 78, 104, 203} <= self.codes, sorted(self.codes))

    def test_readme(self):
        self.check(markdown_table_codes(read('README.md'), '## Exit codes'), 'README.md')

    def test_man_page(self):
        self.check(man_page_codes(read('docs/scrawlmark.1')), 'docs/scrawlmark.1')

    def test_sysop_guide(self):
        self.check(markdown_table_codes(read('docs/sysop-guide.md'), '## 9. Exit codes'), 'docs/sysop-guide.md')


if __name__ == '__main__':
    unittest.main()
