// The browser build in a real browser (Debian's chromium, WebGL 2 from SwiftShader), at a
// 720x1280 viewport like the desktop's default window:
//   - the README's finished replay of the leaf, given as URL parameters, ends the level
//     (Level_End in the console's analytics lines);
//   - a reload opens the leaf on its finished page: the progress was kept in IndexedDB;
//   - the menu after the README's menu replay matches the desktop's docs/menu.png;
//   - URL parameters that cannot be used are logged and left out, and the game still starts;
//   - a WebGL context lost and given back (WEBGL_lose_context) leaves the frames as they were;
//   - served without the cross-origin isolation headers, the page starts the one-thread build,
//     which plays the finished replay to Level_End with the same frames as the threaded build.
//
//     node tests/web/browser_test.cjs [build-web/site]
//
// Prints one line per case and exits 1 if any failed.
"use strict";

const fs = require("node:fs");
const path = require("node:path");
const h = require("./harness.cjs");

const site = path.resolve(process.argv[2] || path.join(h.root, "build-web/site"));
const fixed = "fixed-dt=0.05&seed=7";
const results = [];

async function check(name, body) {
  const started = Date.now();
  try {
    await body();
    results.push(true);
    console.log(`PASS ${name} (${((Date.now() - started) / 1000).toFixed(1)} s)`);
  } catch (error) {
    results.push(false);
    console.log(`FAIL ${name}: ${error.message}`);
  }
}

function noPageErrors(lines) {
  const errors = lines.filter((line) => line.startsWith("pageerror:") || /Aborted|RuntimeError/.test(line));
  if (errors.length) throw new Error("the page failed: " + errors.join("; "));
}

// Plays the README's finished replay of the leaf to Level_End in a fresh profile, reading the
// frame at `shotAt` s back; resolves to the console lines and that frame.
async function finishedReplay(browser, url, shotAt) {
  const fresh = await browser.createBrowserContext();
  try {
    const { page, lines, waitForLine } = await h.openPage(fresh);
    await page.goto(`${url}?picture=leaf&replay=docs/finished_replay.txt&${fixed}&ad-fill-rate=0&screenshot=${shotAt}`);
    await waitForLine("Hueleaf 0", 30);
    const end = await waitForLine(/^analytics .*"event":"Level_End"/, 120);
    const event = JSON.parse(end.substring("analytics ".length));
    const number = event.parameters.find((p) => p.name === "Number");
    if (!number || number.value !== "local_leaf") throw new Error("Level_End names " + JSON.stringify(number));
    await waitForLine(`Screenshot: /screenshots/${shotAt}.png`, 60);
    const frame = h.decodePng(await h.readGameFile(page, `/screenshots/${shotAt}.png`));
    noPageErrors(lines);
    return { lines, frame };
  } finally {
    await fresh.close();
  }
}

