#!/usr/bin/env node
// Local realtime database server for the integration tests and the benchmark.
//
//   node peer.js [port]
//
// Runs firebase-server on a private port and sits in front of it on 127.0.0.1 (the given port, or a
// free one), adding what that server lacks: unlisten ("n"), onDisconnect ("o", "om", "oc", run when
// the client's socket closes) and get ("g"). The hello names this front address, so clients that
// reconnect to the host named there come back here. firebase-server sends the whole value of a
// listened location again after every change; the front sends each change at its own path instead,
// as the service does. Prints the port on the first line of stdout. A line "drop" on stdin ends every
// client's connection, and a line "held" prints {"held": N}: the disconnect operations held for the
// clients connected now (see below).
'use strict';

const readline = require('readline');
const WebSocket = require('ws');
const FirebaseServer = require('firebase-server');

const HOST = '127.0.0.1';
const requestedPort = Number(process.argv[2] || 0);

// Reassembles a peer's framed messages: a message made of digits only announces that many pieces.
function frameReader(onMessage) {
  let remaining = 0;
  let parts = [];
  return (text) => {
    if (remaining > 0) {
      parts.push(text);
      if (--remaining === 0) {
        const whole = parts.join('');
        parts = [];
        onMessage(whole);
      }
      return;
    }
    if (/^\d{1,6}$/.test(text)) {
      remaining = Number(text); // "0" is a keepalive and announces nothing
      return;
    }
    onMessage(text);
  };
}

const MAX_FRAME = 16384;

// Sends a message as the service does: whole when short, else as a count followed by pieces.
function sendFramed(socket, text) {
  if (socket.readyState !== WebSocket.OPEN) return;
  if (text.length <= MAX_FRAME) {
    socket.send(text);
    return;
  }
  const count = Math.ceil(text.length / MAX_FRAME);
  socket.send(String(count));
  for (let i = 0; i < count; i++) socket.send(text.slice(i * MAX_FRAME, (i + 1) * MAX_FRAME));
}

const trimPath = (path) => String(path).replace(/^\/+|\/+$/g, '');
const isContainer = (value) => value !== null && typeof value === 'object';

// The [path, value] pairs that turn `before` into `after`: each differing leaf, or the whole
// subtree where one side is not a container (null deletes).
function changesBetween(before, after, path, out) {
  if (isContainer(before) && isContainer(after)) {
    const keys = new Set([...Object.keys(before), ...Object.keys(after)]);
    for (const key of keys) {
      const lhs = before[key] === undefined ? null : before[key];
      const rhs = after[key] === undefined ? null : after[key];
      changesBetween(lhs, rhs, path ? `${path}/${key}` : key, out);
    }
  } else if (JSON.stringify(before) !== JSON.stringify(after)) {
    out.push([path, after]);
  }
  return out;
}

// Every listening socket gets the same text from the inner server after a change, and the same
// previous value to diff it against: the work is done once, so the socket served second does not
// wait for the whole work done again for the first.
let lastParsed = { text: null, message: null };
function parseShared(text) {
  if (lastParsed.text !== text) lastParsed = { text, message: JSON.parse(text) };
  return lastParsed.message;
}
let lastChanges = { before: undefined, after: undefined, path: null, changes: null };
function changesShared(before, after, path) {
  if (lastChanges.before !== before || lastChanges.after !== after || lastChanges.path !== path) {
    lastChanges = { before, after, path, changes: changesBetween(before, after, path, []) };
  }
  return lastChanges.changes;
}

function valueAt(root, path) {
  let node = root;
  for (const key of String(path).split('/').filter((k) => k.length > 0)) {
    if (node === null || typeof node !== 'object' || !(key in node)) return null;
    node = node[key];
  }
  return node === undefined ? null : node;
}

function reply(socket, requestId, data) {
  const body = data === undefined ? { s: 'ok', d: '' } : { s: 'ok', d: data };
  socket.send(JSON.stringify({ t: 'd', d: { r: requestId, b: body } }));
}

