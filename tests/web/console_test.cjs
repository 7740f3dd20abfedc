// The operator console in headless Chromium against a real hilo-server: a player whose credit
// the earning rules refused asks for a payout; the operator signs in with the admin token, finds
// the payout held for review, rejects it and sees the refund in the player's ledger. The
// player's display name, which holds markup, shows as text and runs nothing. The other tests
// press the rest of the console: the other payout actions, finding players and every pager.
const test = require("node:test");
const assert = require("node:assert");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { execFileSync } = require("node:child_process");
const { chromium } = require("playwright-core");
const { chromiumPath, launchBrowser, startServer } = require("./support.cjs");

const serverBin = process.env.HILO_SERVER_BIN;
const shots = process.env.HILO_CONSOLE_SHOTS || "";  // a folder for screenshots, when set
const adminToken = "console-test-admin-token-0123456789abcdef";
const nasty = "<script>pwned=1</script><img src=x onerror=pwned=2>";

// The operator console's listener of each server, by the server's game base.
const consoleOf = {};

// A POST to the server at `base`; the admin API is on the console's listener.
async function post(base, route, body, token, type = "application/json") {
  const headers = { "Content-Type": type };
  if (token) headers.Authorization = "Bearer " + token;
  const to = route.startsWith("/admin") ? consoleOf[base] : base;
  const r = await fetch(to + route, { method: "POST", headers,
                                        body: typeof body === "string" ? body : JSON.stringify(body) });
  return { status: r.status, json: await r.json().catch(() => null) };
}

// A cheater: a credit of two billion coins refused by the earning rules (a fraud signal), coins
// granted by the operator, the 1 USD item bought and its PayPal payout asked for.
async function flaggedPlayerWithPayout(base) {
  const reg = await post(base, "/v1/register", { title: "HILO", display_name: nasty,
                                                 email: "cheat@example.com", password: "secret12",
                                                 require_both_username_and_email: false });
  assert.strictEqual(reg.status, 200, JSON.stringify(reg.json));
  const { player_id: player, session } = reg.json;
  const refused = await post(base, "/v1/currency/add", { code: "CO", amount: 2000000000 }, session);
  assert.strictEqual(refused.json.error, "CreditRefused");
  assert.strictEqual((await post(base, "/v1/currency/add", { code: "CT", amount: 1 }, session)).status, 200);
  assert.strictEqual((await post(base, "/admin/v1/grant", { player_id: player, code: "CO", balance: 2000 },
                                 adminToken)).status, 200);
  const bought = await post(base, "/v1/purchase", { item_id: "1 USD For Tier 1 Countries", price: 2000,
                                                    currency: "CO" }, session);
  assert.strictEqual(bought.status, 200, JSON.stringify(bought.json));
  const form = new URLSearchParams({ PlayfabIdValue: player, FullNameFieldValue: "<b>Ann</b> Lee",
                                     PaypalEmailFieldValue: "ann@example.com", DollarAmountValue: "1" });
  const payout = await post(base, "/PaypalPayout.php", form.toString(), session,
                            "application/x-www-form-urlencoded");
  assert.strictEqual(payout.status, 200, JSON.stringify(payout.json));
  return { player, session, payout: payout.json.payout_id };
}

// A console page signed in with the admin token, and the script faults it meets. `before`
// sets the page up (handlers, held routes) before it loads.
async function signedInPage(server, browser, before = async () => {}) {
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await before(page);
  await page.goto(server.console + "/admin/");
  await page.locator("#token").fill(adminToken);
  await page.locator("#sign-in-button").click();
  return { page, errors };
}

// The player page's tables, by the id of their body.
const playerTables = ["balances", "player-payouts", "ledger", "signals"];

const skip = !serverBin ? "HILO_SERVER_BIN names the server" : !chromiumPath() ? "no chromium on PATH" : false;

