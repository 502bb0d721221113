"""Loopback HTTP(S) server for the net tests.

Binds 127.0.0.1 on a free port, prints the port on one line and serves until
stdin closes (so it never outlives the test that started it). With
--cert/--key it speaks TLS.
"""

import argparse
import http.server
import os
import ssl
import sys
import threading
import urllib.parse

HITS = {}
HITS_LOCK = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # Headers and body go out in separate writes; without this each reply
    # waits for the delayed ACK.
    disable_nagle_algorithm = True

    def log_message(self, format, *args):
        pass

    def reply(self, code, body=b"", headers=()):
        if isinstance(body, str):
            body = body.encode()
        self.send_response(code)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def read_body(self):
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            data = b""
            while True:
                size = int(self.rfile.readline().split(b";")[0].strip(), 16)
                if size == 0:
                    while self.rfile.readline() not in (b"\r\n", b"\n", b""):
                        pass
                    return data
                data += self.rfile.read(size)
                self.rfile.readline()
        return self.rfile.read(int(self.headers.get("Content-Length", "0")))

    def handle_any(self, method):
        url = urllib.parse.urlsplit(self.path)
        query = dict(urllib.parse.parse_qsl(url.query, keep_blank_values=True))
        with HITS_LOCK:
            HITS[url.path] = HITS.get(url.path, 0) + 1
        body = self.read_body() if method == "POST" else b""

        if url.path == "/echo":
            lines = ["METHOD " + method]
            lines += ["HEADER %s: %s" % (k, v) for k, v in self.headers.items()]
            text = ("\n".join(lines) + "\nBODY ").encode() + body
            self.reply(200, text)
        elif url.path.startswith("/status/"):
            code = int(url.path[len("/status/"):])
            self.reply(code, "status %d" % code)
        elif url.path == "/redirect":
            self.reply(int(query.get("code", "302")), "moved",
                       [("Location", query["to"]), ("X-Hop", "first")])
        elif url.path == "/hops":
            left = int(query["n"])
            if left > 0:
                self.reply(302, "", [("Location", "/hops?n=%d" % (left - 1))])
            else:
                self.reply(200, "done")
        elif url.path == "/final":
            self.reply(200, "final", [("X-Final", "yes")])
        elif url.path == "/set-cookie":
            self.reply(200, "ok", [("Set-Cookie", "%s=%s; Path=/" % item) for item in query.items()])
        elif url.path == "/cookies":
            self.reply(200, self.headers.get("Cookie", ""))
        elif url.path == "/big":
            self.reply(200, b"a" * int(query["n"]))
        elif url.path == "/hits":
            with HITS_LOCK:
                self.reply(200, str(HITS.get(query["path"], 0)))
        elif url.path == "/lf-headers":
            # Bare line feeds, as some servers send.
            self.wfile.write(b"HTTP/1.1 200 OK\nContent-Length: 2\nX-Short: 1\n\nok")
            self.close_connection = True
        else:
            self.reply(404, "no such page")

    def do_GET(self):
        self.handle_any("GET")

    def do_POST(self):
        self.handle_any("POST")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert")
    parser.add_argument("--key")
    args = parser.parse_args()

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)

    def watch_stdin():
        sys.stdin.buffer.read()
        os._exit(0)

    threading.Thread(target=watch_stdin, daemon=True).start()
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
