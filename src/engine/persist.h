// Lasting storage for the save folder's files.
#pragma once

namespace sky {

// In a browser page, the save folder lives in memory and is copied to the
// browser's storage (IndexedDB) by this call, in the background; the next
// visit reads it back before the game starts. On the desktop the files are
// on disk already and this does nothing.
void PersistSaveFiles();

}  // namespace sky
