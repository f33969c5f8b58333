// Serves the browser build to a browser:
//   node web/serve.mjs WEB_DIR [ADDRESS] [PORT]
// ADDRESS is 127.0.0.1 unless given: this machine only. A phone on the same network needs this
// machine's address on that network (scripts/web.sh serve lan picks it).
import { serve } from "./test/serve.mjs";

const [root, host = "127.0.0.1", port = "8000"] = process.argv.slice(2);
if (!root || !/^\d+$/.test(port)) {
    console.error("usage: node web/serve.mjs WEB_DIR [ADDRESS] [PORT]");
    process.exit(2);
}
try {
    const server = await serve(root, { host, port: Number(port) });
    console.log(`web: serving ${root} at ${server.url}/ (Ctrl-C stops)`);
} catch (error) {
    console.error(`web: cannot listen on ${host}:${port}: ${error.message}`);
    process.exit(1);
}
