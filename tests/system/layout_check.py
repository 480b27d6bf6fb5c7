#!/usr/bin/python3
"""The window layout and the frame's place survive a restart of the real
tessera2 under Xvfb. A first run with a stored frame place learns the
built-in window places from the DEFAULT.WND it writes; a second run opens a
long MIDI file (which fits the track window's zoom to it), drags the track
window's title bar and corner, picks a pattern snap, switches multitrack
recording on, ticks the Vol column in the dialog a heading opens, shows the
fast menu from its icon, drags it and takes its title bar off, opens the
mixer and the notepad from the editors bar and moves the frame; a third run
starts without a file and must show the frame and the track window where the
second left them, and write back the same layout.
Skips (77) without Xvfb, xdotool or ImageMagick.
Usage: layout_check.py TESSERA2"""

import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

import mido

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_session import Display, close_greeting, have_display_tools  # noqa: E402

WINDOWS = ("track", "pianoRoll", "eventList", "score", "drum", "conductor", "notepad", "mixer",
           "transport", "fastMenu", "editorsBar")
TRACK, EVENT_LIST, NOTEPAD, MIXER, FAST_MENU, EDITORS = 0, 2, 6, 7, 9, 10


def read_layout(path):
    """Each window's (left, top, width, height, minimised, maximised, title bar,
    open) and the track window's options: 18 column flags, list width, zoom,
    snap and multitrack recording."""
    with open(path, "rb") as f:
        image = f.read()
    assert len(image) == 800 and image[:4] == b"wind", "not a layout file"
    places = []
    for i in range(len(WINDOWS)):
        at = 96 + 64 * i
        places.append(struct.unpack(">hhhh", image[at:at + 8]) + tuple(image[at + 8:at + 12]))
    at = 96 + 16
    track = {"columns": tuple(image[at:at + 18]),
             "listWidth": struct.unpack(">h", image[at + 18:at + 20])[0],
             "zoom": image[at + 20], "snap": image[at + 21], "multitrack": image[at + 22]}
    return places, track


def read_settings(path):
    values = {}
    with open(path) as f:
        for line in f:
            if "=" in line and not line.startswith("#"):
                key, value = line.split("=", 1)
                values[key.strip()] = value.strip()
    return values


def write_long_song(path, bars=120):
    song = mido.MidiFile(type=1, ticks_per_beat=192)
    for t in range(4):
        track = mido.MidiTrack()
        track.append(mido.MetaMessage("track_name", name=f"Line {t + 1}", time=0))
        track.append(mido.Message("note_on", channel=t, note=48 + t, velocity=90, time=0))
        track.append(mido.Message("note_off", channel=t, note=48 + t, velocity=0,
                                  time=bars * 4 * 192))
        song.tracks.append(track)
    song.save(path)


def xdo(env, *arguments):
    return subprocess.run(["xdotool"] + [str(a) for a in arguments], env=env,
                          capture_output=True, text=True).stdout


def frame_geometry(env, window):
    """(x, y, width, height) of an X window."""
    text = xdo(env, "getwindowgeometry", "--shell", window)
    values = dict(line.split("=", 1) for line in text.split() if "=" in line)
    return tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))


def column_colours(env, x, work):
    """The screen's pixel colours down column x, as (r, g, b) per row."""
    shot = os.path.join(work, "column.png")
    subprocess.run(["import", "-window", "root", shot], env=env, check=True)
    text = subprocess.run(["convert", shot, "-crop", f"1x4000+{x}+0", "+repage", "-depth", "8",
                           "txt:-"], capture_output=True, text=True, check=True).stdout
    colours = []
    for line in text.splitlines()[1:]:
        rgb = line.split("(", 1)[1].split(")", 1)[0].split(",")
        colours.append(tuple(int(float(v)) for v in rgb[:3]))
    return colours


def title_bar_rows(env, x, below, work):
    """The first run of rows below `below` whose pixels at x are the active
    title bar's blue: (top, bottom), or None."""
    colours = column_colours(env, x, work)
    top = None
    for y in range(below, len(colours)):
        r, g, b = colours[y]
        blue = b > r + 60 and b > 120
        if blue and top is None:
            top = y
        elif not blue and top is not None:
            return top, y - 1
    return None


