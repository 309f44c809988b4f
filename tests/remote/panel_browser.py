#!/usr/bin/python3
# The show panel in a real browser (headless Chromium over WebDriver) against the program
# (offscreen) and orvella-sim, all on loopback:
#   panel_browser.py ORVELLA ORVELLA_SIM SHOW_JSON SHOT_DIR
# A tap fires once and shows LIVE in the page and in /api/state, a scroll fires nothing,
# Schutz needs a hold, the simulator killed greys the tiles and refuses taps with the
# window's text, the simulator back recovers by itself, a restart of the program (the
# page's stream cut) reconnects by itself, the token travels in the link's fragment.
# Screenshots at phone and tablet sizes go to SHOT_DIR. Exit 77 (skipped) only when the
# browser, its driver or Selenium is missing.
import json, os, shutil, signal, socket, subprocess, sys, tempfile, time, urllib.request, urllib.error

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
except ImportError:
    print("python3-selenium missing"); sys.exit(77)
CHROMIUM = shutil.which("chromium")
DRIVER = shutil.which("chromedriver") or "/usr/bin/chromedriver"
if not CHROMIUM or not os.path.exists(DRIVER):
    print("chromium or chromium-driver missing"); sys.exit(77)

app_bin, sim_bin, show_json, shots = sys.argv[1:5]
os.makedirs(shots, exist_ok=True)
home = tempfile.mkdtemp(prefix="orvella-panel.")
procs = {}
failures = []


def check(ok, what):
    print(("ok    " if ok else "FAIL  ") + what, flush=True)
    if not ok:
        failures.append(what)
    return ok


def wait_for(pred, timeout, step=0.02):
    end = time.monotonic() + timeout
    while True:
        try:
            v = pred()
            if v:
                return v
        except Exception:
            pass
        if time.monotonic() > end:
            return None
        time.sleep(step)


def free_port():
    s = socket.socket(); s.bind(("127.0.0.1", 0)); p = s.getsockname()[1]; s.close(); return p


def start_sim(port):
    log = open(os.path.join(home, "sim.err"), "a")
    p = subprocess.Popen([sim_bin, "--port", str(port), "--trace"], stdout=subprocess.PIPE, stderr=log, text=True)
    line = p.stdout.readline()
    procs["sim"] = p
    return line.split()[1]


def programs():
    # The switchings the simulator has received so far: a cut's program (CPgI) or a
    # mix's preview (CPvI, its DAut follows), with the source.
    with open(os.path.join(home, "sim.err")) as f:
        return [l.split(": ", 1)[1].strip() for l in f if "CPgI" in l or "CPvI" in l]


env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home + "/config", XDG_DATA_HOME=home + "/data",
           XDG_CACHE_HOME=home + "/cache", XDG_RUNTIME_DIR=home + "/run", QT_QPA_PLATFORM="offscreen")
os.makedirs(home + "/run", mode=0o700)
os.makedirs(home + "/data/KALOMIR Orvella")
shutil.copy(show_json, home + "/data/KALOMIR Orvella/show.json")
control = free_port()
base = "http://127.0.0.1:%d" % control


def start_app(switcher, extra=()):
    log = open(os.path.join(home, "app.log"), "a")
    procs["app"] = subprocess.Popen([app_bin, "-connect", switcher, "-controlPort", str(control), "-testLoopbackOnly",
                                     "true", "-rolavoHost", "127.0.0.1:9", *extra], env=env, stdout=log, stderr=log)
    return wait_for(lambda: api("/api/state")[0] == 200, 20)


def stop(name, sig=signal.SIGTERM):
    p = procs.pop(name, None)
    if p:
        p.send_signal(sig)
        p.wait(10)


def api(path, method="GET", headers=None):
    req = urllib.request.Request(base + path, method=method, headers=headers or {})
    try:
        with urllib.request.urlopen(req, timeout=3) as r:
            return r.status, json.loads(r.read() or b"null")
    except urllib.error.HTTPError as e:
        return e.code, json.loads(e.read() or b"null")


