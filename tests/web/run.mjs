// The browser stage: serves build/web on 127.0.0.1, drives Debian's chromium headless (WebGL 2
// on SwiftShader) over the DevTools protocol with real touch events, and checks that the game
// plays there as it does on the desktop. An analytics collector on 127.0.0.1 (with the
// cross-origin header a collector needs) records what the page sends.
//
//   node tests/web/run.mjs [PAGE_FOLDER [CHECKS_FOLDER]]   (default build/web, build/web-build/checks)
//
// Prints one line per check and "N passed, N failed"; exits 1 when a check failed. Also prints
// the page's size and its time to the first frame (figures for bench/README.md).

import { spawn } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import { fileURLToPath } from "node:url";
import puppeteer from "puppeteer-core";

const here = path.dirname(fileURLToPath(import.meta.url));
const pageDir = path.resolve(process.argv[2] || path.join(here, "..", "..", "build", "web"));
const checksDir = path.resolve(process.argv[3] || path.join(here, "..", "..", "build", "web-build", "checks"));
const chromium = process.env.IRONROAD_CHROMIUM || "/usr/bin/chromium";
// The desktop build that replays a recording the page offers (none: that check is skipped).
const nativeGame = path.resolve(process.env.IRONROAD_NATIVE || path.join(here, "..", "..", "build", "test", "ironroad"));
const results = [];
const consoleErrors = [];
const lines = [];  // every console line of every page, in order

function check(name, ok, detail = "") {
  results.push({ name, ok });
  console.log(`${ok ? "PASS" : "FAIL"} ${name}${detail ? ": " + detail : ""}`);
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// --- servers --------------------------------------------------------------------------------
const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm", ".data": "application/octet-stream",
  ".webmanifest": "application/manifest+json", ".png": "image/png" };
function listen(handler) {
  return new Promise((resolve) => {
    const server = http.createServer(handler);
    server.listen(0, "127.0.0.1", () => resolve(server));
  });
}
const open = new Set();  // answers held open by /http/silent, ended at the close
let nextBuild = "";      // not empty: sw.js is served as another build's worker, its version prefixed with this
const site = await listen((req, res) => {
  const url = new URL(req.url, "http://127.0.0.1");
  // The HTTP check's server: the desktop HTTP tests' cases, with the header a page needs.
  const cors = { "Access-Control-Allow-Origin": "*", "Content-Type": "text/plain" };
  if (url.pathname === "/http/ok") return void res.writeHead(200, cors).end("ok");
  if (url.pathname === "/http/missing") return void res.writeHead(404, cors).end("missing");
  if (url.pathname === "/http/huge") return void res.writeHead(200, cors).end("x".repeat(100 * 1024));
  if (url.pathname === "/http/silent") return void open.add(res);
  if (url.pathname === "/checks/http_check.html") {
    return void res.writeHead(200, { "Content-Type": "text/html" }).end(
      '<!doctype html><meta charset="utf-8"><script>var Module = {};</script><script src="http_check.js"></script>');
  }
  const [dir, rel] = url.pathname.startsWith("/checks/") ? [checksDir, url.pathname.slice(7)] : [pageDir, url.pathname];
  const file = path.join(dir, rel === "/" ? "index.html" : path.normalize(rel));
  if (!file.startsWith(dir) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
    res.writeHead(404).end("not found");
    return;
  }
  res.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream", "Cache-Control": "no-store" });
  if (nextBuild && rel === "/sw.js") return void res.end(fs.readFileSync(file, "utf8").replace(/const VERSION = "/, `$&${nextBuild}`));
  fs.createReadStream(file).pipe(res);
});
const collected = [];  // {path, at}
const collector = await listen((req, res) => {
  collected.push({ path: req.url, at: Date.now() });
  res.writeHead(200, { "Access-Control-Allow-Origin": "*", "Content-Type": "text/plain" }).end("ok");
});
const siteUrl = `http://127.0.0.1:${site.address().port}/`;
const collectorUrl = `http://127.0.0.1:${collector.address().port}/tessavo/`;

// --- browser --------------------------------------------------------------------------------
const profile = fs.mkdtempSync(path.join(os.tmpdir(), "ironroad-chromium-"));
const args = ["--enable-unsafe-swiftshader", "--use-angle=swiftshader", "--no-first-run", "--no-default-browser-check",
  "--disable-background-networking", "--disable-component-update", "--disable-sync", "--disable-extensions",
  "--disable-renderer-backgrounding", "--disable-background-timer-throttling", "--disable-dev-shm-usage"];
if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");  // chromium's sandbox refuses root
const browser = await puppeteer.launch({ executablePath: chromium, headless: true, userDataDir: profile, args,
  protocolTimeout: 120000 });

const phone = { width: 360, height: 640, deviceScaleFactor: 2, hasTouch: true, isMobile: true };
// What the page asks of the phone, recorded in the page: the motor (window.vibrations), full
// screen and the orientation lock (window.screenAsks: "fullscreen <user activation>", "lock
// portrait") and a screen wake lock (window.wakeLocks: "request" and "release"; headless
// chromium has none that answers).
function phoneParts() {
  window.vibrations = [];
  navigator.vibrate = (pattern) => { window.vibrations.push(pattern); return true; };
  window.screenAsks = [];
  const full = Element.prototype.requestFullscreen;
  Element.prototype.requestFullscreen = function (options) {
    window.screenAsks.push("fullscreen " + navigator.userActivation.isActive);
    return full.call(this, options);
  };
  if (window.ScreenOrientation) {
    ScreenOrientation.prototype.lock = function (how) { window.screenAsks.push("lock " + how); return Promise.resolve(); };
  }
  window.wakeLocks = [];
  const wakeLock = { request(type) {
    window.wakeLocks.push("request " + type);
    const sentinel = new EventTarget();
    sentinel.type = type;
    sentinel.released = false;
    sentinel.release = () => {
      if (!sentinel.released) {
        sentinel.released = true;
        window.wakeLocks.push("release");
        sentinel.dispatchEvent(new Event("release"));
      }
      return Promise.resolve();
    };
    // As a browser does: a hidden page loses its lock.
    document.addEventListener("visibilitychange", () => { if (document.hidden) sentinel.release(); });
    return Promise.resolve(sentinel);
  } };
  Object.defineProperty(Navigator.prototype, "wakeLock", { configurable: true, get: () => wakeLock });
}
const requested = [];  // every URL any page asked for
async function openPage(query, viewport = phone, context = browser, base = siteUrl) {
  const page = await context.newPage();
  await page.evaluateOnNewDocument(phoneParts);
  page.on("request", (r) => requested.push(r.url()));
  page.on("console", (m) => {
    const text = m.text();
    lines.push(text);
    if (m.type() === "error") consoleErrors.push(text);
  });
  page.on("pageerror", (e) => consoleErrors.push("page error: " + e.message));
  await page.setViewport(viewport);
  const t0 = Date.now();
  await page.goto(base + "index.html?" + query);
  await page.waitForFunction(() => window.ironroadTimes && (window.ironroadTimes.firstFrame !== null || window.ironroadTimes.ended !== null),
    { timeout: 120000 });
  const times = await page.evaluate(() => window.ironroadTimes);
  return { page, times, wall: Date.now() - t0 };
}
async function waitForLine(pattern, from, ms) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    const i = lines.slice(from).findIndex((l) => pattern.test(l));
    if (i >= 0) return from + i;
    await sleep(100);
  }
  return -1;
}
const countObjects = (page, name) => page.evaluate((n) => Module.ccall("ironroad_count_objects", "number", ["string"], [n]), name);

