"""The module's integer and interpolation helpers: ispot, isaligned, npot, align, udiv, clamp,
saturate and lerp."""
import math

import pytest


class Int(int):
    pass


class Float(float):
    pass


@pytest.mark.parametrize("name, args, expected", [
    ("ispot", (0,), True),
    ("ispot", (64,), True),
    ("ispot", (6,), False),
    ("ispot", (2**31,), True),
    ("ispot", (True,), True),  # bool is an int
    ("ispot", (Int(3),), False),
    ("isaligned", (12, 4), True),
    ("isaligned", (12, 3), True),
    ("isaligned", (12, 6), True),
    ("isaligned", (10, 4), False),
    ("isaligned", (0, 0), True),
    ("isaligned", (5, 0), False),
    ("npot", (0,), 1),
    ("npot", (1,), 1),
    ("npot", (5,), 8),
    ("npot", (64,), 64),
    ("npot", (2**31,), 2**31),
    ("align", (13, 8), 16),
    ("align", (13, 6), 18),
    ("align", (16, 8), 16),
    ("align", (7, 6), 12),
    ("align", (13, 0), 0),
    ("align", (2**32 - 1, 2), 0),  # wraps modulo 2^32
    ("udiv", (10, 3), 4),
    ("udiv", (9, 3), 3),
    ("udiv", (0, 3), 0),
    ("udiv", (2**32 - 1, 1), 2**32 - 1),
    ("clamp", (5, 0, 3), 3),
    ("clamp", (-5, 0, 3), 0),
    ("clamp", (2, 5, 1), 1),  # low above high gives high
    ("clamp", (-2**63, -2**63, 2**63 - 1), -2**63),
    ("clamp", (True, 0, 3), 1),
    ("clamp", (-1.5, 0.0, 1.0), 0.0),
    ("clamp", (0.25, 0.0, 1.0), 0.25),
    ("clamp", (math.nan, 0.0, 1.0), 0.0),  # NaN takes the lower limit
    ("clamp", (Float(7.5), 0.0, 2.0), 2.0),
    ("saturate", (1.5,), 1.0),
    ("saturate", (-0.5,), 0.0),
    ("saturate", (0.75,), 0.75),
    ("saturate", (math.nan,), 0.0),
    ("lerp", (1.0, 3.0, 0.25), 1.5),
    ("lerp", (1.0, 3.0, 2.0), 5.0),  # extrapolates
    ("lerp", (0.1, 0.2, 0.3), 0.1 + (0.2 - 0.1) * 0.3),  # in double
])
def test_results(kv, name, args, expected):
    result = getattr(kv, name)(*args)
    assert result == expected and type(result) is type(expected)


@pytest.mark.parametrize("name, args, error, text", [
    ("ispot", (), TypeError, "invalid arguments"),
    ("ispot", (1, 2), TypeError, "invalid arguments"),
    ("ispot", (1.0,), TypeError, "invalid arguments"),
    ("ispot", ("1",), TypeError, "invalid arguments"),
    ("isaligned", (12,), TypeError, "invalid arguments"),
    ("isaligned", (12, 4.0), TypeError, "invalid arguments"),
    ("isaligned", (-1, "x"), TypeError, "invalid arguments"),  # every kind is tested before converting
    ("align", (-1, 4), OverflowError, None),
    ("align", (2**32, 4), OverflowError, None),
    ("udiv", (1, -3), OverflowError, None),
    ("npot", (-1,), OverflowError, None),
    ("clamp", (1, 0.0, 2.0), TypeError, "invalid arguments"),  # ints and floats do not mix
    ("clamp", (1.0, 0, 2), TypeError, "invalid arguments"),
    ("clamp", (1, 2), TypeError, "invalid arguments"),
    ("clamp", (2**63, 0, 1), OverflowError, None),
    ("saturate", (1,), TypeError, "invalid arguments"),
    ("saturate", (None,), TypeError, "invalid arguments"),
    ("lerp", (0, 1, 0.5), TypeError, "invalid arguments"),
    ("lerp", (0.0, 1.0), TypeError, "invalid arguments"),
    # no 32-bit result exists: an error, never a hang or a trap
    ("npot", (2**31 + 1,), OverflowError, None),
    ("npot", (2**32 - 1,), OverflowError, None),
    ("udiv", (10, 0), ZeroDivisionError, None),
    ("udiv", (0, 0), ZeroDivisionError, None),
])
def test_refusals(kv, name, args, error, text):
    with pytest.raises(error) as raised:
        getattr(kv, name)(*args)
    if text is not None:
        assert str(raised.value) == text


@pytest.mark.parametrize("name", ["ispot", "isaligned", "npot", "align", "udiv", "clamp", "saturate", "lerp"])
def test_positional_only(kv, name):
    function = getattr(kv, name)
    assert function.__doc__ is None and function.__module__ == "kalvoren"  # the empty doc
    with pytest.raises(TypeError, match="takes no keyword arguments"):
        function(value=1)


def test_results_match_the_definitions_over_a_range(kv):
    """align, isaligned, npot and udiv against their arithmetic definitions."""
    for value in list(range(0, 70)) + [2**31 - 1, 2**31, 2**32 - 5]:
        for alignment in (1, 2, 3, 4, 6, 8, 12, 16, 1000):
            bumped = (value + alignment - 1) % 2**32  # wraps before rounding, as the engine does
            assert kv.align(value, alignment) == bumped - bumped % alignment
            assert kv.isaligned(value, alignment) == (value % alignment == 0)
            assert kv.udiv(value, alignment) == ((value + alignment - 1) % 2**32) // alignment
        if value <= 2**31:
            assert kv.npot(value) == (1 if value <= 1 else 1 << (value - 1).bit_length())
