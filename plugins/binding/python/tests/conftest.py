"""Shared fixtures: the module under test and the engine's test journal."""
import contextlib
import ctypes
import os

import numpy as np
import pytest

import exported


@pytest.fixture(scope="session")
def kv():
    import kalvorend
    return kalvorend


class Journal:
    """The engine stand-in's record of the calls that leave nothing else to observe."""

    def __init__(self, library):
        self._lib = library
        self._lib.kalvoren_journal_text.restype = ctypes.c_char_p
        for name in ("kalvoren_live_bytes", "kalvoren_live_allocations", "kalvoren_live_objects"):
            getattr(self._lib, name).restype = ctypes.c_ulonglong
        self._lib.kalvoren_allocation_limit.restype = ctypes.c_ulonglong
        self._lib.kalvoren_allocation_limit.argtypes = [ctypes.c_ulonglong]

    def __enter__(self):
        self._lib.kalvoren_journal_clear()
        self._lib.kalvoren_journal_enable(1)
        return self

    def __exit__(self, *exc):
        self._lib.kalvoren_journal_enable(0)
        return False

    def entries(self):
        text = self._lib.kalvoren_journal_text().decode()
        return [line for line in text.split("\n") if line]

    def clear(self):
        self._lib.kalvoren_journal_clear()

    def live_bytes(self):
        return self._lib.kalvoren_live_bytes()

    def live_objects(self):
        return self._lib.kalvoren_live_objects()

    @contextlib.contextmanager
    def allocation_limit(self, size):
        """The engine allocator refuses every block larger than size bytes inside the block."""
        previous = self._lib.kalvoren_allocation_limit(size)
        try:
            yield
        finally:
            self._lib.kalvoren_allocation_limit(previous)

    def live(self):
        """Engine objects, bytes and blocks alive now."""
        return (self._lib.kalvoren_live_objects(), self._lib.kalvoren_live_bytes(),
                self._lib.kalvoren_live_allocations())


@pytest.fixture(scope="session")
def engine(kv):
    return Journal(ctypes.CDLL(os.environ["KALVOREN_ENGINE_LIB"]))


@pytest.fixture
def journal(engine):
    with engine as journal:
        yield journal


@pytest.fixture(scope="session")
def kv_test():
    """The test build of the module (with the test-only classes), loaded beside the module."""
    return exported.test_build()


@pytest.fixture
def arrays():
    """Values in memory that the document suites hand over by address, and room for values read out."""
    return {"floats": np.array([1.5, -2.0, 0.25], np.float32), "ints": np.array([1, -2, 3], np.int32),
            "out": np.zeros(4, np.int32)}
