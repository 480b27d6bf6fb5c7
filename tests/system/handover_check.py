#!/usr/bin/python3
"""Opening files from the desktop while the program runs, with the real
tessera2 under Xvfb and one runtime folder (so one instance lock):

  file      a second start naming a demo song by a relative name ends with 0
            within a second, and the first program opened it (Play sends the
            song's first notes)
  raise     a second start without a file ends with 0 within a second; the
            first keeps running with its empty song
  corpus    a second start naming a file of the shared corpus (skips without
            it): the first program opens it, so Play sends notes where the
            empty song sent none
  stale     after the first program was killed, its socket is left behind; the
            next start takes over and files handed to it still arrive

    handover_check.py CASE TESSERA2 EXAMPLES_DIR [CORPUS_DIR]
Skips (77) without Xvfb or xdotool."""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import desktop_session


def second_start(display, program, arguments, env, cwd, failures):
    started = time.monotonic()
    second = subprocess.run([program] + arguments, env=env, cwd=cwd, capture_output=True,
                            timeout=10)
    took = time.monotonic() - started
    if second.returncode != 0:
        failures.append(f'the second start ended with {second.returncode}')
    if took > 1.0:
        failures.append(f'the second start took {took:.2f} s')


def first_program(display, program, env, failures):
    first = display.start(program, [], env)
    window = display.program_window(first, env)
    if not window:
        failures.append('the first program showed no window')
    return first, window


def check_opened(display, first, env, window, song, failures):
    time.sleep(0.5)
    if first.poll() is not None:
        failures.append('the first program ended')
        return
    notes = display.play_briefly(first, env, window)
    wanted = desktop_session.first_notes(song)
    if not wanted <= notes:
        failures.append(f'{song} was not opened: sent {sorted(notes)[:6]}')


def notes_early(path):
    """A note-on within the first two beats of a Standard MIDI File."""
    try:
        import mido
        song = mido.MidiFile(path)
    except Exception:  # noqa: BLE001 - any unreadable file is simply not chosen
        return False
    for track in song.tracks:
        tick = 0
        for message in track:
            tick += message.time
            if tick > 2 * song.ticks_per_beat:
                break
            if message.type == 'note_on' and message.velocity > 0:
                return True
    return False


def main():
    case, program, examples = sys.argv[1:4]
    corpus_file = None
    if case == 'corpus':
        corpus = sys.argv[4] if len(sys.argv) > 4 else ''
        # A file with notes from its first bar, so a short play shows it.
        for name in sorted(os.listdir(corpus)) if os.path.isdir(corpus) else []:
            if name.lower().endswith('.mid') and notes_early(os.path.join(corpus, name)):
                corpus_file = os.path.join(corpus, name)
                break
        if not corpus_file:
            print('skip: no shared corpus')
            return 77
    if not desktop_session.have_display_tools():
        print('skip: Xvfb or xdotool missing')
        return 77
    work = tempfile.mkdtemp()
    os.chmod(work, 0o700)
    display = desktop_session.Display(work)
    failures = []
    try:
        env = display.environment('shared')
        if case == 'file':
            first, window = first_program(display, program, env, failures)
            if window:
                second_start(display, program, ['CAT2.SNG'], env, examples, failures)
                check_opened(display, first, env, window, 'CAT2.SNG', failures)
        elif case == 'raise':
            first, window = first_program(display, program, env, failures)
            if window:
                second_start(display, program, [], env, examples, failures)
                time.sleep(0.5)
                if first.poll() is not None:
                    failures.append('the first program ended')
                notes = display.play_briefly(first, env, window)
                if notes:
                    failures.append(f'an empty song sent notes: {sorted(notes)[:4]}')
        elif case == 'corpus':
            first, window = first_program(display, program, env, failures)
            if window:
                second_start(display, program, [corpus_file], env, work, failures)
                time.sleep(0.5)
                notes = display.play_briefly(first, env, window, seconds=2.0)
                if not notes:
                    failures.append(f'{os.path.basename(corpus_file)} was not opened: no notes')
        elif case == 'stale':
            killed, window = first_program(display, program, env, failures)
            killed.send_signal(signal.SIGKILL)
            killed.wait()
            socket = os.path.join(env['XDG_RUNTIME_DIR'], 'tessera-pro.socket')
            if not os.path.exists(socket):
                failures.append('the killed program left no socket to test with')
            first, window = first_program(display, program, env, failures)
            if window:
                second_start(display, program, [os.path.join(examples, 'FUNKY.SNG')], env, work,
                             failures)
                check_opened(display, first, env, window, 'FUNKY.SNG', failures)
    finally:
        display.close()
        shutil.rmtree(work, ignore_errors=True)
    for failure in failures:
        print('FAIL:', failure)
    if not failures:
        print(f'{case}: ok')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
