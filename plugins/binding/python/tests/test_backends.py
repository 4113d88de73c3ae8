"""The per-API views of the graphics classes (VKBuffer, D3D12Texture, FUDevice ...): first what every
view shares, over every view class the module has (its type, the cast from each member of its kind's
family and the refusal of everything else, the (void) form, the upcast, clones, counts), then the
fused views' lists, masks, counts and members."""
import gc
import sys

import pytest

import exported
import kalvorend

APIS = ["D3D11", "D3D12", "MTL", "VK", "GLES", "GL", "WG", "CU", "HIP", "FU"]
KINDS = ["Buffer", "Command", "Compute", "Context", "Device", "Fence", "Kernel", "Pipeline", "Query", "Sampler", "Shader",
         "Surface", "Target", "Texture", "Tracing", "Traversal"]
PLATFORMS = {"D3D11": "PlatformD3D11", "D3D12": "PlatformD3D12", "MTL": "PlatformMTL", "VK": "PlatformVK", "GL": "PlatformGL",
             "GLES": "PlatformGLES", "WG": "PlatformWG", "CU": "PlatformCU", "HIP": "PlatformHIP", "FU": "PlatformFusion"}
IMMUTABLE, BASETYPE = 1 << 8, 1 << 10
POINTER_METHODS = exported.POINTER_METHODS


def split(name):
    for api in APIS:
        if name.startswith(api) and name[len(api):] in KINDS:
            return api, name[len(api):]
    return None, None


def view_classes(module):
    found = []
    for cls in exported.types(module):
        api, kind = split(cls.__name__)
        if api is not None and cls.__base__ is getattr(module, kind, None):
            found.append(cls)
    return found


VIEWS = view_classes(kalvorend)
FUSED = [cls for cls in VIEWS if cls.__name__.startswith("FU")]


def api_of(view):
    return split(view.__name__)[0]


def kind_of(view):
    return view.__base__


def plural(kind):
    return "Queries" if kind.__name__ == "Query" else kind.__name__ + "s"


def family(kind):
    """The closed list of types the kind's arguments take."""
    members = [kind] + [view for view in VIEWS if kind_of(view) is kind]
    if kind.__name__ == "Shader":
        members.append(kalvorend.ShaderCompiler)
    return members


def own_lines(view):
    api, kind = split(view.__name__)
    if api == "FU":
        return ["(Array<%s> %s, bool owner)" % (kind, plural(kind_of(view)).lower())]
    if kind == "Device":
        return ["(Context context)", "(Surface surface)", "(Window window)"]
    if kind == "Surface":
        return ["(%sContext context)" % api]
    return []


def constructor_text(view):
    return "%s::%s(): unknown arguments:\n(void)\n%s" % (view.__name__, view.__name__, "".join(line + "\n" for line in own_lines(view)))


def refused_texts(view):
    return "^" + constructor_text(view).replace("(", r"\(").replace(")", r"\)").replace("[", r"\[") + "$"


def views(chosen, ids=None):
    return pytest.mark.parametrize("view", chosen, ids=[cls.__name__ for cls in chosen])


def taken_by_own_forms(view, cls):
    """The Device views take contexts, surfaces and windows, the Surface views their API's context."""
    api, kind = split(view.__name__)
    if kind == "Device" and api != "FU":
        return cls.__name__ in ("Context", "Surface", "Window") or split(cls.__name__)[1] in ("Context", "Surface")
    return kind == "Surface" and cls.__name__ == api + "Context"


def upcast(obj, view):
    return getattr(obj, "get" + kind_of(view).__name__)()


def carries_api(obj, view):
    return kind_of(view).getPlatform(obj) == getattr(kalvorend, PLATFORMS[api_of(view)])


