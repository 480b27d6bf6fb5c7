#!/usr/bin/python3
"""Drawing notes in the piano roll with the mouse, with the real tessera2
under Xvfb: open a song, open its first pattern in the piano roll (F3),
scroll to the top keys, take the pencil from the right-button palette, click
three notes, save with Ctrl+S while the piano roll is still open and read the saved song back with
`tessera-cli dump`: three more notes at velocity 96, one grid length (a
sixteenth) long, on keys above every note the song had.

  piano_roll_check.py CASE TESSERA2 TESSERA_CLI [CORPUS_DIR]

CASE fixture: a small song of our own; corpus: a file of the shared corpus
(skips without it). Skips (77) without Xvfb or xdotool."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

import desktop_session
import smf_bytes

SKIP = 77
CORPUS_FILE = 'freedink-data__dance.mid'
# Where the piano roll's note area lies on the 1280 x 1024 screen when it
# opens in its start-up place (the bottom of the client): its top rows and
# a stretch of its width.
NOTE_TOP = 725
CLICKS = [(420, NOTE_TOP + 8), (560, NOTE_TOP + 24), (700, NOTE_TOP + 40)]


def fixture_midi(path):
    """One track, channel 1, sixteen bars of a rising line of half notes at
    timebase 96."""
    events = bytearray()
    for i in range(32):
        key = 60 + i % 13
        events += smf_bytes.var_len(0) + bytes([0x90, key, 100])
        events += smf_bytes.var_len(192) + bytes([0x80, key, 0])
    events += smf_bytes.var_len(0) + b'\xff\x2f\x00'
    with open(path, 'wb') as f:
        f.write(smf_bytes.midi_file(0, 96, [bytes(events)]))


def notes_of(cli, path):
    dump = json.loads(subprocess.run([cli, 'dump', path], capture_output=True, text=True,
                                     check=True).stdout)
    notes = []
    for track in dump['tracks']:
        for pattern in track['patterns']:
            for e in pattern['events']:
                if e['status'] & 0xF0 == 0x90 and 'length' in e:
                    notes.append((pattern['start'] + e['t'], e['data'][0], e['data'][1],
                                  e['length']))
    return dump['timebase'], notes


def xdo(env, *arguments):
    subprocess.run(['xdotool'] + list(arguments), env=env, check=False)


def shot(env, name):
    """With PIANO_ROLL_CHECK_SHOTS set, the screen as a PNG there."""
    folder = os.environ.get('PIANO_ROLL_CHECK_SHOTS')
    if folder:
        subprocess.run(['import', '-window', 'root', os.path.join(folder, name + '.png')], env=env)


def draw_notes(display, program, song, work):
    env = display.environment('roll')
    process = display.start(program, [song], env, cwd=work)
    window = display.program_window(process, env)
    if not window:
        return 'the program showed no window'
    xdo(env, 'windowfocus', '--sync', window)
    before = os.stat(song).st_mtime_ns
    xdo(env, 'key', '--clearmodifiers', 'F3')
    time.sleep(1.5)
    x, y = CLICKS[0]
    xdo(env, 'mousemove', str(x), str(y))
    for _ in range(50):  # the wheel up to key 127
        xdo(env, 'click', '4')
    time.sleep(0.3)
    shot(env, 'scrolled')
    # The palette opens 17 pixels above and left of the pointer; the pencil
    # is the first column's second cell.
    xdo(env, 'mousedown', '3')
    time.sleep(0.3)
    xdo(env, 'mousemove', str(x + 2), str(y + 37))
    time.sleep(0.2)
    xdo(env, 'mouseup', '3')
    time.sleep(0.3)
    for cx, cy in CLICKS:
        xdo(env, 'mousemove', str(cx), str(cy))
        xdo(env, 'click', '1')
        time.sleep(0.2)
    shot(env, 'drawn')
    # Saved with the piano roll still open: the file holds what it shows.
    xdo(env, 'windowfocus', '--sync', window)
    xdo(env, 'key', '--clearmodifiers', 'ctrl+s')
    for _ in range(50):
        if os.stat(song).st_mtime_ns != before:
            break
        time.sleep(0.1)
    else:
        return 'Ctrl+S did not save the song'
    time.sleep(0.5)
    return ''


def main():
    if len(sys.argv) < 4:
        print(__doc__)
        return 2
    case = sys.argv[1]
    program, cli = (os.path.abspath(p) for p in sys.argv[2:4])
    if not desktop_session.have_display_tools():
        print('skipped: no Xvfb or xdotool')
        return SKIP
    work = tempfile.mkdtemp()
    source = os.path.join(work, 'FIXTURE.MID')
    if case == 'corpus':
        corpus = os.path.join(sys.argv[4], CORPUS_FILE) if len(sys.argv) > 4 else ''
        if not corpus or not os.path.exists(corpus):
            print('skipped: the shared corpus is not there')
            shutil.rmtree(work)
            return SKIP
        source = corpus
    else:
        fixture_midi(source)
    song = os.path.join(work, 'DRAWN.SNG')
    subprocess.run([cli, 'convert', source, song], check=True)
    timebase, old = notes_of(cli, song)
    display = desktop_session.Display(work)
    try:
        failure = draw_notes(display, program, song, work)
    finally:
        display.close()
    if not failure:
        _, new = notes_of(cli, song)
        added = list(new)
        for n in old:
            if n in added:
                added.remove(n)
        highest = max(key for _, key, _, _ in old)
        drawn = [n for n in added if n[2] == 96 and n[3] == timebase // 4 and n[1] > highest]
        if len(drawn) != len(CLICKS) or len(added) != len(CLICKS):
            failure = f'had {len(old)} notes, then {len(new)}; added {added}, wanted {len(CLICKS)} notes at velocity 96 above key {highest}'
        elif len({t for t, _, _, _ in drawn}) != len(CLICKS):
            failure = f'the notes do not lie at three times: {drawn}'
    if failure:
        print('FAILED:', failure)
        for name in sorted(os.listdir(work)):
            if name.endswith('.log'):
                with open(os.path.join(work, name)) as f:
                    print(f.read()[-2000:])
        shutil.rmtree(work)
        return 1
    print('ok: drew', len(CLICKS), 'notes')
    shutil.rmtree(work)
    return 0


if __name__ == '__main__':
    sys.exit(main())
