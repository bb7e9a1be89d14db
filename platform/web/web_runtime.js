// The page's side of the web build, linked in before Emscripten's runtime (--pre-js):
// the game's arguments from the address, the data directory in IndexedDB, frame pacing,
// events on the console, and one clear message instead of a blank canvas when loading fails.
(function () {
  var params = new URLSearchParams(location.search);
  var scriptUrl = params.get('script');
  var seed = params.get('seed');
  // The studio's collector for this page's analytics, as --collector on the desktop.
  var collector = params.get('collector');

  // What the page shows; index.html gives the real ones.
  Module.ssFail = Module.ssFail || function (message) { console.error(message); };
  Module.ssNotice = Module.ssNotice || function (message) { console.warn(message); };

  // Each line the game writes on standard output is one JSON event.
  Module.print = function (line) {
    console.log(line.charAt(0) === '{' ? 'SSEVENT ' + line : line);
  };
  Module.printErr = function (line) { console.warn(line); };

  // --- the data directory -------------------------------------------------------------
  Module.ssPersistent = false;
  Module.ssDirty = false;
  var syncChain = Promise.resolve(0);
  var refusedOnce = false;
  // Writes /data to IndexedDB; resolves to 0 once stored, 1 when the browser refused.
  Module.ssSync = function () {
    if (!Module.ssPersistent) return Promise.resolve(0);
    syncChain = syncChain.then(function () {
      return new Promise(function (resolve) {
        FS.syncfs(false, function (err) {
          if (err && !refusedOnce) {
            refusedOnce = true;
            console.warn('storage: IndexedDB refused a write (' + (err.message || err) + ')');
          }
          resolve(err ? 1 : 0);
        });
      });
    });
    return syncChain;
  };

  function watchWrites() {
    // The analytics outbox and the other files of /data are written through these; they
    // reach IndexedDB before the next frame starts.
    ['write', 'rename', 'unlink', 'truncate'].forEach(function (name) {
      var real = FS[name];
      FS[name] = function (target) {
        var path = typeof target === 'string' ? target : target && target.path;
        if (path && path.indexOf('/data/') === 0) Module.ssDirty = true;
        return real.apply(this, arguments);
      };
    });
  }

  function openStorage(done) {
    FS.mkdir('/data');
    try {
      // IDBFS stops the whole runtime when it finds no IndexedDB at all: look first.
      if (typeof indexedDB == 'undefined' || !indexedDB) return done(false, new Error('this browser window has none'));
      FS.mount(IDBFS, {}, '/data');
    } catch (e) {
      return done(false, e);
    }
    FS.syncfs(true, function (err) {
      if (err) {
        try { FS.unmount('/data'); } catch (e) {}
        return done(false, err);
      }
      done(true);
    });
  }

  // --- frames ---------------------------------------------------------------------------
  var wakeFrame = null;
  Module.ssNextFrame = function () {
    var frame = new Promise(function (resolve) {
      wakeFrame = resolve;
      // A hidden tab gets no animation frames; a slow timer keeps the game hearing it left.
      if (document.hidden) setTimeout(resolve, 100);
      else requestAnimationFrame(function () { resolve(); });
    });
    if (!Module.ssDirty) return frame;
    Module.ssDirty = false;
    return Promise.all([frame, Module.ssSync()]);
  };
  document.addEventListener('visibilitychange', function () {
    if (wakeFrame) wakeFrame();
    if (document.hidden && Module.ssPersistent) Module.ssSync();
  });

  // --- start ------------------------------------------------------------------------------
  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    watchWrites();
    addRunDependency('ss-storage');
    openStorage(function (ok, why) {
      Module.ssPersistent = ok;
      if (!ok) {
        Module.ssNotice('No storage in this browser window: progress lasts until the tab is closed.');
        console.warn('storage: no IndexedDB (' + (why && (why.message || why)) + '); settings are kept in memory');
      }
      removeRunDependency('ss-storage');
    });
    if (scriptUrl) {
      addRunDependency('ss-script');
      fetch(scriptUrl, { cache: 'no-store' })
        .then(function (r) {
          if (!r.ok) throw new Error('HTTP ' + r.status);
          return r.text();
        })
        .then(function (text) {
          FS.writeFile('/script.txt', text);
          removeRunDependency('ss-script');
        })
        .catch(function (e) {
          Module.ssFail('The automation script ' + scriptUrl + ' could not be fetched (' + e.message + ').');
        });
    }
  });

  Module.onRuntimeInitialized = function () {
    var stamp = '';
    try { stamp = FS.readFile('/web-build-id', { encoding: 'utf8' }).trim(); } catch (e) {}
    if (stamp !== Module.ssBuildId) {
      Module.ssFail('The game data does not match this page (data ' + (stamp || 'unreadable') +
                    ', page ' + Module.ssBuildId + '). Reload to fetch both again.');
      return;
    }
    var canvas = Module.canvas;
    // The event lines go to standard output, which is the console here (Module.print).
    var args = ['--data-dir', '/data', '--content', '/content', '--events', '/dev/stdout',
                '--width', String(Math.max(1, Math.round(canvas.clientWidth || innerWidth))),
                '--height', String(Math.max(1, Math.round(canvas.clientHeight || innerHeight)))];
    if (scriptUrl) args.push('--script', '/script.txt');
    if (seed !== null) args.push('--seed', seed);
    if (collector) args.push('--collector', collector);
    Module.callMain(args);
  };
})();

// Browsers start sound only after a gesture: the first touch or click resumes OpenAL's context.
(function () {
  function resume() {
    try {
      for (var id in AL.contexts) {
        var c = AL.contexts[id];
        if (c && c.audioCtx && c.audioCtx.state === 'suspended') c.audioCtx.resume();
      }
    } catch (e) {}
  }
  ['touchend', 'pointerup', 'keydown'].forEach(function (t) { window.addEventListener(t, resume, true); });
})();
