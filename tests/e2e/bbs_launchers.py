"""Fake BBS launchers: each starts a door the way a Linux BBS or
super-server does, so the end-to-end tests can put a caller on the other side.

    python3 bbs_launchers.py KIND PORT DOOR [ARGS...]

KIND is one of:
  door32-socket  accepts one TCP caller on 127.0.0.1:PORT, writes door32.sys
                 (comm type 2, line 2 the socket's descriptor) and execs the
                 door with the socket inherited and no VESTRA_COM1, as a board
                 that hands its telnet socket over does.
  door32-bridge  accepts the caller, makes an 8-bit-clean socketpair, writes
                 door32.sys naming the door's end, starts the door with
                 VESTRA_COM1=fd:N,raw and copies bytes both ways unchanged, as a
                 board with a passthru socket (it does the telnet itself) does.
  pty            accepts the caller, starts the door on a pseudo-terminal of
                 its own with VESTRA_COM1=stdio (DOOR.SYS is already in the
                 directory) and copies bytes between the pty and the caller,
                 as a board that runs doors under a pty does.
The launcher works in the current directory (the node's directory) and ends
with the door's exit code. The door's standard input is /dev/null unless it
is on a pty, as under a BBS.
"""

import fcntl
import os
import pty
import select
import socket
import struct
import sys
import termios


def accept_one(port):
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", port))
    listener.listen(1)
    conn, _ = listener.accept()
    listener.close()
    return conn


def write_door32(handle, comm_type=2):
    lines = [str(comm_type), str(handle), "57600", "Fake BBS 1.0", "7", "Ann Lee", "annie",
             "50", "30", "1", "2"]
    with open("door32.sys", "w") as f:  # lower case, as Linux boards write it
        f.write("\r\n".join(lines) + "\r\n")


def door_env(**extra):
    env = dict(os.environ)
    env.pop("VESTRA_COM1", None)
    env.pop("WIREKIN_CONSOLE", None)
    env.update(extra)
    return env


def null_stdin():
    fd = os.open(os.devnull, os.O_RDONLY)
    os.dup2(fd, 0)
    os.close(fd)


def pump(pairs):
    """Copies bytes from each read descriptor to its write descriptor until
    the door's side closes (the caller's side closing ends its direction)."""
    live = dict(pairs)
    door_side = pairs[-1][0]
    while door_side in live:
        ready, _, _ = select.select(list(live), [], [], 1.0)
        for fd in ready:
            try:
                data = os.read(fd, 65536)
            except OSError:
                data = b""
            if not data:
                target = live.pop(fd)
                if fd != door_side:
                    try:
                        socket.socket(fileno=os.dup(target)).shutdown(socket.SHUT_WR)
                    except OSError:
                        pass
                continue
            try:
                os.write(live[fd], data)
            except OSError:
                live.pop(fd)


def wait_code(pid):
    _, status = os.waitpid(pid, 0)
    return os.waitstatus_to_exitcode(status)


def door32_socket(port, argv):
    conn = accept_one(port)
    fd = conn.detach()
    os.set_inheritable(fd, True)
    write_door32(fd)
    null_stdin()
    os.execve(argv[0], argv, door_env())


def door32_bridge(port, argv):
    caller = accept_one(port)
    ours, theirs = socket.socketpair()
    fd = theirs.fileno()
    write_door32(fd)
    pid = os.fork()
    if pid == 0:
        ours.close()
        caller.close()
        os.set_inheritable(fd, True)
        null_stdin()
        os.execve(argv[0], argv, door_env(VESTRA_COM1=f"fd:{fd},raw"))
    theirs.close()
    pump([(caller.fileno(), ours.fileno()), (ours.fileno(), caller.fileno())])
    code = wait_code(pid)
    caller.close()
    return code


def pty_door(port, argv):
    caller = accept_one(port)
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    pid = os.fork()
    if pid == 0:
        os.close(master)
        caller.close()
        os.setsid()
        fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
        for n in (0, 1, 2):
            os.dup2(slave, n)
        os.close(slave)
        os.execve(argv[0], argv, door_env(VESTRA_COM1="stdio", TERM="ansi"))
    os.close(slave)
    try:
        pump([(caller.fileno(), master), (master, caller.fileno())])
    finally:
        code = wait_code(pid)
        caller.close()
    return code


KINDS = {"door32-socket": door32_socket, "door32-bridge": door32_bridge, "pty": pty_door}

if __name__ == "__main__":
    sys.exit(KINDS[sys.argv[1]](int(sys.argv[2]), sys.argv[3:]))
