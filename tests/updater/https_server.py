#!/usr/bin/env python3
"""A loopback HTTPS server for the updater's end-to-end tests.

Makes a throwaway CA and a server certificate for 127.0.0.1 in DIR (DIR/ca.pem is what the test
trusts), prints "PORT <n>", then answers every GET from DIR/routes.json, read again per request:
  {"/path": {"status": 200, "file": "name in DIR", "body": "text", "length": true, "delay": 0}}
"length": false sends the body without Content-Length (the connection end closes it); "delay"
holds the answer back that many seconds; "headers" adds response headers. Every
request is appended to DIR/requests.jsonl as {"path", "headers"}.
"""
import http.server
import json
import os
import ssl
import subprocess
import sys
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
            self.wfile.write(body)

    return Handler


class QuietServer(http.server.ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        pass  # a client that stops reading (a refused download) is expected here


def main():
    folder = sys.argv[1]
    make_certificates(folder)
    server = QuietServer(("127.0.0.1", 0), handler_for(folder))
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(folder, "server.pem"), os.path.join(folder, "server.key"))
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print("PORT", server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
