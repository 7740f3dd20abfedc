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
// added to the server's environment. Answers the child, its database file and its port.
async function startServer(serverBin, dir, config = {}, env = {}) {
  const file = path.join(dir, "config.json");
  fs.writeFileSync(file, JSON.stringify({ password_cost: "minimum", log_level: "warn", ...config }));
  const portFile = path.join(dir, "port");
  const db = path.join(dir, "db.sqlite");
  const child = spawn(serverBin, ["--config", file, "--db", db, "--listen", "127.0.0.1:0",
                                  "--port-file", portFile],
                      { env: { ...process.env, ...env },
                        stdio: ["ignore", "ignore", fs.openSync(path.join(dir, "server.log"), "w")] });
  // A bound, not a measurement: an ASan build on a loaded machine takes seconds to listen.
  const until = Date.now() + 120000;
  while (!fs.existsSync(portFile) && child.exitCode === null && Date.now() < until)
    await new Promise((r) => setTimeout(r, 50));
  assert.ok(fs.existsSync(portFile), "hilo-server did not start");
  return { child, db, port: fs.readFileSync(portFile, "utf8").trim() };
}

module.exports = { chromiumPath, launchBrowser, startServer };
