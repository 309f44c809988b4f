// The show panel: the show's tiles in show order, their tally from the event stream,
// a tap fires through the control interface as a key does. The token comes in the
// address's fragment (#t=…, never sent to a server), is kept in this browser's
// localStorage and goes out only as the Authorization header (and the event stream's
// query, which the browser's WebSocket cannot give a header): never as a cookie that
// another site's page could ride on.
'use strict';
(() => {
  const $ = (id) => document.getElementById(id);
  const TOKEN_KEY = 'orvella.token';
  const GUARD_KEY = 'orvella.schutz';
  const HOLD_MS = 500;   // Schutz: press and hold this long to fire
  const BOUNCE_MS = 300; // a second tap on the same tile within this is the same tap
  const SLOP_PX = 12;    // a touch that moves further is a scroll, never a fire
  const POLL_MS = 2000;  // state and heartbeat: a silent Wi-Fi drop is noticed by this

  const store = {
    get(k) { try { return localStorage.getItem(k); } catch (e) { return null; } },
    set(k, v) { try { localStorage.setItem(k, v); } catch (e) { /* private mode */ } },
  };

  let token = store.get(TOKEN_KEY) || '';
  // A pairing link's token replaces the kept one.
  function takeToken() {
    const fragment = /(?:^#|&)t=([^&]*)/.exec(location.hash);
    if (!fragment) return false;
    try { token = decodeURIComponent(fragment[1]); } catch (e) { token = fragment[1]; }
    store.set(TOKEN_KEY, token);
    // Out of the address bar, the history and any bookmark.
    history.replaceState(null, '', location.pathname + location.search);
    return true;
  }
  takeToken();

  const guard = $('guard');
  guard.checked = store.get(GUARD_KEY) === '1';
  guard.addEventListener('change', () => store.set(GUARD_KEY, guard.checked ? '1' : '0'));

  let scenes = [];        // /api/scenes, in show order
  let tally = null;       // the last tally message of the open stream; null: none fresh
  let state = null;       // /api/state
  let streamUp = false;   // the event stream is open and its state has been read
  let authProblem = '';   // "Token fehlt" / "Token falsch"
  let switcherSeen = false; // the switcher was connected while this page watched
  let note = null;        // {id, text, tone}: the note of the last fire, as on the tile
  let ws = null;
  let retries = 0;
  let reconnectTimer = 0;
  const tiles = new Map(); // scene id -> element
  let lastTap = { id: '', at: -1e9 };

  function api(path, method) {
    const headers = {};
    // A header carries Latin-1 at most; a token beyond it goes percent-encoded as UTF-8.
    if (token && /^[\x20-\x7e\u00a0-\u00ff]*$/.test(token)) headers.Authorization = 'Bearer ' + token;
    else if (token) path += (path.includes('?') ? '&' : '?') + 'token=' + encodeURIComponent(token);
    const ctl = new AbortController();
    const timer = setTimeout(() => ctl.abort(), 3000);
    return fetch(path, { method: method || 'GET', headers, cache: 'no-store', credentials: 'omit',
      signal: ctl.signal })
      .then(async (r) => {
        let body = null;
        try { body = await r.json(); } catch (e) { /* empty */ }
        return { status: r.status, body };
      })
      .finally(() => clearTimeout(timer));
  }

  // ------------------------------------------------------------ the stream

  function connect() {
    clearTimeout(reconnectTimer);
    // Read the state first: it tells a wrong token apart from a lost network, and the
    // page never shows an old tally once it is back.
    api('/api/state').then((r) => {
      if (r.status === 401) {
        authProblem = token ? 'Token falsch' : 'Token fehlt';
        render();
        return retryLater();
      }
      authProblem = '';
      if (r.status !== 200) return retryLater();
      state = r.body;
      const url = (location.protocol === 'https:' ? 'wss://' : 'ws://') + location.host + '/api/events'
        + (token ? '?token=' + encodeURIComponent(token) : '');
      if (ws) { const old = ws; ws = null; old.onclose = null; old.close(); }
      const socket = new WebSocket(url);
      ws = socket;
      socket.onmessage = (ev) => { if (socket === ws) receive(JSON.parse(ev.data)); };
      socket.onclose = () => { if (socket === ws) lost(); };
    }, () => retryLater());
  }

  function retryLater() {
    clearTimeout(reconnectTimer);
    reconnectTimer = setTimeout(connect, Math.min(500 * 2 ** retries, 3000));
    retries += 1;
  }

  function lost() {
    const socket = ws;
    ws = null;
    if (socket) { socket.onclose = null; socket.onmessage = null; try { socket.close(); } catch (e) { /* gone */ } }
    streamUp = false;
    tally = null;
    render();
    retryLater();
  }

  function receive(msg) {
    if (msg.type === 'tally') {
      const fresh = !streamUp;
      // The switcher's name and message come with the state: read it at each change.
      if (tally && tally.status !== msg.status) poll();
      tally = msg;
      if (msg.status === 'connected') switcherSeen = true;
      const ids = msg.scenes.map((s) => s.id).join();
      if (fresh || ids !== scenes.map((s) => s.id).join()) {
        loadScenes().then(() => {
          if (!ws) return;
          streamUp = true;
          retries = 0;
          render();
        });
        return;
      }
      render();
    } else if (msg.type === 'fire') {
      note = { id: msg.id, text: msg.text || '', tone: toneOf(msg) };
      render();
    } else if (msg.type === 'show') {
      loadScenes().then(render);
    }
  }

  function loadScenes() {
    return api('/api/scenes').then((r) => {
      if (r.status === 200 && Array.isArray(r.body)) scenes = r.body;
    }, () => {});
  }

  // The heartbeat: the state for the connection pills, and a stream that cannot reach
  // its server any more is given up at once rather than when TCP notices.
  function poll() {
    if (!ws) return;
    api('/api/state').then((r) => {
      if (r.status === 200) { state = r.body; render(); }
    }, () => { if (ws) lost(); });
  }
  setInterval(poll, POLL_MS);

  // ------------------------------------------------------------ firing

  function toneOf(r) {
    if (['notTaken', 'notConnected', 'tooLarge'].includes(r.switching) || r.cue === 'notStarted') return 'fail';
    if (r.switching === 'waiting') return 'wait';
    return 'info';
  }

  function toast(text) {
    const t = $('toast');
    t.textContent = text;
    t.hidden = false;
    clearTimeout(toast.timer);
    toast.timer = setTimeout(() => { t.hidden = true; }, 4000);
  }

  function fire(id) {
    const now = performance.now();
    if (lastTap.id === id && now - lastTap.at < BOUNCE_MS) return;
    lastTap = { id, at: now };
    const scene = scenes.find((s) => s.id === id);
    const label = scene ? 'Szene ' + scene.number : 'Szene';
    if (!streamUp) {
      toast('Orvella nicht erreichbar – ' + label + ' nicht geschaltet');
      return;
    }
    api('/api/scenes/id/' + id + '/fire', 'POST').then((r) => {
      if (r.status === 200 && r.body) {
        note = { id, text: r.body.text || '', tone: toneOf(r.body) };
      } else {
        // Refused, nothing went out: said once, as the window says it, not kept on the tile.
        toast((r.body && r.body.error) || ('Fehler ' + r.status));
      }
      render();
    }, () => toast('Orvella nicht erreichbar – ' + label + ' nicht geschaltet'));
  }

  // One pointer a tile: fires when it is lifted where it went down (or, with Schutz,
  // once held for HOLD_MS). A move beyond the slop or the browser taking the touch for
  // a scroll (pointercancel) fires nothing. Clicks are not listened to, so the click a
  // browser makes up after a touch cannot fire a second time.
  function bind(el) {
    let press = null;
    const end = () => {
      if (press) clearTimeout(press.timer);
      press = null;
      el.classList.remove('down', 'holding');
    };
    el.addEventListener('pointerdown', (e) => {
      if (e.button !== 0 || press) return;
      press = { pointer: e.pointerId, x: e.clientX, y: e.clientY, timer: 0 };
      el.classList.add('down');
      if (guard.checked) {
        el.classList.add('holding');
        press.timer = setTimeout(() => { end(); fire(el.dataset.id); }, HOLD_MS);
      }
    });
    el.addEventListener('pointermove', (e) => {
      if (press && e.pointerId === press.pointer && Math.hypot(e.clientX - press.x, e.clientY - press.y) > SLOP_PX) end();
    });
    el.addEventListener('pointerup', (e) => {
      if (!press || e.pointerId !== press.pointer) return;
      const now = !guard.checked;
      end();
      if (now) fire(el.dataset.id);
    });
    el.addEventListener('pointercancel', end);
    el.addEventListener('pointerleave', (e) => { if (press && e.pointerType === 'mouse') end(); });
    el.addEventListener('contextmenu', (e) => e.preventDefault());
    el.addEventListener('keydown', (e) => {
      if ((e.key === 'Enter' || e.key === ' ') && !e.repeat) { e.preventDefault(); fire(el.dataset.id); }
    });
  }

  // ------------------------------------------------------------ drawing

  function make(id) {
    const el = document.createElement('div');
    el.className = 'tile';
    el.dataset.id = id;
    el.tabIndex = 0;
    el.setAttribute('role', 'button');
    el.innerHTML = '<span class="key"></span><span class="badge">LIVE</span>'
      + '<svg aria-hidden="true"><use></use></svg><span class="name"></span><span class="info"></span>'
      + '<span class="reason"></span><span class="note"></span><span class="last">ZULETZT</span><span class="hold"></span>';
    bind(el);
    return el;
  }

  function set(el, sel, text) {
    const node = el.querySelector(sel);
    if (node.textContent !== text) node.textContent = text;
  }

  // The tile's colour over the page's background, as the window lays it (done here:
  // older tablets' browsers have no colour mixing in CSS).
  function mix(hex, share) {
    const back = [0x1c, 0x1c, 0x1e];
    const rgb = [1, 3, 5].map((i, k) => Math.round(parseInt(hex.substr(i, 2), 16) * share + back[k] * (1 - share)));
    return 'rgb(' + rgb.join(',') + ')';
  }

  function reasonFor(s) {
    if (!streamUp) return 'Nicht verbunden';
    if (!s.switches && !s.cue) return 'schaltet nichts';
    if (tally.status !== 'connected') return 'Mischer nicht verbunden';
    return 'Rolavo nicht erreichbar';
  }

  function mixerText() {
    const status = tally ? tally.status : 'idle';
    const message = state && state.switcher ? state.switcher.message : null;
    if (status === 'connected') return '';
    if (status === 'connecting' && switcherSeen) return 'Verbindung zum Mischer unterbrochen – verbinde neu …';
    if (status === 'connecting') return 'Verbinde mit dem Mischer …';
    if (switcherSeen && message) return 'Verbindung zum Mischer unterbrochen: ' + message;
    return 'Kein Mischer verbunden';
  }

  function render() {
    const grid = $('grid');
    const byNumber = new Map();
    if (tally) for (const t of tally.scenes) byNumber.set(t.id, t);

    // Tiles are kept and moved, never rebuilt: a finger on a tile keeps its tile.
    const wanted = new Set(scenes.map((s) => s.id));
    for (const [id, el] of tiles) if (!wanted.has(id)) { el.remove(); tiles.delete(id); }
    scenes.forEach((s, i) => {
      let el = tiles.get(s.id);
      if (!el) { el = make(s.id); tiles.set(s.id, el); }
      if (grid.children[i] !== el) grid.insertBefore(el, grid.children[i] || null);
      const t = byNumber.get(s.id);
      const live = streamUp && !!t && t.live;
      const canFire = streamUp && !!t && t.canFire;
      const lastFired = streamUp && tally.lastFired === s.number;
      const tint = /^#[0-9a-f]{6}$/i.test(s.color) ? s.color : '#8c8c8c';
      el.style.setProperty('--tint', tint);
      el.style.setProperty('--fill', mix(tint, 0.4));
      el.style.setProperty('--fill-live', mix(tint, 0.75));
      el.classList.toggle('live', live);
      el.classList.toggle('lastFired', lastFired);
      el.classList.toggle('off', !canFire);
      el.setAttribute('aria-disabled', String(!canFire));
      el.dataset.number = String(s.number);
      set(el, '.key', String(s.number));
      set(el, '.name', s.name);
      const parts = [s.transition === 'mix' ? 'Blende' : 'Schnitt'];
      if (s.program) parts.push(s.program.name);
      if (s.cue) parts.push('Cue ' + (s.cue.title || s.cue.id));
      set(el, '.info', parts.join(' · '));
      set(el, '.reason', canFire ? '' : reasonFor(s));
      const use = el.querySelector('use');
      const href = '/panel/symbols.svg#' + (s.icon || 'fallback');
      if (use.getAttribute('href') !== href) use.setAttribute('href', href);
      const n = el.querySelector('.note');
      const text = note && note.id === s.id && streamUp ? note.text : '';
      set(el, '.note', text);
      n.classList.toggle('show', text !== '');
      n.classList.toggle('fail', note && note.tone === 'fail');
      el.setAttribute('aria-label', 'Szene ' + s.number + ': ' + s.name + (live ? ', LIVE' : '')
        + (canFire ? '' : ', ' + reasonFor(s)));
    });
    $('empty').hidden = !streamUp || scenes.length > 0;

    // The connection: the page's own first, then the switcher's, as the window says it.
    const banner = $('banner');
    let text = '';
    let wait = false;
    if (authProblem) text = authProblem + ' – den Link aus dem Mischer-Menü von Orvella neu öffnen.';
    else if (!streamUp) text = 'Nicht verbunden mit Orvella – verbinde neu …';
    else { text = mixerText(); wait = tally.status === 'connecting' && !switcherSeen; }
    banner.hidden = text === '';
    banner.textContent = text;
    banner.classList.toggle('wait', wait);

    const mixer = $('mixerPill');
    const connected = streamUp && tally.status === 'connected';
    mixer.textContent = !streamUp ? 'Nicht verbunden'
      : connected ? 'Mischer: ' + ((state && state.switcher && state.switcher.name) || 'verbunden')
      : tally.status === 'connecting' ? 'Mischer: verbinde neu …' : 'Mischer nicht verbunden';
    mixer.className = 'pill ' + (connected ? 'ok' : streamUp && tally.status === 'connecting' ? 'wait' : 'off');
    const cue = $('cuePill');
    const online = !!(state && state.cue && state.cue.online);
    cue.hidden = !(online || scenes.some((s) => s.cue));
    cue.textContent = online ? 'Rolavo verbunden' : 'Rolavo nicht erreichbar';
    cue.className = 'pill ' + (streamUp && online ? 'ok' : 'off');
    document.body.dataset.stream = streamUp ? 'up' : 'down';
  }

  // The link opened again in a tab that shows the panel already: same page, new token.
  window.addEventListener('hashchange', () => {
    if (!takeToken()) return;
    retries = 0;
    if (ws) lost(); else connect();
  });

  render();
  connect();
})();
