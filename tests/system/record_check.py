#!/usr/bin/python3
"""Checks `tessera-cli record` end to end: a known phrase goes into an input
port, the saved song is read back with `tessera-cli dump`, and its notes
must match the phrase within one tick.

The virtual cases inject the phrase through the virtual backend's input on
the virtual clock; count_in also reads the clicks of the count-in from the
capture of what was sent (--capture); the jack case plays it from a JACK client of its own
(jack_phrase) on a private dummy JACK server, timed from the line in which
record reports when its first tick is due and how much later it is heard.

Usage: record_check.py TESSERA_CLI CASE [JACK_PHRASE]
CASE: phrase, punch, overdub, count_in, refusals, placement, bars_stop, jack.
Exits 0 when everything matches, 1 otherwise, 77 (skipped) when jackd is
missing or does not start.
"""

import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from jack_server import JackServer, Processes, run_case_main  # noqa: E402
from smf_bytes import var_len  # noqa: E402

TIMEBASE = 192
BAR = 4 * TIMEBASE
# (tick, key, velocity, length): one bar and a half, the last note held
# across the bar line.
PHRASE = [(0, 60, 100, 96), (96, 62, 90, 96), (192, 64, 80, 48), (384, 65, 70, 192),
          (700, 67, 110, 300), (1100, 72, 64, 20)]


def run(cli, *args, timeout=60):
    return subprocess.run([cli, *args], capture_output=True, text=True, errors="replace",
                          timeout=timeout)


def inject_text(phrase, offset=0):
    rows = []
    for tick, key, velocity, length in phrase:
        rows.append((tick + offset, 0x90, key, velocity))
        rows.append((tick + offset + length, 0x80, key, 0))
    rows.sort(key=lambda r: r[0])
    return "# tick status data1 data2\n" + "".join(f"{t} {s} {a} {b}\n" for t, s, a, b in rows)


def recorded_notes(cli, path, track=0):
    """The notes of the track, in song time, as (tick, key, velocity, length)."""
    dump = run(cli, "dump", path)
    if dump.returncode != 0:
        raise AssertionError(f"dump {path} failed: {dump.stderr}")
    song = json.loads(dump.stdout)
    if song["timebase"] != TIMEBASE:
        raise AssertionError(f"timebase {song['timebase']}, expected {TIMEBASE}")
    notes = []
    for row in song["tracks"]:
        if row["row"] != track:
            continue
        for pattern in row["patterns"]:
            for e in pattern["events"]:
                if e["status"] & 0xF0 == 0x90 and e["data"][1] > 0:
                    notes.append((pattern["start"] + e["t"], e["data"][0], e["data"][1],
                                  e["length"]))
    return sorted(notes)


def compare(expected, got, slack):
    problems = []
    if len(expected) != len(got):
        problems.append(f"{len(got)} notes recorded, {len(expected)} played: {got}")
        return problems
    for want, have in zip(sorted(expected), got):
        if want[1:3] != have[1:3] or abs(want[0] - have[0]) > slack or \
                abs(want[3] - have[3]) > 2 * slack:
            problems.append(f"played {want}, recorded {have}")
    return problems


def record_virtual(cli, folder, out, phrase, *options, start="-"):
    inject = os.path.join(folder, "phrase.txt")
    with open(inject, "w") as f:
        f.write(inject_text(phrase))
    result = run(cli, "record", start, out, "--backend", "virtual", "--clock", "virtual",
                 "--period", "1", "--inject", inject, *options)
    if result.returncode != 0:
        raise AssertionError(f"record exited {result.returncode}: {result.stderr}")
    return result


def case_phrase(cli, folder):
    problems = []
    for name in ("take.sng", "take.mid"):
        out = os.path.join(folder, name)
        result = record_virtual(cli, folder, out, PHRASE, "--bars", "2")
        if "the bars asked for were recorded" not in result.stdout:
            problems.append(f"{name}: stop reason not reported: {result.stdout}")
        problems += [f"{name}: {p}" for p in compare(PHRASE, recorded_notes(cli, out), 1)]
    return problems


