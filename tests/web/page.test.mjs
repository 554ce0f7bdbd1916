// The page in a real browser (headless Chromium, SwiftShader's WebGL 2), driven with the
// DevTools protocol's own touch events: a press and drag starts the level and moves the
// character, a hidden page opens the pause menu, a reload keeps the coins, the running
// level is a lit scene, the settings page's Fullscreen takes the page to fullscreen and follows
// the browser out of it (saved on, a new start goes fullscreen at the first tap; greyed where
// the browser has no element fullscreen), and the game
// and its interface stay inside the screen's safe area.
import assert from "node:assert/strict";
import { writeFile } from "node:fs/promises";
import path from "node:path";
import { after, before, test } from "node:test";
import { launch, serve } from "./browser.mjs";
import { decodePng, regionColour } from "./picture.mjs";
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

async function key(name, code) {
    for (const type of ["keyDown", "keyUp"]) {
        await page.send("Input.dispatchKeyEvent", { type, key: name, code: name, windowsVirtualKeyCode: code });
    }
}
const escape = () => key("Escape", 27);

// A tap as a finger makes it, held over two frames.
async function tap([x, y]) {
    await touch("touchStart", x, y);
    await playFrames(2);
    await touch("touchEnd", x, y);
    await playFrames(3);
}

// Waits for a page just opened or reloaded to play its first frames.
const started = (what) => page.waitFor("typeof Module === 'object' && Module._RunnerProbe && " +
                                       "JSON.parse(UTF8ToString(Module._RunnerProbe())).frames > 5", what, 60);

