// The debug menu's tap code, tapped with touches: the window is split into ninths numbered like a
// phone keypad seen from below (bottom row 1 2 3, top row 7 8 9); content/Scenes/Game.json sets
// the code 7 9 3 1.
import { writeFile } from "node:fs/promises";
import { frames, touchTap } from "./page.mjs";

const kShown = /SystemService: debug menu shown/;
const kCode = "7931";

/// The centre of ninth `digit` in CSS pixels from the top-left corner.
function ninth(viewport, digit) {
    const index = Number(digit) - 1;
    const column = index % 3, rowFromBottom = Math.floor(index / 3);
    return { x: viewport.width * (column + 0.5) / 3, y: viewport.height * (2.5 - rowFromBottom) / 3 };
}

async function tapCode(page, code) {
    const viewport = page.viewportSize();
    for (const digit of code) await touchTap(page, ninth(viewport, digit));
    await frames(page, 10);
}

/// Taps near misses of the code (the menu stays closed), then the code (it opens); the picture
/// of the open menu goes to `screenshotPath`.
export async function checkDebugMenu({ page, log, check }, screenshotPath, timeout) {
    const mark = log.lines.length;
    for (const miss of ["7932", "9731", "793"]) await tapCode(page, miss);
    const early = log.lines.slice(mark).find((line) => kShown.test(line));
    check("the debug menu stays closed for other taps", early === undefined, early ?? "");

    const codeMark = log.lines.length;
    await tapCode(page, kCode);
    const shown = await log.waitFor(kShown, timeout, codeMark);
    check("tapping the code opens the debug menu", shown !== null, shown ?? log.tail());
    if (shown) await writeFile(screenshotPath, await page.screenshot());
}