// A real hilo-server with the earning rules on (and `config` besides) and a headless browser,
// both ended after `body`.
async function withConsole(body, config = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "hilo-console-"));
  const started = await startServer(serverBin, dir, { earning_rules: true, ...config },
                                    { HILO_ADMIN_TOKEN: adminToken });
  const server = { ...started, base: `http://127.0.0.1:${started.port}`,
                   console: `http://127.0.0.1:${started.consolePort}` };
  consoleOf[server.base] = server.console;
  const browser = await launchBrowser(chromium);
  try {
    await body(server, browser);
  } finally {
    await browser.close();
    server.child.kill("SIGTERM");
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

test("an operator signs in, rejects a flagged payout and sees the refund; player text stays text",
     { skip, timeout: 120000 }, async () => {
  await withConsole(async (server, browser) => {
    const { player, session, payout } = await flaggedPlayerWithPayout(server.base);
    const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
    const errors = [];
    page.on("pageerror", (e) => errors.push(e.message));
    // Refused calls are part of the story; scripts' faults and policy violations are not.
    page.on("console", (m) => {
      if (m.type() === "error" && !m.text().startsWith("Failed to load resource")) errors.push(m.text());
    });
    page.on("dialog", (d) => d.accept());

    // A wrong token is named as such; the right one opens the review queue.
    await page.goto(server.console + "/admin/");
    await page.locator("#token").fill("not-the-token");
    await page.locator("#sign-in-button").click();
    await page.locator("#sign-in-message", { hasText: "The admin token is wrong." }).waitFor();
    await page.locator("#token").fill(adminToken);
    await page.locator("#sign-in-button").click();
    const row = page.locator(`#payout-table tr[data-payout="${payout}"]`);
    await row.waitFor();
    assert.strictEqual(await page.locator("#payout-status").inputValue(), "review");
    assert.match(await row.innerText(), new RegExp(player));
    assert.match(await row.innerText(), /1 USD For Tier 1 Countries/);
    assert.match(await row.innerText(), /<b>Ann<\/b> Lee/, "the form's text is shown as typed");
    const summary = page.locator(`tr[data-summary-of="${payout}"] td`);
    await summary.locator("text=/Review summary/").waitFor();
    await summary.locator("dt", { hasText: "Refused calls" }).waitFor();
    assert.strictEqual(await summary.locator("dt:text-is('Refused calls') + dd").innerText(), "1");
    const cookies = await page.context().cookies();
    assert.strictEqual(cookies.length, 1);
    assert.ok(cookies[0].httpOnly && cookies[0].sameSite === "Strict", JSON.stringify(cookies));
    assert.notStrictEqual(cookies[0].value, adminToken);
    if (shots) await page.screenshot({ path: path.join(shots, "console-payouts.png"), fullPage: true });

    // A change the page's script did not sign with its CSRF token is refused.
    const forged = await page.evaluate(async (id) => {
      const r = await fetch("/admin/v1/payouts/reject", { method: "POST", body: JSON.stringify({ id }),
                                                          headers: { "Content-Type": "application/json" } });
      return r.status;
    }, payout);
    assert.strictEqual(forged, 403);

    await row.getByRole("button", { name: "Reject" }).click();
    await page.locator("#status", { hasText: `Payout #${payout} rejected` }).waitFor();
    await row.waitFor({ state: "detached" });

    // It is listed as rejected; its player's page has the refund in the ledger, the coins back
    // and the refused credit among the fraud signals.
    await page.locator("#payout-status").selectOption("rejected");
    await row.waitFor();
    assert.match(await row.innerText(), /rejected/);
    await row.locator(`a[href="#players/${player}"]`).click();
    await page.locator("#ledger tbody tr:not(.loading)").first().waitFor();
    await page.locator(`#balances tr[data-code="CO"]`).waitFor();
    assert.match(await page.locator(`#balances tr[data-code="CO"]`).innerText(), /2000/);
    const ledger = await page.locator("#ledger tbody tr").allInnerTexts();
    const purchase = ledger.findIndex((t) => /purchase/.test(t) && /-2000/.test(t));
    assert.ok(purchase >= 0, ledger.join("\n"));
    const refunds = ledger.slice(purchase + 1).filter((t) => /\+2000/.test(t));
    assert.strictEqual(refunds.length, 1, "one refund after the purchase:\n" + ledger.join("\n"));
    await page.locator("#signals tbody tr", { hasText: "currency/add CO 2000000000" }).waitFor();
    await page.locator("#player-payouts tbody tr", { hasText: "rejected" }).waitFor();

    const name = page.locator("#player-facts dd").first();
    assert.strictEqual(await name.innerText(), nasty);
    assert.strictEqual(await page.locator("#player-facts img, #player-facts script").count(), 0);
    assert.strictEqual(await page.evaluate(() => typeof window.pwned), "undefined");
    if (shots) await page.screenshot({ path: path.join(shots, "console-player.png"), fullPage: true });

    // The ban ends the player's session at once; lifting it lets the player log in again.
    await page.locator("#player-ban").click();
    await page.locator("#status", { hasText: `Player ${player} is banned` }).waitFor();
    let inventory = 0;
    for (let i = 0; i < 30 && inventory !== 401; ++i) {
      inventory = (await post(server.base, "/v1/inventory", {}, session)).status;
      if (inventory !== 401) await page.waitForTimeout(100);
    }
    assert.strictEqual(inventory, 401, "the banned player's session still works");
    const login = { title: "HILO", email: "cheat@example.com", password: "secret12" };
    assert.strictEqual((await post(server.base, "/v1/login/email", login)).json.error, "PlayerBanned");
    await page.locator("#player-unban").click();
    await page.locator("#status", { hasText: `Player ${player} may log in again` }).waitFor();
    assert.strictEqual((await post(server.base, "/v1/login/email", login)).status, 200);

    // The operator moves the player to another country tier: the page shows it, the store holds
    // it and the audit trail names the console; the player cannot move it back.
    await page.locator(`#balances tr[data-code="CT"]`, { hasText: "1" }).waitFor();
    assert.strictEqual(await page.locator("#player-tier").inputValue(), "1");
    await page.locator("#player-tier").selectOption("4");
    await page.locator("#player-tier-set").click();
    await page.locator("#status", { hasText: `Player ${player} is in country tier 4` }).waitFor();
    await page.locator(`#balances tr[data-code="CT"]`, { hasText: "4" }).waitFor();
    assert.strictEqual(await page.locator("#player-tier").inputValue(), "4");
    const tiers = await post(server.base, "/admin/v1/balances", { player_id: player }, adminToken);
    assert.strictEqual(tiers.json.currencies.CT, 4);
    const trail = await fetch(`${server.console}/admin/v1/audit?player_id=${player}&action=set_balance`,
                              { headers: { Authorization: "Bearer " + adminToken } });
    const changed = (await trail.json()).audit.find((e) => e.target === player + "/CT");
    assert.ok(changed, "the tier change is in the audit trail");
    assert.strictEqual(changed.by_kind, "console");
    assert.deepStrictEqual([changed.before, changed.after], ["1", "4"]);
    const again = (await post(server.base, "/v1/login/email", login)).json.session;
    for (const route of ["/v1/currency/add", "/v1/currency/subtract"]) {
      const tried = await post(server.base, route, { code: "CT", amount: 1 }, again);
      assert.ok(tried.status >= 400, `${route} CT by the player: ${JSON.stringify(tried.json)}`);
    }
    assert.strictEqual((await post(server.base, "/admin/v1/balances", { player_id: player },
                                   adminToken)).json.currencies.CT, 4);

    await page.locator("#players-list").click();
    const listed = page.locator("#player-list tbody tr", { hasText: player });
    await listed.waitFor();
    assert.match(await listed.innerText(), new RegExp(nasty.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")));
    assert.strictEqual(await page.evaluate(() => typeof window.pwned), "undefined");

    // Maintenance on and off through the remote settings.
    await page.locator("#nav-settings").click();
    await page.locator("#maintenance-state", { hasText: "off" }).waitFor();
    await page.locator("#maintenance-on").click();
    await page.locator("#maintenance-state", { hasText: "on" }).waitFor();
    const settings = await post(server.base, "/admin/v1/title-settings/list", { title: "HILO" }, adminToken);
    assert.strictEqual(settings.json.settings.ServerMaintenance, "true");
    await page.locator("#maintenance-off").click();
    await page.locator("#maintenance-state", { hasText: "off" }).waitFor();

    // Signed out, a reload asks for the token again.
    await page.locator("#sign-out").click();
    await page.locator("#sign-in").waitFor();
    await page.reload();
    await page.locator("#token").waitFor();
    assert.strictEqual(await page.locator("#nav").isVisible(), false);
    assert.deepStrictEqual(errors, []);
  });
});

// A stray or hostile page served with the game (a file in web_root, an XSS in the build) runs in
// the same browser as a signed-in operator: it reaches neither the console's session nor its API.
const strayPage = `<!doctype html><title>stray</title><script>
  window.attempts = (async () => {
    const consoleBase = new URLSearchParams(location.search).get("console");
    const tries = {};
    const attempt = async (name, run) => {
      try { tries[name] = await run(); } catch (e) { tries[name] = "refused: " + e.name; }
    };
    await attempt("same origin session", async () => (await fetch("/admin/session",
      { credentials: "include" })).status);
    await attempt("console session", async () => (await fetch(consoleBase + "/admin/session",
      { credentials: "include" })).text());
    await attempt("console ban", async () => (await fetch(consoleBase + "/admin/v1/players/ban",
      { method: "POST", mode: "no-cors", credentials: "include", headers: { "Content-Type": "text/plain" },
        body: JSON.stringify({ player_id: new URLSearchParams(location.search).get("player"),
                               banned: true }) })).type);
    return tries;
  })();
</script>`;

test("a page served under /play/ cannot read the console's session or change anything, the operator signed in",
     { skip, timeout: 120000 }, async () => {
  const web = fs.mkdtempSync(path.join(os.tmpdir(), "hilo-stray-"));
  fs.writeFileSync(path.join(web, "x.html"), strayPage);
  try {
    await withConsole(async (server, browser) => {
      const { player, session } = await flaggedPlayerWithPayout(server.base);
      // One browser profile: the operator's console and the stray page share its cookies.
      const context = await browser.newContext();
      const page = await context.newPage();
      const errors = [];
      page.on("pageerror", (e) => errors.push(e.message));
      await page.goto(server.console + "/admin/");
      await page.locator("#token").fill(adminToken);
      await page.locator("#sign-in-button").click();
      await page.locator("#payout-table tr[data-payout]").first().waitFor();
      assert.strictEqual((await context.cookies()).length, 1, "the operator is signed in");
      const csrf = await page.evaluate(async () => (await (await fetch("/admin/session")).json()).csrf);
      assert.ok(csrf && csrf.length === 64, "the console itself reads its session");

      const stray = await context.newPage();
      await stray.goto(`${server.base}/play/x.html?console=${encodeURIComponent(server.console)}` +
                       `&player=${player}`);
      const tries = await stray.evaluate(() => window.attempts);
      assert.strictEqual(tries["same origin session"], 404, JSON.stringify(tries));
      assert.match(String(tries["console session"]), /^refused/, JSON.stringify(tries));
      assert.ok(!JSON.stringify(tries).includes(csrf), "the CSRF token never reached the page");
      // Whatever the browser let through, nothing changed: the player plays on.
      assert.strictEqual((await post(server.base, "/v1/inventory", {}, session)).status, 200);
      const info = await post(server.base, "/admin/v1/players/info", { player_id: player }, adminToken);
      assert.strictEqual(info.json.player.banned, false);
      assert.deepStrictEqual(errors, []);
    }, { web_root: web });
  } finally {
    fs.rmSync(web, { recursive: true, force: true });
  }
});

// Every view the console shows is the one its address names. Each step below leaves one entry in
// the browser's history and its own address; a reload shows the same view again, Back walks the
// steps back one by one and Forward walks them again, and signing in again opens the view the
// address names.
test("the address names the view shown, through reloads, Back and Forward", { skip, timeout: 150000 }, async () => {
  await withConsole(async (server, browser) => {
    const { player, payout } = await flaggedPlayerWithPayout(server.base);
    const login = await post(server.base, "/v1/login/device", { title: "HILO", device_id: "addresses", create: true });
    assert.strictEqual(login.status, 200, JSON.stringify(login.json));
    const other = login.json.player_id;
    const nobody = "0000000000000000";
    const { page, errors } = await signedInPage(server, browser);
    const open = page.locator("#player-find").getByRole("button", { name: "Open" });

    // What the console shows once the view's calls have answered: the address, the view, the
    // status line, the choices, every row and fact drawn, and the buttons that are off.
    const seen = async () => {
      await page.waitForFunction(() => {
        const drawn = (n) => n && n.offsetParent !== null;
        const q = (s) => document.querySelector(s);
        return drawn(q("#nav")) && ![...document.querySelectorAll("tr.loading")].some(drawn) &&
               ![...document.querySelectorAll("tr.summary-row td")].some((td) => drawn(td) && !td.textContent) &&
               (!drawn(q("#player")) || q("#player-facts dt")) &&
               (!drawn(q("#settings")) || q("#maintenance-state").textContent !== "unknown" ||
                q("#status.problem"));
      });
      return page.evaluate(() => {
        const q = (s) => document.querySelector(s);
        const drawn = (s) => [...document.querySelectorAll(s)].filter((n) => n.offsetParent !== null);
        return { address: location.hash,
                 view: ["sign-in", "payouts", "players", "settings"].filter((v) => !q("#" + v).hidden),
                 status: q("#status").innerText,
                 choices: drawn("#payout-status, #title-id").map((n) => n.value),
                 player: drawn("#player-title-id").map((n) => n.innerText),
                 rows: drawn("tbody tr:not(.summary-row), #player-facts, #maintenance-state").map((n) => n.innerText),
                 off: drawn("button:disabled").map((b) => b.id || b.innerText) };
      });
    };
    // Runs `act`, which moves the address, and waits until the console has taken the move.
    const moving = async (what, act) => {
      await page.evaluate(() => {
        window.moved = false;
        window.addEventListener("hashchange", () => { window.moved = true; }, { once: true });
      });
      await act();
      await page.waitForFunction(() => window.moved, null, { timeout: 10000 })
        .catch(() => assert.fail(what + ": the address stayed " + page.url()));
    };
    const steps = [
      ["the queue in review, as signed in", null, "#payouts"],
      ["the queue in every status", () => page.locator("#payout-status").selectOption(""), "#payouts/all"],
      ["the payout's player, from its link",
       () => page.locator(`#payout-table tr[data-payout="${payout}"] a`).click(), `#players/${player}`],
      ["the player list", () => page.locator("#players-list").click(), "#players"],
      ["another player, from the list",
       () => page.locator("#player-list tbody a", { hasText: other }).click(), `#players/${other}`],
      ["an id that names no player, typed in",
       async () => { await page.locator("#player-id").fill(nobody); await open.click(); }, `#players/${nobody}`],
      ["the remote settings", () => page.locator("#nav-settings").click(), "#settings"],
      ["a title that does not exist, typed in", async () => {
        await page.locator("#title-id").fill("NOPE");
        await page.locator("#settings-title").getByRole("button", { name: "Show" }).click();
      }, "#settings/NOPE"],
      ["the player list, from the navigation", () => page.locator("#nav-players").click(), "#players"],
    ];
    const shown = [];
    for (const [what, step, address] of steps) {
      if (step) await moving(what, step);
      const now = await seen();
      assert.strictEqual(now.address, address, what);
      await page.reload();
      assert.deepStrictEqual(await seen(), now, what + ", reloaded");
      shown.push(now);
    }
    for (let i = steps.length - 2; i >= 0; --i) {
      await moving("Back", () => page.goBack());
      assert.deepStrictEqual(await seen(), shown[i], "Back to " + steps[i][0]);
    }
    for (let i = 1; i < steps.length; ++i) {
      await moving("Forward", () => page.goForward());
      assert.deepStrictEqual(await seen(), shown[i], "Forward to " + steps[i][0]);
    }

    await page.locator("#sign-out").click();
    await page.locator("#sign-in").waitFor();
    await page.locator("#token").fill(adminToken);
    await page.locator("#sign-in-button").click();
    await page.locator("#nav").waitFor();
    assert.deepStrictEqual(await seen(), shown[shown.length - 1], "signed in again");
    assert.deepStrictEqual(errors, []);
  });
});

// The other half of the queue and the console's own paging and finding, pressed as an operator
// presses them: a held payout approved and then marked paid, a player opened by the id typed in,
// the ledger and the fraud signals paged forward and back, the settings of a title typed in.
test("an operator approves and pays a payout, finds a player by id and pages the ledger and signals",
     { skip, timeout: 120000 }, async () => {
  await withConsole(async (server, browser) => {
    const { player, session, payout } = await flaggedPlayerWithPayout(server.base);
    // More ledger rows and fraud signals than one page of the console holds.
    for (let i = 0; i < 55; ++i)
      assert.strictEqual((await post(server.base, "/v1/currency/add", { code: "CO", amount: 2000000000 },
                                     session)).json.error, "CreditRefused");
    for (let i = 0; i < 60; ++i)
      assert.strictEqual((await post(server.base, "/v1/currency/add", { code: "CO", amount: 1 }, session)).status, 200);
    const { page, errors } = await signedInPage(server, browser, async (p) => p.on("dialog", (d) => d.accept()));

    const row = page.locator(`#payout-table tr[data-payout="${payout}"]`);
    await row.waitFor();
    await row.getByRole("button", { name: "Approve" }).click();
    await page.locator("#status", { hasText: `Payout #${payout} approved` }).waitFor();
    await page.locator("#payout-status").selectOption("pending");
    await page.locator("#payouts-refresh").click();
    await row.waitFor();
    await row.getByRole("button", { name: "Mark paid" }).click();
    await page.locator("#status", { hasText: `Payout #${payout} marked paid` }).waitFor();
    await page.locator("#payout-status").selectOption("paid");
    // Listed again with no action left: paid is final.
    await row.filter({ hasNot: page.getByRole("button") }).waitFor();
    const listed = await post(server.base, "/admin/v1/payouts", { status: "paid" }, adminToken);
    assert.deepStrictEqual(listed.json.payouts.map((p) => p.payout_id), [payout]);

    await page.locator("#nav-players").click();
    await page.locator("#player-id").fill(player);
    await page.locator("#player-find").getByRole("button", { name: "Open" }).click();
    await page.locator("#ledger tbody tr:not(.loading)").first().waitFor();
    await page.locator("#signals tbody tr:not(.loading)").first().waitFor();
    const firstPage = await page.locator("#ledger tbody tr").allInnerTexts();
    assert.strictEqual(firstPage.length, 50);
    await page.locator("#ledger-next").click();
    // The table says it is loading until the next page is there.
    await page.waitForFunction((n) => document.querySelectorAll("#ledger tbody tr").length !== n &&
                                      !document.querySelector("#ledger tbody tr.loading"), 50);
    const nextPage = await page.locator("#ledger tbody tr").allInnerTexts();
    assert.ok(nextPage.length > 0 && nextPage.length < 50, String(nextPage.length));
    assert.ok(!nextPage.some((r) => firstPage.includes(r)));
    assert.strictEqual(await page.locator("#ledger-next").isDisabled(), true);
    await page.locator("#ledger-first").click();
    await page.waitForFunction(() => document.querySelectorAll("#ledger tbody tr").length === 50);
    assert.deepStrictEqual(await page.locator("#ledger tbody tr").allInnerTexts(), firstPage);
    const signalRows = () => page.locator("#signals tbody tr").allInnerTexts();
    const firstSignals = await signalRows();
    assert.strictEqual(firstSignals.length, 50);
    await page.locator("#signals-next").click();
    await page.waitForFunction(() => document.querySelectorAll("#signals tbody tr").length === 6);
    assert.ok(!(await signalRows()).some((r) => firstSignals.includes(r)));
    await page.locator("#signals-first").click();
    await page.waitForFunction(() => document.querySelectorAll("#signals tbody tr").length === 50);
    assert.deepStrictEqual(await signalRows(), firstSignals);
    // Exactly two pages of signals: the second is the last, with no Next page to an empty one.
    for (let i = 0; i < 44; ++i)
      assert.strictEqual((await post(server.base, "/v1/currency/add", { code: "CO", amount: 2000000000 },
                                     session)).json.error, "CreditRefused");
    await page.locator("#signals-first").click();
    await page.waitForFunction(() => !document.querySelector("#signals tbody tr.loading") &&
                                     !document.querySelector("#signals-next").disabled);
    await page.locator("#signals-next").click();
    await page.waitForFunction(() => document.querySelectorAll("#signals tbody tr").length === 50 &&
                                     !document.querySelector("#signals tbody tr.loading"));
    assert.ok(!(await signalRows()).some((r) => firstSignals.includes(r)));
    assert.strictEqual(await page.locator("#signals-next").isDisabled(), true);

    await page.locator("#nav-settings").click();
    await page.locator("#title-id").fill("HILO");
    await page.locator("#settings-title").getByRole("button", { name: "Show" }).click();
    await page.locator("#maintenance-state", { hasText: "off" }).waitFor();
    assert.deepStrictEqual(errors, []);
  });
});

// A title file of the title HILO with the item these tests buy and `members` besides, kept in
// a folder removed when the tests end.
const titleFolder = fs.mkdtempSync(path.join(os.tmpdir(), "hilo-titles-"));
process.on("exit", () => fs.rmSync(titleFolder, { recursive: true, force: true }));
function titleFile(members) {
  const file = path.join(titleFolder, `title-${fs.readdirSync(titleFolder).length}.json`);
  fs.writeFileSync(file, JSON.stringify({
    id: "HILO", currencies: { CO: 0, ST: 10, CP: 0, RP: 0, SO: 0, AO: 0, NU: 0, CT: 0 },
    catalog: [{ item_id: "1 USD For Tier 1 Countries", price: 2000, currency: "CO" }], ...members }));
  return file;
}

// The console's two long lists, paged in the page. One flagged player buys many items and asks
// a payout for each (more than two pages wait in review, with approved ones between them, and
// the whole queue fills exactly three), and exactly three pages of players sign in by device:
// this server's per-address login limit is switched off in its config, and its title's limit on
// the accounts one address makes in an hour in its title file, as an operator may.
// Every page is compared with what the admin API lists in one go: no row twice, none missing,
// no empty page after an exact multiple, and First page brings the first rows back.
test("an operator pages the payout queue and the player list forward and back",
     { skip, timeout: 180000 }, async () => {
  await withConsole(async (server, browser) => {
    const { player, session } = await flaggedPlayerWithPayout(server.base);
    const more = 149;
    assert.strictEqual((await post(server.base, "/admin/v1/grant", { player_id: player, code: "CO",
                                                                     balance: 2000 * more },
                                   adminToken)).status, 200);
    const form = new URLSearchParams({ PlayfabIdValue: player, FullNameFieldValue: "Ann Lee",
                                       PaypalEmailFieldValue: "ann@example.com", DollarAmountValue: "1" });
    for (let i = 0; i < more; ++i) {
      const bought = await post(server.base, "/v1/purchase", { item_id: "1 USD For Tier 1 Countries",
                                                               price: 2000, currency: "CO" }, session);
      assert.strictEqual(bought.status, 200, JSON.stringify(bought.json));
      const asked = await post(server.base, "/PaypalPayout.php", form.toString(), session,
                               "application/x-www-form-urlencoded");
      assert.strictEqual(asked.status, 200, JSON.stringify(asked.json));
      if (i % 4 === 1)
        assert.strictEqual((await post(server.base, "/admin/v1/payouts/approve",
                                       { id: asked.json.payout_id }, adminToken)).status, 200);
    }
    for (let i = 0; i < 149; ++i) {
      const login = await post(server.base, "/v1/login/device",
                               { title: "HILO", device_id: "pager-device-" + i, create: true });
      assert.strictEqual(login.status, 200, JSON.stringify(login.json));
    }
    const listed = async (status) => (await post(server.base, "/admin/v1/payouts",
                                                 { ...status, limit: 1000 }, adminToken))
      .json.payouts.map((p) => p.payout_id);
    const inReview = await listed({ status: "review" });
    const everyPayout = await listed({});
    const players = await fetch(server.console + "/admin/v1/players?limit=1000",
                                { headers: { Authorization: "Bearer " + adminToken } });
    const everyPlayer = (await players.json()).players.map((p) => p.player_id);
    assert.deepStrictEqual([inReview.length, everyPayout.length, everyPlayer.length], [113, 150, 150]);

    const { page, errors } = await signedInPage(server, browser);

    const payoutIds = () => page.locator("#payout-table tbody tr[data-payout]")
      .evaluateAll((rows) => rows.map((r) => Number(r.dataset.payout)));
    const playerIds = () => page.locator("#player-list tbody tr:not(.loading) td:first-child").allInnerTexts();
    // Presses a pager's button and answers the rows once the table shows another page.
    const press = async (button, rows) => {
      const before = JSON.stringify(await rows());
      await page.locator(button).click();
      for (let i = 0; i < 200; ++i) {
        const now = await rows();
        if (now.length && JSON.stringify(now) !== before) return now;
        await page.waitForTimeout(50);
      }
      assert.fail(button + " showed no other page");
    };
    // Every page from the one shown on, then First page: answers the pages and the rows after it.
    const walk = async (pager, rows) => {
      const pages = [await rows()];
      while (!(await page.locator(`#${pager}-next`).isDisabled()) && pages.length < 10)
        pages.push(await press(`#${pager}-next`, rows));
      return { pages, back: await press(`#${pager}-first`, rows) };
    };
    // Waits for the table to show the first page of `ids`.
    const showsFirst = async (rows, ids) => {
      const want = JSON.stringify(ids.slice(0, 50));
      for (let i = 0; i < 200 && JSON.stringify(await rows()) !== want; ++i) await page.waitForTimeout(50);
      assert.deepStrictEqual(await rows(), ids.slice(0, 50));
    };

    await showsFirst(payoutIds, inReview);
    for (const [status, ids] of [["review", inReview], ["", everyPayout]]) {
      if (status !== (await page.locator("#payout-status").inputValue())) {
        await page.locator("#payout-status").selectOption(status);
        await showsFirst(payoutIds, ids);
      }
      const { pages, back } = await walk("payouts", payoutIds);
      const sizes = [];
      for (let left = ids.length; left > 0; left -= 50) sizes.push(Math.min(50, left));
      assert.deepStrictEqual(pages.map((p) => p.length), sizes, `status "${status}"`);
      assert.deepStrictEqual(pages.flat(), ids, `status "${status}": every payout once, in order`);
      assert.strictEqual(await page.locator("#payouts-next").isDisabled(), false);
      assert.deepStrictEqual(back, pages[0]);
    }

    // A player named in a review summary opens from the link there.
    const sharing = page.locator("tr.summary-row").first()
      .locator("dt:text-is('Players from the same address') + dd a");
    const neighbours = await sharing.allInnerTexts();
    const at = neighbours.findIndex((id) => id !== player);
    assert.ok(at >= 0, neighbours.join(", "));
    const neighbour = neighbours[at];
    assert.ok(everyPlayer.includes(neighbour), neighbour);
    await sharing.nth(at).click();
    await page.locator("#player-title-id", { hasText: neighbour }).waitFor();
    await page.locator("#player").waitFor();

    await page.locator("#players-list").click();
    await showsFirst(playerIds, everyPlayer);
    const { pages, back } = await walk("players", playerIds);
    assert.deepStrictEqual(pages.map((p) => p.length), [50, 50, 50]);
    assert.deepStrictEqual(pages.flat(), everyPlayer, "every player once, oldest first");
    assert.deepStrictEqual(back, pages[0]);
    // A player on a later page opens from the list; List players starts from the first again.
    const later = (await press("#players-next", playerIds)).find((id) => id !== neighbour);
    await page.locator("#player-list tbody tr td:first-child a", { hasText: later }).click();
    await page.locator("#player-title-id", { hasText: later }).waitFor();
    assert.strictEqual(await page.locator("#player-list").isVisible(), false);
    await page.locator("#players-list").click();
    await showsFirst(playerIds, everyPlayer);
    // The player just shown opens again from the list and by the id typed in, though the
    // address already names that player.
    await press("#players-next", playerIds);
    await page.locator("#player-list tbody tr td:first-child a", { hasText: later }).click();
    await page.locator("#player").waitFor();
    assert.strictEqual(await page.locator("#player-title-id").innerText(), later);
    await page.locator("#players-list").click();
    await showsFirst(playerIds, everyPlayer);
    await page.locator("#player-id").fill(later);
    await page.locator("#player-find").getByRole("button", { name: "Open" }).click();
    await page.locator("#player").waitFor();
    assert.strictEqual(await page.locator("#player-list").isVisible(), false);

    // The flagged player's page lists a page of their payouts and says there are more.
    await page.locator("#player-id").fill(player);
    await page.locator("#player-find").getByRole("button", { name: "Open" }).click();
    await page.locator("#player-payouts tbody tr.more", { hasText: "Only the oldest 50" }).waitFor();
    assert.strictEqual(await page.locator("#player-payouts tbody tr").count(), 51);

    // Back to the queue from the navigation: its first page, in the status last chosen.
    await page.locator("#nav-payouts").click();
    await page.locator("#payouts").waitFor();
    await showsFirst(payoutIds, everyPayout);

    // Cancelling the question leaves the payout as it was: nothing is sent.
    const changes = [];
    page.on("request", (r) => {
      if (r.url().includes("/admin/v1/payouts/") && !r.url().endsWith("/summary")) changes.push(r.url());
    });
    const held = page.locator(`#payout-table tr[data-payout="${everyPayout[0]}"]`);
    page.once("dialog", (d) => d.dismiss());
    await held.getByRole("button", { name: "Reject" }).click();
    const refreshed = page.waitForResponse((r) => r.url().endsWith("/admin/v1/payouts"));
    await page.locator("#payouts-refresh").click();
    await refreshed;
    assert.deepStrictEqual(changes, []);
    assert.match(await held.innerText(), /review/);
    assert.strictEqual((await post(server.base, "/admin/v1/payouts/summary", { id: everyPayout[0] },
                                   adminToken)).json.status, "review");
    assert.deepStrictEqual(errors, []);
  }, { logins_per_minute: 0, titles: [titleFile({ accounts_per_address_per_hour: 0 })] });
});

// The player page lists the views the ad network confirmed and the installs a partner did, beside
// the ledger, where the credit a view paid names it; the payout's review summary counts the
// video-sized credit that spent no view. Both confirmations come through the server's stand-ins,
// signed as a real network and partner sign them.
test("the player page lists confirmed views and installs; the review counts credits without a view",
     { skip, timeout: 120000 }, async () => {
  const seed = require("node:crypto").randomBytes(32).toString("hex");
  await withConsole(async (server, browser) => {
    const { player, session, payout } = await flaggedPlayerWithPayout(server.base);
    const form = (route, fields) => post(server.base, route, new URLSearchParams(fields).toString(), "",
                                         "application/x-www-form-urlencoded");
    assert.strictEqual((await post(server.base, "/admin/v1/title-settings",
                                   { title: "HILO", key: "VerifiedVideo.stamina", value: "true" },
                                   adminToken)).status, 200);
    const view = { view_id: "console-test-view-1", user_id: player, custom_data: "stamina" };
    assert.strictEqual((await form("/adnet/v1/views/start", view)).status, 200);
    const completed = await form("/adnet/v1/views/complete", { view_id: view.view_id });
    assert.strictEqual(completed.status, 200, JSON.stringify(completed.json));
    // Hearts spend the view; a video offer's five coins (not verified here) spend none.
    const hearts = await post(server.base, "/v1/currency/add", { code: "ST", amount: 10 }, session);
    assert.strictEqual(hearts.status, 200, JSON.stringify(hearts.json));
    const coins = await post(server.base, "/v1/currency/add", { code: "CO", amount: 5 }, session);
    assert.strictEqual(coins.status, 200, JSON.stringify(coins.json));
    const installed = await form("/partners/apps/com.partner.game/install", { user_id: player });
    assert.strictEqual(installed.status, 200);

    const { page, errors } = await signedInPage(server, browser);
    const summary = page.locator(`tr[data-summary-of="${payout}"] td`);
    const value = (name) => summary.locator(`dt:text-is('${name}') + dd`).innerText();
    await summary.locator("dt", { hasText: "Verified partner installs" }).waitFor();
    assert.strictEqual(await value("Video credits without a verified view"), "1");
    assert.strictEqual(await value("Verified video views"), "1");
    assert.strictEqual(await value("Verified partner installs"), "1");

    await page.locator(`#payout-table tr[data-payout="${payout}"] a[href="#players/${player}"]`).click();
    const viewRow = page.locator("#views tbody tr", { hasText: "stamina" });
    await viewRow.waitFor();
    assert.strictEqual(await page.locator("#views tbody tr").count(), 1);
    const [transaction, feature, , spent] = (await viewRow.locator("td").allInnerTexts());
    assert.strictEqual(feature, "stamina");
    assert.match(spent, /^\d{4}-\d\d-\d\dT/, "the view was spent");
    await page.locator("#ledger tbody tr", { hasText: "view:" + transaction }).waitFor();
    assert.match(await page.locator("#ledger tbody tr", { hasText: "view:" + transaction }).innerText(), /\+10/);
    const installRow = page.locator("#installs tbody tr", { hasText: "com.partner.game" });
    await installRow.waitFor();
    assert.strictEqual(await page.locator("#installs tbody tr").count(), 1);
    assert.match(await installRow.innerText(), /standin/);
    if (shots) await page.screenshot({ path: path.join(shots, "console-player-verified.png"), fullPage: true });
    assert.deepStrictEqual(errors, []);
  }, { ad_network_standin: { seed, video_seconds: 0 },
       partner_standin: { secret: "console-test-partner-secret-0123" } });
});

// A player page whose calls fail says so in each of its tables, and in the status line as the
// console's other failures do: an id that names no player (after a real player was shown, whose
// rows must not stay), then a page asked for after the server stopped. Ban and unban are on only
// while a player the server answered for is shown; with the server gone, the queue keeps no rows
// (nor their buttons) and the maintenance switch is off.
test("a view that cannot be loaded says so in every table and offers no action on it",
     { skip, timeout: 120000 }, async () => {
  await withConsole(async (server, browser) => {
    const { player } = await flaggedPlayerWithPayout(server.base);
    // The views and installs the partners confirmed too: every table of the player's page.
    const tables = [...playerTables, "views", "installs"];
    const { page, errors } = await signedInPage(server, browser);
    await page.locator("#payout-table tr[data-payout]").first().waitFor();
    const open = async (id) => {
      await page.locator("#nav-players").click();
      await page.locator("#player-id").fill(id);
      await page.locator("#player-find").getByRole("button", { name: "Open" }).click();
      await page.locator("#player-title-id", { hasText: id }).waitFor();
    };
    const loaded = () => page.waitForFunction(
      (ids) => ids.every((t) => document.querySelector(`#${t} tbody tr`) &&
                                !document.querySelector(`#${t} tbody tr.loading`)), tables);
    const off = (...buttons) => Promise.all(buttons.map((b) => page.locator(b).isDisabled()));
    const ban = ["#player-ban", "#player-unban"];

    await open(player);
    await loaded();
    assert.deepStrictEqual(await off(...ban), [false, false]);
    await open("0000000000000000");
    await page.locator("#status.problem", { hasText: "The player's account failed: AccountNotFound" })
      .waitFor();
    await loaded();
    for (const t of tables) {
      const rows = await page.locator(`#${t} tbody tr`).allInnerTexts();
      assert.strictEqual(rows.length, 1, `${t}: ${rows.join("\n")}`);
      assert.match(rows[0], /could not be loaded: AccountNotFound/, t);
      assert.strictEqual(await page.locator(`#${t} tbody tr.problem`).count(), 1, t);
    }
    assert.match(await page.locator("#player-facts").innerText(), /could not be loaded: AccountNotFound/);
    assert.deepStrictEqual(await off(...ban), [true, true]);

    // Off while the account loads.
    let release;
    const released = new Promise((r) => (release = r));
    await page.route("**/admin/v1/players/info", async (route) => { await released; await route.continue(); });
    await open(player);
    assert.deepStrictEqual(await off(...ban), [true, true]);
    release();
    await loaded();
    await page.unroute("**/admin/v1/players/info");
    assert.deepStrictEqual(await off(...ban), [false, false]);
    assert.ok(await page.locator("#ledger tbody tr", { hasText: "opening" }).count() > 0);
    const exited = new Promise((resolve) => server.child.once("exit", resolve));
    server.child.kill("SIGKILL");
    await exited;
    for (const [button, what] of [["#ledger-first", "The ledger"], ["#signals-first", "The fraud signals"]]) {
      const table = button.slice(1, button.indexOf("-"));
      await page.locator(button).click();
      await page.locator(`#${table} tbody tr.problem`,
                         { hasText: `${what} could not be loaded: Unreachable` }).waitFor();
      assert.strictEqual(await page.locator(`#${table} tbody tr`).count(), 1);
      await page.locator("#status.problem", { hasText: `${what} failed: Unreachable` }).waitFor();
    }
    await open(player);
    await page.locator("#status.problem", { hasText: "The player's account failed: Unreachable" }).waitFor();
    assert.deepStrictEqual(await off(...ban), [true, true]);
    await page.locator("#nav-payouts").click();
    await page.locator("#payout-table tbody tr.problem",
                       { hasText: "The payout list could not be loaded: Unreachable" }).waitFor();
    assert.strictEqual(await page.locator("#payout-table tbody tr").count(), 1);
    await page.locator("#nav-settings").click();
    await page.locator("#status.problem", { hasText: "The remote settings failed: Unreachable" }).waitFor();
    assert.deepStrictEqual(await off("#maintenance-on", "#maintenance-off"), [true, true]);
    assert.deepStrictEqual(errors, []);
  });
});

// Answers that come late, for a view the operator has left since, are dropped: the browser holds
// some of the console's calls while the operator opens another player, another page, another
// status or another view, then lets them answer. Each view must then show only its own rows, as
// it showed them before with nothing held.
test("a late answer for a view the operator has left is not drawn", { skip, timeout: 150000 }, async () => {
  await withConsole(async (server, browser) => {
    const { player: first, session } = await flaggedPlayerWithPayout(server.base);
    // More ledger rows than a page holds, so the first player's ledger has a Next page.
    for (let i = 0; i < 55; ++i)
      assert.strictEqual((await post(server.base, "/v1/currency/add", { code: "CO", amount: 1 }, session)).status, 200);
    const login = await post(server.base, "/v1/login/device", { title: "HILO", device_id: "late-answers", create: true });
    assert.strictEqual(login.status, 200, JSON.stringify(login.json));
    const second = login.json.player_id;
    // A tier other than this address's is the operator's to give.
    assert.strictEqual((await post(server.base, "/admin/v1/players/tier", { player_id: second, tier: 3 },
                                   adminToken)).status, 200);

    assert.strictEqual((await post(server.base, "/admin/v1/title-settings",
                                   { title: "HILO", key: "LateAnswers", value: "drawn" }, adminToken)).status, 200);

    // The calls `hold.match` picks wait until `hold.released`.
    let hold = null;
    const { page, errors } = await signedInPage(server, browser, (p) => p.route("**/admin/v1/**", async (route) => {
      const h = hold;
      const r = route.request();
      const url = new URL(r.url());
      if (!h || !h.match(url.pathname + url.search, r.postDataJSON() || {})) return route.continue();
      h.held.push(r);
      await h.released;
      await route.continue();
    }));
    await page.locator("#payout-table tr[data-payout]").first().waitFor();

    const loaded = () => page.waitForFunction(
      (ids) => document.querySelector("#player-facts dt") &&
               ids.every((t) => document.querySelector(`#${t} tbody tr`) &&
                                !document.querySelector(`#${t} tbody tr.loading`)), playerTables);
    const open = async (id) => {
      await page.locator("#nav-players").click();
      await page.locator("#player-id").fill(id);
      await page.locator("#player-find").getByRole("button", { name: "Open" }).click();
      await page.locator("#player-title-id", { hasText: id }).waitFor();
    };
    // What the player page shows: its title, the account and every table's rows.
    const shown = async () => {
      const out = { title: await page.locator("#player-title-id").innerText(),
                    facts: await page.locator("#player-facts").innerText(),
                    visible: await page.locator("#player").isVisible(),
                    banOff: await page.locator("#player-ban").isDisabled() };
      for (const t of playerTables) out[t] = await page.locator(`#${t} tbody tr`).allInnerTexts();
      return out;
    };
    const pages = {};
    for (const id of [first, second]) {
      await open(id);
      await loaded();
      pages[id] = await shown();
    }
    for (const t of playerTables) assert.notDeepStrictEqual(pages[first][t], pages[second][t], t);
    assert.strictEqual(pages[first].ledger.length, 50);

    const payoutRows = () => page.locator("#payout-table tbody tr").allInnerTexts();
    const players = (path, body, id) => path.startsWith("/admin/v1/") && body.player_id === id;
    const cases = [
      { what: "the first player's tables, after the second player was opened", held: 6,
        match: (path, body) => players(path, body, first) && !path.endsWith("/players/info"),
        start: () => open(first), meanwhile: async () => { await open(second); await loaded(); },
        shows: async () => assert.deepStrictEqual(await shown(), pages[second]) },
      { what: "the first player's account, after the second player was opened", held: 1,
        match: (path, body) => players(path, body, first) && path.endsWith("/players/info"),
        start: () => open(first), meanwhile: async () => { await open(second); await loaded(); },
        shows: async () => assert.deepStrictEqual(await shown(), pages[second]) },
      { what: "the ledger's second page, after First page", held: 1,
        match: (path, body) => path.endsWith("/ledger") && body.after > 0,
        start: async () => { await open(first); await loaded(); await page.locator("#ledger-next").click(); },
        meanwhile: async () => {
          await page.locator("#ledger-first").click();
          await page.waitForFunction(() => document.querySelectorAll("#ledger tbody tr").length === 50);
        },
        shows: async () => {
          assert.deepStrictEqual(await shown(), pages[first]);
          assert.strictEqual(await page.locator("#ledger-next").isDisabled(), false);
        } },
      { what: "the player list, after a player was opened", held: 1,
        match: (path) => path.startsWith("/admin/v1/players?"),
        start: () => page.locator("#players-list").click(),
        meanwhile: async () => { await open(second); await loaded(); },
        shows: async () => {
          assert.deepStrictEqual(await shown(), pages[second]);
          assert.strictEqual(await page.locator("#player-list").isVisible(), false);
        } },
      { what: "the queue in review, after another status was chosen", held: 1,
        match: (path, body) => path === "/admin/v1/payouts" && body.status === "review",
        start: async () => {
          assert.strictEqual(await page.locator("#payout-status").inputValue(), "review");
          await page.locator("#nav-payouts").click();
        },
        meanwhile: async () => {
          await page.locator("#payout-status").selectOption("paid");
          await page.locator("#payout-table tbody tr", { hasText: "No payouts in paid." }).waitFor();
        },
        shows: async () => assert.deepStrictEqual(await payoutRows(), ["No payouts in paid."]) },
      { what: "a title's settings, after another title was asked for", held: 1,
        match: (path, body) => path.endsWith("/title-settings/list") && body.title === "HILO",
        start: () => page.locator("#nav-settings").click(),
        meanwhile: async () => {
          await page.locator("#title-id").fill("NOPE");
          await page.locator("#settings-title").getByRole("button").click();
          await page.locator("#status.problem", { hasText: "The remote settings failed: InvalidTitle" }).waitFor();
        },
        shows: async () => {
          assert.deepStrictEqual(await page.locator("#settings-table tbody tr").allInnerTexts(), []);
          assert.strictEqual(await page.locator("#maintenance-state").innerText(), "unknown");
          assert.strictEqual(await page.locator("#maintenance-on").isDisabled(), true);
        } },
    ];
    for (const c of cases) {
      let release;
      const h = { match: c.match, held: [], released: new Promise((r) => (release = r)) };
      hold = h;
      await c.start();
      for (let i = 0; i < 200 && h.held.length < c.held; ++i) await page.waitForTimeout(50);
      assert.strictEqual(h.held.length, c.held, c.what + ": calls held");
      hold = null;
      await c.meanwhile();
      release();
      for (const r of h.held) await (await r.response())?.finished();
      await page.waitForTimeout(500);  // the page's own handling of the answers
      await c.shows().catch((e) => { e.message = c.what + ": " + e.message; throw e; });
    }
    assert.deepStrictEqual(errors, []);
  });
});

// A GET of the admin API with the admin token, on the server's console listener where it has one.
async function adminGet(server, route) {
  const r = await fetch((server.console || server.base) + route,
                        { headers: { Authorization: "Bearer " + adminToken } });
  assert.strictEqual(r.status, 200, route);
  return r.json();
}

// The audit trail as an operator reads it: newest first a page at a time, filtered by player, by
// action or both (each filter its own address, kept through a reload), every page the same rows
// the admin API lists; a player's page shows that player's newest entries and links to the rest.
// An action taken in the console is at the top at once, named by the console's session.
test("an operator reads the audit trail paged and filtered, and a player's entries on their page",
     { skip, timeout: 180000 }, async () => {
  await withConsole(async (server, browser) => {
    const { player } = await flaggedPlayerWithPayout(server.base);
    const login = await post(server.base, "/v1/login/device", { title: "HILO", device_id: "audited", create: true });
    assert.strictEqual(login.status, 200, JSON.stringify(login.json));
    const other = login.json.player_id;
    // 70 setting changes (one value holds markup), 26 bans and lifts of the flagged player, two
    // grants to the other: 123 entries with the flagged player's first grant, more than two pages.
    for (let i = 0; i < 70; ++i)
      assert.strictEqual((await post(server.base, "/admin/v1/title-settings",
                                     { title: "HILO", key: "Notice", value: i === 60 ? nasty : "notice " + i },
                                     adminToken)).status, 200);
    for (let i = 0; i < 26; ++i)
      for (const banned of [true, false])
        assert.strictEqual((await post(server.base, "/admin/v1/players/ban", { player_id: player, banned },
                                       adminToken)).status, 200);
    for (const balance of [5, 6])
      assert.strictEqual((await post(server.base, "/admin/v1/grant", { player_id: other, code: "CO", balance },
                                     adminToken)).status, 200);
    const listed = async (query) =>
      (await adminGet(server, "/admin/v1/audit?limit=1000" + query)).audit.map((a) => a.id);
    const every = await listed("");
    assert.strictEqual(every.length, 125);

    const { page, errors } = await signedInPage(server, browser, async (p) => p.on("dialog", (d) => d.accept()));
    await page.locator("#payout-table tr[data-payout]").first().waitFor();
    const ids = () => page.locator("#audit-table tbody tr[data-audit]")
      .evaluateAll((rows) => rows.map((r) => Number(r.dataset.audit)));
    // Waits for the table to show `want` and nothing loading.
    const shows = async (want, what) => {
      await page.waitForFunction((w) => !document.querySelector("#audit-table tbody tr.loading") &&
        JSON.stringify([...document.querySelectorAll("#audit-table tbody tr[data-audit]")]
          .map((r) => Number(r.dataset.audit))) === w, JSON.stringify(want), { timeout: 30000 })
        .catch(async () => assert.deepStrictEqual(await ids(), want, what));
    };
    // The rows once the table shows others than `before`, nothing loading.
    const shownAfter = async (before) => {
      await page.waitForFunction((b) => !document.querySelector("#audit-table tbody tr.loading") &&
        JSON.stringify([...document.querySelectorAll("#audit-table tbody tr[data-audit]")]
          .map((r) => Number(r.dataset.audit))) !== b, JSON.stringify(before));
      return ids();
    };
    // From the first page to the last, then First page: every entry of `want` once, in order.
    const walk = async (want, what) => {
      await shows(want.slice(0, 50), what);
      const pages = [want.slice(0, 50)];
      while (!(await page.locator("#audit-next").isDisabled()) && pages.length < 10) {
        await page.locator("#audit-next").click();
        pages.push(await shownAfter(pages[pages.length - 1]));
      }
      assert.deepStrictEqual(pages.flat(), want, what);
      if (pages.length > 1) {
        await page.locator("#audit-first").click();
        await shows(want.slice(0, 50), what + ", First page");
      }
      return pages;
    };

    await page.locator("#nav-audit").click();
    await page.locator("#audit").waitFor();
    assert.deepStrictEqual((await walk(every, "the whole trail")).map((p) => p.length), [50, 50, 25]);
    const markup = page.locator("#audit-table tbody tr", { hasText: "<script>" });
    await page.locator("#audit-next").click();
    // The change to it (its after) and the next (its before), shown as typed.
    await markup.first().waitFor();
    assert.strictEqual(await markup.count(), 2);
    assert.strictEqual(await markup.last().locator("td").nth(8).innerText(), nasty);
    assert.strictEqual(await page.locator("#audit-table script, #audit-table img").count(), 0);
    assert.strictEqual(await page.evaluate(() => typeof window.pwned), "undefined");

    // Each filter: its address, its rows as the API lists them, and the same after a reload.
    const filters = [
      { player: "", action: "ban", address: "#audit/action=ban", count: 26 },
      { player: other, action: "", address: `#audit/player_id=${other}`, count: 2 },
      { player, action: "unban", address: `#audit/player_id=${player}&action=unban`, count: 26 },
    ];
    for (const f of filters) {
      await page.locator("#audit-player").fill(f.player);
      await page.locator("#audit-action").selectOption(f.action);
      await page.locator("#audit-filter").getByRole("button", { name: "Show" }).click();
      await page.waitForFunction((a) => location.hash === a, f.address);
      const want = await listed((f.player ? "&player_id=" + f.player : "") + (f.action ? "&action=" + f.action : ""));
      assert.strictEqual(want.length, f.count, f.address);
      await walk(want, f.address);
      await page.reload();
      await shows(want.slice(0, 50), f.address + ", reloaded");
      assert.deepStrictEqual([await page.locator("#audit-player").inputValue(),
                              await page.locator("#audit-action").inputValue()], [f.player, f.action]);
    }
    // An action the trail does not know is the whole trail, and the address says so.
    await page.evaluate(() => { location.hash = "#audit/action=bogus"; });
    await page.waitForFunction(() => location.hash === "#audit");
    await shows(every.slice(0, 50), "an unknown action");
    assert.strictEqual(await page.locator("#audit-action").inputValue(), "");

    // The player's page: their newest 50 and a link to the rest, which opens the filtered trail.
    await page.locator(`#audit-table tbody tr[data-audit="${every[0]}"] a`, { hasText: other }).waitFor();
    await page.evaluate((id) => { location.hash = "#players/" + id; }, player);
    const playerRows = () => page.locator("#player-audit tbody tr[data-audit]")
      .evaluateAll((rows) => rows.map((r) => Number(r.dataset.audit)));
    await page.locator("#player-audit tbody tr.more", { hasText: "Only the newest 50" }).waitFor();
    const theirs = await listed(`&player_id=${player}`);
    assert.strictEqual(theirs.length, 53);
    assert.deepStrictEqual(await playerRows(), theirs.slice(0, 50));
    // A ban from the console is the newest of the player's entries once the page is back.
    await page.locator("#player-ban").click();
    await page.locator("#status", { hasText: `Player ${player} is banned` }).waitFor();
    await page.waitForFunction((n) => Number(document.querySelector("#player-audit tbody tr[data-audit]")
      ?.dataset.audit) > n, every[0]);
    const top = await page.locator("#player-audit tbody tr[data-audit]").first().locator("td").allInnerTexts();
    assert.deepStrictEqual([top[3], top[4], top[5], top[6]], ["ban", player, "false", "true"]);
    assert.match(top[2], /^console:[0-9a-f]{12}$/);
    await page.locator("#player-audit tbody tr.more a").click();
    await page.waitForFunction((a) => location.hash === a, `#audit/player_id=${player}`);
    await shows((await listed(`&player_id=${player}`)).slice(0, 50), "the player's whole trail");
    if (shots) await page.screenshot({ path: path.join(shots, "console-audit.png") });
    const first = await page.locator("#audit-table tbody tr[data-audit]").first().locator("td").allInnerTexts();
    assert.deepStrictEqual([first[2], first[3], first[4]], [top[2], "127.0.0.1", "ban"]);
    // The other player has two entries: no note, nothing more to see.
    await page.evaluate((id) => { location.hash = "#players/" + id; }, other);
    await page.waitForFunction(() => document.querySelectorAll("#player-audit tbody tr[data-audit]").length === 2);
    assert.strictEqual(await page.locator("#player-audit tbody tr.more").count(), 0);
    assert.deepStrictEqual(errors, []);
  });
});

// The day's payout work as an operator does it: several payouts of the queue selected and
// approved in one confirmed step, then marked paid in another, each once in the audit trail; a
// payout another operator decided after the page showed it is reported with who decided it and
// left as it was; the queue downloaded as CSV, the same bytes as the command's export; a player
// found by e-mail address and by device id.
test("an operator approves and pays several payouts at once, exports the queue and finds players",
     { skip, timeout: 180000 }, async () => {
  await withConsole(async (server, browser) => {
    const { player, session, payout: firstPayout } = await flaggedPlayerWithPayout(server.base);
    assert.strictEqual((await post(server.base, "/admin/v1/grant", { player_id: player, code: "CO", balance: 8000 },
                                   adminToken)).status, 200);
    const payouts = [firstPayout];
    for (const name of ["=HYPERLINK(\"http://x\")", "Bo; \"Lee\"", "Cy\nDee", "+Di"]) {
      const bought = await post(server.base, "/v1/purchase", { item_id: "1 USD For Tier 1 Countries", price: 2000,
                                                               currency: "CO" }, session);
      assert.strictEqual(bought.status, 200, JSON.stringify(bought.json));
      const form = new URLSearchParams({ PlayfabIdValue: player, FullNameFieldValue: name,
                                         PaypalEmailFieldValue: "ann@example.com", DollarAmountValue: "1" });
      const asked = await post(server.base, "/PaypalPayout.php", form.toString(), session,
                               "application/x-www-form-urlencoded");
      assert.strictEqual(asked.status, 200, JSON.stringify(asked.json));
      payouts.push(asked.json.payout_id);
    }
    const [p1, p2, p3, p4, p5] = payouts;
    const login = await post(server.base, "/v1/login/device", { title: "HILO", device_id: "finder-device-42", create: true });
    assert.strictEqual(login.status, 200, JSON.stringify(login.json));
    const devicePlayer = login.json.player_id;

    const dialogs = [];
    let answer = true;
    const { page, errors } = await signedInPage(server, browser, async (p) => p.on("dialog", (d) => {
      dialogs.push(d.message());
      return answer ? d.accept() : d.dismiss();
    }));
    const row = (id) => page.locator(`#payout-table tr[data-payout="${id}"]`);
    const pick = (id) => page.locator(`#payout-table input.pick[data-payout="${id}"]`);
    for (const id of payouts) await row(id).waitFor();
    const off = () => Promise.all(["#payouts-approve-selected", "#payouts-pay-selected"]
      .map((b) => page.locator(b).isDisabled()));
    assert.deepStrictEqual(await off(), [true, true]);
    for (const id of [p1, p2, p3]) await pick(id).check();
    assert.deepStrictEqual(await off(), [false, true]);
    assert.strictEqual(await page.locator("#payouts-selected").innerText(), "3 selected.");

    // Cancelled, nothing is sent.
    const sent = [];
    page.on("request", (r) => { if (r.url().endsWith("/admin/v1/payouts/decide")) sent.push(r.postDataJSON()); });
    answer = false;
    await page.locator("#payouts-approve-selected").click();
    await page.waitForFunction(() => true);
    assert.deepStrictEqual([dialogs.length, sent.length], [1, 0]);
    answer = true;

    // Another operator rejects one and approves another after the page showed them in review.
    assert.strictEqual((await post(server.base, "/admin/v1/payouts/reject", { id: p2 }, adminToken)).status, 200);
    assert.strictEqual((await post(server.base, "/admin/v1/payouts/approve", { id: p3 }, adminToken)).status, 200);
    await page.locator("#payouts-approve-selected").click();
    await page.locator("#status.problem", { hasText: "1 of 3 payouts approved. 2 left as they were" }).waitFor();
    assert.strictEqual(dialogs.length, 2);
    assert.strictEqual(dialogs[1], `Approve 3 payouts for payment: #${p1}, #${p2}, #${p3}?`);
    assert.deepStrictEqual(sent, [{ ids: [p1, p2, p3], status: "pending" }]);
    const reported = (id) => page.locator(`#decide-report li[data-payout="${id}"]`).innerText();
    assert.match(await reported(p2), new RegExp(`^Payout #${p2}: PayoutIsFinal: .*\\(now rejected, decided by admin_token at \\S+Z\\)\\.$`));
    assert.match(await reported(p3), new RegExp(`^Payout #${p3} was pending already \\(decided by admin_token at \\S+Z\\): left as it was\\.$`));
    // The queue in review now holds the two nobody decided.
    await page.waitForFunction((ids) => JSON.stringify([...document.querySelectorAll("#payout-table tr[data-payout]")]
      .map((r) => Number(r.dataset.payout))) === JSON.stringify(ids), [p4, p5]);
    if (shots) await page.screenshot({ path: path.join(shots, "console-decide.png") });

    // Both pending ones, by the page's own box, marked paid in one step.
    await page.locator("#payout-status").selectOption("pending");
    await row(p1).waitFor();
    await row(p3).waitFor();
    await page.locator("#payouts-all").check();
    assert.deepStrictEqual(await off(), [true, false]);
    await page.locator("#payouts-pay-selected").click();
    await page.locator("#status", { hasText: "2 of 2 payouts marked paid." }).waitFor();
    assert.strictEqual(dialogs[2], `Mark 2 payouts as paid: #${p1}, #${p3}? This is final.`);
    await page.locator("#payout-table tbody tr", { hasText: "No payouts in pending." }).waitFor();
    assert.strictEqual(await page.locator("#decide-report").isVisible(), false);

    // Each payout's decisions once in the trail, by whoever took them.
    const trail = (await adminGet(server, "/admin/v1/audit?limit=1000")).audit
      .filter((a) => ["approve", "reject", "mark_paid"].includes(a.action))
      .map((a) => [a.action, Number(a.target), a.by_kind]).reverse();
    assert.deepStrictEqual(trail, [["reject", p2, "admin_token"], ["approve", p3, "admin_token"],
                                   ["approve", p1, "console"], ["mark_paid", p1, "console"],
                                   ["mark_paid", p3, "console"]]);

    // The queue in review as CSV: the command's export, byte for byte, formulas guarded.
    await page.locator("#payout-status").selectOption("review");
    await row(p4).waitFor();
    const [download] = await Promise.all([page.waitForEvent("download"), page.locator("#payouts-export").click()]);
    assert.match(download.suggestedFilename(), /^payouts-review-\d{4}-\d\d-\d\d\.csv$/);
    const csv = fs.readFileSync(await download.path(), "utf8");
    const command = execFileSync(serverBin, ["admin", "--db", server.db, "export-payouts", "--status", "review"],
                                 { encoding: "utf8" });
    assert.strictEqual(csv, command);
    assert.strictEqual(csv.split("\r\n").length, 2 + 2, csv);
    assert.ok(csv.includes(`"Cy\nDee"`) && csv.includes("'+Di"), csv);
    const [allCsv] = await Promise.all([page.waitForEvent("download"), (async () => {
      await page.locator("#payout-status").selectOption("");
      await row(p1).waitFor();
      await page.locator("#payouts-export").click();
    })()]);
    const every = fs.readFileSync(await allCsv.path(), "utf8");
    assert.strictEqual(every, execFileSync(serverBin, ["admin", "--db", server.db, "export-payouts"], { encoding: "utf8" }));
    assert.ok(every.includes(`"'=HYPERLINK(""http://x"")"`) && every.includes(`"Bo; ""Lee"""`), every);

    // Found by e-mail address (as logins compare it) and by device id; each its own address.
    await page.locator("#nav-players").click();
    const finds = [["CHEAT@Example.com", player, "#players/find/CHEAT%40Example.com"],
                   ["finder-device-42", devicePlayer, "#players/find/finder-device-42"]];
    for (const [text, id, address] of finds) {
      await page.locator("#player-search-text").fill(text);
      await page.locator("#player-search").getByRole("button", { name: "Find" }).click();
      const found = page.locator(`#player-list tbody tr[data-player="${id}"]`);
      // The whole list shown before may hold the player too: wait for the find's own answer,
      // the list of that one player.
      await page.waitForFunction((want) => {
        const rows = document.querySelectorAll("#player-list tbody tr");
        return rows.length === 1 && rows[0].dataset.player === want;
      }, id, { timeout: 30000 }).catch(() => {});
      assert.strictEqual(await page.locator("#player-list tbody tr").count(), 1);
      await found.waitFor();
      assert.strictEqual(await page.evaluate(() => location.hash), address);
      await page.reload();
      await found.waitFor();
      assert.strictEqual(await page.locator("#player-search-text").inputValue(), text);
      if (shots && id === player) await page.screenshot({ path: path.join(shots, "console-find.png") });
    }
    await page.locator(`#player-list tbody tr[data-player="${devicePlayer}"] a`).click();
    await page.locator("#player-facts dd", { hasText: "finder-device-42" }).waitFor();
    await page.locator("#player-search-text").fill("nobody@example.com");
    await page.locator("#player-search").getByRole("button", { name: "Find" }).click();
    await page.locator("#player-list tbody tr", { hasText: "No player has the e-mail address or device id nobody@example.com." })
      .waitFor();
    assert.deepStrictEqual(errors, []);
  });
});
