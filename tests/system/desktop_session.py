"""A private Xvfb display and the real tessera2 on it, for the installation
and hand-over checks: start the program with a file, wait for its window,
press Play and read back the notes it sent through the virtual backend."""
import os
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), '..', '..', 'examples'))
import make_examples  # noqa: E402


def have_display_tools():
    return bool(shutil.which('Xvfb') and shutil.which('xdotool'))


class Display:
    def __init__(self, work):
        self.work = work
        # Xvfb picks a free display itself and writes its number to the pipe,
        # so checks running side by side never share one.
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(['Xvfb', '-displayfd', str(write), '-screen', '0',
                                      '1280x1024x24', '-nolisten', 'tcp'], pass_fds=(write,),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as pipe:
            self.number = int(pipe.readline().strip() or -1)
        self.programs = []

    def environment(self, name, **extra):
        """A fresh runtime and configuration folder per name, unless given."""
        base = os.path.join(self.work, name)
        for d in ('config', 'runtime'):
            os.makedirs(os.path.join(base, d), mode=0o700, exist_ok=True)
        env = dict(os.environ, DISPLAY=f':{self.number}', QT_QPA_PLATFORM='xcb',
                   XDG_RUNTIME_DIR=os.path.join(base, 'runtime'),
                   XDG_CONFIG_HOME=os.path.join(base, 'config'),
                   TESSERA_MIDI_BACKENDS='virtual',
                   TESSERA_CAPTURE=os.path.join(base, 'capture.tsv'))
        env.update(extra)
        return env

    def start(self, program, arguments, env, cwd=None):
        log = open(os.path.join(self.work, f'program-{len(self.programs)}.log'), 'w')
        process = subprocess.Popen([program] + arguments, env=env, stdout=log, stderr=log, cwd=cwd)
        self.programs.append(process)
        return process

    def window(self, process, env, name='Tessera Pro', tries=200, visible=False):
        for _ in range(tries):
            search = ['xdotool', 'search'] + (['--onlyvisible'] if visible else []) + ['--name', name]
            found = subprocess.run(search, env=env,
                                   capture_output=True, text=True).stdout.split()
            if found:
                return found[0]
            if process.poll() is not None:
                return ''
            time.sleep(0.1)
        return ''

    def program_window(self, process, env):
        """The program's main window, once its greeting has been closed."""
        if not close_greeting(process, env):
            return ''
        return self.window(process, env, name='^Tessera Pro')

    def play_briefly(self, process, env, window, seconds=1.5):
        """Play, then quit (which closes the capture file); the note-ons sent."""
        subprocess.run(['xdotool', 'windowactivate', '--sync', window], env=env,
                       stderr=subprocess.DEVNULL)
        subprocess.run(['xdotool', 'windowfocus', '--sync', window], env=env)
        subprocess.run(['xdotool', 'key', '--clearmodifiers', 'Return'], env=env)
        time.sleep(seconds)
        process.send_signal(signal.SIGTERM)
        process.wait(20)
        return captured_note_ons(env['TESSERA_CAPTURE'])

    def close(self):
        for process in self.programs:
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        self.xvfb.terminate()
        self.xvfb.wait()


def close_greeting(process, env, tries=200):
    """The About box greets at start-up and the program waits for it: press
    its OK as a user would. False when no greeting came or it stayed."""
    def about_windows():
        return subprocess.run(['xdotool', 'search', '--onlyvisible', '--name', '^About Tessera Pro$'],
                              env=env, capture_output=True, text=True).stdout.split()
    for _ in range(tries):
        found = about_windows()
        if found:
            subprocess.run(['xdotool', 'windowfocus', '--sync', found[0]], env=env,
                           stderr=subprocess.DEVNULL)
            subprocess.run(['xdotool', 'key', '--clearmodifiers', 'Return'], env=env)
            for _ in range(50):
                if not about_windows():
                    return True
                time.sleep(0.1)
            return False
        if process.poll() is not None:
            return False
        time.sleep(0.1)
    return False


def captured_note_ons(path):
    """(tick, status, key) of every note-on sent."""
    notes = set()
    if not os.path.exists(path):
        return notes
    with open(path) as f:
        for line in f:
            if line.startswith('#'):
                continue
            fields = line.rstrip('\n').split('\t')
            message = bytes.fromhex(fields[4])
            if len(message) == 3 and message[0] & 0xF0 == 0x90 and message[2] > 0:
                notes.add((int(fields[2]), message[0], message[1]))
    return notes


def first_notes(name):
    """The note-ons at tick 0 of a demo file, as (0, status, key), from its source."""
    table = dict(make_examples.SONGS, **make_examples.MIDI_FILES)
    _, _, _, parts = table[name.split('.')[0].upper()]
    firsts = set()
    for _, channel, _, text, _ in parts:
        notes, _ = make_examples.phrase(text)
        firsts |= {(0, 0x90 | channel, key) for start, key, _ in notes if start == 0}
    return firsts
