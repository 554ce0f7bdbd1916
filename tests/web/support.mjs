// What the web tests share: where the programs are, running them, reading what they wrote.
import { spawn } from "node:child_process";
import { mkdtemp, readFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
export const nativeRunner = process.env.RUNNER_NATIVE ?? path.join(root, "build/debug/runner");
export const webNodeRunner =
    process.env.RUNNER_WEB_NODE ?? path.join(root, "build/web-cmake/runner-node.js");
export const webOutput = process.env.RUNNER_WEB_OUTPUT ?? path.join(root, "build/web");

// Runs a program to its end; resolves to its exit status and output.
export function run(command, args, options = {}) {
    return new Promise((resolve, reject) => {
        const child = spawn(command, args, { stdio: ["ignore", "pipe", "pipe"], ...options });
        let stdout = "";
        let stderr = "";
        child.stdout.on("data", (d) => (stdout += d));
        child.stderr.on("data", (d) => (stderr += d));
        child.on("error", reject);
        child.on("close", (status) => resolve({ status, stdout, stderr }));
    });
}

// The game natively headless ("native") or the headless web build under Node ("web").
export function runner(host, args) {
    return host === "native" ? run(nativeRunner, args) : run(process.execPath, [webNodeRunner, ...args]);
}

// A folder with a space in its name, so an unquoted path fails at once.
export function scratch(name) {
    return mkdtemp(path.join(tmpdir(), `runner web ${name}-`));
}

export async function readJson(file) {
    return JSON.parse(await readFile(file, "utf8"));
}
