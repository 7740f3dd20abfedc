// The page's side of the browser client, run before main(): the store's folder kept in
// IndexedDB (IDBFS), and the credentials sealed under a non-extractable WebCrypto key.
(function () {
  const DB = "hilo-credentials";
  const secrets = {};
  Module.hiloSecrets = secrets;
  // ?seed=N: the game's random seed, as hilo --seed (tests compare the faces with native runs).
  const seed = new URLSearchParams(window.location.search).get("seed");
  Module.hiloSeed = seed !== null && /^[0-9]{1,9}$/.test(seed) ? Number(seed) : -1;
  // ?probe=1: the press test's hooks answer (web/Probe.h); the game is held still while they run.
  Module.hiloProbe = new URLSearchParams(window.location.search).get("probe") === "1";

  function request(r) {
    return new Promise((resolve, reject) => {
      r.onsuccess = () => resolve(r.result);
      r.onerror = () => reject(r.error);
    });
  }
  function openDb() {
    const r = indexedDB.open(DB, 1);
    r.onupgradeneeded = () => r.result.createObjectStore("sealed");
    return request(r);
  }
  function table(db, mode) {
    return db.transaction("sealed", mode).objectStore("sealed");
  }
  // The key never leaves the browser's crypto: generated non-extractable, stored as the
  // CryptoKey object itself.
  async function sealingKey(db) {
    let key = await request(table(db, "readonly").get("key"));
    if (!key) {
      key = await crypto.subtle.generateKey({ name: "AES-GCM", length: 256 }, false, [
        "encrypt",
        "decrypt",
      ]);
      await request(table(db, "readwrite").put(key, "key"));
    }
    return key;
  }
  async function unsealAll() {
    const db = await openDb();
    const key = await sealingKey(db);
    const names = await request(table(db, "readonly").getAllKeys());
    for (const name of names) {
      if (typeof name !== "string" || !name.startsWith("secret:")) continue;
      const sealed = await request(table(db, "readonly").get(name));
      try {
        const plain = await crypto.subtle.decrypt({ name: "AES-GCM", iv: sealed.iv }, key,
                                                  sealed.data);
        secrets[name.slice(7)] = new TextDecoder().decode(plain);
      } catch (e) {
        console.warn("hilo: a sealed secret cannot be opened and is ignored");
      }
    }
  }
  let sealing = Promise.resolve();
  Module.hiloSeal = function (name, value) {
    if (value === null) delete secrets[name];
    else secrets[name] = value;
    sealing = sealing
      .then(async () => {
        const db = await openDb();
        if (value === null) return request(table(db, "readwrite").delete("secret:" + name));
        const key = await sealingKey(db);
        const iv = crypto.getRandomValues(new Uint8Array(12));
        const data = await crypto.subtle.encrypt({ name: "AES-GCM", iv }, key,
                                                 new TextEncoder().encode(value));
        return request(table(db, "readwrite").put({ iv, data }, "secret:" + name));
      })
      .catch((e) => console.warn("hilo: cannot keep a secret: " + e));
  };

  // The store's folder goes to IndexedDB every second and when the page is hidden or left.
  let saving = false, again = false;
  Module.hiloSave = function () {
    if (saving) {
      again = true;
      return;
    }
    saving = true;
    FS.syncfs(false, (err) => {
      saving = false;
      if (err) console.warn("hilo: cannot save the store: " + err);
      if (again) {
        again = false;
        Module.hiloSave();
      }
    });
  };

  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    // A long press is a press: no menu.
    Module.canvas.addEventListener("contextmenu", (e) => e.preventDefault());
    FS.mkdir("/hilo");
    FS.mount(IDBFS, {}, "/hilo");
    addRunDependency("hilo-files");
    FS.syncfs(true, (err) => {
      if (err) console.warn("hilo: cannot read the saved store: " + err);
      Module.hiloFilesReady = true;
      removeRunDependency("hilo-files");
    });
    addRunDependency("hilo-secrets");
    unsealAll()
      .catch((e) => console.warn("hilo: no sealed credentials: " + e))
      .finally(() => removeRunDependency("hilo-secrets"));
    setInterval(() => Module.hiloFilesReady && Module.hiloSave(), 1000);
    document.addEventListener("visibilitychange", () => {
      if (document.visibilityState === "hidden" && Module.hiloFilesReady) Module.hiloSave();
    });
    window.addEventListener("pagehide", () => Module.hiloFilesReady && Module.hiloSave());
  });

  // Once the game runs: the page's visibility is the app's, and the history's back is its key.
  Module.postRun = Module.postRun || [];
  Module.postRun.push(function () {
    // Hidden (a tab or app switch, the screen off, a store page opened) is the app's pause and
    // focus loss, told at once: no frame runs while hidden, and time away is judged from here.
    let away = false;
    function show(visible) {
      if (visible === !away) return;
      away = !visible;
      Module._hilo_visible(visible ? 1 : 0);
    }
    document.addEventListener("visibilitychange", () =>
      show(document.visibilityState === "visible"));
    // A page opened in a new tab is leaving, even where the browser keeps this tab visible (a
    // desktop's popup); the player is back at the next sign of this page in front.
    Module.hiloLeft = () => show(false);
    window.addEventListener("focus", () => document.visibilityState === "visible" && show(true));
    window.addEventListener("pointerdown", () => show(true), true);

    // The phone's back button and gesture: a guard entry on top of the page's own; going back
    // from it presses the game's back key. The guard returns once the game has handled the
    // press; a press that ended the game leaves the page for whatever came before it.
    let guarded = false, pressed = false;
    function guard() {
      history.pushState({ hiloGuard: true }, "");
      guarded = true;
    }
    window.addEventListener("popstate", () => {
      if (!guarded) return;
      guarded = false;
      if (Module._hilo_back()) history.back();
      else pressed = true;
    });
    Module.hiloBackHandled = (running) => {
      if (!pressed && running) return;
      if (running) {
        pressed = false;
        guard();
      } else if (pressed || guarded) {
        pressed = false;
        history.go(guarded ? -2 : -1);
        guarded = false;
      }
    };
    guard();

    // Text fields: a hidden input holds the keyboard while the game edits a field, so a phone
    // shows its on-screen keyboard (the viewport then shrinks, and the game with it, so the
    // field stays in sight). What is typed there goes to the game alone.
    const keys = document.createElement("input");
    keys.id = "hilo-keys";
    keys.setAttribute("autocomplete", "off");
    keys.setAttribute("autocapitalize", "off");
    keys.setAttribute("spellcheck", "false");
    keys.setAttribute("aria-hidden", "true");
    keys.style.cssText = "position:fixed;left:0;bottom:0;width:1px;height:1px;opacity:0;" +
                         "border:0;padding:0;font-size:16px";
    document.body.appendChild(keys);
    const editKeys = { Backspace: "backspace", Enter: "return", Escape: "escape", Tab: "tab" };
    keys.addEventListener("keydown", (e) => {
      e.stopPropagation();  // not also to SDL's window-wide keyboard
      if (editKeys[e.key]) {
        e.preventDefault();
        Module.ccall("hilo_edit_key", null, ["string"], [editKeys[e.key]]);
      }
    });
    for (const type of ["keypress", "keyup"]) keys.addEventListener(type, (e) => e.stopPropagation());
    keys.addEventListener("input", (e) => {
      if (e.inputType === "deleteContentBackward")
        Module.ccall("hilo_edit_key", null, ["string"], ["backspace"]);
      else if (keys.value) Module.ccall("hilo_type", null, ["string"], [keys.value]);
      keys.value = "";
    });
    // Told every frame while a field is edited: a tap on the canvas takes the focus back.
    Module.hiloKeyboard = (shown) => {
      if (shown && document.activeElement !== keys) keys.focus({ preventScroll: true });
      else if (!shown && document.activeElement === keys) keys.blur();
    };
  });

  // Installed and offline starts: the service worker keeps this build's files.
  if ("serviceWorker" in navigator && window.isSecureContext)
    navigator.serviceWorker.register("sw.js").catch((e) =>
      console.warn("hilo: no offline copy: " + e));
})();
