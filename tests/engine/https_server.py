#!/usr/bin/env python3
"""A small HTTPS file server on 127.0.0.1 for the HTTP client's tests.

Serves the files under --root. Its certificate is made with openssl in
--cert-dir unless cert.pem and key.pem are already there. A query of
"delay=S" holds the answer back S seconds, so timeouts can be shown; one
of "nolength=1" leaves out the Content-Length header, so only the bytes
themselves tell how long the body is; "redirect=URL" answers 302 to URL.
With --plain it serves plain HTTP instead, for showing that it is refused.
Prints "port N" once it listens, then serves until killed.
"""
import argparse
import http.server
import os
import ssl
import subprocess
import sys
import time
import urllib.parse


def make_certificate(cert_dir):
    cert = os.path.join(cert_dir, "cert.pem")
    key = os.path.join(cert_dir, "key.pem")
    if not (os.path.exists(cert) and os.path.exists(key)):
        subprocess.run(
            ["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
             "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
             "-keyout", key, "-out", cert],
            check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return cert, key


class Handler(http.server.BaseHTTPRequestHandler):
    root = "."

    def do_GET(self):
        parts = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(parts.query)
        if "delay" in query:
            time.sleep(float(query["delay"][0]))
        if "redirect" in query:
            self.send_response(302)
            self.send_header("Location", query["redirect"][0])
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        name = os.path.normpath(urllib.parse.unquote(parts.path)).lstrip("/")
        path = os.path.join(self.root, name)
        if name.startswith("..") or not os.path.isfile(path):
            self.send_error(404)
            return
        with open(path, "rb") as f:
            body = f.read()
        self.send_response(200)
        if "nolength" not in query:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        try:
            self.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            pass  # the client gave up, which is what some tests want

    def log_message(self, *args):
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--cert-dir", required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--plain", action="store_true", help="plain HTTP, no TLS")
    args = parser.parse_args()
    Handler.root = args.root
    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    if not args.plain:
        cert, key = make_certificate(args.cert_dir)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print("port", server.server_address[1], flush=True)
    sys.stdout.close()
    server.serve_forever()


if __name__ == "__main__":
    main()
