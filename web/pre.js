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

// The log and the analytics files take a line at every event, nothing
// reads them back, and the save does not depend on them. A copy after a
// flush leaves them out, so that it writes the store's file and not the
// whole of both each time; they follow on a timer and whenever the page is
// hidden, which is when a phone may end it.
var SKYHOOP_LOG_FILE = /\/(skyhoop\.log|analytics\.ndjson)(\.1)?$/;
var SKYHOOP_LOG_EVERY_MS = 30000;

// What the copies wrote, for the tests and anyone curious: files and bytes
// copied, and the bytes of changed log and analytics files that a flush's
// copy left out (what copying the whole folder each time would have
// written on top).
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

// Called by the game after each flush of the store (without the log and
// the analytics), and by the timer and the page's hiding (with them). One
// copy runs at a time; a request during a copy queues one more, with the
// log if any asked for it, so the last state lands.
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

// The synthesised sounds kept between visits, so that a later one has its
// music at once. They live in a database of their own, apart from the save
// folder, whose copies they would slow. Each clip is kept under its name
// with the key of the synthesis that made it (the build's) and a checksum;
// the program checks both and the size before it uses one, and makes a
// clip again whenever its copy is missing, of another build or damaged.
var skyhoopSoundsDb = null;
function skyhoopOpenSounds(done) {
  if (skyhoopSoundsDb) return done(skyhoopSoundsDb);
  var answered = false;
  function answer(db) {
    if (answered) return;
    answered = true;
    skyhoopSoundsDb = db;
    done(db);
  }
  var request;
  try {
    request = indexedDB.open('skyhoop-sounds', 1);
  } catch (e) {
    return answer(null);
  }
  request.onupgradeneeded = function () { request.result.createObjectStore('clips'); };
  request.onsuccess = function () { answer(request.result); };
  request.onerror = function (e) { e.preventDefault(); answer(null); };
}

Module['skyhoopSounds'] = {
  // Offers the program every kept clip of this synthesis (`key`) and
  // deletes the others; then tells it that is all.
  load: function (key, names) {
    var finished = false;
    var silence = 0;
    function finish() {
      if (finished) return;
      finished = true;
      clearTimeout(silence);
      Module['_skyhoop_kept_done']();
    }
    // A storage that does not answer must not keep the sounds from being
    // made; one that answers slowly (a busy machine reads the 3 MB of
    // clips in more than a few seconds) is waited for, a clip at a time.
    function stillWaiting() {
      clearTimeout(silence);
      silence = setTimeout(finish, 2000);
    }
    stillWaiting();
    skyhoopOpenSounds(function (db) {
      if (!db) return finish();
      var transaction;
      try {
        transaction = db.transaction('clips', 'readwrite');
      } catch (e) {
        return finish();
      }
      var walk = transaction.objectStore('clips').openCursor();
      walk.onsuccess = function () {
        var cursor = walk.result;
        if (!cursor || finished) return;
        stillWaiting();
        var kept = cursor.value;
        var recipe = names.indexOf(cursor.key);
        if (!kept || kept.key !== key || recipe < 0 || !(kept.samples instanceof Int16Array)) {
          cursor.delete();
        } else {
          var at = Module['_skyhoop_kept_buffer'](recipe, kept.samples.length, kept.channels | 0, kept.rate | 0);
          if (at) {
            HEAP16.set(kept.samples, at >> 1);
            Module['_skyhoop_kept_filled'](recipe, kept.checksum | 0);
          }
        }
        cursor.continue();
      };
      transaction.oncomplete = finish;
      transaction.onabort = finish;
    });
  },
  // Keeps a clip's samples (`count` 16-bit samples at byte `at` of the
  // program's memory, which stay there for the run). The copy into the
  // storage takes a few milliseconds a clip, so each is a task of its own,
  // never a part of a slice of synthesis.
  keep: function (key, name, at, count, channels, rate, checksum) {
    setTimeout(function () {
      skyhoopOpenSounds(function (db) {
        if (!db) return;
        try {
          var transaction = db.transaction('clips', 'readwrite');
          transaction.objectStore('clips').put({ key: key, samples: HEAP16.slice(at >> 1, (at >> 1) + count),
            channels: channels, rate: rate, checksum: checksum }, name);
          transaction.onabort = function () {
            console.warn('skyhoop: the sound ' + name + ' cannot be kept in the browser storage: ' + transaction.error);
          };
        } catch (e) {
          console.warn('skyhoop: the sound ' + name + ' cannot be kept in the browser storage: ' + e);
        }
      });
    }, 0);
  },
};
