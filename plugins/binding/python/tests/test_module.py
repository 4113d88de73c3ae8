"""The module entry: name, documentation, function table and failing registration steps."""
import os
import subprocess
import sys


def test_name_and_documentation(kv):
    assert kv.__name__ == "kalvoren"
    assert kv.__doc__ == "Kalvoren Engine"


def test_second_import_is_the_same_module(kv):
    import kalvorend
    assert kalvorend is kv
