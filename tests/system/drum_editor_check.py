"""The drum editor on a real display: open a MIDI file's drum track in
tessera2 under Xvfb (the program's own drum kit loaded), open the drum
editor on it, maximise it and probe the screen for the hit balls by their
velocity colours.

  drum_editor_check.py PROGRAM DATA_DIR fixture|corpus CORPUS_DIR [SHOT.png]

fixture: a file of our own, a piano track and a channel 10 track whose hits
on the kit's Kick 1 and Snare 1 (velocity 127 in the kit) have velocities
127, 120, 110 and 30, and one note on key 10, which no drum uses; the balls
are red, magenta, blue and pale grey, each colour as many times as written,
and the note without a drum draws nothing. corpus: a General MIDI file's
channel 10 track: many balls, all in the grid right of the drum list.
Exit 77 (skip) without Xvfb, xdotool or ImageMagick, or without the corpus."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(__file__))
from desktop_session import Display, close_greeting, have_display_tools  # noqa: E402
from smf_bytes import midi_file, var_len  # noqa: E402

CORPUS_FILE = 'mma__mid2seq__rockgroove.mid'
RED, MAGENTA, BLUE, PALE = (255, 0, 0), (255, 0, 255), (0, 0, 255), (194, 194, 194)
BRUSHES = [RED, MAGENTA, BLUE, (0, 128, 0), (0, 128, 128), (128, 128, 128), PALE]
# Where the track window puts the second track's pattern near its start, the
# drum editor's maximise button as it first opens, on the 1280x1024 screen.
SECOND_PATTERN = (170, 154)
MAXIMISE = (1243, 638)


def events(items):
    """A track body from (delta, bytes) pairs, closed by end of track."""
    body = b''.join(var_len(delta) + bytes(data) for delta, data in items)
    return body + b'\x00\xff\x2f\x00'


def write_fixture(path):
    tempo = events([(0, [0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20])])
    piano = events([(0, [0x90, 60, 90]), (768 * 8, [0x80, 60, 0])])
    hits = []
    # Kick 1 (key 36) at 127, 120, 110, 30; Snare 1 (key 38) at 127, 120, 110, 30; key 10 once.
    for key in (36, 38):
        for velocity in (127, 120, 110, 30):
            # A bar apart: at the smallest zoom (6 pixels a quarter) the balls lie apart,
            # and from the second bar on, clear of the song-position line at the start.
            hits += [(720 if hits else 768, [0x99, key, velocity]), (48, [0x89, key, 0])]
    hits += [(720, [0x99, 10, 127]), (48, [0x89, 10, 0])]
    drums = events(hits + [(768 * 2, [0xB9, 7, 100])])
    with open(path, 'wb') as f:
        f.write(midi_file(1, 192, [tempo, piano, drums]))


def read_ppm(path):
    with open(path, 'rb') as f:
        data = f.read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b'#':
            at = data.index(b'\n', at) + 1
            continue
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[at + 1:]


def balls(width, height, pixels, colour):
    """The ball-sized patches of exactly this colour: (left, top, right, bottom)."""
    want = bytes(colour)
    seen = bytearray(width * height)
    found = []
    for start in range(width * height):
        if seen[start] or pixels[start * 3:start * 3 + 3] != want:
            continue
        stack, box, count = [start], [width, height, -1, -1], 0
        seen[start] = 1
        while stack:
            p = stack.pop()
            count += 1
            x, y = p % width, p // width
            box = [min(box[0], x), min(box[1], y), max(box[2], x), max(box[3], y)]
            for q in (p - 1 if x > 0 else -1, p + 1 if x < width - 1 else -1, p - width, p + width):
                if 0 <= q < width * height and not seen[q] and pixels[q * 3:q * 3 + 3] == want:
                    seen[q] = 1
                    stack.append(q)
        w, h = box[2] - box[0] + 1, box[3] - box[1] + 1
        # A ball's fill is at most 11 x 12 and not a line.
        if count >= 12 and w <= 11 and h <= 12 and w >= 3 and h >= 3:
            found.append(tuple(box))
    return found


def run(program, data_dir, case, corpus, shot_path):
    work = tempfile.mkdtemp(prefix='drum-check-')
    display = Display(work)
    try:
        if case == 'fixture':
            song = os.path.join(work, 'DRUMS.MID')
            write_fixture(song)
        else:
            song = os.path.join(corpus, CORPUS_FILE)
        env = display.environment('drum', TESSERA_DATA_DIR=data_dir)
        app = display.start(program, [song], env)
        if not close_greeting(app, env):
            print('the greeting did not appear or did not close')
            return 1
        window = display.window(app, env, name='^Tessera Pro')
        if not window:
            print('no window appeared')
            return 1
        time.sleep(1.0)

        def xdo(*args):
            subprocess.run(['xdotool'] + [str(a) for a in args], env=env)
            time.sleep(0.5)

        xdo('mousemove', *SECOND_PATTERN, 'click', 1)
        xdo('key', '--clearmodifiers', 'F6')
        time.sleep(1.0)
        # The editor is a child inside the main window: the probes show whether it opened.
        xdo('mousemove', *MAXIMISE, 'click', 1)
        time.sleep(1.0)
        png, ppm = os.path.join(work, 'screen.png'), os.path.join(work, 'screen.ppm')
        subprocess.run(['import', '-window', 'root', png], env=env, check=True)
        subprocess.run(['convert', png, '-depth', '8', 'ppm:' + ppm], check=True)
        if shot_path:
            shutil.copyfile(png, shot_path)
        width, height, pixels = read_ppm(ppm)
        found = {c: balls(width, height, pixels, c) for c in BRUSHES}
        if case == 'fixture':
            counts = {c: len(found[c]) for c in (RED, MAGENTA, BLUE, PALE)}
            if counts != {RED: 2, MAGENTA: 2, BLUE: 2, PALE: 2}:
                print('ball colours counted', counts, 'expected two of each')
                return 1
            # Two rows of four, the kick's above the snare's, and in time order
            # red, magenta, blue, pale grey along each row.
            rows = {}
            for colour in (RED, MAGENTA, BLUE, PALE):
                for box in found[colour]:
                    rows.setdefault(box[1], []).append((box[0], colour))
            if len(rows) != 2:
                print('the balls lie on', len(rows), 'rows, expected 2:', rows)
                return 1
            for top in sorted(rows):
                order = [colour for _, colour in sorted(rows[top])]
                if order != [RED, MAGENTA, BLUE, PALE]:
                    print('a row runs', order)
                    return 1
            kick, snare = sorted(rows)
            if min(x for x, _ in rows[snare]) <= max(x for x, _ in rows[kick]):
                print('the snare hits do not follow the kick hits in time')
                return 1
            print('fixture: eight balls in their colours on two rows')
            return 0
        all_balls = [b for c in BRUSHES for b in found[c]]
        if len(all_balls) < 50:
            print('only', len(all_balls), 'balls drawn on the corpus drum track')
            return 1
        leftmost = min(b[0] for b in all_balls)
        if leftmost < 150:
            print('a ball lies over the drum list at x', leftmost)
            return 1
        print('corpus:', len(all_balls), 'balls drawn right of the drum list')
        return 0
    finally:
        display.close()
        shutil.rmtree(work, ignore_errors=True)


def main():
    if len(sys.argv) < 5:
        print(__doc__)
        return 2
    program, data_dir, case, corpus = sys.argv[1:5]
    shot = sys.argv[5] if len(sys.argv) > 5 else os.environ.get('TESSERA_DRUM_CHECK_SHOT')
    if not have_display_tools() or not shutil.which('import'):
        print('skipped: Xvfb, xdotool or ImageMagick missing')
        return 77
    if case == 'corpus' and not os.path.exists(os.path.join(corpus, CORPUS_FILE)):
        print('skipped: no corpus')
        return 77
    return run(program, data_dir, case, corpus, shot)


if __name__ == '__main__':
    sys.exit(main())
