"""A private dummy JACK server for the system tests, and the processes a
test started, ended by PID. Raises Skip when jackd is missing or does not
come up."""

import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench",
                                "timing"))
from run_timing import Processes  # noqa: E402,F401

RATE = 48000
PERIOD = 256


class Skip(Exception):
    pass


class JackServer:
    def __init__(self, processes, folder, name):
        jackd = shutil.which("jackd")
        if jackd is None:
            raise Skip("jackd is not installed")
        server = f"{name}-{os.getpid()}"
        self.env = dict(os.environ, JACK_NO_AUDIO_RESERVATION="1", JACK_DEFAULT_SERVER=server)
        self.log_path = os.path.join(folder, "jackd.log")
        log = open(self.log_path, "w")
        self.proc = processes.start([jackd, "-n", server, "-d", "dummy", "-r", str(RATE), "-p",
                                     str(PERIOD)], env=self.env, stdout=log, stderr=log)
        self.processes = processes
        if not self._wait_up(10.0):
            processes.end(self.proc)
            raise Skip(f"jackd did not start; see {self.log_path}")

    def _wait_up(self, seconds):
        lsp = shutil.which("jack_lsp")
        until = time.monotonic() + seconds
        while time.monotonic() < until:
            if self.proc.poll() is not None:
                return False
            if lsp is None:
                time.sleep(1.0)
                return self.proc.poll() is None
            probe = subprocess.run([lsp], env=self.env, capture_output=True, timeout=10)
            if probe.returncode == 0:
                return True
            time.sleep(0.2)
        return False


XRUN_ATTEMPTS = 3


def xruns(folder):
    """The xruns the server in `folder` reported: cycles in which a client was
    late and JACK dropped what it sent."""
    try:
        with open(os.path.join(folder, "jackd.log"), errors="replace") as f:
            return sum(1 for line in f if "XRun" in line)
    except OSError:
        return 0


def measure_despite_xruns(run_case, folder):
    """Runs a case on a fresh server until it passes or no xrun voids the
    measurement, at most XRUN_ATTEMPTS times. Returns the last problems."""
    for attempt in range(1, XRUN_ATTEMPTS + 1):
        problems = run_case()
        lost = xruns(folder)
        if not problems or not lost:
            return problems
        if attempt == XRUN_ATTEMPTS:
            return problems + [f"the JACK server reported {lost} xruns in each of {attempt} runs"]
        print(f"attempt {attempt}: {'; '.join(problems)}; the JACK server reported {lost} xruns, "
              f"in which it drops messages: measuring again")
    return problems


def run_case_main(doc, cases, jack_cases):
    """The main of a system check: argv is CLI CASE [JACK CLIENT]; a case of
    `cases` runs as case(cli, folder), one of `jack_cases` as case(cli,
    folder, client) and is measured again when an xrun voids it. Prints the
    problems; exits 0 when there are none, 1 otherwise, 77 when skipped."""
    if len(sys.argv) < 3:
        print(doc)
        return 2
    cli, case = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as folder:
        try:
            if case in jack_cases:
                jack_case = jack_cases[case]
                problems = measure_despite_xruns(lambda: jack_case(cli, folder, sys.argv[3]),
                                                 folder)
            else:
                problems = cases[case](cli, folder)
        except Skip as why:
            print(f"skipped: {why}")
            return 77
        except AssertionError as why:
            problems = [str(why)]
    for p in problems:
        print(p)
    print(f"{case}: {'ok' if not problems else f'{len(problems)} problems'}")
    return 0 if not problems else 1
