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
