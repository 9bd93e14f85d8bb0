// The page around the program (velomi.js, velomi.wasm): the canvas, the status strip under it, the
// working folder in the browser's storage (IndexedDB, seeded once from the shipped files), the
// buttons to download a saved view or the screen and to add a .fid or .pal to the folder, the
// address's key script, and the mouse on the canvas, reported to the program's host as gestures
// (with the frame a zoom drag will give drawn over the canvas while the button is held). The page's
// own words are in the program's language: the address's lang=, else the browser's.
'use strict';

var Module = (function () {
  var STORE = '/idb';               // kept in IndexedDB
  var FOLDER = STORE + '/folder';   // the program's working folder
  var SEEDED = STORE + '/seeded';   // made once the shipped files are in the folder
  var SHIPPED = '/shipped';         // the shipped files, packed with the program
  var FIELDS = ['keys', 'seed', 'patience', 'lang', 'nomouse', 'nostatus', 'nofma'];
  var FLAGS = ['nomouse', 'nostatus', 'nofma'];  // fields without a value
  var MAX_VIEW_BYTES = 4096;        // a saved view is a few short lines
  var PALETTE_BYTES = 768;

  // The page's own words, in both languages; {0}, {1} are filled in.
  var TEXTS = {
    en: {
      title: 'velomi',
      screen: 'velomi screen',
      loading: 'Loading…',
      screenPng: 'Screen as PNG',
      savedViews: 'saved views',
      noViews: '(no saved views)',
      downloadView: 'Download view',
      addFile: 'Add a .fid or .pal (or drop it here)',
      restart: 'Start again',
      clickToStart: 'Click the screen, then use the keyboard.',
      replaying: 'Replaying the key script of the address…',
      replayDone: 'Replay done (exit {0}, {1} ms).',
      ended: 'The program has ended ({0}). The folder is kept in the browser\'s storage.',
      stopped: 'The program stopped: {0}',
      cannotSave: 'Could not save the folder in the browser\'s storage: {0}',
      noStorage: 'The browser\'s storage cannot be used ({0}): files last until the page is closed.',
      noViewChosen: 'No saved view chosen.',
      noPng: 'The browser could not make a PNG of the screen.',
      badName: '"{0}" cannot be added: the name must be letters, digits, "_" or "-" and end in .fid or .pal',
      nameTaken: '"{0}" cannot be added: the folder has a file of that name already',
      paletteSize: '"{0}" cannot be added: a palette has {1} bytes, this file {2}',
      viewSize: '"{0}" cannot be added: a saved view has 1 to {1} bytes, this file {2}',
      notReadWhole: '"{0}" could not be read whole',
      added: '"{0}" is in the folder now.',
      unknownField: 'the address has an unknown field "{0}" (known: {1})',
      flagValue: 'the field "{0}" of the address takes no value',
      badEncoding: 'the field "{0}" of the address is not valid percent-encoding',
      threads: '{0} threads',
      threadsWhy: 'The pictures are computed on {0} threads: the page is cross-origin isolated.',
      oneThread: 'One thread',
      oneThreadWhy: 'The pictures are computed on one thread: the server does not make the page cross-origin ' +
                    'isolated (it does not send Cross-Origin-Opener-Policy: same-origin and ' +
                    'Cross-Origin-Embedder-Policy: require-corp).'
    },
    sv: {
      title: 'velomi',
      screen: 'velomis skärm',
      loading: 'Laddar…',
      screenPng: 'Skärmen som PNG',
      savedViews: 'sparade vyer',
      noViews: '(inga sparade vyer)',
      downloadView: 'Ladda ned vyn',
      addFile: 'Lägg till en .fid eller .pal (eller släpp den här)',
      restart: 'Starta igen',
      clickToStart: 'Klicka på skärmen och använd sedan tangentbordet.',
      replaying: 'Spelar upp adressens tangentskript…',
      replayDone: 'Uppspelningen är klar (slutkod {0}, {1} ms).',
      ended: 'Programmet har slutat ({0}). Mappen finns kvar i webbläsarens lagring.',
      stopped: 'Programmet stannade: {0}',
      cannotSave: 'Mappen kunde inte sparas i webbläsarens lagring: {0}',
      noStorage: 'Webbläsarens lagring kan inte användas ({0}): filerna finns kvar bara tills sidan stängs.',
      noViewChosen: 'Ingen sparad vy är vald.',
      noPng: 'Webbläsaren kunde inte göra en PNG av skärmen.',
      badName: '"{0}" kan inte läggas till: namnet ska vara bokstäver, siffror, "_" eller "-" och sluta på .fid eller .pal',
      nameTaken: '"{0}" kan inte läggas till: mappen har redan en fil med det namnet',
      paletteSize: '"{0}" kan inte läggas till: en palett har {1} byte, den här filen {2}',
      viewSize: '"{0}" kan inte läggas till: en sparad vy har 1 till {1} byte, den här filen {2}',
      notReadWhole: '"{0}" kunde inte läsas hel',
      added: '"{0}" finns i mappen nu.',
      unknownField: 'adressen har ett okänt fält "{0}" (kända: {1})',
      flagValue: 'adressens fält "{0}" tar inget värde',
      badEncoding: 'adressens fält "{0}" är inte giltig procentkodning',
      threads: '{0} trådar',
      threadsWhy: 'Bilderna räknas på {0} trådar: sidan är korsursprungsisolerad.',
      oneThread: 'En tråd',
      oneThreadWhy: 'Bilderna räknas på en tråd: servern gör inte sidan korsursprungsisolerad (den skickar inte ' +
                    'Cross-Origin-Opener-Policy: same-origin och Cross-Origin-Embedder-Policy: require-corp).'
    }
  };

  var canvas = document.getElementById('velomi-screen');
  var context = canvas.getContext('2d');
  var messageElement = document.getElementById('velomi-message');
  var resultElement = document.getElementById('velomi-result');
  var statusElement = document.getElementById('velomi-status');

  function message(text, isError) {
    messageElement.textContent = text;
    messageElement.classList.toggle('velomi-error', !!isError);
  }

  // The address: #keys=SCRIPT&seed=N&patience=N&lang=sv|en&nomouse&nostatus&nofma, each value percent-encoded (a
  // "+" stays a "+"). nofma: the program's build without the fused multiply-add even where the browser has it.
  function parseRequest(hash) {
    var request = {};
    if (!hash || hash === '#') return request;
    var parts = hash.slice(1).split('&');
    for (var i = 0; i < parts.length; ++i) {
      if (parts[i] === '') continue;
      var eq = parts[i].indexOf('=');
      var name = eq < 0 ? parts[i] : parts[i].slice(0, eq);
      var raw = eq < 0 ? '' : parts[i].slice(eq + 1);
      if (FIELDS.indexOf(name) < 0) {
        request.fault = ['unknownField', name, FIELDS.join(', ')];
        return request;
      }
      if (FLAGS.indexOf(name) >= 0 && eq >= 0) {
        request.fault = ['flagValue', name];
        return request;
      }
      try {
        request[name] = decodeURIComponent(raw);
      } catch (e) {
        request.fault = ['badEncoding', name];
        return request;
      }
    }
    return request;
  }

  var request = parseRequest(window.location.hash);
  // Without lang= in the address, the browser's language: Swedish for sv*, English for any other.
  var browserLanguage = /^sv\b/i.test(navigator.language || '') ? 'sv' : 'en';
  if (!request.fault && request.lang === undefined) request.lang = browserLanguage;
  var language = request.lang === 'sv' || request.lang === 'en' ? request.lang : browserLanguage;

  // The page's text `id` in its language, with {0}, {1}, ... filled in from the other arguments.
  function say(id) {
    var args = Array.prototype.slice.call(arguments, 1);
    return TEXTS[language][id].replace(/\{(\d)\}/g, function (all, n) { return String(args[+n]); });
  }
  if (request.fault) request.error = say.apply(null, request.fault);

  // The page's own words in place.
  (function () {
    document.documentElement.lang = language;
    document.title = say('title');
    canvas.setAttribute('aria-label', say('screen'));
    messageElement.textContent = say('loading');
    document.getElementById('velomi-png').textContent = say('screenPng');
    document.getElementById('velomi-views').setAttribute('aria-label', say('savedViews'));
    document.getElementById('velomi-download').textContent = say('downloadView');
    document.getElementById('velomi-restart').textContent = say('restart');
    var drop = document.getElementById('velomi-drop');
    drop.replaceChild(document.createTextNode(say('addFile')), drop.firstChild);
  })();

  // The footer's language switch: the same address with the other language in it, kept there.
  (function () {
    var link = document.getElementById('velomi-lang');
    var other = language === 'sv' ? 'en' : 'sv';
    var parts = window.location.hash.replace(/^#/, '').split('&').filter(function (part) {
      return part !== '' && part !== 'lang' && part.indexOf('lang=') !== 0;
    });
    parts.push('lang=' + other);
    link.href = '#' + parts.join('&');
    link.textContent = other === 'sv' ? 'Svenska' : 'English';
    link.lang = other;
  })();
  // The program: its threaded build where the page is cross-origin isolated (a threaded build needs
  // SharedArrayBuffer, which only such a page has), its build on one thread anywhere else.
  var threaded = window.crossOriginIsolated === true && typeof SharedArrayBuffer === 'function';
  var threadCount = threaded ? Math.max(1, navigator.hardwareConcurrency || 1) : 1;
  var threadsElement = document.getElementById('velomi-threads');
  threadsElement.textContent = say(threaded ? 'threads' : 'oneThread', threadCount);
  threadsElement.title = say(threaded ? 'threadsWhy' : 'oneThreadWhy', threadCount);
  threadsElement.classList.toggle('velomi-warning', !threaded);

  var replaying = request.keys !== undefined || request.error !== undefined;
  if (request.nostatus !== undefined) statusElement.hidden = true;
  window.addEventListener('hashchange', function () { window.location.reload(); });

  // ---- the working folder ----

  var syncing = null;      // the running save, a promise
  var syncAgain = false;   // a change came while it ran

  function syncfs(populate) {
    return new Promise(function (resolve, reject) {
      FS.syncfs(populate, function (error) { if (error) reject(error); else resolve(); });
    });
  }

  function exists(path) {
    try { FS.stat(path); return true; } catch (e) { return false; }
  }

  function saveFolder() {
    if (!storageOk) return Promise.resolve();
    if (syncing) { syncAgain = true; return syncing; }
    syncing = syncfs(false).catch(function (e) {
      message(say('cannotSave', e), true);
    }).then(function () {
      syncing = null;
      if (syncAgain) { syncAgain = false; return saveFolder(); }
    });
    return syncing;
  }

  async function savedFolder() {
    while (syncing) await syncing;
  }

  var storageOk = true;

  async function openFolder() {
    FS.mkdir(STORE);
    try {
      FS.mount(IDBFS, {}, STORE);
      await syncfs(true);
    } catch (e) {
      storageOk = false;
      message(say('noStorage', e), true);
    }
    if (!exists(FOLDER)) FS.mkdir(FOLDER);
    if (!exists(SEEDED)) {
      // The shipped files, once; a file already in the folder is never replaced.
      var taken = FS.readdir(FOLDER).map(function (n) { return n.toLowerCase(); });
      FS.readdir(SHIPPED).forEach(function (name) {
        if (name === '.' || name === '..' || taken.indexOf(name.toLowerCase()) >= 0) return;
        FS.writeFile(FOLDER + '/' + name, FS.readFile(SHIPPED + '/' + name));
      });
      FS.writeFile(SEEDED, '1');
      await saveFolder();
    }
    FS.chdir(FOLDER);
    refreshViews();
    if (request.error) {
      failReplay(request.error);
    } else if (storageOk) {
      message(say(replaying ? 'replaying' : 'clickToStart'));
    }
    return 0;
  }

  function folderNames() {
    return FS.readdir(FOLDER).filter(function (n) {
      return n !== '.' && n !== '..' && FS.isFile(FS.stat(FOLDER + '/' + n).mode);
    }).sort();
  }

  // ---- downloads ----

  function download(blob, name) {
    var link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function () { URL.revokeObjectURL(link.href); }, 10000);
  }

  var views = document.getElementById('velomi-views');

  // A saved view's title: its first line, as the file holds it (the page shows it as text).
  function viewTitle(name) {
    try {
      var bytes = FS.readFile(FOLDER + '/' + name);
      var end = 0;
      while (end < bytes.length && end < 80 && bytes[end] !== 10 && bytes[end] !== 13) ++end;
      var title = '';
      for (var i = 0; i < end; ++i) if (bytes[i] >= 32 && bytes[i] !== 127) title += String.fromCharCode(bytes[i]);
      return title.trim();
    } catch (e) {
      return '';
    }
  }
  function refreshViews() {
    var chosen = views.value;
    views.textContent = '';
    folderNames().filter(function (n) { return /\.fid$/i.test(n); }).forEach(function (n) {
      var option = document.createElement('option');
      option.value = n;
      var title = viewTitle(n);
      option.textContent = title ? n + ' \u2014 ' + title : n;
      views.appendChild(option);
    });
    if (chosen) views.value = chosen;
    if (!views.options.length) {
      var none = document.createElement('option');
      none.value = '';
      none.textContent = say('noViews');
      views.appendChild(none);
    }
  }
  views.addEventListener('focus', refreshViews);
  views.addEventListener('mousedown', refreshViews);

  function backToScreen(button) { button.blur(); canvas.focus(); }

  document.getElementById('velomi-download').addEventListener('click', function (event) {
    backToScreen(event.currentTarget);
    var name = views.value;
    if (!name || !exists(FOLDER + '/' + name)) { message(say('noViewChosen'), true); return; }
    download(new Blob([FS.readFile(FOLDER + '/' + name)], { type: 'application/octet-stream' }), name);
  });

  // ---- the screen as a PNG, with the text chunks the desktop's screenshot has ----

  var CRC_TABLE = (function () {
    var table = new Uint32Array(256);
    for (var n = 0; n < 256; ++n) {
      var c = n;
      for (var k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      table[n] = c >>> 0;
    }
    return table;
  })();

  function crc32(bytes) {
    var c = 0xffffffff;
    for (var i = 0; i < bytes.length; ++i) c = CRC_TABLE[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  }

  // The bytes the program gives for text chunk `which` (0: the view, 1: Software).
  function pngText(which) {
    if (typeof Module._velomi_png_text !== 'function') return null;
    var at = Module._velomi_png_text(which);
    var end = at;
    while (HEAPU8[end] !== 0) ++end;
    return end > at ? HEAPU8.slice(at, end) : null;
  }

  function textChunk(keyword, text) {
    var body = new Uint8Array(4 + keyword.length + 1 + text.length);
    for (var i = 0; i < 4; ++i) body[i] = 'tEXt'.charCodeAt(i);
    for (var j = 0; j < keyword.length; ++j) body[4 + j] = keyword.charCodeAt(j);
    body.set(text, 4 + keyword.length + 1);  // the keyword's NUL lies between
    var chunk = new Uint8Array(4 + body.length + 4);
    var view = new DataView(chunk.buffer);
    view.setUint32(0, body.length - 4);
    chunk.set(body, 4);
    view.setUint32(4 + body.length, crc32(body));
    return chunk;
  }

  // The canvas's PNG with the chunks put right after IHDR (8 bytes of signature, 25 of IHDR).
  function withTexts(png) {
    var chunks = [];
    var viewText = pngText(0);
    if (viewText) chunks.push(textChunk('velomi.view', viewText));
    var software = pngText(1);
    if (software) chunks.push(textChunk('Software', software));
    var size = png.length + chunks.reduce(function (sum, c) { return sum + c.length; }, 0);
    var out = new Uint8Array(size);
    out.set(png.subarray(0, 33), 0);
    var at = 33;
    chunks.forEach(function (c) { out.set(c, at); at += c.length; });
    out.set(png.subarray(33), at);
    return out;
  }

  document.getElementById('velomi-png').addEventListener('click', function (event) {
    backToScreen(event.currentTarget);
    canvas.toBlob(function (blob) {
      if (!blob) { message(say('noPng'), true); return; }
      blob.arrayBuffer().then(function (buffer) {
        download(new Blob([withTexts(new Uint8Array(buffer))], { type: 'image/png' }), 'velomi.png');
      });
    }, 'image/png');
  });

  // ---- uploads: outside input, checked before anything is written ----

  function checkUpload(name, size) {
    if (!/^[A-Za-z0-9_\-]{1,32}\.(fid|pal)$/i.test(name)) return say('badName', name);
    var lower = name.toLowerCase();
    if (folderNames().some(function (n) { return n.toLowerCase() === lower; })) return say('nameTaken', name);
    if (/\.pal$/i.test(name) && size !== PALETTE_BYTES) return say('paletteSize', name, PALETTE_BYTES, size);
    if (/\.fid$/i.test(name) && (size === 0 || size > MAX_VIEW_BYTES)) return say('viewSize', name, MAX_VIEW_BYTES, size);
    return '';
  }

  async function addFiles(fileList) {
    for (var i = 0; i < fileList.length; ++i) {
      var file = fileList[i];
      var problem = checkUpload(file.name, file.size);
      if (problem) { message(problem, true); continue; }
      var bytes = new Uint8Array(await file.arrayBuffer());
      if (bytes.length !== file.size) { message(say('notReadWhole', file.name), true); continue; }
      FS.writeFile(FOLDER + '/' + file.name, bytes);
      await saveFolder();
      refreshViews();
      message(say('added', file.name));
    }
  }

  var upload = document.getElementById('velomi-upload');
  upload.addEventListener('change', function () {
    addFiles(upload.files).finally(function () { upload.value = ''; canvas.focus(); });
  });
  var drop = document.getElementById('velomi-drop');
  drop.addEventListener('dragover', function (e) { e.preventDefault(); drop.classList.add('velomi-over'); });
  drop.addEventListener('dragleave', function () { drop.classList.remove('velomi-over'); });
  drop.addEventListener('drop', function (e) {
    e.preventDefault();
    drop.classList.remove('velomi-over');
    addFiles(e.dataTransfer.files);
  });

  // ---- the mouse: gestures in the emulated screen's coordinates ----
  // The program's host turns them into keys (src/host/); the page only says where they fall on the
  // canvas, as fractions of its shown width and height (the canvas is the picture, scaled to 4:3).

  var POINTER = { click: 0, rightClick: 1, doubleClick: 2, move: 3, drag: 4, wheel: 5, back: 6, forward: 7, pan: 8 };
  var DRAG_DISTANCE = 3;        // CSS pixels the pointer moves with the button held before it drags
  var WHEEL_NOTCH = [100, 3, 1]; // a notch in pixels, lines and pages (WheelEvent.deltaMode)

  function where(event) {
    var r = canvas.getBoundingClientRect();
    return { u: (event.clientX - r.left) / r.width, v: (event.clientY - r.top) / r.height };
  }

  function report(kind, at, to, amount) {
    if (typeof Module._velomi_pointer !== 'function') return;
    to = to || at;
    Module._velomi_pointer(kind, at.u, at.v, to.u, to.v, amount || 0);
  }

  // The press of the left button (a zoom drag; with Shift a pan) or the middle one (a pan) on the
  // canvas: where, which button, and whether it has become a drag.
  var press = null;
  var wheelRest = 0; // the part of a notch the wheel has turned

  // ---- the frame of a zoom drag, drawn over the canvas (never into the program's screen) ----
  // The program's host says which box the drag will give (the closest one the zoom box's keys
  // make); the page draws it white on a black edge, as the window does, so that it shows on every
  // palette.

  var overlay = document.getElementById('velomi-overlay');
  var overlayContext = overlay.getContext('2d');

  function hideDragFrame() { overlay.hidden = true; }

  function showDragFrame(from, to) {
    if (typeof Module._velomi_drag_frame !== 'function') return hideDragFrame();
    var at = Module._velomi_drag_frame(from.u, from.v, to.u, to.v);
    if (!at) return hideDragFrame();
    var edges = HEAPF64.slice(at >> 3, (at >> 3) + 4);
    var r = canvas.getBoundingClientRect();
    var ratio = window.devicePixelRatio || 1;
    var width = Math.max(1, Math.round(r.width * ratio)), height = Math.max(1, Math.round(r.height * ratio));
    overlay.style.left = r.left + 'px';
    overlay.style.top = r.top + 'px';
    overlay.style.width = r.width + 'px';
    overlay.style.height = r.height + 'px';
    if (overlay.width !== width || overlay.height !== height) {
      overlay.width = width;
      overlay.height = height;
    }
    var line = Math.max(1, Math.round(ratio));
    var x1 = Math.round(edges[0] * width), y1 = Math.round(edges[1] * height);
    var x2 = Math.max(x1 + 2 * line, Math.round(edges[2] * width));
    var y2 = Math.max(y1 + 2 * line, Math.round(edges[3] * height));
    overlayContext.clearRect(0, 0, width, height);
    overlayContext.fillStyle = '#000';
    overlayContext.fillRect(x1 - line, y1 - line, x2 - x1 + 2 * line, y2 - y1 + 2 * line);
    overlayContext.fillStyle = '#fff';
    overlayContext.fillRect(x1, y1, x2 - x1, y2 - y1);
    overlayContext.clearRect(x1 + line, y1 + line, x2 - x1 - 2 * line, y2 - y1 - 2 * line);
    overlay.hidden = false;
  }

  canvas.addEventListener('mousedown', function (e) {
    if (e.button === 1) e.preventDefault();  // no scrolling by the middle button over the canvas
    if (e.button !== 0 && e.button !== 1) return;
    press = { at: where(e), x: e.clientX, y: e.clientY, button: e.button, pan: e.button === 1 || e.shiftKey,
              dragging: false };
  });
  window.addEventListener('mousemove', function (e) {
    if (press) {
      if (Math.abs(e.clientX - press.x) >= DRAG_DISTANCE || Math.abs(e.clientY - press.y) >= DRAG_DISTANCE)
        press.dragging = true;
      if (press.dragging && !press.pan) showDragFrame(press.at, where(e));
    } else if (e.target === canvas) {
      report(POINTER.move, where(e));
    }
  });
  window.addEventListener('mouseup', function (e) {
    if (e.button === 3 || e.button === 4) {  // the mouse's back and forward buttons
      e.preventDefault();
      report(e.button === 3 ? POINTER.back : POINTER.forward, where(e));
      return;
    }
    if (e.button === 2 && e.target === canvas) { report(POINTER.rightClick, where(e)); return; }
    if (!press || e.button !== press.button) return;
    var start = press;
    press = null;
    hideDragFrame();
    if (start.pan) {
      if (start.dragging) report(POINTER.pan, start.at, where(e));
    } else if (start.dragging) {
      report(POINTER.drag, start.at, where(e));
    } else {
      report(e.detail >= 2 ? POINTER.doubleClick : POINTER.click, where(e));
    }
  });
  // A press that the page loses (the window left, the button let go elsewhere) ends without a gesture.
  window.addEventListener('blur', function () { press = null; hideDragFrame(); });
  // The page stays where it is on the back and forward buttons.
  window.addEventListener('auxclick', function (e) { if (e.button === 3 || e.button === 4) e.preventDefault(); });
  window.addEventListener('mousedown', function (e) { if (e.button === 3 || e.button === 4) e.preventDefault(); });
  canvas.addEventListener('contextmenu', function (e) { e.preventDefault(); });
  canvas.addEventListener('wheel', function (e) {
    e.preventDefault();
    wheelRest += -e.deltaY / (WHEEL_NOTCH[e.deltaMode] || WHEEL_NOTCH[0]);  // away from the user: positive
    var notches = wheelRest > 0 ? Math.floor(wheelRest) : Math.ceil(wheelRest);
    if (notches === 0) return;
    wheelRest -= notches;
    report(POINTER.wheel, where(e), null, notches);
  }, { passive: false });

  // ---- the replay's results ----

  var records = [];
  var frame = null;  // the screen's pixels, where they must be copied out of the program's memory

  var restart = document.getElementById('velomi-restart');
  restart.addEventListener('click', function () { window.location.reload(); });

  async function sha256(bytes) {
    if (!(window.crypto && crypto.subtle)) return 'unavailable (the page is not in a secure context)';
    var digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
    return Array.prototype.map.call(digest, function (b) { return ('0' + b.toString(16)).slice(-2); }).join('');
  }

  function base64(bytes) {
    var s = '';
    for (var i = 0; i < bytes.length; ++i) s += String.fromCharCode(bytes[i]);
    return btoa(s);
  }

  function publish(result) {
    resultElement.textContent = JSON.stringify(result);
    resultElement.setAttribute('data-done', '1');
  }

  function failReplay(text) {
    message(text, true);
    publish({ error: text });
  }

  async function finish(code) {
    await savedFolder();
    refreshViews();
    if (!replaying) {
      message(say('ended', code));
      document.body.classList.add('velomi-ended');
      restart.hidden = false;
      restart.focus();
      return;
    }
    if (code === 2 && records.length === 0) return;  // the message says what is wrong
    var shots = {};
    for (var i = 0; i < records.length; ++i) {
      var r = records[i];
      shots[r.name] = {
        state: r.state, text: r.text, status: r.status, kind: r.kind, width: r.width, height: r.height,
        pixels: await sha256(r.samples), palette: r.palette ? await sha256(r.palette) : null
      };
    }
    var work = {};
    var files = {};  // the small files (views, counter, palettes) themselves
    var names = folderNames();
    for (var j = 0; j < names.length; ++j) {
      var bytes = FS.readFile(FOLDER + '/' + names[j]);
      work[names[j]] = await sha256(bytes);
      if (bytes.length <= MAX_VIEW_BYTES) files[names[j]] = base64(bytes);
    }
    publish({ exit: code, replayMs: Module.velomiReplayMs, threads: Module.velomiThreads,
              lanes: Module.velomiLanes, threadNotice: threadsElement.textContent, shots: shots, work: work, files: files });
    message(say('replayDone', code, Math.round(Module.velomiReplayMs)));
  }

  return {
    canvas: canvas,
    velomiRequest: request,
    velomiOpenFolder: openFolder,
    velomiSaveFolder: function () { refreshViews(); saveFolder(); },
    velomiFinish: finish,
    velomiMessage: function (text) { failReplay(text); },
    velomiRecord: function (name, state, text, status, kind, width, height, samples, palette) {
      records.push({ name: name, state: state, text: text, status: status, kind: kind, width: width,
                     height: height, samples: samples, palette: palette });
    },
    velomiStatus: function (line) { statusElement.textContent = line; },
    // The program's screen, width x height RGBA pixels at pointer, of which the rectangle x, y, w, h
    // changed since the last call (the rest of the canvas is as that call left it).
    velomiPresent: function (pointer, width, height, x, y, w, h) {
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
        x = 0;
        y = 0;
        w = width;
        h = height;
      }
      var rowBytes = width * 4;
      if (typeof SharedArrayBuffer === 'function' && HEAPU8.buffer instanceof SharedArrayBuffer) {
        // The threaded build's memory is shared, and an ImageData takes no view of shared memory: the
        // changed rows are copied into one kept for the screen's size.
        if (!frame || frame.width !== width || frame.height !== height) frame = new ImageData(width, height);
        frame.data.set(HEAPU8.subarray(pointer + y * rowBytes, pointer + (y + h) * rowBytes), y * rowBytes);
        context.putImageData(frame, 0, 0, x, y, w, h);
      } else {
        var pixels = new Uint8ClampedArray(HEAPU8.buffer, pointer, width * height * 4);
        context.putImageData(new ImageData(pixels, width, height), 0, 0, x, y, w, h);
      }
    },
    print: function (text) { console.log(text); },
    printErr: function (text) { console.error(text); },
    onAbort: function (what) { message(say('stopped', what), true); }
  };
})();

