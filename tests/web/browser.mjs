// A small DevTools protocol client for the browser tests: Debian's Chromium, headless with
// SwiftShader's WebGL 2, a new empty profile, and the page served from build/web/ on the
// loopback address by a static server of its own.
import { spawn } from "node:child_process";
import { createReadStream } from "node:fs";
import { mkdtemp, rm, stat } from "node:fs/promises";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import path from "node:path";

const types = {
    ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
    ".data": "application/octet-stream", ".webmanifest": "application/manifest+json",
    ".svg": "image/svg+xml",
};

// Serves `folder` on 127.0.0.1 at a free port; resolves to { url, close }.
export function serve(folder) {
    const server = createServer(async (request, response) => {
        const name = decodeURIComponent(new URL(request.url, "http://x").pathname);
        const file = path.join(folder, path.normalize(name === "/" ? "/index.html" : name));
        if (!file.startsWith(folder)) {
            response.writeHead(403).end();
            return;
        }
        try {
            const info = await stat(file);
            response.writeHead(200, {
                "Content-Type": types[path.extname(file)] ?? "application/octet-stream",
                "Content-Length": info.size,
            });
            createReadStream(file).pipe(response);
        } catch {
            response.writeHead(404).end();
        }
    });
    return new Promise((resolve) =>
        server.listen(0, "127.0.0.1", () =>
            resolve({ url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close() }),
        ),
    );
}

export const chromium = process.env.RUNNER_CHROMIUM ?? "chromium";

// Starts Chromium; resolves to { page, close }, `page` a protocol session on a blank tab.
export async function launch({ width = 540, height = 960 } = {}) {
    const profile = await mkdtemp(path.join(tmpdir(), "runner web chromium-"));
    const args = [
        "--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
        `--user-data-dir=${profile}`, "--remote-debugging-port=0", `--window-size=${width},${height}`,
        "--no-first-run", "--no-default-browser-check", "--disable-background-networking",
        "--disable-component-update", "--disable-sync", "--disable-default-apps",
        "--disable-extensions", "--metrics-recording-only", "--mute-audio",
        "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
        "--disable-backgrounding-occluded-windows",
    ];
    // Chromium's sandbox cannot start as root; anyone else keeps it.
    if (process.getuid?.() === 0) args.push("--no-sandbox");
    const child = spawn(chromium, [...args, "about:blank"], { stdio: ["ignore", "ignore", "pipe"] });
    const endpoint = await new Promise((resolve, reject) => {
        let text = "";
        const timer = setTimeout(() => reject(new Error(`Chromium did not start: ${text}`)), 30000);
        child.stderr.on("data", (d) => {
            text += d;
            const match = /DevTools listening on (ws:\/\/\S+)/.exec(text);
            if (match) {
                clearTimeout(timer);
                resolve(match[1]);
            }
        });
        child.on("exit", (code) => reject(new Error(`Chromium exited (${code}): ${text}`)));
    });
    const browser = await Session.open(endpoint);
    const { targetId } = await browser.send("Target.createTarget", { url: "about:blank" });
    const { sessionId } = await browser.send("Target.attachToTarget", { targetId, flatten: true });
    const page = browser.child(sessionId);
    return {
        page,
        async close() {
            browser.close();
            child.kill();
            await new Promise((r) => child.once("exit", r));
            // Chromium's helper processes may still be writing to the profile as it exits.
            await rm(profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
        },
    };
}

class Session {
    static open(url) {
        return new Promise((resolve, reject) => {
            const socket = new WebSocket(url);
            socket.onopen = () => resolve(new Session(socket));
            socket.onerror = (e) => reject(new Error(`cannot reach Chromium: ${e.message}`));
        });
    }

    constructor(socket, sessionId, root) {
        this.socket = socket;
        this.sessionId = sessionId;
        this.root = root ?? this;
        if (!root) {
            this.next = 1;
            this.waiting = new Map();
            this.listeners = [];
            socket.onmessage = (m) => this.receive(JSON.parse(m.data));
        }
    }

    child(sessionId) {
        return new Session(this.socket, sessionId, this);
    }

    receive(message) {
        if (message.id && this.waiting.has(message.id)) {
            const { resolve, reject } = this.waiting.get(message.id);
            this.waiting.delete(message.id);
            message.error ? reject(new Error(JSON.stringify(message.error))) : resolve(message.result);
            return;
        }
        for (const l of this.listeners) {
            if (l.method === message.method && l.sessionId === message.sessionId) l.callback(message.params);
        }
    }

    send(method, params = {}) {
        const root = this.root;
        const id = root.next++;
        const message = { id, method, params };
        if (this.sessionId) message.sessionId = this.sessionId;
        return new Promise((resolve, reject) => {
            root.waiting.set(id, { resolve, reject });
            this.socket.send(JSON.stringify(message));
        });
    }

    on(method, callback) {
        this.root.listeners.push({ method, sessionId: this.sessionId, callback });
    }

    // The value of a JavaScript expression in the page (awaited when it is a promise).
    async evaluate(expression) {
        const { result, exceptionDetails } = await this.send("Runtime.evaluate", {
            expression, awaitPromise: true, returnByValue: true,
        });
        if (exceptionDetails) throw new Error(`${expression}: ${JSON.stringify(exceptionDetails)}`);
        return result.value;
    }

    // Evaluates `expression` every 50 ms until it is truthy; its value, or a failure after
    // `seconds` naming `what`.
    async waitFor(expression, what, seconds = 20) {
        const end = Date.now() + seconds * 1000;
        for (;;) {
            const value = await this.evaluate(expression).catch(() => undefined);
            if (value) return value;
            if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
            await new Promise((r) => setTimeout(r, 50));
        }
    }

    close() {
        this.socket.close();
    }
}
