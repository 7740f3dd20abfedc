// The browser client's download (wasm, js, data, page) and the time from the start of the page
// load to its first drawn frame, over RUNS fresh loads in headless Chromium (no cache between
// them), against a hilo-server serving the page on loopback.
//   HILO_SERVER_BIN=... HILO_WEB_ROOT=build/web/web/play NODE_PATH=build/browser/node_modules \
//     node bench/web/first_frame.cjs [RUNS]
const { spawn } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { chromium } = require("playwright-core");

(async () => {
  const runs = Number(process.argv[2] || 5);
  if (!(runs > 0)) {
    console.error("usage: first_frame.cjs [RUNS]");
    process.exit(2);
  }
  const root = process.env.HILO_WEB_ROOT;
  for (const f of ["hilo.wasm", "hilo.js", "hilo.data", "index.html"])
    console.log(`size ${f} ${fs.statSync(path.join(root, f)).size} bytes`);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "hilo-web-bench-"));
  fs.writeFileSync(path.join(dir, "c.json"), JSON.stringify({ password_cost: "minimum",
                                                              log_level: "warn", web_root: root }));
  const server = spawn(process.env.HILO_SERVER_BIN, ["--config", path.join(dir, "c.json"), "--db",
                       path.join(dir, "db.sqlite"), "--listen", "127.0.0.1:0", "--port-file",
                       path.join(dir, "port")], { stdio: "ignore" });
  while (!fs.existsSync(path.join(dir, "port"))) await new Promise((r) => setTimeout(r, 50));
  const port = fs.readFileSync(path.join(dir, "port"), "utf8").trim();
  const args = ["--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--no-first-run", "--mute-audio"];
  if (process.getuid() === 0) args.push("--no-sandbox");
  const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args });
  const times = [];
  for (let i = 0; i < runs; ++i) {
    const context = await browser.newContext({ viewport: { width: 540, height: 960 } });
    const page = await context.newPage();
    await page.goto(`http://127.0.0.1:${port}/play/`);
    await page.waitForFunction(() => window.Module && Module.hiloFirstFrame, null, { timeout: 60000 });
    times.push(await page.evaluate(() => Module.hiloFirstFrame));
    await context.close();
  }
  await browser.close();
  server.kill("SIGTERM");
  fs.rmSync(dir, { recursive: true, force: true });
  times.sort((a, b) => a - b);
  console.log(`first-frame-ms runs ${runs} min ${times[0].toFixed(0)} median ${times[Math.floor(runs / 2)].toFixed(0)} max ${times[runs - 1].toFixed(0)}`);
})();
