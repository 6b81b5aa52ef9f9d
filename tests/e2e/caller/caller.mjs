#!/usr/bin/env node
// A remote caller for the door's end-to-end tests: a real terminal emulator
// (headless xterm, 80 columns) that receives the door's bytes decoded from
// CP437, over a tty, a raw TCP connection or a telnet connection, and runs a
// scripted visit against what its screen shows.
//
//   node caller.mjs --line tty:PATH | tcp:HOST:PORT | telnet:HOST:PORT
//                   [--rows 24] [--enter cr|crlf|crnul] [--charset cp437|utf8]
//                   [--telnet-extra] SCRIPT.json
//   node caller.mjs --replay FILE [--rows 24]
//                   feeds a file of the door's bytes to the screen and prints
//                   its rows, for a test's expected screen
//
//   --charset utf8   the caller's terminal speaks UTF-8: the door's bytes are
//                    decoded as UTF-8 (a character split between two reads is
//                    put together again) and what the script types is sent
//                    in UTF-8. Wall files that a step reads stay CP437, as
//                    the door writes them. The default is cp437.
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
// The script is a JSON array of steps, each an object with one action key:
//   {"waitText": "regex", "timeout": 10}    until the screen matches
//   {"waitCursor": [col, row]}              until the cursor stands there
//   {"sawCursor": [col, row], "left": {"ch", "fg"}}
//                                           the cursor stood there after some
//                                           piece of output since the last
//                                           send, with that cell to its left
//                                           (what arrives apart is seen
//                                           apart: no race with the polling)
//   {"send": "keys"}                        bytes to the door ("\r" is Enter)
//   {"sleep": ms}
//   {"expectRow": [row, "text"]}            the row's text, right-trimmed
//   {"expectCursor": [col, row]}
//   {"expectCells": {"row", "col", "text", "fg", "bg"}}
//                                           each character with PC colours
//   {"expectCoded": {"row", "col", "text", "fore", "bg"}}
//                                           a colour-coded text as the wall
//                                           writer shows it, rest of row blank
//   {"expectWall": {"file", "row", "fore"}} the 13 lines of a wall file
//   {"remember": {"name", "row", "col"}}    keeps a cell's foreground; "fg"
//                                           of expectCells may then be "$name"
//   {"saveScreen": "file.json"}             every cell: [character, fg, bg]
//   {"waitFile": "path", "timeout": 20}     until the file exists (the test
//                                           looked at the sysop's screen)
//   {"hangup": true}                        drop the carrier (close the line;
//                                           on a tty also end --hangup-pid,
//                                           the link that stands for a modem)
//   {"waitHangup": seconds}                 until the door closes the line
//   {"dump": true}                          print the screen
// Colours are PC numbers: 0-7 normal, +8 bright (bold), +16 blinking.
// Prints one line per step; on the first failure prints the screen and
// exits 1. Exit code 0 means every step passed.
import fs from 'node:fs';
import net from 'node:net';
import tty from 'node:tty';
import process from 'node:process';
import xterm from '@xterm/headless';
import iconv from 'iconv-lite';

const { Terminal } = xterm;

// ANSI colour index to PC colour number (and back: the table is its own
// inverse): the PC counts blue, green, cyan, red; ANSI red, green, yellow.
const ansiToPc = [0, 4, 2, 6, 1, 5, 3, 7];
const codeChars = '1234567890!@#$%';

function parseArgs(argv) {
  const opts = { rows: 24, enter: null, line: null, script: null, hangupPid: 0, replay: null,
                 charset: 'cp437', telnetExtra: false };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    if (a === '--line') opts.line = argv[++i];
    else if (a === '--rows') opts.rows = Number(argv[++i]);
    else if (a === '--enter') opts.enter = argv[++i];
    else if (a === '--hangup-pid') opts.hangupPid = Number(argv[++i]);
    else if (a === '--replay') opts.replay = argv[++i];
    else if (a === '--charset') opts.charset = argv[++i];
    else if (a === '--telnet-extra') opts.telnetExtra = true;
    else if (!opts.script) opts.script = a;
    else throw new Error(`unexpected argument ${a}`);
  }
  if (!opts.replay && (!opts.line || !opts.script)) {
    throw new Error('usage: caller.mjs --line tty:PATH|tcp:HOST:PORT|telnet:HOST:PORT [--rows N] ' +
                    '[--enter cr|crlf|crnul] [--charset cp437|utf8] [--telnet-extra] SCRIPT.json');
  }
  if (opts.charset !== 'cp437' && opts.charset !== 'utf8') throw new Error(`unknown charset ${opts.charset}`);
  return opts;
}

