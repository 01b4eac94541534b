// Starts the game's module on the page, or says in the page why it cannot: never a blank page.
// Fetches the module once, showing its progress; compiles it as it comes where the browser can,
// else from the bytes already fetched (a server that gives .wasm a wrong type, an older
// browser). Keeps the page's files for playing offline (sw.js). Nothing here is a global.
(function () {
  'use strict';
  var script = document.currentScript;
  var status = document.getElementById('virdalon-status');
  var progress = document.getElementById('virdalon-progress');
  var started = false,
    failed = false;
  status.classList.add('virdalon-started');

  // The page's own message, in the game's language; what the browser said, in its own.
  function fail(message, detail) {
    if (failed || started) return;
    failed = true;
    status.classList.add('virdalon-failed');
    status.textContent = '';
    var line = document.createElement('p');
    line.textContent = message;
    status.appendChild(line);
    if (detail) {
      var said = document.createElement('p');
      said.className = 'virdalon-detail';
      said.lang = 'en';
      said.textContent = String((detail && detail.message) || detail);
      status.appendChild(said);
    }
  }
  var messages = {
    file:
      'Игра не запускается из файла: браузер не даёт странице, открытой с диска, загрузить ' +
      'её программу. Откройте её через веб-сервер (например, python3 -m http.server в её папке).',
    noWasm: 'Игра не запускается: в этом браузере выключен или не поддерживается WebAssembly.',
    old: 'Игра не запускается: этот браузер слишком стар для неё.',
    compile:
      'Игра не запускается: этот браузер не может выполнить её программу (он слишком ' +
      'стар для неё, или файл программы повреждён).',
    missing: 'Игра не запускается: её программа не загрузилась (файл не найден или заблокирован).',
    failed: 'Игра не запускается: ошибка при запуске.',
  };

  function onError(event) {
    fail(messages.failed, event.error || event.message || event.reason);
  }
  window.addEventListener('error', onError);
  window.addEventListener('unhandledrejection', onError);

  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    fail(messages.noWasm);
    return;
  }
  if (
    typeof DecompressionStream !== 'function' ||
    typeof createImageBitmap !== 'function' ||
    typeof FontFace !== 'function' ||
    !window.HTMLDialogElement
  ) {
    fail(messages.old);
    return;
  }

  function fetchModule() {
    return fetch(script.dataset.wasm).then(function (response) {
      if (!response.ok)
        throw new Error(response.status + ' ' + response.statusText + ': ' + response.url);
      var total = Number(response.headers.get('Content-Length')) || 0;
      if (total) progress.max = total;
      if (!response.body || !response.body.tee) {
        return response.arrayBuffer().then(function (bytes) {
          return {bytes: bytes, stream: null};
        });
      }
      var branches = response.body.tee();
      // One branch compiled as it comes, under the type it is, whatever the server said.
      var stream = new Response(branches[0], {headers: {'Content-Type': 'application/wasm'}});
      var reader = branches[1].getReader(),
        chunks = [],
        received = 0;
      var bytes = (function read() {
        return reader.read().then(function (part) {
          if (part.done) {
            var all = new Uint8Array(received),
              at = 0;
            chunks.forEach(function (chunk) {
              all.set(chunk, at);
              at += chunk.length;
            });
            return all;
          }
          chunks.push(part.value);
          received += part.value.length;
          if (total) progress.value = Math.min(received, total); // a compressed body counts less
          return read();
        });
      })();
      return {bytes: bytes, stream: stream};
    });
  }

  function instantiate(fetched, imports) {
    var fromBytes = function () {
      return Promise.resolve(fetched.bytes).then(function (bytes) {
        return WebAssembly.instantiate(bytes, imports);
      });
    };
    if (!fetched.stream || typeof WebAssembly.instantiateStreaming !== 'function')
      return fromBytes();
    return WebAssembly.instantiateStreaming(fetched.stream, imports).catch(fromBytes);
  }

  function missing(error) {
    fail(location.protocol === 'file:' ? messages.file : messages.missing, error);
  }
  var module = fetchModule();
  module.catch(missing);

  var code = document.createElement('script');
  code.src = script.dataset.module;
  code.onerror = function () {
    missing(code.src);
  };
  code.onload = function () {
    var factory = window[script.dataset.factory];
    if (typeof factory !== 'function') {
      missing(code.src);
      return;
    }
    factory({
      instantiateWasm: function (imports, done) {
        module
          .then(function (fetched) {
            return instantiate(fetched, imports);
          })
          .then(function (result) {
            done(result.instance, result.module);
          })
          .catch(function (error) {
            if (error instanceof WebAssembly.CompileError) fail(messages.compile, error);
            else missing(error);
          });
        return {};
      },
      onAbort: function (what) {
        fail(messages.failed, what);
      },
      onStartFailed: function (error) {
        fail(messages.failed, error);
      },
      onFirstFrame: function () {
        if (failed) return;
        started = true;
        status.hidden = true;
        window.removeEventListener('error', onError);
        window.removeEventListener('unhandledrejection', onError);
        keepOffline();
      },
    });
  };
  document.body.appendChild(code);

  // The page's files kept by a worker of its own, once the game plays; the module kept from the
  // bytes fetched here, so that the worker need not fetch it again.
  function keepOffline() {
    if (!('serviceWorker' in navigator) || !window.caches || !script.dataset.worker) return;
    module
      .then(function (fetched) {
        return fetched.bytes;
      })
      .then(function (bytes) {
        var copy = new Response(bytes, {headers: {'Content-Type': 'application/wasm'}});
        return caches.open(script.dataset.kept).then(function (kept) {
          return kept.put(script.dataset.wasm, copy);
        });
      })
      .then(function () {
        module = null;
        return navigator.serviceWorker.register(script.dataset.worker);
      })
      .catch(function () {});
  }
})();
