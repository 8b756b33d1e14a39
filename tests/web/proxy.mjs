// A TCP proxy on 127.0.0.1 in front of a local server, standing for the
// network between a phone and its host. Everything the browser sends to the
// site, its service worker's requests included, goes through it:
//   - `link`: both directions share one link each way at so many bytes per
//     second, and every byte is held for half the round trip more;
//   - `hang()`: from then on connections are accepted and never answered,
//     as on a network that lets nothing through.
import net from 'node:net';

// One direction of the link: pieces cross it one after another, each taking
// its size over the rate, and arrive `delayMs` after they have crossed.
// A piece whose connection is gone by its turn takes no time. Without a
// rate they go straight through.
class OneWay {
  constructor(bytesPerSecond, delayMs) {
    this.bytesPerSecond = bytesPerSecond;
    this.delayMs = delayMs;
    this.queue = [];
    this.busy = false;
    this.carried = 0;
  }

  // Runs `deliver` once `bytes` more for `socket` have crossed the link.
  push(socket, bytes, deliver) {
    if (!this.bytesPerSecond) {
      deliver();
      return;
    }
    this.queue.push({ socket, bytes, deliver });
    if (!this.busy) this.next();
  }

  next() {
    let piece = this.queue.shift();
    while (piece && piece.socket.destroyed) piece = this.queue.shift();
    this.busy = piece !== undefined;
    if (!piece) return;
    setTimeout(() => {
      setTimeout(piece.deliver, this.delayMs);
      this.next();
    }, (piece.bytes * 1000) / this.bytesPerSecond);
  }

  send(socket, chunk) {
    const size = 16 * 1024;
    for (let at = 0; at < chunk.length; at += size) {
      const part = chunk.subarray(at, at + size);
      this.push(socket, part.length, () => {
        if (socket.destroyed) return;
        socket.write(part);
        this.carried += part.length;
      });
    }
  }

  // The end of the stream, after what was sent before it.
  end(socket) {
    this.push(socket, 0, () => socket.end());
  }
}

// Starts the proxy to `target` (http://127.0.0.1:PORT). `link` is
// { downBytesPerSecond, upBytesPerSecond, roundTripMs }, or null for none.
// Resolves with { address, hang(), close(), unanswered(), delivered() }:
// unanswered() counts the connections accepted since hang(), delivered()
// the bytes handed to the browser.
export function startProxy(target, link = null) {
  const { hostname, port } = new URL(target);
  const down = new OneWay(link?.downBytesPerSecond, (link?.roundTripMs ?? 0) / 2);
  const up = new OneWay(link?.upBytesPerSecond, (link?.roundTripMs ?? 0) / 2);
  const sockets = new Set();
  let hanging = false, unanswered = 0;
  const keep = (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
    socket.on('error', () => {});
  };
  const server = net.createServer({ allowHalfOpen: true }, (browser) => {
    keep(browser);
    if (hanging) {  // accepted, read, never answered
      ++unanswered;
      return;
    }
    const host = net.connect({ port: Number(port), host: hostname, allowHalfOpen: true });
    keep(host);
    host.on('error', () => browser.destroy());
    browser.on('error', () => host.destroy());
    host.on('data', (chunk) => {
      if (!hanging) down.send(browser, chunk);
    });
    browser.on('data', (chunk) => { if (!hanging) up.send(host, chunk); });
    host.on('end', () => { if (!hanging) down.end(browser); });
    browser.on('end', () => { if (!hanging) up.end(host); });
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve({
      address: `http://127.0.0.1:${server.address().port}`,
      // Connections already open are dropped: the browser's new ones hang.
      hang() {
        hanging = true;
        for (const socket of sockets) socket.destroy();
      },
      unanswered: () => unanswered,
      delivered: () => down.carried,
      close() {
        for (const socket of sockets) socket.destroy();
        return new Promise((done) => server.close(done));
      },
    }));
  });
}
