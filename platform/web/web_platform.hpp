#pragma once
// The browser build's platform: frame pacing, and settings that outlive the tab.

namespace platform::web {

// Hands control back to the browser until it wants the next frame (the page's animation
// frame; a slower timer while the tab is hidden, so the game still hears it went away).
// Any file written in the data directory since the last frame reaches IndexedDB first.
void nextFrame();

// Makes SQLite's syncs reach IndexedDB: a commit returns only once the browser has stored
// it. A sync the browser refuses is an I/O error, which the settings store handles as it
// does a full disk. Call before the store opens.
void installDurableFiles();

// The tab's going to the background reaches the game as a phone's would.
void forwardVisibility();

}  // namespace platform::web
