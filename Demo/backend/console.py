"""One line at a time on stdout, whole, from any thread of the backend."""
import sys
import threading

_lock = threading.Lock()


def say(text, error=False):
    stream = sys.stderr if error else sys.stdout
    with _lock:
        stream.write(text + "\n")
        stream.flush()
