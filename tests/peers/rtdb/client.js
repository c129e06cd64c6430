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
