// Serves a folder of static files on loopback, for trying the page and for
// the browser test.  Usage: node web/serve.mjs FOLDER [PORT]  (0: any port)
//
// Only GET and HEAD (405 for any other method); a path that cannot be read
// as one is 400; nothing outside the folder is ever served, whether asked
// for with "..", with an encoded "/" or through a symbolic link inside it
// (403).  A bad request never ends the server.  Text, scripts and the
// program go gzip-compressed to a client that takes it, as a real server
// would send them, so that the preview weighs what the README says.
import { createServer } from "node:http";
import { readFile, realpath } from "node:fs/promises";
import { realpathSync } from "node:fs";
import { extname, join, sep } from "node:path";
import { gzipSync } from "node:zlib";

// The kinds worth compressing: the fonts and the pictures are already.
const compressible = new Set([".html", ".js", ".mjs", ".css", ".wasm", ".map", ".txt", ".persona"]);
const types = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".mjs": "text/javascript", ".css": "text/css",
  ".wasm": "application/wasm", ".png": "image/png", ".map": "application/json", ".woff2": "font/woff2",
  ".txt": "text/plain; charset=utf-8", ".persona": "text/plain; charset=utf-8",
};

// The file a request names inside `root`, or an HTTP status for why not.
async function fileFor(root, url) {
  let path;
  try {
    if (!url.startsWith("/")) return 400;
    path = decodeURIComponent(new URL(url, "http://localhost").pathname);
  } catch {
    return 400;  // "%", "%c0%af", no URL at all
  }
  if (path.includes("\0")) return 400;
  let file;
  try {
    file = await realpath(join(root, path === "/" ? "index.html" : path));
  } catch {
    return 404;
  }
  return file.startsWith(root + sep) ? file : 403;
}

export function serve(folder, port = 0) {
  const root = realpathSync(folder);
  const server = createServer(async (request, response) => {
    try {
      if (request.method !== "GET" && request.method !== "HEAD") {
        response.writeHead(405, { Allow: "GET, HEAD" }).end();
        return;
      }
      const file = await fileFor(root, request.url ?? "");
      if (typeof file === "number") {
        response.writeHead(file).end();
        return;
      }
      let body = await readFile(file).catch(() => null);
      if (body === null) {
        response.writeHead(404).end();
        return;
      }
      const headers = { "Content-Type": types[extname(file)] ?? "application/octet-stream", Vary: "Accept-Encoding" };
      if (compressible.has(extname(file)) && /\bgzip\b/.test(request.headers["accept-encoding"] ?? "")) {
        body = gzipSync(body, { level: 9 });
        headers["Content-Encoding"] = "gzip";
      }
      headers["Content-Length"] = body.length;
      response.writeHead(200, headers);
      response.end(request.method === "HEAD" ? undefined : body);
    } catch {
      if (!response.headersSent) response.writeHead(500);
      response.end();
    }
  });
  server.on("clientError", (error, socket) => socket.end("HTTP/1.1 400 Bad Request\r\n\r\n"));
  return new Promise((done, fail) => {
    server.once("error", fail);
    server.listen(port, "127.0.0.1", () => { server.off("error", fail); done(server); });
  });
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const folder = process.argv[2] ?? ".";
  const port = Number(process.argv[3] ?? 8000);
  try {
    const server = await serve(folder, port);
    console.log(`serving ${folder} on http://127.0.0.1:${server.address().port}/`);
  } catch (e) {
    const why = e.code === "EADDRINUSE" ? `port ${port} is in use; choose another, as in make web-serve PORT=8123`
      : e.code === "ENOENT" ? `no folder ${folder}; make web builds it` : e.message;
    console.error(`serve.mjs: ${why}`);
    process.exit(1);
  }
}
