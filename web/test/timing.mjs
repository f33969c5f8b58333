// The speed figures of the browser build, read from the page's own frame record (web/index.html
// keeps it in window.brakefinFrames): printed, not judged, since a loaded machine is slower.

/// { mean, median, p95 } of `values` (milliseconds), each rounded to 0.1 ms.
export function summary(values) {
    const sorted = [...values].sort((a, b) => a - b);
    const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
    const round = (v) => Math.round(v * 10) / 10;
    const mean = sorted.reduce((sum, v) => sum + v, 0) / sorted.length;
    return { mean: round(mean), median: round(at(0.5)), p95: round(at(0.95)) };
}

function describe(name, values) {
    const s = summary(values);
    return `${name} mean ${s.mean} ms, median ${s.median} ms, p95 ${s.p95} ms`;
}

/// When the first game frame of the current page was done, in ms from its navigation start.
export async function firstFrameMs(page, timeout) {
    await page.waitForFunction(() => window.brakefinFrames?.firstFrameMs !== null, null, { timeout });
    return page.evaluate(() => window.brakefinFrames.firstFrameMs);
}

/// The bot plays `level` (1-based) for up to `seconds` after it starts; returns the line that
/// reports the frames, or null when the level did not start.
export async function heavyLevelFrames({ page, log, server }, level, seconds, timeout) {
    const mark = log.lines.length;
    await page.goto(`${server.url}/?autoplay=1&level=${level}`);
    const started = await log.waitFor(/\[GameAudio\] level start/, timeout, mark);
    if (!started) return null;
    const from = await page.evaluate(() => performance.now());
    // The sample ends early when the bot clears the level first.
    await log.waitFor(/^autoplay: level /, seconds * 1000, mark);
    const frames = await page.evaluate((t) => window.brakefinFrames.frames.filter((f) => f.at >= t && f.interval !== null), from);
    if (frames.length < 2) return null;
    const span = (frames[frames.length - 1].at - frames[0].at) / 1000;
    return `Level ${level}, ${frames.length} frames over ${span.toFixed(1)} s: ` +
           `${describe("frame interval", frames.map((f) => f.interval))}; ` +
           `${describe("game frame work", frames.map((f) => f.work))}`;
}
