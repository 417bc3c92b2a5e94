#!/usr/bin/env python3
"""A loopback HTTPS server for the updater's end-to-end tests.

Makes a throwaway CA and a server certificate for 127.0.0.1 in DIR (DIR/ca.pem is what the test
trusts), prints "PORT <n> SILENT <m>", then answers every GET on port n from DIR/routes.json, read
again per request:
  {"/path": {"status": 200, "file": "name in DIR", "body": "text", "length": true, "delay": 0}}
"length": false sends the body without Content-Length (the connection end closes it); "delay"
holds the answer back that many seconds; "headers" adds response headers; "stall": true sends the
head and the first half of the body, then nothing more while the connection lasts; "trickle": t
sends the body in eight pieces, t seconds apart. Every request
is appended to DIR/requests.jsonl as {"path", "headers"}.
Port m accepts connections and never sends a byte; each one adds a line to DIR/silent.log.
"""
import http.server
import json
import os
import ssl
import subprocess
import socket
import sys
import threading
import time


def make_certificates(folder):
    def openssl(*args):
        subprocess.run(["openssl", *args], cwd=folder, check=True, capture_output=True)

    openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
            "-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=Quilmara test CA",
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign")
    openssl("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
            "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1")
    with open(os.path.join(folder, "server.ext"), "w") as ext:
        ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                  "extendedKeyUsage=serverAuth\n")
    openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
            "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "server.ext")


def handler_for(folder):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.0"  # the connection's end closes a body without a length

        def log_message(self, *args):
            pass

        def do_GET(self):
            with open(os.path.join(folder, "requests.jsonl"), "a") as log:
                log.write(json.dumps({"path": self.path, "headers": dict(self.headers)}) + "\n")
            with open(os.path.join(folder, "routes.json")) as routes_file:
                route = json.load(routes_file).get(self.path, {"status": 404})
            if "file" in route:
                with open(os.path.join(folder, route["file"]), "rb") as body_file:
                    body = body_file.read()
            else:
                body = route.get("body", "").encode()
            time.sleep(route.get("delay", 0))
            self.send_response(route.get("status", 200))
            for name, value in route.get("headers", {}).items():
                self.send_header(name, value)
            if route.get("length", True):
                self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            if route.get("stall", False):
                self.wfile.write(body[:len(body) // 2])
                self.wfile.flush()
                threading.Event().wait()
            if "trickle" in route:
                step = max(1, -(-len(body) // 8))
                for start in range(0, len(body), step):
                    self.wfile.write(body[start:start + step])
                    self.wfile.flush()
                    time.sleep(route["trickle"])
                return
            self.wfile.write(body)

    return Handler


class QuietServer(http.server.ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        pass  # a client that stops reading (a refused download) is expected here


def serve_silence(listener, folder):
    kept = []  # open, never answered
    while True:
        connection, _ = listener.accept()
        kept.append(connection)
        with open(os.path.join(folder, "silent.log"), "a") as log:
            log.write("accepted\n")


def main():
    folder = sys.argv[1]
    make_certificates(folder)
    silent = socket.create_server(("127.0.0.1", 0))
    threading.Thread(target=serve_silence, args=(silent, folder), daemon=True).start()
    server = QuietServer(("127.0.0.1", 0), handler_for(folder))
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(folder, "server.pem"), os.path.join(folder, "server.key"))
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print("PORT", server.server_address[1], "SILENT", silent.getsockname()[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