def test_the_views_present_are_those_whose_generic_class_is():
    for cls in VIEWS:
        assert hasattr(kalvorend, kind_of(cls).__name__)
    # every kind has its generic class, and all but the context and the surface a fused view
    for kind in KINDS:
        assert hasattr(kalvorend, kind), kind
        assert hasattr(kalvorend, "FU" + kind) == (kind not in ("Context", "Surface")), kind


# ---- every view

@views(VIEWS)
def test_view_type(view):
    kind = kind_of(view)
    assert kind.__flags__ & BASETYPE and not view.__flags__ & BASETYPE
    assert view.__flags__ & IMMUTABLE
    assert issubclass(view, kind) and view.__basicsize__ >= kind.__basicsize__
    own = [name for name in vars(view) if not name.startswith("__")]
    assert own[:len(POINTER_METHODS) + 1] == POINTER_METHODS + ["get" + kind.__name__]
    with pytest.raises(TypeError, match="not an acceptable base type"):
        type("Derived", (view,), {})
    # the generic class's constants are reached through the view
    for name, value in vars(kind).items():
        if type(value) is int:
            assert getattr(view, name) == value


@views(VIEWS)
def test_cast_takes_each_family_member(view):
    """A cast shares the member's engine object when it belongs to the view's API, fused with fused, and
    gives an empty handle otherwise."""
    for member_class in family(kind_of(view)):
        member = exported.build(member_class)
        cast = view(member)
        assert type(cast) is view
        if member_class is view or carries_api(member, view):
            # a generic object of the API (a device of the platform's device) is shared too
            assert member_class in (view, kind_of(view))
            assert cast.getInternalPtr() == member.getInternalPtr() != 0
            assert cast.equalPtr(member) and member.equalPtr(cast)
            assert cast.getCountPtr() == member.getCountPtr() == 2
        else:
            assert (cast.isValidPtr(), cast.getInternalPtr(), bool(cast)) == (False, 0, False), member_class
        # through the generic object of a view: the same answer
        if member_class in VIEWS:
            assert view(upcast(member, member_class)).getInternalPtr() == cast.getInternalPtr()


@views(VIEWS)
def test_cast_refuses_everything_else(view):
    member = exported.build(view)
    others = [None, 5, "text", 1.5, object(), kind_of(view)]
    for cls in exported.types(kalvorend):
        if exported.kind(cls) == exported.HANDLE and cls not in family(kind_of(view)) and not taken_by_own_forms(view, cls):
            others.append(exported.build(cls))
    if api_of(view) != "FU":
        others += [[member], (member,)]
    for other in others:
        with pytest.raises(TypeError, match=refused_texts(view)):
            view(other)
    for args, kwargs in (((member, member), {}), ((member,), {"owner": 1}), ((member,), {"x": 1}), ((member, 0, 0), {})):
        with pytest.raises(TypeError, match=refused_texts(view)):
            view(*args, **kwargs)
    # a script's subclass of the generic class is no member of the family
    Derived = type("Derived", (kind_of(view),), {})
    with pytest.raises(TypeError, match=refused_texts(view)):
        view(Derived())


@views(VIEWS)
def test_void_form_makes_a_new_object_of_the_api(view):
    for obj in (view(), view(**{"x": 1}), view(**{kind_of(view).__name__.lower(): exported.build(view)})):
        assert type(obj) is view and obj.isValidPtr() and obj.isOwnerPtr()
        assert carries_api(obj, view)
        assert obj.getCountPtr() == 1
    assert view().getInternalPtr() != view().getInternalPtr()


