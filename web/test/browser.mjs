// Plays the browser build in headless Chromium and checks what a player meets:
//   node browser.mjs WEB_DIR CHROMIUM SCREENSHOT_PNG
// the page loads without console errors, Level 1 is drawn, a touch drag fires an arrow, turning
// the phone refits the canvas, the tap code opens the debug menu, the bot clears three levels
// (?autoplay=3), a reload goes on from the progress saved in the browser, and product-test events
// reach a loopback gateway. It prints the first frame's time and the heaviest level's frame times.
import { mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { chromium } from "playwright-core";
import { checkDebugMenu } from "./debugmenu.mjs";
import { checkGateway } from "./gateway.mjs";
import { checkOrientation } from "./orientation.mjs";
import { ConsoleLog, distinctColours, touchDrag } from "./page.mjs";
import { eventGateway, serve } from "./serve.mjs";
import { firstFrameMs, heavyLevelFrames } from "./timing.mjs";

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
/// The table's last level (place 20, content Level19: stone, bricks, a heavy, a gunner, a walker), and how long its frames are timed.
const kHeaviestLevel = 20;
const kTimedSeconds = 5;
const kPortrait = { width: 405, height: 720 };
const kPixelRatio = 2;
/// A host that is not this machine by name; the browser resolves it to the loopback gateway, so
/// anything the page sent there would arrive.
const kRemoteGatewayHost = "gateway.test";

const failures = [];
function check(name, ok, detail) {
    console.log(`web test: ${ok ? "ok  " : "FAIL"} ${name}${detail ? ": " + detail : ""}`);
    if (!ok) failures.push(name);
}
const figure = (text) => console.log(`web test: figure: ${text}`);

const server = await serve(webDir);
const gateway = await eventGateway();
const profile = await mkdtemp(path.join(tmpdir(), "brakefin-chromium-"));
const browser = await chromium.launchPersistentContext(profile, {
    executablePath,
    headless: true,
    args: [
        "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
        "--disable-component-update", "--disable-sync",
        // WebGL 2 without a GPU: ANGLE on the SwiftShader software renderer.
        "--use-gl=angle", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
        `--host-resolver-rules=MAP ${kRemoteGatewayHost} 127.0.0.1`,
    ],
    viewport: kPortrait,
    deviceScaleFactor: kPixelRatio,
    hasTouch: true,
});

try {
    const page = browser.pages()[0] ?? (await browser.newPage());
    const log = new ConsoleLog(page);
    const session = { page, log, server, check };

    // First visit: a fresh profile starts at Level 1.
    await page.goto(server.url + "/");
    const started = await log.waitFor(/\[GameAudio\] level start/, kLoadTimeout);
    check("the page loads and starts Level 1", started !== null, started ? "" : log.tail());
    if (started) figure(`first game frame done ${Math.round(await firstFrameMs(page, kLoadTimeout))} ms after navigation start (goal 3000 ms)`);
    const sounds = await log.waitFor(/^sounds: \d+ decoded by the browser, \d+ failed/, kLoadTimeout);
    check("every sound decodes in the browser", sounds !== null && /^sounds: [1-9]\d* decoded .*, 0 failed/.test(sounds),
          sounds ?? "no sound decode report");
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

        await checkOrientation(session, kPortrait, kPixelRatio, kMinColours);
        await checkDebugMenu(session, path.join(path.dirname(screenshotPath), "debug-menu.png"), kLevelTimeout);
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

    const timed = await heavyLevelFrames(session, kHeaviestLevel, kTimedSeconds, kLevelTimeout);
    check(`the bot plays Level ${kHeaviestLevel}`, timed !== null, timed ? "" : log.tail());
    if (timed) figure(timed);

    await checkGateway(session, gateway, kRemoteGatewayHost, kLevelTimeout);
} finally {
    await browser.close();
    await server.close();
    await gateway.close();
    await rm(profile, { recursive: true, force: true });
}

if (failures.length) {
    console.error(`web test: ${failures.length} check(s) failed: ${failures.join("; ")}`);
    process.exit(1);
}
console.log("web test: all checks passed");
