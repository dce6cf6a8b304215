#!/usr/bin/env bash
# speedprobe as a door for a caller on a TCP socket (VESTRA_COM1=listen:...):
#  - CPU it uses waiting 10 s at its menu (aim: under 2% of one core),
#    headless and with the sysop's screen in a pseudo-terminal;
#  - time from the caller's key to the first byte of the door's answer
#    (aim: under 20 ms), over several runs;
#  - bytes per second through com_send onto a socket, beside a plain copy.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
prog="$build/bin/speedprobe"
thru="$build/bench/bench_remote_throughput"
[ -x "$prog" ] || { echo "missing $prog (build the speedprobe target)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here/../examples/DISPLAY.DAT" "$work/"
sed 's/^BBSTYPE .*/BBSTYPE DOORSYS/' "$here/../examples/WIREKIN.CTL" > "$work/WIREKIN.CTL"
printf 'COM1:\r\n38400\r\n8\r\n1\r\n38400\r\nY\r\nY\r\nY\r\nY\r\nBench Caller\r\nTown\r\n\r\n\r\n\r\n100\r\n1\r\n\r\n\r\n120\r\nGR\r\n' \
    > "$work/DOOR.SYS"

/usr/bin/python3 - "$prog" "$work" "${BENCH_IDLE_SECONDS:-10}" "${BENCH_RUNS:-10}" <<'PY'
import os, socket, statistics, subprocess, sys, time
prog, work, idle_s, runs = sys.argv[1], sys.argv[2], float(sys.argv[3]), int(sys.argv[4])
tick = os.sysconf("SC_CLK_TCK")

def free_port():
    s = socket.socket(); s.bind(("127.0.0.1", 0)); p = s.getsockname()[1]; s.close(); return p

def start():
    port = free_port()
    env = dict(os.environ, VESTRA_COM1="listen:127.0.0.1:%d" % port, WIREKIN_CONSOLE="none")
    p = subprocess.Popen([prog], cwd=work, env=env, stdin=subprocess.DEVNULL,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(200):
        try:
            return p, socket.create_connection(("127.0.0.1", port))
        except OSError:
            time.sleep(0.02)
    p.kill(); raise SystemExit("speedprobe did not listen")

def read_until(s, marker, timeout=5.0):
    s.settimeout(timeout); got = b""
    while marker not in got:
        d = s.recv(65536)
        if not d: break
        got += d
    return got

def cpu(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / tick

def stop(p, s):
    s.close()
    try: p.wait(timeout=10)
    except subprocess.TimeoutExpired: p.kill(); p.wait()

# Idle at the menu.
p, s = start()
read_until(s, b"Quit")
c0, t0 = cpu(p.pid), time.monotonic()
time.sleep(idle_s)
c1, t1 = cpu(p.pid), time.monotonic()
stop(p, s)
print("idle at menu: %.2f%% of one core over %.1f s" % (100 * (c1 - c0) / (t1 - t0), t1 - t0))

# Idle at the menu with the sysop's screen in a pseudo-terminal: the
# console's terminal back end and its screen refresh are part of the cost.
import pty, select
port = free_port()
pid, master = pty.fork()
if pid == 0:
    os.chdir(work)
    env = dict(os.environ, VESTRA_COM1="listen:127.0.0.1:%d" % port, TERM="xterm-256color")
    env.pop("WIREKIN_CONSOLE", None)
    os.execve(prog, [prog], env)
def drain(seconds):
    end = time.monotonic() + seconds
    while True:
        left = end - time.monotonic()
        if left <= 0: return
        if select.select([master], [], [], left)[0]:
            try: os.read(master, 65536)
            except OSError: return
for _ in range(200):
    drain(0.02)
    try:
        s = socket.create_connection(("127.0.0.1", port)); break
    except OSError:
        pass
else:
    os.kill(pid, 9); raise SystemExit("speedprobe did not listen")
s.settimeout(0.02); got = b""
while b"Quit" not in got:
    drain(0.01)
    try: got += s.recv(65536)
    except socket.timeout: pass
drain(0.5)
c0, t0 = cpu(pid), time.monotonic()
drain(idle_s)
c1, t1 = cpu(pid), time.monotonic()
s.close(); drain(3)
if os.waitpid(pid, os.WNOHANG) == (0, 0):
    os.kill(pid, 9); os.waitpid(pid, 0)
os.close(master)
print("idle at menu, sysop's screen in a pty: %.2f%% of one core over %.1f s" % (100 * (c1 - c0) / (t1 - t0), t1 - t0))

# Key to answer.
lat = []
for _ in range(runs):
    p, s = start()
    read_until(s, b"Quit")
    time.sleep(0.3)  # let the door settle into its key wait
    t = time.monotonic(); s.sendall(b"1")
    s.settimeout(5); s.recv(1)
    lat.append(1000 * (time.monotonic() - t))
    stop(p, s)
print("key to answer: median %.2f ms, max %.2f ms over %d runs" % (statistics.median(lat), max(lat), len(lat)))
PY

if [ -x "$thru" ]; then
    (cd "$work" && WIREKIN_CONSOLE=none "$thru" "${BENCH_BYTES:-4000000}")
else
    echo "missing $thru (build the bench_remote_throughput target)"
fi