@views(VIEWS)
def test_upcast_clone_and_text(view):
    kind = kind_of(view)
    obj = view()
    generic = upcast(obj, view)
    assert type(generic) is kind
    assert generic.getInternalPtr() == obj.getInternalPtr() and obj.getCountPtr() == 2
    assert obj.equalPtr(generic) is True and generic.equalPtr(obj) is True
    assert view(generic).getInternalPtr() == obj.getInternalPtr()
    assert view(generic, **{}).getInternalPtr() == obj.getInternalPtr()  # an empty keyword mapping still converts
    clone = obj.clonePtr()
    assert type(clone) is view and clone.getInternalPtr() != obj.getInternalPtr()
    assert carries_api(clone, view) and obj.equalPtr(clone) is False
    assert str(obj) == "%s Valid: 1; Owner: 1; Const: 0; Count: 2; Internal: %#x" % (view.__name__, obj.getInternalPtr())
    # the generic methods act on the view's object
    assert kind.getPlatform(obj) == obj.getPlatform() == generic.getPlatform()
    del generic
    assert obj.getCountPtr() == 1


@views(VIEWS)
def test_counts_stay_balanced(view, engine):
    member = exported.build(view)
    gc.collect()
    refs, count, live = sys.getrefcount(member), member.getCountPtr(), engine.live()
    for _ in range(3):
        cast = view(member)
        generic = upcast(cast, view)
        clone = cast.clonePtr()
        assert member.getCountPtr() == count + 2
        with pytest.raises(TypeError):
            view(member, member)
        failed = view.__new__(view)
        with pytest.raises(TypeError):
            failed.__init__(member, 1, 2)
        del cast, generic, clone, failed
        gc.collect()
        assert (sys.getrefcount(member), member.getCountPtr(), engine.live()) == (refs, count, live)


@views(VIEWS)
def test_objects_whose_constructor_never_ran(view, journal):
    kind = kind_of(view)
    message = "^%s object is not initialized$" % kind.__name__
    with pytest.raises(ValueError, match=message):
        view(kind.__new__(kind))
    with pytest.raises(ValueError, match="^%s object is not initialized$" % view.__name__):
        view(view.__new__(view))
    empty = view.__new__(view)
    with pytest.raises(ValueError, match="^%s object is not initialized$" % view.__name__):
        upcast(empty, view)
    with pytest.raises(ValueError):
        kind.getPlatform(empty)
    assert str(empty) == "%s Valid: 0; Owner: 0; Const: 0; Count: 0; Internal: 0x0" % view.__name__ and not empty
    # a second __init__ that fails keeps the object it holds
    obj = view()
    internal = obj.getInternalPtr()
    with pytest.raises(ValueError):
        obj.__init__(kind.__new__(kind))
    assert obj.getInternalPtr() == internal and obj.isValidPtr()
    obj.__init__(obj)
    assert obj.getInternalPtr() == internal and obj.getCountPtr() == 1


# ---- fused views

def fused_members(view, count=3):
    kind = kind_of(view)
    return [exported.build(cls) for cls in (family(kind) * count)[:count]]


def member_of(fused, index):
    return getattr(fused, "get" + kind_of(type(fused)).__name__)(index)


def count_of(fused):
    return getattr(fused, "getNum" + plural(kind_of(type(fused))))()


def list_entry(view, members, owner):
    kind = kind_of(view).__name__
    return "%s::%s(Array<%s> %d, %d)" % (view.__name__, view.__name__, kind, len(members), owner)


@views(FUSED)
def test_fused_list_and_tuple(view, journal):
    members = fused_members(view)
    counts = [m.getCountPtr() for m in members]
    for build in (list, tuple):
        journal.clear()
        fused = view(build(members))
        assert journal.entries() == [list_entry(view, members, 0)]
        assert count_of(fused) == len(members) == getattr(fused, "num_" + plural(kind_of(view)).lower())
        got = [member_of(fused, index) for index in range(len(members))]
        assert [type(m) for m in got] == [kind_of(view)] * len(members)
        assert [m.getInternalPtr() for m in got] == [m.getInternalPtr() for m in members]
        del got
        assert [m.getCountPtr() for m in members] == [c + 1 for c in counts]
        del fused
        gc.collect()
        assert [m.getCountPtr() for m in members] == counts
    empty = view([])
    assert count_of(empty) == 0 and empty.isValidPtr() and carries_api(empty, view)


