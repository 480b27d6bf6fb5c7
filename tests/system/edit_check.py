#!/usr/bin/python3
"""Checks `tessera-cli edit` against computations of its own: transpose moves
every note of the scope and nothing else, quantize puts every note-on of the
scope on the grid (or leaves it where the rules keep it), reverse twice gives
the original, and a refused operation leaves OUT unwritten.

Usage: edit_check.py TESSERA_CLI CASE [CORPUS_DIR]
CASE: fixture (a small file written here) or corpus (skips with 77 when the
corpus is absent).
"""

import json
import os
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from smf_bytes import chunk, var_len  # noqa: E402

SKIP = 77


def track(events):
    """events: (absolute tick, bytes) in time order, then the end of track."""
    body, now = b"", 0
    for tick, data in events:
        body += var_len(tick - now) + data
        now = tick
    return chunk(b"MTrk", body + var_len(0) + bytes([0xFF, 0x2F, 0]))


def fixture():
    """Division 96; notes off the sixteenth grid, controllers, pressure and a
    program change on three tracks, one note close to the end of its track."""
    lead = []
    for i, (tick, key) in enumerate([(5, 60), (23, 62), (24, 64), (50, 65), (97, 67),
                                     (190, 70), (370, 72)]):
        lead.append((tick, bytes([0x90, key, 100])))
        lead.append((tick + 20 + i, bytes([0x80, key, 0])))
    lead.append((30, bytes([0xB0, 1, 40])))
    lead.append((31, bytes([0xA0, 64, 50])))
    lead.append((40, bytes([0xC0, 7])))
    lead.append((385, bytes([0xB0, 7, 90])))
    lead.sort(key=lambda e: e[0])
    bass = []
    for tick, key in [(0, 36), (47, 120), (95, 40), (143, 43), (300, 127)]:
        bass.append((tick, bytes([0x91, key, 90])))
        bass.append((tick + 30, bytes([0x81, key, 0])))
    bass.append((10, bytes([0xE1, 0, 70])))
    bass.sort(key=lambda e: e[0])
    head = chunk(b"MThd", struct.pack(">HHH", 1, 3, 96))
    tempo = track([(0, bytes([0xFF, 0x51, 3, 0x07, 0xA1, 0x20]))])
    return head + tempo + track(lead) + track(bass)


def run(cli, *args):
    return subprocess.run([cli, *args], capture_output=True, text=True, errors="replace")


def check(condition, what):
    if not condition:
        raise AssertionError(what)


def dump(cli, path):
    result = run(cli, "dump", path)
    check(result.returncode == 0, f"dump {path}: exit {result.returncode} {result.stderr[:200]}")
    return json.loads(result.stdout)


def patterns(song):
    """index -> (row, start, end, events) for every pattern of every track."""
    out = {}
    for t in song["tracks"]:
        for p in t["patterns"]:
            out[p["index"]] = (t["row"], p["start"], p["end"], p["events"])
    return out


def is_note(e):
    return e["status"] < 0xA0


def canonical(events):
    return sorted(json.dumps(e, sort_keys=True) for e in events)


def edit(cli, source, out, *args):
    if os.path.exists(out):
        os.remove(out)
    return run(cli, "edit", source, out, *args)


def check_transpose(cli, source, work, scope_args, rows):
    """+12 on the scope: every note and key-pressure key of the scope's
    patterns up 12 (held at 127), everything else as it was."""
    out = os.path.join(work, "transposed.sng")
    result = edit(cli, source, out, *scope_args, "--transpose", "12")
    check(result.returncode == 0, f"transpose: exit {result.returncode} {result.stderr[:300]}")
    before, after = patterns(dump(cli, source)), patterns(dump(cli, out))
    check(before.keys() == after.keys(), "transpose changed the patterns")
    for index, (row, start, end, events) in before.items():
        expected = []
        for e in events:
            e = json.loads(json.dumps(e))
            if (rows is None or row in rows) and (is_note(e) or 0xA0 <= e["status"] < 0xB0):
                e["data"][0] = min(127, e["data"][0] + 12)
            expected.append(e)
        got = after[index][3]
        check(canonical(got) == canonical(expected),
              f"transpose: pattern {index} (row {row}) differs from the expected keys")