// The client side of telnet, as little as a caller needs: answer the door's
// offers (echo, suppress go-ahead, binary both ways), refuse everything
// else, strip commands and subnegotiations, unescape IAC IAC.
const IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
const OPT_BINARY = 0, OPT_ECHO = 1, OPT_SGA = 3;

class TelnetClient {
  constructor(sendRaw) {
    this.sendRaw = sendRaw;
    this.state = 'data';
    this.cmd = 0;
    this.him = new Map();  // options the door does
    this.us = new Map();   // options we do
    this.negotiations = [];
  }

  decode(chunk) {
    const out = [];
    for (const b of chunk) {
      switch (this.state) {
        case 'data':
          if (b === IAC) this.state = 'iac'; else out.push(b);
          break;
        case 'iac':
          if (b === IAC) { out.push(IAC); this.state = 'data'; }
          else if (b >= WILL && b <= DONT) { this.cmd = b; this.state = 'opt'; }
          else if (b === SB) this.state = 'sb';
          else this.state = 'data';  // NOP, GA and the like
          break;
        case 'opt':
          this.option(this.cmd, b);
          this.state = 'data';
          break;
        case 'sb':
          if (b === IAC) this.state = 'sbiac';
          break;
        case 'sbiac':
          this.state = b === SE ? 'data' : 'sb';
          break;
      }
    }
    return Buffer.from(out);
  }

  option(cmd, opt) {
    const names = { [WILL]: 'WILL', [WONT]: 'WONT', [DO]: 'DO', [DONT]: 'DONT' };
    this.negotiations.push(`${names[cmd]} ${opt}`);
    if (cmd === WILL || cmd === WONT) {
      const want = cmd === WILL && [OPT_BINARY, OPT_ECHO, OPT_SGA].includes(opt);
      if (this.him.get(opt) !== want) {
        this.him.set(opt, want);
        this.sendRaw(Buffer.from([IAC, want ? DO : DONT, opt]));
      } else if (cmd === WILL && !want) {
        this.sendRaw(Buffer.from([IAC, DONT, opt]));
      }
    } else {
      const want = cmd === DO && [OPT_BINARY, OPT_SGA].includes(opt);
      if (this.us.get(opt) !== want) {
        this.us.set(opt, want);
        this.sendRaw(Buffer.from([IAC, want ? WILL : WONT, opt]));
      } else if (cmd === DO && !want) {
        this.sendRaw(Buffer.from([IAC, WONT, opt]));
      }
    }
  }

  encode(bytes) {
    const out = [];
    for (const b of bytes) {
      out.push(b);
      if (b === IAC) out.push(IAC);
    }
    return Buffer.from(out);
  }
}

// The telnet commands a --telnet-extra client puts where its script types a
// Ctrl-A: its window size (a height of 255, escaped inside the
// subnegotiation), an offer to echo, a NOP and its terminal type.
const OPT_TTYPE = 24, OPT_NAWS = 31, TTYPE_IS = 0, NOP = 241;
const telnetExtra = [
  IAC, WILL, OPT_NAWS,
  IAC, SB, OPT_NAWS, 0, 80, 0, IAC, IAC, IAC, SE,
  IAC, DO, OPT_ECHO,
  IAC, NOP,
  IAC, SB, OPT_TTYPE, TTYPE_IS, ...Buffer.from('XTERM'), IAC, SE,
];

// A socket writer for --telnet-extra: puts the extra commands in for each
// Ctrl-A of the caller's data (not for a 1 that is an option number in the
// caller's own answers) and writes everything in pieces cut after each IAC
// and each CR, 40 ms apart, in order.
function extraTelnetWriter(socket) {
  let queue = Promise.resolve();
  let state = 'data';  // where the outgoing stream stands
  return (data) => {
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
        socket.write(Buffer.from(p));
        await sleep(40);
      }
    });
    return true;
  };
}