def case_punch(cli, folder):
    # A song of two bars, then a punch in bar 2: bar 1 keeps the first take,
    # bar 2 holds only what was played there.
    base = os.path.join(folder, "base.sng")
    first = [(0, 48, 100, 96), (BAR + 100, 50, 100, 96)]
    record_virtual(cli, folder, base, first, "--bars", "2")
    out = os.path.join(folder, "punched.sng")
    second = [(10, 55, 90, 50), (BAR + 20, 57, 90, 100), (2 * BAR + 20, 59, 90, 100)]
    result = record_virtual(cli, folder, out, second, "--bars", "3", "--punch", "2", "2",
                            start=base)
    problems = []
    if "punched out" not in result.stdout:
        problems.append(f"no punch out reported: {result.stdout}")
    expected = [(0, 48, 100, 96), (BAR + 20, 57, 90, 100)]
    return problems + compare(expected, recorded_notes(cli, out), 1)


def case_overdub(cli, folder):
    base = os.path.join(folder, "base.sng")
    first = [(0, 48, 100, 96)]
    record_virtual(cli, folder, base, first, "--bars", "1")
    out = os.path.join(folder, "overdubbed.sng")
    second = [(192, 52, 80, 96)]
    record_virtual(cli, folder, out, second, "--bars", "1", "--overdub", start=base)
    problems = compare(first + second, recorded_notes(cli, out), 1)
    replaced = os.path.join(folder, "replaced.sng")
    record_virtual(cli, folder, replaced, second, "--bars", "1", start=base)
    return problems + [f"replace: {p}" for p in compare(second, recorded_notes(cli, replaced), 1)]


# The metronome's clicks: short notes on channel 10, the bar's accented one
# louder than a beat's.
CLICK_STATUS = 0x99
BAR_VELOCITY = 100
BEAT_VELOCITY = 70


def read_clicks(path):
    """The clicks of a capture as (send µs, song tick, accented)."""
    clicks = []
    with open(path) as f:
        for line in f:
            if line.startswith("#"):
                continue
            send, _, tick, _, data = line.rstrip("\n").split("\t")
            data = bytes.fromhex(data)
            if len(data) == 3 and data[0] == CLICK_STATUS and data[2] > 0:
                if data[2] not in (BAR_VELOCITY, BEAT_VELOCITY):
                    raise AssertionError(f"a click of velocity {data[2]}")
                clicks.append((int(send), int(tick), data[2] == BAR_VELOCITY))
    return clicks


