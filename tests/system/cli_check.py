#!/usr/bin/python3
"""Runs one case of tessera-cli's command line: exit codes, messages, and
the info and dump output for a small file the case writes itself.

Usage: cli_check.py TESSERA_CLI CASE
"""

import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from smf_bytes import midi_file, var_len  # noqa: E402


def meta(delta, kind, data):
    return var_len(delta) + bytes([0xFF, kind]) + var_len(len(data)) + data


END = meta(0, 0x2F, b"")
TEMPO_TRACK = (meta(0, 0x03, b"Tempo") + meta(0, 0x51, bytes([0x07, 0xA1, 0x20]))
               + meta(192, 0x51, bytes([0x03, 0xD0, 0x90])) + END)
# Program 5, volume 100 and pan 0 on channel 3 before its notes; the second note never ends.
BASS_TRACK = (meta(0, 0x03, b"Bass") + bytes([0, 0xC2, 5, 0, 0xB2, 7, 100, 0, 0xB2, 10, 64])
              + bytes([0, 0x92, 40, 90, 96, 0x82, 40, 0, 0, 0x92, 43, 80]) + END)
FIXTURE = midi_file(1, 96, [TEMPO_TRACK, BASS_TRACK, bytes([0, 0x99, 36, 100, 10, 0x89, 36, 0]) + END])


def run(cli, *args):
    return subprocess.run([cli, *args], capture_output=True, text=True, errors="replace")


def check(condition, what):
    if not condition:
        raise AssertionError(what)


def expect_exit(result, code):
    check(result.returncode == code,
          f"exit {result.returncode}, expected {code}; stderr: {result.stderr[:300]!r}")


def case_help(cli, folder, fixture):
    result = run(cli, "--help")
    expect_exit(result, 0)
    check("usage:" in result.stdout, "usage text")


def case_bad_arguments(cli, folder, fixture):
    text_file = os.path.join(folder, "notes.txt")
    with open(text_file, "w") as f:
        f.write("not music\n")
    for args in ([], ["play"], ["info"], ["info", fixture, fixture], ["dump"],
                 ["convert", fixture], ["info", text_file], ["convert", fixture, os.path.join(folder, "out.wav")]):
        result = run(cli, *args)
        expect_exit(result, 2)
        check(result.stderr.strip(), f"a reason on stderr for {args}")
        check(result.stdout == "", f"nothing on stdout for {args}")


def case_missing_file(cli, folder, fixture):
    result = run(cli, "dump", os.path.join(folder, "absent.mid"))
    expect_exit(result, 5)
    check("Cannot open file absent.mid" in result.stderr, "message 24 names the file")
    check(result.stdout == "", "no output")


def case_refused_file(cli, folder, fixture):
    bad = os.path.join(folder, "bad.MID")
    with open(bad, "wb") as f:
        f.write(b"MThx" + FIXTURE[4:])
    result = run(cli, "info", bad)
    expect_exit(result, 3)
    check("This file contains bad data. Loading has been aborted." in result.stderr, "message 39")
    tiny = os.path.join(folder, "tiny.mid")
    with open(tiny, "wb") as f:
        f.write(FIXTURE[:13])
    result = run(cli, "dump", tiny)
    expect_exit(result, 3)
    check("Cannot open file tiny.mid" in result.stderr, "message 24 for a file of 13 bytes")


def case_info(cli, folder, fixture):
    result = run(cli, "info", fixture)
    expect_exit(result, 0)
    out = result.stdout
    for text in ("format 1, 3 track chunks, division 96", "Timebase:    96", "Tracks: 2",
                 "Conductor: on", "0:120 192:240", "program 5, volume 100, pan 0",
                 "Warnings: 1", "This track contains 1 unterminated notes"):
        check(text in out, f"info shows {text!r}:\n{out}")
    check("unterminated" in result.stderr, "warnings also go to stderr")


def case_dump(cli, folder, fixture):
    result = run(cli, "dump", fixture)
    expect_exit(result, 0)
    song = json.loads(result.stdout)
    check(song["timebase"] == 96 and song["tempo"] == 120 and song["timeSig"] == 3, "song settings")
    check(song["conductorOn"] is True, "conductor on")
    check(song["conductor"] == {"tempo": [[0, 120], [192, 240]], "timeSig": [[0, 3]], "key": [[0, 0]]},
          f"conductor {song['conductor']}")
    tracks = song["tracks"]
    check([t["row"] for t in tracks] == [0, 1], "two tracks in rows 0 and 1")
    bass = tracks[0]
    check((bass["name"], bass["channel"], bass["program"], bass["volume"], bass["pan"])
          == ("Bass", 3, 5, 100, 0), f"captured settings {bass}")
    check(bass["bank"] == -1 and bass["reverb"] == -1 and bass["chorus"] == -1, "others stay off")
    pattern = bass["patterns"][0]
    check((pattern["index"], pattern["parent"], pattern["start"], pattern["end"]) == (0, -1, 0, 97),
          f"pattern {pattern}")
    check(pattern["events"] == [{"t": 0, "status": 0x92, "data": [40, 90], "length": 96},
                                {"t": 96, "status": 0x92, "data": [43, 80], "length": 0}],
          f"events {pattern['events']}")
    drums = tracks[1]
    check(drums["name"] == "Track 2" and drums["channel"] == 10, f"drum track {drums}")
    check([m["id"] for m in song["messages"]] == [54], f"messages {song['messages']}")


def tracks_without_messages(song):
    return {key: value for key, value in song.items() if key != "messages"}


def case_convert(cli, folder, fixture):
    original = json.loads(run(cli, "dump", fixture).stdout)
    song_file = os.path.join(folder, "Fixture.SNG")
    result = run(cli, "convert", fixture, song_file)
    expect_exit(result, 0)
    from_song = run(cli, "dump", song_file)
    expect_exit(from_song, 0)
    check(tracks_without_messages(json.loads(from_song.stdout)) == tracks_without_messages(original),
          "a song file written from the MIDI file loads back the same song")

    midi_again = os.path.join(folder, "again.mid")
    expect_exit(run(cli, "convert", song_file, midi_again), 0)
    again = json.loads(run(cli, "dump", midi_again).stdout)
    for key in ("timebase", "tempo", "timeSig", "conductor"):
        check(again[key] == original[key], f"{key} survives the MIDI round trip")
    check([(t["name"], t["channel"], t["program"], t["volume"], t["pan"]) for t in again["tracks"]]
          == [(t["name"], t["channel"], t["program"], t["volume"], t["pan"]) for t in original["tracks"]],
          "track names and captured settings survive the MIDI round trip")

    unwritable = os.path.join(folder, "no", "such", "dir", "out.sng")
    expect_exit(run(cli, "convert", fixture, unwritable), 5)


CASES = {name[5:]: f for name, f in globals().items() if name.startswith("case_")}


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in CASES:
        print(__doc__, "cases:", ", ".join(CASES))
        return 2
    with tempfile.TemporaryDirectory() as folder:
        fixture = os.path.join(folder, "fixture.mid")
        with open(fixture, "wb") as f:
            f.write(FIXTURE)
        try:
            CASES[sys.argv[2]](sys.argv[1], folder, fixture)
        except AssertionError as error:
            print("FAIL:", error)
            return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
