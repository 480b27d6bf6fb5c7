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

# Made by make_layouts.py (it needs a display); checked, not remade.
LAYOUTS = {'640X480.WND': (640, 480), '800X600.WND': (800, 600), '1024X768.WND': (1024, 768),
           '12801024.WND': (1280, 1024)}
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
    for name in MADE + list(LAYOUTS):
        result = subprocess.run([cli, 'info', os.path.join(examples, name)], capture_output=True,
                                text=True)
        if result.returncode != 0 or result.stderr.strip() or 'Warnings: 0' not in result.stdout:
            failures.append(f'{name}: exit {result.returncode}, {result.stderr.strip()!r}')
    # Each layout made for its screen: every open window lies on that screen.
    for name, (width, height) in LAYOUTS.items():
        info = subprocess.run([cli, 'info', os.path.join(examples, name)], capture_output=True,
                              text=True).stdout
        if 'Warnings: 0' not in info:
            failures.append(f'{name} does not load cleanly')
        windows = [l for l in info.splitlines() if ' normal ' in l]
        if not windows:
            failures.append(f'{name} opens no window')
        for line in windows:
            numbers = [int(n) for n in line.split('normal')[1].split()[:4]]
            left, top, w, h = numbers
            if left < 0 or top < 0 or left + w > width or top + h > height:
                failures.append(f'{name}: {line.split("normal")[0].strip()} at {numbers} is off the screen')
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
