// Runs inside the game's module before it starts (emcc --pre-js): the data folder /data lives in
// IndexedDB. It is read in before main runs and written back shortly after every change (a write,
// a rename, a removal), when the page is hidden and when it is left, so a closed tab loses at most
// the last fraction of a second.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  const folder = "/data";
  FS.mkdir(folder);
  FS.mount(IDBFS, {}, folder);
  addRunDependency("hueleaf-data");
  FS.syncfs(true, function (error) {
    if (error) console.error("Data: the saved data could not be read from IndexedDB: " + error);
    removeRunDependency("hueleaf-data");
  });

  // A sync waits this long after the first change, to take the writes of one save together.
  const delayMs = 200;
  let timer = 0;
  let syncing = false;
  let changed = false;
  let failureLogged = false;
  function sync() {
    timer = 0;
    if (syncing) return;
    syncing = true;
    changed = false;
    FS.syncfs(false, function (error) {
      syncing = false;
      if (error && !failureLogged) {
        failureLogged = true;
        console.error("Data: saving to IndexedDB failed: " + error);
      }
      if (changed) schedule();
    });
  }
  function schedule() {
    changed = true;
    if (!timer && !syncing) timer = setTimeout(sync, delayMs);
  }
  function inData(path) {
    return typeof path === "string" && (path === folder || path.startsWith(folder + "/"));
  }
  function watch(name, pathOf) {
    const original = FS[name];
    FS[name] = function () {
      const result = original.apply(this, arguments);
      if (inData(pathOf.apply(null, arguments))) schedule();
      return result;
    };
  }
  watch("write", function (stream) { return stream && stream.path; });
  watch("rename", function (from) { return from; });
  watch("unlink", function (path) { return path; });
  watch("rmdir", function (path) { return path; });
  watch("mkdir", function (path) { return path; });
  watch("ftruncate", function (fd) { const s = FS.getStream(fd); return s && s.path; });
  Module.hueleafSyncData = function () {
    if (timer) clearTimeout(timer);
    timer = 0;
    changed = true;
    sync();
  };
  document.addEventListener("visibilitychange", function () {
    if (document.visibilityState === "hidden") Module.hueleafSyncData();
  });
  window.addEventListener("pagehide", function () { Module.hueleafSyncData(); });
});
