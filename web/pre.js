// Runs inside the game's module before it starts: the save folder on the
// browser's storage, and the copy back to it after every flush.

Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  // The save folder lives in memory while the page runs; IndexedDB holds
  // the lasting copy, read back here before the game opens its store.
  FS.mkdir('/save');
  FS.mount(IDBFS, {}, '/save');
  addRunDependency('skyhoop-saves');
  FS.syncfs(true, function (error) {
    if (error) console.error('skyhoop: the saved progress cannot be read from the browser storage: ' + error);
    removeRunDependency('skyhoop-saves');
  });
});

// Called by the game after each flush of the store. One copy runs at a
// time; a flush during a copy queues one more, so the last state lands.
Module['skyhoopSyncs'] = 0;
Module['skyhoopPersist'] = function () {
  if (Module.skyhoopSyncing) {
    Module.skyhoopSyncAgain = true;
    return;
  }
  Module.skyhoopSyncing = true;
  FS.syncfs(false, function (error) {
    Module.skyhoopSyncing = false;
    if (error) console.error('skyhoop: the progress cannot be saved to the browser storage: ' + error);
    else Module.skyhoopSyncs++;
    if (Module.skyhoopSyncAgain) {
      Module.skyhoopSyncAgain = false;
      Module.skyhoopPersist();
    }
  });
};