async function main() {
  const folder = h.stageSite(site);
  const server = await h.serve(folder);
  const plainServer = await h.serve(folder, { isolation: false });
  const { browser, close } = await h.launch();
  try {
    // One profile for the first two cases: the second reads what the first kept.
    const context = browser.defaultBrowserContext();
    await check("the finished replay ends the level", async () => {
      const { page, lines, waitForLine } = await h.openPage(context);
      await page.goto(`${server.url}?picture=leaf&replay=docs/finished_replay.txt&${fixed}&ad-fill-rate=0`);
      await waitForLine("Hueleaf 0", 30);
      const end = await waitForLine(/^analytics .*"event":"Level_End"/, 90);
      const event = JSON.parse(end.substring("analytics ".length));
      const number = event.parameters.find((p) => p.name === "Number");
      if (!number || number.value !== "local_leaf") throw new Error("Level_End names " + JSON.stringify(number));
      // The save after the finish, and the sync to IndexedDB a moment after it.
      await new Promise((resolve) => setTimeout(resolve, 2500));
      noPageErrors(lines);
      await page.close();
    });
    await check("a reload opens the leaf finished", async () => {
      const { page, lines, waitForLine } = await h.openPage(context);
      await page.goto(`${server.url}?picture=leaf&${fixed}&ad-fill-rate=0`);
      await waitForLine("picture local_leaf is finished; its finished page shows", 60);
      noPageErrors(lines);
      await page.close();
    });
    await check("the menu matches the desktop's screenshot", async () => {
      const fresh = await browser.createBrowserContext();
      const { page, lines, waitForLine } = await h.openPage(fresh);
      await page.goto(`${server.url}?replay=docs/menu_replay.txt&${fixed}&ad-fill-rate=1&screenshot=2.5`);
      await waitForLine("Screenshot: /screenshots/2.5.png", 60);
      const shot = h.decodePng(await h.readGameFile(page, "/screenshots/2.5.png"));
      const desktop = h.decodePng(fs.readFileSync(path.join(h.root, "docs/menu.png")));
      const difference = h.compareImages(shot, desktop);
      console.log(`  menu: mean channel difference ${difference.meanDifference.toFixed(2)}, ` +
                  `${(difference.differingShare * 100).toFixed(2)} % of pixels apart`);
      if (process.env.HUELEAF_WEB_KEEP_SHOT) fs.writeFileSync(process.env.HUELEAF_WEB_KEEP_SHOT, await h.readGameFile(page, "/screenshots/2.5.png"));
      if (!difference.sameSize) throw new Error(`the frame is ${shot.width}x${shot.height}, the desktop's ${desktop.width}x${desktop.height}`);
      if (difference.meanDifference > 2.0 || difference.differingShare > 0.01)
        throw new Error("the frame differs from docs/menu.png beyond the tolerance (mean 2, 1 % of pixels)");
      noPageErrors(lines);
      await fresh.close();
    });
    await check("unusable URL parameters are logged and left out", async () => {
      const fresh = await browser.createBrowserContext();
      const { page, lines, waitForLine } = await h.openPage(fresh);
      await page.goto(`${server.url}?fixed-dt=fast&picture=../secret&replay=docs/none.txt&seed=-3`);
      await waitForLine("URL parameter fixed-dt=fast is not a number", 20);
      await waitForLine("URL parameter picture=../secret is not a catalog id", 20);
      await waitForLine(/URL parameter replay=docs\/none.txt: the replay could not be fetched/, 20);
      await waitForLine(/URL parameters: .*; starting without them/, 30);
      await waitForLine("Menu: the grid's first screen is filled", 30);
      noPageErrors(lines);
      await fresh.close();
    });
    await check("a lost WebGL context leaves the frames as they were", async () => {
      // The same menu replay twice, the second losing the context early and getting it back: the
      // frame read back at 6 s is the same in both.
      const frameAt6 = async (lose) => {
        const fresh = await browser.createBrowserContext();
        const { page, lines, waitForLine } = await h.openPage(fresh);
        await page.goto(`${server.url}?replay=docs/menu_replay.txt&${fixed}&ad-fill-rate=1&screenshot=6`);
        if (lose) {
          await waitForLine("Menu: the grid's first screen is filled", 60);
          await page.evaluate(() => {
            const gl = document.getElementById("canvas").getContext("webgl2");
            const ext = gl && gl.getExtension("WEBGL_lose_context");
            if (!ext) throw new Error("no WEBGL_lose_context");
            window.hueleafLoseContext = ext;
            ext.loseContext();
          });
          await waitForLine(/Renderer: the GL context was lost/, 20);
          await page.evaluate(() => window.hueleafLoseContext.restoreContext());
          await waitForLine(/Renderer: a new GL context/, 20);
        }
        await waitForLine("Screenshot: /screenshots/6.png", 60);
        if (lose) {
          const restored = lines.findIndex((line) => /Renderer: a new GL context/.test(line));
          const shot = lines.findIndex((line) => line.includes("Screenshot: /screenshots/6.png"));
          if (restored < 0 || restored > shot) throw new Error("the context came back only after the frame was read");
        }
        const png = h.decodePng(await h.readGameFile(page, "/screenshots/6.png"));
        noPageErrors(lines);
        await fresh.close();
        return png;
      };
      const kept = await frameAt6(false);
      const regained = await frameAt6(true);
      const difference = h.compareImages(regained, kept);
      console.log(`  after the loss: mean channel difference ${difference.meanDifference.toFixed(2)}, ` +
                  `${(difference.differingShare * 100).toFixed(2)} % of pixels apart`);
      if (!difference.sameSize || difference.differingShare > 0)
        throw new Error("the frame after the context came back differs from the one never lost");
    });
    await check("without isolation headers the one-thread build finishes the leaf", async () => {
      // A frame while the parts are being coloured, and the same frame of the threaded build.
      const shotAt = 9;
      const single = await finishedReplay(browser, plainServer.url, shotAt);
      for (const expected of ["hueleaf: starting the one-thread build (hueleaf-single.js)",
                              "in the browser, the one-thread build"]) {
        if (!single.lines.some((line) => line.includes(expected))) throw new Error(`no console line "${expected}"`);
      }
      console.log("  " + single.lines.find((line) => line.startsWith("hueleaf: starting")));
      const threaded = await finishedReplay(browser, server.url, shotAt);
      if (!threaded.lines.some((line) => line.includes("in the browser, the threaded build")))
        throw new Error("the isolated page did not start the threaded build");
      const difference = h.compareImages(single.frame, threaded.frame, 0);
      console.log(`  one thread against threads at ${shotAt} s: ${(difference.differingShare * 100).toFixed(2)} % of pixels apart`);
      if (!difference.sameSize || difference.differingShare > 0)
        throw new Error("the one-thread build's frame differs from the threaded build's");
    });
  } finally {
    await close();
    server.stop();
    plainServer.stop();
    fs.rmSync(folder, { recursive: true, force: true });
  }
  const failed = results.filter((ok) => !ok).length;
  console.log(`${results.length - failed} of ${results.length} browser cases passed`);
  process.exit(failed ? 1 : 0);
}

main().catch((error) => {
  console.log("FAIL the browser tests could not run: " + (error.stack || error.message));
  process.exit(1);
});
