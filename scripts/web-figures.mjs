// The web build's figures for the README: the page's transfer size gzip-compressed, and
// when its first frame is drawn after navigation in headless Chromium (each of `runs` times
// in a new empty profile). Run after `make web`: node --experimental-websocket scripts/web-figures.mjs
import { readdir, readFile } from "node:fs/promises";
import path from "node:path";
import { gzipSync } from "node:zlib";
import { launch, serve } from "../tests/web/browser.mjs";
import { webOutput } from "../tests/web/support.mjs";

const runs = Number(process.argv[2] ?? 5);
let total = 0;
for (const file of (await readdir(webOutput)).sort()) {
    const bytes = await readFile(path.join(webOutput, file));
    const gzipped = gzipSync(bytes, { level: 9 }).length;
    total += gzipped;
    console.log(`${file.padEnd(22)} ${String(bytes.length).padStart(9)} bytes, ${String(gzipped).padStart(9)} gzipped`);
}
console.log(`transfer size, gzipped: ${(total / 1e6).toFixed(2)} MB`);

const server = await serve(webOutput);
const times = [];
const checks = [];
for (let i = 0; i < runs; ++i) {
    const browser = await launch();
    try {
        await browser.page.send("Page.navigate", { url: server.url });
        times.push(await browser.page.waitFor("Module.runnerFirstFrame", "the first frame", 60));
        checks.push(await browser.page.evaluate("JSON.parse(UTF8ToString(Module._RunnerProbe())).checkMs"));
    } finally {
        await browser.close();
    }
}
server.close();
times.sort((a, b) => a - b);
console.log(`first frame after navigation: median ${(times[times.length >> 1] / 1000).toFixed(2)} s, ` +
            `slowest ${(times[times.length - 1] / 1000).toFixed(2)} s of ${runs}`);
checks.sort((a, b) => a - b);
console.log(`the content's check at the start (the build's record taken): median ` +
            `${checks[checks.length >> 1].toFixed(1)} ms, slowest ${checks[checks.length - 1].toFixed(1)} ms`);
