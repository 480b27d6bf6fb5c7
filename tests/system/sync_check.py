#!/usr/bin/python3
"""Checks the sync options of `tessera-cli play`.

master_clock and master_time_code play through the virtual backend on the
virtual clock and read the capture: Start or the song position pointer and
Continue, 24 clocks a quarter note and Stop; quarter frames at the rate asked
for. master_time_code_position plays from bar 1 and bar 30 at every rate,
with a song start of 0 and of one hour, and reads the labels the quarter
frames spell: they start at the song start plus the position's time.
jack_clock runs `play --sync-out clock` into `play --sync-in clock` on a
private dummy JACK server through a client of ours (jack_phrase bridge)
that passes the master's system messages on and logs the frame of every
note of the master, and another that logs the follower's. Over a minute of
play the follower (whose copy of the song has a tempo of its own) must keep
its position (when its notes are due: heard less its own output latency,
which it reports) within one tick of the master's and stop with its master;
the figures are printed. A clock JACK drops in an xrun (the server's log
says so) puts the follower a whole clock behind: it must then still keep
within a tick of the time line of the clocks it heard.

jack_time_code runs `play --sync-out mtc25` into `play --sync-in mtc` through
the same two bridges. Time code locks some frames ahead of what it first
hears and joins there: from that note on the follower must play every note
up to where the master's time code ended, and stop when it goes away; the
lag and the time it took to join are printed as measurements, and only a
lag beyond a frame fails.

jack_foreign_clock has Debian's jack_midi_clock as the master, started and
stopped through the JACK transport, with jitter on its clocks: the follower
must play each note at the frame of the clock it falls on, within a tick,
every note those clocks reach, and stop at the master's Stop.

Usage: sync_check.py TESSERA_CLI CASE [JACK_PHRASE]
Exits 0 when everything matches, 1 otherwise, 77 (skipped) without jackd.
"""

import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from jack_server import (RATE, JackServer, Processes, Skip,  # noqa: E402
                         run_case_main, xruns)
from smf_bytes import var_len  # noqa: E402

TIMEBASE = 192
SETTLE_SECONDS = 1.0


