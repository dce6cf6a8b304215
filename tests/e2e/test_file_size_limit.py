"""A file-size limit (`ulimit -f`) reaches the programs as a failed write:
the run-time error report of error 101 with the temporary removed and the
old file kept, never a death by SIGXFSZ, and the terminal as it was."""

import os
import sys

from harness import Session, program

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from e2e_tools import old_group_record  # noqa: E402

RECORDS = 100  # 10700 bytes of GROUPS.NEW, beyond a 2 KiB limit
# Python starts with SIGXFSZ ignored and pexpect passes that on; the program
# must meet the limit as a shell gives it, with the signal at its default.
LIMITED = ["/usr/bin/python3", "-c",
           "import os, signal, sys; signal.signal(signal.SIGXFSZ, signal.SIG_DFL); "
           "os.execv('/bin/sh', ['sh', '-c', 'ulimit -f 4 && exec \"$0\"', sys.argv[1]])"]


def test_groupconv_over_the_file_size_limit_reports_error_101(tmp_path):
    old = b"".join(old_group_record(float(i), seed=i) for i in range(RECORDS))
    (tmp_path / "GROUPS.DAT").write_bytes(old)
    (tmp_path / "GROUPS.NEW").write_bytes(b"previous")
    with Session(LIMITED + [program("groupconv")], cwd=tmp_path) as s:
        assert s.wait_exit(timeout=20) == 101
        assert s.stty_before == s.stty_after
        s.settle()
        assert any("Runtime error 101" in line for line in s.screen.display), s.dump()
    assert sorted(os.listdir(tmp_path)) == ["GROUPS.DAT", "GROUPS.NEW"]
    assert (tmp_path / "GROUPS.NEW").read_bytes() == b"previous"
