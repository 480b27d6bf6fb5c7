#!/usr/bin/python3
"""Writes the window layouts installed with the program, one per screen
size, with the program's own layout writer: tessera2 starts on an Xvfb
screen of that size with no default files, lays its windows out for it and
saves them as DEFAULT.WND when it ends; that file is kept under the size's
name.

    examples/make_layouts.py OUT_DIR TESSERA2"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# Installed under 8.3 names, as the program's other files.
SIZES = {'640X480.WND': (640, 480), '800X600.WND': (800, 600),
         '1024X768.WND': (1024, 768), '12801024.WND': (1280, 1024)}


def layout_for(program, width, height, work):
    read, write = os.pipe()
    xvfb = subprocess.Popen(['Xvfb', '-displayfd', str(write), '-screen', '0',
                             f'{width}x{height}x24', '-nolisten', 'tcp'], pass_fds=(write,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as pipe:
        display = pipe.readline().strip()
    config = os.path.join(work, f'config-{width}')
    runtime = os.path.join(work, f'runtime-{width}')
    os.makedirs(config)
    os.makedirs(runtime, mode=0o700)
    env = dict(os.environ, DISPLAY=f':{display}', QT_QPA_PLATFORM='xcb',
               XDG_CONFIG_HOME=config, XDG_RUNTIME_DIR=runtime, TESSERA_MIDI_BACKENDS='virtual')
    app = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        for _ in range(200):
            found = subprocess.run(['xdotool', 'search', '--onlyvisible', '--name', 'Tessera Pro'],
                                   env=env, capture_output=True, text=True).stdout.split()
            if found or app.poll() is not None:
                break
            time.sleep(0.1)
        time.sleep(1.0)
        app.send_signal(signal.SIGTERM)
        app.wait(20)
    finally:
        if app.poll() is None:
            app.kill()
            app.wait()
        xvfb.terminate()
        xvfb.wait()
    return os.path.join(config, 'tessera-pro', 'DEFAULT.WND')


def main():
    out, program = sys.argv[1:3]
    work = tempfile.mkdtemp()
    try:
        for name, (width, height) in SIZES.items():
            shutil.copyfile(layout_for(program, width, height, work), os.path.join(out, name))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
