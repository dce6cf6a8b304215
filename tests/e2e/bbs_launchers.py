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
  synchronet     accepts a telnet caller and negotiates with it itself, gives
                 the door the far end of a loopback TCP connection of its own
                 (door32.sys comm type 2, that socket's number as the handle)
                 and bridges: telnet framing on the caller's side only (IAC
                 IAC is one FFh), and with FAKE_BBS_CHARSET=utf8 the door's
                 CP437 shown as UTF-8 and the caller's UTF-8 handed on as
                 CP437, as Synchronet's pass-through socket does. DOOR is the
                 SCFG command line as one word: %H becomes the socket's
                 number, %n the node directory (the current one, with a
                 trailing "/"), %# the node number (FAKE_BBS_NODE, else 1).
The launcher works in the current directory (the node's directory) and ends
with the door's exit code. The door's standard input is /dev/null unless it
is on a pty, as under a BBS.
"""

import codecs
import fcntl
import os
import pty
import select
import socket
import struct
import sys
import termios

from telnet_framing import DO, IAC, WILL, split_telnet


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




class TelnetSide:
    """The board's telnet framing of the caller's connection: commands out of
    what the caller sends, FFh doubled in what goes to the caller."""

    def __init__(self):
        self.pending = b""

    def from_caller(self, chunk):
        data, _, self.pending = split_telnet(self.pending + chunk)
        return data

    @staticmethod
    def to_caller(data):
        return data.replace(bytes([IAC]), bytes([IAC, IAC]))


def synchronet_command(template, handle):
    """The command line's specifiers as Synchronet expands them, split at spaces."""
    node = os.environ.get("FAKE_BBS_NODE", "1")
    line = (template.replace("%H", str(handle)).replace("%n", os.getcwd() + "/")
            .replace("%#", node))
    return line.split()


def synchronet(port, argv):
    utf8 = os.environ.get("FAKE_BBS_CHARSET") == "utf8"
    caller = accept_one(port)
    caller.sendall(bytes([IAC, WILL, 1, IAC, WILL, 3, IAC, WILL, 0, IAC, DO, 0]))
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    door_end = socket.create_connection(listener.getsockname())
    board_end, _ = listener.accept()
    listener.close()
    fd = door_end.fileno()
    write_door32(fd)
    words = synchronet_command(argv[0], fd)
    pid = os.fork()
    if pid == 0:
        board_end.close()
        caller.close()
        os.set_inheritable(fd, True)
        null_stdin()
        os.execve(words[0], words, door_env())
    door_end.close()
    telnet = TelnetSide()
    from_utf8 = codecs.getincrementaldecoder("utf-8")("replace")
    live = {caller.fileno(): board_end.fileno(), board_end.fileno(): caller.fileno()}
    while board_end.fileno() in live:
        ready, _, _ = select.select(list(live), [], [], 1.0)
        for fd_in in ready:
            try:
                data = os.read(fd_in, 65536)
            except OSError:
                data = b""
            if not data:
                live.pop(fd_in)
                if fd_in == caller.fileno():
                    board_end.shutdown(socket.SHUT_WR)
                continue
            if fd_in == caller.fileno():
                data = telnet.from_caller(data)
                if utf8:
                    data = from_utf8.decode(data).encode("cp437", "replace")
            else:
                if utf8:
                    data = data.decode("cp437").encode("utf-8")
                data = TelnetSide.to_caller(data)
            try:
                os.write(live[fd_in], data)
            except OSError:
                live.pop(fd_in)
    code = wait_code(pid)
    caller.close()
    return code


KINDS = {"door32-socket": door32_socket, "door32-bridge": door32_bridge, "pty": pty_door,
         "synchronet": synchronet}

if __name__ == "__main__":
    sys.exit(KINDS[sys.argv[1]](int(sys.argv[2]), sys.argv[3:]))
