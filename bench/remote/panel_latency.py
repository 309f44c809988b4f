#!/usr/bin/python3
# The show panel through a real browser (headless Chromium over WebDriver), against the
# program (offscreen) and orvella-sim on loopback:
#   /usr/bin/python3 bench/remote/panel_latency.py BUILD_DIR [TAPS]
# Figures: tap -> switching datagram at the simulator (p50/p99 over TAPS taps, default
# 100), switcher change -> LIVE drawn in the page (the frame that shows it), the page's
# first paint, and the bytes the page is made of. Taps alternate between two cut scenes.
import json, os, shutil, socket, subprocess, sys, tempfile, threading, time, urllib.request

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

build = sys.argv[1] if len(sys.argv) > 1 else "build"
taps = int(sys.argv[2]) if len(sys.argv) > 2 else 100
home = tempfile.mkdtemp(prefix="orvella-panel-bench.")
env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home + "/c", XDG_DATA_HOME=home + "/d", XDG_CACHE_HOME=home + "/k",
           XDG_RUNTIME_DIR=home + "/r", QT_QPA_PLATFORM="offscreen")
os.makedirs(home + "/r", mode=0o700)
os.makedirs(home + "/d/KALOMIR Orvella")
json.dump({"scenes": [{"name": "A", "program": 1}, {"name": "B", "program": 2}, {"name": "C", "program": 3}],
           "auxNames": {}, "knownSources": [], "auxCount": 0}, open(home + "/d/KALOMIR Orvella/show.json", "w"))

sim = subprocess.Popen([build + "/orvella-sim", "--port", "0", "--trace"], stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, text=True)
addr = sim.stdout.readline().split()[1]
seen = []  # (wall time, source) of every program change the simulator received
cond = threading.Condition()


def reader():
    for line in sim.stderr:
        if "CPgI" in line:
            t = time.time()
            with cond:
                seen.append((t, line.split("CPgI", 1)[1].strip()))
                cond.notify_all()


