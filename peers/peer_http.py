"""What every loopback HTTP peer under peers/ shares.

`Handler` is the request handler base: HTTP/1.1 with kept-alive connections, no request log, one
write per answer (never cached, no body for HEAD), `answer`/`answer_json` to reply and `read_body` to take the request's body.
`serve` runs a handler on 127.0.0.1 until the test closes the peer's stdin (or it gets SIGTERM),
printing "LISTENING <port>" once the socket accepts connections.
"""
import json
import ssl
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # One write per answer, sent at once: no small-packet delays on kept-alive connections.
    wbufsize = 1 << 16
    disable_nagle_algorithm = True

    def log_message(self, *args):
        pass

    def read_body(self):
        """The request's body as bytes (empty without a Content-Length)."""
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length else b""

    def answer(self, status, body, content_type="application/json"):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-cache")
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def answer_json(self, status, payload):
        self.answer(status, json.dumps(payload).encode())



def serve(handler, port, tls=None):
    """Serves `handler` on 127.0.0.1:`port` until stdin closes; `tls` is (certificate, key) or None."""
    server = ThreadingHTTPServer(("127.0.0.1", port), handler)
    server.daemon_threads = True
    if tls:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(*tls)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(f"LISTENING {server.server_address[1]}", flush=True)
    try:
        sys.stdin.read()  # the test closes our stdin (or ends) to stop us
    except KeyboardInterrupt:
        pass
    server.shutdown()
