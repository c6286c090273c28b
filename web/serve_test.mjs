// The preview server as a careless or hostile client meets it: each bad
// request gets its own answer and the server answers the next one; nothing
// outside the folder is served by any route; a busy port is one clear line.
//
// Usage: node web/serve_test.mjs
import { spawnSync } from "node:child_process";
import { mkdtempSync, mkdirSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { connect } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { serve } from "./serve.mjs";

const work = mkdtempSync(join(tmpdir(), "serve-test-"));
const site = join(work, "site");
mkdirSync(site);
writeFileSync(join(site, "index.html"), "<p>page</p>");
writeFileSync(join(work, "secret.txt"), "outside");
symlinkSync(join(work, "secret.txt"), join(site, "link.txt"));
symlinkSync(work, join(site, "up"));

// One raw request; the status line's code.
function ask(port, request) {
  return new Promise((done) => {
    const socket = connect(port, "127.0.0.1", () => socket.write(request));
    socket.setTimeout(5000, () => socket.destroy());
    let answer = "";
    socket.on("data", (d) => { answer += d; });
    socket.on("close", () => done({ code: Number(answer.split(" ")[1]) || 0, body: answer }));
    socket.on("error", () => done({ code: 0, body: "" }));
  });
}
const get = (path, method = "GET") => `${method} ${path} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n`;

let failures = 0;
const check = (ok, what) => { console.log(`${ok ? "ok  " : "FAIL"} ${what}`); if (!ok) ++failures; };

const server = await serve(site);
const port = server.address().port;
const cases = [
  ["/%", 400], ["/%c0%af", 400], ["/..%2f..%2fsecret.txt", 404], ["/../secret.txt", 404], ["/%2e%2e/secret.txt", 404],
  ["http://[", 400], ["*", 400], ["/link.txt", 403], ["/up/secret.txt", 403], ["/%00", 400], ["/nothing", 404],
];
for (const [path, code] of cases) {
  const answer = await ask(port, get(path));
  check(answer.code === code && !answer.body.includes("outside"), `GET ${path}: ${answer.code}, wanted ${code}`);
  check((await ask(port, get("/"))).code === 200, `  and then GET / is answered`);
}
for (const method of ["POST", "PUT", "DELETE"]) {
  const answer = await ask(port, get("/", method));
  check(answer.code === 405 && answer.body.includes("Allow: GET, HEAD"), `${method} /: ${answer.code}`);
}
const head = await ask(port, get("/", "HEAD"));
check(head.code === 200 && !head.body.includes("page"), "HEAD /: the headers alone");
check((await ask(port, "garbage\r\n\r\n")).code === 400, "a request that is no HTTP: 400");
check((await ask(port, get("/"))).code === 200, "the server still answers");
// Compressed for a client that takes it, as the weight in the README counts.
const zipped = await ask(port, get("/").replace("Connection: close", "Accept-Encoding: gzip, br\r\nConnection: close"));
check(zipped.code === 200 && /Content-Encoding: gzip/i.test(zipped.body) && !zipped.body.includes("<p>page</p>"),
      "GET / with Accept-Encoding: gzip: sent compressed");
check(!/Content-Encoding/i.test((await ask(port, get("/"))).body), "GET / without it: sent as it is");

// A port already taken: one line, no stack trace, status 1.
const busy = spawnSync("node", [new URL("./serve.mjs", import.meta.url).pathname, site, String(port)]);
const said = busy.stderr.toString().trim();
check(busy.status === 1 && said.split("\n").length === 1 && said.includes(`port ${port} is in use`),
      `a busy port: status ${busy.status}, "${said}"`);
server.close();
rmSync(work, { recursive: true });
console.log(failures === 0 ? "preview server: all checks passed" : `preview server: ${failures} checks failed`);
process.exit(failures === 0 ? 0 : 1);
