"""The scripted broadcaster: writes the demo channel's live status and overlays into the realtime
database through a second, independent client (the JS client of peers/rtdb/client.js),
and watches the viewers' presence records.

Once the first viewer's presence record appears it plays TIMELINE, and plays it again every
CYCLE_SECONDS while a viewer is there; when the last viewer leaves, its overlays are taken down
and it waits for the next one. Each write prints one line once the server acknowledged it,
  "broadcaster: <op> <overlay id> at <CLOCK_MONOTONIC seconds>",
where the time is when the client sent it (viewers may see it before the acknowledgement).

At the end of a cycle, at most once every DROP_EVERY_SECONDS (the first time in the first cycle),
the database server ends every client's connection, as a lost network would, and prints
  "broadcaster: database connections dropped at <CLOCK_MONOTONIC seconds>":
the viewers' apps see their connection lost and, a moment later, back. Their presence records go
with their connections and come back with them, so a new cycle begins once they are back.
"""
import json
import threading
import time

import demo_channel
from console import say

# Seconds after a cycle starts, what happens, and to which overlay. The poll stays long enough for
# a viewer to open it, vote once its options are shown (their reveal alone takes 3 s), and see the
# results, with time to spare on a slow machine.
TIMELINE = [
    (0.5, "add", "image"),
    (1.5, "add", "banner"),
    (2.5, "add", "poll"),
    (4.5, "change", "image"),
    (8.0, "remove", "image"),
    (9.5, "remove", "banner"),
    (14.5, "remove", "poll"),
    (15.0, "drop", None),
]
CYCLE_SECONDS = 16.5
# Longer than a client needs to count its connection as stable again (30 s for the SDK), so that
# its reconnection delay does not grow from one drop to the next.
DROP_EVERY_SECONDS = 60.0

OVERLAYS_PATH = f"channels/{demo_channel.CHANNEL_ID}/overlays"
VIEWERS_PATH = f"channels/{demo_channel.CHANNEL_ID}/streams/{demo_channel.LIVE_STREAM_ID}/viewers"


class Broadcaster:
    def __init__(self, client, database, api_url, state):
        self.client = client
        self.database = database
        self.last_drop = None
        self.api = api_url
        self.state = state
        self.next_id = 0
        self.pending = {}  # request id -> [event, answer]
        self.changed = threading.Condition(state.lock)
        self.stopping = False
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.reader = threading.Thread(target=self._read, daemon=True)

    def records(self, name, changed=False):
        return {
            "image": lambda: demo_channel.image(self.api, changed),
            "banner": lambda: demo_channel.banner(self.api),
            "poll": lambda: demo_channel.head_to_head_poll(self.api),
        }[name]()

    def _read(self):
        while True:
            line = self.client.read_line(3600)
            if line is None:
                if not self.client.running():
                    break
                continue
            try:
                message = json.loads(line)
            except ValueError:
                continue
            if "id" in message and message["id"] in self.pending:
                slot = self.pending.pop(message["id"])
                slot[1] = message
                slot[0].set()
            elif message.get("path") == VIEWERS_PATH and message.get("event") in ("added", "removed"):
                self._viewer(message["event"], message["key"], message.get("value"))
        with self.changed:
            self.stopping = True
            self.changed.notify_all()

    def _viewer(self, event, key, value):
        with self.changed:
            if event == "added":
                self.state.viewers[key] = value
                self.state.viewers_seen[key] = value
            else:
                self.state.viewers.pop(key, None)
            count = len(self.state.viewers)
            self.changed.notify_all()
        say(f"broadcaster: viewer {key} {event}, {count} watching")

    def call(self, op, path, value=None, seconds=10):
        """Sends one command to the client and waits for its answer (None on time-out)."""
        self.next_id += 1
        slot = [threading.Event(), None]
        self.pending[self.next_id] = slot
        command = {"id": self.next_id, "op": op, "path": path}
        if value is not None:
            command["value"] = value
        if not self.client.write_line(json.dumps(command)):
            return None
        slot[0].wait(seconds)
        return slot[1]

    def write(self, op, name, changed=False):
        record = self.records(name, changed)
        path = f"{OVERLAYS_PATH}/{record['id']}"
        answer = self.call("remove", path) if op == "remove" else self.call("set", path, record)
        if not answer or not answer.get("ok"):
            # The backend's stop ends the client, maybe in the middle of a write (the last viewer
            # leaves as a signal stops the app and the backend together): no failure.
            if not self.stopping:
                say(f"broadcaster: {op} {record['id']} failed: {answer}")
            return
        at = int(answer["sent"]) / 1e9
        with self.state.lock:
            self.state.actions.append({"op": op, "overlay": record["id"], "at": at})
        say(f"broadcaster: {op} {record['id']} at {at:.6f}")

    def drop(self):
        """Has the database server end every connection, unless it did so less than
        DROP_EVERY_SECONDS ago."""
        now = time.monotonic()
        if self.last_drop is not None and now - self.last_drop < DROP_EVERY_SECONDS:
            return
        if not self.database.write_line("drop"):
            return
        self.last_drop = now
        say(f"broadcaster: database connections dropped at {time.clock_gettime(time.CLOCK_MONOTONIC):.6f}")

    def seed(self):
        """Live status and the overlay that is there from the start; False when the database
        does not answer."""
        status = self.call("set", f"channels/{demo_channel.CHANNEL_ID}/live", demo_channel.live_status(), 20)
        watermark = demo_channel.watermark(self.api)
        overlay = self.call("set", f"{OVERLAYS_PATH}/{watermark['id']}", watermark)
        listening = self.call("listen", VIEWERS_PATH)
        return all(answer and answer.get("ok") for answer in (status, overlay, listening))

    def start(self):
        self.reader.start()

    def play(self):
        self.thread.start()

    def stop(self):
        with self.changed:
            self.stopping = True
            self.changed.notify_all()

    def _wait(self, predicate, seconds=None):
        with self.changed:
            return self.changed.wait_for(lambda: self.stopping or predicate(), seconds)

    def _run(self):
        cycle = 0
        while not self.stopping:
            self._wait(lambda: self.state.viewers)
            while not self.stopping and self.state.viewers:
                cycle += 1
                began = time.monotonic()
                say(f"broadcaster: cycle {cycle} begins")
                for offset, op, name in TIMELINE:
                    self._wait(lambda: not self.state.viewers, max(0.0, began + offset - time.monotonic()))
                    if self.stopping or not self.state.viewers:
                        break
                    if op == "drop":
                        self.drop()
                    else:
                        self.write(op, name, changed=op == "change")
                else:
                    self._wait(lambda: not self.state.viewers, max(0.0, began + CYCLE_SECONDS - time.monotonic()))
                    continue
                break
            if not self.stopping:
                for name in ("image", "banner", "poll"):
                    self.write("remove", name)
