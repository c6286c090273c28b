// One conversation in the page: the bridge between the keys the page gives
// and the program's reads that wait for them, and what the program writes,
// shown on the terminal and, once a turn, told as what the persona said.
// A new conversation is a new Session; the old one is left to the program
// that ends with it.
//
// What the program writes after a line is handed over, up to the read that
// waits for the next, is its answer; what comes before the first line end
// there is the echo of the line itself, and what follows the last one is
// the prompt, which is no part of what the persona says.

// A text of the program's as it reads: no sequences, no controls.
export function plain(text) {
  return text
    .replace(/\x1b\[[0-?]*[ -\/]*[@-~]/g, "")   // CSI sequences: colours, clearing, moves
    .replace(/\x1b[ -\/]*[0-~]/g, "")           // other escapes
    .replace(/\r/g, "")
    .replace(/[\x00-\x08\x0b-\x1f\x7f]/g, "")
    .replace(/\n{2,}/g, "\n")
    .trim();
}

export class Session {
  // columns(): the terminal's width; show(bytes): draws what the program
  // writes; said(text): what the persona said in a turn; waiting(): the
  // program waits for a key.
  constructor({ columns, show, said, waiting = () => {} }) {
    this.typed = [];       // bytes not yet read
    this.reader = null;    // the program's read, while it waits: { room, resolve }
    this.watcher = null;   // the program waiting to hear of a key: { resolve, timer }
    this.ended = false;    // the user closed the conversation
    this.written = "";     // written since the last line was handed over
    this.answering = true; // the greeting is an answer too
    this.afterLine = false;// written begins with the echo of a line
    this.transcript = [];  // every byte written
    this.decoder = new TextDecoder();
    this.onSaid = said;
    this.onWaiting = waiting;
    // What the program runs with (web/program.js).
    this.terminal = {
      readInput: (room) => new Promise((resolve) => {
        this.reader = { room, resolve };
        if (this.typed.length === 0 && !this.ended) this.turnEnds();
        this.deliver();
      }),
      inputWaiting: (ms) => new Promise((resolve) => {
        if (this.typed.length > 0 || this.ended) return resolve(true);
        this.watcher = { resolve, timer: ms < 0 ? null : setTimeout(() => { this.watcher = null; resolve(false); }, ms) };
      }),
      writeOutput: (bytes) => {
        for (const b of bytes) this.transcript.push(b);
        this.written += this.decoder.decode(bytes, { stream: true });
        show(Uint8Array.from(bytes));
      },
      columns,
    };
  }

  // Keys, as the terminal sends them; a CR hands a line over.
  give(bytes) {
    for (const b of bytes) this.typed.push(b);
    if (bytes.includes(13)) {
      this.written = "";
      this.answering = true;
      this.afterLine = true;
    }
    this.deliver();
  }

  // The user closes the conversation: the program sees the end of its input.
  close() {
    this.ended = true;
    this.deliver();
  }

  // The program has ended: what it said last.
  finish() {
    if (this.answering || this.written) this.turnEnds();
  }

  deliver() {
    if (this.watcher && (this.typed.length > 0 || this.ended)) {
      const { resolve, timer } = this.watcher;
      this.watcher = null;
      clearTimeout(timer);
      resolve(true);
    }
    if (!this.reader || (this.typed.length === 0 && !this.ended)) return;
    const { room, resolve } = this.reader;
    this.reader = null;
    resolve(Uint8Array.from(this.typed.splice(0, room)));
  }

  // The program waits for the next line: what it wrote since the last is
  // its answer.
  turnEnds() {
    this.onWaiting();
    if (!this.answering) { this.written = ""; return; }
    let text = this.written;
    if (this.afterLine) text = text.slice(text.indexOf("\n") + 1);
    text = plain(text.slice(0, Math.max(0, text.lastIndexOf("\n"))));
    if (text) this.onSaid(text);
    this.written = "";
    this.answering = this.afterLine = false;
  }
}
