#!/usr/bin/env node
// A second, independent realtime database client (the firebase JS SDK) driven over stdin/stdout.
//
//   node client.js <port>
//
// Reads one JSON command per line and answers with one JSON line per result or event:
//   {"id":1,"op":"set","path":"a/b","value":{...}}  -> {"id":1,"ok":true,"sent":"<ns>"}
//   {"id":2,"op":"remove","path":"a/b"}            -> {"id":2,"ok":true,"sent":"<ns>"}
//   {"id":3,"op":"listen","path":"a"}              -> {"id":3,"ok":true}, then per child event
//                                                     {"event":"changed","key":"k","value":...,"at":"<ns>"}
//   {"id":4,"op":"get","path":"a"}                 -> {"id":4,"ok":true,"value":...}
//   {"id":5,"op":"count","path":"a"}               -> {"id":5,"ok":true}; child events of "a" are only counted
//   {"id":6,"op":"await","event":"changed","count":n} -> {"id":6,"ok":true,"cpu":<us>} once n changes were counted
//   {"id":7,"op":"changes","path":"a","children":c,"count":n}
//                                                  -> {"id":7,"ok":true}: n writes of "a/ov<i % c>/name",
//                                                     all sent at once, each acknowledged
//   {"id":8,"op":"memory"}                          -> {"id":8,"ok":true,"rss":<bytes>,"peak":<bytes>}: this
//                                                     process's resident memory now and at its highest
// "cpu" is this process's user + system CPU time in microseconds (process.cpuUsage).
// Times are CLOCK_MONOTONIC nanoseconds (process.hrtime), the clock a C++ steady_clock reads too.
// Prints "ready" once connected.
'use strict';

const readline = require('readline');
const { initializeApp } = require('firebase/app');
const {
  getDatabase, connectDatabaseEmulator, ref, set, remove, get, onValue,
  onChildAdded, onChildChanged, onChildRemoved,
} = require('firebase/database');

const port = Number(process.argv[2]);
const app = initializeApp({ databaseURL: 'https://test.firebaseio.com', projectId: 'test' });
const db = getDatabase(app);
connectDatabaseEmulator(db, '127.0.0.1', port);

const now = () => process.hrtime.bigint().toString();
const cpu = () => {
  const usage = process.cpuUsage();
  return usage.user + usage.system;
};
const counted = { added: 0, changed: 0, removed: 0 };
const waiting = [];
const countEvent = (event) => () => {
  counted[event] += 1;
  for (let i = waiting.length - 1; i >= 0; i -= 1) {
    if (counted[waiting[i].event] >= waiting[i].count) waiting.splice(i, 1)[0].resolve();
  }
};
const print = (object) => process.stdout.write(`${JSON.stringify(object)}\n`);

async function run(command) {
  const location = ref(db, command.path);
  switch (command.op) {
    case 'set': {
      const sent = now();
      await set(location, command.value);
      return { sent };
    }
    case 'remove': {
      const sent = now();
      await remove(location);
      return { sent };
    }
    case 'get':
      return { value: (await get(location)).val() };
    case 'listen': {
      const report = (event) => (snapshot) => {
        print({ event, path: command.path, key: snapshot.key, value: snapshot.val(), at: now() });
      };
      onChildAdded(location, report('added'));
      onChildChanged(location, report('changed'));
      onChildRemoved(location, report('removed'));
      return {};
    }
    case 'count':
      onChildAdded(location, countEvent('added'));
      onChildChanged(location, countEvent('changed'));
      onChildRemoved(location, countEvent('removed'));
      return {};
    case 'await':
      if (counted[command.event] < command.count) {
        await new Promise((resolve) => waiting.push({ event: command.event, count: command.count, resolve }));
      }
      return { cpu: cpu() };
    case 'changes': {
      const writes = [];
      for (let i = 0; i < command.count; i += 1) {
        writes.push(set(ref(db, `${command.path}/ov${i % command.children}/name`), `change-${i}`));
      }
      await Promise.all(writes);
      return {};
    }
    case 'memory':
      return { rss: process.memoryUsage().rss, peak: process.resourceUsage().maxRSS * 1024 };
    default:
      throw new Error(`unknown op ${command.op}`);
  }
}

readline.createInterface({ input: process.stdin }).on('line', (line) => {
  if (!line.trim()) return;
  let command;
  try {
    command = JSON.parse(line);
  } catch (error) {
    print({ ok: false, error: `bad command: ${line}` });
    return;
  }
  run(command).then(
    (result) => print({ id: command.id, ok: true, ...result }),
    (error) => print({ id: command.id, ok: false, error: String(error) }),
  );
}).on('close', () => process.exit(0));

const connected = ref(db, '.info/connected');
let announced = false;
onValue(connected, (snapshot) => {
  if (snapshot.val() === true && !announced) {
    announced = true;
    print({ ready: true });
  }
});
