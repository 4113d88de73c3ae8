"""What the sources show of what a script reads: every method head of a TypeError text
("Pipeline::getVertexShader(): unknown arguments:") is written out as a literal in the sources, so
that a search for it finds the code. The classes and functions are found by looking at the module."""
import functools
import os
import pathlib
import re

import pytest

import exported

import kalvorend

BINDING = pathlib.Path(os.environ["KALVOREN_SOURCE_DIR"]) / "plugins" / "binding" / "python"
CLASSES = exported.types(kalvorend)
HEAD = re.compile(r"^(\S*)\(\): unknown arguments:\n")



class Sentinel:
    """An argument that no overload takes."""


def without_comments(text):
    """The source without its comments (a head named only in a comment is not its code)."""
    return re.sub(r'//[^\n]*|/\*.*?\*/|("(?:[^"\\\n]|\\.)*")', lambda match: match.group(1) or "", text, flags=re.S)


@functools.lru_cache(maxsize=None)
def literals():
    """Every string literal of the module's sources."""
    found = set()
    for path in BINDING.rglob("*"):
        if path.suffix in (".cpp", ".h") and "tests" not in path.relative_to(BINDING).parts:
            found.update(re.findall(r'"((?:[^"\\\n]|\\.)*)"', without_comments(path.read_text())))
    return found


def head(call):
    """The head of the TypeError text a call raises, or None when it raises another text."""
    try:
        call(Sentinel())
    except TypeError as error:
        match = HEAD.match(str(error))
        return match.group(1) if match else None
    except Exception:
        return None
    return None


def heads_of(cls):
    """The heads of the methods and static methods of a class (its constructor's "<Class>::<Class>"
    follows from the class's name, which its definition states)."""
    found = {}
    receiver = None
    if exported.kind(cls) != exported.STATIC:
        try:
            receiver = exported.build(cls)
        except TypeError:
            pass
    for name, item in vars(cls).items():
        if exported.is_static(item):
            found[name] = head(getattr(cls, name))
        elif exported.is_method(item) and receiver is not None:
            found[name] = head(getattr(receiver, name))
    return {name: text for name, text in found.items() if text is not None}


@pytest.mark.parametrize("cls", CLASSES, ids=lambda cls: cls.__name__)
def test_method_heads_are_literals_in_the_sources(cls):
    found = heads_of(cls)
    assert all(text.startswith(cls.__name__ + "::") or text.split("::")[0] in {base.__name__ for base in cls.__mro__} for text in found.values())
    missing = sorted(text for text in found.values() if text not in literals())
    assert missing == []


def test_module_function_heads_are_literals_in_the_sources():
    found = {function.__name__: head(function) for function in exported.functions(kalvorend)}
    found = {name: text for name, text in found.items() if text is not None}
    assert found, "the module functions raise texts with heads"
    assert sorted(text for text in found.values() if text not in literals()) == []
