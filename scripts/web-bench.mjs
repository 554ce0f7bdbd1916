// The level logic natively (release) and in the web build under Node, side by side in one
// sitting: scale_frames and its web build play the scaling benchmark's large level for the
// same frames, in alternating rounds, and the medians of their per-frame processor times are
// compared with the goal (Node at most twice native). `make web-bench` builds both and runs it.
//   node scripts/web-bench.mjs [--rounds N] [--repetitions N] [--size small|medium|large]
//                              [--frames N]
import { spawn } from "node:child_process";
import path from "node:path";
import { fileURLToPath } from "node:url";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const native = process.env.RUNNER_SCALE_FRAMES ?? path.join(root, "build/release/scale_frames");
const web = process.env.RUNNER_SCALE_FRAMES_NODE ?? path.join(root, "build/web-cmake/scale-frames.js");
const goal = 2;

function usage(message) {
    if (message) console.error(`web-bench: ${message}`);
    console.error("usage: node scripts/web-bench.mjs [--rounds N] [--repetitions N] " +
                  "[--size small|medium|large] [--frames N]");
    process.exit(message ? 2 : 0);
}

const options = { rounds: 5, repetitions: 5, size: "large", frames: null };
const args = process.argv.slice(2);
for (let i = 0; i < args.length; ++i) {
    const name = args[i].replace(/^--/, "");
    if (name === "help" || name === "h") usage();
    if (!(name in options) || i + 1 >= args.length) usage(`unknown or incomplete option ${args[i]}`);
    const value = args[++i];
    if (name === "size") {
        if (!["small", "medium", "large"].includes(value)) usage(`--size ${value}: small, medium or large`);
        options.size = value;
    } else {
        const n = Number(value);
        if (!Number.isInteger(n) || n < 1) usage(`--${name} ${value}: a whole number of at least 1`);
        options[name] = n;
    }
}

// Runs one side; resolves to its last line's figures, the rest of its output passed through.
function play(command, commandArgs) {
    return new Promise((resolve, reject) => {
        const child = spawn(command, commandArgs, { stdio: ["ignore", "pipe", "inherit"] });
        let out = "";
        let shown = 0; // of `out`, the whole lines passed through
        child.stdout.on("data", (d) => {
            out += d;
            const end = out.lastIndexOf("\n") + 1;
            for (const line of out.slice(shown, end).split("\n").slice(0, -1)) console.log(`    ${line}`);
            shown = Math.max(shown, end);
        });
        child.on("error", (e) => reject(new Error(`${command}: ${e.message}`)));
        child.on("close", (status) => {
            if (status !== 0) return reject(new Error(`${command} ended with status ${status}`));
            const last = out.trim().split("\n").pop();
            try {
                resolve(JSON.parse(last));
            } catch {
                reject(new Error(`${command} printed no figures: ${last}`));
            }
        });
    });
}

const median = (v) => {
    const s = [...v].sort((a, b) => a - b);
    const n = s.length;
    return n % 2 ? s[(n - 1) / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
};

const programArgs = ["--size", options.size, "--repetitions", String(options.repetitions)];
if (options.frames) programArgs.push("--frames", String(options.frames));
const figures = { native: [], node: [] };
const wall = { native: [], node: [] };
const ratios = [];
try {
    for (let round = 1; round <= options.rounds; ++round) {
        // Alternating which goes first, so a change in the machine's load mid-round weighs
        // on both alike.
        const order = round % 2 ? ["native", "node"] : ["node", "native"];
        const perRound = {};
        for (const side of order) {
            console.log(`round ${round}, ${side}:`);
            const result = side === "native" ? await play(native, programArgs)
                                             : await play(process.execPath, [web, ...programArgs]);
            perRound[side] = result.medianProcessorMicroseconds;
            figures[side].push(result.medianProcessorMicroseconds);
            wall[side].push(result.medianWallMicroseconds);
        }
        ratios.push(perRound.node / perRound.native);
    }
} catch (e) {
    console.error(`web-bench: ${e.message} (make web-bench builds both programs)`);
    process.exit(1);
}

const n = median(figures.native);
const w = median(figures.node);
const ratio = w / n;
console.log(`\nThe scaling benchmark's ${options.size} level, per frame: processor time of the ` +
            `thread that runs it, the median of ${options.rounds} rounds of ${options.repetitions} ` +
            "repetitions each");
console.log(`  native release              ${n.toFixed(1).padStart(9)} us`);
console.log(`  web build under Node ${process.versions.node.padEnd(7)}${w.toFixed(1).padStart(9)} us`);
console.log(`  Node / native               ${ratio.toFixed(2).padStart(9)}    goal <= ${goal.toFixed(2)}  ` +
            (ratio <= goal ? "met" : "MISSED"));
console.log(`  (each round's ratio: ${ratios.map((r) => r.toFixed(2)).join(", ")})`);
// Wall-clock beside it: were Node's work to move off the main thread, the two would part.
const nw = median(wall.native);
const ww = median(wall.node);
console.log(`  wall-clock for comparison: native ${nw.toFixed(1)} us, Node ${ww.toFixed(1)} us, ` +
            `ratio ${(ww / nw).toFixed(2)}`);