async function main() {
  const inner = new FirebaseServer({ host: HOST, port: 0 }, `${HOST}`, {});
  await new Promise((resolve) => setTimeout(resolve, 0));
  const innerPort = typeof inner.getPort === 'function' ? inner.getPort() : inner.port();

  // Our own connection to the inner server, used to run onDisconnect writes.
  const admin = new WebSocket(`ws://${HOST}:${innerPort}/.ws?v=5`);
  await new Promise((resolve, reject) => {
    admin.once('open', resolve);
    admin.once('error', reject);
  });
  let adminRequest = 0;
  const adminWrite = (action, path, data) => {
    admin.send(JSON.stringify({ t: 'd', d: { r: ++adminRequest, a: action, b: { p: path, d: data } } }));
  };

  const front = new WebSocket.Server({ host: HOST, port: requestedPort });
  await new Promise((resolve, reject) => {
    front.once('listening', resolve);
    front.once('error', reject);
  });
  const frontPort = front.address().port;
  const frontHost = `${HOST}:${frontPort}`;

  // Each connected client's disconnect operations, for the "held" line.
  const heldOps = new Set();

  front.on('connection', (client, request) => {
    const upstream = new WebSocket(`ws://${HOST}:${innerPort}${request.url}`);
    const waiting = [];
    const disconnectOps = [];
    heldOps.add(disconnectOps);
    let sawHello = false;
    // The value last sent for each listened path (undefined until the first).
    const listened = new Map();

    const toUpstream = (text) => {
      if (upstream.readyState === WebSocket.OPEN) upstream.send(text);
      else waiting.push(text);
    };
    upstream.on('open', () => waiting.splice(0).forEach((text) => upstream.send(text)));
    const fromUpstream = (text) => {
      const message = parseShared(text);
      // The hello names the inner server: name this front instead.
      if (!sawHello && message.t === 'c' && message.d && message.d.t === 'h') {
        sawHello = true;
        sendFramed(client, JSON.stringify({ ...message, d: { ...message.d, d: { ...message.d.d, h: frontHost } } }));
        return;
      }
      const push = message.t === 'd' && message.d && message.d.a === 'd' && message.d.b ? message.d.b : null;
      if (!push) {
        sendFramed(client, text);
        return;
      }
      const path = trimPath(push.p);
      if (!listened.has(path) || listened.get(path) === undefined) {
        // A first value, or a change below or above a listen: sent as it is, and the next
        // value of every listen it touches goes whole again.
        for (const other of listened.keys()) {
          if (other === path || other.startsWith(`${path}/`) || path.startsWith(`${other}/`) || path === '') {
            listened.set(other, undefined);
          }
        }
        if (listened.has(path)) listened.set(path, push.d);
        sendFramed(client, text);
        return;
      }
      const previous = listened.get(path);
      listened.set(path, push.d);
      for (const [at, value] of changesShared(previous, push.d, path)) {
        sendFramed(client, JSON.stringify({ t: 'd', d: { a: 'd', b: { p: at, d: value } } }));
      }
    };
    upstream.on('message', frameReader(fromUpstream));
    upstream.on('close', () => client.close());
    upstream.on('error', () => client.close());

    const handle = (text) => {
      let message;
      try {
        message = JSON.parse(text);
      } catch (error) {
        return; // not JSON: nothing the inner server would understand either
      }
      const data = message.t === 'd' ? message.d : null;
      const body = data && data.b ? data.b : {};
      switch (data && data.a) {
        case 'q':
          listened.set(trimPath(body.p), undefined);
          toUpstream(JSON.stringify(message));
          return;
        case 'n':
          listened.delete(trimPath(body.p));
          reply(client, data.r);
          return;
        case 'o':
        case 'om':
          disconnectOps.push({ action: data.a === 'o' ? 'p' : 'm', path: body.p, data: body.d });
          reply(client, data.r);
          return;
        case 'oc': {
          const prefix = String(body.p).replace(/\/+$/, '');
          for (let i = disconnectOps.length - 1; i >= 0; i--) {
            const path = String(disconnectOps[i].path).replace(/\/+$/, '');
            if (path === prefix || path.startsWith(prefix + '/') || prefix === '') disconnectOps.splice(i, 1);
          }
          reply(client, data.r);
          return;
        }
        case 'g':
          inner.getValue().then((root) => {
            if (client.readyState === WebSocket.OPEN) reply(client, data.r, valueAt(root, body.p));
          });
          return;
        default:
          toUpstream(JSON.stringify(message));
      }
    };
    client.on('message', (raw) => read(raw.toString()));
    const read = frameReader(handle);
    client.on('close', () => {
      upstream.close();
      heldOps.delete(disconnectOps);
      for (const op of disconnectOps.splice(0)) adminWrite(op.action, op.path, op.data);
    });
    client.on('error', () => upstream.close());
  });

  const stop = () => {
    front.close();
    admin.close();
    Promise.resolve(inner.close()).finally(() => process.exit(0));
    setTimeout(() => process.exit(0), 1000).unref();
  };
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);
  process.stdin.on('end', stop); // the test that started us went away
  // A line "drop" on stdin ends every client's connection at once, as a lost network would: each
  // one's onDisconnect writes run, and the clients connect again by themselves.
  readline.createInterface({ input: process.stdin }).on('line', (line) => {
    if (line.trim() === 'drop') for (const client of front.clients) client.terminate();
    if (line.trim() === 'held') {
      let held = 0;
      for (const ops of heldOps) held += ops.length;
      process.stdout.write(`${JSON.stringify({ held })}\n`);
    }
  });
  process.stdin.resume();

  process.stdout.write(`${frontPort}\n`);
}

main().catch((error) => {
  process.stderr.write(`rtdb peer: ${error && error.stack ? error.stack : error}\n`);
  process.exit(1);
});
