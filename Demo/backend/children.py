"""Child processes of the backend, started and stopped one way.

A child gets pipes for stdin and stdout. It stops when its stdin closes (every peer here does),
and one still running after a short grace time gets SIGTERM, then SIGKILL; it is always reaped.
Should the backend itself die, the closed pipes stop the children as well.
"""
import queue
import subprocess
import threading


class Child:
    def __init__(self, name, command, cwd=None):
        self.name = name
        self.process = subprocess.Popen(command, cwd=cwd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        text=True, bufsize=1)
        self.lines = queue.Queue()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def read_line(self, seconds):
        """The next line the child prints; None at its end or after `seconds`."""
        try:
            return self.lines.get(timeout=seconds)
        except queue.Empty:
            return None

    def write_line(self, text):
        try:
            self.process.stdin.write(text + "\n")
            self.process.stdin.flush()
            return True
        except (BrokenPipeError, ValueError):
            return False

    def running(self):
        return self.process.poll() is None

    def close_input(self):
        """Asks the child to stop, without waiting for it (idempotent)."""
        try:
            self.process.stdin.close()
        except (BrokenPipeError, ValueError):
            pass

    def stop(self):
        """Ends the child (idempotent); its exit status."""
        self.close_input()
        for signal_it, grace in ((None, 1), (self.process.terminate, 3), (self.process.kill, 5)):
            if signal_it:
                signal_it()
            try:
                return self.process.wait(timeout=grace)
            except subprocess.TimeoutExpired:
                continue
        return self.process.returncode
