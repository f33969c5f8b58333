// Plays the browser build in headless Chromium and checks what a player meets:
//   node browser.mjs WEB_DIR CHROMIUM SCREENSHOT_PNG
// the page loads without console errors, Level 1 is drawn, a touch drag fires an arrow, the bot
// clears three levels (?autoplay=3), and a reload goes on from the progress saved in the browser.
import { mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { chromium } from "playwright-core";
import { serve } from "./serve.mjs";
import { ConsoleLog, distinctColours, touchDrag } from "./page.mjs";

const [webDir, executablePath, screenshotPath] = process.argv.slice(2);
if (!webDir || !executablePath || !screenshotPath) {
    console.error("usage: node browser.mjs WEB_DIR CHROMIUM SCREENSHOT_PNG");
    process.exit(2);
}

// Hang guards only: a run that is merely slow still passes.
const kLoadTimeout = 60_000;
const kLevelTimeout = 180_000;
const kThreeLevelsTimeout = 600_000;
/// A drawn level has sky, ground, enemies and the bow; a blank or one-colour canvas has a few.
const kMinColours = 64;

const failures = [];
function check(name, ok, detail) {
    console.log(`web test: ${ok ? "ok  " : "FAIL"} ${name}${detail ? ": " + detail : ""}`);
    if (!ok) failures.push(name);
}

const server = await serve(webDir);
const profile = await mkdtemp(path.join(tmpdir(), "brakefin-chromium-"));
const context = await chromium.launchPersistentContext(profile, {
    executablePath,
    headless: true,
    args: [
        "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
        "--disable-component-update", "--disable-sync",
        // WebGL 2 without a GPU: ANGLE on the SwiftShader software renderer.
        "--use-gl=angle", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
    ],
    viewport: { width: 405, height: 720 },
    deviceScaleFactor: 2,
    hasTouch: true,
});

try {
    const page = context.pages()[0] ?? (await context.newPage());
    const log = new ConsoleLog(page);

    // First visit: a fresh profile starts at Level 1.
    await page.goto(server.url + "/");
    const started = await log.waitFor(/\[GameAudio\] level start/, kLoadTimeout);
    check("the page loads and starts Level 1", started !== null, started ? "" : log.tail());
    await page.waitForTimeout(2000);  // the level's opening camera move settles
    check("no console error on load", log.errors.length === 0, log.errors.join(" | "));

    const picture = await page.screenshot();
    await writeFile(screenshotPath, picture);
    const colours = await distinctColours(page, picture);
    check("the screenshot shows the level", colours >= kMinColours, `${colours} distinct colours (want ${kMinColours}+)`);

    if (started) {
        const viewport = page.viewportSize();
        const from = { x: viewport.width / 2, y: viewport.height * 0.55 };
        const to = { x: from.x, y: from.y + viewport.height * 0.25 };
        const mark = log.lines.length;
        await touchDrag(page, from, to);
        const fired = await log.waitFor(/\[BowLauncher\] arrow \d+ fired/, kLevelTimeout, mark);
        check("a touch drag fires an arrow", fired !== null, fired ?? "no arrow after the drag");
    }

    // The bot plays three levels from the start and reports each on the console.
    await page.evaluate(() => localStorage.clear());
    const mark = log.lines.length;
    const errorMark = log.errors.length;
    await page.goto(server.url + "/?autoplay=3");
    const summary = await log.waitFor(/^autoplay: \d+ levels played/, kThreeLevelsTimeout, mark);
    const results = log.lines.slice(mark).filter((line) => /^autoplay: level /.test(line));
    results.forEach((line) => console.log("  " + line));
    check("the bot clears three levels", summary !== null && /^autoplay: 3 levels played, 3 cleared/.test(summary),
          summary ?? log.tail());
    const playErrors = log.errors.slice(errorMark);
    check("no console error while playing", playErrors.length === 0, playErrors.join(" | "));

    // A reload goes on where the saved progress left off: the fourth level (index 3).
    const reloadMark = log.lines.length;
    await page.reload();
    const next = await log.waitFor(/^autoplay: level \d+ /, kLevelTimeout, reloadMark);
    check("a reload keeps the progress", next !== null && /^autoplay: level 3 /.test(next),
          next ?? "no level played after the reload");
} finally {
    await context.close();
    await server.close();
    await rm(profile, { recursive: true, force: true });
}

if (failures.length) {
    console.error(`web test: ${failures.length} check(s) failed: ${failures.join("; ")}`);
    process.exit(1);
}
console.log("web test: all checks passed");
