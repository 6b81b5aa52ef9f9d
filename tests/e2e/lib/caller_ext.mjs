#!/usr/bin/env node
// Runs the scripted caller (caller/caller.mjs) with two options it does not
// have itself; every other argument is passed on to it unchanged.
//
//   node caller_ext.mjs [--charset utf8] [--telnet-extra] CALLER-ARGUMENTS...
//
//   --charset utf8   the caller's terminal speaks UTF-8: the door's bytes are
//                    decoded as UTF-8 (a character split between two reads is
//                    put together again) and what the script types is sent
//                    in UTF-8. Wall files that a step reads stay CP437, as
//                    the door writes them.
//   --telnet-extra   the caller's telnet client sends commands of its own
//                    inside its typing: each byte 1 (Ctrl-A) that a script
//                    types is replaced by WILL NAWS, a NAWS subnegotiation
//                    whose height is 255 (so IAC IAC inside it), DO ECHO, NOP
//                    and a TTYPE IS subnegotiation. Everything the caller
//                    sends is cut right after each IAC and each CR and
//                    written in pieces 40 ms apart, so that a command, an
//                    escaped 255 and a CR NUL most likely reach the door
//                    split over separate reads.
//
// Both work by wrapping the module objects that caller.mjs uses (iconv-lite,
// node:net, node:fs) before it is loaded, so the caller itself stays the one
// every end-to-end test runs. A UTF-8 run that never decoded the door's
// output fails, so a caller that stopped going through these objects is
// noticed rather than silently tested in CP437.
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import process from 'node:process';
import { createRequire } from 'node:module';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const callerPath = path.join(here, '..', 'caller', 'caller.mjs');
// Resolved from the caller's own directory: the very module object that its
// "import iconv from 'iconv-lite'" receives.
const iconv = createRequire(callerPath)('iconv-lite');

const IAC = 255, SB = 250, SE = 240, WILL = 251, DO = 253, NOP = 241;
const OPT_ECHO = 1, OPT_TTYPE = 24, OPT_NAWS = 31, TTYPE_IS = 0;
const telnetExtra = [
  IAC, WILL, OPT_NAWS,
  IAC, SB, OPT_NAWS, 0, 80, 0, IAC, IAC, IAC, SE,
  IAC, DO, OPT_ECHO,
  IAC, NOP,
  IAC, SB, OPT_TTYPE, TTYPE_IS, ...Buffer.from('XTERM'), IAC, SE,
];

const args = [];
let utf8 = false;
let extra = false;
const argv = process.argv.slice(2);
for (let i = 0; i < argv.length; i++) {
  if (argv[i] === '--charset') {
    const name = argv[++i];
    if (name !== 'utf8' && name !== 'cp437') throw new Error(`unknown charset ${name}`);
    utf8 = name === 'utf8';
  } else if (argv[i] === '--telnet-extra') {
    extra = true;
  } else {
    args.push(argv[i]);
  }
}

if (utf8) {
  const fileBuffers = new WeakSet();
  const readFileSync = fs.readFileSync;
  fs.readFileSync = (...a) => {
    const data = readFileSync(...a);
    if (Buffer.isBuffer(data)) fileBuffers.add(data);
    return data;
  };
  const decode = iconv.decode.bind(iconv);
  const encode = iconv.encode.bind(iconv);
  const stream = new TextDecoder('utf-8');
  let screenBytes = 0;
  iconv.decode = (buf, encoding, ...rest) => {
    if (encoding !== 'cp437' || fileBuffers.has(buf)) return decode(buf, encoding, ...rest);
    screenBytes += buf.length;
    return stream.decode(buf, { stream: true });
  };
  iconv.encode = (text, encoding, ...rest) =>
    encoding === 'cp437' ? Buffer.from(text, 'utf8') : encode(text, encoding, ...rest);
  process.on('exit', (code) => {
    if (code === 0 && screenBytes === 0) {
      console.log('FAIL --charset utf8: the door\'s output never went through the UTF-8 decoder');
      process.exitCode = 1;
    }
  });
}

if (extra) {
  const createConnection = net.createConnection;
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  net.createConnection = (...a) => {
    const socket = createConnection(...a);
    const write = socket.write.bind(socket);
    let queue = Promise.resolve();
    // Where the outgoing stream stands, so that a 1 that is an option number
    // (ECHO in the caller's own answers) is left alone.
    let state = 'data';
    socket.write = (data) => {
      const bytes = [];
      for (const b of Buffer.from(data)) {
        if (state === 'data' && b === 1) {
          bytes.push(...telnetExtra);
          continue;
        }
        bytes.push(b);
        if (state === 'data') state = b === IAC ? 'iac' : 'data';
        else if (state === 'iac') state = b >= WILL && b < IAC ? 'option' : 'data';
        else state = 'data';
      }
      const pieces = [];
      let start = 0;
      bytes.forEach((b, k) => {
        if (b === IAC || b === 13) { pieces.push(bytes.slice(start, k + 1)); start = k + 1; }
      });
      if (start < bytes.length) pieces.push(bytes.slice(start));
      queue = queue.then(async () => {
        for (const p of pieces) {
          if (socket.destroyed) return;
          write(Buffer.from(p));
          await sleep(40);
        }
      });
      return true;
    };
    return socket;
  };
}

process.argv = [process.argv[0], callerPath, ...args];
await import(pathToFileURL(callerPath).href);
