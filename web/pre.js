// Runs inside the game's module before it starts: the save folder on the
// browser's storage, and the copy back to it after every flush.

Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  // The save folder lives in memory while the page runs; IndexedDB holds
  // the lasting copy, read back here before the game opens its store.
  FS.mkdir('/save');
  Module.skyhoopMount = FS.mount(IDBFS, {}, '/save').mount;
  addRunDependency('skyhoop-saves');
  FS.syncfs(true, function (error) {
    if (error) console.error('skyhoop: the saved progress cannot be read from the browser storage: ' + error);
    // Only now may a copy go the other way: before, the folder in memory
    // is empty, and copying it would delete what is stored.
    Module.skyhoopStorageRead = true;
    removeRunDependency('skyhoop-saves');
  });
});

// The log files take a line at every event, and the save does not depend
// on them. A copy after a flush leaves them out, so that it writes the few
// files that changed (the store's file, a line of analytics) and not the
// whole log each time; the log follows on a timer and whenever the page is
// hidden, which is when a phone may end it.
var SKYHOOP_LOG_FILE = /\/skyhoop\.log(\.1)?$/;
var SKYHOOP_LOG_EVERY_MS = 30000;

// What the copies wrote, for the tests and anyone curious: files and bytes
// copied, and the bytes of changed log files that a flush's copy left out
// (what copying the whole folder each time would have written on top).
Module['skyhoopSyncs'] = 0;
Module['skyhoopStorage'] = { copies: 0, files: 0, bytes: 0, logCopies: 0, logBytesSkipped: 0 };

function skyhoopFileBytes(path) {
  try {
    var stat = FS.stat(path);
    return FS.isFile(stat.mode) ? stat.size : 0;
  } catch (e) {
    return 0;
  }
}

// The copy of the save folder to the browser's storage, of the files whose
// time changed since the last copy, in one IndexedDB transaction: a page
// killed during it keeps the last copy whole.
function skyhoopCopy(withLog, done) {
  var mount = Module.skyhoopMount;
  IDBFS.getLocalSet(mount, function (error, local) {
    if (error) return done(error);
    IDBFS.getRemoteSet(mount, function (error, remote) {
      if (error) return done(error);
      var stats = Module.skyhoopStorage;
      var leftOut = 0;
      Object.keys(local.entries).forEach(function (path) {
        var stored = remote.entries[path];
        var changed = !stored || stored.timestamp.getTime() !== local.entries[path].timestamp.getTime();
        if (!withLog && SKYHOOP_LOG_FILE.test(path)) {
          if (changed) leftOut += skyhoopFileBytes(path);
          delete local.entries[path];
        } else if (changed) {
          stats.files++;
          stats.bytes += skyhoopFileBytes(path);
        }
      });
      // Left out on both sides: neither copied nor deleted from the storage.
      if (!withLog) {
        Object.keys(remote.entries).forEach(function (path) {
          if (SKYHOOP_LOG_FILE.test(path)) delete remote.entries[path];
        });
      }
      stats.copies++;
      if (withLog) stats.logCopies++;
      stats.logBytesSkipped += leftOut;
      IDBFS.reconcile(local, remote, done);
    });
  });
}

// Called by the game after each flush of the store (without the log), and
// by the timer and the page's hiding (with it). One copy runs at a time; a
// request during a copy queues one more, with the log if any asked for it,
// so the last state lands.
Module['skyhoopPersist'] = function (withLog) {
  if (!Module.skyhoopStorageRead) return;
  if (Module.skyhoopSyncing) {
    Module.skyhoopSyncAgain = true;
    Module.skyhoopSyncLogAgain = Module.skyhoopSyncLogAgain || !!withLog;
    return;
  }
  Module.skyhoopSyncing = true;
  skyhoopCopy(!!withLog, function (error) {
    Module.skyhoopSyncing = false;
    if (error) console.error('skyhoop: the progress cannot be saved to the browser storage: ' + error);
    else Module.skyhoopSyncs++;
    if (Module.skyhoopSyncAgain) {
      var log = Module.skyhoopSyncLogAgain;
      Module.skyhoopSyncAgain = false;
      Module.skyhoopSyncLogAgain = false;
      Module.skyhoopPersist(log);
    }
  });
};

setInterval(function () { Module.skyhoopPersist(true); }, SKYHOOP_LOG_EVERY_MS);
document.addEventListener('visibilitychange', function () {
  if (document.visibilityState === 'hidden') Module.skyhoopPersist(true);
});
addEventListener('pagehide', function () { Module.skyhoopPersist(true); });
