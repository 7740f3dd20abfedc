// The browser client in headless Chromium against a real hilo-server that serves it under
// /play/: real mouse clicks accept the privacy policy, press Play and Hi, and the round is
// judged; the server's ledger holds exactly that round; a reload is the same player with the
// policy still accepted.
const test = require("node:test");
const assert = require("node:assert");
const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { chromium } = require("playwright-core");
const { chromiumPath, launchBrowser, startServer, rectOf, waitFor, storeInt, storeText,
        openGame } = require("./support.cjs");

const serverBin = process.env.HILO_SERVER_BIN;
const webRoot = process.env.HILO_WEB_ROOT;
const shots = process.env.HILO_WEB_SHOTS || "";  // a folder for screenshots, when set

function admin(db, ...args) {
  return JSON.parse(execFileSync(serverBin, ["--db", db, "admin", ...args], { encoding: "utf8" }));
}

// A real click through the browser's input: the pointer moves there, presses and releases.
async function click(page, name, seconds = 20) {
  const r = await waitFor(page, name, seconds);
  await page.mouse.click(r.x + r.w / 2, r.y + r.h / 2);
}

const store = storeInt;
const open = openGame;

const skip = !serverBin || !webRoot ? "HILO_SERVER_BIN and HILO_WEB_ROOT name the server and the built page"
           : !chromiumPath() ? "no chromium on PATH" : false;

test("a round played with real clicks in the browser is judged, ledgered once and kept", { skip, timeout: 240000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "hilo-web-"));
  const server = await startServer(serverBin, dir, { web_root: webRoot });
  const browser = await launchBrowser(chromium);
  try {
    const page = await browser.newPage({ viewport: { width: 540, height: 960 } });
    const errors = [];
    page.on("pageerror", (e) => errors.push(e.message));
    const url = `http://127.0.0.1:${server.port}/play/?seed=5`;
    await open(page, url);

    await waitFor(page, "Privacy_Policy_Page_Accept", 40);
    await page.waitForTimeout(1000);
    if (shots) await page.screenshot({ path: path.join(shots, "web-privacy.png") });
    await click(page, "Privacy_Policy_Page_Accept");
    await waitFor(page, "Play_Button", 10);
    await page.waitForTimeout(500);
    if (shots) await page.screenshot({ path: path.join(shots, "web-home.png") });
    await click(page, "Play_Button");
    await waitFor(page, "Play_Button_Hi", 20);
    await page.waitForTimeout(2500);
    if (shots) await page.screenshot({ path: path.join(shots, "web-game.png") });
    await click(page, "Play_Button_Hi");
    const end = Date.now() + 60000;
    while ((await store(page, "TotalPlayedCountSave")) !== 1 && Date.now() < end)
      await page.waitForTimeout(100);
    if (shots) await page.screenshot({ path: path.join(shots, "web-judged.png") });
    assert.strictEqual(await store(page, "TotalPlayedCountSave"), 1, "the round was not judged");
    const won = await store(page, "TotalWinCountSave"), lost = await store(page, "TotalLoseCountSave");
    assert.strictEqual(Math.max(won, 0) + Math.max(lost, 0), 1);
    const player = await storeText(page, "SavePlayfabId");
    assert.strictEqual(player.length, 16, "the device login stores the player id");
    assert.deepStrictEqual(errors, []);

    // A round won is one coin in; a round lost is one stamina out; nothing else of either. The
    // round's call is read back once it is in, however slow the machine.
    const coins = (rows) => rows.filter((r) => r.code === "CO" && r.delta === 1).length;
    const stamina = (rows) => rows.filter((r) => r.code === "ST" && r.delta === -1).length;
    let ledger = admin(server.db, "ledger", player);
    for (const until = Date.now() + 60000; coins(ledger) + stamina(ledger) === 0 && Date.now() < until;) {
      await page.waitForTimeout(100);
      ledger = admin(server.db, "ledger", player);
    }
    assert.strictEqual(coins(ledger), Math.max(won, 0), JSON.stringify(ledger));
    assert.strictEqual(stamina(ledger), Math.max(lost, 0), JSON.stringify(ledger));

    // The store reached IndexedDB: the same player, and no privacy question again.
    await page.waitForTimeout(1500);
    await page.reload();
    await page.waitForFunction(() => window.Module && Module.hiloFirstFrame, null, { timeout: 60000 });
    await waitFor(page, "Play_Button", 40);
    assert.strictEqual(await storeText(page, "SavePlayfabId"), player);
    assert.strictEqual(await rectOf(page, "Privacy_Policy_Page_Accept"), null);
    assert.strictEqual(admin(server.db, "players").length, 1, "the reload made a new account");
  } finally {
    await browser.close();
    server.child.kill("SIGTERM");
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
