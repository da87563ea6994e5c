// The page around the game: checks for WebGL2, turns the URL's parameters
// into the game's command line, fetches the program and its content with a
// progress bar, starts it and shows in the page what went wrong, if anything.
(function () {
  'use strict';
  const loading = document.getElementById('loading');
  const fill = document.getElementById('fill');
  const status = document.getElementById('status');
  const started = performance.now();
  let lastError = '';

  function showMessage(text, detail) {
    loading.style.display = 'none';
    document.getElementById('error-text').textContent = text;
    document.getElementById('error-detail').textContent = detail || '';
    document.getElementById('error').style.display = 'flex';
  }

  function showError(text, detail) {
    showMessage(text, detail);
    window.skyhoopError = text + (detail ? ' ' + detail : '');
  }

  // ?autoplay&rounds=2&seed=1&save=NAME becomes --autoplay --rounds=2
  // --seed=1 and a save folder of that name; the game checks the values as
  // it does on the command line.
  function argumentsFromUrl(search) {
    const args = [];
    let save = 'skyhoop';
    let size = '';
    for (const [key, value] of new URLSearchParams(search)) {
      if (!/^[a-z][a-z0-9-]*$/.test(key)) throw new Error('the URL parameter "' + key + '" is not an option name');
      if (key === 'save') {
        if (!/^[A-Za-z0-9_-]{1,64}$/.test(value)) {
          throw new Error('save=' + value + ': expected a name of letters, digits, - and _ (at most 64)');
        }
        save = value;
      } else if (key === 'save-dir' || key === 'content') {
        throw new Error('the URL parameter "' + key + '" is not offered in the page (use save=NAME)');
      } else {
        if (key === 'size') size = value;
        args.push(value === '' ? '--' + key : '--' + key + '=' + value);
      }
    }
    // The window's size in CSS pixels; the canvas has as many more as the
    // screen's pixel ratio gives.
    if (!size) args.push('--size=' + Math.max(1, innerWidth) + 'x' + Math.max(1, innerHeight));
    args.push('--save-dir=/save/' + save);
    return args;
  }

  function hasWebGL2() {
    try {
      return !!document.createElement('canvas').getContext('webgl2');
    } catch (e) {
      return false;
    }
  }

  function megabytes(bytes) { return (bytes / 1048576).toFixed(1) + ' MB'; }

  // Fetches every file, reporting the bytes received so far over all.
  function fetchAll(names, onProgress) {
    const received = names.map(() => 0);
    const totals = names.map(() => 0);
    const report = () => onProgress(received.reduce((a, b) => a + b, 0), totals.reduce((a, b) => a + b, 0));
    return Promise.all(names.map((name, i) => fetch(name).then((response) => {
      if (!response.ok) throw new Error(name + ': the server answered ' + response.status);
      totals[i] = Number(response.headers.get('Content-Length')) || 0;
      report();
      const reader = response.body.getReader();
      const chunks = [];
      const pump = () => reader.read().then(({ done, value }) => {
        if (done) {
          const all = new Uint8Array(received[i]);
          let at = 0;
          for (const chunk of chunks) { all.set(chunk, at); at += chunk.length; }
          return all.buffer;
        }
        chunks.push(value);
        received[i] += value.length;
        report();
        return pump();
      });
      return pump();
    })));
  }

  if (!hasWebGL2()) {
    showError('This browser cannot show the game: it has no WebGL2.',
      'Try a current version of a common browser, with hardware acceleration turned on.');
    return;
  }
  let args;
  try {
    args = argumentsFromUrl(location.search);
  } catch (e) {
    showError('The page\'s address is not right: ' + e.message + '.');
    return;
  }
  if ('serviceWorker' in navigator) {
    navigator.serviceWorker.register('sw.js').catch((e) => console.warn('skyhoop: no offline copy: ' + e));
  }

  fetchAll(['skyhoop.wasm', 'skyhoop.data'], (got, total) => {
    const percent = total > 0 ? Math.min(100, Math.floor(got * 100 / total)) : 0;
    fill.style.width = percent + '%';
    status.textContent = total > 0 ? megabytes(got) + ' of ' + megabytes(total) + ' (' + percent + '%)'
      : megabytes(got);
  }).then(([wasm, data]) => {
    status.textContent = 'Starting…';
    window.Module = {
      arguments: args,
      canvas: document.getElementById('canvas'),
      wasmBinary: wasm,
      getPreloadedPackage: () => data,
      print: (text) => console.log(text),
      printErr: (text) => {
        console.error(text);
        if (/error|cannot/i.test(text)) lastError = text;
      },
      // Called by the game after each frame it drew.
      skyhoopFrame: () => {
        if (window.skyhoopFirstFrameMs !== undefined) return;
        window.skyhoopFirstFrameMs = performance.now() - started;
        loading.style.display = 'none';
        document.getElementById('canvas').focus();
      },
      // A run bounded by the URL (rounds=, frames=, seconds=) is over; its
      // canvas has closed.
      skyhoopOnRunOver: () => showMessage('The run is over.', 'Reload the page to play again.'),
      onAbort: (what) => showError('The game stopped unexpectedly.', String(what || lastError)),
      onExit: (code) => {
        window.skyhoopExitCode = code;
        if (code !== 0) showError('The game could not start.', lastError);
      },
    };
    const script = document.createElement('script');
    script.src = 'skyhoop.js';
    script.onerror = () => showError('The game could not be loaded.', 'skyhoop.js did not arrive.');
    document.body.appendChild(script);
  }).catch((e) => showError('The game could not be loaded.', e.message));
})();
