#!/usr/bin/python3
"""Runs one case of tessera-cli on the MIDI fixtures of tests/data/midi:
files that rely on running status after meta and system exclusive events
(checked against mido's reading), RIFF MIDI (.rmi) files through info, dump,
convert and play, and damaged copies of one reference file, each of which
must keep every complete track.

Usage: midi_files_check.py TESSERA_CLI CASE FIXTURE_DIR
Exits 77 (skipped) when python3-mido is missing.
"""

import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing written beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from midi_corpus_check import compare, expected_song  # noqa: E402

SKIP = 77
BAD_DATA = "This file contains bad data"
# The damaged copies that lose a track, and the track they lose.
LOST = {"no_end_of_track.mid": "Two", "sysex_without_end.mid": "Two"}


def run(cli, *args):
    return subprocess.run([cli, *args], capture_output=True, text=True, errors="replace",
                          timeout=120)


def check(condition, what):
    if not condition:
        raise AssertionError(what)


def dump(cli, path):
    result = run(cli, "dump", path)
    check(result.returncode == 0, f"dump {path}: exit {result.returncode}: {result.stderr[:300]}")
    return json.loads(result.stdout)


def mido_file(path_or_bytes):
    import io
    import mido
    if isinstance(path_or_bytes, bytes):
        return mido.MidiFile(file=io.BytesIO(path_or_bytes))
    return mido.MidiFile(path_or_bytes)


def riff_data(path):
    """The "data" chunk of a RIFF MIDI file, read here on its own."""
    with open(path, "rb") as f:
        image = f.read()
    check(image[:4] == b"RIFF" and image[8:12] == b"RMID", "a RIFF RMID form")
    at, end = 12, 8 + struct.unpack("<I", image[4:8])[0]
    while at + 8 <= end:
        tag, size = image[at:at + 4], struct.unpack("<I", image[at + 4:at + 8])[0]
        if tag == b"data":
            return image[at + 8:at + 8 + size]
        at += 8 + size + (size & 1)
    raise AssertionError("no data chunk")


def note_count(mid):
    return sum(1 for track in mid.tracks for m in track if m.type == "note_on" and m.velocity > 0)


def case_running_status(cli, fixtures, folder):
    for name in ("running_status.mid", "reference.mid"):
        path = os.path.join(fixtures, name)
        mid = mido_file(path)
        loaded = dump(cli, path)
        check(not loaded["messages"], f"{name}: messages {loaded['messages']}")
        difference = compare(expected_song(mid), loaded)
        check(difference is None, f"{name}: {difference}")
        notes = sum(1 for t in loaded["tracks"] for p in t["patterns"] for e in p["events"]
                    if e["status"] < 0xA0)
        check(notes == note_count(mid) and notes > 0, f"{name}: {notes} notes, mido {note_count(mid)}")


def case_rmi(cli, fixtures, folder):
    rmi = os.path.join(fixtures, "riff_wrapped.rmi")
    expected = expected_song(mido_file(riff_data(rmi)))
    # The extension counts without regard to case.
    upper = os.path.join(folder, "TUNE.RMI")
    shutil.copy(rmi, upper)
    for path in (rmi, upper):
        loaded = dump(cli, path)
        difference = compare(expected, loaded)
        check(difference is None, f"{path}: {difference}")
        info = run(cli, "info", path)
        check(info.returncode == 0 and "Standard MIDI File" in info.stdout,
              f"info {path}: exit {info.returncode}: {info.stdout[:200]}")
    # convert writes a Standard MIDI File, never a RIFF one.
    out = os.path.join(folder, "out.mid")
    result = run(cli, "convert", rmi, out)
    check(result.returncode == 0, f"convert: exit {result.returncode}: {result.stderr[:200]}")
    with open(out, "rb") as f:
        check(f.read(4) == b"MThd", "convert writes a Standard MIDI File")
    check(note_count(mido_file(out)) == note_count(mido_file(riff_data(rmi))), "convert keeps the notes")
    result = run(cli, "convert", rmi, os.path.join(folder, "out.rmi"))
    check(result.returncode == 2, f"convert to .rmi: exit {result.returncode}")
    # play reads it as the engine plays it.
    capture = os.path.join(folder, "capture.tsv")
    result = run(cli, "play", rmi, "--backend", "virtual", "--clock", "virtual", "--capture", capture)
    check(result.returncode == 0, f"play: exit {result.returncode}: {result.stderr[:200]}")
    with open(capture) as f:
        note_ons = [line for line in f if line.split("\t")[-1].strip()[:1] == "9"
                    and line.split("\t")[-1].split()[-1] != "00"]
    check(len(note_ons) == note_count(mido_file(riff_data(rmi))), f"play sent {len(note_ons)} note-ons")
    # Damaged wrappers are bad data.
    damaged = os.path.join(fixtures, "damaged")
    for name in sorted(os.listdir(damaged)):
        if not name.endswith(".rmi"):
            continue
        for command in ("info", "dump"):
            result = run(cli, command, os.path.join(damaged, name))
            check(result.returncode == 3, f"{command} {name}: exit {result.returncode}")
            check(BAD_DATA in result.stderr, f"{command} {name}: {result.stderr[:200]}")


def by_name(loaded):
    """Tracks by name, without the rows and pattern indices they were given."""
    out = {}
    for t in loaded["tracks"]:
        track = {k: v for k, v in t.items() if k != "row"}
        track["patterns"] = [{k: v for k, v in p.items() if k != "index"} for p in t["patterns"]]
        out[t["name"]] = track
    return out


def case_damaged(cli, fixtures, folder):
    reference = by_name(dump(cli, os.path.join(fixtures, "reference.mid")))
    damaged = os.path.join(fixtures, "damaged")
    names = sorted(n for n in os.listdir(damaged) if n.endswith(".mid"))
    check(len(names) >= 10, f"only {len(names)} damaged fixtures")
    for name in names:
        loaded = dump(cli, os.path.join(damaged, name))
        tracks = by_name(loaded)
        want = [n for n in reference if n != LOST.get(name)]
        check(sorted(tracks) == sorted(want), f"{name}: tracks {sorted(tracks)}, expected {sorted(want)}")
        for track_name, track in tracks.items():
            check(track == reference[track_name], f"{name}: track {track_name} differs")
        warned = any(m["id"] == 40 for m in loaded["messages"])
        check(warned == (name in LOST), f"{name}: messages {loaded['messages']}")


CASES = {"running_status": case_running_status, "rmi": case_rmi, "damaged": case_damaged}


def main():
    if len(sys.argv) != 4 or sys.argv[2] not in CASES:
        print(__doc__)
        return 2
    cli, case, fixtures = sys.argv[1:]
    try:
        import mido  # noqa: F401
    except ImportError:
        print("SKIP: python3-mido is not installed")
        return SKIP
    with tempfile.TemporaryDirectory() as folder:
        try:
            CASES[case](cli, fixtures, folder)
        except AssertionError as error:
            print(f"FAIL {case}: {error}")
            return 1
    print(f"ok {case}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
