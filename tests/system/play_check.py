#!/usr/bin/python3
"""Checks `tessera-cli play` against an independent decoder of the file.

Plays a MIDI file with `--backend virtual --clock virtual --capture` and
compares the captured stream with what mido reads from the same file, after
the import's own rules (tracks that store nothing are not made, settings
before a track's first note become the track's settings, reset messages at a
track's head become the song's reset flags, notes pair first-on to first-off
per key and channel, times scale to the song's timebase) and the player's
(the instruments are chased before the first tick, every note ends after its
length of at least one tick, at most 192 notes wait for their note-off, note-
offs come first in a tick and then the tracks in order, play stops at the first
update past the song's end, which resets the controllers and ends what still
sounds).

Usage: play_check.py TESSERA_CLI CASE [CORPUS_DIR]
CASE: fixture, corpus, range, loop_interrupt, ports, refusals.
Exits 0 when everything matches, 1 otherwise, 77 (skipped) when the corpus
folder or mido is missing.
"""

import os
import signal
import subprocess
import sys
import tempfile
import time
from collections import Counter

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from midi_corpus_check import (CAPTURED_CONTROLLERS, GM_RESET, GS_RESET,  # noqa: E402
                               MAX_LENGTH, SKIP, imported_tracks, timebase_for)

NOTE_SLOTS = 192
PERIOD_MS = 10
RESET_CONTROLLERS = [(0xB0, 1, 0), (0xB0, 64, 0), (0xB0, 121, 0), (0xB0, 123, 0), (0xD0, 0),
                     (0xE0, 0, 0x40)]


def played_events(track, scale):
    """(tick, bytes, note-off tick or None) of a track's events, in order."""
    out = []
    pending = {}
    for time_now, msg in track["items"]:
        kind = msg.type
        if kind == "note_on" and msg.velocity > 0:
            event = [scale(time_now), tuple(msg.bytes()), None, time_now]
            pending.setdefault((msg.channel, msg.note), []).append(event)
            out.append(event)
        elif kind in ("note_off", "note_on"):
            queue = pending.get((msg.channel, msg.note))
            if queue:
                event = queue.pop(0)
                event[2] = min(max(time_now - event[3], 1), MAX_LENGTH)
        elif kind == "sysex":
            out.append([scale(time_now), (0xF0,) + tuple(msg.data) + (0xF7,), None, time_now])
        else:
            out.append([scale(time_now), tuple(msg.bytes()), None, time_now])
    played = []
    for tick, data, length, _ in out:
        off = None
        if (data[0] & 0xF0) == 0x90:
            scaled = min(scale(length), MAX_LENGTH) if length is not None else 0
            off = tick + max(scaled, 1)
        played.append((tick, data, off))
    return played


