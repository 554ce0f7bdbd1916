// The headless web build under Node plays as the native headless program does: the same
// input script (or the autopilot) gives the same game events, the same coins and level in
// the save, and the character ends where it ends natively.
import assert from "node:assert/strict";
import { readdir, readFile } from "node:fs/promises";
import path from "node:path";
import { test } from "node:test";
import { readJson, root, runner, scratch } from "./support.mjs";

// Level starts, failures and completions, and what the analytics stand-ins were told.
const gameEvent = /^info\t(Level (start|failed|completed)|Next level|Finish|game-analytics:|app-events:)/;

// The character's moving chain down to its body; the ragdoll's parts (thrown about when it
// falls apart) are not compared.
const characterChain = ["Character", "Shifter", "Jumper", "Rotor", "Body"];
const tolerance = 1e-3;

function chainPositions(scene) {
    const positions = [];
    let objects = scene.objects;
    for (const name of characterChain) {
        const object = objects.find((o) => o.name === name);
        assert.ok(object, `the saved scene has no ${characterChain.slice(0, positions.length + 1).join("/")}`);
        positions.push(object.transform?.position ?? [0, 0, 0]);
        objects = object.children ?? [];
    }
    return positions;
}

async function play(host, folder, args) {
    const dataDir = path.join(folder, host);
    const log = path.join(folder, `${host}.log`);
    const scene = path.join(folder, `${host}.scene.json`);
    const result = await runner(host, [
        "play", "--headless", "--data-dir", dataDir, "--log-file", log, "--save-scene", scene, ...args,
    ]);
    assert.equal(result.status, 0, `${host} run failed: ${result.stderr}`);
    const events = (await readFile(log, "utf8")).split("\n").filter((line) => gameEvent.test(line));
    // A run that changed nothing saved has written no settings file.
    const settings = await readJson(path.join(dataDir, "settings.json")).catch((e) => {
        if (e.code === "ENOENT") return { ints: "no settings file" };
        throw e;
    });
    return { events, ints: settings.ints, chain: chainPositions(await readJson(scene)) };
}

async function compare(name, args) {
    const folder = await scratch(name);
    const [native, web] = await Promise.all([play("native", folder, args), play("web", folder, args)]);
    assert.ok(native.events.some((e) => e.includes("Level start")), "the native run started no level");
    assert.deepEqual(web.events, native.events, "the game events differ");
    assert.deepEqual(web.ints, native.ints, "the coins or the level in the save differ");
    native.chain.forEach((expected, i) => {
        const actual = web.chain[i];
        for (let axis = 0; axis < 3; ++axis) {
            assert.ok(
                Math.abs(actual[axis] - expected[axis]) <= tolerance,
                `${characterChain.slice(0, i + 1).join("/")} ends at ${actual}, natively at ${expected}`,
            );
        }
    });
    return native;
}

const scripts = (await readdir(path.join(root, "content/input"))).filter((f) => f.endsWith(".json"));

test("every bundled input script plays the same under Node as natively", async (t) => {
    assert.ok(scripts.length > 0, "no bundled input scripts");
    await Promise.all(
        scripts.map((script) =>
            t.test(script, () =>
                compare(path.basename(script, ".json"), ["--input", path.join(root, "content/input", script)]),
            ),
        ),
    );
});

test("the autopilot plays the same under Node as natively, over several levels", async () => {
    const native = await compare("autopilot", ["--frames", "3000"]);
    assert.ok(native.events.filter((e) => e.includes("Level completed")).length >= 2,
              "the autopilot run should beat more than one level");
});