def case_count_in(cli, folder):
    # Two bars of 3/4 at 100 bpm: a beat is 600 ms, a tick 3.125 ms.
    bpm, beats_per_bar, bars = 100, 3, 2
    beat_us = 60e6 / bpm
    tick_us = beat_us / TIMEBASE
    period_us = 1000
    bar = beats_per_bar * TIMEBASE
    base = os.path.join(folder, "waltz.mid")
    tempo_song(base, bpm, beats_per_bar)
    # Played during the count-in (negative ticks, before the record start):
    # one note wholly inside it, one held into the take.
    early = [(-288, 50, 90, 88), (-100, 52, 80, 150)]
    out = os.path.join(folder, "counted.sng")
    capture = os.path.join(folder, "clicks.tsv")
    result = record_virtual(cli, folder, out, early + PHRASE, "--count-in", str(bars), "--bars",
                            "2", "--capture", capture, start=base)
    problems = []
    if "the bars asked for were recorded" not in result.stdout:
        problems.append(f"stop reason not reported: {result.stdout}")
    clicks = read_clicks(capture)
    counted = [c for c in clicks if c[1] == 0]
    # The count-in's beats, then the downbeat of bar 1 as the song stands at tick 0.
    beats = bars * beats_per_bar
    if len(counted) != beats + 1:
        return problems + [f"{len(counted)} clicks before the song moved, expected {beats} and "
                           f"the downbeat: {counted}"]
    accents = [a for _, _, a in counted]
    # The click at the start and the downbeat the count-in leads to are
    # accented; the count-in's own later bar lines are not.
    expected_accents = [k in (0, beats) for k in range(beats + 1)]
    if accents != expected_accents:
        problems.append(f"count-in accents {accents}, expected the first click and the "
                        f"downbeat: {expected_accents}")
    steps = [b[0] - a[0] for a, b in zip(counted, counted[1:])]
    if any(abs(step - beat_us) > tick_us for step in steps):
        problems.append(f"count-in clicks {steps} µs apart, a beat is {beat_us:.0f} µs")
    # The song's own clicks: every beat from tick 192, accented on the bar lines.
    song = [c for c in clicks if c[1] > 0]
    if not song or song[0][1] != TIMEBASE:
        return problems + [f"the song's first click after the count-in: {song[:1]}"]
    for send, tick, accented in song:
        if tick % TIMEBASE != 0 or accented != (tick % bar == 0):
            problems.append(f"a song click at tick {tick}, accented {accented}")
    # Tick 0 lies a beat before the song's second click: the take starts six
    # beats after the count-in's first click. The downbeat click is sent as
    # the count-in's last tick ends, the song's tick 0 plays one tick later.
    song_start = song[0][0] - beat_us
    start_error = song_start - (counted[0][0] + beats * beat_us)
    downbeat_lead = song_start - counted[-1][0]
    print(f"count_in: {beats} count-in beats, clicks {steps} µs apart; tick 0 "
          f"{start_error / 1000:+.2f} ms from six beats after the first click; the downbeat "
          f"click {downbeat_lead / 1000:.2f} ms before tick 0 (1 tick = {tick_us / 1000:.3f} ms)")
    if abs(start_error) > tick_us + period_us:
        problems.append(f"the take starts {start_error:.0f} µs off the end of the count-in")
    # What was played in the count-in is recorded at the take's start (its
    # time never lies before it); a note held into the take keeps its
    # length from there. The rest lands at its ticks.
    expected = [(0, 50, 90, 1), (0, 52, 80, 50)] + PHRASE
    problems += compare(expected, recorded_notes(cli, out), 1)
    return problems


def midi_song(path, tempos, *tracks):
    """A MIDI file of tempo changes (tick, bpm) and tracks of notes (tick,
    key, length), each on a channel of its own, at the test's timebase."""
    def chunk(events):
        data, now = b"", 0
        for tick, _, message in sorted(events):
            data += var_len(tick - now) + message
            now = tick
        data += b"\x00\xff\x2f\x00"
        return b"MTrk" + len(data).to_bytes(4, "big") + data

    chunks = [chunk([(t, 0, b"\xff\x51\x03" + round(60e6 / bpm).to_bytes(3, "big"))
                     for t, bpm in tempos])]
    for channel, notes in enumerate(tracks):
        events = []
        for tick, key, length in notes:
            events.append((tick, 2, bytes([0x90 | channel, key, 100])))
            events.append((tick + length, 1, bytes([0x80 | channel, key, 0])))
        chunks.append(chunk(events))
    with open(path, "wb") as f:
        f.write(b"MThd" + (6).to_bytes(4, "big") + (1).to_bytes(2, "big")
                + len(chunks).to_bytes(2, "big") + TIMEBASE.to_bytes(2, "big") + b"".join(chunks))


def recorded_song(cli, path, track=0):
    """The track's patterns as (start, end) and its controllers as (tick,
    status, number, value), in song time."""
    song = json.loads(run(cli, "dump", path).stdout)
    spans, controllers = [], []
    for row in song["tracks"]:
        if row["row"] != track:
            continue
        for pattern in row["patterns"]:
            spans.append((pattern["start"], pattern["end"]))
            for e in pattern["events"]:
                if e["status"] & 0xF0 == 0xB0:
                    controllers.append((pattern["start"] + e["t"], e["status"], *e["data"][:2]))
    return spans, sorted(controllers)


# Notes (tick, key, velocity, length) and controllers (tick, number, value)
# over four bars, off the grid of every timer period.
SPREAD_NOTES = [(37, 60, 100, 24), (433, 62, 90, 37), (1001, 64, 80, 10), (1777, 65, 70, 64),
                (2049, 67, 60, 51), (2790, 69, 50, 101)]
SPREAD_CONTROLLERS = [(5, 7, 90), (1207, 10, 40), (2555, 1, 77), (3001, 64, 127)]


