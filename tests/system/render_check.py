#!/usr/bin/python3
"""Checks `tessera-cli render`: the WAV file lasts as long as the song (as
mido times it, plus the two seconds the last notes ring out) and is not
silent, judged by sox.

Usage: render_check.py TESSERA_CLI CASE [CORPUS_DIR]
CASE: fixture (a file the case writes) or corpus (one file of the corpus).
Exits 0 when the rendering is right, 1 otherwise, 77 (skipped) when no
SoundFont is installed, sox or mido is missing, or the corpus is absent.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
TAIL_SECONDS = 2.0
NO_DEVICE = 6
MIN_RMS = 0.001


def fixture(folder):
    """Four bars at 120 (8 s): chords on three channels and a drum part."""
    import mido
    mid = mido.MidiFile(type=1, ticks_per_beat=192)
    conductor = mido.MidiTrack()
    conductor.append(mido.MetaMessage("set_tempo", tempo=500000, time=0))
    mid.tracks.append(conductor)
    for channel, program, root in ((0, 0, 48), (1, 48, 60), (2, 33, 36)):
        track = mido.MidiTrack()
        track.append(mido.Message("program_change", channel=channel, program=program, time=0))
        for beat in range(16):
            track.append(mido.Message("note_on", channel=channel, note=root + beat % 4 * 2,
                                      velocity=100, time=0))
            track.append(mido.Message("note_off", channel=channel, note=root + beat % 4 * 2,
                                      velocity=0, time=192))
        mid.tracks.append(track)
    drums = mido.MidiTrack()
    for eighth in range(32):
        drums.append(mido.Message("note_on", channel=9, note=36 if eighth % 2 == 0 else 42,
                                  velocity=110, time=0))
        drums.append(mido.Message("note_off", channel=9, note=36 if eighth % 2 == 0 else 42,
                                  velocity=0, time=96))
    mid.tracks.append(drums)
    path = os.path.join(folder, "fixture.mid")
    mid.save(path)
    return path


def corpus_file(corpus):
    """The first corpus file (by name) that mido reads and that lasts 5 to 120 s."""
    import mido
    for name in sorted(os.listdir(corpus)):
        if not name.lower().endswith((".mid", ".midi")):
            continue
        path = os.path.join(corpus, name)
        try:
            if 5.0 <= mido.MidiFile(path).length <= 120.0:
                return path
        except Exception:
            continue
    return None


def tempo_changes(mid):
    return sum(1 for track in mid.tracks for msg in track if msg.type == "set_tempo")


def check(cli, path, folder, rate):
    import mido
    mid = mido.MidiFile(path)
    wav = os.path.join(folder, "out.wav")
    result = subprocess.run([cli, "render", path, wav, "--rate", str(rate)], capture_output=True,
                            text=True, errors="replace", timeout=600)
    if result.returncode == NO_DEVICE and "SoundFont" in result.stderr:
        print("SKIP: no SoundFont installed")
        return SKIP
    if result.returncode != 0:
        raise AssertionError(f"render exit {result.returncode}: {result.stderr[:300]}")
    print(result.stdout.strip())
    speed = re.search(r"\(([\d.]+)x real time\)", result.stdout)
    if not speed or float(speed.group(1)) <= 1.0:
        raise AssertionError(f"not faster than real time: {result.stdout!r}")
    seconds = float(subprocess.run(["soxi", "-D", wav], capture_output=True, text=True,
                                   check=True).stdout)
    wav_rate = int(subprocess.run(["soxi", "-r", wav], capture_output=True, text=True,
                                  check=True).stdout)
    channels = int(subprocess.run(["soxi", "-c", wav], capture_output=True, text=True,
                                  check=True).stdout)
    if (wav_rate, channels) != (rate, 2):
        raise AssertionError(f"{wav_rate} Hz, {channels} channels")
    expected = mid.length + TAIL_SECONDS
    # The chase before the first tick (150 ms after a reset message), the
    # first period, the stop's update, and up to a period after each tempo change.
    tolerance = 0.3 + 0.01 * mid.length + 0.01 * tempo_changes(mid)
    if abs(seconds - expected) > tolerance:
        raise AssertionError(f"{seconds:.3f} s of audio, the song lasts {expected:.3f} s")
    stat = subprocess.run(["sox", wav, "-n", "stat"], capture_output=True, text=True).stderr
    rms = re.search(r"RMS\s+amplitude:\s+([\d.]+)", stat)
    if not rms or float(rms.group(1)) <= MIN_RMS:
        raise AssertionError(f"silent: {stat}")
    print(f"{os.path.basename(path)}: {seconds:.3f} s (song {expected:.3f} s), RMS {rms.group(1)}")
    return 0


def main():
    if len(sys.argv) not in (3, 4):
        print(__doc__)
        return 2
    cli, case = sys.argv[1], sys.argv[2]
    corpus = sys.argv[3] if len(sys.argv) == 4 else None
    if not shutil.which("soxi") or not shutil.which("sox"):
        print("SKIP: sox is not installed")
        return SKIP
    try:
        import mido  # noqa: F401
    except ImportError:
        print("SKIP: python3-mido is not installed")
        return SKIP
    with tempfile.TemporaryDirectory() as folder:
        if case == "fixture":
            return check(cli, fixture(folder), folder, 48000)
        if case == "corpus":
            path = corpus_file(corpus) if corpus and os.path.isdir(corpus) else None
            if path is None:
                print(f"SKIP: no corpus file at {corpus}")
                return SKIP
            return check(cli, path, folder, 44100)
    print(f"unknown case {case}")
    return 2


if __name__ == "__main__":
    sys.exit(main())
