// What the browser test reads from and sends to the game's page.

/// The page's console lines in order, its errors (console errors and uncaught exceptions) apart.
export class ConsoleLog {
    constructor(page) {
        this.lines = [];
        this.errors = [];
        this.waiters = [];
        page.on("console", (message) => {
            const text = message.text();
            if (message.type() === "error") this.errors.push(text);
            this.add(text);
        });
        page.on("pageerror", (error) => {
            this.errors.push(String(error));
            this.add("uncaught: " + error);
        });
    }

    add(text) {
        this.lines.push(text);
        this.waiters = this.waiters.filter((waiter) => !waiter(text));
    }

    /// The first line from index `from` on that matches `pattern`, or null after `timeout` ms.
    waitFor(pattern, timeout, from = 0) {
        const seen = this.lines.slice(from).find((line) => pattern.test(line));
        if (seen !== undefined) return Promise.resolve(seen);
        return new Promise((resolve) => {
            const timer = setTimeout(() => {
                this.waiters = this.waiters.filter((waiter) => waiter !== match);
                resolve(null);
            }, timeout);
            const match = (line) => {
                if (!pattern.test(line)) return false;
                clearTimeout(timer);
                resolve(line);
                return true;
            };
            this.waiters.push(match);
        });
    }

    tail(count = 8) {
        return "last console lines: " + this.lines.slice(-count).join(" | ");
    }
}

/// Waits for the page's next `count` animation frames, so the game sees each input on its own frame.
export async function frames(page, count) {
    await page.evaluate((n) => new Promise((done) => {
        const step = () => (--n <= 0 ? done() : requestAnimationFrame(step));
        requestAnimationFrame(step);
    }), count);
}

/// One finger pressed at `from`, dragged to `to` over a few frames, held, and lifted: the
/// browser's real touch events, through the DevTools protocol.
export async function touchDrag(page, from, to, steps = 12) {
    const cdp = await page.context().newCDPSession(page);
    const point = (p) => [{ x: p.x, y: p.y, id: 1, radiusX: 4, radiusY: 4, force: 1 }];
    await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: point(from) });
    await frames(page, 3);
    for (let i = 1; i <= steps; ++i) {
        const t = i / steps;
        const at = { x: from.x + (to.x - from.x) * t, y: from.y + (to.y - from.y) * t };
        await cdp.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: point(at) });
        await frames(page, 2);
    }
    await frames(page, 20);
    await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
    await frames(page, 3);
    await cdp.detach();
}

/// One finger tapping at `at`: pressed for a few frames and lifted where it went down.
export async function touchTap(page, at) {
    const cdp = await page.context().newCDPSession(page);
    const point = [{ x: at.x, y: at.y, id: 1, radiusX: 4, radiusY: 4, force: 1 }];
    await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: point });
    await frames(page, 4);
    await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
    await frames(page, 4);
    await cdp.detach();
}

/// The bounding boxes (x, y, width, height in picture pixels), largest first, of the connected
/// areas of near-white pixels in the PNG `picture` within `region` (fractions of its width and
/// height: { left, top, right, bottom }): the game's light buttons on sky and ground.
export async function lightBoxes(page, picture, region) {
    return page.evaluate(async ({ base64, region }) => {
        const image = new Image();
        image.src = "data:image/png;base64," + base64;
        await image.decode();
        const x0 = Math.floor(image.width * region.left), x1 = Math.ceil(image.width * region.right);
        const y0 = Math.floor(image.height * region.top), y1 = Math.ceil(image.height * region.bottom);
        const w = x1 - x0, h = y1 - y0;
        const canvas = document.createElement("canvas");
        canvas.width = w;
        canvas.height = h;
        const context2d = canvas.getContext("2d");
        context2d.drawImage(image, -x0, -y0);
        const pixels = context2d.getImageData(0, 0, w, h).data;
        const light = (i) => pixels[4 * i] > 215 && pixels[4 * i + 1] > 215 && pixels[4 * i + 2] > 215;
        const seen = new Uint8Array(w * h);
        const boxes = [];
        for (let start = 0; start < w * h; ++start) {
            if (seen[start] || !light(start)) continue;
            seen[start] = 1;
            let minX = w, minY = h, maxX = -1, maxY = -1, area = 0;
            const stack = [start];
            while (stack.length) {
                const i = stack.pop();
                const x = i % w, y = (i - x) / w;
                ++area;
                minX = Math.min(minX, x); maxX = Math.max(maxX, x);
                minY = Math.min(minY, y); maxY = Math.max(maxY, y);
                for (const [nx, ny] of [[x - 1, y], [x + 1, y], [x, y - 1], [x, y + 1]]) {
                    const n = ny * w + nx;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h || seen[n] || !light(n)) continue;
                    seen[n] = 1;
                    stack.push(n);
                }
            }
            boxes.push({ x: x0 + minX, y: y0 + minY, width: maxX - minX + 1, height: maxY - minY + 1, area });
        }
        return boxes.sort((a, b) => b.area - a.area);
    }, { base64: picture.toString("base64"), region });
}

/// How many distinct colours the PNG `picture` holds, decoded by the page's own image decoder.
export async function distinctColours(page, picture) {
    return page.evaluate(async (base64) => {
        const image = new Image();
        image.src = "data:image/png;base64," + base64;
        await image.decode();
        const canvas = document.createElement("canvas");
        canvas.width = image.width;
        canvas.height = image.height;
        const context2d = canvas.getContext("2d");
        context2d.drawImage(image, 0, 0);
        const pixels = context2d.getImageData(0, 0, canvas.width, canvas.height).data;
        const colours = new Set();
        for (let i = 0; i < pixels.length; i += 4) colours.add((pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2]);
        return colours.size;
    }, picture.toString("base64"));
}
