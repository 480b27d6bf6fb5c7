#!/usr/bin/python3
"""Plays a MIDI file in the real tessera2 under Xvfb: the file is named on
the command line, Return (the Play key) is pressed with xdotool, and the
transport window is captured before and twice during playback. Playback ran
when the transport changed on Play and its position display kept moving
afterwards while nothing else was touched; and every note the program sent
through the virtual backend (TESSERA_CAPTURE) is the file's note at its tick,
with none missing up to where the program was stopped. Skips (77) without
Xvfb or xdotool. Usage: transport_play_check.py TESSERA2 [SHOT_DIR]"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from collections import Counter

import mido

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_session import close_greeting  # noqa: E402


def write_song(path, tracks=16, bars=32):
    song = mido.MidiFile(type=1, ticks_per_beat=192)
    for t in range(tracks):
        track = mido.MidiTrack()
        track.append(mido.MetaMessage("track_name", name=f"Part {t + 1}", time=0))
        channel = t % 16
        for beat in range(bars * 4):
            note = 36 + (t * 5 + beat * 3) % 48
            track.append(mido.Message("note_on", channel=channel, note=note, velocity=80, time=0))
            track.append(mido.Message("note_off", channel=channel, note=note, velocity=0, time=192))
        song.tracks.append(track)
    song.save(path)


def expected_note_ons(tracks=16, bars=32):
    """(tick, status, key, velocity) counts of write_song's notes."""
    notes = Counter()
    for t in range(tracks):
        for beat in range(bars * 4):
            notes[(beat * 192, 0x90 | (t % 16), 36 + (t * 5 + beat * 3) % 48, 80)] += 1
    return notes


def captured_note_ons(path):
    notes = Counter()
    with open(path) as f:
        for line in f:
            if line.startswith("#"):
                continue
            send, ideal, tick, port, data = line.rstrip("\n").split("\t")
            message = bytes.fromhex(data)
            if len(message) == 3 and message[0] & 0xF0 == 0x90 and message[2] > 0:
                notes[(int(tick), message[0], message[1], message[2])] += 1
    return notes


def send_time_problem(path):
    """The first line whose send time is not a real one, as text, or None.

    Send times count from the capture's start and never go back; a message
    the scheduler timed is sent within a few periods of its ideal time (the
    output latency lies between them)."""
    last = 0
    with open(path) as f:
        for line in f:
            if line.startswith("#"):
                continue
            send, ideal, _, _, _ = line.split("\t")
            send, ideal = int(send), int(ideal)
            if send < 0 or send < last:
                return "send time %d after %d in: %s" % (send, last, line.strip())
            if ideal >= 0 and abs(ideal - send) > 500_000:
                return "send time %d far from its ideal time %d" % (send, ideal)
            last = send
    return None


def compare_notes(expected, sent):
    """The first difference as text, or None; only ticks the program reached count."""
    if not sent:
        return "the program sent no notes"
    reached = max(tick for tick, _, _, _ in sent)
    wanted = Counter({k: n for k, n in expected.items() if k[0] < reached})
    got = Counter({k: n for k, n in sent.items() if k[0] < reached})
    if got != wanted:
        extra = list((got - wanted).elements())[:4]
        missing = list((wanted - got).elements())[:4]
        return f"notes before tick {reached}: sent but not in the file {extra}, missing {missing}"
    if not sent.keys() <= expected.keys():
        return f"notes at tick {reached} that the file does not have"
    return None


def free_display():
    for n in range(90, 200):
        if not os.path.exists(f"/tmp/.X{n}-lock") and not os.path.exists(f"/tmp/.X11-unix/X{n}"):
            return n
    return None


def capture(env, path, region=None):
    subprocess.run(["import", "-window", "root", path], env=env, check=True)
    if region:
        subprocess.run(["convert", path, "-crop", region, "+repage", path], check=True)


def differs(a, b):
    result = subprocess.run(["compare", "-metric", "AE", a, b, "null:"],
                            capture_output=True, text=True)
    return float(result.stderr.split()[0] or 0) > 0


def main():
    program = sys.argv[1]
    shots = sys.argv[2] if len(sys.argv) > 2 else None
    if not shutil.which("Xvfb") or not shutil.which("xdotool") or not shutil.which("import"):
        print("skip: Xvfb, xdotool or ImageMagick missing")
        return 77
    display = free_display()
    if display is None:
        print("skip: no free display")
        return 77
    work = tempfile.mkdtemp()
    os.chmod(work, 0o700)
    xvfb = app = None
    try:
        xvfb = subprocess.Popen(["Xvfb", f":{display}", "-screen", "0", "1280x1024x24",
                                 "-nolisten", "tcp"], stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        for _ in range(100):
            if os.path.exists(f"/tmp/.X11-unix/X{display}"):
                break
            time.sleep(0.1)
        song = os.path.join(work, "SIXTEEN.MID")
        write_song(song)
        for d in ("config", "runtime"):
            os.makedirs(os.path.join(work, d), mode=0o700)
        env = dict(os.environ, DISPLAY=f":{display}", QT_QPA_PLATFORM="xcb",
                   XDG_RUNTIME_DIR=os.path.join(work, "runtime"),
                   XDG_CONFIG_HOME=os.path.join(work, "config"),
                   TESSERA_MIDI_BACKENDS="virtual",
                   TESSERA_CAPTURE=os.path.join(work, "capture.tsv"))
        log = open(os.path.join(work, "program.log"), "w")
        app = subprocess.Popen([program, song], env=env, stdout=log, stderr=log)
        window = ""
        if not close_greeting(app, env):
            print("the greeting did not appear or did not close")
            return 1
        for _ in range(200):
            found = subprocess.run(["xdotool", "search", "--name", "^Tessera Pro"], env=env,
                                   capture_output=True, text=True).stdout.split()
            if found:
                window = found[0]
                break
            if app.poll() is not None:
                break
            time.sleep(0.1)
        if not window:
            print("no window appeared")
            return 1
        time.sleep(1.5)
        # The transport row at the top left of the client.
        region = "640x110+0+0"
        before, playing, later = (os.path.join(work, n) for n in ("a.png", "b.png", "c.png"))
        capture(env, before, region)
        if shots:
            capture(env, os.path.join(shots, "transport-start.png"))
        subprocess.run(["xdotool", "windowfocus", "--sync", window], env=env)
        subprocess.run(["xdotool", "key", "--clearmodifiers", "Return"], env=env)
        time.sleep(1.0)
        capture(env, playing, region)
        time.sleep(1.0)
        capture(env, later, region)
        if shots:
            capture(env, os.path.join(shots, "transport-playing.png"))
        if app.poll() is not None:
            print("tessera2 ended during playback")
            return 1
        if not differs(before, playing):
            print("Play changed nothing in the transport window")
            return 1
        if not differs(playing, later):
            print("the position did not move while playing")
            return 1
        # Quitting closes the capture file.
        app.send_signal(signal.SIGTERM)
        app.wait(20)
        difference = compare_notes(expected_note_ons(), captured_note_ons(env["TESSERA_CAPTURE"]))
        difference = difference or send_time_problem(env["TESSERA_CAPTURE"])
        if difference:
            print(difference)
            return 1
        print("playback ran and sent the file's notes")
        return 0
    finally:
        if app and app.poll() is None:
            app.send_signal(signal.SIGTERM)
            try:
                app.wait(10)
            except subprocess.TimeoutExpired:
                app.kill()
                app.wait()
        if xvfb:
            xvfb.terminate()
            xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
