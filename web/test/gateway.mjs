// Product-test events posted with fetch from the page, under the gateway rules of every build:
// https, or plain http only to this machine. The page reads the gateway from its local storage.

const kKey = "test-key-for-the-loopback-gateway-only";
const kGuid = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

/// Stores the gateway in the page's storage (the page is already on the game's origin), then loads
/// the game afresh, which reads it as it starts.
async function playWithGateway({ page, server }, endpoint) {
    await page.evaluate(({ endpoint, key }) => {
        localStorage.clear();  // a new install: the kit's record goes, so its first start is seen
        localStorage.setItem("BRAKEFIN_CPI_ENDPOINT", endpoint);
        localStorage.setItem("BRAKEFIN_CPI_API_KEY", key);
    }, { endpoint, key: kKey });
    await page.goto(server.url + "/");
}

async function forgetGateway(page) {
    await page.evaluate(() => ["BRAKEFIN_CPI_ENDPOINT", "BRAKEFIN_CPI_API_KEY"].forEach((n) => localStorage.removeItem(n)));
}

/// What is wrong with one posted event, or "" when it is as the kit sends it.
function eventProblem(event) {
    let body;
    try {
        body = JSON.parse(event.body);
    } catch {
        return "the body is not JSON: " + event.body;
    }
    if (event.headers["x-api-key"] !== kKey) return "the x-api-key header is not the stored key";
    if (!/^application\/json/.test(event.headers["content-type"] ?? "")) return "Content-Type " + event.headers["content-type"];
    if (!kGuid.test(body.userId ?? "")) return "userId " + body.userId;
    if (body.applicationName !== "Brakefin" || typeof body.eventName !== "string" || typeof body.parameters !== "string")
        return "body " + event.body;
    return "";
}

/// A loopback gateway gets a new install's start events, in order, with the kit's body; a gateway named by a plain-http
/// URL to another host (`remoteHost`, which the browser resolves to the same loopback server)
/// gets nothing, and the kit says why.
export async function checkGateway(context, gateway, remoteHost, timeout) {
    const { page, log, check } = context;
    const wanted = ["first_open", "session_start"];
    const received = () => gateway.events.map((e) => {
        try {
            return JSON.parse(e.body).eventName;
        } catch {
            return "(not JSON)";
        }
    });
    try {
        await playWithGateway(context, gateway.url);
        const deadline = Date.now() + timeout;
        while (Date.now() < deadline && !wanted.every((n) => received().includes(n))) await page.waitForTimeout(200);
        const problems = gateway.events.map(eventProblem).filter((p) => p);
        check("the page posts its events to a loopback gateway",
              received().slice(0, wanted.length).join() === wanted.join() && problems.length === 0,
              `received ${received().join(", ") || "nothing"}` + (problems.length ? `; ${problems[0]}` : ""));

        const before = gateway.events.length;
        const requested = [];
        const onRequest = (request) => {
            if (new URL(request.url()).hostname === remoteHost) requested.push(request.url());
        };
        page.on("request", onRequest);
        const mark = log.lines.length;
        await playWithGateway(context, `http://${remoteHost}:${gateway.port}`);
        const refused = await log.waitFor(/CpiTestKit: .*not an https URL/, timeout, mark);
        await log.waitFor(/\[GameAudio\] level start/, timeout, mark);
        await page.waitForTimeout(1000);
        page.off("request", onRequest);
        check("plain http to another host sends nothing", refused !== null && requested.length === 0 && gateway.events.length === before,
              `${refused ?? "the kit did not refuse the gateway"}; ${requested.length} request(s) to ${remoteHost}`);
    } finally {
        await forgetGateway(page);
    }
}
