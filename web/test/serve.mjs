// A static file server for the browser build, on the loopback interface unless asked otherwise,
// and the loopback event gateway of the browser test.
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import path from "node:path";

const types = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".wasm": "application/wasm",
    ".data": "application/octet-stream",
    ".png": "image/png",
};

/// Serves the files of `root` on `host` (loopback unless asked otherwise) at `port` (0: one the
/// system picks); resolves to { url, close }. Only files inside `root` are served: a request's
/// path cannot climb out of it.
export function serve(root, { host = "127.0.0.1", port = 0 } = {}) {
    const base = path.resolve(root);
    const server = createServer(async (request, response) => {
        let pathname;
        try {
            pathname = decodeURIComponent(new URL(request.url, "http://localhost").pathname);
        } catch {
            response.writeHead(400).end();
            return;
        }
        if (pathname.endsWith("/")) pathname += "index.html";
        const file = path.resolve(base, "." + pathname);
        if (request.method !== "GET" && request.method !== "HEAD") {
            response.writeHead(405).end();
            return;
        }
        if (file !== base && !file.startsWith(base + path.sep)) {
            response.writeHead(403).end();
            return;
        }
        try {
            const body = await readFile(file);
            response.writeHead(200, {
                "Content-Type": types[path.extname(file)] ?? "application/octet-stream",
                "Cache-Control": "no-store",
            });
            response.end(request.method === "HEAD" ? undefined : body);
        } catch {
            response.writeHead(404).end();
        }
    });
    return new Promise((resolve, reject) => {
        server.once("error", reject);
        server.listen(port, host, () => {
            const address = server.address();
            const name = address.family === "IPv6" ? `[${address.address}]` : address.address;
            resolve({ url: `http://${name}:${address.port}`, close: () => new Promise((done) => server.close(done)) });
        });
    });
}

/// A product-test event gateway on 127.0.0.1 that keeps every event posted to "/send-event":
/// { method, headers, body } in order. It answers the browser's CORS preflight for the page's
/// origin, as a real gateway must for a page to post to it. Resolves to { url, port, events, close }.
export function eventGateway() {
    const events = [];
    const server = createServer((request, response) => {
        const cors = {
            "Access-Control-Allow-Origin": request.headers.origin ?? "*",
            "Access-Control-Allow-Methods": "POST",
            "Access-Control-Allow-Headers": "content-type, x-api-key",
            "Vary": "Origin",
        };
        const pathname = new URL(request.url, "http://localhost").pathname;
        if (request.method === "OPTIONS") {
            response.writeHead(204, cors).end();
            return;
        }
        if (request.method !== "POST" || pathname !== "/send-event") {
            response.writeHead(404, cors).end();
            return;
        }
        const chunks = [];
        request.on("data", (chunk) => chunks.push(chunk));
        request.on("end", () => {
            events.push({ headers: request.headers, body: Buffer.concat(chunks).toString("utf8") });
            response.writeHead(200, { ...cors, "Content-Type": "application/json" }).end("{}");
        });
    });
    return new Promise((resolve, reject) => {
        server.once("error", reject);
        server.listen(0, "127.0.0.1", () => {
            const { port } = server.address();
            resolve({ url: `http://127.0.0.1:${port}`, port, events, close: () => new Promise((done) => server.close(done)) });
        });
    });
}