def case_placement(cli, folder):
    """Every injected message lands on its tick with its length, whatever
    the tempo and the timer period, through a tempo change too."""
    problems = []
    runs = [("120 bpm, 10 ms", "-", "10"), ("97 bpm, 7 ms", [(0, 97)], "7"),
            ("120 then 75 bpm, 10 ms", [(0, 120), (1536, 75)], "10"),
            ("173 bpm, 20 ms", [(0, 173)], "20")]
    for name, tempos, period in runs:
        start = tempos
        if tempos != "-":
            start = os.path.join(folder, "tempo.mid")
            midi_song(start, tempos)
        rows = inject_text(SPREAD_NOTES) + "".join(
            f"{t} {0xB0} {n} {v}\n" for t, n, v in SPREAD_CONTROLLERS)
        inject = os.path.join(folder, "spread.txt")
        with open(inject, "w") as f:
            f.write(rows)
        out = os.path.join(folder, "spread.sng")
        result = run(cli, "record", start, out, "--backend", "virtual", "--clock", "virtual",
                     "--period", period, "--bars", "4", "--inject", inject)
        if result.returncode != 0:
            problems.append(f"{name}: record exited {result.returncode}: {result.stderr}")
            continue
        problems += [f"{name}: {p}" for p in compare(SPREAD_NOTES, recorded_notes(cli, out), 0)]
        spans, controllers = recorded_song(cli, out)
        expected = [(t, 0xB0, n, v) for t, n, v in SPREAD_CONTROLLERS]
        if controllers != expected:
            problems.append(f"{name}: controllers {controllers}, played {expected}")
        if spans != [(0, 4 * BAR)]:
            problems.append(f"{name}: the take spans {spans}, not the four bars")
    return problems


def case_bars_stop(cli, folder):
    """--bars N stops before the first tick of bar N + 1: nothing of its
    downbeat sounds, as `play --to` holds before its stop."""
    song = os.path.join(folder, "beats.mid")
    # The first track takes the recording (and is muted while it records);
    # the second plays a note on every beat.
    midi_song(song, [(0, 120)], [(6 * BAR, 40, 48)],
              [(t, 70, 48) for t in range(0, 6 * BAR, TIMEBASE)])
    problems = []
    for bars in (1, 4):
        capture = os.path.join(folder, "beats.tsv")
        out = os.path.join(folder, "beats.sng")
        result = run(cli, "record", song, out, "--backend", "virtual", "--clock", "virtual",
                     "--bars", str(bars), "--capture", capture)
        if result.returncode != 0:
            problems.append(f"--bars {bars}: record exited {result.returncode}: {result.stderr}")
            continue
        onsets = []
        with open(capture) as f:
            for line in f:
                if line.startswith("#"):
                    continue
                _, _, tick, _, data = line.rstrip("\n").split("\t")
                data = bytes.fromhex(data)
                if len(data) == 3 and data[0] & 0xF0 == 0x90 and data[2] > 0:
                    onsets.append(int(tick))
        if not onsets or max(onsets) != bars * BAR - TIMEBASE:
            problems.append(f"--bars {bars}: the last note sent at {onsets[-1:]}, expected the "
                            f"last beat of bar {bars} at {bars * BAR - TIMEBASE}")
        if f"Stopped at {bars:4d}:04:191" not in result.stdout:
            problems.append(f"--bars {bars}: {result.stdout}")
    return problems


def case_refusals(cli, folder):
    problems = []
    empty_punch = run(cli, "record", "-", os.path.join(folder, "x.sng"), "--backend", "virtual",
                      "--clock", "virtual", "--bars", "1", "--punch", "1", "1")
    if empty_punch.returncode != 3 or "nothing to play" not in empty_punch.stderr:
        problems.append(f"punch into an empty song: {empty_punch.returncode} {empty_punch.stderr}")
    no_port = run(cli, "record", "-", os.path.join(folder, "x.sng"), "--backend", "virtual",
                  "--clock", "virtual", "--bars", "1", "--input", "Q")
    if no_port.returncode != 2 or "there is no input port Q" not in no_port.stderr:
        problems.append(f"unknown input port: {no_port.returncode} {no_port.stderr}")
    missing = run(cli, "record", os.path.join(folder, "missing.sng"),
                  os.path.join(folder, "x.sng"), "--backend", "virtual")
    if missing.returncode == 0 or os.path.exists(os.path.join(folder, "x.sng")):
        problems.append(f"a missing song was recorded into: {missing.returncode}")
    bad = run(cli, "record", "-", "x.wav")
    if bad.returncode != 2 or "record writes a .sng or .mid file" not in bad.stderr:
        problems.append(f"a .wav output: {bad.returncode} {bad.stderr}")
    return problems