// A connection to the door: delivers bytes to onData, takes bytes with
// write(), can be hung up, and tells when the door closed it.
async function connect(setting, onData, hangupPid, extraTelnet) {
  const conn = { closed: false, closedBy: null, write: null, hangup: null };
  const farClosed = (why) => {
    if (!conn.closed) { conn.closed = true; conn.closedBy = why; }
  };
  const colon = setting.indexOf(':');
  const kind = setting.slice(0, colon);
  const rest = setting.slice(colon + 1);
  if (kind === 'tty') {
    const fd = fs.openSync(rest, fs.constants.O_RDWR | fs.constants.O_NOCTTY);
    const input = new tty.ReadStream(fd);
    input.setRawMode(true);
    input.on('data', (d) => onData(d));
    input.on('end', () => farClosed('door'));
    input.on('error', () => farClosed('door'));  // EIO: the other side is gone
    conn.write = (buf) => {
      let off = 0;
      while (off < buf.length) {
        try { off += fs.writeSync(fd, buf, off); } catch (e) {
          if (e.code !== 'EAGAIN') throw e;
        }
      }
    };
    conn.hangup = () => {
      conn.closed = true; conn.closedBy = 'caller';
      input.destroy();
      try { fs.closeSync(fd); } catch { /* already closed with the stream */ }
      // A pty pair's link holds both sides open itself: the door sees the
      // hang-up when the link goes, as a modem's carrier goes.
      if (hangupPid) process.kill(hangupPid, 'SIGTERM');
    };
    return conn;
  }
  if (kind !== 'tcp' && kind !== 'telnet') throw new Error(`unknown line ${setting}`);
  const sep = rest.lastIndexOf(':');
  const host = rest.slice(0, sep);
  const port = Number(rest.slice(sep + 1));
  // The door's listener may not be up yet: try for a few seconds.
  let socket = null;
  const until = Date.now() + 10000;
  while (!socket) {
    try {
      socket = await new Promise((resolve, reject) => {
        const s = net.createConnection({ host, port });
        s.once('connect', () => resolve(s));
        s.once('error', reject);
      });
    } catch (e) {
      if (Date.now() > until) throw new Error(`cannot connect to ${host}:${port}: ${e.message}`);
      await sleep(100);
    }
  }
  socket.setNoDelay(true);
  const send = extraTelnet ? extraTelnetWriter(socket) : (b) => socket.write(b);
  const telnet = kind === 'telnet' ? new TelnetClient(send) : null;
  conn.telnet = telnet;
  socket.on('data', (d) => onData(telnet ? telnet.decode(d) : d));
  socket.on('end', () => farClosed('door'));
  socket.on('close', () => farClosed('door'));
  socket.on('error', () => farClosed('door'));
  conn.write = (buf) => send(telnet ? telnet.encode(buf) : buf);
  conn.hangup = () => { conn.closed = true; conn.closedBy = 'caller'; socket.destroy(); };
  return conn;
}

function sleep(ms) { return new Promise((r) => setTimeout(r, ms)); }

class Screen {
  constructor(rows, charset) {
    this.rows = rows;
    if (charset === 'utf8') {
      // One decoder for the whole visit, so that a character split between
      // two reads is put together again.
      const stream = new TextDecoder('utf-8');
      this.decode = (buf) => stream.decode(buf, { stream: true });
    } else {
      this.decode = (buf) => iconv.decode(buf, 'cp437');
    }
    this.term = new Terminal({ cols: 80, rows, allowProposedApi: true, scrollback: 0 });
    this.bytes = 0;
    this.seen = [];  // cursor after each piece of output since the last send
  }

  feed(buf) {
    this.bytes += buf.length;
    this.term.write(this.decode(buf), () => {
      const [x, y] = this.cursor();
      const left = x > 1 ? this.cell(x - 1, y) : { ch: '', fg: -1 };
      this.seen.push({ x, y, ch: left.ch, fg: left.fg });
    });
  }

  // Resolves once everything fed so far has been parsed.
  settle() { return new Promise((r) => this.term.write('', r)); }

  buffer() { return this.term.buffer.active; }

  rowText(row) {
    const line = this.buffer().getLine(this.buffer().baseY + row - 1);
    return line ? line.translateToString(true) : '';
  }

  text() {
    const out = [];
    for (let r = 1; r <= this.rows; r++) out.push(this.rowText(r));
    return out.join('\n');
  }

  cursor() { return [this.buffer().cursorX + 1, this.buffer().cursorY + 1]; }

  cell(col, row) {
    const line = this.buffer().getLine(this.buffer().baseY + row - 1);
    const c = line && line.getCell(col - 1);
    if (!c) return { ch: ' ', fg: 7, bg: 0 };
    let fg = 7;
    if (c.isFgPalette()) {
      const i = c.getFgColor();
      fg = ansiToPc[i % 8] + (i >= 8 ? 8 : 0);
    } else if (!c.isFgDefault()) {
      fg = -1;  // a true colour: the door never sends one
    }
    if (c.isBold() && fg >= 0 && fg < 8) fg += 8;
    if (c.isBlink() && fg >= 0) fg += 16;
    let bg = 0;
    if (c.isBgPalette()) bg = ansiToPc[c.getBgColor() % 8];
    else if (!c.isBgDefault()) bg = -1;
    return { ch: c.getChars() || ' ', fg, bg };
  }