threading.Thread(target=reader, daemon=True).start()
s = socket.socket(); s.bind(("127.0.0.1", 0)); port = s.getsockname()[1]; s.close()
app = subprocess.Popen([build + "/orvella", "-connect", addr, "-controlPort", str(port), "-testLoopbackOnly", "true",
                        "-rolavoHost", "127.0.0.1:9"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
base = "http://127.0.0.1:%d" % port
driver = None
try:
    for _ in range(200):
        try:
            st = json.loads(urllib.request.urlopen(base + "/api/state", timeout=1).read())
            if st["switcher"]["status"] == "connected":
                break
        except OSError:
            pass
        time.sleep(0.05)

    size = 0
    for f in ("/", "/panel/panel.js", "/panel/panel.css", "/panel/symbols.svg"):
        size += len(urllib.request.urlopen(base + f, timeout=2).read())

    opts = webdriver.ChromeOptions()
    for a in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage", "--window-size=1024,768",
              "--user-data-dir=" + home + "/chrome"):
        opts.add_argument(a)
    driver = webdriver.Chrome(service=Service(shutil.which("chromedriver") or "/usr/bin/chromedriver"), options=opts)
    paints = []
    for _ in range(5):
        driver.get("about:blank")
        driver.get(base + "/")
        fp = None
        for _ in range(100):
            fp = driver.execute_script("const e = performance.getEntriesByName('first-contentful-paint')[0]; return e ? e.startTime : null")
            if fp is not None:
                break
            time.sleep(0.02)
        if fp is not None:
            paints.append(fp)
    for _ in range(200):
        if driver.execute_script("return document.body.dataset.stream") == "up":
            break
        time.sleep(0.02)
    # The moment each tile is drawn LIVE: the animation frame after its class turns on.
    driver.execute_script("""
        window.drawnLive = [];
        new MutationObserver((list) => {
          for (const m of list) {
            const t = m.target;
            if (t.classList.contains('live') && !(m.oldValue || '').split(' ').includes('live'))
              requestAnimationFrame(() => drawnLive.push([+t.dataset.number, performance.timeOrigin + performance.now()]));
          }
        }).observe(document.getElementById('grid'), {subtree: true, attributes: true, attributeFilter: ['class'], attributeOldValue: true});""")

    def centre(n):
        return driver.execute_script("""const r = document.querySelector('.tile[data-number="' + arguments[0] + '"]').getBoundingClientRect();
            return [r.left + r.width / 2, r.top + r.height / 2]""", n)

    driver.execute_script("""window.ups = []; document.getElementById('grid').addEventListener('pointerup',
        () => ups.push(performance.timeOrigin + performance.now()), true);""")
    # A second reader of the same stream in the page: when the tally message arrives.
    driver.execute_script("""window.tallies = []; const w = new WebSocket('ws://' + location.host + '/api/events');
        w.onmessage = (e) => { const m = JSON.parse(e.data); if (m.type === 'tally' && m.live.length)
          tallies.push([m.live[0], performance.timeOrigin + performance.now()]); };""")
    time.sleep(0.3)
    spots = {2: centre(2), 3: centre(3)}
    tap_ms, tally_ms, input_ms, message_ms = [], [], [], []
    for i in range(taps):
        n = 2 if i % 2 == 0 else 3
        x, y = spots[n]
        driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [{"x": x, "y": y}]})
        with cond:
            before = len(seen)
        t0 = time.time()
        # The page fires on the lift.
        driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})
        with cond:
            cond.wait_for(lambda: len(seen) > before, timeout=3)
            got = seen[before] if len(seen) > before else None
        if got:
            tap_ms.append((got[0] - t0) * 1000)
            up = driver.execute_script("return ups.splice(0)")
            if up:
                input_ms.append(up[0] - t0 * 1000)
        drawn = None
        for _ in range(300):
            marks = driver.execute_script("return drawnLive.splice(0)")
            hits = [m[1] for m in marks if m[0] == n]
            if hits:
                drawn = hits[0]
                break
            time.sleep(0.005)
        if got and drawn:
            tally_ms.append(drawn - got[0] * 1000)
            msgs = [m[1] for m in driver.execute_script("return tallies.splice(0)") if m[0] == n]
            if msgs:
                message_ms.append(msgs[0] - got[0] * 1000)
        # Past the window's bounce of a press and the page's own.
        time.sleep(0.35)

    def pct(v, q):
        v = sorted(v)
        return v[min(len(v) - 1, int(len(v) * q))] if v else float("nan")

    print("panel bytes: %d (%.1f KB)" % (size, size / 1024))
    print("first contentful paint (%d loads): median %.1f ms" % (len(paints), pct(paints, 0.5)))
    print("tap to switching datagram (%d of %d taps): p50 %.1f ms p99 %.1f ms max %.1f ms"
          % (len(tap_ms), taps, pct(tap_ms, 0.5), pct(tap_ms, 0.99), max(tap_ms or [float("nan")])))
    print("  of it, touch lift reaching the page (%d): p50 %.1f ms p99 %.1f ms"
          % (len(input_ms), pct(input_ms, 0.5), pct(input_ms, 0.99)))
    print("switcher change to LIVE drawn (%d): p50 %.1f ms p99 %.1f ms max %.1f ms"
          % (len(tally_ms), pct(tally_ms, 0.5), pct(tally_ms, 0.99), max(tally_ms or [float("nan")])))
    print("  of it, the tally message reaching the page (%d): p50 %.1f ms p99 %.1f ms"
          % (len(message_ms), pct(message_ms, 0.5), pct(message_ms, 0.99)))
finally:
    if driver:
        driver.quit()
    app.terminate(); app.wait(10)
    sim.terminate(); sim.wait(10)
    shutil.rmtree(home, ignore_errors=True)
