#!/usr/bin/python3
"""The timing harness: how exactly `tessera-cli play --backend jack` places
its notes.

Starts a private JACK server on the dummy driver, starts our capture client
(it records the frame of every MIDI message it receives), plays a song into
it through the jack backend, and compares the note-on frames with the ideal
times of the song's tempo map (tick to µs through the conductor, from
`tessera-cli dump`), and with the scheduler's own ideal times (the same song
played on the virtual clock). Prints the median, 99th percentile and largest
error after subtracting the constant latency, and that latency. Every
process it starts is ended by its PID, also when something fails.

It measures; it does not judge the build. Without jackd it prints a note and
exits 0.

Usage: run_timing.py [--cli PATH] [--capture-client PATH] [--song FILE]
                     [--bars N] [--tempo BPM] [--period MS] [--keep DIR]
"""

import argparse
import json
import math
import os
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tests", "system"))
from smf_bytes import chunk, var_len  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD = os.path.join(HERE, "..", "..", "build", "default")
RATE = 48000
JACK_PERIOD = 256
TARGET_US = 1e6 / RATE  # one frame
# JACK's estimate of the time of each frame settles in the first seconds.
SETTLE_SECONDS = 3.0


class Processes:
    """What the harness started, ended in reverse order by PID."""

    def __init__(self):
        self.started = []

    def start(self, command, **options):
        proc = subprocess.Popen(command, **options)
        self.started.append(proc)
        return proc

    def end(self, proc, timeout=5.0):
        if proc.poll() is None:
            os.kill(proc.pid, signal.SIGTERM)
            try:
                proc.wait(timeout)
            except subprocess.TimeoutExpired:
                os.kill(proc.pid, signal.SIGKILL)
                proc.wait()

    def end_all(self):
        for proc in reversed(self.started):
            self.end(proc)


def write_song(path, bars, tempo):
    """Sixteenth notes on channel 1 and a chord of three on channel 2 at every
    beat, at 192 ticks per quarter note."""
    division = 192
    micros = round(60_000_000 / tempo)
    conductor = (b"\x00\xFF\x51\x03" + micros.to_bytes(3, "big") + b"\x00\xFF\x2F\x00")
    events = []  # (tick, order, bytes)
    for sixteenth in range(bars * 16):
        tick = sixteenth * 48
        key = 60 + (sixteenth * 5) % 12
        events.append((tick, 1, bytes([0x90, key, 96])))
        events.append((tick + 36, 0, bytes([0x80, key, 0])))
        if sixteenth % 4 == 0:
            for n, chord in enumerate((48, 52, 55)):
                events.append((tick, 2 + n, bytes([0x91, chord, 80])))
                events.append((tick + 180, 0, bytes([0x81, chord, 0])))
    events.sort()
    body = bytearray(b"\x00\xC0\x00\x00\xC1\x30")
    now = 0
    for tick, _, data in events:
        body += var_len(tick - now) + data
        now = tick
    body += b"\x00\xFF\x2F\x00"
    header = chunk(b"MThd", struct.pack(">HHH", 1, 2, division))
    with open(path, "wb") as f:
        f.write(header + chunk(b"MTrk", conductor) + chunk(b"MTrk", bytes(body)))


def tempo_map(dump):
    """tick -> µs from the song start, as the conductor (or the song's tempo) says."""
    timebase = dump["timebase"]
    entries = dump["conductor"]["tempo"] if dump["conductorOn"] else [[0, dump["tempo"]]]

    def micros(tick):
        total, start, bpm = 0.0, 0, entries[0][1]
        for at, value in entries[1:]:
            if at >= tick:
                break
            at = max(at, start)
            total += (at - start) * 60e6 / (bpm * timebase)
            start, bpm = at, value
        return total + (tick - start) * 60e6 / (bpm * timebase)
    return micros


def read_rows(path):
    header, rows = {}, []
    with open(path) as f:
        for line in f:
            if line.startswith("#"):
                parts = line[1:].split()
                if len(parts) == 2:
                    header[parts[0]] = parts[1]
                continue
            rows.append(line.rstrip("\n").split("\t"))
    return header, rows


def is_note_on(data):
    return len(data) == 3 and data[0] & 0xF0 == 0x90 and data[2] > 0


