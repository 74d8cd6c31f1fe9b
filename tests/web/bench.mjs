// The browser half of scripts/web-bench: serves PAGE_FOLDER on 127.0.0.1, opens the page in
// Debian's chromium (headless) with the seeded headless bot run, and prints the page's console
// lines that carry figures: the frame loop's "bench:" line and the whole run's time in frames.
//
//   node tests/web/bench.mjs PAGE_FOLDER FRAMES
//
// Exits 1 when the run does not end with its figures within the time-out.

import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";

const pageDir = path.resolve(process.argv[2] || "build/web");
const frames = Number(process.argv[3] || 3000);
const chromium = process.env.IRONROAD_CHROMIUM || "/usr/bin/chromium";
const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm", ".data": "application/octet-stream",
  ".webmanifest": "application/manifest+json", ".png": "image/png" };

const server = http.createServer((req, res) => {
  const rel = new URL(req.url, "http://127.0.0.1").pathname;
  const file = path.join(pageDir, rel === "/" ? "index.html" : path.normalize(rel));
  if (!file.startsWith(pageDir) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) return void res.writeHead(404).end();
  res.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream", "Cache-Control": "no-store" });
  fs.createReadStream(file).pipe(res);
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));

const profile = fs.mkdtempSync(path.join(os.tmpdir(), "ironroad-bench-"));
const args = ["--no-first-run", "--no-default-browser-check", "--disable-background-networking", "--disable-component-update",
  "--disable-sync", "--disable-extensions", "--disable-renderer-backgrounding", "--disable-background-timer-throttling",
  "--disable-dev-shm-usage", "--enable-unsafe-swiftshader", "--use-angle=swiftshader"];
if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");  // chromium's sandbox refuses root
const browser = await puppeteer.launch({ executablePath: chromium, headless: true, userDataDir: profile, args, protocolTimeout: 600000 });
let status = 1;
try {
  const page = await browser.newPage();
  const figures = [];
  page.on("console", (m) => {
    const text = m.text();
    if (text.startsWith("bench")) figures.push(text);
  });
  const query = `headless=1&bench=1&frames=${frames}&dt=0.02&seed=1&autoplay=1`;
  await page.goto(`http://127.0.0.1:${server.address().port}/index.html?${query}`);
  await page.waitForFunction(() => window.ironroadTimes && window.ironroadTimes.ended !== null, { timeout: 600000, polling: 200 });
  const code = await page.evaluate(() => window.ironroadTimes.exitCode);
  for (const line of figures) console.log(line);
  if (code !== 0) console.log(`the run ended with code ${code}`);
  status = code === 0 && figures.some((l) => l.startsWith("bench: ")) && figures.some((l) => l.startsWith("bench whole run: ")) ? 0 : 1;
} finally {
  await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
process.exit(status);