def check_quantize(cli, source, work):
    """Sixteenths at 100 %: each note-on moves to its nearest grid line of
    its bar (ties later); one that would reach the pattern end stays."""
    song = dump(cli, source)
    out = os.path.join(work, "quantized.sng")
    result = edit(cli, source, out, "--quantize", "grid=16,strength=100")
    check(result.returncode == 0, f"quantize: exit {result.returncode} {result.stderr[:300]}")
    if len(song["conductor"]["timeSig"]) != 1:
        return  # bar lines move with the signatures; the unit tests cover that
    timebase = song["timebase"]
    grid = 48 * timebase // 192
    sig = song["conductor"]["timeSig"][0][1]
    # Index 0 is 2/2, 1..14 n/4, 15..29 n/8, 30..44 n/16.
    if sig == 0:
        bar = 2 * 2 * timebase
    elif sig <= 14:
        bar = (sig + 1) * timebase
    elif sig <= 29:
        bar = (sig - 14) * timebase // 2
    else:
        bar = (sig - 29) * timebase // 4
    after = patterns(dump(cli, out))
    for index, (row, start, end, events) in patterns(song).items():
        expected = []
        for e in events:
            if not is_note(e):
                continue
            t = e["t"]
            p = (start + t) % bar
            i = p // grid
            before, later = p - i * grid, (i + 1) * grid - p
            if before < later:
                t = max(0, t - before)
            elif t + later + start < end:
                t += later
            expected.append(t)
        got = sorted(e["t"] for e in after[index][3] if is_note(e))
        check(got == sorted(expected), f"quantize: pattern {index} note times {got[:8]} "
                                       f"!= {sorted(expected)[:8]}")
        others = [e for e in after[index][3] if not is_note(e)]
        check(canonical(others) == canonical([e for e in events if not is_note(e)]),
              f"quantize moved other events of pattern {index}")


def check_reverse_twice(cli, source, work):
    once, twice = os.path.join(work, "once.sng"), os.path.join(work, "twice.sng")
    for a, b in ((source, once), (once, twice)):
        result = edit(cli, a, b, "--reverse")
        check(result.returncode == 0, f"reverse: exit {result.returncode} {result.stderr[:300]}")
    before, after = patterns(dump(cli, source)), patterns(dump(cli, twice))
    for index, value in before.items():
        check(canonical(after[index][3]) == canonical(value[3]),
              f"reverse twice: pattern {index} differs")


def check_refusal(cli, source, work):
    out = os.path.join(work, "refused.sng")
    result = edit(cli, source, out, "--transpose", "1", "--move", "forward=100000")
    check(result.returncode == 3, f"refused move: exit {result.returncode}")
    check("out of the pattern" in result.stderr, f"refused move: stderr {result.stderr[:300]!r}")
    check(not os.path.exists(out), "a refused edit wrote OUT")
    result = edit(cli, source, out, "--timing", "200")
    if result.returncode == 3:
        check(not os.path.exists(out), "a refused timing change wrote OUT")
    result = edit(cli, source, out, "--track", "99", "--reverse")
    check(result.returncode == 2 and not os.path.exists(out), "an unused track was accepted")


def run_fixture(cli):
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "fixture.mid")
        with open(source, "wb") as f:
            f.write(fixture())
        rows = [t["row"] for t in dump(cli, source)["tracks"] if t["patterns"]]
        check(len(rows) >= 2, f"the fixture has {len(rows)} tracks with patterns")
        check_transpose(cli, source, work, [], None)
        check_transpose(cli, source, work, ["--track", str(rows[1])], {rows[1]})
        check_quantize(cli, source, work)
        check_reverse_twice(cli, source, work)
        check_refusal(cli, source, work)


def run_corpus(cli, corpus):
    if not os.path.isdir(corpus):
        print(f"no corpus at {corpus}")
        return SKIP
    files = sorted(f for f in os.listdir(corpus) if f.lower().endswith((".mid", ".midi")))
    checked = 0
    for name in files[:12]:
        source = os.path.join(corpus, name)
        if run(cli, "info", source).returncode != 0:
            continue
        with tempfile.TemporaryDirectory() as work:
            try:
                check_transpose(cli, source, work, [], None)
                check_quantize(cli, source, work)
                check_reverse_twice(cli, source, work)
            except AssertionError as e:
                raise AssertionError(f"{name}: {e}")
        checked += 1
    print(f"checked {checked} corpus files")
    return 0


def main():
    cli, case = sys.argv[1], sys.argv[2]
    if case == "fixture":
        run_fixture(cli)
        return 0
    if case == "corpus":
        return run_corpus(cli, sys.argv[3] if len(sys.argv) > 3 else "")
    print(f"unknown case {case}")
    return 2


if __name__ == "__main__":
    sys.exit(main())