def tempo_song(path, bpm, beats_per_bar=None):
    """A MIDI file that holds only a tempo (and a time signature of quarter
    notes when asked), at the test's timebase."""
    micros = round(60e6 / bpm)
    track = b"\x00\xff\x51\x03" + micros.to_bytes(3, "big")
    if beats_per_bar is not None:
        track += b"\x00\xff\x58\x04" + bytes([beats_per_bar, 2, 24, 8])
    track += b"\x00\xff\x2f\x00"
    with open(path, "wb") as f:
        f.write(b"MThd" + (6).to_bytes(4, "big") + (0).to_bytes(2, "big") + (1).to_bytes(2, "big")
                + TIMEBASE.to_bytes(2, "big") + b"MTrk" + len(track).to_bytes(4, "big") + track)


def case_jack(cli, folder, phrase_client):
    # At 120 bpm a tick (2.6 ms) is half a JACK period: the recorder must
    # place input by its time stamp, as a message reaches it up to a period
    # after it was played.
    bpm = 120
    us_per_tick = 60e6 / (bpm * TIMEBASE)
    lead = TIMEBASE  # the player needs a moment after the start line
    phrase = [(t + lead, k, v, n) for t, k, v, n in PHRASE]
    processes = Processes()
    try:
        server = JackServer(processes, folder, "tessera-record")
        base = os.path.join(folder, "slow.mid")
        tempo_song(base, bpm)
        phrase_file = os.path.join(folder, "phrase.txt")
        with open(phrase_file, "w") as f:
            f.write(inject_text(PHRASE))
        player = processes.start([phrase_client, "play", "phrase", phrase_file], env=server.env,
                                 stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        ready = player.stdout.readline().split()
        if len(ready) != 2 or ready[0] != "ready":
            return [f"the phrase client did not start: {ready}"]
        out = os.path.join(folder, "jack.sng")
        recorder = processes.start([cli, "record", base, out, "--backend", "jack", "--input",
                                    ready[1], "--bars", "2", "--period", "1", "--verbose"],
                                   env=server.env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE, text=True)
        due = None
        for line in recorder.stderr:
            if line.startswith("first tick"):
                # "first tick T due at US us on the engine clock, heard LATENCY us later"
                words = line.split()
                due = int(words[5]) + int(words[-3])
                break
        if due is None:
            recorder.wait(10)
            return [f"record exited {recorder.returncode} before its start"]
        player.stdin.write(f"{due + round(lead * us_per_tick)} {us_per_tick}\n")
        player.stdin.flush()
        rest = recorder.stderr.read()
        recorder.wait(60)
        player.wait(10)
        if recorder.returncode != 0:
            return [f"record exited {recorder.returncode}: {rest}"]
        got = recorded_notes(cli, out)
        if len(got) != len(phrase):
            return compare(phrase, got, 1)
        errors = [h[0] - w[0] for w, h in zip(sorted(phrase), got)]
        print(f"jack: {len(got)} notes; onset errors in ticks {errors} "
              f"(1 tick = {us_per_tick / 1000:.1f} ms)")
        return compare(phrase, got, 1)
    finally:
        processes.end_all()


def main():
    return run_case_main(__doc__, {"phrase": case_phrase, "punch": case_punch,
                                   "overdub": case_overdub, "count_in": case_count_in,
                                   "refusals": case_refusals, "placement": case_placement,
                                   "bars_stop": case_bars_stop}, {"jack": case_jack})


if __name__ == "__main__":
    sys.exit(main())
