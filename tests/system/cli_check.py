#!/usr/bin/python3
"""Runs one case of tessera-cli's command line: exit codes, messages, and
the info and dump output for small files the case writes itself (a MIDI
file, and one file of each of the program's own kinds).

Usage: cli_check.py TESSERA_CLI CASE
"""

import json
import os
import struct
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


# Builders of the program's own files, written from their byte layouts
# (little-endian words unless marked big-endian).
def header(tag, size):
    return tag + bytes([2, 0]) + bytes(size - 6)


def text_field(text, size):
    return text.encode("latin-1")[:size - 1].ljust(size, b"\0")


def words(*values, order="<"):
    return struct.pack(order + "%dh" % len(values), *values)


def pattern_file(name, start, end, events, channel=0, transpose=0):
    record = (text_field(name, 21)
              + words(-1, -1, -1, channel, -1, -65, -1, -1, 0, transpose, 0, 0, 1, 1)
              + struct.pack("<iiii", 0, start, end, len(events)) + words(0, -1, 0, 0, 0, 0))
    return header(b"patt", 32) + record + events


def pattern_event(time, status, *data):
    return struct.pack(">I", time)[1:] + bytes([status, *data])


def pattern_note(time, status, key, velocity, length):
    return pattern_event(time, status, key, velocity) + struct.pack(">H", length)


def drum_file(name, drums):
    """drums: {index: (name, channel, key, mute)}; the others are out of use."""
    out = header(b"drum", 32) + text_field(name, 21) + words(8)
    for i in range(128):
        drum_name, channel, key, mute = drums.get(i, ("", 10, 0, 0))
        in_use = 1 if i in drums else 0
        out += text_field(drum_name, 21) + words(channel, key, 127, 48, mute, 0, 0, in_use)
        out += words(0, 0, 0, 0, 1 if i == min(drums) else 0)
    return out


def patch_list_file(instrument, prefix, names):
    lines = ["patc", instrument, prefix] + names
    return b"".join(line.encode("latin-1") + b"\r\n" for line in lines)


def definitions_file(outputs, metronome_channel):
    settings = [0, 0, 0, 0, 480, 0, 0, 1, 0, 1, 0, 1, 0, 1, 25, 903, 906, 2, 2500, 9, 11,
                1, 0, 1, 1, 0, 1, 1, metronome_channel, 100, 70, 2, 0, 5, 10]
    out = header(b"defi", 32) + words(*settings) + struct.pack(">II", 384, 1536)
    out += bytes(16) + bytes([0, 0, 0, 0, 0, 0, 0, 1])
    mixer = [("Volume", 7, 127), ("Mute", 7, 127), ("Solo", 7, 127), ("Pan", 10, 64),
             ("Reverb", 91, 0), ("Chorus", 93, 0), ("", 0, 100)]
    out += words(*[0] * 7) + words(*[127] * 7) + words(*[m[2] for m in mixer])
    out += b"".join(text_field(m[0], 11) for m in mixer)
    out += bytes([0xB0] * 6 + [0xFF]) + bytes(m[1] for m in mixer)
    out += b"".join(text_field(n, 32) for n in outputs + [""] * (16 - len(outputs)))
    out += bytes(16 * 32) + text_field("00:00:00:00", 12) + bytes(4 * 32)
    out += b"".join(text_field(n, 13) for n in ["GM.PLS", "GMDRUMS.PLS"] + [""] * 14)
    out += bytes(([0] * 9 + [1] + [0] * 6) * 16)
    return out


def layout_file(track_rect, fast_menu):
    out = header(b"wind", 96)
    for window in range(11):
        if window == 0:
            block = struct.pack(">4h", *track_rect) + bytes([0, 1, 1, 1]) + struct.pack(">2h", 0, 0)
            block += bytes([1] * 18) + struct.pack(">h", 150) + bytes([1, 0, 0])
        else:
            block = struct.pack(">4h", 0, 0, 0, 0) + bytes([0, 0, 1, 0]) + struct.pack(">2h", 0, 0)
            if window == 9:
                block += struct.pack(">10H", *(fast_menu + [0xFFFF] * (10 - len(fast_menu))))
        out += block.ljust(64, b"\0")
    return out


PROGRAM_FILES = {
    "Riff.Pat": pattern_file("Riff", 1920, 2304, pattern_note(0, 0x90, 60, 100, 96)
                             + pattern_event(48, 0xB0, 7, 90) + pattern_event(96, 0xFC),
                             channel=2, transpose=5),
    "Kit.DRM": drum_file("Studio", {0: ("Kick", 10, 36, 0), 2: ("Snare", 10, 38, 1)}),
    "synth.pls": patch_list_file("Synth", "SY", ["Pad", "Lead", "A name longer than eighteen"]),
    "setup.Def": definitions_file(["A: One", "B: Two"], 3),
    "screen.WND": layout_file((5, 6, 600, 400), [20, 21]),
}


def write_program_files(folder):
    paths = {}
    for name, data in PROGRAM_FILES.items():
        paths[name] = os.path.join(folder, name)
        with open(paths[name], "wb") as f:
            f.write(data)
    return paths