// The spread of a screenshot's pixels, measured in the page (a flat picture has one colour).
async function pictureSpread(page) {
  const png = await page.screenshot({ encoding: "base64" });
  return page.evaluate(async (b64) => {
    const img = new Image();
    img.src = "data:image/png;base64," + b64;
    await img.decode();
    const c = document.createElement("canvas");
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext("2d");
    g.drawImage(img, 0, 0);
    const d = g.getImageData(0, 0, c.width, c.height).data;
    const colours = new Set();
    let sum = 0, sum2 = 0, n = 0;
    for (let i = 0; i < d.length; i += 4 * 7) {
      colours.add((d[i] << 16) | (d[i + 1] << 8) | d[i + 2]);
      const y = 0.3 * d[i] + 0.59 * d[i + 1] + 0.11 * d[i + 2];
      sum += y; sum2 += y * y; ++n;
    }
    const mean = sum / n;
    return { colours: colours.size, deviation: Math.sqrt(Math.max(0, sum2 / n - mean * mean)) };
  }, png);
}

try {
  // 1. Start screen, tap, held touch, hidden page: one fresh page on a phone-sized screen.
  const firstLine = lines.length;
  const first = await openPage(`seed=1&analytics-url=${encodeURIComponent(collectorUrl)}`);
  const { page } = first;
  check("the page starts and draws a first frame", first.times.firstFrame !== null, `${Math.round(first.times.firstFrame)} ms`);
  check("the console's first line names the build's version and assets hash",
    /^\[info\] Ironroad \d+\.\d+\.\d+ in the browser, assets hash [0-9a-f]{16}$/.test(lines[firstLine]), lines[firstLine]);
  const t = first.times;
  check("the loading bar follows the wasm and the data as they arrive, then the compile, to its end",
    t.wasmLoaded !== null && t.dataLoaded !== null && t.compiled >= t.wasmLoaded && t.firstFrame >= Math.max(t.compiled, t.dataLoaded) &&
    t.bar.some((share) => share > 0 && share < 0.9) && t.bar[t.bar.length - 1] === 1,
    `wasm ${Math.round(t.wasmLoaded)} ms, data ${Math.round(t.dataLoaded)} ms, compiled ${Math.round(t.compiled)} ms; bar ${t.bar.length} steps`);
  await sleep(1500);
  const spread = await pictureSpread(page);
  check("the start screen draws (the screenshot is not flat)", spread.colours > 200 && spread.deviation > 10,
    `${spread.colours} colours, deviation ${spread.deviation.toFixed(1)}`);
  const canvas = await page.evaluate(() => ({ w: Module.canvas.width, h: Module.canvas.height }));
  check("the canvas fills the portrait screen at the device pixel ratio", canvas.w === 720 && canvas.h === 1280, `${canvas.w}x${canvas.h}`);

  const beforeTap = lines.length;
  await page.touchscreen.tap(180, 535);  // the start button, low on the screen
  check("a tap starts the level", (await waitForLine(/State changed to Game/, beforeTap, 10000)) >= 0);
  const wakeAt = {};  // the wake lock's last word at each step of the level
  const lastWake = async () => (await page.evaluate(() => window.wakeLocks)).at(-1) || "none";
  await page.waitForFunction(() => window.wakeLocks.length > 0, { timeout: 5000 }).catch(() => {});
  wakeAt.fight = await lastWake();

  // The Vibration switch, set as its panel sets it: the game's requests reach the phone's motor
  // (the one-shot vibration at full length, a light pulse shorter) only while it is on.
  const vibration = await page.evaluate(() => {
    const setSwitch = (on) => Module.ccall("ironroad_set_switch", "number", ["string", "number"], ["vibration", on]);
    const haptic = (kind) => Module.ccall("ironroad_haptic", "number", ["number"], [kind]);
    window.vibrations.length = 0;
    setSwitch(1);
    const playedOn = [haptic(-1), haptic(0)];
    const on = window.vibrations.slice();
    setSwitch(0);
    const playedOff = [haptic(-1), haptic(6)];
    const off = window.vibrations.slice(on.length);
    setSwitch(1);
    return { playedOn, on, playedOff, off };
  });
  check("vibration reaches navigator.vibrate with the switch on, and nothing with it off",
    vibration.playedOn.every((p) => p === 1) && vibration.on.length === 2 && vibration.on[0] === 400 &&
    vibration.on[1] > 0 && vibration.on[1] < 400 && vibration.playedOff.every((p) => p === 0) && vibration.off.length === 0,
    JSON.stringify(vibration));

  await sleep(500);
  const idle = await countObjects(page, "Bullet");
  await page.touchscreen.touchStart(180, 130);  // toward the chaser, ahead of the truck
  let most = 0;
  for (let i = 0; i < 15; ++i) {
    await sleep(100);
    most = Math.max(most, await countObjects(page, "Bullet"));
  }
  await page.touchscreen.touchEnd();
  check("a held touch fires", idle === 0 && most > 0, `bullets before ${idle}, while held up to ${most}`);
  const screenState = await page.evaluate(() => ({ asks: window.screenAsks, full: document.fullscreenElement === document.documentElement }));
  check("the first tap asks for full screen during its activation, locks portrait once granted, and later touches ask no more",
    screenState.asks.join(",") === "fullscreen true,lock portrait" && screenState.full, JSON.stringify(screenState));

  const sentBefore = collected.length;
  const beforeHide = lines.length;
  const other = await browser.newPage();
  await other.bringToFront();
  const hidden = await page.evaluate(() => document.visibilityState);
  const paused = await waitForLine(/TessavoAnalytics -> ApplicationPaused/, beforeHide, 5000);
  let sent = false;
  for (let i = 0; i < 50 && !sent; ++i) {
    sent = collected.length > sentBefore;
    await sleep(100);
  }
  check("a hidden page pauses and sends the session to the collector", hidden === "hidden" && paused >= 0 && sent,
    `visibility ${hidden}, ${collected.length - sentBefore} request(s) after hiding`);
  wakeAt.hidden = await lastWake();
  const beforeShow = lines.length;
  await page.bringToFront();
  check("a visible page resumes", (await waitForLine(/TessavoAnalytics -> ApplicationResumed/, beforeShow, 5000)) >= 0);
  await other.close();
  await sleep(500);
  await sleep(300);
  wakeAt.paused = await lastWake();
  await page.touchscreen.tap(180, 317);  // the pause panel's Resume (the game pauses itself when the page goes)
  await sleep(500);
  wakeAt.resumed = await lastWake();

  // Fire on to the end of the level (a held touch also dodges), then restart from the result.
  const beforeFight = lines.length;
  await page.touchscreen.touchStart(180, 130);
  const finished = await waitForLine(/State changed to Finish/, beforeFight, 240000);  // a loaded machine draws slowly
  await page.touchscreen.touchEnd();
  const outcome = finished >= 0 ? await waitForLine(/progression event \{"status":"(complete|fail)"/, beforeFight, 2000) : -1;
  check("a touch-played level ends in a result", finished >= 0 && outcome >= 0, outcome >= 0 ? lines[outcome] : "no result");
  await sleep(1500);
  wakeAt.result = await lastWake();
  check("the screen is kept on in a fight and let go when hidden, paused and on the result",
    wakeAt.fight === "request screen" && wakeAt.hidden === "release" && wakeAt.paused === "release" &&
    wakeAt.resumed === "request screen" && wakeAt.result === "release", JSON.stringify(wakeAt));
  // A new build arrives during the level: its worker waits, and takes over between levels, after
  // the result, with no tap on the notice.
  await page.waitForFunction(() => !!navigator.serviceWorker.controller, { timeout: 30000 });
  nextBuild = "next-";
  await page.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
  const waiting = await page.waitForFunction(() => document.getElementById("update").classList.contains("shown"), { timeout: 30000 })
    .then(() => true, () => false);
  const stillOld = await page.evaluate(async () => (await caches.keys()).join(","));
  const betweenLevels = page.waitForNavigation({ timeout: 30000 }).then(() => true, () => false);
  const beforeRestart = lines.length;
  await page.touchscreen.tap(180, 541);  // the result's button, low on the screen
  check("a tap on the result's button starts the next round",
    (await waitForLine(/progression event \{"status":"start"/, beforeRestart, 10000)) >= 0);
  const tookOver = (await betweenLevels) && await page.waitForFunction(async () => navigator.serviceWorker.controller !== null &&
    (await caches.keys()).every((k) => k.startsWith("ironroad-next-")), { timeout: 30000 }).then(() => true, () => false);
  check("a new build waiting during a level takes over between levels",
    waiting && /ironroad-[0-9a-f]+(,|$)/.test(stillOld) && tookOver, `offered ${waiting}; caches then ${stillOld}; took over ${tookOver}`);
  await page.waitForFunction(() => window.ironroadTimes && window.ironroadTimes.firstFrame !== null, { timeout: 60000 }).catch(() => {});

  // Turned to landscape: a portrait column between black bars, drawn at the pixel ratio.
  await page.setViewport({ ...phone, width: 800, height: 450 });
  await sleep(800);
  const turned = await page.evaluate(() => ({ css: [Module.canvas.clientWidth, Module.canvas.clientHeight],
    pixels: [Module.canvas.width, Module.canvas.height], left: Module.canvas.getBoundingClientRect().left }));
  check("a landscape screen letterboxes the portrait canvas",
    turned.css[0] === 253 && turned.css[1] === 450 && turned.pixels[0] === 506 && turned.pixels[1] === 900 && turned.left > 250,
    JSON.stringify(turned));

  // A new build on the server: its worker waits, the page says an update is ready, and a tap on
  // the notice reloads the page into the new build.
  await page.waitForFunction(() => !!navigator.serviceWorker.controller, { timeout: 30000 });
  nextBuild = "next2-";
  await page.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
  const offered = await page.waitForFunction(() => document.getElementById("update").classList.contains("shown"), { timeout: 30000 })
    .then(() => true, () => false);
  const before = await page.evaluate(async () => (await caches.keys()).join(","));
  const reloaded = page.waitForNavigation({ timeout: 30000 }).then(() => true, () => false);
  await page.click("#update");
  // Then the old build's cache is gone and the new one's serves the page.
  const into = (await reloaded) && await page.waitForFunction(async () => navigator.serviceWorker.controller !== null &&
    (await caches.keys()).every((k) => k.startsWith("ironroad-next2-")), { timeout: 30000 }).then(() => true, () => false);
  check("a new build's worker waits, the page says an update is ready, and its tap reloads into the new build",
    offered && /ironroad-next-[0-9a-f]+(,|$)/.test(before) && into, `offered ${offered}; caches while offered ${before}; reloaded into it ${into}`);
  nextBuild = "";
  await page.close();

  // 2. The page as scripts/web --serve sends it: its types, compressed copies and worker.
  const server = spawn("python3", [path.join(here, "..", "..", "scripts", "web_serve.py"), pageDir, "0", "127.0.0.1"],
    { stdio: ["ignore", "pipe", "ignore"] });
  const servedAt = await new Promise((resolve, reject) => {
    server.stdout.on("data", (d) => { const m = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(String(d)); if (m) resolve(m[0]); });
    server.on("exit", (code) => reject(new Error(`scripts/web_serve.py exited (${code})`)));
  });
  const fetchRaw = (file, encoding) => new Promise((resolve, reject) => {
    http.get(servedAt + file, { headers: encoding ? { "Accept-Encoding": encoding } : {} }, (res) => {
      const parts = [];
      res.on("data", (d) => parts.push(d));
      res.on("end", () => resolve({ headers: res.headers, body: Buffer.concat(parts) }));
    }).on("error", reject);
  });
  const decode = { gzip: zlib.gunzipSync, br: zlib.brotliDecompressSync, undefined: (b) => b };
  const hasCopy = (file, suffix) => fs.existsSync(path.join(pageDir, file + suffix));
  const served = [];
  // [file, type, worker's cache header]: each asked for with brotli and gzip, with gzip, with neither.
  for (const [file, type] of [["index.html", /^text\/html/], ["game.wasm", /^application\/wasm$/], ["game.data", /^application\/octet-stream$/],
    ["game.js", /^text\/javascript$/], ["manifest.webmanifest", /^application\/manifest\+json$/], ["sw.js", /^text\/javascript$/],
    ["icons/icon-512.png", /^image\/png$/]]) {
    const original = fs.readFileSync(path.join(pageDir, file));
    for (const accept of ["br, gzip", "gzip", ""]) {
      const r = await fetchRaw(file, accept);
      const want = accept.includes("br") && hasCopy(file, ".br") ? "br" : accept && hasCopy(file, ".gz") ? "gzip" : undefined;
      const ok = type.test(r.headers["content-type"] || "") && r.headers["content-encoding"] === want &&
        decode[want](r.body).equals(original) && (file !== "sw.js" || r.headers["cache-control"] === "no-store");
      if (!ok) served.push(`${file} (${accept || "identity"}): ${r.headers["content-type"]}, ${r.headers["content-encoding"]}, ${r.headers["cache-control"]}`);
    }
  }
  check("scripts/web --serve sends the page's types, its compressed copies as the browser accepts them, and never a cached worker",
    served.length === 0 && hasCopy("game.wasm", ".gz") && hasCopy("game.data", ".gz"), served.join(" | "));

  // Installed from that server, the page then plays with the server gone and the network off:
  // the bot plays to a victory on a small screen, and the stored level survives a reload.
  const small = { width: 270, height: 480, deviceScaleFactor: 1, hasTouch: true, isMobile: true };
  // A context of its own: its storage starts empty, so the bot starts at the first level.
  const botContext = await browser.createBrowserContext();
  const installed = await openPage("seed=1", small, botContext, servedAt);
  const worker = await installed.page.waitForFunction(() => !!navigator.serviceWorker.controller, { timeout: 60000 }).then(() => true, () => false);
  const manifest = await (await installed.page.target().createCDPSession()).send("Page.getAppManifest");
  const parsed = JSON.parse(manifest.data || "{}");
  const icons = await installed.page.evaluate(async (list) => Promise.all(list.map(async (icon) => {
    const bitmap = await createImageBitmap(await (await fetch(icon.src)).blob());
    return `${bitmap.width}x${bitmap.height}` === icon.sizes ? "" : `${icon.src} is ${bitmap.width}x${bitmap.height}`;
  })), parsed.icons || []);
  const purposes = (parsed.icons || []).map((i) => `${i.sizes} ${i.purpose}`).sort().join(", ");
  check("the manifest is valid with its icons, and a service worker controls the page",
    worker && manifest.errors.length === 0 && parsed.display === "standalone" && parsed.orientation === "portrait" &&
    purposes === "192x192 any, 192x192 maskable, 512x512 any, 512x512 maskable" && icons.every((e) => e === ""),
    `worker ${worker}; ${JSON.stringify(manifest.errors)}; ${purposes}; ${icons.filter(Boolean).join(", ")}`);
  server.kill();
  await new Promise((resolve) => (server.exitCode !== null ? resolve() : server.on("exit", resolve)));
  const bot = installed;
  await bot.page.setOfflineMode(true);
  const botUrl = servedAt;
  const requestsBefore = requested.length;
  const botErrors = consoleErrors.length;
  const botStart = lines.length;
  await bot.page.goto(botUrl + "index.html?autoplay=1&seed=1");
  const startLine = await waitForLine(/progression event \{"status":"start","progression":"\d+"\}/, botStart, 30000);
  const level = startLine >= 0 ? Number(/"progression":"(\d+)"/.exec(lines[startLine])[1]) : -1;
  const won = await waitForLine(new RegExp(`progression event \\{"status":"complete","progression":"${level}"\\}`), botStart, 240000);
  const next = await waitForLine(new RegExp(`progression event \\{"status":"start","progression":"${level + 1}"\\}`), botStart, 30000);
  check("offline, a reload with ?autoplay=1 plays a level to a victory and starts the next", level >= 0 && won >= 0 && next >= 0, `level index ${level}`);
  const stored = await bot.page.evaluate(() => Module.ironroadStorage.idle());
  check("the data folder is written to IndexedDB", stored === true);
  const reloadStart = lines.length;
  await bot.page.goto(botUrl + "index.html?seed=1");
  const resumed = await waitForLine(/progression event \{"status":"start","progression":"(\d+)"\}/, reloadStart, 60000);
  check("offline, a reload starts the next level from IndexedDB", resumed >= 0 && lines[resumed].includes(`"progression":"${level + 1}"`),
    resumed >= 0 ? lines[resumed] : "no start event");

  // The stored level as a fresh load of the page reads it (-1: no start event).
  const startsAt = async (query) => {
    const from = lines.length;
    await bot.page.goto(botUrl + `index.html?${query}`);
    const at = await waitForLine(/progression event \{"status":"start","progression":"(\d+)"\}/, from, 60000);
    return { level: at >= 0 ? Number(/"progression":"(\d+)"/.exec(lines[at])[1]) : -1, from };
  };
  const warningsSince = (from, pattern) => lines.slice(from).filter((l) => /^\[warning\]/.test(l) && pattern.test(l));
  // A save: the game stores the record when its page is hidden.
  const saveByHiding = async () => {
    const before = await bot.page.evaluate(() => Module.ironroadStorage.changes);
    const cover = await botContext.newPage();
    await cover.bringToFront();
    // Shown again only once the save has reached the folder: a loaded machine may take longer
    // than a fixed pause to run the frame that hears the page go.
    await bot.page.waitForFunction((n) => Module.ironroadStorage.changes > n, { timeout: 15000, polling: 50 }, before)
      .catch(() => {});
    await bot.page.bringToFront();
    await cover.close();
    // A sync that never answers fails the check instead of holding up the stage.
    return Promise.race([bot.page.evaluate(() => Module.ironroadStorage.idle()), sleep(30000).then(() => "no answer")]);
  };

  // A link cannot name the files the page writes: the save survives a record= onto it.
  const linked = await startsAt("seed=1&record=%2Fdata%2Fsettings.sqlite3&log=%2Fdata%2Fsettings.sqlite3-wal&data-dir=%2Ftmp");
  await sleep(1000);
  const refusedLine = warningsSince(linked.from, /query string: 'record', 'log', 'data-dir' ignored/);
  const afterLink = await startsAt("seed=1");
  check("a link's file options are refused with one warning and the save is kept",
    refusedLine.length === 1 && linked.level === level + 1 && afterLink.level === level + 1,
    `${refusedLine.join(" | ")}; levels ${linked.level}, ${afterLink.level}`);

  // The site's data cleared mid-game: one warning; the next save stores the whole folder again.
  const clearFrom = lines.length;
  const cdp = await bot.page.target().createCDPSession();
  await cdp.send("Storage.clearDataForOrigin", { origin: new URL(botUrl).origin, storageTypes: "indexeddb" });
  const lost = await waitForLine(/\[warning\] storage: /, clearFrom, 15000);
  // The browser deletes the database after the call returns: the save comes once it is gone.
  await bot.page.waitForFunction(async () => !(await indexedDB.databases()).some((d) => d.name === "/data"),
    { timeout: 15000, polling: 100 }).catch(() => {});
  const restored = await saveByHiding();
  const clearWarnings = warningsSince(clearFrom, /storage: /).length;
  const afterClear = await startsAt("seed=1");
  check("cleared storage is warned about once and the next save recreates it",
    lost >= 0 && restored === true && clearWarnings === 1 && afterClear.level === level + 1,
    `${lost >= 0 ? lines[lost] : "no warning"}; stored ${restored}; ${clearWarnings} warnings; level ${afterClear.level}`);

  // A store refused (quota) on two saves: one warning; the next save that works stores it all.
  const quotaFrom = lines.length;
  await bot.page.evaluate(() => {
    window.ironroadPut = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = function () { throw new DOMException("the quota is exceeded", "QuotaExceededError"); };
  });
  // Each refused save has a change to store (the switch flipped and back), since the game writes
  // nothing on hiding when nothing changed since the last save, and an empty save asks nothing of
  // IndexedDB.
  const refusedSaves = [];
  for (const on of [0, 1]) {
    await bot.page.evaluate((v) => Module.ccall("ironroad_set_switch", "number", ["string", "number"], ["vibration", v]), on);
    refusedSaves.push(await saveByHiding());
  }
  await bot.page.evaluate(() => { IDBObjectStore.prototype.put = window.ironroadPut; });
  const quotaWarnings = warningsSince(quotaFrom, /storage: .*QuotaExceededError/).length;
  const storedAgain = await saveByHiding();
  const againLine = await waitForLine(/storage: the data folder is stored again/, quotaFrom, 5000);
  const afterQuota = await startsAt("seed=1");
  check("a quota error is warned about once and the next save that works stores the folder",
    refusedSaves.every((r) => r === false) && quotaWarnings === 1 && storedAgain === true && againLine >= 0 && afterQuota.level === level + 1,
    `saves ${refusedSaves} then ${storedAgain}; ${quotaWarnings} warnings; level ${afterQuota.level}`);
  const elsewhere = requested.slice(requestsBefore).filter((u) => !u.startsWith(botUrl) && !u.startsWith("about:"));
  check("with no analytics address in its link the page asks nothing of the network and logs no error",
    elsewhere.length === 0 && consoleErrors.length === botErrors, [...elsewhere.slice(0, 3), ...consoleErrors.slice(botErrors, botErrors + 3)].join(" | "));
  await botContext.close();

  // 3. Browsers that refuse storage, as private modes do: the game plays on with a warning.
  const refusals = {
    "the database cannot be opened": () => {
      IDBFactory.prototype.open = function () { throw new DOMException("storage is refused in this mode", "SecurityError"); };
    },
    "there is no IndexedDB": () => { Object.defineProperty(window, "indexedDB", { get() { return undefined; } }); },
  };
  for (const [what, refuse] of Object.entries(refusals)) {
    const refusedContext = await browser.createBrowserContext();
    const refused = await refusedContext.newPage();
    refused.on("console", (m) => { lines.push(m.text()); if (m.type() === "error") consoleErrors.push(m.text()); });
    refused.on("pageerror", (e) => consoleErrors.push("page error: " + e.message));
    await refused.evaluateOnNewDocument(refuse);
    await refused.setViewport(small);
    const refusedStart = lines.length;
    await refused.goto(siteUrl + `index.html?seed=1&analytics-url=${encodeURIComponent(collectorUrl)}`);
    const drawn = await refused.waitForFunction(() => window.ironroadTimes && window.ironroadTimes.firstFrame !== null, { timeout: 60000 })
      .then(() => true, () => false);
    const warned = await waitForLine(/\[warning\] storage:/, refusedStart, 1000);
    check(`when ${what} the game plays on with a warning`, drawn && warned >= 0, warned >= 0 ? lines[warned] : "");
    await refusedContext.close();
  }

  // The pinned run: the seed-1 bot run of 3,000 frames ends in the state of tests/determinism.txt,
  // as in the native suite and under the sanitizers. A context of its own (no save of the checks
  // above) and the desktop's default screen of 540x960 pixels.
  const pinned = (fs.readFileSync(path.join(here, "..", "determinism.txt"), "utf8").split("\n")
    .find((l) => l.startsWith("page-ui: ")) || "").slice("page-ui: ".length);
  const pinContext = await browser.createBrowserContext();
  const pinStart = lines.length;
  const pin = await openPage("autoplay=1&seed=1&dt=0.02&frames=3000&print-state=1", { width: 270, height: 480, deviceScaleFactor: 2 }, pinContext);
  const stateLine = await waitForLine(/^state after \d+ frames: /, pinStart, 600000);
  // The page's UI has no Quit button (a page cannot close its tab): its line is the one the
  // desktop pins with --page-ui.
  check("the seed-1 bot run of 3,000 frames ends in the pinned state of tests/determinism.txt",
    stateLine >= 0 && lines[stateLine] === pinned, stateLine >= 0 ? `${lines[stateLine]} (pinned: ${pinned})` : "no state line");
  await pin.page.close();
  await pinContext.close();

  // A browser without WebGL 2 gets a message instead of the game.
  const plainContext = await browser.createBrowserContext();
  const plain = await plainContext.newPage();
  await plain.evaluateOnNewDocument(() => {
    const get = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) { return kind === "webgl2" ? null : get.call(this, kind, ...rest); };
  });
  await plain.goto(siteUrl + "index.html");
  await sleep(500);
  const said = await plain.evaluate(() => ({ text: document.getElementById("message").textContent,
    shown: getComputedStyle(document.getElementById("message")).display !== "none", game: typeof Module }));
  check("without WebGL 2 the page says so and loads no game", said.shown && /WebGL 2/.test(said.text) && said.game === "undefined", said.text);
  await plainContext.close();

  // Chromium's own notice for a touch it has made uncancelable (it does so around the first tap's
  // switch to full screen): the touch still reaches the game, and the page (touch-action: none)
  // has nothing to scroll.
  const pageErrors = consoleErrors.filter((e) => !/^Ignored attempt to cancel a touch\w+ event with cancelable=false/.test(e));
  check("the console shows no error", pageErrors.length === 0, pageErrors.slice(0, 5).join(" | "));

  // 4. The HTTP client over fetch: the desktop HTTP tests' cases (this page's console errors,
  //    refused connections, are the browser's own and expected).
  const closedPort = await new Promise((resolve) => {
    const s = http.createServer().listen(0, "127.0.0.1", () => { const p = s.address().port; s.close(() => resolve(p)); });
  });
  const checker = await browser.newPage();
  const reportLine = new Promise((resolve) => checker.on("console", (m) => { if (m.text().startsWith("http-check ")) resolve(m.text()); }));
  await checker.goto(`${siteUrl}checks/http_check.html?base=${siteUrl}http/&closed=http://127.0.0.1:${closedPort}/`);
  const report = JSON.parse((await Promise.race([reportLine, sleep(40000).then(() => 'http-check {"results":{}}')])).slice(11));
  const r = report.results || {};
  const is = (name, want) => r[name] && Object.entries(want).every(([k, v]) => (v instanceof RegExp ? v.test(r[name][k]) : r[name][k] === v));
  check("HTTP over fetch: an answer and a 404 read as on the desktop",
    is("ok", { success: true, status: 200, code: 0, body: "ok", error: "" }) &&
    is("missing", { success: false, status: 404, code: 0, body: "missing", error: "The requested URL returned error: 404" }),
    JSON.stringify([r.ok, r.missing]));
  check("HTTP over fetch: a refused connection and a time-out fail with curl's codes and words",
    is("refused", { success: false, status: 0, code: 7, error: /Couldn't connect to server/ }) &&
    is("silent", { success: false, code: 28, error: /timed out/ }), JSON.stringify([r.refused, r.silent]));
  check("HTTP over fetch: an answer past the size limit fails and keeps no body",
    is("huge", { success: false, code: 23, error: "response larger than 65536 bytes", body: "" }), JSON.stringify(r.huge));
  check("HTTP over fetch: bad URLs and other schemes fail (3 and 1) in a later poll",
    ["empty", "unclosed", "words"].every((n) => is(n, { success: false, code: 3 })) &&
    ["file", "ftp", "gopher"].every((n) => is(n, { success: false, code: 1 })) && report.calledInsideGet === false,
    JSON.stringify(["empty", "unclosed", "words", "file", "ftp", "gopher"].map((n) => r[n] && r[n].code)));
  check("HTTP over fetch: past 32 in flight the oldest is dropped (42), the newest goes out",
    is("cap0", { success: false, code: 42, error: "dropped: more than 32 requests were in flight" }) &&
    is("cap32", { success: false, code: 7 }), JSON.stringify([r.cap0, r.cap32]));
  check("HTTP over fetch: a cancelled request never calls back; nothing is left pending",
    report.cancelledCalled === false && report.waiting === 0 && report.pending === 0,
    `cancelled called: ${report.cancelledCalled}, waiting ${report.waiting}, pending ${report.pending}`);
  await checker.close();

  // 5. record=1: the run's recording is offered as a download at its end, and the desktop build
  //    replays it to the same states: a bot run through a level's end and into the next level
  //    (the two C libraries' float maths used to part the runs after some hundred frames).
  const downloads = fs.mkdtempSync(path.join(os.tmpdir(), "ironroad-downloads-"));
  const recordContext = await browser.createBrowserContext({ downloadBehavior: { policy: "allow", downloadPath: downloads } });
  const recorder = await openPage("record=1&autoplay=1&seed=1&frames=3000", phone, recordContext);
  await recorder.page.waitForFunction(() => window.ironroadTimes.ended !== null, { timeout: 480000 }).catch(() => {});
  const recordEnd = await recorder.page.evaluate(() => ({ code: window.ironroadTimes.exitCode,
    link: (document.querySelector("#message a") || {}).download || "" }));
  let recordingFile = "";
  for (let i = 0; i < 100 && !recordingFile; ++i) {
    recordingFile = fs.readdirSync(downloads).includes("ironroad.replay") ? path.join(downloads, "ironroad.replay") : "";
    if (!recordingFile) await sleep(100);
  }
  const header = recordingFile ? fs.readFileSync(recordingFile, "utf8").split("\n", 1)[0] : "";
  check("record=1 offers the run's recording as a download at its end",
    recordEnd.code === 0 && recordEnd.link === "ironroad.replay" && header === "ironroad-replay 1", `${JSON.stringify(recordEnd)}; first line '${header}'`);
  await recordContext.close();
  if (fs.existsSync(nativeGame) && recordingFile) {
    // The page's assets: the folder and the font the build packs beside it.
    const assets = fs.mkdtempSync(path.join(os.tmpdir(), "ironroad-assets-"));
    fs.cpSync(path.join(here, "..", "..", "assets"), assets, { recursive: true });
    fs.mkdirSync(path.join(assets, "fonts"), { recursive: true });
    // The page packs the font cut to the glyphs the game draws (scripts/web's build folder).
    const pageFont = path.join(pageDir, "..", "web-build", "page-font", "DejaVuSans.ttf");
    fs.copyFileSync(fs.existsSync(pageFont) ? pageFont : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
      path.join(assets, "fonts", "DejaVuSans.ttf"));
    const replay = await new Promise((resolve) => {
      const run = spawn(nativeGame, ["--headless", "--assets", assets, "--replay", recordingFile], { stdio: ["ignore", "pipe", "pipe"] });
      let out = "";
      run.stdout.on("data", (d) => (out += d));
      run.stderr.on("data", (d) => (out += d));
      run.on("exit", (code) => resolve({ code, out }));
    });
    const said = replay.out.split("\n").filter((l) => /replay /.test(l)).at(-1) || replay.out.slice(-300);
    check("the desktop build replays the page's recording to the same states", replay.code === 0 && /every state as recorded/.test(said), said);
    fs.rmSync(assets, { recursive: true, force: true });
  } else {
    console.log(`the desktop replay of the page's recording skipped: ${fs.existsSync(nativeGame) ? "no recording" : nativeGame + " is not built"}`);
  }
  fs.rmSync(downloads, { recursive: true, force: true });

  // 6. A phone drawing at ratio 3: the canvas is drawn at ratio 2; its frame rate in a fight.
  const tall = { width: 390, height: 844, deviceScaleFactor: 3, hasTouch: true, isMobile: true };
  const fightContext = await browser.createBrowserContext();
  const fightFrom = lines.length;
  const fighter = await openPage("autoplay=1&seed=1", tall, fightContext);
  const fighting = (await waitForLine(/State changed to Game/, fightFrom, 30000)) >= 0;
  const backing = await fighter.page.evaluate(() => [Module.canvas.width, Module.canvas.height]);
  check("on a ratio-3 phone the canvas is drawn at ratio 2", backing[0] === 780 && backing[1] === 1688, backing.join("x"));
  await sleep(1000);
  const fps = fighting ? await fighter.page.evaluate(() => new Promise((resolve) => {
    let frames = 0;
    const start = performance.now();
    const count = (now) => (++frames, now - start < 5000 ? requestAnimationFrame(count) : resolve(frames * 1000 / (now - start)));
    requestAnimationFrame(count);
  })) : 0;
  await fightContext.close();

  // 7. The first frame of fresh loads (no cache, no worker) from the page's own server, on
  //    loopback and on an emulated 9 Mbps link with 60 ms of latency.
  const firstServer = spawn("python3", [path.join(here, "..", "..", "scripts", "web_serve.py"), pageDir, "0", "127.0.0.1"],
    { stdio: ["ignore", "pipe", "ignore"] });
  const firstUrl = await new Promise((resolve) => {
    firstServer.stdout.on("data", (d) => { const m = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(String(d)); if (m) resolve(m[0]); });
  });
  const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const firstFrames = async (network) => {
    const all = [];
    for (let i = 0; i < 5; ++i) {
      const context = await browser.createBrowserContext();
      const fresh = await context.newPage();
      if (network) await fresh.emulateNetworkConditions(network);
      await fresh.setViewport(phone);
      await fresh.goto(firstUrl + "index.html?seed=1");
      await fresh.waitForFunction(() => window.ironroadTimes && window.ironroadTimes.firstFrame !== null, { timeout: 120000 });
      all.push(await fresh.evaluate(() => window.ironroadTimes.firstFrame));
      await context.close();
    }
    return all.map(Math.round);
  };
  const loopback = await firstFrames(null);
  const slow = await firstFrames({ download: 9e6 / 8, upload: 9e6 / 8, latency: 60 });
  firstServer.kill();

  // Figures for bench/README.md, against their goals.
  const size = (f) => fs.statSync(path.join(pageDir, f)).size;
  const gz = (f) => zlib.gzipSync(fs.readFileSync(path.join(pageDir, f)), { level: 9 }).length;
  const kb = (n) => (n / 1024).toFixed(0) + " KiB";
  for (const f of ["game.wasm", "game.data", "game.js", "index.html"])
    console.log(`size ${f}: ${kb(size(f))} raw, ${kb(gz(f))} gzip`);
  console.log(`first frame on loopback: median ${median(loopback)} ms of 5 fresh loads (goal 500 ms): ${loopback.join(", ")}`);
  console.log(`first frame on 9 Mbps / 60 ms: median ${median(slow)} ms of 5 fresh loads (goal 3000 ms): ${slow.join(", ")}`);
  console.log(`frame rate in a fight at 390x844, ratio 3 (drawn at ${backing.join("x")}): ${fps.toFixed(1)} fps (goal 60)`);
  // Every file the page serves (the compressed copies are other forms of the same files).
  const pageFiles = [];
  const walk = (dir) => {
    for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
      const full = path.join(dir, e.name);
      if (e.isDirectory()) walk(full);
      else if (!/\.(gz|br)$/.test(e.name)) pageFiles.push(path.relative(pageDir, full));
    }
  };
  walk(pageDir);
  const total = pageFiles.reduce((sum, f) => sum + gz(f), 0);
  console.log(`size of the page: ${(total / 1e6).toFixed(2)} MB with gzip -9 of its ${pageFiles.length} files (goal: at most 1.5 MB)`);
  // A phone's first visit downloads all of it: the size is a limit, unlike the timings.
  check("the page's files come to at most 1.5 MB with gzip -9", total <= 1.5e6, `${total} bytes`);
  console.log(`first frame: ${Math.round(first.times.firstFrame)} ms after the navigation began (data file in ${Math.round(first.times.dataLoaded)} ms)`);
} catch (e) {
  check("the browser stage ran to its end", false, String(e && e.stack || e));
} finally {
  await browser.close().catch(() => {});
  open.forEach((res) => res.destroy());
  site.close();
  collector.close();
  fs.rmSync(profile, { recursive: true, force: true });
}

const failed = results.filter((r) => !r.ok).length;
console.log(`${results.length - failed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
