#!/usr/bin/env bash
# What attached consoles cost the door: speedprobe's 500000-byte, 9600-baud,
# modifier 3 download (as bench_speedprobe.sh) on the headless console, with
# the attach server serving and no console attached, with one console
# attached (a client that reads and throws away what it gets), and on the
# terminal back end writing to a pseudo-terminal, with the bytes each got.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
prog="$build/bench/bench_speedprobe_download"
[ -x "$prog" ] || { echo "missing $prog (build the bench_speedprobe_download target)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here/../examples/DISPLAY.DAT" "$work/"
runs=${BENCH_RUNS:-3}

/usr/bin/python3 - "$prog" "$work" "$runs" <<'PY'
import fcntl, os, pty, socket, struct, subprocess, sys, termios, time
prog, work, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
result = os.path.join(work, "one.txt")
sockdir = os.path.join(work, "attach")


def rate():
    with open(result) as f:
        steps, secs, per_s = f.read().split()
    return int(steps), float(secs), float(per_s)


def headless(extra):
    env = dict(os.environ, WIREKIN_CONSOLE="none", **extra)
    subprocess.run([prog, result], cwd=work, env=env, check=True)
    return rate() + (0,)


def attached():
    env = dict(os.environ, WIREKIN_CONSOLE="none", WIREKIN_BENCH_ATTACH_DIR=sockdir,
               WIREKIN_BENCH_ATTACH_WAIT="1")
    child = subprocess.Popen([prog, result], cwd=work, env=env)
    path = os.path.join(sockdir, "node1.sock")
    while not os.path.exists(path):
        time.sleep(0.01)
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.connect(path)
    payload = struct.pack(">HH", 25, 80) + b"xterm-256color"
    s.sendall(b"H" + struct.pack(">H", len(payload)) + payload)
    total = 0
    while chunk := s.recv(1 << 16):
        total += len(chunk)
    child.wait()
    return rate() + (total,)


def terminal():
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    env = dict(os.environ, TERM="xterm-256color")
    env.pop("WIREKIN_CONSOLE", None)
    child = subprocess.Popen([prog, result], cwd=work, env=env, stdin=slave, stdout=slave,
                             stderr=slave, start_new_session=True)
    os.close(slave)
    total = 0
    while True:
        try:
            chunk = os.read(master, 1 << 16)
        except OSError:
            break
        if not chunk:
            break
        total += len(chunk)
    child.wait()
    return rate() + (total,)


cases = [("headless", lambda: headless({})),
         ("serving, none attached", lambda: headless({"WIREKIN_BENCH_ATTACH_DIR": sockdir})),
         ("one console attached", attached),
         ("terminal", terminal)]
print(f"speedprobe download 500000/9600/3, best of {runs} runs each")
base = None
for name, run in cases:
    best = max((run() for _ in range(runs)), key=lambda r: r[2])
    base = base or best[2]
    print(f"  {name + ':':24} {best[1]:7.3f}s {best[2]:12.0f} steps/s "
          f"({best[2] / base:5.2f}x headless)  {best[3]} bytes out")
PY
