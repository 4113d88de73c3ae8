"""What the per-API view suites share: native values at the top of the range, and a table of calls
with their results or exact errors, one test a row."""
import pytest

import kalvorend
from exported import unknown_arguments as text

__all__ = ["HIGH", "TOP", "run", "table", "text"]

HIGH = 2**63 + 5       # native values of 2^63 and above round-trip
TOP = 2**64 - 1


def run(case):
    """A row: (class, method, args, kwargs, expected result or TypeError text); a call on a new
    (void) view, or on the class for a static method."""
    cls_name, name, args, kwargs, expected = case
    cls = getattr(kalvorend, cls_name)
    target = cls if isinstance(vars(cls)[name], staticmethod) else cls()
    if isinstance(expected, str) and expected.endswith("\n"):
        with pytest.raises(TypeError) as error:
            getattr(target, name)(*args, **kwargs)
        assert str(error.value) == expected
    else:
        result = getattr(target, name)(*args, **kwargs)
        assert result == expected and type(result) is type(expected), (result, expected)


def table(rows):
    return pytest.mark.parametrize("case", rows, ids=["%s.%s%r%r" % (row[0], row[1], row[2], row[3]) for row in rows])
