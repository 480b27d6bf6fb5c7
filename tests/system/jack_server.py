"""A private dummy JACK server for the system tests, and the processes a
test started, ended by PID. Raises Skip when jackd is missing or does not
come up."""

import os
import shutil
import subprocess
import sys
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
