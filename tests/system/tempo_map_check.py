#!/usr/bin/python3
"""Checks that `tessera-cli play` keeps a file's tempo map for the whole piece.

Plays a MIDI file with `--backend virtual --clock virtual --capture` and
compares the ideal time of every note-on with the time mido's reading of the
file gives it under the tempo map the song stores: each tempo rounded to the
nearest whole BPM and clamped to 8..250, the first one in force from tick 0.
Note-ons are matched to the file's in order per channel and key. The song's
own tempo list (`tessera-cli dump`) must be that rounding of the file's.

Usage: tempo_map_check.py TESSERA_CLI CASE [CORPUS_DIR]
CASE: fixture (a generated file with a few hundred tempo changes, at three
timer periods), corpus (the corpus files with many tempo changes; also prints
how far they lie from the file's exact tempo map).
Exits 0 when every note-on lies within 5 ms, 1 otherwise, 77 (skipped) when
mido or the corpus folder is missing.
"""

import json
import os
import random
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from midi_corpus_check import timebase_for  # noqa: E402

LIMIT_MICROS = 5000
DEFAULT_MICROS = 500000  # a file's tempo before its first tempo event
MIN_CORPUS_TEMPOS = 20   # corpus files with at least this many tempo events are measured


def whole_bpm(micros):
    """The import's BPM: nearest whole number, clamped to 8..250."""
    return min(max((60000000 + micros // 2) // micros, 8), 250)


def tempo_events(mid):
    """Every tempo event as (file tick, microseconds per quarter), in the
    order the import reads them: track after track."""
    events = []
    for track in mid.tracks:
        now = 0
        for msg in track:
            now += msg.time
            if msg.type == "end_of_track":
                break
            if msg.type == "set_tempo" and msg.tempo > 0:
                events.append((now, msg.tempo))
    return events


def stored_tempo_list(events):
    """The song's tempo list from the file's events, by the import's rules."""
    entries = []
    last = None
    for tick, micros in events:
        bpm = whole_bpm(micros)
        same = [e for e in entries if e[0] == tick]
        if same:
            same[0][1] = bpm
            last = bpm
            continue
        if bpm == last or len(entries) >= 999:
            continue
        entries.append([tick, bpm])
        last = bpm
    entries.sort(key=lambda e: e[0])  # stable, as the conductor list is written
    return entries or [[0, 120]]


class TempoMap:
    """Seconds at a file tick for a list of (tick, microseconds per quarter)."""

    def __init__(self, segments, division):
        self.division = division
        self.starts = []  # (tick, micros at that tick, micros per tick)
        micros = 0.0
        previous_tick, previous_rate = 0, segments[0][1] / division
        for tick, per_quarter in segments:
            micros += (tick - previous_tick) * previous_rate
            previous_tick, previous_rate = tick, per_quarter / division
            self.starts.append((tick, micros, previous_rate))

    def micros(self, tick):
        lo, hi = 0, len(self.starts) - 1
        while lo < hi:  # the last segment starting at or before the tick
            mid = (lo + hi + 1) // 2
            if self.starts[mid][0] <= tick:
                lo = mid
            else:
                hi = mid - 1
        start, at, rate = self.starts[lo]
        return at + (tick - start) * rate


def stored_map(mid):
    entries = stored_tempo_list(tempo_events(mid))
    # Entry 0 is in force from tick 0, whatever its own time.
    segments = [(0, 60e6 / entries[0][1])] + [(t, 60e6 / b) for t, b in entries[1:]]
    return TempoMap(segments, mid.ticks_per_beat), entries


def exact_map(mid):
    segments = [(0, DEFAULT_MICROS)] + sorted(tempo_events(mid), key=lambda e: e[0])
    return TempoMap(segments, mid.ticks_per_beat)


def file_note_ons(mid):
    """{(channel, key): [file ticks]} of every note-on with a velocity."""
    ons = {}
    for track in mid.tracks:
        now = 0
        for msg in track:
            now += msg.time
            if msg.type == "end_of_track":
                break
            if msg.type == "note_on" and msg.velocity > 0:
                ons.setdefault((msg.channel, msg.note), []).append(now)
    return {key: sorted(ticks) for key, ticks in ons.items()}


def captured_note_ons(path):
    """{(channel, key): [(ideal µs, send µs, tick)]} of the scheduled note-ons."""
    ons = {}
    with open(path) as f:
        for line in f:
            if line.startswith("#"):
                continue
            send, ideal, tick, _port, data = line.rstrip("\n").split("\t")
            message = bytes.fromhex(data)
            if len(message) == 3 and message[0] & 0xF0 == 0x90 and message[2] > 0:
                if int(ideal) >= 0:
                    ons.setdefault((message[0] & 0x0F, message[1]), []).append(
                        (int(ideal), int(send), int(tick)))
    return ons


def measure(cli, path, folder, period_ms):
    """Plays the file; the errors of its note-ons against both tempo maps."""
    import mido
    mid = mido.MidiFile(path)
    capture = os.path.join(folder, "capture.tsv")
    run = subprocess.run([cli, "play", path, "--backend", "virtual", "--clock", "virtual",
                          "--period", str(period_ms), "--capture", capture, "--verbose"],
                         capture_output=True, text=True, errors="replace", timeout=600)
    if run.returncode != 0:
        raise AssertionError(f"play exit {run.returncode}: {run.stderr[:300]}")
    dump = subprocess.run([cli, "dump", path], capture_output=True, text=True, timeout=120)
    song = json.loads(dump.stdout)
    stored, entries = stored_map(mid)
    timebase = timebase_for(mid.ticks_per_beat)
    want_list = [[t * timebase // mid.ticks_per_beat, b] for t, b in entries]
    song_list = song["conductor"]["tempo"] if song["conductorOn"] else [[0, song["tempo"]]]
    exact = exact_map(mid)
    # The first tick's due time: a period (or a tick) after play starts, later
    # when a reset message at the song's start makes the play wait for it. The
    # virtual clock and the capture both count from 0.
    due = re.search(r"first tick (\d+) due at (-?\d+) us", run.stderr)
    if due is None or due.group(1) != "0":
        raise AssertionError(f"no first tick due time at tick 0: {run.stderr[:300]}")
    origin = int(due.group(2))
    want, got = file_note_ons(mid), captured_note_ons(capture)
    result = {"notes": 0, "unmatched": 0, "stored": (0.0, 0), "exact": (0.0, 0), "send": 0.0,
              "end_stored": 0.0, "end_exact": 0.0, "tempos": len(tempo_events(mid)),
              "list_ok": song_list == want_list, "list": (song_list[:4], want_list[:4])}
    last = (-1, 0.0, 0.0)
    for key, ticks in want.items():
        played = got.get(key, [])
        if len(played) != len(ticks):
            result["unmatched"] += abs(len(played) - len(ticks))
            continue
        for tick, (ideal, send, _) in zip(ticks, played):
            at = ideal - origin
            errors = {"stored": at - stored.micros(tick), "exact": at - exact.micros(tick)}
            for name, error in errors.items():
                if abs(error) > abs(result[name][0]):
                    result[name] = (error, tick)
            result["send"] = max(result["send"], abs(send - ideal))
            result["notes"] += 1
            if tick > last[0]:
                last = (tick, errors["stored"], errors["exact"])
    result["end_stored"], result["end_exact"] = last[1], last[2]
    return result


def report(name, period_ms, r):
    print(f"{name} at {period_ms} ms: {r['notes']} note-ons, {r['tempos']} tempo events; "
          f"whole-BPM map: max {r['stored'][0] / 1000:+.2f} ms (tick {r['stored'][1]}), "
          f"end {r['end_stored'] / 1000:+.2f} ms; exact map: max {r['exact'][0] / 1000:+.2f} ms, "
          f"end {r['end_exact'] / 1000:+.2f} ms; send-ideal at most {r['send'] / 1000:.2f} ms")


def fixture(folder, seed=846):
    """About three minutes of our own music at 480 ticks a quarter under a
    rubato of 420 tempo events: fractional speeds from 52 to 178 BPM (rounded
    up and down), ritardandos of one tick per change, events at one tick that
    replace each other, repeats, and chords and runs at ticks off every grid."""
    import mido
    rng = random.Random(seed)
    mid = mido.MidiFile(type=1, ticks_per_beat=480)
    conductor = mido.MidiTrack()
    mid.tracks.append(conductor)
    events = [(0, 0x51, 612245)]  # 97.999 BPM: rounds up to 98
    tick = 0
    while len(events) < 420:
        tick += rng.choice([1, 7, 113, 240, 479, 480, 961, 1500])
        speed = 115 + 63 * rng.uniform(-1, 1)  # 52..178 BPM with any fraction
        events.append((tick, 0x51, int(60e6 / speed)))
        if rng.random() < 0.05:
            events.append((tick, 0x51, int(60e6 / (speed + 10.4))))  # same tick: replaces
        if rng.random() < 0.05:
            events.append((tick + 2, 0x51, events[-1][2]))  # a repeat: no new entry
            tick += 2
    end = tick + 1920
    now = 0
    for at, _, micros in events:
        conductor.append(mido.MetaMessage("set_tempo", tempo=micros, time=at - now))
        now = at
    conductor.append(mido.MetaMessage("end_of_track", time=end - now))
    for channel, program, spacing in ((0, 0, (1, 37, 120, 240, 311)), (1, 32, (480, 233, 961))):
        track = mido.MidiTrack()
        mid.tracks.append(track)
        track.append(mido.Message("program_change", channel=channel, program=program, time=0))
        notes = []
        at = 0
        while at < end - 480:
            for voice in range(rng.choice([1, 1, 2, 3])):
                notes.append((at, 48 + 12 * channel + rng.randrange(24) + voice,
                              rng.randrange(30, 900)))
            at += rng.choice(spacing)
        timeline = []
        for at, key, length in notes:
            timeline.append((at, 1, key))
            timeline.append((at + length, 0, key))
        timeline.sort()
        now = 0
        for at, on, key in timeline:
            track.append(mido.Message("note_on", channel=channel, note=key,
                                      velocity=80 if on else 0, time=at - now))
            now = at
        track.append(mido.MetaMessage("end_of_track", time=0))
    path = os.path.join(folder, "rubato.mid")
    mid.save(path)
    return path


def case_fixture(cli, folder, corpus):
    path = fixture(folder)
    failures = []
    for period_ms in (10, 1, 20):
        r = measure(cli, path, folder, period_ms)
        report("rubato.mid", period_ms, r)
        if not r["list_ok"]:
            failures.append(f"the song's tempo list is not the file's rounded: {r['list']}")
        if r["unmatched"]:
            failures.append(f"{r['unmatched']} note-ons unmatched at {period_ms} ms")
        if r["notes"] < 1000:
            failures.append(f"only {r['notes']} note-ons matched")
        if abs(r["stored"][0]) > LIMIT_MICROS:
            failures.append(f"a note-on {r['stored'][0] / 1000:+.2f} ms off its tempo map at "
                            f"tick {r['stored'][1]} ({period_ms} ms period)")
        # A tick is processed in the period that holds its due time.
        if r["send"] > period_ms * 500 + 1000:
            failures.append(f"sent {r['send'] / 1000:.2f} ms from its ideal time")
    if failures:
        raise AssertionError("; ".join(failures))


def case_corpus(cli, folder, corpus):
    import mido
    if corpus is None or not os.path.isdir(corpus):
        print(f"SKIP: no corpus folder at {corpus}")
        return 77
    chosen = []  # (name, division)
    for name in sorted(os.listdir(corpus)):
        if not name.lower().endswith((".mid", ".midi")):
            continue
        try:
            mid = mido.MidiFile(os.path.join(corpus, name))
        except Exception:
            continue
        if len(tempo_events(mid)) >= MIN_CORPUS_TEMPOS:
            chosen.append((name, mid.ticks_per_beat))
    if not chosen:
        print("SKIP: no corpus file with tempo changes")
        return 77
    failures = []
    for name, division in chosen:
        r = measure(cli, os.path.join(corpus, name), folder, 10)
        report(name, 10, r)
        if not r["list_ok"]:
            failures.append(f"{name}: the tempo list is not the file's rounded")
        # A division the timebases do not hold moves events by part of a tick.
        if division == timebase_for(division) and abs(r["stored"][0]) > LIMIT_MICROS:
            failures.append(f"{name}: {r['stored'][0] / 1000:+.2f} ms off its tempo map")
    if failures:
        raise AssertionError("; ".join(failures))


def main():
    if len(sys.argv) not in (3, 4):
        print(__doc__)
        return 2
    try:
        import mido  # noqa: F401
    except ImportError:
        print("SKIP: python3-mido is not installed")
        return 77
    cli, case = sys.argv[1], sys.argv[2]
    corpus = sys.argv[3] if len(sys.argv) == 4 else None
    with tempfile.TemporaryDirectory() as folder:
        try:
            result = globals()["case_" + case](cli, folder, corpus)
        except AssertionError as error:
            print(f"FAIL: {error}")
            return 1
    return result or 0


if __name__ == "__main__":
    sys.exit(main())