def first_tick_due(stderr):
    for line in stderr.splitlines():
        if line.startswith("first tick"):
            words = line.split()
            return int(words[2]), int(words[5])
    raise RuntimeError(f"tessera-cli did not say when its first tick was due: {stderr[:300]}")


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[max(0, math.ceil(fraction * len(ordered)) - 1)]


def errors_after_latency(measured, ideal):
    """(latency, |error| values) with the median offset as the constant latency."""
    offsets = [m - i for m, i in zip(measured, ideal)]
    latency = percentile(offsets, 0.5)
    return latency, [abs(o - latency) for o in offsets]


def fitted_slope(xs, ys):
    """The least-squares slope of ys over xs."""
    mx, my = sum(xs) / len(xs), sum(ys) / len(ys)
    spread = sum((x - mx) ** 2 for x in xs)
    return sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / spread if spread > 0 else 1.0


def wait_for_ready(proc, seconds):
    until = time.monotonic() + seconds
    while time.monotonic() < until:
        if proc.poll() is not None:
            return None
        readable, _, _ = select.select([proc.stdout], [], [], 0.2)
        if readable:
            line = proc.stdout.readline()
            if line.startswith("ready "):
                return line.split()
    return None


def run(args, folder, processes):
    env = dict(os.environ, JACK_NO_AUDIO_RESERVATION="1",
               JACK_DEFAULT_SERVER=f"tessera-timing-{os.getpid()}")
    server = env["JACK_DEFAULT_SERVER"]
    song = args.song
    if song is None:
        song = os.path.join(folder, "timing.mid")
        write_song(song, args.bars, args.tempo)
    dump = json.loads(subprocess.run([args.cli, "dump", song], capture_output=True, text=True,
                                     check=True).stdout)
    to_micros = tempo_map(dump)

    # The scheduler's own ideal times: the same song on the virtual clock.
    reference = os.path.join(folder, "reference.tsv")
    virtual = subprocess.run([args.cli, "play", song, "--backend", "virtual", "--clock", "virtual",
                              "--capture", reference, "--period", str(args.period), "--verbose"],
                             capture_output=True, text=True, check=True)
    _, virtual_first = first_tick_due(virtual.stderr)
    _, ref_rows = read_rows(reference)
    ref = [(int(r[2]), int(r[1]), bytes.fromhex(r[4])) for r in ref_rows if int(r[1]) >= 0]
    ref = [(tick, ideal, data) for tick, ideal, data in ref if is_note_on(data)]

    log = open(os.path.join(folder, "jackd.log"), "w")
    jackd = processes.start([shutil.which("jackd"), "-n", server, "-d", "dummy", "-r", str(RATE),
                             "-p", str(JACK_PERIOD)], env=env, stdout=log, stderr=log)
    frames_path = os.path.join(folder, "frames.tsv")
    client = "tessera-timing"  # a client named as its server cannot be reached
    capture, ready = None, None
    until = time.monotonic() + 10
    while ready is None and time.monotonic() < until:
        if jackd.poll() is not None:
            raise RuntimeError(f"jackd ended with {jackd.returncode}; see {log.name}")
        capture = processes.start([args.capture_client, frames_path, client], env=env,
                                  stdout=subprocess.PIPE, text=True)
        ready = wait_for_ready(capture, 3.0)
        if ready is None:
            processes.end(capture)
            time.sleep(0.2)
    if ready is None:
        raise RuntimeError("the capture client did not reach the JACK server")
    port = ready[1]
    time.sleep(SETTLE_SECONDS)

    played = subprocess.run([args.cli, "play", song, "--backend", "jack", "--port", port,
                             "--period", str(args.period), "--verbose"], env=env,
                            capture_output=True, text=True, timeout=3600)
    if played.returncode != 0:
        raise RuntimeError(f"play exit {played.returncode}: {played.stderr[:400]}")
    first_tick, first_due = first_tick_due(played.stderr)
    timer_line = next((l for l in played.stderr.splitlines() if l.startswith("timer:")), "")
    processes.end(capture, 10.0)
    processes.end(jackd)
    header, rows = read_rows(frames_path)
    rate = int(header["rate"])
    jack_ahead = int(header["jack_minus_monotonic_us"])
    got = [(int(r[0]), int(r[1]), bytes.fromhex(r[2])) for r in rows]
    got = [g for g in got if is_note_on(g[2])]
    if [g[2] for g in got] != [r[2] for r in ref]:
        raise RuntimeError(f"the JACK capture holds {len(got)} note-ons, the song {len(ref)}, "
                           "or they differ")
    if not got:
        raise RuntimeError("the song has no notes")

    start = to_micros(first_tick)
    map_us = [to_micros(tick) - start for tick, _, _ in ref]
    sched_us = [ideal - virtual_first for _, ideal, _ in ref]
    arrival_us = [jack_us - jack_ahead - first_due for _, jack_us, _ in got]
    nominal_us = [(frame - got[0][0]) * 1e6 / rate for frame, _, _ in got]
    # The dummy driver paces its frames by the raw monotonic clock, the
    # engine by CLOCK_MONOTONIC, which NTP slews by a few ppm: that rate is
    # fitted out in the second row of each comparison.
    slew = fitted_slope(sched_us, nominal_us)
    fitted_us = [us / slew for us in nominal_us]
    latency, _ = errors_after_latency(arrival_us, sched_us)
    arithmetic = [s - m for s, m in zip(sched_us, map_us)]
    designed = args.period * 1e3 + JACK_PERIOD * 1e6 / rate
    print(f"timing harness: {os.path.basename(song)}, {len(got)} note-ons over "
          f"{map_us[-1] / 1e6:.1f} s, timer period {args.period} ms, JACK dummy driver "
          f"{rate} Hz x {JACK_PERIOD} frames")
    print(f"  {timer_line}")
    print(f"  constant latency: {latency / 1e3:.3f} ms from the scheduler's due time to the "
          f"receiving frame (the backend adds one timer period and one JACK period: "
          f"{designed / 1e3:.3f} ms)")
    print(f"  the scheduler's integer tick arithmetic against the tempo map: "
          f"{min(arithmetic):.1f} .. {max(arithmetic):.1f} us")
    print(f"  frames against the engine clock: {(slew - 1) * 1e6:+.2f} ppm")
    print(f"  errors after the constant latency{'':20}median      p99      max  (us)  p99 frames")
    for name, measured, ideal in (
            ("tempo map, frames at 48000/s", nominal_us, map_us),
            ("tempo map, frames at the engine clock's rate", fitted_us, map_us),
            ("tempo map, each frame's time on the engine clock", arrival_us, map_us),
            ("scheduler's times, frames at 48000/s", nominal_us, sched_us),
            ("scheduler's times, frames at the engine clock's rate", fitted_us, sched_us),
            ("scheduler's times, each frame's time on the engine clock", arrival_us, sched_us)):
        _, errors = errors_after_latency(measured, ideal)
        median, p99, worst = percentile(errors, 0.5), percentile(errors, 0.99), max(errors)
        met = "met" if p99 <= TARGET_US else "not met"
        print(f"    {name:<56} {median:6.1f}  {p99:7.1f}  {worst:7.1f}  {p99 / TARGET_US:6.2f} {met}")
    print(f"  (target: p99 <= 1 frame, {TARGET_US:.1f} us)")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--cli", default=os.path.join(BUILD, "cli", "tessera-cli"))
    parser.add_argument("--capture-client",
                        default=os.path.join(BUILD, "bench", "timing", "timing_capture"))
    parser.add_argument("--song", help="a .mid or .sng file; default: a song the harness writes")
    parser.add_argument("--bars", type=int, default=16, help="bars of the written song")
    parser.add_argument("--tempo", type=int, default=120, help="tempo of the written song")
    parser.add_argument("--period", type=int, default=10, help="timer period in ms")
    parser.add_argument("--keep", help="a folder that keeps the captures and the server's log")
    args = parser.parse_args()
    if shutil.which("jackd") is None:
        print("timing harness: jackd is not installed; nothing measured")
        return 0
    for program in (args.cli, args.capture_client):
        if not os.access(program, os.X_OK):
            print(f"timing harness: {program} is not built")
            return 2
    # A signal ends the run through the finally below, which ends what it started.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    processes = Processes()
    folder = args.keep or tempfile.mkdtemp(prefix="tessera-timing-")
    os.makedirs(folder, exist_ok=True)
    try:
        run(args, folder, processes)
        return 0
    except (RuntimeError, subprocess.CalledProcessError, subprocess.TimeoutExpired) as error:
        print(f"timing harness failed: {error}")
        return 1
    finally:
        processes.end_all()
        if not args.keep:
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