@views(FUSED)
def test_fused_owner_flag(view, journal):
    members = fused_members(view, 2)
    calls = [((members,), {}, 0), ((members, 0), {}, 0), ((members, 2), {}, 1), ((members,), {"owner": True}, 1),
             ((members, -2**31), {}, 1), ((), {"owner": 1, plural(kind_of(view)).lower(): members}, None)]
    for args, kwargs, owner in calls:
        journal.clear()
        view(*args, **kwargs)
        # keywords alone take the (void) form
        assert journal.entries() == ([list_entry(view, members, owner)] if owner is not None else []), (args, kwargs)
    # an owner destroys its members when it goes (each owner above did), a fused object without
    # ownership does not
    assert not any(m.isValidPtr() for m in members)
    members = fused_members(view, 2)
    fused = view(members)
    del fused
    assert all(m.isValidPtr() for m in members)
    fused = view(members, True)
    clone = fused.clonePtr()
    del clone
    assert all(m.isValidPtr() for m in members)
    del fused
    assert not any(m.isValidPtr() for m in members)


@views(FUSED)
def test_fused_forms_that_are_not_the_list(view, journal):
    member = exported.build(view)
    keyword = plural(kind_of(view)).lower()
    # keywords alone take (void); one family object alone is the cast
    for fused in (view(**{keyword: [member, member]}), view(owner=1)):
        assert count_of(fused) == 0 and fused.isValidPtr()
    cast = view(member)
    assert cast.getInternalPtr() == member.getInternalPtr()
    one = view([member])
    assert count_of(one) == 1 and one.getInternalPtr() != member.getInternalPtr()
    journal.clear()
    refused = [((member,), {"owner": 1}), (([member], 1.5), {}), (([member], 0, 0), {}), (([member], 2**31), {}),
               (([member], "1"), {}), (({member},), {}), ((iter([member]),), {}), ((None,), {}),
               ((type("Items", (list,), {})([member]),), {}), (([member],), {"owners": 1})]
    for args, kwargs in refused:
        with pytest.raises(TypeError, match=refused_texts(view)):
            view(*args, **kwargs)
    assert journal.entries() == []


@views(FUSED)
def test_fused_items_outside_the_family(view, journal, engine):
    kind = kind_of(view).__name__
    members = fused_members(view, 2)
    cases = [(members + [5], "int"), ([members[0], None], "NoneType"), ([5, "x"], "str"), ([members[0], 5, members[1]], "int"),
             ([members[0], object(), members[1]], "object"),
             ([1.5] + members, "float"), (members + [type("Derived", (kind_of(view),), {})()], "Derived")]
    gc.collect()
    counts = [(sys.getrefcount(m), m.getCountPtr()) for m in members]
    live = engine.live()
    obj = view(members)
    journal.clear()
    for items, name in cases:
        with pytest.raises(TypeError, match=r"^%s_get\(\): can't get %s from %s$" % (kind, kind, name)):
            view(items)
        with pytest.raises(TypeError, match=r"^%s_get\(\): can't get %s from %s$" % (kind, kind, name)):
            obj.__init__(tuple(items), 1)
    with pytest.raises(ValueError, match="^%s object is not initialized$" % kind):
        view(members + [kind_of(view).__new__(kind_of(view))])
    assert journal.entries() == []
    # the object that failed to be built again keeps its members
    assert count_of(obj) == 2 and member_of(obj, 1).getInternalPtr() == members[1].getInternalPtr()
    del obj
    gc.collect()
    assert [(sys.getrefcount(m), m.getCountPtr()) for m in members] == counts
    assert engine.live() == live


