// The page's side of the browser backend: the DOM, the canvas, the faces, the timer and the
// error dialog, called from vcl/web/WebPage.h. Linked into the program with --js-library; the
// program is a module of its own (its factory is started by vcl/web/WebStart.js), so nothing
// here is a global of the page.
var LibraryVirdalonPage = {
  $VW__postset: 'VW.Hook();',
  $VW: {
    elements: [null], // element ids: the form's root, its buttons and panels
    pictures: [null], // picture ids: {canvas, width, height, pixels, its enlarged copy}
    decoded: {}, // carried pictures by file name: {width, height, data (RGBA)}
    texts: null, // per graphic control: its text for assistive technology (a Map)
    forms: {}, // the forms by element id: {root, layer, canvas, ctx, texts, live, ...}
    form: null, // the form shown: the one fitted to the page
    measure: null, // a context that only measures text
    saves: [], // the contexts whose states were saved and not yet restored
    paintPending: false,
    wake: {deadline: null, timer: 0, channel: null, firing: false},
    painted: false,

    Hook: function () {
      VW.texts = new Map();
      // Everything the program carries is ready before it starts: its faces are the page's
      // and its pictures are decoded, so that the first frame is whole.
      Module['onRuntimeInitialized'] = function () {
        VW.LoadCarried()
          .then(function () {
            callMain([]);
            // main returns to the page with its window shown; one that ended, or whose window
            // went with its frame, would leave the page loading for ever.
            if (!VW.form || VW.form.root.hidden)
              throw new Error('The program ended before it showed its window.');
          })
          .catch(VW.StartFailed);
      };
    },

    // Before the first frame the page has no game to show an error over: the page that
    // started the module says it in its own place (vcl/web/WebStart.js).
    StartFailed: function (error) {
      if (Module['onStartFailed']) Module['onStartFailed'](error);
      else VW.ShowError(document.title, VW.Describe(error));
    },
    Describe: function (error) {
      if (error instanceof Error) return error.message || String(error);
      // A C++ exception that no handler caught: the page's own, raised by Guard, or another.
      if (typeof error === 'number') return VW.raised || 'Unknown exception';
      return String(error);
    },

    // An entry from the page into the program: a click, a paint, a wake-up, a new size. What
    // no handler of the layer caught (an error in painting, which no handler runs; one in the
    // page's own half outside any call) ends here, not in the browser's task: the program's
    // stack and the canvas's states are put back as they were before the entry, the error is
    // shown on the error display (before the first frame, in the page), and the program goes on.
    Enter: function (what) {
      var stack = stackSave();
      try {
        what();
        return true;
      } catch (error) {
        stackRestore(stack);
        while (VW.saves.length) VW.saves.pop().restore();
        var text = VW.Describe(error);
        VW.raised = '';
        if (!VW.painted) VW.StartFailed(new Error(text));
        else VW.ShowError(document.title, text);
        return false;
      }
    },
    // A call from the program into the page. An error thrown in it is raised in the program as
    // a C++ exception, so that the handler it came from is ended as the layer ends any: through
    // its destructors and to the error display (a C++ exception passing through is let be).
    Guard: function (call, args) {
      try {
        return call.apply(null, args);
      } catch (error) {
        if (typeof error === 'number') throw error;
        var text = (VW.raised = VW.Describe(error));
        var size = lengthBytesUTF8(text) + 1,
          at = stackAlloc(size);
        stringToUTF8(text, at, size);
        Module['_virdalon_web_raise'](at);
      }
    },
    raised: '', // the message of the last error raised from the page
    Save: function (context) {
      context.save();
      VW.saves.push(context);
    },
    Restore: function (context) {
      context.restore();
      VW.saves.pop();
    },

    LoadCarried: function () {
      var count = Module['_virdalon_web_carried_count']();
      var work = [];
      for (var i = 0; i < count; ++i) {
        var name = UTF8ToString(Module['_virdalon_web_carried_name'](i));
        var start = Module['_virdalon_web_carried_bytes'](i);
        var bytes = HEAPU8.slice(start, start + Module['_virdalon_web_carried_size'](i));
        work.push(VW.Unpack(name, bytes).then(VW.LoadFile));
      }
      return Promise.all(work);
    },
    // A file carried gzipped, inflated by the browser's own decoder.
    Unpack: function (name, bytes) {
      if (!/\.gz$/.test(name)) return Promise.resolve({name: name, bytes: bytes});
      var inflated = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'));
      return new Response(inflated).arrayBuffer().then(function (buffer) {
        return {name: name.replace(/\.gz$/, ''), bytes: new Uint8Array(buffer)};
      });
    },
    LoadFile: function (file) {
      if (/\.ttf$/.test(file.name)) return VW.LoadFace(file.name, file.bytes);
      if (/\.(bmp|png)$/.test(file.name)) return VW.Decode(file.name, file.bytes);
    },

    // A face given to the page from its bytes, under a family named after its file: nothing
    // from the system's fonts and nothing fetched.
    FaceFamily: function (file) {
      return file ? 'virdalon-' + file.replace(/\.[^.]*$/, '') : 'sans-serif';
    },
    LoadFace: function (file, bytes) {
      var face = new FontFace(VW.FaceFamily(file), bytes.buffer);
      return face.load().then(function (loaded) {
        document.fonts.add(loaded);
      });
    },

    // The picture's pixels as the file has them, decoded by the browser's own codecs.
    Decode: function (name, bytes) {
      var type = /\.png$/.test(name) ? 'image/png' : 'image/bmp';
      var options = {premultiplyAlpha: 'none', colorSpaceConversion: 'none'};
      return createImageBitmap(new Blob([bytes], {type: type}), options).then(function (bitmap) {
        var canvas = document.createElement('canvas');
        canvas.width = bitmap.width;
        canvas.height = bitmap.height;
        var context = canvas.getContext('2d', {willReadFrequently: true});
        context.drawImage(bitmap, 0, 0);
        var image = context.getImageData(0, 0, bitmap.width, bitmap.height);
        VW.decoded[name] = {
          width: bitmap.width,
          height: bitmap.height,
          data: image.data,
          bytes: bytes,
        };
        bitmap.close();
      });
    },

    Css: function (rgb) {
      return '#' + (rgb & 0xffffff).toString(16).padStart(6, '0');
    },
    Font: function (family, px, bold) {
      return (bold ? 'bold ' : '') + px + 'px "' + family + '"';
    },

    // Device pixels: every edge goes through the same rounding, so that rectangles that meet
    // in the form's pixels meet in the screen's too, at any ratio, and leave nothing behind.
    // A device pixel belongs to the form's pixel under its centre.
    DeviceX: function (form, x) {
      return Math.ceil(x * form.scaleX - 0.5);
    },
    DeviceY: function (form, y) {
      return Math.ceil(y * form.scaleY - 0.5);
    },
    DeviceRect: function (form, context, l, t, r, b) {
      var x = VW.DeviceX(form, l),
        y = VW.DeviceY(form, t);
      context.rect(x, y, VW.DeviceX(form, r) - x, VW.DeviceY(form, b) - y);
    },

    // Device pixels for each of the form's pixels, the board fitting a viewport `fit` times
    // the form's size at `ratio` device pixels to the page's. Where the form fits at its own
    // size, its own size or whole multiples of it; a phone's smaller view, whole device pixels
    // if they lose less than a tenth of the board, else as many as fit. At any of these the
    // pixels are drawn whole (DeviceX), never blended.
    Scale: function (fit, ratio) {
      var most = fit * ratio;
      if (fit >= 1) return Math.max(ratio, Math.floor(most));
      var whole = Math.floor(most);
      return whole >= 1 && whole >= 0.9 * most ? whole : most;
    },

    // The board fitted to the view, kept in shape and centred, on whole device pixels: the
    // canvas's backing store is its box in device pixels, the board drawn one to one at its top
    // left, and the controls above it are scaled with it. A new size of its pixels redraws it
    // all.
    Fit: function () {
      var form = VW.form;
      if (!form || !form.width || !form.height) return;
      var ratio = window.devicePixelRatio || 1;
      var view = document.documentElement;
      var width = view.clientWidth || window.innerWidth,
        height = view.clientHeight || window.innerHeight;
      var scale = VW.Scale(Math.min(width / form.width, height / form.height), ratio);
      var deviceWidth = Math.max(1, Math.round(form.width * scale));
      var deviceHeight = Math.max(1, Math.round(form.height * scale));
      var left = VW.Offset((width - deviceWidth / ratio) / 2, ratio);
      var top = VW.Offset((height - deviceHeight / ratio) / 2, ratio);
      var style = form.root.style;
      style.left = left + 'px';
      style.top = top + 'px';
      style.width = deviceWidth / ratio + 'px';
      style.height = deviceHeight / ratio + 'px';
      form.layer.style.transform =
        'scale(' +
        deviceWidth / ratio / form.width +
        ',' +
        deviceHeight / ratio / form.height +
        ')';
      // The canvas's box in whole page pixels that are whole device pixels too, as Chromium
      // sizes a layer: the board drawn one to one at its top left, the rest of it white.
      var boxWidth = VW.Offset(Math.ceil(deviceWidth / ratio - 1e-6), ratio, true);
      var boxHeight = VW.Offset(Math.ceil(deviceHeight / ratio - 1e-6), ratio, true);
      form.canvas.style.width = boxWidth + 'px';
      form.canvas.style.height = boxHeight + 'px';
      form.ratio = ratio;
      form.viewWidth = width;
      form.viewHeight = height;
      var scaleX = deviceWidth / form.width,
        scaleY = deviceHeight / form.height;
      var canvasWidth = Math.round(boxWidth * ratio),
        canvasHeight = Math.round(boxHeight * ratio);
      if (
        form.canvas.width === canvasWidth &&
        form.canvas.height === canvasHeight &&
        form.scaleX === scaleX &&
        form.scaleY === scaleY &&
        form.fitted
      )
        return;
      form.fitted = true;
      form.canvas.width = canvasWidth;
      form.canvas.height = canvasHeight;
      form.scaleX = scaleX;
      form.scaleY = scaleY;
      form.ctx.imageSmoothingEnabled = false;
      form.ctx.fillStyle = '#fff';
      form.ctx.fillRect(0, 0, canvasWidth, canvasHeight);
      VW.Enter(function () {
        Module['_virdalon_web_invalidate_all']();
      });
    },
    // An offset near `at` on a whole page pixel that is also a whole device pixel (with `up`,
    // the least such length from `at` on): Chromium places and sizes a canvas's layer at whole
    // page pixels, so that any other would move or stretch it off the pixels drawn for it.
    Offset: function (at, ratio, up) {
      var near = Math.max(0, Math.round(at));
      for (var d = 0; d <= 32; ++d) {
        for (var n = up ? near + d : near - d; n <= near + d; n += Math.max(1, 2 * d)) {
          if (n >= 0 && Math.abs(n * ratio - Math.round(n * ratio)) < 1e-6) return n;
        }
      }
      return near;
    },
    // Whether the view or the ratio changed since the board was last fitted. `quick`, for every
    // paint: the ratio alone, which not every browser says has changed; a new view always comes
    // with a resize event (reading the view's size would bring a layout, or at least its check,
    // into every wake-up).
    Unfitted: function (quick) {
      var form = VW.form,
        view = document.documentElement;
      if (!form) return false;
      if (form.ratio !== (window.devicePixelRatio || 1)) return true;
      if (quick) return false;
      return (
        form.viewWidth !== (view.clientWidth || window.innerWidth) ||
        form.viewHeight !== (view.clientHeight || window.innerHeight)
      );
    },

    // A new ratio (the page zoomed, the window moved to another screen) or a new view (the
    // phone turned, the window resized) fits the board anew: when the browser says so, and
    // at the latest with the next paint, for not every browser does.
    WatchRatio: function () {
      matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)').addEventListener(
        'change',
        function () {
          VW.Fit();
          VW.WatchRatio();
        },
        {once: true},
      );
    },

    // The picture at the form's scale placed at x, y (the form's pixels), each of its pixels
    // the block of device pixels that DeviceX and DeviceY give the form's pixel it covers there:
    // drawn one to one, never sampled by the browser. At a scale that is not whole, where a
    // picture stands decides its blocks; one copy is kept for each picture, the last one made,
    // so that a new scale or a runner's step leaves no old ones behind.
    Enlarged: function (form, id, x, y) {
      var source = VW.pictures[id];
      if (form.scaleX === 1 && form.scaleY === 1) {
        source.enlarged = source.scratch = source.enlargedKey = null;
        return source.canvas;
      }
      var left = VW.DeviceX(form, x),
        top = VW.DeviceY(form, y);
      var key =
        form.scaleX +
        'x' +
        form.scaleY +
        '@' +
        (left - x * form.scaleX).toFixed(6) +
        ',' +
        (top - y * form.scaleY).toFixed(6);
      if (source.enlargedKey === key) return source.enlarged;
      source.enlarged = null;
      var width = source.width,
        height = source.height;
      var deviceWidth = VW.DeviceX(form, x + width) - left;
      var deviceHeight = VW.DeviceY(form, y + height) - top;
      var canvas = source.scratch || document.createElement('canvas');
      canvas.width = deviceWidth;
      canvas.height = deviceHeight;
      var context = canvas.getContext('2d');
      var image = context.createImageData(deviceWidth, deviceHeight),
        to = new Uint32Array(image.data.buffer);
      var pixels = source.pixels;
      var xs = new Int32Array(deviceWidth);
      for (var i = 0; i < width; ++i)
        for (var d = VW.DeviceX(form, x + i) - left; d < VW.DeviceX(form, x + i + 1) - left; ++d)
          xs[d] = i;
      for (var j = 0; j < height; ++j) {
        var sourceRow = j * width;
        for (var dy = VW.DeviceY(form, y + j) - top; dy < VW.DeviceY(form, y + j + 1) - top; ++dy) {
          var row = dy * deviceWidth;
          for (var dx = 0; dx < deviceWidth; ++dx) to[row + dx] = pixels[sourceRow + xs[dx]];
        }
      }
      context.putImageData(image, 0, 0);
      source.scratch = canvas;
      source.enlargedKey = key;
      return (source.enlarged = canvas);
    },

    RequestPaint: function () {
      if (VW.paintPending) return;
      // After whatever the current task delivers: a wake-up's every event is painted at once.
      // Pending only once it is asked for: a request that failed is made again by the next.
      queueMicrotask(function () {
        VW.paintPending = false;
        if (VW.Unfitted(true)) VW.Fit();
        var painted = VW.Enter(function () {
          Module['_virdalon_web_paint']();
        });
        if (painted && !VW.painted && VW.form && !VW.form.root.hidden) {
          VW.painted = true;
          performance.mark('virdalon-first-frame'); // for the benchmark's time to it
          if (Module['onFirstFrame']) Module['onFirstFrame']();
        }
      });
      VW.paintPending = true;
    },

    // The clock's alarm. A timer set from inside a timer's callback, at the fifth level of
    // nesting, is held to 4 ms at least: one due sooner than that is set from a message task of
    // its own; any other straight away, so that a wake-up is one task. A hidden page sets none:
    // the clock, woken once it shows again, takes the time between as a stall and goes on as
    // after a pause (a timer that was already set fires in the meantime, at most, as the browser
    // throttles it).
    WakeAt: function (deadline) {
      var wake = VW.wake;
      if (wake.timer) clearTimeout(wake.timer);
      wake.timer = 0;
      wake.deadline = deadline;
      if (deadline === null) return;
      if (!wake.channel) {
        wake.channel = new MessageChannel();
        wake.channel.port1.onmessage = VW.Arm;
        document.addEventListener('visibilitychange', VW.Arm);
      }
      VW.Arm(wake.firing);
    },
    // `nested`: in the timer's callback, where a short wait would be held to 4 ms.
    Arm: function (nested) {
      var wake = VW.wake;
      if (wake.deadline === null || wake.timer || document.hidden) return;
      var wait = Math.max(0, Math.ceil(wake.deadline - performance.now()));
      if (nested === true && wait < 4) wake.channel.port2.postMessage(0);
      else wake.timer = setTimeout(VW.Fire, wait);
    },
    Fire: function () {
      var wake = VW.wake;
      wake.timer = 0;
      if (wake.deadline === null) return;
      wake.firing = true;
      try {
        if (performance.now() < wake.deadline || document.hidden) VW.Arm(true);
        else {
          wake.deadline = null;
          VW.Enter(function () {
            Module['_virdalon_web_wake']();
          });
        }
      } finally {
        wake.firing = false;
      }
    },

    // The texts read for the graphic controls, a row of the form's for each line that they
    // stand on, in the order a person reads them: a lane's caption, then its place.
    Row: function (form, top, height) {
      var middle = top + height / 2,
        rows = form.texts.children;
      for (var i = 0; i < rows.length; ++i) {
        var row = rows[i];
        if (middle >= row.top && middle < row.bottom) return row;
      }
      var made = document.createElement('div');
      made.className = 'virdalon-row';
      made.top = top;
      made.bottom = top + height;
      var before = [].find.call(rows, function (row) {
        return row.top > top;
      });
      form.texts.insertBefore(made, before || null);
      return made;
    },
    InRow: function (row, node, left) {
      node.left = left;
      var before = [].find.call(row.children, function (other) {
        return other !== node && other.left > left;
      });
      if (node.parentNode !== row || node.nextSibling !== before)
        row.insertBefore(node, before || null);
    },
    // What changed, said by the live region with its line: "1 дорожка: 2".
    Announce: function (form, row) {
      var line = [].map
        .call(row.children, function (node) {
          return node.textContent;
        })
        .join(' ');
      var said = document.createElement('div');
      said.textContent = line;
      form.live.appendChild(said);
      while (form.live.children.length > 5) form.live.firstChild.remove();
    },

    // The error display: a modal dialog of the page's own, which leaves the page's tasks
    // running (the race goes on behind it) while nothing under it takes a click. Its title
    // names it, and its message, the layer's or the browser's in English, is its text.
    ShowError: function (title, message) {
      var dialog = document.createElement('dialog');
      var id = 'virdalon-error-' + ++VW.errors;
      dialog.className = 'virdalon-error';
      dialog.setAttribute('role', 'alertdialog');
      dialog.setAttribute('aria-labelledby', id + '-title');
      dialog.setAttribute('aria-describedby', id + '-text');
      var heading = document.createElement('h2');
      heading.id = id + '-title';
      heading.textContent = title;
      var text = document.createElement('p');
      text.id = id + '-text';
      text.lang = 'en';
      text.textContent = message;
      var form = document.createElement('form');
      form.method = 'dialog';
      var ok = document.createElement('button');
      ok.textContent = 'OK';
      ok.autofocus = true;
      form.appendChild(ok);
      dialog.append(heading, text, form);
      dialog.addEventListener('close', function () {
        dialog.remove();
      });
      document.body.appendChild(dialog);
      dialog.showModal();
    },
    errors: 0,

    // The page's calls, as vcl/web/WebPage.h declares them; each is reached through Guard.
    vw_carried_picture_size: function (name, size) {
      var picture = VW.decoded[UTF8ToString(name)];
      if (!picture) return 0;
      HEAP32[size >> 2] = picture.width;
      HEAP32[(size >> 2) + 1] = picture.height;
      return 1;
    },

    vw_carried_picture_pixels: function (name, pixels) {
      var picture = VW.decoded[UTF8ToString(name)];
      var data = picture.data,
        out = pixels >> 2;
      for (var i = 0, n = picture.width * picture.height; i < n; ++i) {
        HEAPU32[out + i] =
          (0xff000000 | (data[4 * i] << 16) | (data[4 * i + 1] << 8) | data[4 * i + 2]) >>> 0;
      }
    },

    // The picture's pixels, kept beside its canvas for enlarging without reading the canvas back.
    vw_picture: function (pixels, width, height) {
      var canvas = document.createElement('canvas');
      canvas.width = width;
      canvas.height = height;
      var context = canvas.getContext('2d');
      var image = context.createImageData(width, height);
      var data = image.data,
        from = pixels >> 2;
      for (var i = 0, n = width * height; i < n; ++i) {
        var pixel = HEAPU32[from + i];
        data[4 * i] = (pixel >> 16) & 0xff;
        data[4 * i + 1] = (pixel >> 8) & 0xff;
        data[4 * i + 2] = pixel & 0xff;
        data[4 * i + 3] = 0xff;
      }
      context.putImageData(image, 0, 0);
      VW.pictures.push({
        canvas: canvas,
        width: width,
        height: height,
        pixels: new Uint32Array(data.buffer, data.byteOffset, width * height),
        enlarged: null,
        enlargedKey: null,
      });
      return VW.pictures.length - 1;
    },

    vw_text_extent: function (text, file, px, bold, size) {
      if (!VW.measure) VW.measure = document.createElement('canvas').getContext('2d');
      var context = VW.measure;
      context.font = VW.Font(VW.FaceFamily(UTF8ToString(file)), px, bold);
      var metrics = context.measureText(UTF8ToString(text));
      HEAP32[size >> 2] = Math.round(metrics.width);
      HEAP32[(size >> 2) + 1] =
        Math.round(metrics.fontBoundingBoxAscent) + Math.round(metrics.fontBoundingBoxDescent);
    },

    vw_create: function (kind, parent, name) {
      var element;
      var id = VW.elements.length;
      if (kind === 0) {
        element = document.createElement('div');
        element.className = 'virdalon-form';
        element.hidden = true;
        var canvas = document.createElement('canvas');
        canvas.setAttribute('aria-hidden', 'true');
        // The controls in the form's pixels, scaled as the board is.
        var layer = document.createElement('div');
        layer.className = 'virdalon-layer';
        var texts = document.createElement('div');
        texts.className = 'virdalon-texts';
        var live = document.createElement('div');
        live.className = 'virdalon-live';
        live.setAttribute('role', 'status');
        live.setAttribute('aria-live', 'polite');
        layer.append(texts);
        element.append(canvas, layer, live);
        // Opaque, and drawn as soon as painted rather than through every step of the page's
        // compositing: a race's frames cost the renderer about a third less.
        var context = canvas.getContext('2d', {alpha: false, desynchronized: true});
        VW.forms[id] = {
          root: element,
          layer: layer,
          canvas: canvas,
          ctx: context,
          texts: texts,
          live: live,
          width: 0,
          height: 0,
          scaleX: 1,
          scaleY: 1,
        };
        if (!VW.form) VW.form = VW.forms[id];
      } else if (kind === 1) {
        element = document.createElement('button');
        element.type = 'button';
        element.className = 'virdalon-button';
      } else {
        element = document.createElement('div');
        element.className = 'virdalon-panel';
      }
      element.dataset.name = UTF8ToString(name);
      VW.elements.push(element);
      if (kind === 1) {
        element.addEventListener('click', function () {
          VW.Enter(function () {
            Module['_virdalon_web_click'](id);
          });
        });
      }
      if (parent)
        (VW.forms[parent] ? VW.forms[parent].layer : VW.elements[parent]).appendChild(element);
      return id;
    },

    vw_destroy: function (id) {
      var element = VW.elements[id];
      if (!element) return;
      element.remove();
      VW.elements[id] = null;
      if (VW.forms[id]) {
        if (VW.form === VW.forms[id]) VW.form = null;
        delete VW.forms[id];
      }
    },

    vw_bounds: function (id, left, top, width, height) {
      var element = VW.elements[id],
        form = VW.forms[id];
      if (form) {
        // The page places the form: fitted to the view, whatever the desktop's frame position.
        form.layer.style.width = width + 'px';
        form.layer.style.height = height + 'px';
        form.width = width;
        form.height = height;
        form.fitted = false;
        if (form === VW.form) VW.Fit();
        return;
      }
      element.style.left = left + 'px';
      element.style.top = top + 'px';
      element.style.width = width + 'px';
      element.style.height = height + 'px';
    },

    vw_visible: function (id, visible) {
      if (!VW.forms[id]) VW.elements[id].hidden = !visible;
    },

    vw_caption: function (id, text) {
      var element = VW.elements[id];
      if (VW.forms[id]) document.title = UTF8ToString(text);
      else if (element.tagName === 'BUTTON') element.textContent = UTF8ToString(text);
    },

    vw_font: function (id, file, px, bold) {
      VW.elements[id].style.font = VW.Font(VW.FaceFamily(UTF8ToString(file)), px, bold);
    },

    vw_focused: function (id) {
      return document.activeElement === VW.elements[id] ? 1 : 0;
    },

    vw_focus: function (id) {
      VW.elements[id].focus();
    },

    // Tab follows the document's order: the children go in the chain's order.
    vw_tab_order: function (ids, count) {
      for (var i = 0; i < count; ++i) {
        var element = VW.elements[HEAP32[(ids >> 2) + i]];
        if (element) element.parentNode.appendChild(element);
      }
    },

    vw_icon: function (name) {
      var picture = VW.decoded[UTF8ToString(name)];
      if (!picture || !/\.png$/.test(UTF8ToString(name))) return;
      var link = document.createElement('link');
      link.rel = 'icon';
      link.type = 'image/png';
      link.sizes = picture.width + 'x' + picture.height;
      link.href = URL.createObjectURL(new Blob([picture.bytes], {type: 'image/png'}));
      document.head.appendChild(link);
    },

    vw_show: function (id) {
      var element = VW.elements[id],
        form = VW.forms[id];
      if (!element.isConnected)
        (document.getElementById('virdalon') || document.body).appendChild(element);
      element.hidden = false;
      if (form && !form.watched) {
        form.watched = true;
        VW.form = form;
        VW.Fit();
        VW.WatchRatio();
        var refit = function () {
          if (VW.Unfitted()) VW.Fit();
        };
        window.addEventListener('resize', refit);
        // The canvas's size in device pixels changes with the ratio, however it changed.
        if (window.ResizeObserver) {
          try {
            new ResizeObserver(refit).observe(form.canvas, {box: 'device-pixel-content-box'});
          } catch {
            // a browser without that box: the resize and the ratio's media query remain
          }
        }
      }
    },

    // The last window closed: the program has ended. A page that a script opened closes; any
    // other shows that the game is over, with a way back, and takes the focus there, so that a
    // screen reader says it.
    vw_close: function (id) {
      var element = VW.elements[id];
      element.hidden = true;
      VW.WakeAt(null);
      // Only a window that a script opened may close itself; any other would say so.
      if (window.opener) window.close();
      var ended = document.getElementById('virdalon-ended');
      if (ended) {
        ended.hidden = false;
        ended.focus();
      }
    },

    // What assistive technology reads for a graphic control: its text, where it shows, in the
    // row of the line it stands on. A text that changes is said with its row.
    vw_control_text: function (key, name, text, left, top, width, height) {
      var form = VW.form;
      if (!form) return;
      var node = VW.texts.get(key),
        said = UTF8ToString(text);
      var changed = node && node.textContent !== said;
      if (!node) {
        node = document.createElement('div');
        node.dataset.name = UTF8ToString(name);
        VW.texts.set(key, node);
      }
      VW.InRow(VW.Row(form, top, height), node, left);
      node.textContent = said;
      node.style.left = left + 'px';
      node.style.top = top + 'px';
      node.style.width = width + 'px';
      node.style.height = height + 'px';
      if (changed) VW.Announce(form, node.parentNode);
    },

    vw_request_paint: function () {
      VW.RequestPaint();
    },

    // A paint: its calls, clipped to the rectangles given, where they change what the screen
    // shows (the program works that out: vcl/web/WebPeers.cpp). Each call is 9 ints: its kind,
    // then its arguments (a text's and a face's as the addresses of their UTF-8).
    vw_paint: function (form, rects, count, calls, length) {
      var f = VW.forms[form],
        context = f.ctx,
        i;
      VW.Save(context);
      context.beginPath();
      for (i = 0; i < count; ++i) {
        var r = (rects >> 2) + 4 * i;
        VW.DeviceRect(f, context, HEAP32[r], HEAP32[r + 1], HEAP32[r + 2], HEAP32[r + 3]);
      }
      context.clip();
      for (i = 0; i < length; ++i) {
        var c = (calls >> 2) + 9 * i,
          a = HEAP32[c + 1],
          b = HEAP32[c + 2],
          d = HEAP32[c + 3],
          e = HEAP32[c + 4];
        switch (HEAP32[c]) {
          case 0:
            VW.PaintFill(f, a, b, d, e, HEAPU32[c + 5]);
            break;
          case 1:
            VW.PaintDraw(f, a, b, d, e, HEAP32[c + 5], HEAP32[c + 6], HEAP32[c + 7]);
            break;
          case 2:
            VW.PaintText(
              f,
              a,
              b,
              UTF8ToString(d),
              UTF8ToString(e),
              HEAP32[c + 5],
              HEAP32[c + 6],
              HEAPU32[c + 7],
            );
            break;
          case 3:
            VW.PaintClip(f, a, b, d, e);
            break;
          case 4:
            VW.PaintUnclip(f);
            break;
        }
      }
      VW.Restore(context);
    },

    PaintFill: function (f, left, top, right, bottom, rgb) {
      var context = f.ctx;
      context.fillStyle = VW.Css(rgb);
      var x = VW.DeviceX(f, left),
        y = VW.DeviceY(f, top);
      context.fillRect(x, y, VW.DeviceX(f, right) - x, VW.DeviceY(f, bottom) - y);
    },

    // The part of the picture at whole device pixels, each of its pixels a block of them, copied
    // one to one from the picture enlarged as a whole where the whole picture stands: a part
    // repainted shows the very device pixels that the whole did, at any ratio.
    PaintDraw: function (f, picture, sx, sy, width, height, x, y) {
      var ox = VW.DeviceX(f, x - sx),
        oy = VW.DeviceY(f, y - sy);
      var left = VW.DeviceX(f, x),
        top = VW.DeviceY(f, y);
      var right = VW.DeviceX(f, x + width),
        bottom = VW.DeviceY(f, y + height);
      f.ctx.drawImage(
        VW.Enlarged(f, picture, x - sx, y - sy),
        left - ox,
        top - oy,
        right - left,
        bottom - top,
        left,
        top,
        right - left,
        bottom - top,
      );
    },

    // Text at the screen's own resolution, its line's top at x, y.
    PaintText: function (f, x, y, line, file, px, bold, rgb) {
      var context = f.ctx;
      VW.Save(context);
      context.setTransform(f.scaleX, 0, 0, f.scaleY, 0, 0);
      context.font = VW.Font(VW.FaceFamily(file), px, bold);
      context.fillStyle = VW.Css(rgb);
      context.textBaseline = 'alphabetic';
      var ascent = Math.round(context.measureText(line).fontBoundingBoxAscent);
      context.fillText(line, x, y + ascent);
      VW.Restore(context);
    },

    PaintClip: function (f, left, top, right, bottom) {
      var context = f.ctx;
      VW.Save(context);
      context.beginPath();
      VW.DeviceRect(f, context, left, top, right, bottom);
      context.clip();
    },

    PaintUnclip: function (f) {
      VW.Restore(f.ctx);
    },

    vw_wake_at: function (deadline) {
      VW.WakeAt(deadline < 0 ? null : deadline);
    },

    vw_show_error: function (title, message) {
      VW.ShowError(UTF8ToString(title), UTF8ToString(message));
    },
  },

  // Each call from the program into the page: an error thrown here is raised in the program as
  // a C++ exception, which the layer's handlers catch and destructors unwind.
  vw_carried_picture_size: function () {
    return VW.Guard(VW.vw_carried_picture_size, arguments);
  },
  vw_carried_picture_pixels: function () {
    return VW.Guard(VW.vw_carried_picture_pixels, arguments);
  },
  vw_picture: function () {
    return VW.Guard(VW.vw_picture, arguments);
  },
  vw_text_extent: function () {
    return VW.Guard(VW.vw_text_extent, arguments);
  },
  vw_create: function () {
    return VW.Guard(VW.vw_create, arguments);
  },
  vw_destroy: function () {
    return VW.Guard(VW.vw_destroy, arguments);
  },
  vw_bounds: function () {
    return VW.Guard(VW.vw_bounds, arguments);
  },
  vw_visible: function () {
    return VW.Guard(VW.vw_visible, arguments);
  },
  vw_caption: function () {
    return VW.Guard(VW.vw_caption, arguments);
  },
  vw_font: function () {
    return VW.Guard(VW.vw_font, arguments);
  },
  vw_focused: function () {
    return VW.Guard(VW.vw_focused, arguments);
  },
  vw_focus: function () {
    return VW.Guard(VW.vw_focus, arguments);
  },
  vw_tab_order: function () {
    return VW.Guard(VW.vw_tab_order, arguments);
  },
  vw_icon: function () {
    return VW.Guard(VW.vw_icon, arguments);
  },
  vw_show: function () {
    return VW.Guard(VW.vw_show, arguments);
  },
  vw_close: function () {
    return VW.Guard(VW.vw_close, arguments);
  },
  vw_control_text: function () {
    return VW.Guard(VW.vw_control_text, arguments);
  },
  vw_request_paint: function () {
    return VW.Guard(VW.vw_request_paint, arguments);
  },
  vw_paint: function () {
    return VW.Guard(VW.vw_paint, arguments);
  },
  vw_wake_at: function () {
    return VW.Guard(VW.vw_wake_at, arguments);
  },
  vw_show_error: function () {
    return VW.Guard(VW.vw_show_error, arguments);
  },
};

autoAddDeps(LibraryVirdalonPage, '$VW');
mergeInto(LibraryManager.library, LibraryVirdalonPage);
