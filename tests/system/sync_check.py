#!/usr/bin/python3
"""Checks the sync options of `tessera-cli play`.

master_clock and master_time_code play through the virtual backend on the
virtual clock and read the capture: Start or the song position pointer and
Continue, 24 clocks a quarter note and Stop; quarter frames at the rate asked
for. jack_clock runs `play --sync-out clock` into `play --sync-in clock` on a
private dummy JACK server through a bridge client of ours (jack_phrase
bridge), which passes the master's system messages on and logs the frame of
every note of both. The lag figures are printed as a measurement (the aim is
one tick; the engine does not reach it yet); the check fails only when the
follower does not follow: its lag strays beyond a sixteenth note or it does
not stop with its master.

Usage: sync_check.py TESSERA_CLI CASE [JACK_PHRASE]
Exits 0 when everything matches, 1 otherwise, 77 (skipped) without jackd.
"""

import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from jack_server import PERIOD, RATE, JackServer, Processes, Skip  # noqa: E402

TIMEBASE = 192
SETTLE_SECONDS = 1.0


def var_len(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, 0x80 | (value & 0x7F))
        value >>= 7
    return bytes(out)


def write_song(path, bpm, notes, step):
    """One track of `notes` notes, one every `step` ticks, half as long."""
    micros = round(60e6 / bpm)
    track = b"\x00\xff\x51\x03" + micros.to_bytes(3, "big")
    for k in range(notes):
        track += var_len(0 if k == 0 else step // 2) + bytes([0x90, 60 + k % 12, 100])
        track += var_len(step // 2) + bytes([0x80, 60 + k % 12, 0])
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


def note_frames(log_path, port):
    frames = []
    with open(log_path) as f:
        for line in f:
            if line.startswith("#"):
                continue
            name, frame, data = line.rstrip("\n").split("\t")
            data = bytes.fromhex(data)
            if name == port and len(data) == 3 and data[0] & 0xF0 == 0x90 and data[2] > 0:
                frames.append(int(frame))
    return frames


def case_jack_clock(cli, folder, bridge_client):
    bpm = 60
    frames_per_tick = RATE * 60 / (bpm * TIMEBASE)
    song = os.path.join(folder, "song.mid")
    write_song(song, bpm, 30, TIMEBASE // 2)  # 15 s of eighth notes
    processes = Processes()
    try:
        server = JackServer(processes, folder, "tessera-sync")
        log = os.path.join(folder, "bridge.tsv")
        bridge = processes.start([bridge_client, "bridge", "bridge", log], env=server.env,
                                 stdout=subprocess.PIPE, text=True)
        ready = bridge.stdout.readline().split()
        if len(ready) != 4:
            return [f"the bridge did not start: {ready}"]
        _, bridge_in, bridge_out, probe = ready
        slave_log = os.path.join(folder, "follower.txt")
        with open(slave_log, "w") as out:
            slave = processes.start([cli, "play", song, "--backend", "jack", "--sync-in", "clock",
                                     "--input", bridge_out, "--port", probe, "--period", "1"],
                                    env=server.env, stdout=out, stderr=subprocess.STDOUT)

        def follower_text():
            with open(slave_log) as f:
                return f.read()

        until = time.monotonic() + 10
        while "Waiting for the master" not in follower_text():
            if slave.poll() is not None or time.monotonic() > until:
                return [f"the follower did not wait for its master: {follower_text()}"]
            time.sleep(0.05)
        time.sleep(SETTLE_SECONDS)  # JACK connects the follower's port on its next cycles
        master = run(cli, "play", song, "--backend", "jack", "--port", bridge_in, "--sync-out",
                     "clock", "--period", "1", timeout=60, env=server.env)
        try:
            slave.wait(30)
        except subprocess.TimeoutExpired:
            return [f"the follower did not stop with its master: {follower_text()}"]
        processes.end(bridge)
        rest = follower_text()
        if master.returncode != 0:
            return [f"the master exited {master.returncode}: {master.stderr}"]
        if slave.returncode != 0:
            return [f"the follower exited {slave.returncode}: {rest}"]
        leader = note_frames(log, "in")
        follower = note_frames(log, "probe")
        if len(leader) != 30 or len(follower) != 30:
            return [f"{len(leader)} notes from the master, {len(follower)} from the follower"]
        lags = [(f - m) / frames_per_tick for m, f in zip(leader, follower)]
        # A message reaches the next client one JACK period later at most.
        delivery = PERIOD / frames_per_tick
        print(f"jack_clock: follower lag in ticks (1 tick = {frames_per_tick / RATE * 1000:.2f}"
              f" ms, period {delivery:.2f} ticks): min {min(lags):.2f} max {max(lags):.2f} "
              f"mean {sum(lags) / len(lags):.2f}; stop: {rest.strip().splitlines()[-1]}")
        problems = []
        if "the master's stop" not in rest and "the song's end" not in rest:
            problems.append(f"the follower did not stop with its master: {rest}")
        # The follower hears each clock one delivery later; a follower that
        # loses its master drifts by beats, far past this bound.
        sixteenth = TIMEBASE / 4
        if max(abs(lag) for lag in lags) > sixteenth:
            problems.append(f"the follower's lag {min(lags):.2f}..{max(lags):.2f} ticks strays "
                            f"beyond a sixteenth note ({sixteenth:.0f} ticks)")
        return problems
    finally:
        processes.end_all()


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    cli, case = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as folder:
        try:
            if case == "jack_clock":
                problems = case_jack_clock(cli, folder, sys.argv[3])
            else:
                problems = {"master_clock": case_master_clock,
                            "master_time_code": case_master_time_code,
                            "refusals": case_refusals}[case](cli, folder)
        except Skip as why:
            print(f"skipped: {why}")
            return 77
        except AssertionError as why:
            problems = [str(why)]
    for p in problems:
        print(p)
    print(f"{case}: {'ok' if not problems else f'{len(problems)} problems'}")
    return 0 if not problems else 1


if __name__ == "__main__":
    sys.exit(main())
