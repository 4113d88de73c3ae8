"""The swizzle properties of the vectors, served by the exported math accessors: copies out, exact
types in, and the object's own bytes (seen through memoryview) as the place they read and write."""
import pytest

# type, element letter, properties with their first component and size
SWIZZLES = {3: [("xy", 0, 2), ("yz", 1, 2)], 4: [("xy", 0, 2), ("yz", 1, 2), ("zw", 2, 2), ("xyz", 0, 3), ("yzw", 1, 3)]}
CASES = [(f"Vector{n}{e}", e, prop, first, size) for n in (3, 4) for e in "iufd" for prop, first, size in SWIZZLES[n]]
OTHER_ELEMENT = {"i": "u", "u": "i", "f": "d", "d": "f"}


def type_name(value):
    """The type's tp_name, as the refusal texts give it."""
    cls = type(value)
    return f"kalvoren.{cls.__name__}" if cls.__module__ == "kalvoren" else cls.__name__


@pytest.mark.parametrize("name, element, prop, first, size", CASES)
def test_swizzle_reads_a_copy(kv, name, element, prop, first, size):
    n = int(name[6])
    vector = getattr(kv, name)(*range(1, n + 1))
    part = getattr(vector, prop)
    assert type(part) is getattr(kv, f"Vector{size}{element}")
    assert memoryview(part).tolist() == list(range(first + 1, first + size + 1))
    part.x = 9
    assert memoryview(vector).tolist() == list(range(1, n + 1))  # the owner is unchanged


@pytest.mark.parametrize("name, element, prop, first, size", CASES)
def test_swizzle_writes_its_own_components(kv, name, element, prop, first, size):
    n = int(name[6])
    vector = getattr(kv, name)(*range(1, n + 1))
    setattr(vector, prop, getattr(kv, f"Vector{size}{element}")(*range(7, 7 + size)))
    expected = list(range(1, n + 1))
    expected[first:first + size] = range(7, 7 + size)
    assert memoryview(vector).tolist() == expected
    view = memoryview(vector)
    view[first] = 5
    assert getattr(vector, prop).x == 5


@pytest.mark.parametrize("name, element, prop, first, size", CASES)
def test_swizzle_refuses_other_types(kv, name, element, prop, first, size):
    n = int(name[6])
    vector = getattr(kv, name)(*range(1, n + 1))
    target = f"Vector{size}{element}"
    other_size = 3 if size == 2 else 2
    wrong = [getattr(kv, f"Vector{size}{OTHER_ELEMENT[element]}")(), getattr(kv, f"Vector{other_size}{element}")(), 1.0, None, [1, 2, 3]]
    for value in wrong:
        with pytest.raises(TypeError) as caught:
            setattr(vector, prop, value)
        assert str(caught.value) == f"{target}_get(): can't get {target} from {type_name(value)}"
    with pytest.raises(TypeError) as caught:
        delattr(vector, prop)
    assert str(caught.value) == f"{target}_get(): can't get {target} from None"
    assert memoryview(vector).tolist() == list(range(1, n + 1))


def test_partial_writes_and_refusals(kv):
    v = kv.Vector4f(1, 2, 3, 4)
    assert memoryview(v.yzw).tolist() == [2.0, 3.0, 4.0]
    v.zw = kv.Vector2f(7, 8)
    assert memoryview(v).tolist() == [1.0, 2.0, 7.0, 8.0]
    with pytest.raises(TypeError, match=r"^Vector2f_get\(\): can't get Vector2f from kalvoren\.Vector2d$"):
        v.xy = kv.Vector2d(5, 6)
    with pytest.raises(TypeError, match=r"^Vector3f_get\(\): can't get Vector3f from float$"):
        v.xyz = 1.5
    assert memoryview(v).tolist() == [1.0, 2.0, 7.0, 8.0]
    assert not hasattr(kv.Vector2f(), "xy") and not hasattr(kv.Vector3f(), "zw")


def test_swizzles_of_an_uninitialised_object(kv):
    v = kv.Vector4d.__new__(kv.Vector4d)
    assert memoryview(v.yzw).tolist() == [0.0, 0.0, 0.0]
    v.yz = kv.Vector2d(1.5, -2.5)
    assert memoryview(v).tolist() == [0.0, 1.5, -2.5, 0.0]
