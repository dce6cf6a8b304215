"""200 runs killed with SIGKILL at random moments: groupconv's conversion,
annexer's setup and install, speedprobe's save. Every file is the old one or
the new one, never a mix; after the next normal run no temporary is left.
Half the runs use named temporaries (the form kept where O_TMPFILE is
missing), which the next run must recognise and remove; the trials run in
parallel, each in its own directory."""
import concurrent.futures
import os
import random
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))

from e2e_tools import convert_group, old_group_record, program  # noqa: E402
from test_annexer import setup_record  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.path.join(os.path.dirname(os.path.dirname(HERE)), "examples")
TRIALS = {"groupconv": 68, "annexer": 66, "speedprobe": 66}

GROUP_BLOCK = [old_group_record(-1.5 if i % 2 else 4.0, seed=i) for i in range(1000)]
GROUPS_DAT = b"".join(GROUP_BLOCK) * 200
GROUPS_NEW = b"".join(convert_group(r) for r in GROUP_BLOCK) * 200
EARLIER_NEW = b"the sysop's earlier GROUPS.NEW"

IGMDATA = b"@C:\\OTHER\\OTHER.EXE\r\n@Other\r\n" * 150000
ENTRY = b"@QUEST.EXE *P*\r\n@Quest\r\n"  # no IGM question: no directory before the name
QUEST_CFG = b"D:\\GAMES\\WK\\\r\n"
ANNEXER_KEYS = b"SD:\rYYI Q"  # setup (game drive, confirm, save), install, key, quit

SPEED_KEYS = b"\r9\n5000\n3\ny0"


class Scenario:
    """One program's trial: prepare, the keys, the files it replaces with
    their old and new contents, and every name the directories may hold."""

    def __init__(self, name, root):
        self.name, self.root = name, root
        self.work = os.path.join(root, "work")
        self.game = os.path.join(root, "drive", "GAMES", "WK")
        os.makedirs(self.work)
        os.makedirs(self.game)
        if name == "groupconv":
            self.write(self.work, "GROUPS.DAT", GROUPS_DAT)
            self.write(self.work, "GROUPS.NEW", EARLIER_NEW)
            self.keys = b""
        elif name == "annexer":
            self.write(self.work, "ANNEXER.DAT", setup_record([("Game dir", 1)]))
            self.write(self.game, "WIREKIN.EXE", b"")
            self.write(self.game, "IGMDATA.DAT", IGMDATA)
            self.keys = ANNEXER_KEYS
        else:
            for example in ("WIREKIN.CTL", "DISPLAY.DAT"):
                shutil.copy(os.path.join(EXAMPLES, example), os.path.join(self.work, example))
            self.write(self.work, "CONFIG.FIL", b"7\r\n")
            self.keys = SPEED_KEYS
        self.names = {d: sorted(os.listdir(d)) for d in (self.work, self.game)}

    @staticmethod
    def write(d, name, data):
        with open(os.path.join(d, name), "wb") as f:
            f.write(data)

    @staticmethod
    def read(d, name):
        path = os.path.join(d, name)
        if not os.path.exists(path):
            return None
        with open(path, "rb") as f:
            return f.read()

    def start(self, named):
        env = dict(os.environ, WIREKIN_DRIVES="D=%s" % os.path.join(self.root, "drive"))
        env.pop("WIREKIN_CONSOLE", None)
        env.pop("WIREKIN_NAMED_TEMPS", None)
        if named:
            env["WIREKIN_NAMED_TEMPS"] = "1"
        p = subprocess.Popen([program(self.name)], cwd=self.work, env=env, stdin=subprocess.PIPE,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        p.stdin.write(self.keys)
        p.stdin.close()
        return p

    def run(self, named):
        p = self.start(named)
        assert p.wait(timeout=60) == 0

    def state(self):
        """The replaced files' contents, each checked to be old or new."""
        if self.name == "groupconv":
            new = self.read(self.work, "GROUPS.NEW")
            assert new in (EARLIER_NEW, GROUPS_NEW), "GROUPS.NEW of %s bytes" % len(new or b"")
            return new
        if self.name == "annexer":
            cfg = self.read(self.game, "QUEST.CFG")
            data = self.read(self.game, "IGMDATA.DAT")
            assert cfg in (None, QUEST_CFG)
            assert data in (IGMDATA, IGMDATA + ENTRY), "IGMDATA.DAT of %d bytes" % len(data)
            return data
        config = self.read(self.work, "CONFIG.FIL")
        assert config in (b"7\r\n", b"3\r\n"), config
        return config

    def check_after_normal_run(self, killed_state):
        if self.name == "groupconv":
            assert self.read(self.work, "GROUPS.NEW") == GROUPS_NEW
        elif self.name == "annexer":
            assert self.read(self.game, "QUEST.CFG") == QUEST_CFG
            assert self.read(self.game, "IGMDATA.DAT") == killed_state + ENTRY
        else:
            assert self.read(self.work, "CONFIG.FIL") == b"3\r\n"
        expect = {
            "groupconv": {self.work: ["GROUPS.DAT", "GROUPS.NEW"], self.game: []},
            "annexer": {self.work: ["ANNEXER.DAT"],
                        self.game: ["IGMDATA.DAT", "QUEST.CFG", "WIREKIN.EXE"]},
            "speedprobe": {self.work: ["CONFIG.FIL", "DISPLAY.DAT", "WIREKIN.CTL"], self.game: []},
        }[self.name]
        for d, names in expect.items():
            assert sorted(os.listdir(d)) == names, d


def normal_run_seconds(name, root):
    """The median length of a few normal runs: the span the kills are spread over."""
    times = []
    for i in range(5):
        scenario = Scenario(name, "%s-%d" % (root, i))
        p = scenario.start(False)
        began = time.monotonic()  # from the moment a trial starts its wait
        assert p.wait(timeout=60) == 0
        times.append(time.monotonic() - began)
        shutil.rmtree(scenario.root)
    return sorted(times)[2]


def trial(name, root, seed, span):
    rnd = random.Random(seed)
    named = seed % 2 == 1
    scenario = Scenario(name, root)
    p = scenario.start(named)
    time.sleep(rnd.uniform(0, span))
    p.send_signal(signal.SIGKILL)
    p.wait(timeout=60)
    killed = scenario.state()
    left = sum(1 for d in (scenario.work, scenario.game) for n in os.listdir(d)
               if n.startswith("."))
    scenario.run(named)
    scenario.check_after_normal_run(killed)
    shutil.rmtree(root)
    return p.returncode, left


def test_kill_9_at_random_moments_leaves_old_or_new_and_nothing_after_the_next_run(tmp_path):
    spans = {name: normal_run_seconds(name, str(tmp_path / ("calibrate-" + name)))
             for name in TRIALS}
    jobs = [(name, str(tmp_path / ("%s-%d" % (name, i))), 1000 * i + len(name), spans[name])
            for name, count in TRIALS.items() for i in range(count)]
    workers = max(2, min(8, (os.cpu_count() or 2) // 2))
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        results = list(pool.map(lambda job: trial(*job), jobs))
    assert len(results) == 200
    # Most runs are killed part way (some finish first, which is as valid),
    # and killed named writers did leave temporaries for the next run to remove.
    assert sum(1 for code, _ in results if code == -signal.SIGKILL) >= 60
    assert sum(left for _, left in results) > 0