def drag(env, start, end, steps=6):
    xdo(env, "mousemove", *start)
    time.sleep(0.2)
    xdo(env, "mousedown", 1)
    for i in range(1, steps + 1):
        xdo(env, "mousemove", start[0] + (end[0] - start[0]) * i // steps,
            start[1] + (end[1] - start[1]) * i // steps)
        time.sleep(0.05)
    xdo(env, "mouseup", 1)
    time.sleep(0.4)


def click(env, at):
    xdo(env, "mousemove", *at)
    time.sleep(0.15)
    xdo(env, "click", 1)
    time.sleep(0.4)


def choose_volume_column(env, heading):
    """Clicks a column heading and, when the column dialog opens, ticks
    "Vo&lume" and presses "&OK". False when no dialog opened."""
    click(env, heading)
    for _ in range(20):
        found = xdo(env, "search", "--onlyvisible", "--name", "^Select Track Columns$").split()
        if found:
            xdo(env, "windowfocus", "--sync", found[0])
            xdo(env, "key", "--clearmodifiers", "alt+l")
            time.sleep(0.2)
            xdo(env, "key", "--clearmodifiers", "alt+o")
            time.sleep(0.5)
            return True
        time.sleep(0.1)
    return False


def rearrange_fast_menu(env, icon, corner, away):
    """The fast menu starts as an icon: a double click shows the column at
    `corner`, its title bar drags it by `away`, and its system menu takes the
    title bar off."""
    xdo(env, "mousemove", icon[0], icon[1])
    time.sleep(0.2)
    xdo(env, "click", "--repeat", 2, "--delay", 80, 1)
    time.sleep(0.5)
    grip = (corner[0] + 30, corner[1] + 8)  # on the title bar, right of its system menu box
    drag(env, grip, (grip[0] + away[0], grip[1] + away[1]))
    xdo(env, "mousemove", grip[0] + away[0], grip[1] + away[1])
    time.sleep(0.2)
    xdo(env, "click", 3)
    time.sleep(0.5)
    xdo(env, "key", "t")  # "&Title Bar"
    time.sleep(0.5)


def quit_program(process):
    process.send_signal(signal.SIGTERM)
    process.wait(20)


def client_on_screen(env, window):
    """(left, top, width, height) of a window's client on the root, and the
    window manager's frame extents (left, right, top, bottom)."""
    info = subprocess.run(["xwininfo", "-id", window], env=env, capture_output=True,
                          text=True).stdout
    values = {}
    for line in info.splitlines():
        if ":" in line:
            key, value = line.split(":", 1)
            values[key.strip()] = value.strip()
    client = tuple(int(values[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y",
                                            "Width", "Height"))
    extents = subprocess.run(["xprop", "-id", window, "_NET_FRAME_EXTENTS"], env=env,
                             capture_output=True, text=True).stdout
    numbers = extents.split("=", 1)[1].split(",") if "=" in extents else ["0"] * 4
    return client, tuple(int(n) for n in numbers)


def window_states(env, window):
    return subprocess.run(["xprop", "-id", window, "_NET_WM_STATE"], env=env,
                          capture_output=True, text=True).stdout


def under_window_manager(program):
    if not shutil.which("openbox") or not shutil.which("xwininfo") or not shutil.which("xprop"):
        print("skip: openbox, xwininfo or xprop missing")
        return 77
    work = tempfile.mkdtemp()
    os.chmod(work, 0o700)
    display = Display(work)
    manager = None
    try:
        env = display.environment("user")
        manager = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        time.sleep(1.5)
        config = os.path.join(env["XDG_CONFIG_HOME"], "tessera-pro")
        settings_file = os.path.join(config, "SETTINGS.TXT")
        screen = (1280, 1024)

        # First start: maximised, the title bar and every edge on the screen.
        app = display.start(program, [], env)
        if not close_greeting(app, env):
            print("first start: the greeting did not appear or did not close")
            return 1
        window = display.window(app, env, name="^Tessera Pro", visible=True)
        time.sleep(1.5)
        (x, y, w, h), (left, right, top, bottom) = client_on_screen(env, window)
        states = window_states(env, window)
        if "MAXIMIZED_VERT" not in states or "MAXIMIZED_HORZ" not in states:
            print(f"first start: not maximised ({states.strip()})")
            return 1
        if top <= 0 or y - top < 0 or x - left < 0 or x + w + right > screen[0] \
                or y + h + bottom > screen[1]:
            print(f"first start: client {x},{y} {w}x{h} with frame {left},{right},{top},{bottom} "
                  "does not lie on the screen with its title bar")
            return 1
        quit_program(app)
        if read_settings(settings_file).get("frame-maximised") != "1":
            print("first start: the maximised frame was not kept as maximised")
            return 1

        # A stored normal place: the outer corner goes there, the client keeps its size.
        with open(settings_file, "w") as f:
            f.write("frame-left = 100\nframe-top = 80\nframe-width = 900\nframe-height = 700\n"
                    "frame-maximised = 0\n")
        app = display.start(program, [], env)
        if not close_greeting(app, env):
            print("stored place: the greeting did not appear or did not close")
            return 1
        window = display.window(app, env, name="^Tessera Pro", visible=True)
        time.sleep(1.5)
        (x, y, w, h), (left, right, top, bottom) = client_on_screen(env, window)
        if (x - left, y - top, w, h) != (100, 80, 900, 700) or "MAXIMIZED" in window_states(env, window):
            print(f"stored place: outer corner {x - left},{y - top}, client {w}x{h}, "
                  "not 100,80 900x700 in a normal window")
            return 1
        xdo(env, "windowmove", window, 150, 120)
        time.sleep(1.0)
        quit_program(app)
        settings = read_settings(settings_file)
        place = tuple(settings.get(k) for k in ("frame-left", "frame-top", "frame-width",
                                               "frame-height", "frame-maximised"))
        if place != ("150", "120", "900", "700", "0"):
            print(f"moved frame: stored as {place}, moved to 150,120")
            return 1
        print("under a window manager the frame starts maximised on the screen and keeps its place")
        return 0
    finally:
        if manager:
            manager.terminate()
            manager.wait()
        display.close()
        shutil.rmtree(work, ignore_errors=True)


def main():
    program = sys.argv[1]
    case = sys.argv[2] if len(sys.argv) > 2 else "restart"
    if not have_display_tools() or not shutil.which("import") or not shutil.which("convert"):
        print("skip: Xvfb, xdotool or ImageMagick missing")
        return 77
    if case == "window_manager":
        return under_window_manager(program)
    work = tempfile.mkdtemp()
    os.chmod(work, 0o700)
    display = Display(work)
    try:
        env = display.environment("user")
        config = os.path.join(env["XDG_CONFIG_HOME"], "tessera-pro")
        os.makedirs(config, exist_ok=True)
        layout_file = os.path.join(config, "DEFAULT.WND")
        settings_file = os.path.join(config, "SETTINGS.TXT")
        with open(settings_file, "w") as f:
            f.write("frame-left = 40\nframe-top = 30\nframe-width = 1100\nframe-height = 900\n"
                    "frame-maximised = 0\n")

        # First run: the stored frame place is used; the built-in places are learnt.
        app = display.start(program, [], env)
        window = display.program_window(app, env)
        if not window:
            print("first run: no main window")
            return 1
        time.sleep(1.0)
        geometry = frame_geometry(env, window)
        if geometry != (40, 30, 1100, 900):
            print(f"first run: the frame is at {geometry}, not at its stored 40,30 1100x900")
            return 1
        quit_program(app)
        built_in, built_in_track = read_layout(layout_file)
        left, top, width, height = built_in[TRACK][:4]
        fast = built_in[FAST_MENU]
        if fast[4:8] != (1, 0, 1, 1) or fast[2] <= 0 or fast[3] <= 0:
            print(f"first run: the fast menu stored as {fast}, not as an open icon with its place")
            return 1

        # Second run: change the track window, open two windows, move the frame.
        song = os.path.join(work, "LONG.MID")
        write_long_song(song)
        app = display.start(program, [song], env)
        window = display.program_window(app, env)
        if not window:
            print("second run: no main window")
            return 1
        time.sleep(1.5)
        # Right of the transport and the editors bar, so only title bars are blue there.
        probe = 700
        rows = title_bar_rows(env, 40 + probe, 30, work)
        if not rows:
            print("second run: the track window's title bar was not found")
            return 1
        client_y = rows[0] - top  # the client's top on the screen
        client_x = 40
        # Resize by the bottom-right corner, then move by the title bar.
        corner = (client_x + left + width - 3, client_y + top + height - 3)
        drag(env, corner, (corner[0] - 300, corner[1] + 120))
        drag(env, (client_x + left + 150, rows[0] + 8), (client_x + left + 210, rows[0] + 78))
        moved = (left + 60, top + 70, width - 300, height + 120)
        rows = title_bar_rows(env, client_x + probe, 30, work)
        if not rows or rows[0] != client_y + moved[1]:
            print(f"second run: the track window did not move as dragged (title rows {rows})")
            return 1
        view = (client_x + moved[0] + 4, rows[1] + 1)  # the track view's top-left, near enough
        # Pattern snap "  8": the combo box lists "Off", " 16", "  8", "  4", "Bar".
        click(env, (view[0] + 262, view[1] + 7))
        xdo(env, "key", "Up")
        xdo(env, "key", "Up")
        xdo(env, "key", "Return")
        time.sleep(0.4)
        click(env, (view[0] + 408, view[1] + 8))  # Multitrack Recording on
        # A click on the headings opens the column dialog where the window
        # offers it: "Vo&lume" is ticked there and the choice kept.
        if not choose_volume_column(env, (view[0] + 12, view[1] + 24)):
            print("second run: a press on a column heading opened no column dialog")
            return 1
        # The icon lies in the client's bottom right corner (the built-in track
        # window is as wide as the client, the event list reaches its bottom);
        # the column at its place, kept reachable on the client.
        client_height = built_in[EVENT_LIST][1] + built_in[EVENT_LIST][3]
        fast_x = min(fast[0], width - 40)
        away = (-700, 300)  # clear of the probe column and of the windows opened next
        rearrange_fast_menu(env, (client_x + width - 12, client_y + client_height - 12),
                            (client_x + fast_x, client_y + fast[1]), away)
        fast_moved = (fast_x + away[0], fast[1] + away[1])
        bar = built_in[EDITORS]
        click(env, (client_x + bar[0] + 2 * 33 + 17, client_y + bar[1] + 33 + 17))  # notepad
        click(env, (client_x + bar[0] + 3 * 33 + 17, client_y + bar[1] + 33 + 17))  # mixer
        xdo(env, "windowmove", window, 60, 50)
        xdo(env, "windowsize", window, 1150, 920)
        time.sleep(1.0)
        quit_program(app)
        changed, changed_track = read_layout(layout_file)
        settings = read_settings(settings_file)
        problems = []
        if changed[TRACK][:4] != moved:
            problems.append(f"track window stored at {changed[TRACK][:4]}, dragged to {moved}")
        if changed_track["snap"] != 2:
            problems.append(f"snap stored as {changed_track['snap']}, chosen 2")
        if changed_track["multitrack"] != 1:
            problems.append("multitrack recording not stored")
        volume = 6  # the columns in table order: Name, Patch, Prog, Bank, Ch, P, Vol, ...
        if changed_track["columns"][volume] != 1:
            problems.append("the Vol column ticked in the dialog is not stored")
        if changed_track["zoom"] == built_in_track["zoom"]:
            problems.append(f"the zoom stayed {changed_track['zoom']} after the long song")
        for index in (NOTEPAD, MIXER):
            if changed[index][7] != 1:
                problems.append(f"{WINDOWS[index]} not stored open")
        if changed[FAST_MENU][:2] != fast_moved or changed[FAST_MENU][4:8] != (0, 0, 0, 1):
            problems.append(f"fast menu stored as {changed[FAST_MENU]}, shown at {fast_moved} "
                            "without its title bar")
        place = tuple(settings.get(k) for k in ("frame-left", "frame-top", "frame-width",
                                               "frame-height", "frame-maximised"))
        if place != ("60", "50", "1150", "920", "0"):
            problems.append(f"frame place stored as {place}")
        if problems:
            print("second run: " + "; ".join(problems))
            return 1

        # Third run: everything comes back where the second run left it.
        app = display.start(program, [], env)
        window = display.program_window(app, env)
        if not window:
            print("third run: no main window")
            return 1
        time.sleep(1.5)
        geometry = frame_geometry(env, window)
        if geometry != (60, 50, 1150, 920):
            print(f"third run: the frame is at {geometry}, not where it was left")
            return 1
        rows = title_bar_rows(env, 60 + probe, 50, work)
        expected_top = client_y - 30 + 50 + moved[1]
        if not rows or rows[0] != expected_top:
            print(f"third run: the track window's title bar at {rows}, expected from {expected_top}")
            return 1
        quit_program(app)
        again, again_track = read_layout(layout_file)
        for index in (TRACK, NOTEPAD, MIXER, FAST_MENU):
            if again[index] != changed[index]:
                problems.append(f"{WINDOWS[index]} at {again[index]}, was {changed[index]}")
        if again_track != changed_track:
            problems.append(f"track options {again_track}, were {changed_track}")
        if problems:
            print("third run: " + "; ".join(problems))
            return 1
        print("the frame, the window places and the track window's options came back")
        return 0
    finally:
        display.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
