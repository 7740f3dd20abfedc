// The browser client's download (wasm, js, data, page; raw and as its precompressed .gz) and the
// time from the start of the page load to its first drawn frame, over RUNS fresh loads in
// headless Chromium (no cache between them) and, after each, a second visit from the service
// worker's cache; then the page's idle CPU beside an empty page's.
//   HILO_SERVER_BIN=... HILO_WEB_ROOT=build/web/web/play \
//     NODE_PATH=$(scripts/browser-deps.sh --path) node bench/web/first_frame.cjs [RUNS] \
//     [--slow-4g] [--gzip] [--idle]
// --slow-4g: Chromium's network emulation at Lighthouse's slow-4G figures (562.5 ms latency,
// 1474.56 kbit/s down, 675 kbit/s up). --gzip: the page's files come from a loopback static
// server that sends the .gz copies with Content-Encoding (what a serving edge does), the
// game's calls from hilo-server. --idle: CPU of every Chromium process over 10 s, the game idle
// on its home screen, against about:blank.
const { spawn } = require("node:child_process");
const fs = require("node:fs");
const http = require("node:http");
const os = require("node:os");
const path = require("node:path");
const { chromium } = require("playwright-core");

const slow4g = { offline: false, latency: 562.5, downloadThroughput: (1474.56 * 1024) / 8,
                 uploadThroughput: (675 * 1024) / 8 };
const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
                ".json": "application/json", ".png": "image/png" };

// The play folder over loopback with the .gz copies, everything else sent on to hilo-server.
function gzipServer(root, backendPort) {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, "http://x");
    if (!url.pathname.startsWith("/play/")) {
      const up = http.request({ host: "127.0.0.1", port: backendPort, path: req.url, method: req.method,
                                headers: req.headers }, (r) => { res.writeHead(r.statusCode, r.headers); r.pipe(res); });
      req.pipe(up);
      return;
    }
    const name = url.pathname.slice(6) || "index.html";
    const file = path.join(root, path.basename(name));
    if (!fs.existsSync(file)) { res.writeHead(404); res.end(); return; }
    const headers = { "Content-Type": types[path.extname(file)] || "application/octet-stream",
                      "Cache-Control": url.searchParams.has("v") ? "max-age=31536000" : "no-cache" };
    const gz = (req.headers["accept-encoding"] || "").includes("gzip") && fs.existsSync(file + ".gz");
    if (gz) headers["Content-Encoding"] = "gzip";
    res.writeHead(200, headers);
    fs.createReadStream(gz ? file + ".gz" : file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

async function cpuSeconds(cdp) {
  const { processInfo } = await cdp.send("SystemInfo.getProcessInfo");
  return processInfo.reduce((sum, p) => sum + p.cpuTime, 0);
}

(async () => {
  const args = process.argv.slice(2);
  const runs = Number(args.find((a) => /^\d+$/.test(a)) || 5);
  const root = process.env.HILO_WEB_ROOT;
  let raw = 0, packed = 0;
  for (const f of ["hilo.wasm", "hilo.js", "hilo.data", "index.html"]) {
    const size = fs.statSync(path.join(root, f)).size;
    const gz = fs.existsSync(path.join(root, f + ".gz")) ? fs.statSync(path.join(root, f + ".gz")).size : NaN;
    raw += size;
    packed += gz;
    console.log(`size ${f} ${size} bytes, .gz ${gz}`);
  }
  console.log(`size total ${raw} bytes, .gz ${packed}`);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "hilo-web-bench-"));
  fs.writeFileSync(path.join(dir, "c.json"), JSON.stringify({ password_cost: "minimum",
                                                              log_level: "warn", web_root: root }));
  const server = spawn(process.env.HILO_SERVER_BIN, ["--config", path.join(dir, "c.json"), "--db",
                       path.join(dir, "db.sqlite"), "--listen", "127.0.0.1:0", "--port-file",
                       path.join(dir, "port")], { stdio: "ignore" });
  while (!fs.existsSync(path.join(dir, "port"))) await new Promise((r) => setTimeout(r, 50));
  let port = fs.readFileSync(path.join(dir, "port"), "utf8").trim();
  const front = args.includes("--gzip") ? await gzipServer(root, port) : null;
  if (front) port = front.address().port;
  const launch = ["--disable-background-networking", "--disable-component-update", "--disable-sync",
                  "--no-first-run", "--mute-audio"];
  if (process.getuid() === 0) launch.push("--no-sandbox");
  const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args: launch });
  const first = [], second = [];
  const load = async (page) => {
    await page.goto(`http://127.0.0.1:${port}/play/`);
    await page.waitForFunction(() => window.Module && Module.hiloFirstFrame, null, { timeout: 300000 });
    return page.evaluate(() => Module.hiloFirstFrame);
  };
  for (let i = 0; i < runs; ++i) {
    const context = await browser.newContext({ viewport: { width: 390, height: 844 },
                                               deviceScaleFactor: 3, isMobile: true, hasTouch: true });
    const page = await context.newPage();
    if (args.includes("--slow-4g")) {
      const cdp = await context.newCDPSession(page);
      await cdp.send("Network.enable");
      await cdp.send("Network.emulateNetworkConditions", slow4g);
    }
    first.push(await load(page));
    // A build without a service worker: the second visit is the HTTP cache's.
    await page.evaluate(() => Promise.race([navigator.serviceWorker.ready,
                                            new Promise((r) => setTimeout(r, 5000))]));
    second.push(await load(page));
    await context.close();
  }
  const line = (name, times) => {
    times.sort((a, b) => a - b);
    console.log(`${name} runs ${runs} min ${times[0].toFixed(0)} median ${times[Math.floor(runs / 2)].toFixed(0)} max ${times[runs - 1].toFixed(0)}`);
  };
  line("first-frame-ms", first);
  line("second-visit-first-frame-ms", second);
  if (args.includes("--idle")) {
    const cdp = await browser.newBrowserCDPSession();
    const idle = async (url) => {
      const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3 });
      const page = await context.newPage();
      await page.goto(url);
      if (url !== "about:blank")
        await page.waitForFunction(() => window.Module && Module.hiloFirstFrame, null, { timeout: 300000 });
      await page.waitForTimeout(8000);  // the start's work done: the home screen at rest
      const before = await cpuSeconds(cdp);
      await page.waitForTimeout(10000);
      const used = (await cpuSeconds(cdp)) - before;
      await context.close();
      return (used / 10) * 100;
    };
    const empty = await idle("about:blank");
    const game = await idle(`http://127.0.0.1:${port}/play/`);
    console.log(`idle-cpu-percent-of-a-core empty ${empty.toFixed(2)} game ${game.toFixed(2)}`);
  }
  await browser.close();
  if (front) front.close();
  server.kill("SIGTERM");
  fs.rmSync(dir, { recursive: true, force: true });
})();