@views(FUSED)
def test_fused_mixes_the_members_of_every_api(view):
    kind = kind_of(view)
    members = [exported.build(cls) for cls in family(kind)] + [view([exported.build(kind)])]
    fused = view(members)
    assert count_of(fused) == len(members)
    assert [member_of(fused, i).getInternalPtr() for i in range(len(members))] == [m.getInternalPtr() for m in members]
    # a fused object of fused objects
    outer = view([fused, fused])
    assert member_of(outer, 1).getInternalPtr() == fused.getInternalPtr()
    assert count_of(view(member_of(outer, 0))) == len(members)


@views(FUSED)
def test_fused_mask(view):
    fused = view()
    assert fused.getMask() == fused.mask == 0xffffffff
    for value, stored in ((-1, 0xffffffff), (1 << 32, 0), (3, 3), ((1 << 32) + 5, 5), (0x80000000, 0x80000000), (True, 1)):
        assert fused.setMask(value) is None
        assert fused.getMask() == fused.mask == stored
    fused.setMask(mask=9)
    assert view(upcast(fused, view)).mask == 9
    setter = "%s::setMask(): unknown arguments:\n(uint32_t mask) -> void\n" % view.__name__
    for args, kwargs in ((("3",), {}), ((), {}), ((1, 2), {}), ((1.0,), {}), ((None,), {}), ((), {"value": 1})):
        with pytest.raises(TypeError) as error:
            fused.setMask(*args, **kwargs)
        assert str(error.value) == setter
    assert fused.mask == 9
    for name in ("mask", "num_" + plural(kind_of(view)).lower()):
        with pytest.raises(AttributeError):
            setattr(fused, name, 1)
    with pytest.raises(TypeError):
        fused.getMask(1)


@views(FUSED)
def test_fused_member_accessor(view):
    kind = kind_of(view).__name__
    members = fused_members(view, 2)
    fused = view(members)
    accessor = getattr(fused, "get" + kind)
    # without an index, the upcast; with one, the member
    assert accessor().getInternalPtr() == fused.getInternalPtr()
    assert accessor(1).getInternalPtr() == accessor(index=1).getInternalPtr() == members[1].getInternalPtr()
    for index in (2, -1, 2**32 + 2):
        with pytest.raises(IndexError, match=r"^%s::get%s\(\): index \d+ is out of range \(2 members\)$" % (view.__name__, kind)):
            accessor(index)
    text = "%s::get%s(): unknown arguments:\n(uint32_t index) -> const %s\n(uint32_t index) -> %s\n(void) -> %s\n" % (
        view.__name__, kind, kind, kind, kind)
    for args in (("x",), (None,), (1, 2), (1.5,)):
        with pytest.raises(TypeError) as error:
            accessor(*args)
        assert str(error.value) == text
    assert accessor(2**32).getInternalPtr() == members[0].getInternalPtr()  # the index is taken modulo 2^32


def test_fused_device_has_the_list_form_only(kv):
    for other in [kv.Context(), kv.Surface()]:
        with pytest.raises(TypeError, match=refused_texts(kv.FUDevice)):
            kv.FUDevice(other)
        with pytest.raises(TypeError, match=refused_texts(kv.FUDevice)):
            kv.FUDevice(other, owner=1)


def test_fused_target_counts_its_members(kv):
    target = kv.Target()
    fused = kv.FUTarget([target, target, target])
    assert fused.getNumTargets() == fused.num_targets == 3
    assert kv.Target.getNumTargets(fused) == fused.getTarget().getNumTargets() == target.getNumTargets()


def test_fused_shader_takes_shader_compilers(kv, journal):
    compiler = exported.build(kv.ShaderCompiler)
    shader = kv.Shader()
    fused = kv.FUShader([compiler, shader, compiler])
    assert fused.getShader(0).getInternalPtr() == kv.Shader.getInternalPtr(compiler)
    assert not kv.FUShader(compiler).isValidPtr()
    with pytest.raises(TypeError, match=r"^Shader_get\(\): can't get Shader from kalvoren\.Buffer$"):
        kv.FUShader([shader, kv.Buffer()])
