"""One line at a time on stdout, whole, from any thread of the backend; nothing once the reader
has gone."""
import sys
import threading

_lock = threading.Lock()


def say(text, error=False):
    stream = sys.stderr if error else sys.stdout
    with _lock:
        try:
            stream.write(text + "\n")
            stream.flush()
        except (BrokenPipeError, ValueError):
            pass  # whoever read our output has gone: nothing left to tell