document.getElementById('velomi-screen').focus();
(function () {
  // Whether the browser has relaxed SIMD's f64x2.relaxed_nmadd and fuses it (rounds c - a * b once),
  // as the program's -fma build needs for its exact products: a module of one function,
  // (a, b, c) -> lane 0 of relaxed_nmadd(splat a, splat b, splat c), run on a = b = 1 + 2^-30 and
  // c = fl(a * a), whose exact result -2^-60 an unfused form rounds away. (That build tests it again
  // itself and takes the split form where it fails.)
  function fusedMultiplyAdd() {
    var bytes = new Uint8Array([
      0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00,
      0x01, 0x08, 0x01, 0x60, 0x03, 0x7c, 0x7c, 0x7c, 0x01, 0x7c,  // type (f64, f64, f64) -> f64
      0x03, 0x02, 0x01, 0x00,                                      // one function of that type
      0x07, 0x05, 0x01, 0x01, 0x66, 0x00, 0x00,                    // exported as "f"
      0x0a, 0x16, 0x01, 0x14, 0x00,                                // its body, no locals:
      0x20, 0x00, 0xfd, 0x14, 0x20, 0x01, 0xfd, 0x14, 0x20, 0x02, 0xfd, 0x14,  // f64x2.splat of each
      0xfd, 0x88, 0x02,                                            // f64x2.relaxed_nmadd
      0xfd, 0x21, 0x00, 0x0b]);                                    // f64x2.extract_lane 0, end
    try {
      if (!WebAssembly.validate(bytes)) return false;
      var f = new WebAssembly.Instance(new WebAssembly.Module(bytes)).exports.f;
      var a = 1 + Math.pow(2, -30);
      return f(a, a, a * a) === -Math.pow(2, -60);
    } catch (e) {
      return false;
    }
  }
  var threaded = window.crossOriginIsolated === true && typeof SharedArrayBuffer === 'function';
  var fma = Module.velomiRequest.nofma === undefined && fusedMultiplyAdd();
  var program = document.createElement('script');
  program.src = (threaded ? 'velomi-threads' : 'velomi') + (fma ? '-fma' : '') + '.js';
  document.body.appendChild(program);
})();
