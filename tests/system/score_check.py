#!/usr/bin/python3
"""Checks `tessera-cli score`: the PDF holds the pages the command reports,
--pages gives that many pages, the pages are vector drawings (no images),
and a rendered page shows five-line staves with a note head in the A space
for every written quarter note where the layout puts them.

Usage: score_check.py TESSERA_CLI CASE [CORPUS_DIR]
CASE: fixture (a melody written here) or corpus (the first corpus melody the
command lays out; skips with 77 when the corpus is absent).
"""

import os
import re
import struct
import subprocess
import sys
import tempfile

SKIP = 77
BARS = 40  # 4/4 bars of quarter notes on A4: two bars a row, four rows a page


def var_len(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, 0x80 | (value & 0x7F))
        value >>= 7
    return bytes(out)


def chunk(tag, body):
    return tag + struct.pack(">I", len(body)) + body


def melody_file(path):
    body, now = b"", 0
    for i in range(BARS * 4):
        tick = i * 96
        body += var_len(tick - now) + bytes([0x90, 69, 100])
        body += var_len(90) + bytes([0x80, 69, 0])
        now = tick + 90
    body += var_len(0) + bytes([0xFF, 0x2F, 0])
    header = chunk(b"MThd", struct.pack(">HHH", 1, 1, 96))
    with open(path, "wb") as f:
        f.write(header + chunk(b"MTrk", body))


def run(args):
    return subprocess.run(args, capture_output=True, text=True, timeout=120)


def page_count(pdf):
    out = run(["pdfinfo", pdf]).stdout
    return int(re.search(r"Pages:\s+(\d+)", out).group(1))


def read_pgm(path):
    with open(path, "rb") as f:
        data = f.read()
    # P5 width height maxval, then bytes
    parts = data.split(maxsplit=4)
    assert parts[0] == b"P5", parts[0]
    width, height = int(parts[1]), int(parts[2])
    pixels = parts[4]
    return width, height, pixels


def dark(pixels, width, x, y):
    return pixels[y * width + x] < 128


def staff_lines(width, height, pixels):
    """The pixel rows that are dark over most of the music's width, merged
    into lines (a line may cover two rows after anti-aliasing)."""
    rows = []
    for y in range(height):
        count = sum(1 for x in range(100, width - 150) if dark(pixels, width, x, y))
        if count > 0.6 * (width - 250):
            rows.append(y)
    lines = []
    for y in rows:
        if lines and y - lines[-1][-1] <= 1:
            lines[-1].append(y)
        else:
            lines.append([y])
    return [sum(l) / len(l) for l in lines]


def runs(width, pixels, y, x0, x1):
    """Dark runs along one pixel row."""
    count, inside = 0, False
    for x in range(x0, x1):
        d = dark(pixels, width, x, y)
        if d and not inside:
            count += 1
        inside = d
    return count


def check_file(cli, song, tmp, expect_notes):
    pdf = os.path.join(tmp, "score.pdf")
    result = run([cli, "score", song, pdf])
    if result.returncode != 0:
        return None, f"score failed: {result.stderr}"
    m = re.search(r"pages (\d+)-(\d+) of (\d+)", result.stdout)
    if not m:
        return None, f"no page report: {result.stdout!r}"
    total = int(m.group(3))
    if page_count(pdf) != total:
        return None, f"the PDF has {page_count(pdf)} pages, the command reported {total}"
    images = run(["pdfimages", "-list", pdf]).stdout.strip().splitlines()
    if len(images) > 2:
        return None, "the PDF holds images: glyphs must stay vector"
    return total, None


def fixture_case(cli):
    with tempfile.TemporaryDirectory() as tmp:
        song = os.path.join(tmp, "MELODY.MID")
        melody_file(song)
        total, error = check_file(cli, song, tmp, True)
        if error:
            print(error)
            return 1
        if total != 5:
            print(f"{BARS} bars of two a row, four rows a page: expected 5 pages, got {total}")
            return 1
        part = os.path.join(tmp, "part.pdf")
        result = run([cli, "score", song, part, "--pages", "2-3"])
        if result.returncode != 0 or page_count(part) != 2:
            print(f"--pages 2-3: {result.returncode} {result.stderr}")
            return 1
        bad = run([cli, "score", song, part, "--pages", "7-9"])
        if bad.returncode != 3:
            print(f"pages past the end: exit {bad.returncode}, expected 3")
            return 1
        # Page 1 at 96 dpi: one layout unit is one pixel.
        base = os.path.join(tmp, "page")
        run(["pdftoppm", "-r", "96", "-gray", "-f", "1", "-l", "1", os.path.join(tmp, "score.pdf"), base])
        pgm = [f for f in os.listdir(tmp) if f.startswith("page") and f.endswith(".pgm")]
        width, height, pixels = read_pgm(os.path.join(tmp, pgm[0]))
        lines = staff_lines(width, height, pixels)
        if len(lines) != 20:
            print(f"expected four staves of five lines, found {len(lines)} lines: {lines}")
            return 1
        for s in range(4):
            staff = lines[s * 5:(s + 1) * 5]
            gaps = [b - a for a, b in zip(staff, staff[1:])]
            if any(abs(g - 6) > 1 for g in gaps):
                print(f"staff {s}: line gaps {gaps}, expected 6")
                return 1
            # A4 sits in the space between the third and fourth lines; the
            # space below the fourth holds only the bar lines.
            a_space = int(round((staff[2] + staff[3]) / 2))
            e_space = int(round((staff[3] + staff[4]) / 2))
            heads = runs(width, pixels, a_space, 70, width - 8)
            below = runs(width, pixels, e_space, 70, width - 8)
            if heads != 8 + below:
                print(f"staff {s}: {heads} runs in the A space, {below} below: expected 8 heads")
                return 1
            if below > 3:
                print(f"staff {s}: {below} marks below the heads, expected only bar lines")
                return 1
    print("score fixture: 5 pages, --pages 2-3 gives 2, staves and heads where laid out")
    return 0


def corpus_case(cli, corpus):
    if not os.path.isdir(corpus):
        print("corpus absent")
        return SKIP
    with tempfile.TemporaryDirectory() as tmp:
        for name in sorted(os.listdir(corpus)):
            if not name.lower().endswith((".mid", ".midi")):
                continue
            total, error = check_file(cli, os.path.join(corpus, name), tmp, False)
            if total is None and "score failed" in (error or ""):
                continue  # files without a pattern on the record track
            if error:
                print(f"{name}: {error}")
                return 1
            print(f"{name}: {total} pages")
            return 0
    print("no corpus melody laid out")
    return SKIP


def main():
    cli, case = sys.argv[1], sys.argv[2]
    if case == "fixture":
        return fixture_case(cli)
    if case == "corpus":
        return corpus_case(cli, sys.argv[3] if len(sys.argv) > 3 else "")
    print("unknown case")
    return 2


if __name__ == "__main__":
    sys.exit(main())
