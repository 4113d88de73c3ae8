"""The sample's text from the engine against Python's own decoding: bytes.decode("utf-8",
"replace") replaces each maximal ill-formed subpart with one U+FFFD, as the sample must."""
import itertools
import os
import random
import subprocess

# bytes at the edges of the well-formed ranges
EDGES = [0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF]


def cases():
    yield b""
    yield bytes.fromhex("61 F1 80 80 E1 80 C2 62 80 63 80 BF 64")
    for first in range(0x01, 0x100):
        yield bytes([first])
        for second in range(0x01, 0x100):
            yield bytes([first, second])
    for lead in range(0xE0, 0xF8):
        for rest in itertools.product(EDGES, repeat=3 if lead >= 0xF0 else 2):
            yield bytes([lead, *rest])
    chance = random.Random(20240515)
    alphabet = [b for b in range(1, 0x100) if b >= 0x80 or b in (0x41, 0x7A)]
    for _ in range(3000):
        yield bytes(chance.choice(alphabet) for _ in range(chance.randint(1, 12)))


def test_the_sample_decodes_as_python_does():
    inputs = list(cases())
    result = subprocess.run([os.environ["SAMPLE_DECODE"]], input="".join(b.hex() + "\n" for b in inputs),
                            capture_output=True, text=True, check=True)
    outputs = result.stdout.splitlines()
    assert len(outputs) == len(inputs)
    wrong = [(data.hex(" "), got) for data, got in zip(inputs, outputs) if bytes.fromhex(got) != data.decode("utf-8", "replace").encode()]
    assert wrong[:10] == []
    assert result.stderr == ""
