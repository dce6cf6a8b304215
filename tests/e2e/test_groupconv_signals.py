"""groupconv stopped by a signal part way through a long conversion: the
work stops at the next record block, nothing is committed, no temporary is
left, the old GROUPS.NEW stays and the program ends by the signal. With an
unnamed temporary (O_TMPFILE) and with a named one."""
import os
import signal
import subprocess
import sys
import time

import pytest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))

from e2e_tools import GROUP_SIZE, old_group_record, program  # noqa: E402

RECORDS = 2_500_000
NEW_BYTES = RECORDS * GROUP_SIZE
EARLIER = b"the sysop's earlier GROUPS.NEW"


@pytest.fixture(scope="module")
def groups_dat(tmp_path_factory):
    path = tmp_path_factory.mktemp("big") / "GROUPS.DAT"
    block = b"".join(old_group_record(-1.5 if i % 3 else 2.0, seed=i) for i in range(1000))
    with open(path, "wb") as f:
        for _ in range(RECORDS // 1000):
            f.write(block)
    yield path
    path.unlink()  # 265 MB: not left for pytest's kept temporary directories


def written(pid):
    """Bytes the process has handed to write() so far."""
    with open("/proc/%d/io" % pid) as f:
        for line in f:
            if line.startswith("wchar:"):
                return int(line.split()[1])
    return 0


@pytest.mark.parametrize("named", [False, True], ids=["unnamed", "named"])
@pytest.mark.parametrize("signals", [
    [signal.SIGTERM], [signal.SIGTERM, signal.SIGTERM], [signal.SIGHUP], [signal.SIGINT],
], ids=["SIGTERM", "second-SIGTERM", "SIGHUP", "SIGINT"])
def test_signal_at_30_percent_commits_nothing_and_leaves_nothing(tmp_path, groups_dat, named,
                                                                 signals):
    os.link(groups_dat, tmp_path / "GROUPS.DAT")
    (tmp_path / "GROUPS.NEW").write_bytes(EARLIER)
    env = dict(os.environ)
    env.pop("WIREKIN_CONSOLE", None)
    if named:
        env["WIREKIN_NAMED_TEMPS"] = "1"
    p = subprocess.Popen([program("groupconv")], cwd=tmp_path, env=env, stdin=subprocess.DEVNULL,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        deadline = time.monotonic() + 120
        while written(p.pid) < NEW_BYTES * 0.3:
            assert p.poll() is None, "ended before 30%"
            assert time.monotonic() < deadline
            time.sleep(0.001)
        for sig in signals:
            p.send_signal(sig)
        out, _ = p.communicate(timeout=60)
    finally:
        if p.poll() is None:
            p.kill()
    if signals == [signal.SIGINT]:
        assert p.returncode == 255  # Break
    elif len(signals) == 2:
        # The second signal may come while the first is being acted on.
        assert p.returncode in (-signal.SIGTERM, 128 + signal.SIGTERM)
    else:
        assert p.returncode == -signals[0]
    assert b"You must now copy" not in out
    assert sorted(os.listdir(tmp_path)) == ["GROUPS.DAT", "GROUPS.NEW"]
    assert (tmp_path / "GROUPS.NEW").read_bytes() == EARLIER


@pytest.fixture(autouse=True)
def drop_big_links(tmp_path):
    """Each test's link to the big file goes with the test, so the 265 MB do
    not outlive the module in pytest's kept directories."""
    yield
    link = tmp_path / "GROUPS.DAT"
    if link.exists():
        link.unlink()