driver = None
try:
    sim_addr = start_sim(0)
    sim_port = int(sim_addr.rsplit(":", 1)[1])
    if not start_app(sim_addr):
        raise SystemExit("the program's control port did not answer")
    wait_for(lambda: api("/api/state")[1]["switcher"]["status"] == "connected", 15)

    opts = webdriver.ChromeOptions()
    for a in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
              "--no-first-run", "--window-size=390,844", "--user-data-dir=" + home + "/chrome"):
        opts.add_argument(a)
    opts.binary_location = CHROMIUM
    driver = webdriver.Chrome(service=Service(DRIVER), options=opts)
    driver.set_script_timeout(10)

    def js(script, *args):
        return driver.execute_script(script, *args)

    def screen(width, height, mobile):
        # The page's viewport as a phone or tablet has it (the headless window alone
        # does not go below 500 px).
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                               {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": mobile})
        time.sleep(0.3)

    def page_tiles():
        return js("""return [...document.querySelectorAll('.tile')].map(t => ({
            number: +t.dataset.number, name: t.querySelector('.name').textContent,
            live: t.classList.contains('live'), lastFired: t.classList.contains('lastFired'),
            canFire: !t.classList.contains('off'), reason: t.querySelector('.reason').textContent}))""")

    def api_tiles():
        return [{"number": s["number"], "name": s["name"], "live": s["live"], "lastFired": s["lastFired"],
                 "canFire": s["canFire"]} for s in api("/api/scenes")[1]]

    lags = []

    def agree(what, want=None):
        # The page and the desk (which the window reads too) tell the same story about
        # every tile; `want` says what the desk must show first. The lag is reported
        # (the benchmark holds the figure), the check allows for a loaded machine.
        if want:
            wait_for(lambda: want(api_tiles()), 15, 0.01)
        t0 = time.monotonic()
        ok = wait_for(lambda: [{k: v for k, v in t.items() if k != "reason"} for t in page_tiles()] == api_tiles(), 2, 0.01)
        lags.append((time.monotonic() - t0) * 1000)
        return check(bool(ok), "page and desk agree: " + what + " (%.0f ms)" % lags[-1])

    def tile_center(number):
        return js("""const r = document.querySelector('.tile[data-number="' + arguments[0] + '"]').getBoundingClientRect();
                     return [r.left + r.width / 2, r.top + r.height / 2]""", number)

    def touch(number, move=0, hold=0.0):
        x, y = tile_center(number)
        driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [{"x": x, "y": y}]})
        for i in range(1, 6 if move else 0):
            driver.execute_cdp_cmd("Input.dispatchTouchEvent",
                                   {"type": "touchMove", "touchPoints": [{"x": x, "y": y + move * i / 5}]})
        if hold:
            time.sleep(hold)
        driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})

    def stream_up():
        return js("return document.body.dataset.stream") == "up"

    # --- the page loads with all tiles, as the show page has them
    screen(360, 740, True)
    t0 = time.monotonic()
    driver.get(base + "/")
    check(wait_for(stream_up, 10) is not None, "page loads and its stream opens (%.0f ms)" % ((time.monotonic() - t0) * 1000))
    check(len(page_tiles()) == len(api("/api/scenes")[1]) == 6, "all six tiles")
    agree("at load")
    check(js("return performance.getEntriesByType('resource').every(e => e.name.startsWith(location.origin))"),
          "nothing fetched from elsewhere")
    check(js("return document.documentElement.scrollWidth <= innerWidth"), "360 px wide: nothing sticks out sideways")
    driver.save_screenshot(os.path.join(shots, "panel-phone.png"))

    # --- a tap on tile 2: one program change at the switcher, LIVE in page and /api/state
    before = len(programs())
    touch(2)
    check(wait_for(lambda: len(programs()) > before, 5) is not None, "tap on tile 2 reaches the switcher")
    check(programs()[before:] == ["CPgI 00 00 00 02"], "tile 2's program, once: %s" % programs()[before:])
    agree("after the tap", lambda t: t[1]["live"])
    check(api("/api/state")[1]["live"] == [2], "/api/state says 2 is live")
    time.sleep(0.4)
    check(len(programs()) == before + 1, "a touch and the click made up after it fire once")
    check(wait_for(lambda: "Tablet 127.0.0.1" in open(os.path.join(home, "data/KALOMIR Orvella", [
        f for f in os.listdir(home + "/data/KALOMIR Orvella") if f.startswith("sendeprotokoll")][0])).read(), 5)
          is not None, "as-run log: Auslöser „Tablet 127.0.0.1“")

    # --- a double tap is one fire; a touch that scrolls fires nothing
    before = len(programs())
    touch(4); time.sleep(0.08); touch(4)
    agree("after a double tap on 4", lambda t: t[3]["live"])
    time.sleep(0.4)
    check(len(programs()) == before + 1, "double tap fires once (%d)" % (len(programs()) - before))
    before = len(programs())
    touch(3, move=60)
    time.sleep(0.5)
    check(len(programs()) == before, "a touch that scrolls fires nothing")

    # --- Schutz: a short tap does nothing, a hold of 0.5 s fires; the browser keeps it
    driver.find_element("id", "guard").click()
    before = len(programs())
    touch(1)
    time.sleep(0.6)
    check(len(programs()) == before, "Schutz: a short tap fires nothing")
    touch(1, hold=0.7)
    check(wait_for(lambda: len(programs()) > before, 5) is not None, "Schutz: held 0.5 s, it fires")
    agree("after the held tap", lambda t: t[0]["live"])
    driver.refresh()
    wait_for(stream_up, 10)
    check(js("return document.getElementById('guard').checked"), "Schutz is remembered by the browser")
    driver.find_element("id", "guard").click()

    # --- the simulator killed: link loss shown within 6 s, taps refused with the window's text
    stop("sim", signal.SIGKILL)
    t0 = time.monotonic()
    shown = wait_for(lambda: "Verbindung zum Mischer unterbrochen" in driver.find_element("id", "banner").text, 8)
    check(shown is not None and time.monotonic() - t0 <= 6.5,
          "link loss shown in the page within 6 s (%.1f s)" % (time.monotonic() - t0))
    agree("switcher lost", lambda t: not any(s["live"] for s in t))
    tiles = page_tiles()
    check(not tiles[3]["canFire"] and tiles[3]["reason"] == "Mischer nicht verbunden", "tile 4 greyed: %s" % tiles[3]["reason"])
    screen(1024, 768, False)
    driver.save_screenshot(os.path.join(shots, "panel-tablet-lost.png"))
    touch(4)
    toast = wait_for(lambda: driver.find_element("id", "toast").text, 5)
    check(toast == "Nicht verbunden – Szene 4 nicht geschaltet", "tap refused with the window's text: %r" % toast)

    # --- the simulator back: the page recovers by itself
    start_sim(sim_port)
    back = wait_for(lambda: driver.find_element("id", "banner").get_attribute("hidden") is not None
                    and page_tiles()[3]["canFire"], 20)
    check(back is not None, "page recovers when the switcher is back")
    agree("switcher back", lambda t: t[3]["canFire"])
    driver.save_screenshot(os.path.join(shots, "panel-tablet.png"))
    screen(768, 1024, True)
    driver.save_screenshot(os.path.join(shots, "panel-tablet-portrait.png"))
    screen(740, 360, True)
    check(js("return document.documentElement.scrollWidth <= innerWidth"), "phone in landscape: nothing sticks out")
    driver.save_screenshot(os.path.join(shots, "panel-phone-landscape.png"))
    screen(1024, 768, False)

    # --- the page's stream cut (the program restarts): shown, then back by itself, fresh
    touch(2)
    agree("before the restart", lambda t: t[1]["live"])
    stop("app")
    check(wait_for(lambda: not stream_up() and "verbinde neu" in driver.find_element("id", "banner").text, 5)
          is not None, "stream cut: „Nicht verbunden mit Orvella – verbinde neu …“")
    check(not any(t["live"] for t in page_tiles()), "no stale LIVE while the stream is down")
    driver.save_screenshot(os.path.join(shots, "panel-tablet-stream-lost.png"))
    # Back while the window arranges its tiles: the panel fires all the same.
    start_app(sim_addr, ["-page", "show", "-arrange", "true"])
    check(wait_for(stream_up, 15) is not None, "page reconnects by itself after the restart")
    agree("after the restart", lambda t: any(s["live"] for s in t))
    wait_for(lambda: api("/api/state")[1]["switcher"]["status"] == "connected", 15)
    before = len(programs())
    touch(4)
    check(wait_for(lambda: len(programs()) > before, 5) is not None, "a tap fires while the window arranges tiles")
    agree("tap while arranging", lambda t: t[3]["live"])

    # --- the tablet's network gone (Wi-Fi drop) and back: noticed, then fresh again
    def network(offline):
        driver.execute_cdp_cmd("Network.emulateNetworkConditions",
                               {"offline": offline, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
    driver.execute_cdp_cmd("Network.enable", {})
    network(True)
    check(wait_for(lambda: not stream_up(), 10) is not None and not any(t["live"] for t in page_tiles()),
          "network gone: the page says so and shows no LIVE")
    network(False)
    check(wait_for(stream_up, 15) is not None, "network back: the page reconnects by itself")
    agree("after the network came back", lambda t: any(s["live"] for s in t))

    # --- with a token: the link's fragment carries it, the page keeps it, the address bar not
    stop("app")
    token = "Tablet-Test-Token-0123456789abcdef"
    start_app(sim_addr, ["-controlToken", token, "-page", "editor"])
    check(wait_for(lambda: "Token fehlt" in driver.find_element("id", "banner").text, 10) is not None,
          "without the token the page says „Token fehlt“")
    driver.get(base + "/#t=" + token)
    check(wait_for(stream_up, 10) is not None, "the pairing link opens the panel")
    check("#" not in driver.current_url and token not in driver.current_url, "token gone from the address bar")
    check(js("return document.cookie") == "", "no cookie")
    driver.refresh()
    check(wait_for(stream_up, 10) is not None, "the browser keeps the token for the next visit")
    before = len(programs())
    touch(5)
    check(wait_for(lambda: len(programs()) > before, 5) is not None, "a tap with the token fires (window on the editor)")
    code = api("/api/scenes/5/fire", "POST", {"Origin": "http://evil.example", "Authorization": "Bearer " + token})[0]
    check(code == 403, "another site's page is refused even with the token (%d)" % code)
    print("agreement lag ms: " + " ".join("%.0f" % l for l in lags))
finally:
    if driver:
        driver.quit()
    for name in list(procs):
        stop(name, signal.SIGKILL)
    if failures:
        for f in ("app.log",):
            p = os.path.join(home, f)
            if os.path.exists(p):
                print(open(p).read()[-3000:])
    shutil.rmtree(home, ignore_errors=True)

print("%d failed" % len(failures))
sys.exit(1 if failures else 0)
