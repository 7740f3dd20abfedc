// Every scene and every page a player can open, in headless Chromium's mobile emulation on
// phones and a tablet: each live button, tapped by a finger at the centre of where the game
// draws it, reaches its handler, as the window's every-button test does with the mouse. The
// scenes come from the game's own registry and each scene's pages from the scene itself
// (web/Probe.h), so a new one is covered as it lands.
const test = require("node:test");
const assert = require("node:assert");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { chromium } = require("playwright-core");
const { chromiumPath, launchBrowser, startServer, stopServer } = require("./support.cjs");

const serverBin = process.env.HILO_SERVER_BIN;
const webRoot = process.env.HILO_WEB_ROOT;
const skip = !serverBin || !webRoot ? "HILO_SERVER_BIN and HILO_WEB_ROOT name the server and the built page"
           : !chromiumPath() ? "no chromium on PATH" : false;

// The smallest phone the game is laid out for, a common one, and a tablet.
const devices = [
  { name: "320x568@2", viewport: { width: 320, height: 568 }, deviceScaleFactor: 2 },
  { name: "390x844@3", viewport: { width: 390, height: 844 }, deviceScaleFactor: 3 },
  { name: "820x1180@2", viewport: { width: 820, height: 1180 }, deviceScaleFactor: 2 },
];

const lines = (text) => text.split("\n").filter((l) => l);
const call = (page, fn, ...args) =>
  page.evaluate(([f, a]) => Module.ccall(f, "string", a.map(() => "string"), a), [fn, args]);
// Two animation frames: the page's events are handled and the page drawn.
const frames = (page) => page.evaluate(() => new Promise((r) =>
  requestAnimationFrame(() => requestAnimationFrame(r))));

async function pressEverything(page) {
  const canvas = await page.locator("#canvas").boundingBox();
  const size = await page.evaluate(() => [Module.canvas.width, Module.canvas.height]);
  const sx = canvas.width / size[0], sy = canvas.height / size[1];
  // The canvas is sharp: one canvas pixel a device pixel.
  const ratio = await page.evaluate(() => window.devicePixelRatio);
  assert.ok(Math.abs(size[0] - canvas.width * ratio) <= 1, `canvas ${size} for ${canvas.width} css px`);
  const faults = [];
  let scenes = 0, pages = 0, pressed = 0;
  const check = async (scene, cover) => {
    await call(page, "hilo_probe_open", scene, cover);
    await frames(page);
    const drawn = lines(await call(page, "hilo_probe_buttons")).map((l) => l.split(" "));
    if (cover && (!drawn.length || drawn[0][0] !== "-1")) return false;  // not drawn here
    for (const [index, name, x, y, w, h] of drawn) {
      if (index === "-1") continue;
      await page.touchscreen.tap(canvas.x + (Number(x) + Number(w) / 2) * sx,
                                 canvas.y + (Number(y) + Number(h) / 2) * sy);
      await frames(page);
      const n = await page.evaluate((i) => Module.ccall("hilo_probe_presses", "number", ["number"],
                                                        [i]), Number(index));
      ++pressed;
      if (n !== 1) faults.push(`${scene}/${cover || "-"}: ${name} took ${n} presses for a tap`);
    }
    return true;
  };
  for (const scene of lines(await call(page, "hilo_probe_scenes"))) {
    for (const cover of lines(await call(page, "hilo_probe_open", scene, ""))) {
      if (await check(scene, cover)) ++pages;
    }
    await check(scene, "");
    ++scenes;
  }
  return { faults, scenes, pages, pressed };
}

test("a finger's tap at the centre of every drawn button of every scene and page reaches it", { skip, timeout: 900000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "hilo-presses-"));
  const server = await startServer(serverBin, dir, { web_root: webRoot });
  const browser = await launchBrowser(chromium);
  try {
    // The devices side by side, each in a context of its own.
    await Promise.all(devices.map(async (device) => {
      const context = await browser.newContext({ viewport: device.viewport,
                                                 deviceScaleFactor: device.deviceScaleFactor,
                                                 isMobile: true, hasTouch: true });
      await context.route((url) => url.hostname !== "127.0.0.1", (route) => route.abort());
      const page = await context.newPage();
      const errors = [];
      page.on("pageerror", (e) => errors.push(e.message));
      await page.goto(`http://127.0.0.1:${server.port}/play/?probe=1`);
      await page.waitForFunction(() => window.Module && Module.hiloFirstFrame, null, { timeout: 60000 });
      const { faults, scenes, pages, pressed } = await pressEverything(page);
      console.log(`${device.name}: ${scenes} scenes, ${pages} pages, ${pressed} buttons tapped`);
      assert.deepStrictEqual(faults, [], device.name);
      assert.ok(scenes >= 5 && pages > 10 && pressed > 50, `${device.name}: too little found`);
      assert.deepStrictEqual(errors, []);
      await context.close();
    }));
  } finally {
    await browser.close();
    await stopServer(server);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
