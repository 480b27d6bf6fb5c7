#!/usr/bin/python3
"""Changing the first tempo in the conductor window, end to end, with the
real tessera2 under Xvfb: a song of eight quarter notes at 120 BPM is
opened, F8 brings up the conductor window, the first tempo point is dragged
up past the graph's top (the drag stops the highest tempo at 250) and the
song is saved with Ctrl+S. The saved song must hold the new tempo from tick
0 (`tessera-cli dump`), and its playback on the virtual clock must space the
notes by the new tempo's beat from the first note on.

    conductor_tempo_check.py TESSERA2 TESSERA_CLI
Skips (77) without Xvfb, xdotool or ImageMagick."""
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

import desktop_session

TICKS_PER_QUARTER = 192
NOTES = 8
SCREEN = (1280, 1024)


def variable_length(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, 0x80 | (value & 0x7F))
        value >>= 7
    return bytes(out)


SECOND_TEMPO_BAR = 150  # 1-based; far enough right to leave the first step long


def write_song(path):
    """Format 1: a tempo track at 120 BPM with 90 BPM from a late bar, and a
    track of eight quarter notes from the start and two in the bar after
    the second tempo."""
    def chunk(tag, body):
        return tag + struct.pack('>I', len(body)) + body
    bar = 4 * TICKS_PER_QUARTER
    late = (SECOND_TEMPO_BAR - 1) * bar
    tempo = (variable_length(0) + b'\xff\x51\x03' + (500000).to_bytes(3, 'big') +
             variable_length(0) + b'\xff\x58\x04\x04\x02\x18\x08' +
             variable_length(late) + b'\xff\x51\x03' + (60_000_000 // 90).to_bytes(3, 'big') +
             variable_length(0) + b'\xff\x2f\x00')
    starts = [i * TICKS_PER_QUARTER for i in range(NOTES)] + [late + bar, late + bar + TICKS_PER_QUARTER]
    notes = b''
    now = 0
    for i, start in enumerate(starts):
        notes += variable_length(start - now) + bytes([0x90, 60 + i, 100])
        notes += variable_length(TICKS_PER_QUARTER // 2) + bytes([0x80, 60 + i, 0])
        now = start + TICKS_PER_QUARTER // 2
    notes += variable_length(0) + b'\xff\x2f\x00'
    data = (chunk(b'MThd', struct.pack('>HHH', 1, 2, TICKS_PER_QUARTER)) +
            chunk(b'MTrk', tempo) + chunk(b'MTrk', notes))
    with open(path, 'wb') as f:
        f.write(data)


def screen_pixels(env, work):
    """The screen as rows of (r, g, b) bytes."""
    raw = os.path.join(work, 'screen.rgb')
    subprocess.run(['import', '-window', 'root', '-depth', '8', f'rgb:{raw}'], env=env, check=True)
    with open(raw, 'rb') as f:
        data = f.read()
    width = SCREEN[0]
    return lambda x, y: data[(y * width + x) * 3:(y * width + x) * 3 + 3]


def find_first_tempo_point(pixel):
    """The centre of the tempo graph's first point, or None. The graph is a
    thick black step line on grey, each step running from a point (a white
    disc) to the next: two black rows with grey above and below. The step
    that starts furthest left starts at the first point."""
    def black(x, y):
        return sum(pixel(x, y)) < 150

    def grey(x, y):
        return all(abs(c - 192) < 12 for c in pixel(x, y))
    first = None
    for y in range(2, SCREEN[1] - 4):
        x = 0
        while x < SCREEN[0] - 1:
            if not (black(x, y) and black(x, y + 1) and grey(x, y - 2) and grey(x, y + 3)):
                x += 1
                continue
            start = x
            while x < SCREEN[0] - 1 and black(x, y) and black(x, y + 1):
                x += 1
            if x - start > 60 and (first is None or start < first[0]):
                first = (start, y)
    if first is None:
        return None
    # The run starts at the disc's black ring, five pixels right of its centre.
    return first[0] - 5, first[1]


def xdotool(env, *arguments):
    subprocess.run(['xdotool'] + [str(a) for a in arguments], env=env, check=True)


def note_on_times(path):
    """(ideal µs, key) of the scheduled note-ons, in order."""
    ons = []
    with open(path) as f:
        for line in f:
            if line.startswith('#'):
                continue
            _send, ideal, _tick, _port, data = line.rstrip('\n').split('\t')
            message = bytes.fromhex(data)
            if len(message) == 3 and message[0] & 0xF0 == 0x90 and message[2] > 0:
                ons.append((int(ideal), message[1]))
    return sorted(ons)


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    program, cli = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    if not desktop_session.have_display_tools() or not shutil.which('import'):
        print('skip: Xvfb, xdotool or ImageMagick missing')
        return 77
    work = tempfile.mkdtemp()
    os.chmod(work, 0o700)
    display = desktop_session.Display(work)
    try:
        song = os.path.join(work, 'TEMPO.MID')
        write_song(song)
        env = display.environment('run')
        app = display.start(program, [song], env, cwd=work)
        window = display.program_window(app, env)
        if not window:
            print('the program showed no window')
            return 1
        time.sleep(1.0)
        xdotool(env, 'windowfocus', '--sync', window)
        xdotool(env, 'key', '--clearmodifiers', 'F8')
        time.sleep(1.5)
        shots = os.environ.get('TESSERA_CHECK_SHOTS')
        if shots:
            subprocess.run(['import', '-window', 'root', os.path.join(shots, 'conductor-open.png')],
                           env=env)
        pixel = screen_pixels(env, work)
        point = find_first_tempo_point(pixel)
        if point is None:
            print('no tempo graph with its one point on the screen')
            return 1
        x, y = point
        # Press on the point, drag it far above the graph, let go.
        xdotool(env, 'mousemove', x, y)
        xdotool(env, 'mousedown', 1)
        for step in range(1, 11):
            xdotool(env, 'mousemove', x, max(1, y - step * 60))
            time.sleep(0.05)
        xdotool(env, 'mouseup', 1)
        time.sleep(0.5)
        if shots:
            subprocess.run(['import', '-window', 'root', os.path.join(shots, 'conductor-dragged.png')],
                           env=env)
        xdotool(env, 'key', '--clearmodifiers', 'ctrl+s')
        saved = os.path.join(work, 'TEMPO.SNG')
        for _ in range(100):
            if os.path.exists(saved) and os.path.getsize(saved) > 0:
                break
            time.sleep(0.1)
        time.sleep(0.5)
        if not os.path.exists(saved):
            print(f'Ctrl+S wrote no {os.path.basename(saved)}: {sorted(os.listdir(work))}')
            return 1
        dump = subprocess.run([cli, 'dump', saved], capture_output=True, text=True, timeout=60)
        if dump.returncode != 0:
            print(f'dump failed: {dump.stderr[:300]}')
            return 1
        stored = json.loads(dump.stdout)
        tempos = stored['conductor']['tempo']
        if not stored['conductorOn'] or not tempos or tempos[0][0] != 0:
            print(f'the saved song has no conductor tempo at tick 0: {dump.stdout[:300]}')
            return 1
        tempo = tempos[0][1]
        # The drag raised 120 until the highest tempo was 250 (a pixel of
        # rounding at the press may leave it one short); the later 90 stays.
        if tempo < 249 or len(tempos) != 2 or tempos[1][1] != 90:
            print(f'the tempo list is {tempos}, not the first raised to the top of the graph')
            return 1
        capture = os.path.join(work, 'capture.tsv')
        play = subprocess.run([cli, 'play', saved, '--backend', 'virtual', '--clock', 'virtual',
                               '--capture', capture], capture_output=True, text=True, timeout=120)
        if play.returncode != 0:
            print(f'play failed: {play.stderr[:300]}')
            return 1
        ons = note_on_times(capture)
        if [key for _, key in ons] != [60 + i for i in range(NOTES + 2)]:
            print(f'the playback sent other notes: {ons}')
            return 1
        # The new tempo from tick 0 to the second entry, 90 BPM after it.
        steps = [(ons[i], ons[i + 1], tempo) for i in range(NOTES - 1)] + [(ons[-2], ons[-1], 90)]
        for (earlier, _), (later, key), bpm in steps:
            beat = 60_000_000 / bpm
            if abs((later - earlier) - beat) > 2000:
                print(f'note {key} came {later - earlier} us after the one before, '
                      f'not a beat of {bpm} BPM ({beat:.0f} us)')
                return 1
        beat = 60_000_000 / tempo
        print(f'the first tempo became {tempo} BPM; saved and played one beat per '
              f'{beat / 1000:.1f} ms from tick 0')
        return 0
    finally:
        display.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
