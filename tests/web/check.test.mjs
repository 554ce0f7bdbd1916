// `runner check --all` on the headless web build beats every level of the build list, with
// the same table as the native program.
import assert from "node:assert/strict";
import path from "node:path";
import { test } from "node:test";
import { readJson, root, runner } from "./support.mjs";

test("check --all under Node beats every level, as natively", async () => {
    const project = await readJson(path.join(root, "content/project.json"));
    const levels = project.scenes.slice(1).map((file) => path.basename(file, ".json"));
    const [web, native] = await Promise.all([runner("web", ["check", "--all"]), runner("native", ["check", "--all"])]);
    assert.equal(web.status, 0, web.stdout + web.stderr);
    const rows = web.stdout.split("\n").filter((line) => /^\d+\s/.test(line));
    assert.deepEqual(rows.map((row) => row.split(/\s+/)[1]), levels, "one row per level of the build list");
    for (const row of rows) {
        assert.match(row, /\sbeaten\s/, `not beaten under Node: ${row}`);
    }
    assert.equal(web.stdout, native.stdout, "the web build's table differs from the native one");
});
