"""Fixtures every black-box test file shares."""

import pytest


@pytest.fixture
def cleanup():
    """A list the test fills with doors, callers and launchers; each is
    closed when the test ends, passed or failed, the last one first."""
    things = []
    yield things
    for thing in reversed(things):
        thing.close()


@pytest.fixture(autouse=True)
def own_attach_dir(tmp_path_factory, monkeypatch):
    """Every test's doors serve their screens in a directory of the test's
    own (the door makes it, 0700), so that one test's doors never see the
    liveness checks, lists or consoles of another's on the same node.
    Tests of the default directory take the variable out again."""
    monkeypatch.setenv("WIREKIN_ATTACH_DIR", str(tmp_path_factory.mktemp("attach") / "dir"))
