// The browser build's figures, in headless chromium (SwiftShader's WebGL 2) at 720x1280, beside
// their targets:
//   first frame   from navigation to the game's first frame, cold cache (a fresh profile each
//                 run), median of 3; target 3 s
//   transfer      bytes over the wire (gzip, as scripts/web-serve sends them) for that start,
//                 the catalog's files included; target 8 MB
//   tap           the engine's own milliseconds (the frame less its drawing) of a frame with a
//                 tap, on a 10,000-part picture (the desktop benchmark's 100 x 100 grid), median
//                 of 20 taps, beside a frame with none; target 2 ms
//   idle          CPU of every chromium process while the 10,000-part picture stands open with
//                 nothing moving (as the desktop's idle benchmark), as a share of one core over
//                 10 s; target 5 %; beside it the menu's, whose decorations keep moving
//
//     node bench/web/web_bench.cjs [build-web/site]
"use strict";

const fs = require("node:fs");
const path = require("node:path");
const h = require("../../tests/web/harness.cjs");

const site = path.resolve(process.argv[2] || path.join(h.root, "build-web/site"));

// The desktop coloring benchmark's drawing: 10,000 squares, 100 colours spread over the grid.
function gridDrawing() {
  let svg = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 2048 2048">';
  for (let i = 0; i < 10000; ++i) {
    const colour = (i * 37) % 100;
    const hex = (v) => v.toString(16).padStart(2, "0");
    const fill = "#" + hex(20 + colour * 2) + hex(200 - colour) + hex(60 + colour);
    svg += `<rect x="${(i % 100) * 20 + 24}" y="${Math.floor(i / 100) * 20 + 24}" width="18" height="18" fill="${fill}"/>`;
  }
  return svg + "</svg>";
}

// Taps over the picture from 4 s on (the palette has slid in), one every 0.3 s.
const tapTimes = [];
function tapReplay() {
  let text = "# Taps over a 10,000-part picture, for the browser benchmark.\n";
  for (let i = 0; i < 20; ++i) {
    const t = 4 + i * 0.3;
    const x = 120 + (i % 5) * 120, y = 500 + Math.floor(i / 5) * 90;
    tapTimes.push(t);
    text += `${t.toFixed(2)} press ${x} ${y}\n${(t + 0.05).toFixed(2)} release ${x} ${y}\n`;
  }
  return text;
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted.length ? sorted[Math.floor(sorted.length / 2)] : NaN;
}

// CPU seconds used so far by `pid` and every process below it.
function treeCpuSeconds(pid) {
  const ticks = 100;
  const stats = new Map();
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const text = fs.readFileSync(`/proc/${entry}/stat`, "utf8");
      const fields = text.substring(text.lastIndexOf(")") + 2).split(" ");
      stats.set(Number(entry), { parent: Number(fields[1]), cpu: Number(fields[11]) + Number(fields[12]) });
    } catch {
      // gone meanwhile
    }
  }
  let total = 0;
  const inTree = (p) => {
    for (let q = p; q > 1; q = stats.get(q)?.parent ?? 0) if (q === pid) return true;
    return false;
  };
  for (const [p, stat] of stats) if (inTree(p)) total += stat.cpu;
  return total / ticks;
}

async function coldStart(url) {
  const { browser, close } = await h.launch();
  try {
    const { page, waitForLine } = await h.openPage(browser.defaultBrowserContext());
    const client = await page.createCDPSession();
    await client.send("Network.enable");
    await client.send("Network.clearBrowserCache");
    let bytes = 0;
    client.on("Network.loadingFinished", (event) => (bytes += event.encodedDataLength));
    await page.goto(url);
    await page.waitForFunction(() => window.Module && window.Module.hueleafFirstFrameMs, { timeout: 60000 });
    const firstFrame = await page.evaluate(() => window.Module.hueleafFirstFrameMs);
    // The catalog's white images and drawings arrive over the next moments.
    await waitForLine("Menu: the grid's first screen is filled", 30);
    const gridFilled = await page.evaluate(() => performance.now());
    await new Promise((resolve) => setTimeout(resolve, 4000));
    return { firstFrame, gridFilled, bytes };
  } finally {
    await close();
  }
}