async function open() {
    await page.send("Page.navigate", { url: server.url });
    await started("the first frames");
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

// The build checked the content with the web build's engine and packed the record beside it.
test("the page starts on the build's check of its content, without loading every scene", async () => {
    assert.ok(console.some((line) => line.includes("the build list is not loaded again (/content.check, packed with the content)")),
              `the page checked its content in full:\n${console.join("\n")}`);
    assert.equal(typeof (await probe()).checkMs, "number");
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
    await escape();
    await playFrames(3);
    assert.equal((await probe()).paused, false, "Esc did not resume");
});

// Played by touch in real time, so not frame for frame the window's (window-frame.test.mjs
// compares those): a lit picture at least.
test("the running level is a lit scene", async () => {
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
    await escape();
    await page.waitFor("JSON.parse(UTF8ToString(Module._RunnerProbe())).paused", "the pause menu");
    const gold = (await probe()).gold;
    await page.waitFor("Module.runnerSaved()", "the save to reach IndexedDB");
    await page.send("Page.reload");
    await started("the reloaded page");
    assert.equal((await probe()).gold, gold, "the balance was not kept across the reload");
});

// The pause menu's buttons in points of the 540 x 960 page (its layout follows the picture's
// height, as in the window).
const settingsButton = [270, 547];
const fullscreenBox = [81, 628];

const isFullscreen = "document.fullscreenElement !== null && document.fullscreenElement.id === 'page'";
const saved = "JSON.parse(FS.readFile('/data/settings.json', { encoding: 'utf8' })).ints.Fullscreen";

test("the settings page's Fullscreen takes the page to fullscreen and out, and follows the browser leaving it", async () => {
    await escape();
    await page.waitFor("JSON.parse(UTF8ToString(Module._RunnerProbe())).paused", "the pause menu");
    await tap(settingsButton);
    assert.equal(await page.evaluate(isFullscreen), false, "fullscreen before the tap");
    await tap(fullscreenBox);
    await page.waitFor(isFullscreen, "fullscreen after the tap on Fullscreen", 10);
    await page.waitFor(`${saved} === 1`, "the setting to be saved");
    await tap(fullscreenBox);
    await page.waitFor("document.fullscreenElement === null", "fullscreen to end after the second tap", 10);
    await page.waitFor(`${saved} === 0`, "the setting to be saved");
    // Left through the browser (what it does on Esc or the back gesture): the setting follows,
    // saved and unticked, so the next tap on the box asks for fullscreen again.
    await tap(fullscreenBox);
    await page.waitFor(isFullscreen, "fullscreen after a third tap", 10);
    await page.waitFor(`${saved} === 1`, "the setting to be saved");
    await page.evaluate("document.exitFullscreen()");
    await page.waitFor(`${saved} === 0`, "the setting to follow the browser out of fullscreen", 10);
    await page.waitFor("Module.runnerSaved()", "the save to reach IndexedDB");
    await tap(fullscreenBox);
    await page.waitFor(isFullscreen, "fullscreen after the tap that follows the browser's exit", 10);
    await page.waitFor(`${saved} === 1`, "the setting to be saved");
    await tap(fullscreenBox);
    await page.waitFor("document.fullscreenElement === null", "fullscreen to end after the last tap", 10);
    await page.waitFor(`${saved} === 0`, "the setting to be saved");
    // Back to the main page, then to the game.
    await escape();
    await playFrames(3);
    await escape();
    await page.waitFor("!JSON.parse(UTF8ToString(Module._RunnerProbe())).paused", "the game to resume");
});

// The browser allows fullscreen only after a gesture: a page started with the setting on waits
// for the player's first tap, and the setting stays on until the player leaves fullscreen.
test("with Fullscreen saved on, a new start goes fullscreen at the first tap", async () => {
    await escape();
    await page.waitFor("JSON.parse(UTF8ToString(Module._RunnerProbe())).paused", "the pause menu");
    await tap(settingsButton);
    await tap(fullscreenBox);
    await page.waitFor(`${isFullscreen} && ${saved} === 1`, "fullscreen, saved", 10);
    await page.waitFor("Module.runnerSaved()", "the save to reach IndexedDB");
    await page.send("Page.reload");
    await started("the reloaded page");
    await playFrames(5);
    assert.equal(await page.evaluate(isFullscreen), false, "fullscreen without a gesture");
    assert.equal(await page.evaluate(saved), 1, "the refused start turned the setting off");
    await tap([width / 2, height / 2]);
    await page.waitFor(isFullscreen, "fullscreen at the first tap", 10);
    await page.evaluate("document.exitFullscreen()");
    await page.waitFor(`${saved} === 0`, "the setting to follow the browser out of fullscreen", 10);
});

// A browser without element fullscreen (the iPhone's): the box is there, greyed, and a tap on
// it neither ticks it nor saves the setting on.
test("where the browser has no element fullscreen, the settings page's Fullscreen cannot be ticked", async () => {
    const { identifier } = await page.send("Page.addScriptToEvaluateOnNewDocument", {
        source: `Object.defineProperty(Element.prototype, "requestFullscreen", { value: undefined, configurable: true });
                 Object.defineProperty(Document.prototype, "fullscreenEnabled", { get: () => false, configurable: true });`,
    });
    try {
        await page.waitFor("Module.runnerSaved()", "the save to reach IndexedDB");
        await page.send("Page.reload");
        await started("the page without element fullscreen");
        assert.equal(await page.evaluate("document.getElementById('page').requestFullscreen"), undefined);
        assert.equal(await page.evaluate(saved), 0, "the setting before the tap");
        await escape();
        await page.waitFor("JSON.parse(UTF8ToString(Module._RunnerProbe())).paused", "the pause menu");
        await tap(settingsButton);
        await tap(fullscreenBox);
        await playFrames(5);
        assert.equal(await page.evaluate(saved), 0, "the box was ticked and saved on");
    } finally {
        await page.send("Page.removeScriptToEvaluateOnNewDocument", { identifier });
        await page.send("Page.reload");
        await started("the page with element fullscreen again");
    }
});

test("the game and its interface stay inside the screen's safe area", async () => {
    // A phone's notch above, its home bar below, and uneven sides, so each edge is seen.
    const insets = { top: 48, bottom: 34, left: 10, right: 20 };
    await page.send("Emulation.setSafeAreaInsetsOverride", { insets });
    try {
        await playFrames(5);
        const rect = await page.evaluate(`(() => {
            const r = document.getElementById("canvas").getBoundingClientRect();
            return [r.left, r.top, r.right, r.bottom];
        })()`);
        assert.deepEqual(rect, [insets.left, insets.top, width - insets.right, height - insets.bottom],
                         "the canvas is not the safe area");
        const inside = [width - insets.left - insets.right, height - insets.top - insets.bottom];
        assert.deepEqual((await probe()).points, inside, "the game does not lay out for the safe area");
        // The whole interface drawn: the level's, and the pause menu over it.
        await escape();
        await page.waitFor("JSON.parse(UTF8ToString(Module._RunnerProbe())).paused", "the pause menu");
        await playFrames(5);
        const { data } = await page.send("Page.captureScreenshot", { format: "png" });
        const picture = decodePng(Buffer.from(data, "base64"));
        const f = (x, y) => [x / width, y / height];
        const outside = {
            top: [...f(0, 0), ...f(width, insets.top)],
            bottom: [...f(0, height - insets.bottom), ...f(width, height)],
            left: [...f(0, 0), ...f(insets.left, height)],
            right: [...f(width - insets.right, 0), ...f(width, height)],
        };
        for (const [edge, box] of Object.entries(outside)) {
            const { mean } = regionColour(picture, box);
            assert.ok(Math.max(...mean) < 1, `drawn outside the safe area at the ${edge}: rgb(${mean})`);
        }
        // The picture reaches the safe area's top and bottom edges (the letterbox is at its sides).
        for (const y of [insets.top + 1, height - insets.bottom - 2]) {
            const { mean } = regionColour(picture, [...f(width * 0.25, y), ...f(width * 0.75, y + 1)]);
            assert.ok(Math.max(...mean) > 20, `nothing drawn at the safe area's edge, row ${y}: rgb(${mean})`);
        }
        await escape();
        await page.waitFor("!JSON.parse(UTF8ToString(Module._RunnerProbe())).paused", "the game to resume");
    } finally {
        await page.send("Emulation.setSafeAreaInsetsOverride", { insets: {} });
    }
});
