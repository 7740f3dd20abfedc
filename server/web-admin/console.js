// The operator console: signs in with the admin token (a form post that sets an HttpOnly
// cookie), then calls /admin/v1 with the session's CSRF token. Every text from the server is put
// in with textContent: players write display names and payout forms.
"use strict";

(() => {
  const PAGE = 50;
  const $ = (id) => document.getElementById(id);
  let csrf = "";

  class Missing extends Error {
    constructor(path) {
      super(path);
      this.path = path;
    }
  }
  class Refused extends Error {
    constructor(name, message) {
      super(message);
      this.code = name;
    }
  }

  // --- building the page from data, never from markup ---

  function el(tag, text, className) {
    const node = document.createElement(tag);
    if (text !== undefined && text !== null) node.textContent = String(text);
    if (className) node.className = className;
    return node;
  }

  function cell(content, className) {
    const td = el("td", content instanceof Node ? undefined : content, className);
    if (content instanceof Node) td.append(content);
    return td;
  }

  function button(label, onClick, className) {
    const b = el("button", label, className);
    b.type = "button";
    b.addEventListener("click", onClick);
    return b;
  }

  // Goes to a view; the one already in the address bar is shown again, as no hashchange comes.
  function go(hash) {
    if (location.hash === hash) route();
    else location.hash = hash;
  }

  // A link that shows its view afresh even when the address already names it.
  function follow(a) {
    a.addEventListener("click", (e) => {
      if (e.button !== 0 || e.ctrlKey || e.metaKey || e.shiftKey || e.altKey) return;  // a new tab
      e.preventDefault();
      go(a.getAttribute("href"));
    });
    return a;
  }

  function playerLink(id) {
    const a = el("a", id);
    a.href = playerAddress(id);
    return follow(a);
  }

  function emptyRow(tbody, columns, text, className) {
    const td = cell(text);
    td.colSpan = columns;
    const tr = el("tr", undefined, className);
    tr.append(td);
    tbody.append(tr);
  }

  function clear(node) {
    while (node.firstChild) node.firstChild.remove();
  }

  function show(text, problem) {
    const status = $("status");
    status.textContent = text;
    status.className = problem ? "problem" : "";
  }

  function describe(value) {
    if (value === null || value === undefined) return "";
    if (typeof value === "object") return JSON.stringify(value);
    return String(value);
  }

  // --- calls ---

  async function call(path, body) {
    const init = { method: body === undefined ? "GET" : "POST", credentials: "same-origin",
                   headers: {} };
    if (body !== undefined) {
      init.headers["Content-Type"] = "application/json";
      init.headers["X-CSRF-Token"] = csrf;
      init.body = JSON.stringify(body);
    }
    let response;
    try {
      response = await fetch(path, init);
    } catch (e) {
      throw new Refused("Unreachable", "the server did not answer");
    }
    let json = null;
    try {
      json = await response.json();
    } catch (e) {
      json = null;
    }
    if (response.ok) return json || {};
    const name = (json && json.error) || "HTTP " + response.status;
    const message = (json && json.message) || "";
    if (response.status === 401 && path !== "/admin/session") {
      signedOut("Your console session has ended: sign in again.");
    }
    if (response.status === 404 && message === "no such endpoint") throw new Missing(path);
    throw new Refused(name, message);
  }

  function report(what, e) {
    if (e instanceof Missing) {
      show(what + " is not available: this server has no " + e.path + " yet.", true);
    } else if (e instanceof Refused) {
      if (e.code !== "NotAuthenticated") show(what + " failed: " + e.code + ": " + e.message, true);
    } else {
      show(what + " failed: " + e, true);
    }
  }

  function reason(e) {
    if (e instanceof Missing) return "this server has no " + e.path + " yet";
    if (e instanceof Refused) return e.code + (e.message ? ": " + e.message : "");
    return String(e);
  }

  // A table waiting for its rows, or one whose rows could not be loaded: never silently empty.
  function loading(tbody, columns) {
    clear(tbody);
    emptyRow(tbody, columns, "Loading…", "loading");
  }

  function failed(tbody, columns, what, e) {
    clear(tbody);
    emptyRow(tbody, columns, what + " could not be loaded: " + reason(e) + ".", "problem");
  }

  // The latest call of each table (or view part): an answer to an earlier one, asked for a view
  // the operator has left since (another player, page, status or view), is dropped, not drawn.
  const asked = new Map();

  function drop(...tables) {
    for (const t of tables) asked.set(t, (asked.get(t) || 0) + 1);
  }

  // Whether nothing newer was asked for `table` since.
  function still(table) {
    const mark = asked.get(table);
    return () => asked.get(table) === mark;
  }

  function asking(table) {
    drop(table);
    return still(table);
  }

  // Pages are asked for one row more than they show: that row tells whether a next page has any.
  // Keeps to the rows after `after`, at most a page, whether or not the server pages.
  function pageOf(rows, after, idOf) {
    const kept = (rows || []).filter((r) => idOf(r) > after);
    return { rows: kept.slice(0, PAGE), more: kept.length > PAGE };
  }

  // --- views ---

  // Every view has its address, so a reload, Back and Forward show the view the operator saw:
  // #payouts[/STATUS] (review when none), #players (the list), #players/ID, #settings[/TITLE]
  // (the default title when none), #audit[/player_id=ID&action=ACTION]. A pager's position is
  // not in it.
  const views = ["sign-in", "payouts", "players", "settings", "audit"];
  const navViews = ["payouts", "players", "settings", "audit"];
  const defaultTitle = () => $("title-id").defaultValue;

  function payoutsAddress(status) {
    return "#payouts" + (status === "review" ? "" : "/" + encodeURIComponent(status || "all"));
  }

  function playerAddress(id) {
    return "#players" + (id ? "/" + encodeURIComponent(id) : "");
  }

  function findAddress(text) {
    return text ? "#players/find/" + encodeURIComponent(text) : playerAddress("");
  }

  function settingsAddress(title) {
    return "#settings" + (title === defaultTitle() ? "" : "/" + encodeURIComponent(title));
  }

  function auditAddress(filter) {
    const query = new URLSearchParams();
    if (filter.player) query.set("player_id", filter.player);
    if (filter.action) query.set("action", filter.action);
    const text = query.toString();
    return "#audit" + (text ? "/" + text : "");
  }

  function decoded(text) {
    try {
      return decodeURIComponent(text);
    } catch (e) {
      return text;  // a hand-typed address with a stray %
    }
  }

  function showView(name) {
    for (const v of views) $(v).hidden = v !== name;
    for (const v of navViews) $("nav-" + v).className = v === name ? "current" : "";
  }

  function signedOut(message) {
    csrf = "";
    $("nav").hidden = true;
    showView("sign-in");
    $("sign-in-message").textContent = message || "";
    $("token").focus();
  }

  function route() {
    if (!csrf) return;
    show("");
    showDecisions([]);
    drop(...asked.keys());
    const hash = location.hash.slice(1);
    const slash = hash.indexOf("/");
    const view = slash < 0 ? hash : hash.slice(0, slash);
    const arg = slash < 0 ? "" : decoded(hash.slice(slash + 1));
    let address;
    if (view === "players") {
      showView("players");
      // An id typed in has its slash encoded: "find/" is never the start of one.
      const raw = slash < 0 ? "" : hash.slice(slash + 1);
      if (raw.startsWith("find/")) {
        const text = decoded(raw.slice(5)).trim();
        findPlayers(text);
        address = findAddress(text);
      } else {
        if (arg) openPlayer(arg);
        else listPlayers("");
        address = playerAddress(arg);
      }
    } else if (view === "audit") {
      // The filters as the address gives them; an action the trail does not know is dropped.
      const query = new URLSearchParams(slash < 0 ? "" : hash.slice(slash + 1));
      const action = query.get("action") || "";
      const filter = { player: (query.get("player_id") || "").trim(),
                       action: auditActions.includes(action) ? action : "" };
      showView("audit");
      showAudit(filter);
      address = auditAddress(filter);
    } else if (view === "settings") {
      const title = arg || defaultTitle();
      showView("settings");
      loadSettings(title);
      address = settingsAddress(title);
    } else {
      // An unknown status or view is the queue in review, and the address says so.
      const status = arg === "all" ? "" : payoutStatuses.includes(arg) ? arg : "review";
      $("payout-status").value = status;
      $("nav-payouts").href = payoutsAddress(status);
      showView("payouts");
      loadPayouts(0);
      address = payoutsAddress(status);
    }
    if (location.hash !== address) history.replaceState(null, "", address);
  }

  // --- payouts ---

  const payoutStatuses = ["review", "pending", "paid", "rejected"];
  const priceOf = (p) => (p.price === undefined ? "" : p.price + (p.currency ? " " + p.currency : ""));
  const payoutId = (p) => Number(p.id !== undefined ? p.id : p.payout_id);

  async function loadPayouts(after) {
    const status = $("payout-status").value;
    const body = { limit: PAGE + 1, after };
    if (status) body.status = status;
    const current = asking("payouts");
    const tbody = $("payout-table").tBodies[0];
    $("payouts-export").href = "/admin/v1/payouts/export" +
                               (status ? "?status=" + encodeURIComponent(status) : "");
    // Rows of another status or page must not stay, nor their buttons or their selection.
    loading(tbody, 10);
    $("payouts-all").checked = false;
    selectionChanged();
    $("payouts-next").disabled = true;
    let page;
    try {
      page = pageOf((await call("/admin/v1/payouts", body)).payouts, after, payoutId);
    } catch (e) {
      if (!current()) return;
      failed(tbody, 10, "The payout list", e);
      return report("The payout list", e);
    }
    if (!current()) return;
    const rows = page.rows;
    clear(tbody);
    if (rows.length === 0) emptyRow(tbody, 10, "No payouts" + (status ? " in " + status : "") + ".");
    for (const p of rows) renderPayout(tbody, p);
    selectionChanged();
    $("payouts-next").disabled = !page.more;
    $("payouts-next").dataset.after = rows.length ? String(payoutId(rows[rows.length - 1])) : "0";
    const summaries = rows.map((p) => loadSummary(p, current));
    await Promise.all(summaries);
  }

  function renderPayout(tbody, p) {
    const id = payoutId(p);
    const tr = el("tr");
    tr.dataset.payout = String(id);
    const fields = el("div", undefined, "raw");
    for (const [name, value] of Object.entries(p.fields || {}))
      fields.append(el("div", name + ": " + value));
    const actions = el("div", undefined, "tools");
    const status = p.status;
    const may = (...states) => status === undefined || states.includes(status);
    if (may("review")) actions.append(button("Approve", () => act("approve", id)));
    if (may("review", "pending")) actions.append(button("Reject", () => act("reject", id), "danger"));
    if (may("pending")) actions.append(button("Mark paid", () => act("paid", id)));
    // A payout that one step can still move may be selected for a step over several.
    let idCell = id;
    if (status === "review" || status === "pending") {
      const pick = el("input", undefined, "pick");
      pick.type = "checkbox";
      pick.dataset.payout = String(id);
      pick.dataset.status = status;
      pick.setAttribute("aria-label", "Select payout #" + id);
      pick.addEventListener("change", selectionChanged);
      idCell = el("label");
      idCell.append(pick, " " + id);
    }
    tr.append(cell(idCell, "number"), cell(p.time), cell(playerLink(p.player_id || "")),
              cell(p.provider), cell(p.item !== undefined ? p.item : p.item_id),
              cell(priceOf(p), "number"), cell(p.tier), cell(status), cell(fields), cell(actions));
    const summary = el("tr", undefined, "summary-row");
    summary.dataset.summaryOf = String(id);
    const td = cell("", "summary");
    td.colSpan = 10;
    summary.append(td);
    tbody.append(tr, summary);
  }

  let summaryMissing = false;

  const summaryLabels = {
    account_created: "Account created", account_age_seconds: "Account age",
    coins_earned: "Coins earned", play_seconds: "Play time",
    coins_per_play_hour: "Coins per hour of play", ceiling_per_hour: "Honest ceiling per hour",
    coins_ceiling: "Coins honest play allows since creation",
    faster_than_honest: "Faster than honest play", refused_calls: "Refused calls",
    video_credits_without_view: "Video credits without a verified view",
    verified_views: "Verified video views", partner_installs: "Verified partner installs",
    players_sharing_device: "Players on the same device",
    players_sharing_address: "Players from the same address",
    payout_requesters_sharing_device: "Of them, payout requesters on the same device",
    payout_requesters_sharing_address: "Of them, payout requesters from the same address",
    young_account: "Account younger than the review age", review_reasons: "Sent to review for",
  };

  const reviewReasons = {
    refused_calls: "refused calls", shared_device: "a device shared with a payout requester",
    shared_address: "an address shared with a payout requester", young_account: "a young account",
    faster_than_honest: "play faster than honest",
  };

  function duration(seconds) {
    const s = Math.max(0, Math.floor(Number(seconds)));
    const d = Math.floor(s / 86400), h = Math.floor((s % 86400) / 3600), m = Math.floor((s % 3600) / 60);
    return (d ? d + " d " : "") + (d || h ? h + " h " : "") + m + " min";
  }

  function summaryValue(name, value) {
    const dd = el("dd");
    if (name === "review_reasons" && Array.isArray(value)) {
      dd.textContent = value.length ? value.map((r) => reviewReasons[r] || String(r)).join(", ") : "nothing";
      if (value.length) dd.className = "banned";
    } else if (Array.isArray(value)) {
      if (value.length === 0) dd.textContent = "none";
      value.forEach((v, i) => {
        if (i) dd.append(", ");
        dd.append(/^[0-9A-F]{16}$/.test(String(v)) ? playerLink(String(v)) : describe(v));
      });
    } else if (typeof value === "boolean") {
      dd.textContent = value ? "yes" : "no";
      if (value && name === "faster_than_honest") dd.className = "banned";
    } else if (name.endsWith("_seconds")) {
      dd.textContent = duration(value);
    } else if (typeof value === "number" && !Number.isInteger(value)) {
      dd.textContent = value.toFixed(1);
    } else {
      dd.textContent = describe(value);
    }
    return dd;
  }

  async function loadSummary(p, current) {
    const id = payoutId(p);
    const td = document.querySelector('tr[data-summary-of="' + id + '"] td');
    if (!td) return;
    let summary = p.summary || p.review;
    if (!summary && !summaryMissing) {
      try {
        summary = await call("/admin/v1/payouts/summary", { id });
        summary = summary.summary || summary;
      } catch (e) {
        if (!current()) return;
        if (!(e instanceof Missing)) {
          td.textContent = "Review summary: " + (e.code || "") + " " + e.message;
          return;
        }
        summaryMissing = true;
      }
    }
    if (!current()) return;
    if (!summary) {
      td.textContent = "Review summary: not available on this server yet.";
      return;
    }
    const list = el("dl");
    for (const [name, value] of Object.entries(summary)) {
      if (name === "id" || name === "payout_id") continue;
      list.append(el("dt", summaryLabels[name] || name.replace(/_/g, " ")), summaryValue(name, value));
    }
    clear(td);
    td.append(el("strong", "Review summary"), list);
  }

  const actions = {
    approve: { path: "/admin/v1/payouts/approve", ask: "Approve payout #ID for payment?",
               done: "Payout #ID approved: it is pending payment." },
    reject: { path: "/admin/v1/payouts/reject", ask: "Reject payout #ID and refund its coins?",
              done: "Payout #ID rejected: its coins went back to the player." },
    paid: { path: "/admin/v1/payouts/mark", ask: "Mark payout #ID as paid? This is final.",
            done: "Payout #ID marked paid.", extra: { status: "paid" } },
  };

  // --- several payouts in one step ---

  function picked() {
    return [...$("payout-table").querySelectorAll("input.pick:checked")]
      .map((box) => ({ id: Number(box.dataset.payout), status: box.dataset.status }));
  }

  // Approve takes payouts in review only, Mark paid pending ones only: a step never guesses
  // which of a mixed selection was meant.
  function selectionChanged() {
    const rows = picked();
    const all = (status) => rows.length > 0 && rows.every((r) => r.status === status);
    $("payouts-approve-selected").disabled = !all("review");
    $("payouts-pay-selected").disabled = !all("pending");
    const boxes = $("payout-table").querySelectorAll("input.pick");
    $("payouts-all").checked = boxes.length > 0 && rows.length === boxes.length;
    $("payouts-selected").textContent =
      rows.length === 0 ? "No payout selected."
        : rows.length + " selected" + (all("review") || all("pending") ? "."
          : ": Approve takes payouts in review only, Mark paid pending ones only.");
  }

  const steps = {
    approve: { status: "pending", ask: "Approve N payouts for payment: IDS?", done: "approved",
               failed: "Approving the payouts" },
    paid: { status: "paid", ask: "Mark N payouts as paid: IDS? This is final.", done: "marked paid",
            failed: "Marking the payouts paid" },
  };

  // What became of each payout the step did not move: someone else's decision, or a refusal.
  function showDecisions(rows) {
    const list = $("decide-report");
    clear(list);
    for (const r of rows) {
      const by = r.decided_by ? " by " + r.decided_by + (r.decided_at ? " at " + r.decided_at : "") : "";
      const text = r.error === null || r.error === undefined
        ? "Payout #" + r.payout_id + " was " + r.status + " already (decided" + by + "): left as it was."
        : "Payout #" + r.payout_id + ": " + r.error + (r.message ? ": " + r.message : "") +
          (r.status ? " (now " + r.status + (by ? ", decided" + by : "") + ")" : "") + ".";
      const li = el("li", text);
      li.dataset.payout = String(r.payout_id);
      list.append(li);
    }
    list.hidden = rows.length === 0;
  }

  async function decideSelected(kind) {
    const step = steps[kind];
    const ids = picked().map((r) => r.id);
    if (ids.length === 0) return;
    const ask = step.ask.replace("N", ids.length).replace("IDS", ids.map((id) => "#" + id).join(", "));
    if (!window.confirm(ask)) return;
    const here = still("payouts");
    let rows;
    try {
      rows = (await call("/admin/v1/payouts/decide", { ids, status: step.status })).payouts || [];
    } catch (e) {
      return report(step.failed, e);
    }
    const left = rows.filter((r) => !r.moved);
    show(rows.length - left.length + " of " + ids.length + " payouts " + step.done + "." +
         (left.length ? " " + left.length + " left as they were: see below the buttons." : ""),
         left.length > 0);
    if (here()) await loadPayouts(0);
    showDecisions(left);
  }

  async function act(kind, id) {
    const a = actions[kind];
    if (!window.confirm(a.ask.replace("ID", id))) return;
    const here = still("payouts");
    try {
      // payout_id: the name older servers read.
      await call(a.path, Object.assign({ id, payout_id: id }, a.extra || {}));
    } catch (e) {
      return report("Payout #" + id, e);
    }
    show(a.done.replace("ID", id));
    if (here()) await loadPayouts(0);
  }

  // --- players ---

  let currentPlayer = "";
  const ledgerPages = { after: 0 };
  const signalPages = { after: 0 };

  let playersAfter = "";

  // A page of players made after the player `after` ("": from the first).
  async function listPlayers(after) {
    const query = "?limit=" + (PAGE + 1) + (after ? "&after=" + encodeURIComponent(after) : "");
    // The list takes the player page's place: answers still due for that page are dropped.
    drop(...playerParts);
    const current = asking("players");
    const table = $("player-list");
    const tbody = table.tBodies[0];
    $("player").hidden = true;
    table.hidden = false;
    $("player-pager").hidden = false;
    loading(tbody, 5);
    $("players-next").disabled = true;
    let json;
    try {
      json = await call("/admin/v1/players" + query);
    } catch (e) {
      if (!current()) return;
      failed(tbody, 5, "The player list", e);
      return report("The player list", e);
    }
    if (!current()) return;
    clear(tbody);
    // A server that does not page answers every player, `after` among them.
    let rows = json.players || [];
    rows = rows.slice((after ? rows.findIndex((p) => p.player_id === after) : -1) + 1);
    const more = rows.length > PAGE;
    rows = rows.slice(0, PAGE);
    if (rows.length === 0) emptyRow(tbody, 5, "No players" + (after ? " after " + after : "") + ".");
    for (const p of rows) playerRow(tbody, p);
    playersAfter = rows.length ? rows[rows.length - 1].player_id : after;
    $("players-next").disabled = !more;
  }

  function playerRow(tbody, p) {
    const tr = el("tr");
    tr.dataset.player = p.player_id;
    tr.append(cell(playerLink(p.player_id)), cell(p.display_name), cell(p.email), cell(p.device_id),
              cell(p.created));
    tbody.append(tr);
  }

  // The players whose e-mail address, device id or player id is `text`, in the list's place.
  async function findPlayers(text) {
    drop(...playerParts);
    const current = asking("players");
    const table = $("player-list");
    const tbody = table.tBodies[0];
    $("player-search-text").value = text;
    $("player").hidden = true;
    $("player-pager").hidden = true;
    table.hidden = false;
    loading(tbody, 5);
    let rows;
    try {
      rows = (await call("/admin/v1/players/find", { text })).players || [];
    } catch (e) {
      if (!current()) return;
      failed(tbody, 5, "The search", e);
      return report("The search", e);
    }
    if (!current()) return;
    clear(tbody);
    if (rows.length === 0) emptyRow(tbody, 5, "No player has the e-mail address or device id " + text + ".");
    for (const p of rows) playerRow(tbody, p);
  }

  // The player page's tables: their columns, and what each holds.
  const playerTables = [["balances", 2, "The balances"], ["player-payouts", 6, "The player's payouts"],
                        ["ledger", 7, "The ledger"], ["views", 4, "The verified views"],
                        ["installs", 4, "The verified installs"], ["signals", 4, "The fraud signals"],
                        ["player-audit", 7, "The player's audit trail"]];
  const playerParts = ["player", ...playerTables.map(([table]) => table)];

  // Ban, unban and the tier act on the player shown, and only once the server has said it
  // knows them.
  function playerControls(enabled) {
    for (const id of ["player-ban", "player-unban", "player-tier", "player-tier-set"])
      $(id).disabled = !enabled;
  }

  async function openPlayer(id) {
    drop(...playerParts, "players");
    const current = still("player");
    currentPlayer = id;
    playerControls(false);
    $("player-id").value = id;
    $("player-list").hidden = true;
    $("player-pager").hidden = true;
    $("player").hidden = false;
    $("player-title-id").textContent = id;
    const facts = $("player-facts");
    clear(facts);
    for (const [table, columns] of playerTables) loading($(table).tBodies[0], columns);
    $("ledger-next").disabled = true;
    $("signals-next").disabled = true;
    try {
      const info = (await call("/admin/v1/players/info", { player_id: id })).player || {};
      if (!current()) return;
      const rows = [["Display name", info.display_name], ["Title", info.title],
                    ["E-mail", info.email], ["Device", info.device_id], ["Created", info.created]];
      if (info.banned !== undefined) rows.push(["Banned", info.banned ? "yes" : "no"]);
      for (const [name, value] of rows) facts.append(el("dt", name), el("dd", describe(value)));
      playerControls(true);
    } catch (e) {
      if (!current()) return;
      report("The player's account", e);
      if (!(e instanceof Missing)) {
        facts.append(el("dt", "Account"), el("dd", "could not be loaded: " + reason(e) + ".", "problem"));
        for (const [table, columns, what] of playerTables) failed($(table).tBodies[0], columns, what, e);
        return;
      }
    }
    await Promise.all([loadBalances(), loadPlayerPayouts(), loadLedger(0), loadConfirmed("views"),
                       loadConfirmed("installs"), loadSignals(0), loadPlayerAudit()]);
  }

  async function loadBalances() {
    const tbody = $("balances").tBodies[0];
    loading(tbody, 2);
    const current = asking("balances");
    try {
      const json = await call("/admin/v1/balances", { player_id: currentPlayer });
      if (!current()) return;
      clear(tbody);
      if (Object.keys(json.currencies || {}).length === 0) emptyRow(tbody, 2, "No balances.");
      // The tier shown to change is the player's own (CT), once there is one.
      if (json.currencies && json.currencies.CT >= 1 && json.currencies.CT <= 4)
        $("player-tier").value = String(json.currencies.CT);
      for (const [code, balance] of Object.entries(json.currencies || {})) {
        const tr = el("tr");
        tr.dataset.code = code;
        tr.append(cell(code), cell(balance, "number"));
        tbody.append(tr);
      }
    } catch (e) {
      if (!current()) return;
      failed(tbody, 2, "The balances", e);
      report("The balances", e);
    }
  }

  async function loadPlayerPayouts() {
    const tbody = $("player-payouts").tBodies[0];
    loading(tbody, 6);
    const current = asking("player-payouts");
    let rows;
    try {
      const json = await call("/admin/v1/payouts", { player_id: currentPlayer, limit: PAGE + 1 });
      // A server that does not filter by player answers everyone's.
      rows = (json.payouts || []).filter((p) => p.player_id === currentPlayer);
    } catch (e) {
      if (!current()) return;
      failed(tbody, 6, "The player's payouts", e);
      return report("The player's payouts", e);
    }
    if (!current()) return;
    const more = rows.length > PAGE;
    rows = rows.slice(0, PAGE);
    clear(tbody);
    if (rows.length === 0) emptyRow(tbody, 6, "No payouts.");
    for (const p of rows) {
      const tr = el("tr");
      tr.append(cell(payoutId(p), "number"), cell(p.time), cell(p.provider),
                cell(p.item !== undefined ? p.item : p.item_id), cell(priceOf(p), "number"),
                cell(p.status));
      tbody.append(tr);
    }
    if (more) emptyRow(tbody, 6, "Only the oldest " + PAGE + " of the player's payouts are shown.", "more");
  }

  async function loadLedger(after) {
    const tbody = $("ledger").tBodies[0];
    loading(tbody, 7);
    $("ledger-next").disabled = true;
    const current = asking("ledger");
    let page;
    try {
      const json = await call("/admin/v1/ledger", { player_id: currentPlayer, after, limit: PAGE + 1 });
      page = pageOf(json.ledger, after, (r) => Number(r.id));
    } catch (e) {
      if (!current()) return;
      failed(tbody, 7, "The ledger", e);
      return report("The ledger", e);
    }
    if (!current()) return;
    const rows = page.rows;
    clear(tbody);
    if (rows.length === 0) emptyRow(tbody, 7, "No ledger rows" + (after ? " after #" + after : "") + ".");
    for (const r of rows) {
      const tr = el("tr");
      tr.dataset.reason = String(r.reason);
      tr.append(cell(r.id, "number"), cell(r.time), cell(r.code),
                cell((r.delta > 0 ? "+" : "") + r.delta, "number"), cell(r.balance, "number"),
                cell(r.reason), cell(r.ref));
      tbody.append(tr);
    }
    ledgerPages.after = rows.length ? Number(rows[rows.length - 1].id) : after;
    $("ledger-next").disabled = !page.more;
  }

  // What the ad network and the install partners confirmed, beside the ledger's credits: a
  // credit a view paid names it in its reference (view:TRANSACTION). The server sends the newest.
  const confirmedTables = {
    views: { path: "/admin/v1/players/views", what: "The verified views", none: "No verified views.",
             cells: (v) => [v.transaction_id, v.feature, v.time, v.used || "not yet"] },
    installs: { path: "/admin/v1/players/installs", what: "The verified installs",
                none: "No verified installs.", cells: (i) => [i.transaction_id, i.partner, i.package, i.time] },
  };
  const CONFIRMED_SHOWN = 100;

  async function loadConfirmed(table) {
    const { path, what, none, cells } = confirmedTables[table];
    const tbody = $(table).tBodies[0];
    loading(tbody, 4);
    const current = asking(table);
    let rows;
    try {
      rows = (await call(path, { player_id: currentPlayer }))[table] || [];
    } catch (e) {
      if (!current()) return;
      failed(tbody, 4, what, e);
      return report(what, e);
    }
    if (!current()) return;
    clear(tbody);
    if (rows.length === 0) emptyRow(tbody, 4, none);
    for (const r of rows) {
      const tr = el("tr");
      tr.append(...cells(r).map((c) => cell(c)));
      tbody.append(tr);
    }
    if (rows.length >= CONFIRMED_SHOWN) emptyRow(tbody, 4, "Only the newest " + rows.length + " are shown.", "more");
  }

  async function loadSignals(after) {
    const tbody = $("signals").tBodies[0];
    loading(tbody, 4);
    $("signals-next").disabled = true;
    const current = asking("signals");
    let page;
    try {
      const json = await call("/admin/v1/signals", { player_id: currentPlayer, after, limit: PAGE + 1 });
      page = pageOf(json.signals, after, (r) => Number(r.id));
    } catch (e) {
      if (!current()) return;
      failed(tbody, 4, "The fraud signals", e);
      return report("The fraud signals", e);
    }
    if (!current()) return;
    const rows = page.rows;
    clear(tbody);
    if (rows.length === 0) emptyRow(tbody, 4, "No fraud signals.");
    for (const s of rows) {
      const tr = el("tr");
      tr.append(cell(s.id, "number"), cell(s.time), cell(s.call), cell(s.reason));
      tbody.append(tr);
    }
    signalPages.after = rows.length ? Number(rows[rows.length - 1].id) : after;
    $("signals-next").disabled = !page.more;
  }

  // The player's newest audit entries; the whole trail is in the audit view.
  async function loadPlayerAudit() {
    const tbody = $("player-audit").tBodies[0];
    loading(tbody, 7);
    const current = asking("player-audit");
    let rows;
    try {
      rows = await auditPage({ player: currentPlayer, action: "" }, 0);
    } catch (e) {
      if (!current()) return;
      failed(tbody, 7, "The player's audit trail", e);
      return report("The player's audit trail", e);
    }
    if (!current()) return;
    const more = rows.length > PAGE;
    clear(tbody);
    if (rows.length === 0) emptyRow(tbody, 7, "No operator action on this player.");
    for (const a of rows.slice(0, PAGE)) {
      const tr = el("tr");
      tr.dataset.audit = String(a.id);
      tr.append(cell(a.id, "number"), cell(a.time), cell(a.by), cell(a.action), cell(a.target),
                cell(a.before), cell(a.after));
      tbody.append(tr);
    }
    if (more) {
      const a = follow(el("a", "the whole trail"));
      a.href = auditAddress({ player: currentPlayer, action: "" });
      const note = el("span", "Only the newest " + PAGE + " entries are shown: see ");
      note.append(a, ".");
      emptyRow(tbody, 7, note, "more");
    }
  }

  async function ban(banned) {
    const id = currentPlayer;
    const ask = banned ? "Ban player " + id + " and end all of their sessions?"
                       : "Lift the ban of player " + id + "?";
    if (!window.confirm(ask)) return;
    const here = still("player");
    try {
      await call("/admin/v1/players/ban", { player_id: id, banned });
    } catch (e) {
      return report(banned ? "The ban" : "Lifting the ban", e);
    }
    show(banned ? "Player " + id + " is banned: every session of theirs has ended."
                : "Player " + id + " may log in again.");
    if (here()) await openPlayer(id);
  }

  // The player's country tier: the one the player's address gave, corrected by the operator.
  async function setTier() {
    const id = currentPlayer;
    const tier = Number($("player-tier").value);
    if (!window.confirm("Put player " + id + " in country tier " + tier + "?")) return;
    const here = still("player");
    try {
      await call("/admin/v1/players/tier", { player_id: id, tier });
    } catch (e) {
      return report("The tier change", e);
    }
    show("Player " + id + " is in country tier " + tier + ".");
    if (here()) await openPlayer(id);
  }

  // --- remote settings ---

  // The title whose settings are shown: the one the maintenance switch acts on ("" while none is).
  let settingsTitle = "";

  function maintenanceControls(title) {
    settingsTitle = title;
    $("maintenance-on").disabled = !title;
    $("maintenance-off").disabled = !title;
  }

  async function loadSettings(title) {
    $("title-id").value = title;
    $("nav-settings").href = settingsAddress(title);
    maintenanceControls("");
    $("maintenance-state").textContent = "unknown";
    const tbody = $("settings-table").tBodies[0];
    clear(tbody);
    const current = asking("settings");
    let settings;
    try {
      settings = (await call("/admin/v1/title-settings/list", { title })).settings || {};
    } catch (e) {
      if (!current()) return;
      return report("The remote settings", e);
    }
    if (!current()) return;
    const keys = Object.keys(settings).sort();
    if (keys.length === 0) emptyRow(tbody, 2, "No remote settings.");
    for (const key of keys) {
      const tr = el("tr");
      tr.append(cell(key), cell(settings[key]));
      tbody.append(tr);
    }
    $("maintenance-state").textContent = settings.ServerMaintenance === "true" ? "on" : "off";
    maintenanceControls(title);
  }

  async function maintenance(on) {
    const title = settingsTitle;
    if (!title) return;
    const ask = on ? "Start maintenance for " + title + "? Players see the maintenance page."
                   : "End maintenance for " + title + "?";
    if (!window.confirm(ask)) return;
    const here = still("settings");
    try {
      await call("/admin/v1/title-settings",
                 { title, key: "ServerMaintenance", value: on ? "true" : "false" });
    } catch (e) {
      return report("The maintenance switch", e);
    }
    show("Maintenance for " + title + " is " + (on ? "on." : "off."));
    if (here()) await loadSettings(title);
  }

  // --- audit trail ---

  const auditActions = ["approve", "reject", "mark_paid", "ban", "unban", "maintenance",
                        "title_setting", "set_balance"];
  // The filters shown and where the next page starts (the entries have ids below it).
  let auditFilter = { player: "", action: "" };
  let auditBefore = 0;

  // Newest first: a page and one more of the entries with ids below `before` (0: the newest).
  async function auditPage(filter, before) {
    const query = new URLSearchParams({ limit: String(PAGE + 1) });
    if (before) query.set("before", String(before));
    if (filter.player) query.set("player_id", filter.player);
    if (filter.action) query.set("action", filter.action);
    return (await call("/admin/v1/audit?" + query.toString())).audit || [];
  }

  function showAudit(filter) {
    auditFilter = filter;
    $("audit-player").value = filter.player;
    $("audit-action").value = filter.action;
    $("nav-audit").href = auditAddress(filter);
    loadAudit(0);
  }

  async function loadAudit(before) {
    const filter = auditFilter;
    const current = asking("audit");
    const tbody = $("audit-table").tBodies[0];
    loading(tbody, 9);
    $("audit-next").disabled = true;
    let rows;
    try {
      rows = await auditPage(filter, before);
    } catch (e) {
      if (!current()) return;
      failed(tbody, 9, "The audit trail", e);
      return report("The audit trail", e);
    }
    if (!current()) return;
    // Only ids below `before`, whatever the server answered.
    rows = rows.filter((a) => !before || Number(a.id) < before);
    const more = rows.length > PAGE;
    rows = rows.slice(0, PAGE);
    clear(tbody);
    if (rows.length === 0) {
      const which = (filter.action ? " " + filter.action : "") +
                    (filter.player ? " of player " + filter.player : "");
      emptyRow(tbody, 9, "No audit entries" + which + (before ? " before #" + before : "") + ".");
    }
    for (const a of rows) {
      const tr = el("tr");
      tr.dataset.audit = String(a.id);
      tr.append(cell(a.id, "number"), cell(a.time), cell(a.by), cell(a.address), cell(a.action),
                cell(a.player_id ? playerLink(a.player_id) : ""), cell(a.target), cell(a.before),
                cell(a.after));
      tbody.append(tr);
    }
    auditBefore = rows.length ? Number(rows[rows.length - 1].id) : before;
    $("audit-next").disabled = !more;
  }

  // --- start ---

  const signInProblems = {
    wrong: "The admin token is wrong.",
    limited: "Too many attempts from this address: wait a minute and try again.",
    none: "This server has no admin token configured (see the operations guide).",
  };

  async function start() {
    const params = new URLSearchParams(location.search);
    const problem = signInProblems[params.get("signin")] || "";
    if (params.has("signin")) history.replaceState(null, "", location.pathname + location.hash);

    $("sign-out").addEventListener("click", async () => {
      try {
        await call("/admin/sign-out", {});
      } catch (e) {
        // Signed out either way.
      }
      signedOut("Signed out.");
      show("");
    });
    // Signing in keeps the address: the view it names opens once signed in.
    $("sign-in").querySelector("form").addEventListener("submit", (e) => {
      e.target.action = "/admin/sign-in" + location.hash;
    });
    for (const v of navViews) follow($("nav-" + v));
    $("payout-status").addEventListener("change", () => go(payoutsAddress($("payout-status").value)));
    $("payouts-refresh").addEventListener("click", () => loadPayouts(0));
    $("payouts-first").addEventListener("click", () => loadPayouts(0));
    $("payouts-next").addEventListener("click", () =>
      loadPayouts(Number($("payouts-next").dataset.after || 0)));
    $("player-find").addEventListener("submit", (e) => {
      e.preventDefault();
      const id = $("player-id").value.trim();
      if (id) go(playerAddress(id));
    });
    $("players-list").addEventListener("click", () => go(playerAddress("")));
    $("player-search").addEventListener("submit", (e) => {
      e.preventDefault();
      const text = $("player-search-text").value.trim();
      if (text) go(findAddress(text));
    });
    $("payouts-all").addEventListener("change", () => {
      for (const box of $("payout-table").querySelectorAll("input.pick")) box.checked = $("payouts-all").checked;
      selectionChanged();
    });
    $("payouts-approve-selected").addEventListener("click", () => decideSelected("approve"));
    $("payouts-pay-selected").addEventListener("click", () => decideSelected("paid"));
    $("players-first").addEventListener("click", () => listPlayers(""));
    $("players-next").addEventListener("click", () => listPlayers(playersAfter));
    $("player-ban").addEventListener("click", () => ban(true));
    $("player-unban").addEventListener("click", () => ban(false));
    $("player-tier-set").addEventListener("click", setTier);
    $("ledger-first").addEventListener("click", () => loadLedger(0));
    $("ledger-next").addEventListener("click", () => loadLedger(ledgerPages.after));
    $("signals-first").addEventListener("click", () => loadSignals(0));
    $("signals-next").addEventListener("click", () => loadSignals(signalPages.after));
    $("settings-title").addEventListener("submit", (e) => {
      e.preventDefault();
      const title = $("title-id").value.trim();
      if (title) go(settingsAddress(title));
    });
    $("audit-filter").addEventListener("submit", (e) => {
      e.preventDefault();
      go(auditAddress({ player: $("audit-player").value.trim(), action: $("audit-action").value }));
    });
    $("audit-action").addEventListener("change", () =>
      go(auditAddress({ player: $("audit-player").value.trim(), action: $("audit-action").value })));
    $("audit-first").addEventListener("click", () => loadAudit(0));
    $("audit-next").addEventListener("click", () => loadAudit(auditBefore));
    $("maintenance-on").addEventListener("click", () => maintenance(true));
    $("maintenance-off").addEventListener("click", () => maintenance(false));
    window.addEventListener("hashchange", route);

    try {
      csrf = (await call("/admin/session")).csrf || "";
    } catch (e) {
      csrf = "";
    }
    if (!csrf) return signedOut(problem);
    $("nav").hidden = false;
    route();
  }

  document.addEventListener("DOMContentLoaded", start);
})();
