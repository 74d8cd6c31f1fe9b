// Runs inside the game's module before it starts (emcc --pre-js): the data folder kept in the
// browser's IndexedDB, and the log routed to the console by level.
//
// The data folder (/data) is loaded from IndexedDB before main() runs, and written back soon
// after every change: each write, truncation, rename or delete under it schedules one sync at the end of the
// current task (so a save's many writes make one sync), and a change during a sync schedules
// another. A browser that refuses storage (private modes) leaves a plain in-memory folder: the
// game plays on with a warning, and nothing it saves outlives the page.

Module["preRun"] = [].concat(Module["preRun"] || []);
Module["preRun"].push(function () {
  var dir = "/data";
  var storage = { ok: false, dirty: false, syncing: false, timer: 0, waiters: [], warned: false };
  Module["ironroadStorage"] = storage;

  var warn = function (what) {
    if (storage.warned) return;
    storage.warned = true;
    console.warn("[warning] storage: " + what + "; the game plays on, but what it saves is lost when the page closes");
  };
  var settle = function () {
    if (storage.dirty || storage.syncing || storage.timer) return;
    var waiters = storage.waiters;
    storage.waiters = [];
    waiters.forEach(function (resolve) { resolve(storage.ok); });
  };
  var flush = function () {
    storage.timer = 0;
    if (!storage.ok || storage.syncing || !storage.dirty) return settle();
    storage.dirty = false;
    storage.syncing = true;
    FS.syncfs(false, function (err) {
      storage.syncing = false;
      if (err) {
        storage.ok = false;
        warn("the browser stopped storing data (" + err + ")");
      }
      if (storage.dirty) schedule();
      settle();
    });
  };
  var schedule = function () {
    storage.dirty = true;
    if (storage.ok && !storage.syncing && !storage.timer) storage.timer = setTimeout(flush, 0);
  };
  var watch = function (path) {
    if (typeof path == "string" && (path == dir || path.indexOf(dir + "/") == 0)) schedule();
  };
  // Resolves (true when stored) once every change so far is in IndexedDB: for tests and unload.
  storage.idle = function () {
    return new Promise(function (resolve) {
      storage.waiters.push(resolve);
      if (storage.timer) { clearTimeout(storage.timer); flush(); } else settle();
    });
  };

  FS.mkdir(dir);
  try {
    FS.mount(IDBFS, {}, dir);
  } catch (e) {
    warn("the data folder cannot be mounted (" + e + ")");
    return;
  }
  addRunDependency("ironroad-data");
  var started = false;
  var begin = function (err) {
    if (started) return;
    started = true;
    if (err) {
      warn("the browser refuses to store data (" + err + ")");
    } else {
      storage.ok = true;
      // The file system calls that change the folder, wrapped (the runtime looks them up at
      // every call): the path each one touched decides whether a sync is due.
      var wrap = function (name, pathsOf) {
        var call = FS[name];
        FS[name] = function () {
          var result = call.apply(this, arguments);
          pathsOf.apply(null, arguments).forEach(watch);
          return result;
        };
      };
      var nodePath = function (node) {
        try { return typeof node == "string" ? node : FS.getPath(node); } catch (e) { return ""; }
      };
      wrap("write", function (stream) { return [stream && stream.path]; });
      wrap("truncate", function (node) { return [nodePath(node)]; });
      wrap("mkdir", function (path) { return [path]; });
      wrap("unlink", function (path) { return [path]; });
      wrap("rmdir", function (path) { return [path]; });
      wrap("rename", function (from, to) { return [from, to]; });
    }
    removeRunDependency("ironroad-data");
  };
  // A storage request that never answers must not keep the game from starting.
  setTimeout(function () { begin("no answer from IndexedDB in 5 s"); }, 5000);
  var db = null;
  try { db = typeof indexedDB == "undefined" ? null : indexedDB; } catch (e) {}
  if (!db) {
    begin("this browser offers no IndexedDB");
  } else {
    try {
      FS.syncfs(true, begin);
    } catch (e) {
      begin(e);
    }
  }
  var leaving = function () { if (storage.timer) { clearTimeout(storage.timer); flush(); } };
  document.addEventListener("visibilitychange", function () { if (document.hidden) leaving(); });
  window.addEventListener("pagehide", leaving);
});

// The engine writes every log line to stderr as "[level] text"; the console gets it by level.
Module["print"] = Module["print"] || function (line) { console.log(line); };
Module["printErr"] = Module["printErr"] || function (line) {
  if (/^\[error\]/.test(line)) console.error(line);
  else if (/^\[warning\]/.test(line)) console.warn(line);
  else console.log(line);
};
