#!/usr/bin/env python3
"""The installed demo material: remade from its scripts it equals the files
in examples/ (no one edited a generated file by hand, and the writers still
write the same bytes), and every file loads in tessera-cli without a warning.

    examples_check.py TESSERA_CLI MAKE_EXAMPLES EXAMPLES_DIR"""
import filecmp
import os
import subprocess
import sys
import tempfile

MADE = ['CAT1.SNG', 'CAT2.SNG', 'CAT3.SNG', 'CARACAS.SNG', 'RONDO.SNG', 'FUNKY.SNG',
        'THERE.SNG', 'BUMBLEBE.MID', 'MELODIA.MID', 'GM.PLS', 'GMDRUMS.PLS', 'GM.DRM']


def main():
    cli, maker, examples = sys.argv[1:4]
    failures = []
    with tempfile.TemporaryDirectory() as out:
        subprocess.run([sys.executable, os.path.join(examples, 'make_examples.py'), out, cli, maker],
                       check=True)
        made = sorted(os.listdir(out))
        if made != sorted(MADE):
            failures.append(f'the scripts made {made}')
        for name in MADE:
            if not filecmp.cmp(os.path.join(out, name), os.path.join(examples, name), shallow=False):
                failures.append(f'{name} differs from what the scripts make')
    for name in MADE:
        result = subprocess.run([cli, 'info', os.path.join(examples, name)], capture_output=True,
                                text=True)
        if result.returncode != 0 or result.stderr.strip() or 'Warnings: 0' not in result.stdout:
            failures.append(f'{name}: exit {result.returncode}, {result.stderr.strip()!r}')
    for name in ['CAT1.SNG', 'BUMBLEBE.MID', 'MELODIA.MID']:
        info = subprocess.run([cli, 'info', os.path.join(examples, name)], capture_output=True,
                              text=True).stdout
        if 'Tracks: 0' in info or 'Tracks:' not in info:
            failures.append(f'{name} holds no tracks')
    for failure in failures:
        print('FAIL:', failure)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