def write_song(path, bpm, notes, step, first_key=60, keys=12):
    """One track of `notes` notes, one every `step` ticks, half as long, their
    keys rising from `first_key` through `keys` keys and again."""
    micros = round(60e6 / bpm)
    track = b"\x00\xff\x51\x03" + micros.to_bytes(3, "big")
    for k in range(notes):
        key = first_key + k % keys
        track += var_len(0 if k == 0 else step // 2) + bytes([0x90, key, 100])
        track += var_len(step // 2) + bytes([0x80, key, 0])
    track += b"\x00\xff\x2f\x00"
    with open(path, "wb") as f:
        f.write(b"MThd" + (6).to_bytes(4, "big") + (0).to_bytes(2, "big") + (1).to_bytes(2, "big")
                + TIMEBASE.to_bytes(2, "big") + b"MTrk" + len(track).to_bytes(4, "big") + track)


def run(cli, *args, timeout=120, env=None):
    return subprocess.run([cli, *args], capture_output=True, text=True, errors="replace",
                          timeout=timeout, env=env)


def captured(cli, folder, song, *options):
    capture = os.path.join(folder, "capture.tsv")
    result = run(cli, "play", song, "--backend", "virtual", "--clock", "virtual", "--capture",
                 capture, *options)
    if result.returncode != 0:
        raise AssertionError(f"play exited {result.returncode}: {result.stderr}")
    rows = []
    with open(capture) as f:
        for line in f:
            if line.startswith("#"):
                continue
            _, _, tick, _, data = line.rstrip("\n").split("\t")
            rows.append((int(tick), bytes.fromhex(data)))
    return rows


def case_master_clock(cli, folder):
    song = os.path.join(folder, "song.mid")
    write_song(song, 120, 16, TIMEBASE)  # four bars
    problems = []
    for start_bar, first in ((1, [b"\xfa"]), (2, [b"\xf2\x10\x00", b"\xfb"])):
        rows = captured(cli, folder, song, "--sync-out", "clock", "--from", str(start_bar))
        system = [d for _, d in rows if d[0] >= 0xF0]
        if system[:len(first)] != first:
            problems.append(f"from bar {start_bar}: starts with {[d.hex() for d in system[:2]]}")
        if system[-1] != b"\xfc":
            problems.append(f"from bar {start_bar}: ends with {system[-1].hex()}, not Stop")
        clocks = system.count(b"\xf8")
        span = max(t for t, _ in rows) - 4 * TIMEBASE * (start_bar - 1)
        # A clock on the first tick and 24 a quarter note up to the stop.
        if abs(clocks - (24 * span / TIMEBASE + 1)) > 1:
            problems.append(f"from bar {start_bar}: {clocks} clocks for {span} ticks")
    without = [d for _, d in captured(cli, folder, song) if d[0] >= 0xF0]
    if without:
        problems.append(f"without --sync-out: {len(without)} system messages")
    return problems


def case_master_time_code(cli, folder):
    song = os.path.join(folder, "song.mid")
    write_song(song, 120, 8, TIMEBASE)  # about four seconds
    problems = []
    for option, fps, code in (("mtc24", 24, 0), ("mtc25", 25, 1), ("mtc29df", 29.97, 2),
                              ("mtc30", 30, 3)):
        rows = captured(cli, folder, song, "--sync-out", option)
        pieces = [d for _, d in rows if d[0] == 0xF1]
        seconds = max(t for t, _ in rows) / TIMEBASE * 0.5
        # Four quarter frames a frame over the song.
        if abs(len(pieces) - 4 * fps * seconds) > 8:
            problems.append(f"{option}: {len(pieces)} quarter frames in {seconds} s")
        rates = {(d[1] >> 1) & 3 for d in pieces if d[1] >> 4 == 7}
        if rates != {code}:
            problems.append(f"{option}: rate codes {rates}, expected {code}")
    return problems


def sent_labels(rows, code):
    """The time code labels (h, m, s, f) that the captured quarter frames of
    rate code `code` spell, each completed by its piece 7."""
    labels = []
    nibbles = {}
    for _, data in rows:
        if data[0] != 0xF1:
            continue
        piece, nibble = data[1] >> 4, data[1] & 0x0F
        nibbles[piece] = nibble
        if piece == 0:
            nibbles = {0: nibble}
        if piece == 7 and len(nibbles) == 8 and (nibble >> 1) & 3 == code:
            frames = nibbles[0] | (nibbles[1] & 1) << 4
            seconds = nibbles[2] | (nibbles[3] & 3) << 4
            minutes = nibbles[4] | (nibbles[5] & 3) << 4
            hours = nibbles[6] | (nibble & 1) << 4
            labels.append((hours, minutes, seconds, frames))
    return labels


def with_song_start(cli, folder, song, hours):
    """The song saved as a song file whose song start is HH:00:00:00."""
    path = os.path.join(folder, f"start{hours}.sng")
    converted = run(cli, "convert", song, path)
    if converted.returncode != 0:
        raise AssertionError(f"convert exited {converted.returncode}: {converted.stderr}")
    with open(path, "r+b") as f:
        f.seek(528)  # the song start's hours, minutes, seconds and frames
        f.write(bytes([hours, 0, 0, 0]))
    return path


def case_master_time_code_position(cli, folder):
    """Played from bar 30 of a 120 bpm song, 58 s after bar 1, the time code
    starts at 00:00:58:00 plus the song start, at every rate; in drop-frame
    it goes on from 59:28 to 01:00:02 of the next minute."""
    song = os.path.join(folder, "song.mid")
    write_song(song, 120, 160, TIMEBASE)  # forty bars
    problems = []
    for hours in (0, 1):
        played = song if hours == 0 else with_song_start(cli, folder, song, hours)
        for option, code in (("mtc24", 0), ("mtc25", 1), ("mtc29df", 2), ("mtc30", 3)):
            for bar, first in ((1, (hours, 0, 0, 0)), (30, (hours, 0, 58, 0))):
                rows = captured(cli, folder, played, "--sync-out", option, "--from", str(bar),
                                "--to", str(bar + 1))
                labels = sent_labels(rows, code)
                where = f"{option} from bar {bar}, song start {hours}:00:00:00"
                if not labels or labels[0] != first:
                    problems.append(f"{where}: first frame {labels[:1]}, expected {first}")
                    continue
                if option == "mtc29df" and bar == 30:
                    step = [(hours, 0, 59, 28), (hours, 1, 0, 2)]
                    if not any(labels[k:k + 2] == step for k in range(len(labels))):
                        problems.append(f"{where}: no step from 59:28 to 01:00:02 in {labels}")
    return problems


def case_refusals(cli, folder):
    song = os.path.join(folder, "song.mid")
    write_song(song, 120, 4, TIMEBASE)
    problems = []
    bad = run(cli, "play", song, "--sync-out", "smpte")
    if bad.returncode != 2 or "--sync-out takes clock" not in bad.stderr:
        problems.append(f"--sync-out smpte: {bad.returncode} {bad.stderr}")
    no_port = run(cli, "play", song, "--backend", "virtual", "--sync-in", "clock", "--input", "Q")
    if no_port.returncode != 2 or "there is no input port Q" not in no_port.stderr:
        problems.append(f"--input Q: {no_port.returncode} {no_port.stderr}")
    return problems


def logged_messages(log_path):
    """(port, frame, bytes) of each message in a probe's log."""
    with open(log_path) as f:
        for line in f:
            if line.startswith("#"):
                continue
            name, frame, data = line.rstrip("\n").split("\t")
            yield name, int(frame), bytes.fromhex(data)


def note_frames(log_path, port, keys=False):
    """The frames of the note-ons logged on `port`; with `keys`, as (key, frame)."""
    return [(data[1], frame) if keys else frame
            for name, frame, data in logged_messages(log_path)
            if name == port and len(data) == 3 and data[0] & 0xF0 == 0x90 and data[2] > 0]


def status_frames(log_path, port, status):
    """The frames of the messages of one status byte logged on `port`."""
    return [frame for name, frame, data in logged_messages(log_path)
            if name == port and data[0] == status]


def start_bridge(processes, server, client, name, log):
    """A jack_phrase bridge; returns it and its ports (in, out, probe)."""
    bridge = processes.start([client, "bridge", name, log], env=server.env,
                             stdout=subprocess.PIPE, text=True)
    ready = bridge.stdout.readline().split()
    if len(ready) != 4:
        raise AssertionError(f"the bridge {name} did not start: {ready}")
    return bridge, ready[1:]


class Follow:
    """What a master played into a follower left: the logs of both one's
    notes (relay and probe, by absolute frame), the follower's text and its
    output latency in frames."""

    def __init__(self, relay_log, probe_log, text, latency_frames):
        self.relay_log = relay_log
        self.probe_log = probe_log
        self.text = text
        self.latency_frames = latency_frames


def play_master(cli, server, master_song, *master_options):
    """A master of ours: `play` of the song into the relay's input."""
    def run_master(relay_in):
        master = run(cli, "play", master_song, "--backend", "jack", "--port", relay_in,
                     "--period", "1", *master_options, timeout=120, env=server.env)
        return [] if master.returncode == 0 else [
            f"the master exited {master.returncode}: {master.stderr}"]
    return run_master


def follow(cli, folder, bridge_client, processes, server, sync_in, follower_song, run_master):
    """Plays master -> relay -> follower -> probe: no loop in the graph, so
    every message reaches the next client in the cycle it was sent.
    `run_master(relay_in)` plays the master into the relay until it stops
    and returns its problems. Returns (problems, Follow or None)."""
    relay_log = os.path.join(folder, "relay.tsv")
    probe_log = os.path.join(folder, "probe.tsv")
    relay, (relay_in, relay_out, _) = start_bridge(processes, server, bridge_client, "relay",
                                                   relay_log)
    probe, (_, _, probe_in) = start_bridge(processes, server, bridge_client, "probe", probe_log)
    slave_log = os.path.join(folder, "follower.txt")
    with open(slave_log, "w") as out:
        slave = processes.start([cli, "play", follower_song, "--backend", "jack", "--sync-in",
                                 sync_in, "--input", relay_out, "--port", probe_in, "--period",
                                 "1", "--verbose"],
                                env=server.env, stdout=out, stderr=subprocess.STDOUT)

    def follower_text():
        with open(slave_log) as f:
            return f.read()

    until = time.monotonic() + 10
    while "Waiting for the master" not in follower_text():
        if slave.poll() is not None or time.monotonic() > until:
            return [f"the follower did not wait for its master: {follower_text()}"], None
        time.sleep(0.05)
    time.sleep(SETTLE_SECONDS)  # JACK connects the follower's port on its next cycles
    master_problems = run_master(relay_in)
    try:
        slave.wait(30)
    except subprocess.TimeoutExpired:
        return [f"the follower did not stop with its master: {follower_text()}"], None
    processes.end(relay)
    processes.end(probe)
    text = follower_text()
    if master_problems:
        return master_problems, None
    if slave.returncode != 0:
        return [f"the follower exited {slave.returncode}: {text}"], None
    heard = [line for line in text.splitlines() if line.startswith("first tick")]
    if not heard:
        return [f"the follower did not report its output latency: {text}"], None
    return [], Follow(relay_log, probe_log, text, int(heard[0].split()[-3]) * RATE / 1e6)


def case_jack_clock(cli, folder, bridge_client):
    bpm = 60
    frames_per_tick = RATE * 60 / (bpm * TIMEBASE)
    notes = 120
    song = os.path.join(folder, "song.mid")
    write_song(song, bpm, notes, TIMEBASE // 2)  # a minute of eighth notes
    # The follower's copy has a tempo of its own: it must keep to the master's.
    own_tempo = os.path.join(folder, "follower.mid")
    write_song(own_tempo, 90, notes, TIMEBASE // 2)
    processes = Processes()
    try:
        server = JackServer(processes, folder, "tessera-sync")
        problems, outcome = follow(cli, folder, bridge_client, processes, server, "clock",
                                   own_tempo, play_master(cli, server, song, "--sync-out",
                                                          "clock"))
        if outcome is None:
            return problems
        master_log, follower_log, rest = outcome.relay_log, outcome.probe_log, outcome.text
        latency_frames = outcome.latency_frames
        with open(master_log) as f:
            clocks = sum(1 for line in f if line.rstrip("\n").lower().endswith("\tf8"))
        leader = note_frames(master_log, "in")
        follower = note_frames(follower_log, "probe")
        if len(leader) != notes or len(follower) != notes:
            return [f"{len(leader)} notes from the master, {len(follower)} from the follower"]
        # The follower's position: when its notes were due, which is when
        # they are heard less its own output latency; the master's is what
        # it sends, clock and notes at the same frames.
        lags = [(f - latency_frames - m) / frames_per_tick for m, f in zip(leader, follower)]
        heard_lags = [(f - m) / frames_per_tick for m, f in zip(leader, follower)]
        tick_ms = frames_per_tick / RATE * 1000
        print(f"jack_clock: {notes} notes and {clocks} clocks over {notes / 2 * 60 / bpm:.0f} s; "
              f"follower position "
              f"lag in ticks (1 tick = {tick_ms:.2f} ms): min {min(lags):.2f} max {max(lags):.2f} "
              f"mean {sum(lags) / len(lags):.2f}; heard {latency_frames / RATE * 1000:.2f} ms "
              f"later still (its output latency): {min(heard_lags):.2f}..{max(heard_lags):.2f} "
              f"ticks; {[line for line in rest.splitlines() if line.startswith('Stopped')]}")
        problems = []
        if "the master's stop" not in rest and "the song's end" not in rest:
            problems.append(f"the follower did not stop with its master: {rest}")
        worst = max(lags, key=abs)
        if abs(worst) > 1:
            # A clock JACK dropped in an xrun puts any follower a whole clock
            # behind for good; against the clocks it did hear it must still
            # keep the master's time line.
            per_clock = TIMEBASE // 24
            off_line = max((lag - per_clock * round(lag / per_clock) for lag in lags), key=abs)
            lost = xruns(folder)
            if lost and abs(off_line) <= 1:
                print(f"jack_clock: the server reported {lost} xruns and the follower lost "
                      f"{round(max(lags) / per_clock)} clocks in them; against the clocks it "
                      f"heard it kept within {abs(off_line):.2f} ticks of the master")
            else:
                problems.append(f"the follower's position strays {worst:.2f} ticks from the "
                                f"master's")
        return problems
    finally:
        processes.end_all()


def case_jack_time_code(cli, folder, bridge_client):
    bpm = 60
    frames_per_tick = RATE * 60 / (bpm * TIMEBASE)
    ms_per_tick = frames_per_tick / RATE * 1000
    step = TIMEBASE // 4
    notes, first_key = 60, 30
    song = os.path.join(folder, "song.mid")
    # 15 s of sixteenths, each its own key: the follower joins on a sixteenth,
    # so its first note is its start, and every note is known by its key.
    write_song(song, bpm, notes, step, first_key, notes)
    processes = Processes()
    try:
        server = JackServer(processes, folder, "tessera-time-code")
        # The master stops a bar before the song's end: the follower stops
        # only because its time code went away.
        problems, outcome = follow(cli, folder, bridge_client, processes, server, "mtc", song,
                                   play_master(cli, server, song, "--sync-out", "mtc25", "--to",
                                               "3"))
        if outcome is None:
            return problems
        relay_log, probe_log, rest = outcome.relay_log, outcome.probe_log, outcome.text
        latency_frames = outcome.latency_frames
        leader = dict(note_frames(relay_log, "in", keys=True))
        played = note_frames(probe_log, "probe", keys=True)
        quarter_frames = status_frames(relay_log, "in", 0xF1)
        bars = 3
        if sorted(leader) != list(range(first_key, first_key + bars * 4 * TIMEBASE // step)):
            return [f"the master played {len(leader)} notes, not the {bars} bars asked for"]
        if not played:
            return [f"the follower never joined its master: {rest}"]
        keys = [key for key, _ in played]
        joined = keys[0] - first_key  # the note, and so the sixteenth, it joined at
        # The master's time code runs on while it holds at its stop, until the
        # stop itself: the follower goes as far as the last quarter frame says,
        # rounded to the nearest quarter frame, and one tick on (the chase
        # holds a tick only once the song has passed what it heard).
        ticks_per_quarter_frame = TIMEBASE * bpm / 60 / (4 * 25)
        reach = (len(quarter_frames) - 1 + 0.5) * ticks_per_quarter_frame + 1
        last_key = first_key + int(reach // step)
        problems = []
        if keys != list(range(keys[0], last_key + 1)):
            missing = sorted(set(range(keys[0], last_key + 1)) - set(keys))
            problems.append(f"the follower joined at note {joined} and played {len(keys)} notes "
                            f"of the {last_key + 1 - keys[0]} from there to the time code's last "
                            f"(tick {reach:.0f}); missing {missing}, keys in order "
                            f"{keys == sorted(keys)}")
        # The follower's position, as in jack_clock: when its notes were due,
        # heard less its own output latency.
        lags = [(frame - latency_frames - leader[key]) / frames_per_tick
                for key, frame in played if key in leader]
        join_ms = (played[0][1] - latency_frames - quarter_frames[0]) / RATE * 1000
        stopped = [line for line in rest.splitlines() if line.startswith("Stopped")]
        print(f"jack_time_code: joined at tick {joined * step}, {join_ms:.0f} ms after the "
              f"master's first quarter frame; follower position lag in ticks (1 tick = "
              f"{ms_per_tick:.2f} ms): min {min(lags):.2f} max {max(lags):.2f} mean "
              f"{sum(lags) / len(lags):.2f}; in ms: min {min(lags) * ms_per_tick:.1f} max "
              f"{max(lags) * ms_per_tick:.1f} mean {sum(lags) / len(lags) * ms_per_tick:.1f}; "
              f"heard {latency_frames / RATE * 1000:.2f} ms later still; "
              f"{len(keys) - len(lags)} notes past the master's last; {stopped}")
        if "the master's stop" not in rest:
            problems.append(f"the follower did not stop with its master: {rest}")
        # Time code is coarser than clock: it tells the master's place once
        # a frame (7.7 ticks here), and a follower that locked or counted a
        # frame wrong stays that far off. Runs keep within about 3 ticks.
        frame = TIMEBASE * bpm / 60 / 25
        if max(abs(lag) for lag in lags) > frame:
            problems.append(f"the follower's position lag {min(lags):.2f}..{max(lags):.2f} ticks "
                            f"strays beyond a frame ({frame:.2f} ticks)")
        return problems
    finally:
        processes.end_all()


def foreign_clock_master(processes, server, seconds, jitter_percent):
    """Debian's jack_midi_clock as the master: it sends Start, clocks at the
    tempo given and Stop as the JACK transport starts and stops, with
    `jitter_percent` of artificial jitter on its clocks."""
    tools = {name: shutil.which(name) for name in ("jack_midi_clock", "jack_transport")}
    missing = [name for name, path in tools.items() if path is None]
    if missing:
        raise Skip(f"{' and '.join(missing)} not installed")

    def transport(command):
        subprocess.run([tools["jack_transport"]], input=command + "\n", env=server.env,
                       capture_output=True, text=True, timeout=10)

    def run_master(relay_in):
        clock = processes.start([tools["jack_midi_clock"], "-b", "60", "-J", str(jitter_percent),
                                 relay_in], env=server.env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        until = time.monotonic() + 10
        while relay_in not in jack_connections(server, "jack_midi_clock:mclk_out"):
            if clock.poll() is not None or time.monotonic() > until:
                return [f"jack_midi_clock did not connect to {relay_in}"]
            time.sleep(0.1)
        transport("play")
        time.sleep(seconds)
        transport("stop")
        time.sleep(0.5)  # the Stop goes out in the next cycle
        processes.end(clock)
        return []
    return run_master


def jack_connections(server, port):
    """The ports `port` is connected to."""
    listing = subprocess.run(["jack_lsp", "-c", port], env=server.env, capture_output=True,
                             text=True, timeout=10).stdout.splitlines()
    return [line.strip() for line in listing[1:] if line.startswith((" ", "\t"))]


def case_jack_foreign_clock(cli, folder, bridge_client):
    bpm, seconds, jitter = 60, 30, 5
    frames_per_tick = RATE * 60 / (bpm * TIMEBASE)
    per_clock = TIMEBASE // 24
    step = TIMEBASE // 2
    song = os.path.join(folder, "follower.mid")
    # Eighth notes on a tempo of the follower's own, beyond what the master plays.
    write_song(song, 90, 2 * seconds * bpm // 60 + 20, step)
    processes = Processes()
    try:
        server = JackServer(processes, folder, "tessera-foreign-clock")
        problems, outcome = follow(cli, folder, bridge_client, processes, server, "clock", song,
                                   foreign_clock_master(processes, server, seconds, jitter))
        if outcome is None:
            return problems
        clocks = status_frames(outcome.relay_log, "in", 0xF8)
        starts = status_frames(outcome.relay_log, "in", 0xFA)
        played = note_frames(outcome.probe_log, "probe")
        if len(starts) != 1 or not clocks:
            return [f"the master sent {len(starts)} Starts and {len(clocks)} clocks"]
        # The first clock after Start is tick 0; a note every `step` ticks is
        # due at every (step / per_clock)-th clock from there.
        due = clocks[::step // per_clock]
        lags = [(frame - outcome.latency_frames - clock) / frames_per_tick
                for frame, clock in zip(played, due)]
        stopped = [line for line in outcome.text.splitlines() if line.startswith("Stopped")]
        print(f"jack_foreign_clock: jack_midi_clock at {bpm} bpm with {jitter}% jitter, "
              f"{len(clocks)} clocks; the follower played {len(played)} of the {len(due)} notes "
              f"they reach; position lag in ticks (1 tick = {frames_per_tick / RATE * 1000:.2f} "
              f"ms): min {min(lags, default=0):.2f} max {max(lags, default=0):.2f} mean "
              f"{sum(lags) / max(len(lags), 1):.2f}; {stopped}")
        problems = []
        if len(played) != len(due):
            problems.append(f"the follower played {len(played)} notes where the master's clocks "
                            f"reach {len(due)}")
        if "the master's stop" not in outcome.text:
            problems.append(f"the follower did not stop with its master: {outcome.text}")
        if lags and max(abs(lag) for lag in lags) > 1:
            problems.append(f"the follower's position lag {min(lags):.2f}..{max(lags):.2f} ticks "
                            f"strays beyond one tick of the master's clocks")
        return problems
    finally:
        processes.end_all()


def main():
    return run_case_main(__doc__, {"master_clock": case_master_clock,
                                   "master_time_code": case_master_time_code,
                                   "master_time_code_position": case_master_time_code_position,
                                   "refusals": case_refusals},
                         {"jack_clock": case_jack_clock, "jack_time_code": case_jack_time_code,
                          "jack_foreign_clock": case_jack_foreign_clock})


if __name__ == "__main__":
    sys.exit(main())
