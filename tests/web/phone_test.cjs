// The browser client as a phone game, in headless Chromium's mobile emulation (touch, a phone's
// viewport and pixel ratio) against a real hilo-server serving it under /play/: a coin won while
// the server is down survives a reload and arrives once; the service worker's copy starts the
// game offline and a new build replaces it; the back button is the game's back key; a store
// page opened in a new tab is time away, judged by the rating prompt.
const test = require("node:test");
const assert = require("node:assert");
const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { chromium } = require("playwright-core");
const { chromiumPath, launchBrowser, startServer, stopServer, rectOf, waitFor, until, storeInt,
        storeText, openGame } = require("./support.cjs");

const serverBin = process.env.HILO_SERVER_BIN;
const webRoot = process.env.HILO_WEB_ROOT;
const skip = !serverBin || !webRoot ? "HILO_SERVER_BIN and HILO_WEB_ROOT name the server and the built page"
           : !chromiumPath() ? "no chromium on PATH" : false;

// A mid-sized phone: 390x844 CSS pixels at three device pixels each, touch only.
const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true,
                hasTouch: true };

function admin(db, ...args) {
  return JSON.parse(execFileSync(serverBin, ["--db", db, "admin", ...args], { encoding: "utf8" }));
}

// A finger's tap at the centre of where the game draws the widget.
async function tap(page, name, seconds = 20) {
  const r = await waitFor(page, name, seconds);
  await page.touchscreen.tap(r.x + r.w / 2, r.y + r.h / 2);
}

// Taps Play until the game scene draws its Hi button. Just after a reload on a loaded machine a
// tap can land before the home scene takes input; a player taps again when nothing happens.
async function playRound(page) {
  const end = Date.now() + 120000;
  while (!(await rectOf(page, "Play_Button_Hi"))) {
    assert.ok(Date.now() < end, "Play_Button_Hi was not drawn in 120 s");
    const play = await rectOf(page, "Play_Button");
    if (play) await page.touchscreen.tap(play.x + play.w / 2, play.y + play.h / 2);
    await until(page, async () => !!(await rectOf(page, "Play_Button_Hi")), 15);
  }
}

