// What the browser tests share: Debian's chromium found on PATH, its headless flags, and a real
// hilo-server started on a free loopback port with a config of the test's own.
const assert = require("node:assert");
const { spawn } = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");

function chromiumPath() {
  for (const dir of (process.env.PATH || "").split(":")) {
    for (const name of ["chromium", "chromium-browser"]) {
      const p = path.join(dir, name);
      if (fs.existsSync(p)) return p;
    }
  }
  return null;
}

// Headless chromium with nothing of its own reaching the network.
function launchBrowser(chromium) {
  const args = ["--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--no-first-run", "--mute-audio"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  return chromium.launch({ executablePath: chromiumPath(), args });
}

// `config` goes into the config file beside quick password hashing and quiet logs; `env` is
// added to the server's environment; `listen` is a free loopback port unless given (a restart
// on the same port and database). Answers the child, its database file, its port and the
// operator console's port (any free one).
async function startServer(serverBin, dir, config = {}, env = {}, listen = "127.0.0.1:0") {
  const file = path.join(dir, "config.json");
  fs.writeFileSync(file, JSON.stringify({ password_cost: "minimum", log_level: "warn", ...config }));
  const portFile = path.join(dir, "port");
  fs.rmSync(portFile, { force: true });
  const db = path.join(dir, "db.sqlite");
  const consolePortFile = path.join(dir, "console-port");
  const child = spawn(serverBin, ["--config", file, "--db", db, "--listen", listen,
                                  "--port-file", portFile, "--console-listen", "127.0.0.1:0",
                                  "--console-port-file", consolePortFile],
                      { env: { ...process.env, ...env },
                        stdio: ["ignore", "ignore", fs.openSync(path.join(dir, "server.log"), "a")] });
  // A bound, not a measurement: an ASan build on a loaded machine takes seconds to listen.
  const until = Date.now() + 120000;
  while (!fs.existsSync(portFile) && child.exitCode === null && Date.now() < until)
    await new Promise((r) => setTimeout(r, 50));
  assert.ok(fs.existsSync(portFile), "hilo-server did not start");
  // The console's port file is written before the game's.
  return { child, db, port: fs.readFileSync(portFile, "utf8").trim(),
           consolePort: fs.readFileSync(consolePortFile, "utf8").trim() };
}

// Ends a started server and waits until it is gone (its port free for a restart).
async function stopServer(server) {
  if (server.child.exitCode !== null || server.child.signalCode !== null) return;
  const gone = new Promise((resolve) => server.child.once("exit", resolve));
  server.child.kill("SIGTERM");
  await gone;
}

// The game in a page: where it draws a widget (in page pixels: the canvas is scaled to the
// viewport, the game letterboxed in it), and its store.
async function rectOf(page, name) {
  const found = await page.evaluate((n) => {
    const text = Module.ccall("hilo_rect", "string", ["string"], [n]);
    const c = Module.canvas;
    return text ? { text, width: c.width, height: c.height } : null;
  }, name);
  if (!found) return null;
  const [x, y, w, h] = found.text.split(" ").map(Number);
  const box = await page.locator("#canvas").boundingBox();
  const sx = box.width / found.width, sy = box.height / found.height;
  return { x: box.x + x * sx, y: box.y + y * sy, w: w * sx, h: h * sy };
}

async function waitFor(page, name, seconds) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const r = await rectOf(page, name);
    if (r) return r;
    if (Date.now() > end) throw new Error(name + " was not drawn in " + seconds + " s");
    await page.waitForTimeout(100);
  }
}

// Waits until `probe` answers something true, up to `seconds`; answers its last answer.
async function until(page, probe, seconds) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const v = await probe();
    if (v || Date.now() > end) return v;
    await page.waitForTimeout(100);
  }
}

const storeInt = (page, key) =>
  page.evaluate((k) => Module.ccall("hilo_store_int", "number", ["string", "number"], [k, -1]), key);
const storeText = (page, key) =>
  page.evaluate((k) => Module.ccall("hilo_store_text", "string", ["string"], [k]), key);

// Loads the page and waits for the game's first frame.
async function openGame(page, url) {
  await page.goto(url);
  await page.waitForFunction(() => window.Module && Module.hiloFirstFrame, null, { timeout: 60000 });
}

module.exports = { chromiumPath, launchBrowser, startServer, stopServer, rectOf, waitFor, until,
                   storeInt, storeText, openGame };
