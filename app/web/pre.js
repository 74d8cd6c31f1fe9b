// Runs inside the game's module before it starts (emcc --pre-js): the data folder kept in the
// browser's IndexedDB, and the log routed to the console by level.
//
// The data folder (/data) is loaded from IndexedDB before main() runs (the read starts as soon as
// the module's script has run, alongside the downloads of the wasm and the data), and written back soon
// after every change: each write, truncation, rename or delete under it schedules one sync at the end of the
// current task (so a save's many writes make one sync), and a change during a sync schedules
// another. A browser that refuses storage (private modes) leaves a plain in-memory folder: the
// game plays on with a warning, and nothing it saves outlives the page. A store that fails later
// (a quota, the site's data cleared, a sync that never answers) is warned about once; the next
// save stores the whole folder again.

Module["preInit"] = [].concat(Module["preInit"] || []);
Module["preInit"].push(function () {
  var dir = "/data";
  var storage = { ok: false, dirty: false, syncing: false, timer: 0, waiters: [], failing: false, changes: 0 };
  Module["ironroadStorage"] = storage;
  // A sync that has not answered by then is taken as failed: a transaction the browser aborts
  // (storage cleared, quota) calls nothing back.
  var syncAnswerMs = 10000;

  // Storage refused from the start (private modes): said once, and nothing is stored.
  var refuse = function (what) {
    console.warn("[warning] storage: " + what + "; the game plays on, but what it saves is lost when the page closes");
  };
  // A store that failed or was lost on the way: said once per failing spell; what the game saves
  // stays in memory and the next save stores all of it again (recreating the database).
  var fail = function (what) {
    if (!storage.failing)
      console.warn("[warning] storage: " + what + "; what the game saves is kept in memory and stored by the next save");
    storage.failing = true;
    storage.dirty = true;
  };
  // IDBFS keeps its connection; a lost one must not be used again, so the next sync opens anew.
  var forget = function () {
    for (var name in IDBFS.dbs) {
      try { IDBFS.dbs[name].close(); } catch (e) {}
      delete IDBFS.dbs[name];
    }
  };
  var settle = function () {
    if (storage.syncing || storage.timer || (storage.dirty && !storage.failing)) return;
    var waiters = storage.waiters;
    storage.waiters = [];
    var stored = storage.ok && !storage.dirty;
    waiters.forEach(function (resolve) { resolve(stored); });
  };
  var flush = function () {
    storage.timer = 0;
    if (!storage.ok || storage.syncing || !storage.dirty) return settle();
    storage.dirty = false;
    storage.syncing = true;
    var answered = false;
    var end = function (err) {
      if (answered) return;
      answered = true;
      clearTimeout(guard);
      storage.syncing = false;
      if (err) {
        forget();
        fail("the browser did not store the data folder (" + err + ")");
      } else if (storage.failing) {
        storage.failing = false;
        console.log("storage: the data folder is stored again");
      }
      if (storage.dirty && !err) schedule();
      settle();
    };
    var guard = setTimeout(function () { end("no answer from IndexedDB in " + syncAnswerMs / 1000 + " s"); }, syncAnswerMs);
    try {
      IDBFS.syncfs(FS.lookupPath(dir).node.mount, false, end);
    } catch (e) {
      end(e);
    }
  };
  var schedule = function () {
    storage.changes++;  // read by tests: a save has reached the folder
    storage.dirty = true;
    if (storage.ok && !storage.syncing && !storage.timer) storage.timer = setTimeout(flush, 0);
  };
  var watch = function (path) {
    if (typeof path == "string" && (path == dir || path.indexOf(dir + "/") == 0)) schedule();
  };
  // Resolves (true when stored) once every change so far is in IndexedDB, or the try failed:
  // for tests and unload. A failed store is tried again.
  storage.idle = function () {
    return new Promise(function (resolve) {
      storage.waiters.push(resolve);
      if (storage.timer) clearTimeout(storage.timer);
      if (storage.timer || (storage.dirty && !storage.syncing)) flush();
      else settle();
    });
  };
  // A transaction that fails while IDBFS reads the stored set calls back with no error and no
  // set: a failed sync here, not an exception thrown out of the browser's event.
  var reconcile = IDBFS.reconcile;
  IDBFS.reconcile = function (src, dst, callback) {
    if (!src || !dst) return callback(new Error("IndexedDB did not list the stored files"));
    return reconcile.apply(this, arguments);
  };
  // The browser closes the connection when the site's data is cleared, and asks it to close
  // when another page deletes the database: the store is lost until the next save.
  var getDB = IDBFS.getDB;
  IDBFS.getDB = function (name, callback) {
    return getDB(name, function (err, db) {
      if (db && !db.ironroadWatched) {
        db.ironroadWatched = true;
        var lost = function () {
          if (IDBFS.dbs[name] === db) delete IDBFS.dbs[name];
          fail("the browser's stored data was cleared or closed");
          settle();
        };
        db.addEventListener("close", lost);
        db.addEventListener("versionchange", function () { db.close(); lost(); });
      }
      callback(err, db);
    });
  };

  FS.mkdir(dir);
  try {
    FS.mount(IDBFS, {}, dir);
  } catch (e) {
    refuse("the data folder cannot be mounted (" + e + ")");
    return;
  }
  addRunDependency("ironroad-data");
  var started = false;
  var begin = function (err) {
    if (started) return;
    started = true;
    if (err) {
      refuse("the browser refuses to store data (" + err + ")");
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
