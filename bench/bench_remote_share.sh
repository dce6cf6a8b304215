#!/usr/bin/env bash
# The remote share of output cost: a display file of BENCH_SHARE_BYTES
# (default 4 MiB) shown in a local session, and shown while also sent to a
# TCP caller through the kit's UART driver, FOSSIL and DigiDriver, beside
# socat sending the same bytes over TCP; each driver also to a caller on a
# ",utf8" line (uart8, fossil8, digi8), with the UTF-8 share beside the plain
# one. The runs are interleaved, the medians of BENCH_SHARE_ROUNDS (default 5)
# rounds are given. Remote share per MB = (remote CPU - local CPU) / MB. Then speedprobe's 500000/9600/3 download in a
# local session and with a caller connected through the kit's UART driver.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
share="$build/bench/bench_remote_share"
download="$build/bench/bench_speedprobe_download"
for p in "$share" "$download"; do
    [ -x "$p" ] || { echo "missing $p (build the bench targets)"; exit 1; }
done
command -v socat >/dev/null || { echo "missing socat"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
here=$(cd "$(dirname "$0")" && pwd)
cp "$here/../examples/DISPLAY.DAT" "$work/"

/usr/bin/python3 - "$share" "$download" "$work" "${BENCH_SHARE_BYTES:-4194304}" \
    "${BENCH_SHARE_ROUNDS:-5}" <<'PY'
import os, socket, statistics, subprocess, sys, threading, time
share, download, work, size, rounds = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5])

# A display file of section D: text lines with colour changes now and then.
path = os.path.join(work, "SHARE.DAT")
with open(path, "wb") as f:
    line, n = 0, 0
    while n < size:
        text = b"D" + (b"\x1b[1;3%dm" % (line % 8) if line % 4 == 0 else b"") + \
            (b"%06d the quick brown fox jumps over the lazy dog 0123456789 " % line) + b"\r\n"
        f.write(text); n += len(text); line += 1
shown = n - line  # the section letters are not shown
size = n

class Caller:
    """A TCP caller that reads everything and throws it away."""
    def __init__(self):
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0)); self.listener.listen(1)
        self.port = self.listener.getsockname()[1]
        self.got = 0
        self.thread = threading.Thread(target=self.run, daemon=True); self.thread.start()
    def run(self):
        conn, _ = self.listener.accept()
        while True:
            d = conn.recv(1 << 16)
            if not d: break
            self.got += len(d)
        conn.close()
    def done(self):
        self.thread.join(30); self.listener.close()
        return self.got

env = dict(os.environ, WIREKIN_CONSOLE="none")
drivers = ["uart", "fossil", "digi"]
def door(mode):
    c = Caller() if mode != "local" else None
    e = dict(env)
    utf8 = mode.endswith("8")
    if c: e["VESTRA_COM1"] = "connect:127.0.0.1:%d,raw%s" % (c.port, ",utf8" if utf8 else "")
    out = subprocess.run([share, mode.rstrip("8"), path], env=e, cwd=work, capture_output=True, text=True, timeout=600)
    fields = out.stdout.split()
    if out.returncode != 0 or len(fields) < 4:
        raise SystemExit("%s run failed: %s %s" % (mode, out.stdout, out.stderr))
    got = c.done() if c else int(fields[1])
    return float(fields[2]), float(fields[3]), got

def socat_run():
    c = Caller()
    t0 = time.monotonic()
    p = subprocess.Popen(["socat", "-u", "OPEN:%s" % path, "TCP:127.0.0.1:%d" % c.port])
    _, _, ru = os.wait4(p.pid, 0)
    wall = time.monotonic() - t0
    return ru.ru_utime + ru.ru_stime, wall, c.done()

modes = ["local"] + drivers + [d + "8" for d in drivers] + ["socat"]
res = {m: [] for m in modes}
for r in range(rounds):
    for m in modes:
        res[m].append(socat_run() if m == "socat" else door(m))
mb = size / 1e6
med = {m: (statistics.median(x[0] for x in res[m]), statistics.median(x[1] for x in res[m]),
           min(x[2] for x in res[m])) for m in modes}
print("display file of %d bytes, medians of %d interleaved rounds" % (size, rounds))
print("  %-7s %9s %9s %12s %14s" % ("path", "cpu s", "wall s", "bytes/s", "remote s/MB"))
for m in modes:
    cpu, wall, got = med[m]
    share_mb = "" if m in ("local", "socat") else "%.4f" % ((cpu - med["local"][0]) / mb)
    if m == "socat": share_mb = "%.4f" % (cpu / mb)
    rate = "" if m == "local" else "%.0f" % (got / wall)
    print("  %-7s %9.4f %9.4f %12s %14s%s" % (m, cpu, wall, rate, share_mb,
          "" if m == "local" or m.endswith("8") or got == (size if m == "socat" else shown) else "  (caller got %d)" % got))
def share_of(m): return med[m][0] - med["local"][0]
print("  UTF-8 share over the plain one (CPU, wall):" + "".join(
    "  %s %.2fx %.2fx" % (d, share_of(d + "8") / share_of(d), med[d + "8"][1] / med[d][1]) for d in drivers))

# speedprobe's download, local and with a caller on the kit's UART driver.
def dl(mode):
    c = Caller() if mode != "local" else None
    e = dict(env)
    if c: e["VESTRA_COM1"] = "connect:127.0.0.1:%d,raw" % c.port
    out = os.path.join(work, "dl.txt")
    subprocess.run([download, out] + ([] if mode == "local" else [mode]), env=e, cwd=work, check=True, timeout=900)
    if c: c.done()
    with open(out) as f:
        steps, secs, rate = f.read().split()
    return float(secs)
dres = {"local": [], "uart": []}
for r in range(rounds):
    for m in dres: dres[m].append(dl(m))
l, u = statistics.median(dres["local"]), statistics.median(dres["uart"])
print("speedprobe download 500000/9600/3, medians of %d rounds: local %.3f s, caller on the UART driver %.3f s (%.1fx)" % (rounds, l, u, u / l))
PY
