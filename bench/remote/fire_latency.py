#!/usr/bin/env python3
# Fire -> datagram through the control interface, two builds side by side:
#   python3 bench/remote/fire_latency.py OLD_BUILD_DIR NEW_BUILD_DIR [FIRES]
# Each build runs its own window (offscreen, a home of its own) against its own
# orvella-sim on loopback.
# Interleaved fire -> datagram latency of two builds (same load for both): each fire is
# a new connection with one POST; the time runs until that build's simulator traces the
# program change.
import os, sys, time, json, socket, subprocess, threading, tempfile
n = int(sys.argv[3]) if len(sys.argv) > 3 else 200
def setup(bindir):
    home = tempfile.mkdtemp()
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home+"/c", XDG_DATA_HOME=home+"/d", XDG_CACHE_HOME=home+"/k", QT_QPA_PLATFORM="offscreen")
    os.makedirs(home+"/d/KALOMIR Orvella")
    json.dump({"scenes":[{"name":"A","program":1},{"name":"B","program":2}],"auxNames":{},"knownSources":[],"auxCount":0}, open(home+"/d/KALOMIR Orvella/show.json","w"))
    sim = subprocess.Popen([bindir+"/orvella-sim","--port","0","--trace"], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)
    addr = sim.stdout.readline().split()[1]
    b = {"sim": sim, "times": [], "lock": threading.Condition()}
    def reader():
        for line in sim.stderr:
            if "CPgI" in line:
                with b["lock"]: b["times"].append(time.perf_counter()); b["lock"].notify_all()
    threading.Thread(target=reader, daemon=True).start()
    s = socket.socket(); s.bind(("127.0.0.1",0)); b["port"] = s.getsockname()[1]; s.close()
    b["app"] = subprocess.Popen([bindir+"/orvella","-connect",addr,"-controlPort",str(b["port"]),"-testLoopbackOnly","true"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    b["lat"] = []; b["ans"] = []
    return b
def post(port, scene):
    c = socket.create_connection(("127.0.0.1", port)); c.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    t0 = time.perf_counter()
    c.sendall(b"POST /api/scenes/%d/fire HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n\r\n" % scene)
    data = b""
    while True:
        d = c.recv(4096)
        if not d: break
        data += d
    t1 = time.perf_counter(); c.close(); return t0, t1, data
builds = [setup(sys.argv[1]), setup(sys.argv[2])]
for b in builds:
    for i in range(100):
        time.sleep(0.1)
        try:
            if b" 200 " in post(b["port"], 1)[2].split(b"\r\n")[0]: break
        except OSError: pass
time.sleep(1.5)
for i in range(n):
    for b in builds:
        with b["lock"]: before = len(b["times"])
        t0, t1, d = post(b["port"], 2 if i % 2 == 0 else 1)
        b["ans"].append((t1 - t0) * 1000)
        with b["lock"]:
            b["lock"].wait_for(lambda: len(b["times"]) > before, timeout=3)
            if len(b["times"]) > before: b["lat"].append((b["times"][before]-t0)*1000)
        time.sleep(0.15)
for name, b in zip(("before", "after"), builds):
    st = open("/proc/%d/status" % b["app"].pid).read()
    rss = " ".join(" ".join(l.split()) for l in st.splitlines() if l.startswith("VmRSS") or l.startswith("Threads"))
    b["app"].terminate(); b["app"].wait(); b["sim"].terminate()
    l = sorted(b["lat"]); a = sorted(b["ans"])
    p = lambda v, q: v[min(len(v)-1, int(len(v)*q))]
    print("%-6s fires %d/%d  datagram p50 %.3f p99 %.3f max %.3f ms | answer p50 %.3f p99 %.3f ms | %s" % (name, len(l), n, p(l,.5), p(l,.99), l[-1], p(a,.5), p(a,.99), rss))
