// Turning the phone: the test turns the emulated device from portrait to landscape and back, as
// the browser does it on a phone (new viewport, screen orientation and an orientationchange event).
import { distinctColours, frames, lightBoxes } from "./page.mjs";

/// The reload button, the rightmost of the light squares in the picture's top right corner.
async function reloadButton(page, picture) {
    const boxes = await lightBoxes(page, picture, { left: 0.5, top: 0, right: 1, bottom: 0.3 });
    const buttons = boxes.filter((b) => b.area > 400);
    return buttons.sort((a, b) => b.x - a.x)[0] ?? null;
}

/// Turns the device to `size` (CSS pixels) at `ratio` device pixels per CSS pixel; resolves to
/// what the page then shows: the window, the canvas's backing size, the orientation events seen,
/// and a screenshot.
async function turn(page, cdp, size, ratio) {
    const landscape = size.width > size.height;
    await cdp.send("Emulation.setDeviceMetricsOverride", {
        width: size.width, height: size.height, deviceScaleFactor: ratio, mobile: true,
        screenOrientation: landscape ? { type: "landscapePrimary", angle: 90 } : { type: "portraitPrimary", angle: 0 },
    });
    await frames(page, 30);  // the game refits its canvas at its next frame; a few more draw it
    const seen = await page.evaluate(() => ({
        window: { width: innerWidth, height: innerHeight, ratio: devicePixelRatio },
        canvas: { width: document.getElementById("canvas").width, height: document.getElementById("canvas").height },
        orientation: screen.orientation?.type,
        changes: window.brakefinOrientationChanges,
    }));
    const { data } = await cdp.send("Page.captureScreenshot", { format: "png" });
    return { ...seen, picture: Buffer.from(data, "base64") };
}

/// Checks that after each turn the canvas holds window × devicePixelRatio pixels, the level is
/// still drawn, and the reload button stays square (the picture is not stretched).
export async function checkOrientation({ page, log, check }, portrait, ratio, minColours) {
    const errorMark = log.errors.length;
    await page.evaluate(() => {
        window.brakefinOrientationChanges = 0;
        addEventListener("orientationchange", () => ++window.brakefinOrientationChanges);
    });
    const cdp = await page.context().newCDPSession(page);
    const landscape = { width: portrait.height, height: portrait.width };
    try {
        for (const [name, size] of [["landscape", landscape], ["portrait", portrait]]) {
            const seen = await turn(page, cdp, size, ratio);
            const want = { width: Math.round(seen.window.width * seen.window.ratio), height: Math.round(seen.window.height * seen.window.ratio) };
            check(`turned to ${name}, the canvas is window × devicePixelRatio`,
                  seen.window.width === size.width && seen.canvas.width === want.width && seen.canvas.height === want.height,
                  `window ${seen.window.width}×${seen.window.height} at ${seen.window.ratio}, canvas ${seen.canvas.width}×${seen.canvas.height}, ` +
                  `${seen.orientation}, ${seen.changes} orientationchange event(s)`);
            const colours = await distinctColours(page, seen.picture);
            const button = await reloadButton(page, seen.picture);
            const aspect = button ? button.width / button.height : 0;
            check(`turned to ${name}, the level is drawn unstretched`, colours >= minColours && Math.abs(aspect - 1) < 0.08,
                  `${colours} distinct colours; reload button ` + (button ? `${button.width}×${button.height} px` : "not found"));
        }
    } finally {
        await cdp.detach();
    }
    const errors = log.errors.slice(errorMark);
    check("no console error while turning", errors.length === 0, errors.join(" | "));
}
