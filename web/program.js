// chatterbot, compiled to WebAssembly, run as a command: its arguments, the
// files it may read (by name, as bytes), and what it writes to standard
// output and standard error, line by line.  The module is fetched and
// compiled once; every run is a new instance of it, which the page ends by
// ending its input.
//
// A conversation also gives the terminal's side (host/web.cpp): `readInput`,
// `inputWaiting`, `writeOutput` and `columns`.  A run without them reads an
// empty input: --check and --dump need none.

let compiled = null;  // the module's promise, once asked for

function loadScript(src) {
  return new Promise((resolve, reject) => {
    const script = document.createElement("script");
    script.src = src;
    script.onload = resolve;
    script.onerror = () => reject(new Error(`${src} did not load`));
    document.head.append(script);
  });
}

function prepare() {
  compiled ??= Promise.all([
    window.create_chatterbot ? null : loadScript("chatterbot.js"),
    WebAssembly.compileStreaming(fetch("chatterbot.wasm")),
  ]).then(([, module]) => module);
  return compiled;
}

// The runtime ends a program by throwing its exit status up through the
// code that was running, a read's continuation as often as not: that is the
// end of a run, no error.
const isExit = (e) => e && e.name === "ExitStatus";
window.addEventListener("unhandledrejection", (event) => { if (isExit(event.reason)) event.preventDefault(); });
window.addEventListener("error", (event) => { if (isExit(event.error)) event.preventDefault(); });

// Runs chatterbot with `args`: a promise of { status, out, err, written },
// the lines it wrote to standard output and standard error, and the files
// it wrote, by name (a transcript of --record).  `terminal` gives the
// conversation's side, `onError` hears each line of standard error as it
// comes (the trace).
export async function run(args, { files = {}, terminal = null, onError = null } = {}) {
  const module = await prepare();
  const out = [], err = [];
  return new Promise((resolve) => {
    let done = false;
    const finish = (status) => {
      if (done) return;
      done = true;
      const written = {};
      for (const { name, parts } of config.written) {
        const bytes = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
        parts.reduce((at, p) => (bytes.set(p, at), at + p.length), 0);
        written[name] = bytes;
      }
      resolve({ status, out, err, written });
    };
    const config = {
      arguments: args,
      files,
      written: [],  // the program's own files, filled by host/web.cpp
      // The conversation is in UTF-8; the program's messages are in the
      // page's language.
      preRun: [(m) => {
        m.ENV.LC_ALL = "ja_JP.UTF-8";
        m.ENV.LANGUAGE = document.documentElement.lang.startsWith("ja") ? "ja" : "en";
      }],
      instantiateWasm: (imports, receive) => {
        WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module));
        return {};
      },
      readInput: terminal ? terminal.readInput : async () => new Uint8Array(0),
      inputWaiting: terminal ? terminal.inputWaiting : async () => true,
      writeOutput: terminal ? terminal.writeOutput : () => {},
      columns: terminal ? terminal.columns : () => 80,
      print: (line) => out.push(line),
      printErr: (line) => { err.push(line); if (onError) onError(line); },
      onExit: finish,
      onAbort: () => finish(-1),
    };
    window.create_chatterbot(config);
  });
}

// Fetches and compiles the program ahead of its first run.
export function warm() { return prepare(); }
