// Pictures for the tests: the PNG files they compare (8 bits a channel, grey, RGB or RGBA, not
// interlaced: what Chromium's screenshots and the game's own are) read into RGB pixels,
// and compared region by region.
import { inflateSync } from "node:zlib";

const signature = Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]);
const channelsOf = { 0: 1, 2: 3, 4: 2, 6: 4 };

// { width, height, rgb: Uint8Array of width * height * 3 }; throws naming what it cannot read.
export function decodePng(file) {
    if (file.length < 8 || !file.subarray(0, 8).equals(signature)) throw new Error("not a PNG file");
    let width = 0, height = 0, channels = 0;
    const data = [];
    for (let at = 8; at + 8 <= file.length;) {
        const length = file.readUInt32BE(at);
        const type = file.toString("latin1", at + 4, at + 8);
        const body = file.subarray(at + 8, at + 8 + length);
        if (type === "IHDR") {
            width = body.readUInt32BE(0);
            height = body.readUInt32BE(4);
            const [depth, colour, , , interlace] = body.subarray(8, 13);
            channels = channelsOf[colour];
            if (depth !== 8 || !channels || interlace !== 0) {
                throw new Error(`a PNG of depth ${depth}, colour type ${colour}, interlace ${interlace}`);
            }
        } else if (type === "IDAT") {
            data.push(body);
        } else if (type === "IEND") {
            break;
        }
        at += 12 + length;
    }
    if (!width || !height) throw new Error("a PNG without its header");
    const raw = inflateSync(Buffer.concat(data));
    const stride = width * channels;
    if (raw.length < height * (stride + 1)) throw new Error("a PNG with too little image data");
    const rows = new Uint8Array(height * stride);
    for (let y = 0; y < height; ++y) {
        const filter = raw[y * (stride + 1)];
        const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
        const out = rows.subarray(y * stride, (y + 1) * stride);
        const up = y > 0 ? rows.subarray((y - 1) * stride, y * stride) : new Uint8Array(stride);
        for (let i = 0; i < stride; ++i) {
            const a = i >= channels ? out[i - channels] : 0;
            const b = up[i];
            const c = i >= channels ? up[i - channels] : 0;
            let p;
            switch (filter) {
            case 0: p = 0; break;
            case 1: p = a; break;
            case 2: p = b; break;
            case 3: p = (a + b) >> 1; break;
            case 4: {
                const pa = Math.abs(b - c), pb = Math.abs(a - c), pc = Math.abs(a + b - 2 * c);
                p = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                break;
            }
            default: throw new Error(`a PNG row filter ${filter}`);
            }
            out[i] = (line[i] + p) & 255;
        }
    }
    const rgb = new Uint8Array(width * height * 3);
    for (let i = 0; i < width * height; ++i) {
        for (let k = 0; k < 3; ++k) rgb[i * 3 + k] = rows[i * channels + (channels < 3 ? 0 : k)];
    }
    return { width, height, rgb };
}

// The mean colour of a region given in fractions of the picture, [x0, y0, x1, y1], and how
// far its pixels stray from it (the root mean square over the channels).
export function regionColour({ width, height, rgb }, [fx0, fy0, fx1, fy1]) {
    const x0 = Math.floor(fx0 * width), x1 = Math.max(x0 + 1, Math.floor(fx1 * width));
    const y0 = Math.floor(fy0 * height), y1 = Math.max(y0 + 1, Math.floor(fy1 * height));
    const sum = [0, 0, 0];
    const squares = [0, 0, 0];
    for (let y = y0; y < y1; ++y) {
        for (let x = x0; x < x1; ++x) {
            for (let k = 0; k < 3; ++k) {
                const v = rgb[(y * width + x) * 3 + k];
                sum[k] += v;
                squares[k] += v * v;
            }
        }
    }
    const n = (x1 - x0) * (y1 - y0);
    const mean = sum.map((s) => s / n);
    const spread = Math.sqrt(squares.reduce((s, q, k) => s + q / n - mean[k] * mean[k], 0) / 3);
    return { mean, spread };
}

// Compares two pictures of one shape region by region: each named region's mean colour
// and spread, then every cell of a `cols` x `rows` grid's mean colour, each channel within
// `tolerance` (0 to 255). The list of what differs, empty when they match.
export function comparePictures(a, b, { regions, cols, rows, tolerance }) {
    if (a.width !== b.width || a.height !== b.height) {
        return [`the pictures differ in size: ${a.width}x${a.height} and ${b.width}x${b.height}`];
    }
    const faults = [];
    const check = (name, box) => {
        const ca = regionColour(a, box);
        const cb = regionColour(b, box);
        const worst = Math.max(...ca.mean.map((v, k) => Math.abs(v - cb.mean[k])),
                               Math.abs(ca.spread - cb.spread));
        if (worst > tolerance) {
            const show = (c) => `rgb(${c.mean.map((v) => v.toFixed(0)).join(", ")}) ± ${c.spread.toFixed(0)}`;
            faults.push(`${name}: ${show(ca)} against ${show(cb)}`);
        }
    };
    for (const [name, box] of Object.entries(regions)) check(name, box);
    for (let r = 0; r < rows; ++r) {
        for (let c = 0; c < cols; ++c) {
            check(`cell ${c},${r} of ${cols}x${rows}`, [c / cols, r / rows, (c + 1) / cols, (r + 1) / rows]);
        }
    }
    return faults;
}
