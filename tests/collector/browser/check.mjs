// The collector in Debian's chromium (headless): a page of another origin sends the game's
// requests with fetch and reads their answers (the browser build's case), and the dashboard
// draws its charts and refreshes its counters with no console error.
//
//   node tests/collector/browser/check.mjs PATH/TO/ironroad-collector
import { spawn } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";

const binary = process.argv[2];
const chromium = process.env.CHROMIUM || "/usr/bin/chromium";
const failures = [];
const check = (ok, what) => { console.log(`${ok ? "ok  " : "FAIL"} ${what}`); if (!ok) failures.push(what); };

// --- the collector, on a free port with a fresh data folder ----------------------------------
const data = fs.mkdtempSync(path.join(os.tmpdir(), "ironroad-collector-browser-"));
const collector = spawn(binary, ["--port", "0", "--data", data], { stdio: ["ignore", "pipe", "inherit"] });
const base = await new Promise((resolve, reject) => {
  let out = "";
  collector.stdout.on("data", (chunk) => {
    out += chunk;
    const m = out.match(/listening on (http:\/\/127\.0\.0\.1:\d+\/)/);
    if (m) resolve(m[1]);
  });
  collector.on("exit", (code) => reject(new Error(`collector exited with ${code}`)));
  setTimeout(() => reject(new Error("collector did not start")), 10000);
});

// --- a page of another origin ----------------------------------------------------------------
const site = http.createServer((req, res) => {
  res.writeHead(200, { "Content-Type": "text/html" }).end("<!doctype html><title>another origin</title><p>game");
});
await new Promise((r) => site.listen(0, "127.0.0.1", r));
const siteUrl = `http://127.0.0.1:${site.address().port}/`;

const profile = fs.mkdtempSync(path.join(os.tmpdir(), "ironroad-collector-chromium-"));
const args = ["--no-first-run", "--no-default-browser-check", "--disable-background-networking", "--disable-component-update",
  "--disable-sync", "--disable-extensions", "--disable-dev-shm-usage"];
if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");  // chromium's sandbox refuses root
const browser = await puppeteer.launch({ executablePath: chromium, headless: true, userDataDir: profile, args });
const consoleErrors = [];
async function open(url, watchConsole = true) {
  const page = await browser.newPage();
  page.on("console", (m) => { if (watchConsole && m.type() === "error") consoleErrors.push(`${url}: ${m.text()}`); });
  page.on("pageerror", (e) => consoleErrors.push(`${url}: page error: ${e.message}`));
  await page.goto(url, { waitUntil: "load" });
  return page;
}

try {
  // The game's page logs the 400 it asks for as a failed resource; only the dashboard's console counts.
  const game = await open(siteUrl, false);
  const now = Math.floor(Date.now() / 1000);
  const answers = await game.evaluate(async (root, now) => {
    const out = [];
    for (const p of [`event/ironroad/browserdevice1/${now}/0/0`, `event/ironroad/browserdevice2/${now}/12/3`, `event/ironroad/bad'device/${now}/0/0`]) {
      try {
        const r = await fetch(root + p);
        out.push({ status: r.status, ok: r.ok });
      } catch (e) {
        out.push({ error: String(e) });
      }
    }
    return out;
  }, `${base}tessavo/`, now);
  check(answers[0].status === 204 && answers[1].status === 204, `cross-origin session requests answered 204 (${JSON.stringify(answers.slice(0, 2))})`);
  check(answers[2].status === 400, `a bad request's 400 is readable across origins (${JSON.stringify(answers[2])})`);
  await game.close();

  // The writer stores within a moment; the summary then holds both sessions.
  let summary = {};
  for (let i = 0; i < 50 && summary.sessions !== 2; i++) {
    summary = await (await fetch(`${base}api/summary`)).json();
    await new Promise((r) => setTimeout(r, 100));
  }
  check(summary.sessions === 2 && summary.devices === 2 && summary.refused === 1, `summary: ${summary.sessions} sessions, ${summary.devices} devices, ${summary.refused} refused`);

  const dash = await open(`${base}dashboard`);
  await dash.waitForFunction(() => document.body.dataset.refreshed === "1", { timeout: 10000 });
  const drawn = await dash.evaluate(() => ({
    charts: [...document.querySelectorAll("figure.chart")].map((f) => ({ id: f.id, bars: f.querySelectorAll("rect.bar").length,
      width: f.querySelector("svg").getBoundingClientRect().width })),
    sessions: document.querySelector('[data-key="sessions"]').textContent,
    last: document.querySelector('[data-key="last_event"]').textContent,
  }));
  const ids = drawn.charts.map((c) => c.id);
  for (const id of ["sessions-per-day", "devices-per-day", "retention", "sessions-per-device", "lengths", "apps"])
    check(ids.includes(id), `dashboard chart ${id}`);
  check(drawn.charts.every((c) => c.bars > 0 && c.width > 100), `every chart drawn with bars (${drawn.charts.map((c) => `${c.id}:${c.bars}`).join(" ")})`);
  check(drawn.sessions === "2", `the sessions counter shows ${drawn.sessions}`);
  check(/UTC$/.test(drawn.last), `the last event's time shows ${drawn.last}`);
  await dash.close();
  check(consoleErrors.length === 0, `no console error${consoleErrors.length ? ": " + consoleErrors.join(" | ") : ""}`);
} catch (e) {
  check(false, `check ran to its end: ${e.stack || e}`);
} finally {
  await browser.close();
  site.close();
  collector.kill("SIGTERM");
  await new Promise((r) => collector.on("exit", r));
  fs.rmSync(profile, { recursive: true, force: true });
  fs.rmSync(data, { recursive: true, force: true });
}
if (failures.length) {
  console.log(`${failures.length} collector browser check(s) failed`);
  process.exit(1);
}
console.log("collector browser checks passed");