  dump() {
    const lines = [];
    for (let r = 1; r <= this.rows; r++) lines.push(`${String(r).padStart(2)}|${this.rowText(r)}`);
    const [x, y] = this.cursor();
    lines.push(`cursor at column ${x}, row ${y}; ${this.bytes} bytes received`);
    return lines.join('\n');
  }
}

// The cells a colour-coded text makes, as the door's writer shows it: a
// grave accent with a code character changes the foreground, any other
// grave accent is shown as it stands with the character after it.
function codedCells(text, fore) {
  const cells = [];
  for (let i = 0; i < text.length; i++) {
    if (text[i] === '`' && i + 1 < text.length && codeChars.includes(text[i + 1])) {
      fore = codeChars.indexOf(text[i + 1]) + 1;
      i++;
      continue;
    }
    cells.push({ ch: text[i], fg: fore });
  }
  return { cells, fore };
}

function readWall(file) {
  const text = iconv.decode(fs.readFileSync(file), 'cp437');
  const lines = text.split('\x1a')[0].split('\r\n');
  const wall = [];
  for (let i = 0; i < 13; i++) wall.push((lines[i] || '').slice(0, 255));
  return wall;
}

function describe(step) { return JSON.stringify(step).slice(0, 140); }

async function main() {
  const opts = parseArgs(process.argv.slice(2));
  if (opts.replay) {
    const screen = new Screen(opts.rows, opts.charset);
    screen.feed(fs.readFileSync(opts.replay));
    await screen.settle();
    for (let r = 1; r <= opts.rows; r++) console.log(screen.rowText(r));
    process.exit(0);
  }
  const steps = JSON.parse(fs.readFileSync(opts.script, 'utf8'));
  const screen = new Screen(opts.rows, opts.charset);
  const conn = await connect(opts.line, (d) => screen.feed(d), opts.hangupPid, opts.telnetExtra);
  const vars = new Map();
  const enter = opts.enter || (opts.line.startsWith('telnet:') ? 'crnul' : 'cr');
  const enterBytes = { cr: [13], crlf: [13, 10], crnul: [13, 0] }[enter];

  const fail = async (n, step, why) => {
    await screen.settle();
    console.log(`FAIL step ${n} ${describe(step)}: ${why}`);
    console.log(screen.dump());
    if (conn.telnet) console.log(`telnet negotiation seen: ${conn.telnet.negotiations.join(', ')}`);
    conn.hangup();
    process.exit(1);
  };

  // Polls a condition on the settled screen until it holds or time runs out.
  const waitUntil = async (cond, seconds) => {
    const until = Date.now() + seconds * 1000;
    for (;;) {
      await screen.settle();
      if (cond()) return true;
      if (Date.now() > until) return false;
      await sleep(20);
    }
  };

  const checkCells = (row, col, want, bg) => {
    for (let k = 0; k < want.length; k++) {
      const got = screen.cell(col + k, row);
      const w = want[k];
      if (got.ch !== w.ch || (w.fg !== undefined && got.fg !== w.fg) || (bg !== undefined && got.bg !== bg)) {
        return `column ${col + k} row ${row}: got '${got.ch}' fg ${got.fg} bg ${got.bg}, ` +
               `expected '${w.ch}' fg ${w.fg ?? 'any'} bg ${bg ?? 'any'}`;
      }
    }
    return null;
  };

  const checkCoded = (row, col, text, fore, bg) => {
    const laid = codedCells(text, fore);
    const want = laid.cells.slice(0, 81 - col);
    let why = checkCells(row, col, want, bg);
    if (!why) {
      const tail = screen.rowText(row).slice(col - 1 + want.length);
      if (tail.trim() !== '') why = `row ${row}: unexpected text after the line: '${tail}'`;
    }
    return { why, fore: laid.fore };
  };

  for (let n = 1; n <= steps.length; n++) {
    const step = steps[n - 1];
    const timeout = step.timeout ?? 10;
    if ('waitText' in step) {
      const re = new RegExp(step.waitText, 'm');
      if (!await waitUntil(() => re.test(screen.text()), timeout)) await fail(n, step, 'text never appeared');
    } else if ('waitCursor' in step) {
      const [x, y] = step.waitCursor;
      const ok = await waitUntil(() => { const c = screen.cursor(); return c[0] === x && c[1] === y; }, timeout);
      if (!ok) await fail(n, step, 'cursor never got there');
    } else if ('sawCursor' in step) {
      const [x, y] = step.sawCursor;
      const left = step.left || {};
      const match = (c) => c.x === x && c.y === y && (left.ch === undefined || c.ch === left.ch) &&
                           (left.fg === undefined || c.fg === left.fg);
      const ok = await waitUntil(() => screen.seen.some(match), timeout);
      if (!ok) {
        const list = screen.seen.map((c) => `${c.x},${c.y} after '${c.ch}' fg ${c.fg}`).join('; ');
        await fail(n, step, `the cursor was seen at: ${list || 'nowhere'}`);
      }
    } else if ('send' in step) {
      screen.seen = [];
      if (conn.closed) await fail(n, step, `the line is closed (by the ${conn.closedBy})`);
      const bytes = [];
      const typed = opts.charset === 'utf8' ? Buffer.from(step.send, 'utf8') : iconv.encode(step.send, 'cp437');
      for (const b of typed) {
        if (b === 13) bytes.push(...enterBytes); else bytes.push(b);
      }
      conn.write(Buffer.from(bytes));
    } else if ('sleep' in step) {
      await sleep(step.sleep);
    } else if ('expectRow' in step) {
      await screen.settle();
      const [row, want] = step.expectRow;
      const got = screen.rowText(row).trimEnd();
      if (got !== want) await fail(n, step, `row ${row} is '${got}'`);
    } else if ('expectCursor' in step) {
      await screen.settle();
      const [x, y] = screen.cursor();
      if (x !== step.expectCursor[0] || y !== step.expectCursor[1]) await fail(n, step, `cursor at ${x} ${y}`);
    } else if ('expectCells' in step) {
      await screen.settle();
      const s = step.expectCells;
      let fg = s.fg;
      if (typeof fg === 'string' && fg.startsWith('$')) {
        if (!vars.has(fg.slice(1))) await fail(n, step, `nothing remembered as ${fg}`);
        fg = vars.get(fg.slice(1));
      }
      const want = [...s.text].map((ch) => ({ ch, fg }));
      const why = checkCells(s.row, s.col ?? 1, want, s.bg);
      if (why) await fail(n, step, why);
    } else if ('expectCoded' in step) {
      await screen.settle();
      const s = step.expectCoded;
      const { why } = checkCoded(s.row, s.col ?? 1, s.text, s.fore ?? 7, s.bg ?? 0);
      if (why) await fail(n, step, why);
    } else if ('expectWall' in step) {
      await screen.settle();
      const s = step.expectWall;
      let fore = s.fore ?? 7;
      const wall = readWall(s.file);
      for (let i = 0; i < 13; i++) {
        const r = checkCoded((s.row ?? 8) + i, 1, wall[i], fore, s.bg ?? 0);
        if (r.why) await fail(n, step, `wall line ${i + 1} '${wall[i]}': ${r.why}`);
        fore = r.fore;
      }
    } else if ('waitFile' in step) {
      if (!await waitUntil(() => fs.existsSync(step.waitFile), timeout)) await fail(n, step, 'no such file');
    } else if ('remember' in step) {
      await screen.settle();
      const s = step.remember;
      vars.set(s.name, screen.cell(s.col ?? 1, s.row).fg);
    } else if ('saveScreen' in step) {
      await screen.settle();
      const rows = [];
      for (let r = 1; r <= opts.rows; r++) {
        const row = [];
        for (let c = 1; c <= 80; c++) { const x = screen.cell(c, r); row.push([x.ch, x.fg, x.bg]); }
        rows.push(row);
      }
      fs.writeFileSync(step.saveScreen, JSON.stringify({ rows, cursor: screen.cursor() }));
    } else if ('hangup' in step) {
      conn.hangup();
    } else if ('waitHangup' in step) {
      const ok = await waitUntil(() => conn.closed, step.waitHangup);
      if (!ok) await fail(n, step, 'the door did not close the line');
    } else if ('dump' in step) {
      await screen.settle();
      console.log(screen.dump());
    } else {
      await fail(n, step, 'unknown step');
    }
    console.log(`ok ${n} ${describe(step)}`);
  }
  if (!conn.closed) conn.hangup();
  console.log(`PASS ${steps.length} steps`);
  process.exit(0);
}

main().catch((e) => { console.log(`FAIL ${e.stack || e}`); process.exit(1); });
