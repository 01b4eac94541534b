// The page's side of the browser backend: the DOM, the canvas, the faces, the timer and the
// error dialog, called from vcl/web/WebPage.h. Linked into the program with --js-library.
var LibraryVirdalonPage = {
  $VW__postset: 'VW.Hook();',
  $VW: {
    elements: [null],  // element ids: the form's root, its buttons and panels
    pictures: [null],  // picture ids: a canvas holding each picture's pixels
    decoded: {},       // carried pictures by file name: {width, height, data (RGBA)}
    texts: null,       // per graphic control: its text for assistive technology (a Map)
    form: null,        // the form's root: {root, canvas, ctx, texts}
    measure: null,     // a context that only measures text
    paintPending: false,
    wake: {deadline: null, timer: 0, channel: null},
    painted: false,

    Hook: function() {
      VW.texts = new Map();
      // Everything the program carries is ready before it starts: its faces are the page's
      // and its pictures are decoded, so that the first frame is whole.
      Module['onRuntimeInitialized'] = function() {
        VW.LoadCarried().then(function() { callMain([]); }, function(error) {
          VW.ShowError(document.title || 'Error', String(error && error.message || error));
        });
      };
    },

    LoadCarried: function() {
      var count = Module['_virdalon_web_carried_count']();
      var work = [];
      for (var i = 0; i < count; ++i) {
        var name = UTF8ToString(Module['_virdalon_web_carried_name'](i));
        var start = Module['_virdalon_web_carried_bytes'](i);
        var bytes = HEAPU8.slice(start, start + Module['_virdalon_web_carried_size'](i));
        if (/\.ttf$/.test(name)) work.push(VW.LoadFace(name, bytes));
        else if (/\.(bmp|png)$/.test(name)) work.push(VW.Decode(name, bytes));
      }
      return Promise.all(work);
    },

    // A face given to the page from its bytes, under a family named after its file: nothing
    // from the system's fonts and nothing fetched.
    FaceFamily: function(file) {
      return file ? 'virdalon-' + file.replace(/\.[^.]*$/, '') : 'sans-serif';
    },
    LoadFace: function(file, bytes) {
      var face = new FontFace(VW.FaceFamily(file), bytes.buffer);
      return face.load().then(function(loaded) { document.fonts.add(loaded); });
    },

    // The picture's pixels as the file has them, decoded by the browser's own codecs.
    Decode: function(name, bytes) {
      var type = /\.png$/.test(name) ? 'image/png' : 'image/bmp';
      var options = {premultiplyAlpha: 'none', colorSpaceConversion: 'none'};
      return createImageBitmap(new Blob([bytes], {type: type}), options).then(function(bitmap) {
        var canvas = document.createElement('canvas');
        canvas.width = bitmap.width;
        canvas.height = bitmap.height;
        var context = canvas.getContext('2d', {willReadFrequently: true});
        context.drawImage(bitmap, 0, 0);
        var image = context.getImageData(0, 0, bitmap.width, bitmap.height);
        VW.decoded[name] = {width: bitmap.width, height: bitmap.height, data: image.data,
                            bytes: bytes};
        bitmap.close();
      });
    },

    Css: function(rgb) { return '#' + (rgb & 0xFFFFFF).toString(16).padStart(6, '0'); },
    Font: function(family, px, bold) {
      return (bold ? 'bold ' : '') + px + 'px "' + family + '"';
    },

    // Device pixels: every edge goes through the same rounding, so that rectangles that meet
    // in the form's pixels meet in the screen's too, at any ratio, and leave nothing behind.
    // A device pixel belongs to the form's pixel under its centre.
    DeviceX: function(x) { return Math.ceil(x * VW.form.scaleX - 0.5); },
    DeviceY: function(y) { return Math.ceil(y * VW.form.scaleY - 0.5); },
    DeviceRect: function(context, l, t, r, b) {
      var x = VW.DeviceX(l), y = VW.DeviceY(t);
      context.rect(x, y, VW.DeviceX(r) - x, VW.DeviceY(b) - y);
    },

    // The canvas's own pixels are the screen's: its backing store is its size in device pixels,
    // and it stands at the page's origin, on a device pixel at any ratio.
    Resize: function() {
      var form = VW.form;
      if (!form) return;
      var ratio = form.ratio = window.devicePixelRatio || 1;
      var deviceWidth = Math.round(form.width * ratio);
      var deviceHeight = Math.round(form.height * ratio);
      form.canvas.style.width = form.width + 'px';
      form.canvas.style.height = form.height + 'px';
      if (form.canvas.width !== deviceWidth || form.canvas.height !== deviceHeight) {
        form.canvas.width = deviceWidth;
        form.canvas.height = deviceHeight;
      }
      form.scaleX = deviceWidth / Math.max(1, form.width);
      form.scaleY = deviceHeight / Math.max(1, form.height);
      form.ctx.imageSmoothingEnabled = false;
      Module['_virdalon_web_invalidate_all']();
    },

    // A new ratio (the page zoomed, the window moved to another screen) redraws it all: when
    // the browser says so, and at the latest with the next paint, for not every browser does.
    WatchRatio: function() {
      matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)')
          .addEventListener('change', function() {
            VW.Resize();
            VW.WatchRatio();
          }, {once: true});
    },

    // The picture at the form's ratio, each of its pixels the block of device pixels that
    // DeviceX and DeviceY give it: drawn one to one, never sampled by the browser.
    Enlarged: function(id) {
      var form = VW.form, source = VW.pictures[id];
      var key = form.scaleX + 'x' + form.scaleY;
      source.enlarged = source.enlarged || {};
      if (source.enlarged[key]) return source.enlarged[key];
      if (form.scaleX === 1 && form.scaleY === 1) return source.enlarged[key] = source;
      var width = source.width, height = source.height;
      var deviceWidth = VW.DeviceX(width), deviceHeight = VW.DeviceY(height);
      var from = source.getContext('2d').getImageData(0, 0, width, height).data;
      var canvas = document.createElement('canvas');
      canvas.width = deviceWidth;
      canvas.height = deviceHeight;
      var context = canvas.getContext('2d');
      var image = context.createImageData(deviceWidth, deviceHeight), to = new Uint32Array(image.data.buffer);
      var pixels = new Uint32Array(from.buffer, from.byteOffset, width * height);
      var xs = new Int32Array(deviceWidth);
      for (var x = 0; x < width; ++x)
        for (var d = VW.DeviceX(x); d < VW.DeviceX(x + 1); ++d) xs[d] = x;
      for (var y = 0; y < height; ++y) {
        for (var dy = VW.DeviceY(y); dy < VW.DeviceY(y + 1); ++dy) {
          var row = dy * deviceWidth, sourceRow = y * width;
          for (var dx = 0; dx < deviceWidth; ++dx) to[row + dx] = pixels[sourceRow + xs[dx]];
        }
      }
      context.putImageData(image, 0, 0);
      return source.enlarged[key] = canvas;
    },

    RequestPaint: function() {
      if (VW.paintPending) return;
      VW.paintPending = true;
      // After whatever the current task delivers: a wake-up's every event is painted at once.
      queueMicrotask(function() {
        VW.paintPending = false;
        if (VW.form && VW.form.ratio !== (window.devicePixelRatio || 1)) VW.Resize();
        Module['_virdalon_web_paint']();
        if (!VW.painted && VW.form && !VW.form.root.hidden) {
          VW.painted = true;
          performance.mark('virdalon-first-frame');  // for the benchmark's time to it
        }
      });
    },

    // The clock's alarm. A timer set from inside a timer's callback would be held to 4 ms at
    // the fifth level of nesting, so each one is set from a message task of its own. A hidden
    // page sets none: the clock, woken once it shows again, takes the time between as a stall
    // and goes on as after a pause (a timer that was already set fires in the meantime, at
    // most, as the browser throttles it).
    WakeAt: function(deadline) {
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
      wake.channel.port2.postMessage(0);
    },
    Arm: function() {
      var wake = VW.wake;
      if (wake.deadline === null || wake.timer || document.hidden) return;
      var wait = Math.max(0, Math.ceil(wake.deadline - performance.now()));
      wake.timer = setTimeout(VW.Fire, wait);
    },
    Fire: function() {
      var wake = VW.wake;
      wake.timer = 0;
      if (wake.deadline === null) return;
      if (performance.now() < wake.deadline || document.hidden) {
        wake.channel.port2.postMessage(0);
        return;
      }
      wake.deadline = null;
      Module['_virdalon_web_wake']();
    },

    // The error display: a modal dialog of the page's own, which leaves the page's tasks
    // running (the race goes on behind it) while nothing under it takes a click.
    ShowError: function(title, message) {
      var dialog = document.createElement('dialog');
      dialog.className = 'virdalon-error';
      dialog.setAttribute('role', 'alertdialog');
      var heading = document.createElement('h2');
      heading.textContent = title;
      var text = document.createElement('p');
      text.textContent = message;
      var form = document.createElement('form');
      form.method = 'dialog';
      var ok = document.createElement('button');
      ok.textContent = 'OK';
      ok.autofocus = true;
      form.appendChild(ok);
      dialog.append(heading, text, form);
      dialog.addEventListener('close', function() { dialog.remove(); });
      document.body.appendChild(dialog);
      dialog.showModal();
    },
  },

  vw_carried_picture_size__deps: ['$VW'],
  vw_carried_picture_size: function(name, size) {
    var picture = VW.decoded[UTF8ToString(name)];
    if (!picture) return 0;
    HEAP32[size >> 2] = picture.width;
    HEAP32[(size >> 2) + 1] = picture.height;
    return 1;
  },

  vw_carried_picture_pixels__deps: ['$VW'],
  vw_carried_picture_pixels: function(name, pixels) {
    var picture = VW.decoded[UTF8ToString(name)];
    var data = picture.data, out = pixels >> 2;
    for (var i = 0, n = picture.width * picture.height; i < n; ++i) {
      HEAPU32[out + i] =
          (0xFF000000 | (data[4 * i] << 16) | (data[4 * i + 1] << 8) | data[4 * i + 2]) >>> 0;
    }
  },

  vw_picture__deps: ['$VW'],
  vw_picture: function(pixels, width, height) {
    var canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    var context = canvas.getContext('2d');
    var image = context.createImageData(width, height);
    var data = image.data, from = pixels >> 2;
    for (var i = 0, n = width * height; i < n; ++i) {
      var pixel = HEAPU32[from + i];
      data[4 * i] = (pixel >> 16) & 0xFF;
      data[4 * i + 1] = (pixel >> 8) & 0xFF;
      data[4 * i + 2] = pixel & 0xFF;
      data[4 * i + 3] = 0xFF;
    }
    context.putImageData(image, 0, 0);
    VW.pictures.push(canvas);
    return VW.pictures.length - 1;
  },

  vw_text_extent__deps: ['$VW'],
  vw_text_extent: function(text, file, px, bold, size) {
    if (!VW.measure) VW.measure = document.createElement('canvas').getContext('2d');
    var context = VW.measure;
    context.font = VW.Font(VW.FaceFamily(UTF8ToString(file)), px, bold);
    var metrics = context.measureText(UTF8ToString(text));
    HEAP32[size >> 2] = Math.round(metrics.width);
    HEAP32[(size >> 2) + 1] =
        Math.round(metrics.fontBoundingBoxAscent) + Math.round(metrics.fontBoundingBoxDescent);
  },

  vw_create__deps: ['$VW'],
  vw_create: function(kind, parent, name) {
    var element;
    if (kind === 0) {
      element = document.createElement('div');
      element.className = 'virdalon-form';
      element.hidden = true;
      var canvas = document.createElement('canvas');
      canvas.setAttribute('aria-hidden', 'true');
      var texts = document.createElement('div');
      texts.className = 'virdalon-texts';
      texts.setAttribute('aria-live', 'polite');
      element.append(canvas, texts);
      // Opaque, and drawn as soon as painted rather than through every step of the page's
      // compositing: a race's frames cost the renderer about a third less.
      var context = canvas.getContext('2d', {alpha: false, desynchronized: true});
      VW.form = {root: element, canvas: canvas, ctx: context,
                 texts: texts, width: 0, height: 0, scaleX: 1, scaleY: 1};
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
    var id = VW.elements.length - 1;
    if (kind === 1) {
      element.addEventListener('click', function() { Module['_virdalon_web_click'](id); });
    }
    if (parent) VW.elements[parent].appendChild(element);
    return id;
  },

  vw_destroy__deps: ['$VW'],
  vw_destroy: function(id) {
    var element = VW.elements[id];
    if (!element) return;
    element.remove();
    VW.elements[id] = null;
    if (VW.form && VW.form.root === element) VW.form = null;
  },

  vw_bounds__deps: ['$VW'],
  vw_bounds: function(id, left, top, width, height) {
    var element = VW.elements[id];
    if (VW.form && VW.form.root === element) {
      // The page places nothing: the form's frame position is the desktop's.
      element.style.width = width + 'px';
      element.style.height = height + 'px';
      VW.form.width = width;
      VW.form.height = height;
      VW.Resize();
      return;
    }
    element.style.left = left + 'px';
    element.style.top = top + 'px';
    element.style.width = width + 'px';
    element.style.height = height + 'px';
  },

  vw_visible__deps: ['$VW'],
  vw_visible: function(id, visible) {
    var element = VW.elements[id];
    if (!(VW.form && VW.form.root === element)) element.hidden = !visible;
  },

  vw_caption__deps: ['$VW'],
  vw_caption: function(id, text) {
    var element = VW.elements[id];
    if (VW.form && VW.form.root === element) document.title = UTF8ToString(text);
    else if (element.tagName === 'BUTTON') element.textContent = UTF8ToString(text);
  },

  vw_font__deps: ['$VW'],
  vw_font: function(id, file, px, bold) {
    VW.elements[id].style.font = VW.Font(VW.FaceFamily(UTF8ToString(file)), px, bold);
  },

  vw_focused__deps: ['$VW'],
  vw_focused: function(id) { return document.activeElement === VW.elements[id] ? 1 : 0; },

  vw_focus__deps: ['$VW'],
  vw_focus: function(id) { VW.elements[id].focus(); },

  // Tab follows the document's order: the children go in the chain's order.
  vw_tab_order__deps: ['$VW'],
  vw_tab_order: function(ids, count) {
    for (var i = 0; i < count; ++i) {
      var element = VW.elements[HEAP32[(ids >> 2) + i]];
      if (element) element.parentNode.appendChild(element);
    }
  },

  vw_icon__deps: ['$VW'],
  vw_icon: function(name) {
    var picture = VW.decoded[UTF8ToString(name)];
    if (!picture || !/\.png$/.test(UTF8ToString(name))) return;
    var link = document.createElement('link');
    link.rel = 'icon';
    link.type = 'image/png';
    link.sizes = picture.width + 'x' + picture.height;
    link.href = URL.createObjectURL(new Blob([picture.bytes], {type: 'image/png'}));
    document.head.appendChild(link);
  },

  vw_show__deps: ['$VW'],
  vw_show: function(id) {
    var element = VW.elements[id];
    if (!element.isConnected) (document.getElementById('virdalon') || document.body).appendChild(element);
    element.hidden = false;
    if (VW.form && VW.form.root === element && !VW.form.watched) {
      VW.form.watched = true;
      VW.WatchRatio();
    }
  },

  // The last window closed: the program has ended. A page that a script opened closes; any
  // other shows that the game is over, with a way back.
  vw_close__deps: ['$VW'],
  vw_close: function(id) {
    var element = VW.elements[id];
    element.hidden = true;
    VW.WakeAt(null);
    // Only a window that a script opened may close itself; any other would say so.
    if (window.opener) window.close();
    var ended = document.getElementById('virdalon-ended');
    if (ended) ended.hidden = false;
  },

  // What assistive technology reads for a graphic control: its text, where it shows.
  vw_control_text__deps: ['$VW'],
  vw_control_text: function(key, name, text, left, top, width, height) {
    if (!VW.form) return;
    var node = VW.texts.get(key);
    if (!node) {
      node = document.createElement('div');
      node.dataset.name = UTF8ToString(name);
      VW.form.texts.appendChild(node);
      VW.texts.set(key, node);
    }
    node.textContent = UTF8ToString(text);
    node.style.left = left + 'px';
    node.style.top = top + 'px';
    node.style.width = width + 'px';
    node.style.height = height + 'px';
  },

  vw_request_paint__deps: ['$VW'],
  vw_request_paint: function() { VW.RequestPaint(); },

  vw_paint_begin__deps: ['$VW'],
  vw_paint_begin: function(rects, count) {
    var context = VW.form.ctx;
    context.save();
    context.beginPath();
    for (var i = 0; i < count; ++i) {
      var r = (rects >> 2) + 4 * i;
      VW.DeviceRect(context, HEAP32[r], HEAP32[r + 1], HEAP32[r + 2], HEAP32[r + 3]);
    }
    context.clip();
  },

  vw_paint_end__deps: ['$VW'],
  vw_paint_end: function() { VW.form.ctx.restore(); },

  vw_fill__deps: ['$VW'],
  vw_fill: function(left, top, right, bottom, rgb) {
    var context = VW.form.ctx;
    context.fillStyle = VW.Css(rgb);
    var x = VW.DeviceX(left), y = VW.DeviceY(top);
    context.fillRect(x, y, VW.DeviceX(right) - x, VW.DeviceY(bottom) - y);
  },

  // The part of the picture at whole device pixels, each of its pixels a block of them, copied
  // one to one from the picture enlarged as a whole where the whole picture stands: a part
  // repainted shows the very device pixels that the whole did, at any ratio.
  vw_draw__deps: ['$VW'],
  vw_draw: function(picture, sx, sy, width, height, x, y) {
    var ox = VW.DeviceX(x - sx), oy = VW.DeviceY(y - sy);
    var left = VW.DeviceX(x), top = VW.DeviceY(y);
    var right = VW.DeviceX(x + width), bottom = VW.DeviceY(y + height);
    VW.form.ctx.drawImage(VW.Enlarged(picture), left - ox, top - oy, right - left, bottom - top,
                          left, top, right - left, bottom - top);
  },

  // Text at the screen's own resolution, its line's top at x, y.
  vw_text_out__deps: ['$VW'],
  vw_text_out: function(x, y, text, file, px, bold, rgb) {
    var form = VW.form, context = form.ctx;
    context.save();
    context.setTransform(form.scaleX, 0, 0, form.scaleY, 0, 0);
    context.font = VW.Font(VW.FaceFamily(UTF8ToString(file)), px, bold);
    context.fillStyle = VW.Css(rgb);
    context.textBaseline = 'alphabetic';
    var line = UTF8ToString(text);
    var ascent = Math.round(context.measureText(line).fontBoundingBoxAscent);
    context.fillText(line, x, y + ascent);
    context.restore();
  },

  vw_clip__deps: ['$VW'],
  vw_clip: function(left, top, right, bottom) {
    var context = VW.form.ctx;
    context.save();
    context.beginPath();
    VW.DeviceRect(context, left, top, right, bottom);
    context.clip();
  },

  vw_unclip__deps: ['$VW'],
  vw_unclip: function() { VW.form.ctx.restore(); },

  vw_wake_at__deps: ['$VW'],
  vw_wake_at: function(deadline) { VW.WakeAt(deadline < 0 ? null : deadline); },

  vw_show_error__deps: ['$VW'],
  vw_show_error: function(title, message) {
    VW.ShowError(UTF8ToString(title), UTF8ToString(message));
  },
};

autoAddDeps(LibraryVirdalonPage, '$VW');
mergeInto(LibraryManager.library, LibraryVirdalonPage);
