#!/usr/bin/env python3
"""The demo's local backend, all on 127.0.0.1, started by this one command:

    Demo/backend/backend.py [--port N] [--settings-dir DIR] [--media DIR]

  port N      the REST API, the HLS video and the pictures (default 8710)
  port N+1    the realtime database (the loopback peer peers/rtdb/peer.js)
  port N+2    the analytics collector (the loopback peer peers/collector/collector.py)
  and the scripted broadcaster, a second database client (peers/rtdb/client.js).

With --port 0 every service takes a free port. --settings-dir writes the host settings files the
SDK reads (REST host, database URL, analytics collector) for the ports in use into DIR. --media
names the folder of the pictures and the match video the build draws (default: build/Demo/media).
Prints "backend: ready <json of the addresses>" once everything answers, then runs until
SIGTERM or SIGINT, or until its stdin closes when stdin is a pipe; then it stops every child.
Exits with 2 and one line when a port is taken, the media are missing or a service does not start.
"""
import argparse
import errno
import json
import os
import signal
import socket
import stat
import sys
import threading

# The backend runs from the source tree: it leaves no compiled files there.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import api_server  # noqa: E402
import host_settings  # noqa: E402
from broadcaster import Broadcaster  # noqa: E402
from children import Child  # noqa: E402
from console import say  # noqa: E402

ROOT = api_server.ROOT
PEERS = os.path.join(ROOT, "peers")
DEFAULT_PORT = 8710
DEFAULT_MEDIA = os.path.join(ROOT, "build", "Demo", "media")


class BackendError(Exception):
    pass


def check_free(port, what):
    if port == 0:
        return
    probe = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    # As the servers themselves bind: connections of an earlier run still in TIME-WAIT do not
    # keep the port, a socket that listens on it does.
    probe.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    try:
        probe.bind(("127.0.0.1", port))
        probe.listen(1)
    except OSError as error:
        if error.errno == errno.EADDRINUSE:
            raise BackendError(f"port {port} ({what}) is taken on 127.0.0.1: stop what uses it "
                               f"(another demo backend?) or choose other ports with --port") from None
        raise BackendError(f"cannot use port {port} ({what}): {error.strerror}") from None
    finally:
        probe.close()


def check_media(folder):
    if not os.path.isfile(os.path.join(folder, "media.stamp")):
        raise BackendError(f"the demo's pictures and video are not in {folder}: build them with "
                           f"cmake --build build --target orvanetv-demo-media-files (scripts/demo does), "
                           f"or name their folder with --media")


def first_line(child, seconds, what):
    line = child.read_line(seconds)
    if line is None:
        raise BackendError(f"{what} did not start (is scripts/setup done? node_modules of peers/rtdb)")
    return line


def wait_for_stop(stop):
    if stat.S_ISFIFO(os.fstat(0).st_mode):
        def watch_stdin():
            sys.stdin.read()
            stop.set()
        threading.Thread(target=watch_stdin, daemon=True).start()
    for sig in (signal.SIGTERM, signal.SIGINT):
        signal.signal(sig, lambda *_: stop.set())
    while not stop.wait(1):
        pass


def main():
    parser = argparse.ArgumentParser(description="The OrvaneTV demo backend on 127.0.0.1")
    parser.add_argument("--port", type=int, default=DEFAULT_PORT,
                        help="REST/video port; the database takes the next, the collector the one after (0: free ports)")
    parser.add_argument("--settings-dir", help="write the host settings files for these ports here")
    parser.add_argument("--media", default=DEFAULT_MEDIA,
                        help="the folder of the pictures and video the build draws (default: build/Demo/media)")
    args = parser.parse_args()

    ports = [0, 0, 0] if args.port == 0 else [args.port, args.port + 1, args.port + 2]
    children = []
    state = api_server.BackendState()
    broadcaster = None
    try:
        check_media(args.media)
        for port, what in zip(ports, ("REST API and video", "realtime database", "analytics collector")):
            check_free(port, what)
        api = api_server.ApiServer(ports[0], state, args.media)
        api.start()

        database = Child("database", ["node", os.path.join(PEERS, "rtdb", "peer.js"), str(ports[1])])
        children.append(database)
        database_port = int(first_line(database, 30, "the realtime database"))
        collector = Child("collector", [sys.executable, os.path.join(PEERS, "collector", "collector.py"),
                                        str(ports[2])])
        children.append(collector)
        collector_port = int(first_line(collector, 10, "the analytics collector").split()[-1])

        client = Child("broadcaster", ["node", os.path.join(PEERS, "rtdb", "client.js"), str(database_port)])
        children.append(client)
        if '"ready"' not in first_line(client, 30, "the broadcaster's database client"):
            raise BackendError("the broadcaster's database client did not connect")
        broadcaster = Broadcaster(client, database, api.url, state)
        broadcaster.start()
        if not broadcaster.seed():
            raise BackendError("the realtime database did not take the demo channel's live status")
        broadcaster.play()

        addresses = {"api": api.url, "database": f"http://127.0.0.1:{database_port}?ns=demo",
                     "collector": f"http://127.0.0.1:{collector_port}", "channel": "demo"}
        if args.settings_dir:
            host_settings.write(args.settings_dir, addresses["api"], addresses["database"], addresses["collector"])
        say("backend: ready " + json.dumps(addresses))
        wait_for_stop(threading.Event())
        return 0
    except BackendError as error:
        say(f"backend: {error}", error=True)
        return 2
    except OSError as error:
        say(f"backend: {error}", error=True)
        return 2
    finally:
        if broadcaster:
            broadcaster.stop()
        # Every child is asked at once, so that their ends overlap.
        for child in children:
            child.close_input()
        for child in reversed(children):
            child.stop()
        # The REST API and video server ends with this process.
        say("backend: stopped")


if __name__ == "__main__":
    sys.exit(main())
