// The page draws what the window draws: the same level, the same frame, the same input in
// both (a window script with fixed frame lengths: a press, a drag to the right, held), the
// window host on a virtual display and the page in headless Chromium, then their pictures
// compared region by region: the sky, the grass, the road, a wall, the figure, and every
// cell of a grid.
import assert from "node:assert/strict";
import { readFile, rm, writeFile } from "node:fs/promises";
import path from "node:path";
import { after, before, test } from "node:test";
import { launch, serve } from "./browser.mjs";
import { comparePictures, decodePng } from "./picture.mjs";
import { nativeRunner, root, run, scratch, webOutput } from "./support.mjs";

const width = 540;
const height = 960;
const frame = 90;
// Ten frames (a sixth of a second) earlier: a picture that must not pass for the same one.
const earlier = 80;
const events = [
    { frame: 0, do: "resize", size: [width, height] },
    { frame: 10, do: "mouse-down", at: [270, 600] },
    { frame: 20, do: "mouse-move", at: [290, 600] },
    { frame: 25, do: "mouse-move", at: [320, 600] },
    { frame: 30, do: "mouse-move", at: [340, 600] },
];
const frameSeconds = 0.0166667;

// In fractions of the picture: [x0, y0, x1, y1]. The figure is where the drag has taken it.
const comparison = {
    regions: {
        "the sky": [0.0, 0.0, 0.7, 0.05],
        "the grass": [0.0, 0.21, 0.15, 0.33],
        "the road": [0.3, 0.72, 0.7, 0.95],
        "a wall": [0.83, 0.45, 1.0, 0.6],
        "the figure": [0.43, 0.51, 0.6, 0.67],
    },
    cols: 6,
    rows: 10,
    // Mean colours and spreads, 0 to 255. The two drawings agree within about 1; a
    // picture four frames apart already differs by 10 in places.
    tolerance: 5,
};

const hasDisplay = (await run("sh", ["-c", "command -v Xvfb"])).status === 0;
let dir;

before(async () => {
    dir = await scratch("window-frame");
});
after(async () => {
    if (dir) await rm(dir, { recursive: true, force: true });
});

// The window host's frames `frame` and `earlier`, on a virtual display.
async function windowFrames() {
    const script = {
        frameSeconds,
        events: [
            ...events,
            { frame: earlier, do: "screenshot", file: path.join(dir, "window-earlier.png") },
            { frame, do: "screenshot", file: path.join(dir, "window.png") },
        ],
    };
    await writeFile(path.join(dir, "window.json"), JSON.stringify(script));
    const result = await run(path.join(root, "tests/support/virtual-display.sh"), [
        nativeRunner, "play", "--window",
        "--data-dir", path.join(dir, "window data"), "--log-file", path.join(dir, "window.log"),
        "--frames", String(frame + 1), "--window-script", path.join(dir, "window.json"),
    ]);
    assert.equal(result.status, 0, `the window run failed: ${result.stdout}${result.stderr}`);
    return Promise.all(["window.png", "window-earlier.png"].map(async (name) =>
        decodePng(await readFile(path.join(dir, name)))));
}

// The page's frame `frame`: the same script, then the game stops with it on the canvas.
async function pageFrame() {
    const server = await serve(webOutput);
    const browser = await launch({ width, height });
    try {
        const page = browser.page;
        await page.send("Runtime.enable");
        await page.send("Page.enable");
        // A desktop page, so the pointer is the mouse, as in the window.
        await page.send("Emulation.setDeviceMetricsOverride", { width, height, deviceScaleFactor: 1, mobile: false });
        const runnerTest = { frames: frame + 1, windowScript: { frameSeconds, events } };
        await page.send("Page.addScriptToEvaluateOnNewDocument", {
            source: `window.runnerTest = ${JSON.stringify(runnerTest)};`,
        });
        await page.send("Page.navigate", { url: server.url });
        await page.waitFor("typeof Module === 'object' && Module._RunnerProbe && " +
                           "JSON.parse(UTF8ToString(Module._RunnerProbe())).over", `frame ${frame}`, 90);
        const probe = await page.evaluate("JSON.parse(UTF8ToString(Module._RunnerProbe()))");
        assert.equal(probe.shown, frame + 1, "the page did not stop after the frame compared");
        const { data } = await page.send("Page.captureScreenshot", { format: "png" });
        const png = Buffer.from(data, "base64");
        await writeFile(path.join(webOutput, "..", "web-test-window-frame.png"), png);
        return decodePng(png);
    } finally {
        await browser.close();
        server.close();
    }
}

test("the page's frame of the running level matches the window's at the same frame", {
    skip: !hasDisplay && "Xvfb is not installed (scripts/install-deps.sh installs it)",
}, async () => {
    const [[window, windowEarlier], page] = await Promise.all([windowFrames(), pageFrame()]);
    assert.equal(window.width, width, "the window did not take the page's size");
    assert.equal(window.height, height, "the window did not take the page's size");
    const faults = comparePictures(page, window, comparison);
    assert.deepEqual(faults, [], `the page's frame ${frame} differs from the window's:\n  ${faults.join("\n  ")}`);
    // The comparison tells pictures of the same run apart: a few regions are not enough.
    const apart = comparePictures(page, windowEarlier, comparison);
    assert.ok(apart.length >= 3,
              `frame ${frame} passes for frame ${earlier} (${apart.length} differences: ${apart.join("; ")})`);
});
