// Checks the browser build's packed sounds as headless Chromium decodes them against the WAVE
// files the native build bakes: length, level (RMS), the level in four bands (sox's sinc
// filters) and, for the music loop, the step where it wraps around. Run after scripts/web.sh
// (and once `scripts/web.sh test`, which installs playwright-core); needs sox.
//
//   node scripts/web-sounds.mjs [CHROMIUM]
//
// Exits 1 when a sound's length differs, its level moves by more than 1 dB, a band by more than
// 3 dB, or the loop's wrap is a larger step than 99% of the steps inside the loop.
import { execFileSync, spawnSync } from "node:child_process";
import { mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const { chromium } = await import(path.join(root, "web/test/node_modules/playwright-core/index.mjs"));
const { serve } = await import(path.join(root, "web/test/serve.mjs"));
const baked = path.join(root, "build/default/resources/Sounds");
const kLevelDb = 1, kBandDb = 3;
const bands = [["below 500 Hz", ["sinc", "-500"]], ["0.5-2 kHz", ["sinc", "500-2000"]],
               ["2-5 kHz", ["sinc", "2000-5000"]], ["above 5 kHz", ["sinc", "5000"]]];

const work = await mkdtemp(path.join(tmpdir(), "brakefin-sounds-"));
const server = await serve(path.join(root, "build/web"));
const browser = await chromium.launch({ executablePath: process.argv[2] || "/usr/bin/chromium", headless: true,
                                        args: ["--use-gl=angle", "--use-angle=swiftshader", "--enable-unsafe-swiftshader"] });
let failures = 0;
try {
    const page = await browser.newPage();
    await page.goto(server.url + "/");
    await page.waitForFunction(() => typeof Module !== "undefined" && Module.calledRun, null, { timeout: 60_000 });
    const sounds = await page.evaluate(() => Object.entries(Module.decodedSounds).map(([name, s]) => ({
        name, channels: s.channels, rate: s.rate, error: s.error || "",
        pcm: s.pcm ? Array.from(new Uint8Array(s.pcm.buffer), (b) => String.fromCharCode(b)).join("") : "",
    })));
    console.log("sound                 frames (baked/decoded)   RMS dB (baked/decoded)   band changes dB");
    for (const sound of sounds.sort((a, b) => a.name.localeCompare(b.name))) {
        const name = path.basename(sound.name, ".ogg");
        if (sound.error) {
            console.log(`${name}: FAILED: ${sound.error}`);
            ++failures;
            continue;
        }
        const decoded = path.join(work, name + ".wav");
        await writeFile(decoded, wave(Buffer.from(sound.pcm, "latin1"), sound.channels, sound.rate));
        const original = path.join(baked, name + ".wav");
        const frames = [original, decoded].map((f) => Number(execFileSync("soxi", ["-s", f]).toString()));
        const level = [original, decoded].map((f) => rms(f, []));
        const changes = bands.map(([, filter]) => rms(decoded, filter) - rms(original, filter));
        const bad = frames[0] !== frames[1] || Math.abs(level[1] - level[0]) > kLevelDb ||
                    changes.some((c) => Math.abs(c) > kBandDb);
        if (bad) ++failures;
        console.log(`${name.padEnd(20)}  ${String(frames[0]).padStart(6)} / ${String(frames[1]).padEnd(6)}` +
                    `          ${level[0].toFixed(2)} / ${level[1].toFixed(2)}          ` +
                    changes.map((c) => (c >= 0 ? "+" : "") + c.toFixed(1)).join(" ") + (bad ? "   FAIL" : ""));
        if (name === "MusicLoop") failures += checkWrap(await readFile(decoded), sound.channels);
    }
    console.log("bands: " + bands.map(([label]) => label).join(", "));
} finally {
    await browser.close();
    await server.close();
    await rm(work, { recursive: true, force: true });
}
console.log(failures ? `web-sounds: ${failures} problem(s)` : "web-sounds: every sound decodes as baked");
process.exit(failures ? 1 : 0);

function rms(file, filter) {
    const text = spawnSync("sox", [file, "-n", ...filter, "stats"]).stderr.toString();  // sox reports on stderr
    return Number(/RMS lev dB\s+(-?[\d.]+|-inf)/.exec(text)[1]);
}

/// The step from the loop's last frame to its first, against the steps inside it.
function checkWrap(file, channels) {
    const samples = new Int16Array(file.buffer, file.byteOffset + 44, (file.length - 44) / 2);
    let problems = 0;
    for (let c = 0; c < channels; ++c) {
        const at = (i) => samples[i * channels + c];
        const frames = samples.length / channels;
        const steps = [];
        for (let i = 1; i < frames; ++i) steps.push(Math.abs(at(i) - at(i - 1)));
        steps.sort((a, b) => a - b);
        const wrap = Math.abs(at(0) - at(frames - 1)), typical = steps[Math.floor(steps.length * 0.99)];
        const ok = wrap <= typical;
        if (!ok) ++problems;
        console.log(`  loop wrap, channel ${c}: step ${wrap}, 99% of the steps inside are at most ${typical}${ok ? "" : "   FAIL"}`);
    }
    return problems;
}

function wave(pcm, channels, rate) {
    const header = Buffer.alloc(44);
    header.write("RIFF", 0);
    header.writeUInt32LE(36 + pcm.length, 4);
    header.write("WAVEfmt ", 8);
    header.writeUInt32LE(16, 16);
    header.writeUInt16LE(1, 20);
    header.writeUInt16LE(channels, 22);
    header.writeUInt32LE(rate, 24);
    header.writeUInt32LE(rate * 2 * channels, 28);
    header.writeUInt16LE(2 * channels, 32);
    header.writeUInt16LE(16, 34);
    header.write("data", 36);
    header.writeUInt32LE(pcm.length, 40);
    return Buffer.concat([header, pcm]);
}