def tempo_limit(mid):
    fastest = 120
    for track in mid.tracks:
        for msg in track:
            if msg.type == "set_tempo" and msg.tempo > 0:
                fastest = max(fastest, min(max((60000000 + msg.tempo // 2) // msg.tempo, 8), 250))
    return fastest


def expected_play(mid):
    division = mid.ticks_per_beat
    timebase = timebase_for(division)

    def scale(t):
        return t * timebase // division

    tracks, resets, _ = imported_tracks(mid)
    preroll = []
    if resets["gm"]:
        preroll.append((0xF0,) + GM_RESET + (0xF7,))
    if resets["gs"]:
        preroll.append((0xF0,) + GS_RESET + (0xF7,))
    by_channel = {t["channel"]: t["settings"] for t in tracks if t["settings"]}
    numbers = {name: number for number, name in CAPTURED_CONTROLLERS.items()}
    for channel in sorted(by_channel):
        settings = by_channel[channel]
        for name in sorted((n for n in settings if n != "program"), key=lambda n: numbers[n]):
            preroll.append((0xB0 | channel, numbers[name], settings[name]))
        if "program" in settings:
            preroll.append((0xC0 | channel, settings["program"]))

    events = {}  # tick -> bytes in play order
    for track in tracks:
        for tick, data, off in played_events(track, scale):
            events.setdefault(tick, []).append((data, off))
    return {"timebase": timebase, "preroll": preroll, "events": events,
            "song_end": max((scale(t["end_time"]) for t in tracks), default=0),
            "tempo_limit": tempo_limit(mid)}


def note_offs(expected, stop_tick):
    """The note-offs of the pending table: {tick: Counter} up to the stop,
    and the Counter of those the stop releases."""
    due = {}
    pending = []  # (due tick, bytes)
    for tick in sorted(expected["events"]):
        if tick > stop_tick:
            break
        still = []
        for when, data in pending:
            if when <= tick:
                due.setdefault(when, Counter())[data] += 1
            else:
                still.append((when, data))
        pending = still
        for data, off in expected["events"][tick]:
            if off is not None and len(pending) < NOTE_SLOTS:
                pending.append((off, (data[0], data[1], 0)))
    released = Counter()
    for when, data in pending:
        if when <= stop_tick:
            due.setdefault(when, Counter())[data] += 1
        else:
            released[data] += 1
    return due, released


def read_capture(path):
    rows = []
    with open(path) as f:
        for line in f:
            if line.startswith("#"):
                continue
            send, ideal, tick, port, data = line.rstrip("\n").split("\t")
            rows.append({"send": int(send), "ideal": int(ideal), "tick": int(tick), "port": port,
                         "bytes": tuple(bytes.fromhex(data))})
    return rows


def compare(expected, rows):
    """The first difference as text, or None."""
    first = next((i for i, r in enumerate(rows) if r["ideal"] >= 0), len(rows))
    last = max((i for i, r in enumerate(rows) if r["ideal"] >= 0), default=first - 1)
    preroll = [r["bytes"] for r in rows[:first]]
    if preroll != expected["preroll"]:
        return f"chase before the first tick: expected {expected['preroll'][:6]}, sent {preroll[:6]}"
    scheduled = rows[first:last + 1]
    after = rows[last + 1:]
    if any(r["ideal"] < 0 for r in scheduled):
        return "a message sent at once among the scheduled ones"
    if any(r["port"] != "A" for r in rows):
        return "a message on a port other than A"
    stop_tick = rows[-1]["tick"] if rows else 0
    song_end = expected["song_end"]
    # The update runs after every period; a period holds at most this many ticks.
    per_period = PERIOD_MS * expected["tempo_limit"] * expected["timebase"] // 60000 + 2
    if rows and not song_end < stop_tick <= song_end + per_period:
        return f"stopped at tick {stop_tick}, the song ends at {song_end}"
    for previous, row in zip(scheduled, scheduled[1:]):
        if row["tick"] < previous["tick"] or row["ideal"] < previous["ideal"]:
            return f"tick {row['tick']} sent after tick {previous['tick']}"
    offs, released = note_offs(expected, stop_tick)
    sent = {}
    for row in scheduled:
        sent.setdefault(row["tick"], []).append(row["bytes"])
    ticks = sorted(set(sent) | set(expected["events"]) | set(offs))
    for tick in ticks:
        if tick > stop_tick:
            if tick in expected["events"]:
                return f"events at tick {tick} lie past the stop at {stop_tick}"
            continue
        got = sent.get(tick, [])
        want_offs = offs.get(tick, Counter())
        count = sum(want_offs.values())
        if Counter(got[:count]) != want_offs:
            return f"tick {tick}: note-offs expected {dict(want_offs)}, sent {got[:count]}"
        want = [data for data, _ in expected["events"].get(tick, [])]
        if got[count:] != want:
            return f"tick {tick}: expected {want[:6]}, sent {got[count:count + 6]}"
    resets = []
    for channel in range(16):
        for message in RESET_CONTROLLERS:
            resets.append((message[0] | channel,) + message[1:])
    tail = [r["bytes"] for r in after]
    if tail[:len(resets)] != resets:
        return f"the stop's controller reset: sent {tail[:6]}"
    if Counter(tail[len(resets):]) != released:
        return f"the stop's note-offs: expected {dict(released)}, sent {tail[len(resets):][:6]}"
    return None


def play(cli, path, folder, *extra):
    capture = os.path.join(folder, "capture.tsv")
    result = subprocess.run([cli, "play", path, "--backend", "virtual", "--clock", "virtual",
                             "--capture", capture, *extra], capture_output=True, text=True,
                            errors="replace", timeout=600)
    return result, capture


def check_file(cli, path, folder):
    import mido
    try:
        mid = mido.MidiFile(path)
    except Exception as error:  # mido refuses: the tool must refuse or play, never crash
        result, _ = play(cli, path, folder)
        if result.returncode in (0, 3):
            return None
        return f"mido cannot read it ({error}) and play exits {result.returncode}"
    result, capture = play(cli, path, folder)
    if result.returncode != 0:
        return f"play exit {result.returncode}: {result.stderr[:200]}"
    expected = expected_play(mid)
    rows = read_capture(capture)
    if not expected["events"] and not rows:
        return None
    return compare(expected, rows)


def fixture(folder):
    """A small file with what play must get right: a tempo change, captured
    settings, a GM reset at a track's head, notes of two tracks at the same
    ticks, a note that ends and starts again at one tick, controllers, a
    program change, pitch bend, aftertouch, system exclusive, and notes that
    never end."""
    import mido
    mid = mido.MidiFile(type=1, ticks_per_beat=96)
    conductor = mido.MidiTrack()
    conductor.append(mido.MetaMessage("set_tempo", tempo=500000, time=0))
    conductor.append(mido.MetaMessage("set_tempo", tempo=400000, time=384))
    conductor.append(mido.MetaMessage("end_of_track", time=0))
    lead = mido.MidiTrack()
    lead.append(mido.Message("sysex", data=list(GM_RESET), time=0))
    lead.append(mido.Message("program_change", channel=2, program=5, time=0))
    lead.append(mido.Message("control_change", channel=2, control=7, value=100, time=0))
    for i in range(8):
        lead.append(mido.Message("note_on", channel=2, note=60 + i % 3, velocity=90,
                                 time=0 if i == 0 else 12))
        lead.append(mido.Message("note_off", channel=2, note=60 + i % 3, velocity=0, time=36))
    lead.append(mido.Message("note_on", channel=2, note=62, velocity=70, time=0))
    lead.append(mido.Message("control_change", channel=2, control=1, value=40, time=24))
    lead.append(mido.Message("pitchwheel", channel=2, pitch=1000, time=0))
    lead.append(mido.Message("sysex", data=[0x43, 0x10, 0x4C, 0, 0, 0x7E, 0], time=0))
    lead.append(mido.Message("note_on", channel=2, note=62, velocity=0, time=24))
    lead.append(mido.Message("note_on", channel=2, note=62, velocity=75, time=0))
    lead.append(mido.Message("program_change", channel=2, program=9, time=48))
    lead.append(mido.Message("note_on", channel=2, note=72, velocity=80, time=0))
    lead.append(mido.Message("note_off", channel=2, note=62, velocity=0, time=96))
    lead.append(mido.Message("note_on", channel=2, note=74, velocity=60, time=12))  # never ends
    lead.append(mido.MetaMessage("end_of_track", time=200))
    drums = mido.MidiTrack()
    for i in range(12):
        drums.append(mido.Message("note_on", channel=9, note=36 + i % 2, velocity=100,
                                  time=0 if i == 0 else 36))
        drums.append(mido.Message("note_off", channel=9, note=36 + i % 2, velocity=0, time=12))
    drums.append(mido.Message("note_on", channel=9, note=49, velocity=110, time=0))
    drums.append(mido.MetaMessage("end_of_track", time=20))
    multi = mido.MidiTrack()  # two channels: nothing is captured, all plays
    multi.append(mido.Message("control_change", channel=4, control=7, value=80, time=0))
    multi.append(mido.Message("note_on", channel=4, note=50, velocity=64, time=0))
    multi.append(mido.Message("note_on", channel=5, note=55, velocity=64, time=0))
    multi.append(mido.Message("note_off", channel=4, note=50, velocity=64, time=192))
    multi.append(mido.Message("aftertouch", channel=5, value=30, time=0))
    multi.append(mido.Message("note_off", channel=5, note=55, velocity=64, time=0))
    multi.append(mido.MetaMessage("end_of_track", time=0))
    mid.tracks += [conductor, lead, drums, multi]
    path = os.path.join(folder, "fixture.mid")
    mid.save(path)
    return path, mid


def case_fixture(cli, folder, corpus):
    path, mid = fixture(folder)
    # The checker's own model first: it must see what the fixture holds.
    expected = expected_play(mid)
    assert expected["preroll"][0] == (0xF0,) + GM_RESET + (0xF7,), expected["preroll"]
    assert (0xC2, 5) in expected["preroll"] and (0xB2, 7, 100) in expected["preroll"]
    assert any(data[0] == 0xF0 for ev in expected["events"].values() for data, _ in ev)
    difference = check_file(cli, path, folder)
    if difference:
        raise AssertionError(difference)


def case_corpus(cli, folder, corpus):
    if corpus is None or not os.path.isdir(corpus):
        print(f"SKIP: no corpus folder at {corpus}")
        return SKIP
    files = sorted(f for f in os.listdir(corpus) if f.lower().endswith((".mid", ".midi")))
    failures = []
    for name in files:
        difference = check_file(cli, os.path.join(corpus, name), folder)
        if difference:
            failures.append(f"{name}: {difference}")
    for failure in failures:
        print("FAIL", failure)
    print(f"{len(files) - len(failures)} of {len(files)} corpus files play as they should")
    if failures:
        raise AssertionError(f"{len(failures)} files differ")


def case_range(cli, folder, corpus):
    path, mid = fixture(folder)
    result, capture = play(cli, path, folder, "--from", "2", "--to", "2")
    assert result.returncode == 0, result.stderr
    rows = read_capture(capture)
    scheduled = [r for r in rows if r["ideal"] >= 0]
    assert scheduled, "nothing played in bar 2"
    # Bar 2 at 4/4 and 96 ticks per quarter: ticks 384 to 767.
    assert min(r["tick"] for r in scheduled) >= 384, scheduled[0]
    assert max(r["tick"] for r in rows) == 767, rows[-1]
    expected = expected_play(mid)
    want = [d for t in sorted(expected["events"]) if 384 <= t < 768 for d, _ in expected["events"][t]]
    got = [r["bytes"] for r in scheduled if not (r["bytes"][0] & 0xF0 == 0x90 and r["bytes"][2] == 0)]
    assert got == want, (got[:5], want[:5])
    assert "Stopped at    2:04:" in result.stdout, result.stdout


def case_loop_interrupt(cli, folder, corpus):
    """Real time through the loopback: Ctrl+C ends a loop cleanly."""
    path, _ = fixture(folder)
    capture = os.path.join(folder, "loop.tsv")
    proc = subprocess.Popen([cli, "play", path, "--backend", "virtual", "--capture", capture,
                             "--from", "1", "--to", "1", "--loop", "--period", "5"],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        time.sleep(3.0)  # bar 1 lasts 2 s at 120
        proc.send_signal(signal.SIGINT)
        out, err = proc.communicate(timeout=10)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    assert proc.returncode == 0, (proc.returncode, err)
    assert "(interrupted)" in out, out
    rows = read_capture(capture)
    scheduled = [r for r in rows if r["ideal"] >= 0]
    ticks = [r["tick"] for r in scheduled]
    assert max(ticks) < 384 and any(b < a for a, b in zip(ticks, ticks[1:])), "the loop did not wrap"
    # Every note that sounded has ended: note-ons and note-offs balance per key.
    sounding = Counter()
    for r in rows:
        data = r["bytes"]
        if data[0] & 0xF0 == 0x90:
            sounding[(data[0], data[1])] += 1 if data[2] > 0 else -1
    assert all(v == 0 for v in sounding.values()), {k: v for k, v in sounding.items() if v}
    assert rows[-1]["ideal"] == -1


def case_ports(cli, folder, corpus):
    result = subprocess.run([cli, "ports", "--backend", "virtual"], capture_output=True, text=True)
    assert result.returncode == 0, result.stderr
    lines = result.stdout.splitlines()
    assert lines[0] == "Output ports:" and lines[1].split() == ["A:", "Virtual", "Out", "virtual"], lines
    assert lines[2] == "Input ports:" and lines[3].split() == ["A:", "Virtual", "In", "virtual"], lines
    env = dict(os.environ, JACK_DEFAULT_SERVER=f"tessera-absent-{os.getpid()}")
    result = subprocess.run([cli, "ports", "--backend", "jack"], capture_output=True, text=True,
                            env=env)
    assert result.returncode == 0, result.stderr
    assert "Output ports:\n  none\n" in result.stdout, result.stdout
    assert "  jack: no JACK server running" in result.stdout, result.stdout


def case_refusals(cli, folder, corpus):
    path, _ = fixture(folder)
    for args, code, text in (
            (["play", path, "--backend", "virtual", "--port", "Q"], 2, "no output port Q"),
            (["play", path, "--backend", "virtual", "--port", "Nothing Here"], 2, "named Nothing Here"),
            (["play", path, "--backend", "virtual", "--capture", "x.tsv", "--clock", "fast"], 2, "fast"),
            (["play", path, "--backend", "jack", "--clock", "virtual"], 2, "needs --backend virtual"),
            (["play", os.path.join(folder, "absent.mid"), "--backend", "virtual"], 5, ""),
            (["play", path, "--backend", "jack"], 6, "No Output Ports are Available")):
        env = dict(os.environ, JACK_DEFAULT_SERVER=f"tessera-absent-{os.getpid()}")
        result = subprocess.run([cli, *args], capture_output=True, text=True, env=env)
        assert result.returncode == code, (args, result.returncode, result.stderr)
        assert text in result.stderr, (args, result.stderr)
    # A start past the song's end plays nothing, as the transport's Play.
    result, capture = play(cli, path, folder, "--from", "50")
    assert result.returncode == 0 and "Nothing to play" in result.stdout, result.stdout
    assert read_capture(capture) == []


def main():
    if len(sys.argv) not in (3, 4):
        print(__doc__)
        return 2
    cli, case = sys.argv[1], sys.argv[2]
    corpus = sys.argv[3] if len(sys.argv) == 4 else None
    try:
        import mido  # noqa: F401
    except ImportError:
        print("SKIP: python3-mido is not installed")
        return SKIP
    with tempfile.TemporaryDirectory() as folder:
        result = globals()["case_" + case](cli, folder, corpus)
    return result or 0


if __name__ == "__main__":
    sys.exit(main())
