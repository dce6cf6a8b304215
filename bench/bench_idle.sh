#!/usr/bin/env bash
# Many idle doors on one machine: N doors (BENCH_DOORS, 100), each with a
# caller on a TCP socket, all waiting at the menu: speedprobe (which turns the
# status line off) and a small door that keeps it as its control file says
# (build/bench/bench_idle_door, status line off and shown). Over a measured
# window (BENCH_IDLE_SECONDS, 5) it reports the CPU of all of them as % of
# one core per 100 doors, and the wake-ups per second of one door (context
# switches from /proc/<pid>/status, averaged over the doors), headless and
# with a terminal each (the sysop's screen in a pseudo-terminal).
# Aims: headless 100 doors <= 2% of one core; <= 2 wake-ups/s per door with
# the status line off or headless, <= 3/s with it shown.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
prog="$build/bin/speedprobe"
door="$build/bench/bench_idle_door"
[ -x "$prog" ] || { echo "missing $prog (build the speedprobe target)"; exit 1; }
[ -x "$door" ] || { echo "missing $door (build the bench_idle_door target)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here/../examples/DISPLAY.DAT" "$work/"
for status in ON OFF; do
    mkdir -p "$work/status-$status"
    cp "$work/DISPLAY.DAT" "$work/status-$status/"
    sed -e 's/^BBSTYPE .*/BBSTYPE DOORSYS/' -e "s/^STATUS .*/STATUS $status/" \
        "$here/../examples/WIREKIN.CTL" > "$work/status-$status/WIREKIN.CTL"
    printf 'COM1:\r\n38400\r\n8\r\n1\r\n38400\r\nY\r\nY\r\nY\r\nY\r\nBench Caller\r\nTown\r\n\r\n\r\n\r\n100\r\n1\r\n\r\n\r\n120\r\nGR\r\n' \
        > "$work/status-$status/DOOR.SYS"
done

/usr/bin/python3 - "$prog" "$door" "$work" "${BENCH_DOORS:-100}" "${BENCH_IDLE_SECONDS:-5}" <<'PY'
import os, pty, select, socket, sys, time
speedprobe, idle_door, work = sys.argv[1], sys.argv[2], sys.argv[3]
doors, window = int(sys.argv[4]), float(sys.argv[5])
tick = os.sysconf("SC_CLK_TCK")

def free_port():
    s = socket.socket(); s.bind(("127.0.0.1", 0)); p = s.getsockname()[1]; s.close(); return p

def cpu(pid):
    try:  # run time in nanoseconds, finer than the clock ticks of stat
        with open("/proc/%d/schedstat" % pid) as f:
            return int(f.read().split()[0]) / 1e9
    except (OSError, ValueError, IndexError):
        pass
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / tick

def switches(pid):
    total = 0
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                total += int(line.split()[1])
    return total

class Door:
    """One door with its caller's socket and, with a terminal, its pty."""
    def __init__(self, prog, cwd, terminal):
        self.port = free_port()
        env = dict(os.environ, VESTRA_COM1="listen:127.0.0.1:%d" % self.port)
        self.master = None
        if terminal:
            env["TERM"] = "xterm-256color"
            env.pop("WIREKIN_CONSOLE", None)
            self.pid, self.master = pty.fork()
            if self.pid == 0:
                os.chdir(cwd)
                os.execve(prog, [prog], env)
        else:
            env["WIREKIN_CONSOLE"] = "none"
            self.pid = os.fork()
            if self.pid == 0:
                os.chdir(cwd)
                null = os.open(os.devnull, os.O_RDWR)
                for fd in (0, 1, 2): os.dup2(null, fd)
                os.execve(prog, [prog], env)
        self.sock, self.got = None, b""

    def connect(self):
        try:
            self.sock = socket.create_connection(("127.0.0.1", self.port))
            self.sock.setblocking(False)
            return True
        except OSError:
            return False

    def ended(self):
        if os.waitpid(self.pid, os.WNOHANG) == (0, 0): return False
        if self.master is not None: os.close(self.master)
        self.master, self.pid = None, None
        return True

    def stop(self):
        if self.pid is None: return
        if self.sock: self.sock.close()
        try: os.kill(self.pid, 15)
        except ProcessLookupError: pass

def drain(all_doors, seconds, until=None):
    """Reads the ptys and sockets for a while (or until `until` holds)."""
    end = time.monotonic() + seconds
    fds = {}
    for d in all_doors:
        if d.master is not None: fds[d.master] = (d, "pty")
        if d.sock is not None: fds[d.sock.fileno()] = (d, "sock")
    while True:
        left = end - time.monotonic()
        if left <= 0 or (until and until()): return
        ready = select.select(list(fds), [], [], min(left, 0.05))[0]
        for fd in ready:
            d, kind = fds[fd]
            try:
                data = os.read(fd, 65536) if kind == "pty" else d.sock.recv(65536)
            except (OSError, BlockingIOError):
                continue
            if kind == "sock": d.got = (d.got + data)[-4096:] if b"Quit" not in d.got else b"Quit"

def run(name, prog, terminal, status):
    cwd = os.path.join(work, "status-" + status)
    doors = [Door(prog, cwd, terminal) for _ in range(n_doors)]
    try:
        pending = list(doors)
        deadline = time.monotonic() + 60
        while pending and time.monotonic() < deadline:
            drain(doors, 0.02)
            for d in [d for d in pending if d.ended()]:  # its port was taken: another one
                doors[doors.index(d)] = Door(prog, cwd, terminal)
            pending = [d for d in doors if d.sock is None and not d.connect()]
        if pending: raise SystemExit("some doors did not listen")
        drain(doors, 60, until=lambda: all(b"Quit" in d.got for d in doors))
        if not all(b"Quit" in d.got for d in doors): raise SystemExit("some doors did not reach the menu")
        drain(doors, 1.0)  # let every door settle into its key wait
        c0 = [cpu(d.pid) for d in doors]; w0 = [switches(d.pid) for d in doors]
        t0 = time.monotonic()
        drain(doors, window)
        t1 = time.monotonic()
        c1 = [cpu(d.pid) for d in doors]; w1 = [switches(d.pid) for d in doors]
        secs = t1 - t0
        core = 100 * (sum(c1) - sum(c0)) / secs * 100 / len(doors)
        wakes = (sum(w1) - sum(w0)) / secs / len(doors)
        print("%-10s %-9s status %-3s: %6.2f%% of one core per 100 doors, %7.1f wake-ups/s"
              " per door (%d doors, %.1f s)" % (name, "terminal" if terminal else "headless",
                                               status.lower(), core, wakes, len(doors), secs))
    finally:
        for d in doors: d.stop()
        for d in doors:
            if d.pid is None: continue
            try: os.waitpid(d.pid, 0)
            except ChildProcessError: pass
            if d.master is not None: os.close(d.master)

n_doors = doors
for terminal in (False, True):
    run("speedprobe", speedprobe, terminal, "OFF")
    for status in ("OFF", "ON"):
        run("idle door", idle_door, terminal, status)
PY
