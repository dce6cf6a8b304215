"""The caller's side of telnet framing in the tests, as one pure function:
what a stream of bytes holds as data and as commands."""

IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240


def split_telnet(buf):
    """Gives the data bytes of buf (IAC IAC as one FFh), its option commands
    as (verb, option) pairs in order, and the unfinished tail to keep for
    the next chunk; subnegotiations and other commands are dropped."""
    out = bytearray()
    commands = []
    i = 0
    while i < len(buf):
        if buf[i] != IAC:
            out.append(buf[i])
            i += 1
            continue
        if i + 1 >= len(buf):
            break
        cmd = buf[i + 1]
        if cmd == IAC:
            out.append(IAC)
            i += 2
        elif cmd in (DO, DONT, WILL, WONT):
            if i + 2 >= len(buf):
                break
            commands.append((cmd, buf[i + 2]))
            i += 3
        elif cmd == SB:
            end = buf.find(bytes([IAC, SE]), i + 2)
            if end < 0:
                break
            i = end + 2
        else:
            i += 2
    return bytes(out), commands, buf[i:]