// A fresh server (its own folder and database), the browser, and `body`; all ended after it.
async function withServer(body, root = webRoot) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "hilo-phone-"));
  const server = await startServer(serverBin, dir, { web_root: root });
  server.dir = dir;
  server.root = root;
  server.url = `http://127.0.0.1:${server.port}/play/`;
  const browser = await launchBrowser(chromium);
  try {
    await body(server, browser);
  } finally {
    await browser.close();
    await stopServer(server.current || server);
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// The same server again: same port, same database.
async function restart(server) {
  server.current = await startServer(serverBin, server.dir, { web_root: server.root }, {},
                                     `127.0.0.1:${server.port}`);
  return server.current;
}

// A phone's page with the game at its home scene, the policy accepted, the service worker in
// control (so a reload no longer needs the network).
async function homePage(browser, server) {
  const context = await browser.newContext(phone);
  // Nothing leaves the machine: a store page or a partner's site opens, and goes nowhere.
  await context.route((url) => url.hostname !== "127.0.0.1", (route) => route.abort());
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await openGame(page, server.url);
  await tap(page, "Privacy_Policy_Page_Accept", 40);
  await waitFor(page, "Play_Button", 20);
  await page.waitForFunction(() => navigator.serviceWorker.controller ||
                                   navigator.serviceWorker.ready.then(() => true), null,
                             { timeout: 60000 });
  return { context, page, errors };
}

const coinRows = (rows) => rows.filter((r) => r.code === "CO" && r.delta === 1).length;
const staminaRows = (rows) => rows.filter((r) => r.code === "ST" && r.delta === -1).length;

test("a coin won while the server is down is kept through a reload and arrives once", { skip, timeout: 600000 }, async () => {
  await withServer(async (server, browser) => {
    const { page, errors } = await homePage(browser, server);
    const player = await storeText(page, "SavePlayfabId");
    assert.strictEqual(player.length, 16);

    // A round with the server stopped once the game scene's watch has passed its probe (it
    // probes again 12 s later): until one wins, each loss is a kept stamina change, and the
    // next try starts from a reload with the server back.
    let played = 0, won = 0, shown = false;
    for (let attempt = 0; attempt < 10 && !won; ++attempt) {
      if (attempt > 0) {
        await restart(server);
        await page.reload();
        await page.waitForFunction(() => window.Module && Module.hiloFirstFrame, null, { timeout: 60000 });
      }
      await playRound(page);
      await page.waitForTimeout(2500);
      await stopServer(server.current || server);
      await tap(page, "Play_Button_Hi");
      const judged = await until(page, async () => (await storeInt(page, "TotalPlayedCountSave")) > played, 30);
      assert.ok(judged, "the round was not judged with the server down");
      played = await storeInt(page, "TotalPlayedCountSave");
      won = Math.max(await storeInt(page, "TotalWinCountSave"), 0);
      if (won) shown = !!(await rectOf(page, "Win_Show_Text_Background"));
      else assert.ok(await until(page, async () => (await storeText(page, "KeptRequests")).includes('"ST"'), 60),
                     "the lost heart was not kept");
    }
    assert.strictEqual(won, 1, "no round of ten was won");
    assert.ok(shown, "the win was not shown");
    const kept = await until(page, async () => {
      const text = await storeText(page, "KeptRequests");
      return text.includes('"CO"') && text;
    }, 60);
    assert.ok(kept, "the coin was not kept");

    // The tab reloads with the server still down: the page comes from the service worker, the
    // kept coin from IndexedDB.
    await page.reload();
    await page.waitForFunction(() => window.Module && Module.hiloFirstFrame, null, { timeout: 60000 });
    await until(page, async () => (await storeText(page, "KeptRequests")).includes('"CO"'), 30);
    assert.ok((await storeText(page, "KeptRequests")).includes('"CO"'), "the reload lost the kept coin");

    const back = await restart(server);
    let ledger = [];
    await until(page, async () => {
      // The game's own no-connection page, until a reconnect finds the server again.
      const reconnect = await rectOf(page, "Reconnect_Button");
      if (reconnect) await page.touchscreen.tap(reconnect.x + reconnect.w / 2, reconnect.y + reconnect.h / 2);
      ledger = admin(back.db, "ledger", player);
      return coinRows(ledger) >= 1 && !(await storeText(page, "KeptRequests"));
    }, 180);
    assert.strictEqual(coinRows(ledger), 1, JSON.stringify(ledger));
    assert.strictEqual(staminaRows(ledger), played - won, JSON.stringify(ledger));
    assert.strictEqual(await storeText(page, "KeptRequests"), "", "a change is still kept");
    // Another reload sends nothing twice.
    await page.reload();
    await page.waitForFunction(() => window.Module && Module.hiloFirstFrame, null, { timeout: 60000 });
    await waitFor(page, "Play_Button", 60);
    assert.strictEqual(coinRows(admin(back.db, "ledger", player)), 1);
    assert.deepStrictEqual(errors, []);
  });
});

test("the service worker starts the game offline and a new build replaces its copy", { skip, timeout: 300000 }, async () => {
  // A copy of the build whose version the test can change, as a new build would.
  const root = fs.mkdtempSync(path.join(os.tmpdir(), "hilo-phone-root-"));
  fs.cpSync(webRoot, root, { recursive: true });
  const version = /const VERSION = "(\w+)"/.exec(fs.readFileSync(path.join(root, "sw.js"), "utf8"))[1];
  try {
    await withServer(async (server, browser) => {
      const { context, page } = await homePage(browser, server);
      assert.deepStrictEqual(await page.evaluate(() => caches.keys()), ["hilo-" + version]);

      // Offline: the page, its code and data come from the cache; the game's own page says
      // there is no connection.
      await context.setOffline(true);
      await page.reload();
      await page.waitForFunction(() => window.Module && Module.hiloFirstFrame, null, { timeout: 60000 });
      await waitFor(page, "No_Connection_Page", 60);
      await context.setOffline(false);

      // A new build: every file under a new version. The next visit installs it, and the old
      // copy goes.
      for (const f of ["index.html", "sw.js", "manifest.json"]) {
        const file = path.join(root, f);
        fs.writeFileSync(file, fs.readFileSync(file, "utf8").replaceAll(version, "nextbuild001"));
      }
      await page.reload();
      await page.waitForFunction(() => window.Module && Module.hiloFirstFrame, null, { timeout: 60000 });
      const keys = await until(page, async () => {
        const k = await page.evaluate(() => caches.keys());
        return k.length === 1 && k[0] === "hilo-nextbuild001" && k;
      }, 60);
      assert.deepStrictEqual(keys, ["hilo-nextbuild001"]);
    }, root);
  } finally {
    fs.rmSync(root, { recursive: true, force: true });
  }
});

test("the back button opens the exit page in the game and leaves from home", { skip, timeout: 300000 }, async () => {
  await withServer(async (server, browser) => {
    const { page, errors } = await homePage(browser, server);
    await tap(page, "Play_Button");
    await waitFor(page, "Play_Button_Hi", 30);
    await page.waitForTimeout(1000);
    await page.goBack({ waitUntil: "commit" }).catch(() => {});
    await waitFor(page, "Exit_Game_Page", 20);
    await tap(page, "Exit_Game_Page_Home");
    await waitFor(page, "Play_Button", 30);
    // Back once more on the home scene: the game's back key there leaves the page.
    await page.waitForTimeout(500);
    await page.goBack({ waitUntil: "commit" }).catch(() => {});
    const left = await until(page, async () => page.url() === "about:blank", 30);
    assert.ok(left, "still on " + page.url());
    assert.deepStrictEqual(errors, []);
  });
});

test("a store page opened in a new tab is time away, and the rating is judged by it", { skip, timeout: 300000 }, async () => {
  await withServer(async (server, browser) => {
    const { context, page, errors } = await homePage(browser, server);
    const player = await storeText(page, "SavePlayfabId");
    await tap(page, "Play_Button");
    await waitFor(page, "Play_Button_Hi", 30);

    // Headless Chromium keeps every tab visible, so the page is told it is hidden and shown as
    // a phone's browser tells it when the player switches to the store's tab and back.
    const visibility = (state) => page.evaluate((v) => {
      Object.defineProperty(document, "visibilityState", { value: v, configurable: true });
      document.dispatchEvent(new Event("visibilitychange"));
    }, state);
    // Rate opens the store page in a new tab; the player comes back after `seconds`, by a press
    // on the game's page or by its tab shown again.
    const rate = async (seconds, byTab) => {
      await tap(page, "Rate_Star_Button");
      const opened = context.waitForEvent("page", { timeout: 60000 });
      await tap(page, "Rate_This_App_Page_Rate");
      const store = await opened;
      if (byTab) await visibility("hidden");
      await page.waitForTimeout(seconds * 1000);
      await store.close();
      await page.bringToFront();
      if (byTab) await visibility("visible");
      else await page.touchscreen.tap(2, 2);
      await page.waitForTimeout(3000);  // the judging wait
    };
    // Back after two seconds: too soon, the prompt stays.
    await rate(2, false);
    assert.ok(await rectOf(page, "Rate_This_App_Page"), "a short visit counted");
    await tap(page, "Rate_This_App_Page_Later");
    await page.waitForTimeout(500);
    await rate(21, true);
    assert.strictEqual(await rectOf(page, "Rate_This_App_Page"), null, "a long visit did not count");
    const points = await until(page, () =>
      admin(server.db, "ledger", player).some((r) => r.code === "RP" && r.delta === 100), 60);
    assert.ok(points, "no rating points in the ledger");
    assert.deepStrictEqual(errors, []);
  });
});

test("the canvas follows rotation sharp, a long press neither selects nor zooms, a field takes the phone's keyboard", { skip, timeout: 300000 }, async () => {
  await withServer(async (server, browser) => {
    const context = await browser.newContext(phone);
    const page = await context.newPage();
    await openGame(page, server.url + "?probe=1");
    const sharp = async (w, h) => {
      await page.setViewportSize({ width: w, height: h });
      return until(page, () => page.evaluate(([ew, eh]) =>
        Module.canvas.width === ew && Module.canvas.height === eh, [w * 3, h * 3]), 20);
    };
    assert.ok(await sharp(390, 844), "the canvas is not at the pixel ratio");
    assert.ok(await sharp(844, 390), "the canvas did not follow the turn to landscape");
    assert.ok(await sharp(390, 844), "the canvas did not follow the turn back");

    // A long press on the login page's field (a touch held a second) edits it; nothing on the
    // page is selected and nothing zooms.
    const covers = await page.evaluate(() =>
      Module.ccall("hilo_probe_open", "string", ["string", "string"], ["AuthenticationScene", "Login_Page"]));
    assert.ok(covers.includes("Login_Page"));
    const r = await waitFor(page, "LoginEmailInputField", 20);
    const cdp = await context.newCDPSession(page);
    const at = [{ x: r.x + r.w / 2, y: r.y + r.h / 2 }];
    await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: at });
    await page.waitForTimeout(1000);
    await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
    const looks = await until(page, () => page.evaluate(() =>
      document.activeElement && document.activeElement.id === "hilo-keys" && {
        selected: String(window.getSelection()), scale: window.visualViewport.scale,
      }), 20);
    assert.ok(looks, "the field did not take the keyboard");
    assert.deepStrictEqual(looks, { selected: "", scale: 1 });
    // What the keyboard types is the field's, once; backspace takes one back.
    await page.keyboard.insertText("ann@example.com");
    await page.keyboard.press("Backspace");
    const text = await until(page, () => page.evaluate(() =>
      Module.ccall("hilo_field_text", "string", ["string"], ["LoginEmailInputField"])), 20);
    assert.strictEqual(text, "ann@example.co");
  });
});