def case_program_files(cli, folder, fixture):
    paths = write_program_files(folder)
    expected_info = {
        "Riff.Pat": ["Type:        pattern file", "Name:        Riff", "Length:      384 ticks",
                     "Settings:    channel 2, transpose 5",
                     "Events:      2 (notes 1, controllers 1, programs 0"],
        "Kit.DRM": ["Type:        drum kit file", "Name:        Studio",
                    "Drums:       2 in use, current 0", "Kick", "Snare"],
        "synth.pls": ["Type:        patch list file", "Instrument:  Synth", "Prefix:      SY",
                      "Programs:    3 named, 125 empty", "     2  A name longer than"],
        "setup.Def": ["Type:        definitions file", "Timebase:    480",
                      "Locators:    left 384, right 1536", "Output ports: A: One, B: Two",
                      "channel 4", "count-in 2 bars", "Patch lists: 0 GM.PLS, 1 GMDRUMS.PLS"],
        "screen.WND": ["Type:        window layout file",
                       "  Track        maximised       5       6     600     400",
                       "list width 150", "Fast menu:   commands 20 21"],
    }
    for name, texts in expected_info.items():
        result = run(cli, "info", paths[name])
        expect_exit(result, 0)
        for text in texts + ["Warnings: 0"]:
            check(text in result.stdout, f"info of {name} shows {text!r}:\n{result.stdout}")

    dumps = {}
    for name in PROGRAM_FILES:
        result = run(cli, "dump", paths[name])
        expect_exit(result, 0)
        dumps[name] = json.loads(result.stdout)
        check(list(dumps[name])[0] == "kind" and dumps[name]["messages"] == [],
              f"dump of {name} opens with its kind and has no messages")
    pattern = dumps["Riff.Pat"]
    check(pattern["kind"] == "pattern" and pattern["length"] == 384 and pattern["channel"] == 2,
          f"pattern {pattern}")
    check(pattern["events"] == [{"t": 0, "status": 0x90, "data": [60, 100], "length": 96},
                                {"t": 48, "status": 0xB0, "data": [7, 90]}],
          f"pattern events {pattern['events']}")
    kit = dumps["Kit.DRM"]
    check(kit["kind"] == "drumKit" and [(d["index"], d["name"], d["key"], d["mute"]) for d in kit["drums"]]
          == [(0, "Kick", 36, False), (2, "Snare", 38, True)], f"drum kit {kit}")
    patches = dumps["synth.pls"]
    check(patches["kind"] == "patchList" and len(patches["programs"]) == 128
          and patches["programs"][:4] == ["Pad", "Lead", "A name longer than", ""],
          f"patch list {patches['programs'][:4]}")
    setup = dumps["setup.Def"]
    check(setup["kind"] == "definitions" and setup["timebase"] == 480
          and setup["ports"]["outputs"] == ["A: One", "B: Two"]
          and setup["metronome"]["channel"] == 3 and setup["sync"]["sendMidiClock"] is True
          and setup["midi"]["messageFilters"]["systemExclusive"] is True
          and setup["patchLists"]["routing"][0][9] == 1, f"definitions {setup}")
    screen = dumps["screen.WND"]
    check(screen["kind"] == "layout" and len(screen["windows"]) == 11
          and screen["windows"][0]["window"] == "track"
          and (screen["windows"][0]["left"], screen["windows"][0]["width"]) == (5, 600)
          and screen["windows"][0]["maximised"] is True and screen["fastMenu"] == [20, 21],
          f"layout {screen}")
    song = json.loads(run(cli, "dump", fixture).stdout)
    check(list(song)[0] == "kind" and song["kind"] == "song", "a MIDI file dumps the song form")

    result = run(cli, "play", paths["Kit.DRM"], "--backend", "virtual")
    expect_exit(result, 2)
    check("not a song or MIDI file" in result.stderr, "play says what it needs")


def case_program_files_refused(cli, folder, fixture):
    paths = write_program_files(folder)
    damaged = {
        "Riff.Pat": (lambda d: d[:-1], "is not a Tessera Pattern File"),
        "Kit.DRM": (lambda d: d[:6000], "is not a Tessera Drum File"),
        "synth.pls": (lambda d: b"PATC" + d[4:], "is not a Tessera Patch List File"),
        "setup.Def": (lambda d: d[:1894], "is not a Tessera Definition File"),
        "screen.WND": (lambda d: b"wine" + d[4:], "is not a Tessera Window Layout File"),
    }
    for name, (damage, message) in damaged.items():
        with open(paths[name], "wb") as f:
            f.write(damage(PROGRAM_FILES[name]))
        for command in ("info", "dump"):
            result = run(cli, command, paths[name])
            expect_exit(result, 3)
            check(f"{name} {message}" in result.stderr, f"{command} {name}: {result.stderr!r}")
            check(result.stdout == "", f"{command} {name} writes nothing on stdout")
        with open(paths[name], "wb") as f:
            f.write(PROGRAM_FILES[name][:13])
        result = run(cli, "info", paths[name])
        expect_exit(result, 3)
        check(f"Cannot open file {name}" in result.stderr, f"message 24 for 13 bytes of {name}")
        missing = os.path.join(folder, "absent" + os.path.splitext(name)[1])
        result = run(cli, "dump", missing)
        expect_exit(result, 5)
        check("Cannot open file absent" in result.stderr, f"message 24 for a missing {name}")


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
