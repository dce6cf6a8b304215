#!/usr/bin/env bash
# speedprobe's 500000-byte, 9600-baud, modifier 3 download (979167 steps):
# steps per second on the headless console and on the terminal back end
# writing to a pseudo-terminal whose output is read and thrown away, and the
# bytes that terminal received.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
prog="$build/bench/bench_speedprobe_download"
[ -x "$prog" ] || { echo "missing $prog (build the bench_speedprobe_download target)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here/../examples/DISPLAY.DAT" "$work/"

runs=${BENCH_RUNS:-3}
best() {  # the line with the highest rate (third field) of a file of runs
    sort -k3 -n -r "$1" | head -n 1
}

for _ in $(seq "$runs"); do
    (cd "$work" && WIREKIN_CONSOLE=none "$prog" "$work/one.txt")
    cat "$work/one.txt" >> "$work/headless.txt"
done

# The terminal runs: a pty at 80x25, its output drained and counted.
for _ in $(seq "$runs"); do
/usr/bin/python3 - "$prog" "$work" <<'PY'
import fcntl, os, pty, struct, subprocess, sys, termios
prog, work = sys.argv[1], sys.argv[2]
master, slave = pty.openpty()
fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
env = dict(os.environ, TERM="xterm-256color")
env.pop("WIREKIN_CONSOLE", None)
child = subprocess.Popen([prog, os.path.join(work, "one.txt")], cwd=work, env=env,
                         stdin=slave, stdout=slave, stderr=slave, start_new_session=True)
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
with open(os.path.join(work, "one.txt")) as f:
    timing = f.read().strip()
with open(os.path.join(work, "terminal.txt"), "a") as f:
    f.write("%s %d\n" % (timing, total))
PY
done

read -r steps h_secs h_rate < <(best "$work/headless.txt")
read -r t_steps t_secs t_rate bytes < <(best "$work/terminal.txt")
ratio=$(awk -v h="$h_rate" -v t="$t_rate" 'BEGIN { printf "%.2f", h / t }')
echo "speedprobe download 500000/9600/3: $steps steps (best of $runs runs each)"
echo "  headless:  ${h_secs}s  $h_rate steps/s"
echo "  terminal:  ${t_secs}s  $t_rate steps/s  (headless/terminal ${ratio}x)"
echo "  terminal output: $bytes bytes"
