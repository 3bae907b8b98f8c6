// What the browser tests and the browser benchmark share: the site served on 127.0.0.1 by
// scripts/web-serve (with the repository's docs/ beside it, for the replay files, and any extra
// files a run adds), Debian's chromium driven by puppeteer-core (from scripts/setup's npm folder)
// with SwiftShader's WebGL 2, the game's console lines, and PNG files read back.
"use strict";

const { spawn } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const zlib = require("node:zlib");
const { createRequire } = require("node:module");

const root = path.resolve(__dirname, "../..");
const npmDir = process.env.HUELEAF_NPM_DIR || path.join(os.homedir(), ".cache/hueleaf/npm");
const puppeteer = createRequire(path.join(npmDir, "package.json"))("puppeteer-core");

// A folder holding links to the built site's files, docs/ and `extra` files ({name: text}).
function stageSite(site, extra = {}) {
  if (!fs.existsSync(path.join(site, "index.html"))) throw new Error(`${site} has no index.html: run scripts/web`);
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "hueleaf-web-site-"));
  for (const name of fs.readdirSync(site)) {
    if (name !== "bucket" && name !== "docs") fs.symlinkSync(path.resolve(site, name), path.join(folder, name));
  }
  // The bucket is copied so that a run may add drawings to it.
  fs.cpSync(path.join(site, "bucket"), path.join(folder, "bucket"), { recursive: true });
  fs.symlinkSync(path.join(root, "docs"), path.join(folder, "docs"));
  for (const [name, text] of Object.entries(extra)) {
    fs.mkdirSync(path.dirname(path.join(folder, name)), { recursive: true });
    fs.writeFileSync(path.join(folder, name), text);
  }
  return folder;
}

// scripts/web-serve on a free port; resolves to { url, stop }. `isolation` false: without the
// cross-origin isolation headers (the page starts the one-thread build).
function serve(folder, { isolation = true } = {}) {
  return new Promise((resolve, reject) => {
    const args = [path.join(root, "scripts/web-serve"), folder, "--port", "0"];
    if (!isolation) args.push("--no-isolation");
    const server = spawn("python3", args, {
      env: { ...process.env, HUELEAF_SERVE_QUIET: "1" },
      stdio: ["ignore", "pipe", "inherit"],
    });
    let output = "";
    server.stdout.on("data", (chunk) => {
      output += chunk;
      const match = output.match(/Serving (http:\/\/127\.0\.0\.1:\d+\/)/);
      if (match) resolve({ url: match[1], stop: () => server.kill("SIGTERM") });
    });
    server.on("exit", (code) => reject(new Error(`web-serve ended (${code}): ${output}`)));
  });
}

async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "hueleaf-chromium-"));
  const browser = await puppeteer.launch({
    executablePath: process.env.HUELEAF_CHROMIUM || "/usr/bin/chromium",
    headless: true,
    userDataDir: profile,
    args: [
      "--use-angle=swiftshader",
      "--enable-unsafe-swiftshader",
      "--no-sandbox",
      "--disable-dev-shm-usage",
      "--autoplay-policy=no-user-gesture-required",
    ],
    defaultViewport: { width: 720, height: 1280, deviceScaleFactor: 1 },
  });
  return {
    browser,
    close: async () => {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// A page whose console lines are kept (`lines`) and can be waited for.
async function openPage(context) {
  const page = await context.newPage();
  const lines = [];
  const waiters = [];
  page.on("console", (message) => {
    const text = message.text();
    lines.push(text);
    if (process.env.HUELEAF_WEB_VERBOSE === "1") console.log("  | " + text);
    for (const waiter of waiters.slice()) {
      if (waiter.test(text)) {
        waiters.splice(waiters.indexOf(waiter), 1);
        waiter.resolve(text);
      }
    }
  });
  page.on("pageerror", (error) => lines.push("pageerror: " + error.message));
  // Resolves with the first console line (from now on, or already seen when `seen`) that
  // matches `pattern`; rejects after `seconds`.
  function waitForLine(pattern, seconds, seen = true) {
    const test = (text) => (typeof pattern === "string" ? text.includes(pattern) : pattern.test(text));
    if (seen) {
      const found = lines.find(test);
      if (found) return Promise.resolve(found);
    }
    return new Promise((resolve, reject) => {
      const waiter = { test, resolve };
      waiters.push(waiter);
      setTimeout(() => {
        const index = waiters.indexOf(waiter);
        if (index < 0) return;
        waiters.splice(index, 1);
        const tail = lines.slice(-15).join("\n    ");
        reject(new Error(`no console line matching ${pattern} within ${seconds} s; last lines:\n    ${tail}`));
      }, seconds * 1000);
    });
  }
  return { page, lines, waitForLine };
}

// RGBA pixels of a PNG (8-bit RGB or RGBA, not interlaced, as the game writes them).
function decodePng(bytes) {
  const buffer = Buffer.from(bytes);
  if (buffer.readUInt32BE(0) !== 0x89504e47) throw new Error("not a PNG");
  let offset = 8;
  let width = 0, height = 0, channels = 0;
  const data = [];
  while (offset < buffer.length) {
    const length = buffer.readUInt32BE(offset);
    const type = buffer.toString("latin1", offset + 4, offset + 8);
    const body = buffer.subarray(offset + 8, offset + 8 + length);
    if (type === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      const depth = body[8], colour = body[9], interlace = body[12];
      if (depth !== 8 || (colour !== 2 && colour !== 6) || interlace !== 0) throw new Error("unsupported PNG form");
      channels = colour === 6 ? 4 : 3;
    } else if (type === "IDAT") {
      data.push(body);
    } else if (type === "IEND") {
      break;
    }
    offset += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const pixels = Buffer.alloc(width * height * 4);
  let previous = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? line[i - channels] : 0;
      const b = previous[i];
      const c = i >= channels ? previous[i - channels] : 0;
      let add = 0;
      if (filter === 1) add = a;
      else if (filter === 2) add = b;
      else if (filter === 3) add = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        add = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[i] = (line[i] + add) & 255;
    }
    for (let x = 0; x < width; ++x) {
      for (let k = 0; k < 3; ++k) pixels[(y * width + x) * 4 + k] = line[x * channels + k];
      pixels[(y * width + x) * 4 + 3] = channels === 4 ? line[x * channels + 3] : 255;
    }
    previous = line;
  }
  return { width, height, pixels };
}

// How far two images are apart: the mean difference of a channel (0 to 255) and the share of
// pixels with a channel more than `threshold` apart.
function compareImages(a, b, threshold = 48) {
  if (a.width !== b.width || a.height !== b.height)
    return { sameSize: false, meanDifference: 255, differingShare: 1 };
  let sum = 0, differing = 0;
  for (let i = 0; i < a.pixels.length; i += 4) {
    let worst = 0;
    for (let k = 0; k < 3; ++k) {
      const d = Math.abs(a.pixels[i + k] - b.pixels[i + k]);
      sum += d;
      worst = Math.max(worst, d);
    }
    if (worst > threshold) ++differing;
  }
  const count = a.pixels.length / 4;
  return { sameSize: true, meanDifference: sum / (count * 3), differingShare: differing / count };
}

// The file at `file` of the game's own file system, as bytes.
async function readGameFile(page, file) {
  const bytes = await page.evaluate((name) => Array.from(window.Module.FS.readFile(name)), file);
  return Uint8Array.from(bytes);
}

module.exports = { root, stageSite, serve, launch, openPage, decodePng, compareImages, readGameFile };
