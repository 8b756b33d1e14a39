#!/usr/bin/env python3
"""A local promotion server: the app list and its icons over HTTPS on 127.0.0.1.

    python3 tools/promo-server/promo_server.py [--port 8443] [--dir DIR] [--root DIR] [--plain]

Makes a self-signed certificate for 127.0.0.1 with openssl (kept in --dir,
a fresh temporary directory by default), writes a sample list and sample
icons there unless --root names a directory to serve instead, and prints the
flags that point the game at it. Standard library only.

A path that starts with /delay/SECONDS/ is answered SECONDS later with the
file named by the rest of the path, so slow servers can be tried without
restarting this one; one that starts with /nolength/ is answered without a
Content-Length header, so only the bytes themselves tell how long the body
is; one that starts with /redirect/ is answered with a redirect to the
address after it (a plain http:// one, say, which the game must refuse).
With --plain it serves plain HTTP instead, for showing that it is refused.
The tests of the HTTP client and of the promotion strip use it too.

Each connection is served on its own thread, TLS handshake included, so a
client that connects and then says nothing holds up no other.
"""
import argparse
import http.server
import os
import socket
import ssl
import struct
import subprocess
import sys
import tempfile
import time
import urllib.parse
import zlib

LIST_PATH = "icon/txt/list_android.txt"

# key, name, new mark, weight, colour; "quib" is our own app and is never shown.
SAMPLE_APPS = [
    ("plimber", "ズボラン", "1", 10, (0xE8, 0x5D, 0x4A)),
    ("quib", "ポルミン", "0", 5, (0x3A, 0x8F, 0xD8)),
    ("vortan", "ミケット", "0", 8, (0x4C, 0xB8, 0x6B)),
    ("quessa", "ガロピン", "1", 6, (0xF2, 0xB1, 0x3C)),
    ("drobble", "ネブリス", "0", 4, (0x8E, 0x5C, 0xC9)),
    ("tamlet", "ホロック", "0", 3, (0x2F, 0xB5, 0xB0)),
    ("zinnow", "ペタリア", "1", 2, (0xD9, 0x4F, 0x9B)),
]
STORE_DETAILS = "https://play.google.com/store/apps/details?id=com.quibstudio."
# A client that has not finished its handshake by then is dropped.
HANDSHAKE_SECONDS = 10


def png_bytes(width, height, pixel):
    """A PNG of `pixel(x, y) -> (r, g, b, a)`."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def icon(size, colour):
    """A rounded tile in `colour` with a white disc, `size` pixels square."""
    radius = size * 0.2
    centre = size / 2

    def pixel(x, y):
        px, py = x + 0.5, y + 0.5
        cx = min(max(px, radius), size - radius)
        cy = min(max(py, radius), size - radius)
        if (px - cx) ** 2 + (py - cy) ** 2 > radius ** 2:
            return (0, 0, 0, 0)
        if (px - centre) ** 2 + (py - centre) ** 2 < (size * 0.25) ** 2:
            return (255, 255, 255, 255)
        return colour + (255,)

    return png_bytes(size, size, pixel)


def write_samples(root, port):
    os.makedirs(os.path.join(root, "icon", "txt"), exist_ok=True)
    os.makedirs(os.path.join(root, "icon", "img"), exist_ok=True)
    lines = []
    for key, name, new_mark, weight, colour in SAMPLE_APPS:
        for suffix, size in (("-hd", 114), ("", 57)):
            with open(os.path.join(root, "icon", "img", key + suffix + ".png"), "wb") as f:
                f.write(icon(size, colour))
        image = "https://127.0.0.1:%d/icon/img/%s-hd.png" % (port, key)
        lines.append(" ".join([key, image, STORE_DETAILS + key, name, new_mark, str(weight)]))
    with open(os.path.join(root, LIST_PATH), "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


def make_certificate(directory):
    cert = os.path.join(directory, "cert.pem")
    key = os.path.join(directory, "key.pem")
    if not (os.path.exists(cert) and os.path.exists(key)):
        subprocess.run(
            ["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "30",
             "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
             "-keyout", key, "-out", cert],
            check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return cert, key


class Handler(http.server.BaseHTTPRequestHandler):
    root = "."

    def do_GET(self):
        if self.path.startswith("/redirect/"):
            self.send_response(302)
            self.send_header("Location", self.path[len("/redirect/"):])
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        parts = path.lstrip("/").split("/")
        if len(parts) > 2 and parts[0] == "delay":
            time.sleep(float(parts[1]))
            parts = parts[2:]
        declare_length = True
        if len(parts) > 1 and parts[0] == "nolength":
            declare_length = False
            parts = parts[1:]
        name = os.path.normpath("/".join(parts))
        full = os.path.join(self.root, name)
        if name.startswith("..") or os.path.isabs(name) or not os.path.isfile(full):
            self.send_error(404)
            return
        with open(full, "rb") as f:
            body = f.read()
        self.send_response(200)
        if declare_length:
            self.send_header("Content-Length", str(len(body)))
        # The web build reads the list and icons from a page on another origin.
        self.send_header("Access-Control-Allow-Origin", "*")
        self.end_headers()
        try:
            self.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            pass  # the game gave up on this answer, as it may

    def log_message(self, *args):
        pass


class TlsServer(http.server.ThreadingHTTPServer):
    """Accepts plain TCP on the serving thread and does the TLS handshake on
    the connection's own thread."""

    context = None

    def finish_request(self, request, client_address):
        request.settimeout(HANDSHAKE_SECONDS)
        try:
            tls = self.context.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError):
            return  # a client that never finished its handshake
        tls.settimeout(None)
        try:
            self.RequestHandlerClass(tls, client_address, self)
        finally:
            try:
                tls.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            tls.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--port", type=int, default=8443, help="0 picks a free port")
    parser.add_argument("--dir", help="where the certificate (and the samples) go")
    parser.add_argument("--root", help="serve this directory instead of the samples")
    parser.add_argument("--plain", action="store_true", help="plain HTTP, no TLS")
    args = parser.parse_args()

    directory = args.dir or tempfile.mkdtemp(prefix="quib-promo-")
    os.makedirs(directory, exist_ok=True)
    cert, key = make_certificate(directory)
    server_class = http.server.ThreadingHTTPServer if args.plain else TlsServer
    server = server_class(("127.0.0.1", args.port), Handler)
    port = server.server_address[1]
    Handler.root = args.root or os.path.join(directory, "www")
    if not args.root:
        write_samples(Handler.root, port)
    if not args.plain:
        server.context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        server.context.load_cert_chain(cert, key)

    # One write, so a reader that only wants the port line may close the pipe after it.
    sys.stdout.write("port %d\nserving %s\nstart the game with:\n"
                     "  quib --promo-url https://127.0.0.1:%d --ca-file %s\n"
                     % (port, Handler.root, port, cert))
    sys.stdout.flush()
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