async function taps(url) {
  const { browser, close } = await h.launch();
  try {
    const { page, waitForLine } = await h.openPage(browser.defaultBrowserContext());
    await page.goto(url);
    await waitForLine("Level_Start", 120);
    const last = tapTimes[tapTimes.length - 1] + 0.5;
    await page.waitForFunction((t) => window.Module.hueleafFrames.some((f) => f[0] >= t), { timeout: 120000 }, last);
    const frames = await page.evaluate(() => window.Module.hueleafFrames);
    const engineMs = (f) => f[1] - f[2];
    const tapFrames = [], quiet = [];
    for (const f of frames) {
      if (f[0] < 3.5 || f[0] > last) continue;
      const tap = tapTimes.some((t) => (f[0] >= t - 1e-4 && f[0] < t + 0.05 - 1e-4) ||
                                         (f[0] >= t + 0.05 - 1e-4 && f[0] < t + 0.1 - 1e-4));
      (tap ? tapFrames : quiet).push(engineMs(f));
    }
    return { tap: median(tapFrames), quiet: median(quiet), count: tapFrames.length };
  } finally {
    await close();
  }
}

// CPU of every chromium process over 10 s, once `ready` was logged and `settle` seconds passed.
async function idle(url, ready, settle) {
  const { browser, close } = await h.launch();
  try {
    const { page, waitForLine } = await h.openPage(browser.defaultBrowserContext());
    await page.goto(url);
    await waitForLine(ready, 120);
    await new Promise((resolve) => setTimeout(resolve, settle * 1000));
    const pid = browser.process().pid;
    const before = treeCpuSeconds(pid);
    const seconds = 10;
    await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
    return ((treeCpuSeconds(pid) - before) / seconds) * 100;
  } finally {
    await close();
  }
}

async function main() {
  const folder = h.stageSite(site, {
    "bucket/colorings/svg/grid10k.svg": gridDrawing(),
    "bench/taps.txt": tapReplay(),
  });
  const server = await h.serve(folder);
  try {
    const starts = [];
    for (let i = 0; i < 3; ++i) starts.push(await coldStart(server.url));
    const firstFrame = median(starts.map((s) => s.firstFrame)) / 1000;
    const transfer = median(starts.map((s) => s.bytes)) / (1024 * 1024);
    const tap = await taps(`${server.url}?picture=grid10k&replay=bench/taps.txt&fixed-dt=0.05&seed=7&ad-fill-rate=0&frame-times=1`);
    // As the desktop's idle benchmark: the 10,000-part picture open, nothing animating.
    const idleShare = await idle(`${server.url}?picture=grid10k&ad-fill-rate=0`, "Level_Start", 12);
    // The menu, whose decorations move on: every frame drawn, here by SwiftShader on the CPU.
    const menuShare = await idle(`${server.url}?replay=docs/menu_replay.txt`, "Menu: the grid's first screen is filled", 4);
    const line = (name, value, unit, target, ok, note = "") =>
      console.log(`${name.padEnd(12)} ${value.padStart(8)} ${unit.padEnd(3)} target ${target.padEnd(8)} ${ok ? "met" : "MISSED"}${note}`);
    const gridFilled = median(starts.map((s) => s.gridFilled)) / 1000;
    line("first frame", firstFrame.toFixed(2), "s", "<= 3 s", firstFrame <= 3,
         `  (the menu's grid filled at ${gridFilled.toFixed(2)} s)`);
    line("transfer", transfer.toFixed(2), "MB", "<= 8 MB", transfer <= 8);
    line("tap", tap.tap.toFixed(2), "ms", "<= 2 ms", tap.tap <= 2,
         `  (${tap.count} tap frames; a frame with no tap: ${tap.quiet.toFixed(2)} ms)`);
    line("idle", idleShare.toFixed(1), "%", "<= 5 %", idleShare <= 5,
         `  (the menu, its decorations moving: ${menuShare.toFixed(1)} %)`);
  } finally {
    server.stop();
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error("web bench: " + (error.stack || error.message));
  process.exit(1);
});
