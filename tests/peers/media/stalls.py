"""Stream servers that stall, on 127.0.0.1, for the player's progress bound.

  stalls.py [PORT]     PORT 0 or none: a free port. Prints "LISTENING <port>".

/held/playlist.m3u8 reads the request and never answers: a master playlist that never comes.
/half/playlist.m3u8 is the fixture's finished playlist; each of its segments /half/segmentNN.ts
is announced whole (its full Content-Length), then only its first half is sent, and the
connection is held open. Held connections end with the process.
"""
import os
import sys
import threading
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import peer_http  # noqa: E402
from server import PLAYLIST_TYPE, load  # noqa: E402

FOREVER = threading.Event()  # never set: a held request waits until the process ends


def main():
    port = int(sys.argv[1]) if len(sys.argv) > 1 else 0
    vod, _, files = load()

    class Handler(peer_http.Handler):
        def do_GET(self):
            path = urllib.parse.urlsplit(self.path).path
            if path == "/held/playlist.m3u8":
                FOREVER.wait()
            if path == "/half/playlist.m3u8":
                return self.answer(200, vod, PLAYLIST_TYPE)
            folder, _, name = path.rpartition("/")
            if folder == "/half" and name in files:
                body = files[name]
                self.send_response(200)
                self.send_header("Content-Type", "video/mp2t")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body[: len(body) // 2])
                self.wfile.flush()
                FOREVER.wait()
            self.answer(404, b"", "text/plain")

    peer_http.serve(Handler, port)


if __name__ == "__main__":
    main()
