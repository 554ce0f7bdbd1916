// The page in a real browser (headless Chromium, SwiftShader's WebGL 2), driven with the
// DevTools protocol's own touch events: a press and drag starts the level and moves the
// character, a hidden page opens the pause menu, a reload keeps the coins, and the running
// level is a lit scene.
import assert from "node:assert/strict";
import { writeFile } from "node:fs/promises";
import path from "node:path";
import { after, before, test } from "node:test";
import { launch, serve } from "./browser.mjs";
import { webOutput } from "./support.mjs";

const width = 540;
const height = 960;
let server;
let browser;
let page;
const console = [];

const probe = () => page.evaluate("JSON.parse(UTF8ToString(Module._RunnerProbe()))");
// Waits until the page has shown `count` more frames (paused ones too).
async function playFrames(count) {
    const start = (await probe()).shown ?? 0;
    await page.waitFor(`JSON.parse(UTF8ToString(Module._RunnerProbe())).shown >= ${start + count}`,
                       `${count} frames`, 60);
}

async function touch(type, x, y) {
    await page.send("Input.dispatchTouchEvent", {
        type, touchPoints: type === "touchEnd" ? [] : [{ x, y, id: 1 }],
    });
}

async function open() {
    await page.send("Page.navigate", { url: server.url });
    await page.waitFor("typeof Module === 'object' && Module._RunnerProbe && " +
                       "JSON.parse(UTF8ToString(Module._RunnerProbe())).frames > 5", "the first frames", 60);
}

before(async () => {
    server = await serve(webOutput);
    browser = await launch({ width, height });
    page = browser.page;
    page.on("Runtime.consoleAPICalled", (p) => console.push(p.args.map((a) => a.value ?? "").join(" ")));
    await page.send("Runtime.enable");
    await page.send("Page.enable");
    await page.send("Emulation.setDeviceMetricsOverride", { width, height, deviceScaleFactor: 1, mobile: true });
    await page.send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 5 });
    await open();
});

after(async () => {
    await browser?.close();
    server?.close();
});

test("a press and drag starts the level and moves the character", async () => {
    const before = await probe();
    assert.equal(before.character, true, "the level has a character");
    await touch("touchStart", width / 2, height * 0.6);
    for (let i = 1; i <= 10; ++i) {
        await touch("touchMove", width / 2 + i * 12, height * 0.6);
        await playFrames(1);
    }
    await playFrames(60);
    const running = await probe();
    assert.ok(console.some((line) => line.includes("Level start")), "no level started");
    assert.ok(running.z > before.z + 1, `the character ran from z ${before.z} to ${running.z}`);
    assert.ok(Math.abs(running.x - before.x) > 0.05, `the drag did not steer: x ${before.x} to ${running.x}`);
    await touch("touchEnd");
});

test("the page hidden opens the pause menu, which stays open when it is shown again", async () => {
    await playFrames(5);
    assert.equal((await probe()).paused, false);
    await page.send("Emulation.setFocusEmulationEnabled", { enabled: false });
    await page.evaluate(`Object.defineProperty(document, "hidden", { configurable: true, get: () => true });
        Object.defineProperty(document, "visibilityState", { configurable: true, get: () => "hidden" });
        document.dispatchEvent(new Event("visibilitychange")); true`);
    await playFrames(2);
    const paused = await probe();
    assert.equal(paused.paused, true, "the menu did not open");
    await page.evaluate(`Object.defineProperty(document, "hidden", { configurable: true, get: () => false });
        Object.defineProperty(document, "visibilityState", { configurable: true, get: () => "visible" });
        document.dispatchEvent(new Event("visibilitychange")); true`);
    await playFrames(10);
    const shown = await probe();
    assert.equal(shown.paused, true, "coming back resumed the game by itself");
    assert.equal(shown.z, paused.z, "the game ran under the menu");
    assert.equal(paused.focused, false, "the app did not go to the background (analytics not told)");
    assert.equal(shown.focused, true, "the app did not come back to the foreground");
    // Esc closes the menu, as in the window.
    await page.send("Input.dispatchKeyEvent", { type: "keyDown", key: "Escape", code: "Escape", windowsVirtualKeyCode: 27 });
    await page.send("Input.dispatchKeyEvent", { type: "keyUp", key: "Escape", code: "Escape", windowsVirtualKeyCode: 27 });
    await playFrames(3);
    assert.equal((await probe()).paused, false, "Esc did not resume");
});

test("the running level is a lit scene, as in the window", async () => {
    await playFrames(30);
    const { data } = await page.send("Page.captureScreenshot", { format: "png" });
    const png = Buffer.from(data, "base64");
    await writeFile(path.join(webOutput, "..", "web-test-frame.png"), png);
    const colours = await page.evaluate(`(() => {
        const c = document.getElementById("canvas");
        const g = document.createElement("canvas");
        g.width = 64; g.height = 64;
        const x = g.getContext("2d");
        x.drawImage(c, 0, 0, 64, 64);
        const p = x.getImageData(0, 0, 64, 64).data;
        let sum = [0, 0, 0], distinct = new Set();
        for (let i = 0; i < p.length; i += 4) {
            sum[0] += p[i]; sum[1] += p[i + 1]; sum[2] += p[i + 2];
            distinct.add((p[i] >> 4) << 8 | (p[i + 1] >> 4) << 4 | (p[i + 2] >> 4));
        }
        const n = p.length / 4;
        return { mean: sum.map((s) => s / n), distinct: distinct.size };
    })()`);
    // The window's frame of a running level: a blue-grey sky and road, red walls, shading.
    const [r, g, b] = colours.mean;
    assert.ok(colours.distinct > 40, `a flat picture (${colours.distinct} colours)`);
    assert.ok(r + g + b > 200, `too dark to be lit: ${colours.mean}`);
    assert.ok(b > 80 && r > 60, `not the level's colours: ${colours.mean}`);
});

test("a reload after collecting coins shows the same balance", async () => {
    // Run the level to its end with the finger held in the middle: its coins are collected.
    await touch("touchStart", width / 2, height * 0.6);
    await page.waitFor("JSON.parse(UTF8ToString(Module._RunnerProbe())).gold > 0", "a coin", 90);
    await touch("touchEnd");
    // Frozen under the menu, so no coin comes after the balance is read.
    await page.send("Input.dispatchKeyEvent", { type: "keyDown", key: "Escape", code: "Escape", windowsVirtualKeyCode: 27 });
    await page.waitFor("JSON.parse(UTF8ToString(Module._RunnerProbe())).paused", "the pause menu");
    const gold = (await probe()).gold;
    await page.waitFor("Module.runnerSaved()", "the save to reach IndexedDB");
    await page.send("Page.reload");
    await page.waitFor("typeof Module === 'object' && Module._RunnerProbe && " +
                       "JSON.parse(UTF8ToString(Module._RunnerProbe())).frames > 5", "the reloaded page", 60);
    assert.equal((await probe()).gold, gold, "the balance was not kept across the reload");
});
