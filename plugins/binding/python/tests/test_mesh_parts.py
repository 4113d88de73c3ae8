"""MeshMaterial, MeshJoint, MeshAttachment, MeshTransform and MeshAnimation."""
import math

import numpy as np
import pytest


def flags(kv, cls, parameter, obj):
    return obj.getParameterFlags(parameter)


@pytest.mark.parametrize("value, flag, getter", [
    (lambda kv: True, "FlagBool", lambda m, t: m.getParameterBool(t) == 1),
    (lambda kv: 1, "FlagBool", lambda m, t: m.getParameterBool(t) == 1),
    (lambda kv: 0, "FlagBool", lambda m, t: m.getParameterBool(t, True) == 0),
    (lambda kv: 1.0, "FlagScalarf32", lambda m, t: m.getParameterScalarf32(t) == 1.0),
    (lambda kv: 2**40, "FlagScalarf32", lambda m, t: m.getParameterScalarf32(t) == 2.0**40),
    (lambda kv: "wood.png", "FlagName", lambda m, t: m.getParameterName(t) == "wood.png"),
    (lambda kv: kv.String("wood.png"), "FlagName", lambda m, t: m.getParameterName(t) == "wood.png"),
    (lambda kv: kv.Vector4f(1, 2, 3, 4), "FlagVector4f", lambda m, t: m.getParameterVector4f(t).w == 4.0),
    (lambda kv: kv.Color(0.5, 0.25, 0.0, 1.0), "FlagColor", lambda m, t: m.getParameterColor(t).g == 0.25),
])
def test_add_parameter_selects_the_type_by_the_value(kv, value, flag, getter):
    for cls in (kv.MeshMaterial, kv.MeshAttachment):
        part = cls("part")
        part.addParameter("p", value(kv))
        assert part.getParameterFlags("p") == getattr(cls, flag)
        assert part.hasParameterFlag(0, getattr(cls, flag)) == 1
        assert getter(part, "p")


def test_material_only_forms(kv):
    material = kv.MeshMaterial("m")
    material.addParameter(kv.MeshMaterial.TypeDiffuse, "wood.png", "rgba")
    assert material.getParameterFlags(0) == kv.MeshMaterial.FlagName | kv.MeshMaterial.FlagLayout
    assert material.getParameterLayout(0) == "rgba"
    material.addParameter(kv.MeshMaterial.TypeTexCoord, kv.Matrix3x2f(2, 0, 0, 0, 3, 0))
    assert material.getParameterMatrix3x2f(kv.MeshMaterial.TypeTexCoord).m11 == 3.0
    with pytest.raises(TypeError) as error:
        material.addParameter("p", [1])
    assert str(error.value).count("\n") == 10
    image, blob = kv.Image(), kv.Blob()
    material.addParameter(kv.MeshMaterial.TypeNormal, image=image)
    material.addParameter(kv.MeshMaterial.TypeBump, blob, "raw")
    assert material.getParameterFlags(kv.MeshMaterial.TypeNormal) == kv.MeshMaterial.FlagImage
    assert material.hasParameterFlags(kv.MeshMaterial.TypeBump, kv.MeshMaterial.FlagBlob | kv.MeshMaterial.FlagLayout) == 1
    assert material.getParameterImage(2).equalPtr(image) is True
    assert material.getParameterBlob(3).equalPtr(blob) is True
    assert material.getParameterImage(0).equalPtr(image) is False
    # a keyword picks its form: image only the image form, blob only the blob form
    with pytest.raises(TypeError):
        material.addParameter("p", image=blob)
    attachment = kv.MeshAttachment()
    with pytest.raises(TypeError) as error:
        attachment.addParameter("p", [1])
    assert str(error.value).count("\n") == 7


def test_typed_getters_with_and_without_defaults(kv):
    for cls in (kv.MeshMaterial, kv.MeshAttachment):
        part = cls("p")
        assert part.getParameterBool("missing") == 0
        assert part.getParameterBool("missing", 1) == 1
        assert part.getParameterScalarf32(7) == 0.0
        assert part.getParameterScalarf32(7, 2.5) == 2.5
        color = part.getParameterColor(0)
        assert [color.r, color.g, color.b, color.a] == [0.0] * 4
        assert part.getParameterColor("missing", kv.Color(1, 2, 3, 4)).b == 3.0
        assert part.getParameterVector4f(0).x == 0.0
        assert part.getParameterName("missing") == ""
        assert part.getParameterName("missing", "fallback") == part.getParameterName("missing", kv.String("fallback")) == "fallback"
        with pytest.raises(TypeError, match=r"^Color_get\(\): can't get Color from float$"):
            part.getParameterColor(0, 1.5)
        with pytest.raises(TypeError, match=r"^Vector4f_get\(\): can't get Vector4f from float$"):
            part.getParameterVector4f(0, 1.5)
        with pytest.raises(TypeError, match=r"^String_get\(\): can't get String from int$"):
            part.getParameterName(0, 7)


def test_parameter_lists_and_constants(kv):
    m = kv.MeshMaterial
    assert (m.FlagTexture, m.FlagImage, m.FlagColor) == (416, 256, 16)
    assert isinstance(m.TypeBump, str) and m.TypeBump
    a = kv.MeshAttachment
    assert (a.TypeLightSpot, a.FlagColor, a.FlagName) == (3, 8, 16)
    assert isinstance(a.TypeColor, str)
    material = m("m")
    material.addParameter(m.TypeMetallic, 0.5)
    material.addParameter(m.TypeRoughness, 0.25)
    assert material.num_parameters == 2
    assert material.findParameter(m.TypeRoughness) == 1
    assert material.getParameterType(1) == m.TypeRoughness
    copy = m("m")
    copy.copyParameters(material)
    assert copy.compare(material) == 0
    assert copy.removeParameter(m.TypeMetallic) == 1
    assert copy.findParameter(m.TypeMetallic) == 0xFFFFFFFF
    material.setData("custom")
    assert material.data == "custom"


def test_attachment_kinds_and_transform(kv):
    a = kv.MeshAttachment
    cases = {a.TypeUnknown: (1, 0, 0), a.TypeLightSpot: (0, 1, 0), a.TypeLightImage: (0, 0, 0), a.TypeCameraPerspective: (0, 0, 1),
             a.TypeCameraOrthographic: (0, 0, 1)}
    for kind, expected in cases.items():
        attachment = a(kind)
        assert (attachment.isUnknown(), attachment.isLight(), attachment.isCamera()) == expected
    assert a(True).type == a.TypeLightGlobal
    node = kv.MeshNode("node")
    attachment = a(node, "light")
    assert attachment.node.name == "node" and node.getAttachment(0).name == "light"
    assert attachment.getTypeName(a.TypeLightPoint) == "LightPoint"
    attachment.setTransform(kv.Matrix4x3f(1, 0, 0, 5, 0, 1, 0, 0, 0, 0, 1, 0))
    attachment.setTransform(kv.Vector3f(2, 2, 2))
    assert (attachment.transform.m00, attachment.transform.m03) == (2.0, 5.0)
    with pytest.raises(TypeError, match="MeshAttachment::setTransform"):
        attachment.setTransform(kv.Matrix4x3d())


def test_joint_links_and_bind_transform(kv):
    geometry = kv.MeshGeometry("g")
    joint = kv.MeshJoint(geometry, "j")
    assert joint.geometry.name == "g" and geometry.num_joints == 1
    mesh = kv.Mesh()
    node = kv.MeshNode(mesh, "bone")
    joint.setNode(node)
    assert joint.node_index == 0 and joint.node.name == "bone"
    joint.setITransform(kv.Matrix4x3f(1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3))
    assert joint.itransform.m23 == 3.0
    with pytest.raises(TypeError) as error:
        joint.setBoundBox(kv.BoundBoxd())
    assert str(error.value) == "MeshJoint::setBoundBox(): unknown arguments:\n(const BoundBoxf box) -> void\n"
    with pytest.raises(TypeError) as error:
        joint.compare(1)
    assert str(error.value) == "MeshJoint::compare(): unknown arguments:\n(const MeshJoint joint) -> int32_t\n"


def quaternion(axis, degrees):
    half = math.radians(degrees) / 2
    axis = np.asarray(axis, float) / np.linalg.norm(axis)
    return np.append(axis * math.sin(half), math.cos(half))


def slerp(q0, q1, k):
    d = float(np.dot(q0, q1))
    if d < 0:
        q1, d = -q1, -d
    angle = math.acos(min(d, 1.0))
    if angle < 1e-6:
        return q0
    return (math.sin((1 - k) * angle) * q0 + math.sin(k * angle) * q1) / math.sin(angle)


def test_key_sampling_against_numpy(kv):
    track = kv.MeshTransform()
    times = [0.0, 1.0, 3.0]
    translates = np.array([[0, 0, 0], [2, 4, -2], [5, 5, 5]], float)
    for t, v in zip(times, translates):
        track.setTranslate(t, kv.Vector3d(*v))
    rotations = [quaternion([0, 0, 1], 0), quaternion([0, 0, 1], 120), quaternion([1, 1, 0], 60)]
    for t, q in zip(times, rotations):
        track.setRotate(t, kv.Quaternionf(*[float(x) for x in q]))
    track.setScale(0.0, kv.Vector3f(1, 1, 1))
    track.setScale(2.0, kv.Vector3f(3, 2, 1))
    track.setMorph(1.0, kv.Vector4f(1, 0, 0, 0))
    for t in [-1.0, 0.0, 0.25, 0.5, 1.0, 1.5, 2.9, 3.0, 7.0]:
        expected = np.array([np.interp(t, times, translates[:, c]) for c in range(3)])
        got = track.getTranslate(t)
        assert np.allclose([got.x, got.y, got.z], expected, atol=1e-12)
        i = min(max(np.searchsorted(times, t) - 1, 0), 1)
        k = min(max((t - times[i]) / (times[i + 1] - times[i]), 0.0), 1.0)
        q = slerp(rotations[i], rotations[i + 1], k)
        r = track.getRotate(t)
        got_q = np.array([r.x, r.y, r.z, r.w])
        assert min(np.abs(got_q - q).max(), np.abs(got_q + q).max()) < 1e-5
        s = track.getScale(t)
        assert math.isclose(s.x, np.interp(t, [0.0, 2.0], [1.0, 3.0]), rel_tol=1e-6)
    assert (track.min_time, track.max_time) == (0.0, 3.0)
    assert (track.hasTranslateKeys(), track.hasTransformKeys(), track.hasMorphKeys()) == (1, 0, 1)
    # a transform key in double precision wins over the parts
    track.setTransform(0.0, kv.Matrix4x3d(1, 0, 0, 0.1, 0, 1, 0, 0, 0, 0, 1, 0))
    track.setTransform(1.0, kv.Matrix4x3d(1, 0, 0, 0.3, 0, 1, 0, 0, 0, 0, 1, 0))
    assert track.getTransform(0.5).m03 == pytest.approx(0.2, abs=1e-15)


@pytest.mark.parametrize("time, threshold", [
    (math.nan, 0.0), (0.5, -1.0), (0.5, math.nan), (1.0, -1.0), (1.2, 0.5), (math.inf, 0.0), (-math.inf, 0.0),
])
def test_keys_at_hostile_times_keep_the_order(kv, time, threshold):
    track = kv.MeshTransform()
    keys = {0.0: 0.0, 1.0: 1.0, 2.0: 2.0}
    for t, x in keys.items():
        track.setTranslate(t, kv.Vector3d(x, 0, 0))
    track.setTranslate(time, kv.Vector3d(9, 0, 0), threshold)
    # a key within the threshold takes the value, one at no time is not set
    near = [t for t in keys if abs(t - time) <= max(threshold, 0.0)]
    if near:
        keys[near[0]] = 9.0
    elif not math.isnan(time):
        keys[time] = 9.0
    for t in keys:
        assert track.getTranslate(t).x == keys[t], t
    first, last = keys[min(keys)], keys[max(keys)]
    assert [track.getTranslate(t).x for t in (math.nan, -math.inf, math.inf)] == [first, first, last]
    assert (track.min_time, track.max_time) == (min(keys), max(keys))
    track.getRotate(math.nan), track.getTransform(time=math.nan), track.getTransform(time=-math.inf)


@pytest.mark.parametrize("call, text", [
    (lambda kv, t: t.setTranslate(0.0, kv.Vector3f()),
     "MeshTransform::setTranslate(): unknown arguments:\n(float64_t time, const Vector3d translate, float32_t threshold) -> void\n"),
    (lambda kv, t: t.setScale(0.0, kv.Vector3d()),
     "MeshTransform::setScale(): unknown arguments:\n(float64_t time, const Vector3f scale, float32_t threshold) -> void\n"),
    (lambda kv, t: t.setTransform(0.0, kv.Vector3d()),
     "MeshTransform::setTransform(): unknown arguments:\n(float64_t time, const Matrix4x3d transform, float32_t threshold) -> void\n"
     "(const Vector3d scale) -> void\n(const Matrix4x3d transform) -> void\n"),
    (lambda kv, t: t.getRotate("x"), "MeshTransform::getRotate(): unknown arguments:\n(float64_t time) -> Quaternionf\n"),
    (lambda kv, t: kv.MeshTransform(1), "MeshTransform::MeshTransform(): unknown arguments:\n(void)\n"),
    (lambda kv, t: kv.MeshAnimation(None), "MeshAnimation::MeshAnimation(): unknown arguments:\n(const char* name)\n(Mesh mesh, const char* name)\n"),
    (lambda kv, t: kv.MeshAnimation().setTime(0.0, True), "Matrix4x3d_get(): can't get Matrix4x3d from bool"),
    (lambda kv, t: kv.MeshAnimation().setTime(0.0, None), "Matrix4x3d_get(): can't get Matrix4x3d from NoneType"),
    (lambda kv, t: kv.MeshAnimation().setTime("x"),
     "MeshAnimation::setTime(): unknown arguments:\n(float64_t time, const Matrix4x3d transform, bool loop, float64_t from, float64_t to) -> void\n"
     "(float64_t time, bool loop, float64_t from, float64_t to) -> void\n"),
    (lambda kv, t: kv.MeshAnimation().getLocalTransform(node=kv.MeshJoint()),
     "MeshAnimation::getLocalTransform(): unknown arguments:\n(uint32_t node) -> const Matrix4x3d\n(const MeshNode node) -> const Matrix4x3d\n"
     "(const MeshJoint joint) -> const Matrix4x3d\n"),
    (lambda kv, t: kv.MeshAnimation().getBoundBox(kv.MeshGeometry(), kv.Vector3f()),
     "MeshAnimation::getBoundBox(): unknown arguments:\n(const MeshGeometry geometry, const Vector4f morph) -> BoundBoxd\n"
     "(const MeshNode node) -> BoundBoxd\n(const MeshGeometry geometry) -> BoundBoxd\n(void) -> BoundBoxd\n"),
    (lambda kv, t: kv.MeshMaterial(42), "MeshMaterial::MeshMaterial(): unknown arguments:\n(const char* name)\n(MeshGeometry geometry, const char* name)\n"),
    (lambda kv, t: kv.MeshAttachment(None),
     "MeshAttachment::MeshAttachment(): unknown arguments:\n(const char* name)\n(MeshAttachment.Type type, const char* name)\n(MeshNode node, const char* name)\n"),
    (lambda kv, t: kv.MeshMaterial().setGeometry(None), "MeshMaterial::setGeometry(): unknown arguments:\n(MeshGeometry geometry, bool check) -> void\n"),
])
def test_type_error_texts(kv, call, text):
    with pytest.raises(TypeError) as error:
        call(kv, kv.MeshTransform())
    assert str(error.value) == text


@pytest.mark.parametrize("call, entry", [
    (lambda kv, a: a.setTime(1.0), "MeshAnimation::setTime(1, 1, -3.40282e+38, 3.40282e+38)"),
    (lambda kv, a: a.setTime(1.0, kv.Matrix4x3d()), "MeshAnimation::setTime(1, transform, 1, -3.40282e+38, 3.40282e+38)"),
    (lambda kv, a: a.setTime(1.0, True, 0.5, 2.5), "MeshAnimation::setTime(1, 1, 0.5, 2.5)"),
    (lambda kv, a: a.setTime(time=2.0, loop=0), "MeshAnimation::setTime(2, 0, -3.40282e+38, 3.40282e+38)"),
    (lambda kv, a: a.optimizeTransforms(), "MeshAnimation::optimizeTransforms(1e-06)"),
])
def test_set_time_forms(kv, journal, call, entry):
    call(kv, kv.MeshAnimation("a"))
    assert entry in journal.entries()


def test_animation_evaluates_the_nodes(kv):
    mesh = kv.Mesh()
    root = kv.MeshNode(mesh, "root")
    child = kv.MeshNode(mesh, root, "child")
    animation = kv.MeshAnimation(mesh, "move")
    animation.setNumTransforms(2)
    animation.setTranslate(0.0, 0, kv.Vector3d(0, 0, 0))
    animation.setTranslate(2.0, 0, kv.Vector3d(2, 0, 0))
    animation.setTranslate(0.0, 1, kv.Vector3d(0, 1, 0))
    animation.setRotate(0.0, 1, kv.Quaternionf(0, 0, 0, 1))
    animation.setTime(1.0)
    assert animation.getGlobalTransform(child).m03 == 1.0
    assert animation.getGlobalTransform(1).m13 == 1.0
    assert animation.getLocalTransform(0).m03 == 1.0
    assert len(animation.getTransforms()) == 2 and animation.num_transforms == 2
    assert animation.getTransform(1).hasRotateKeys() == 1
    assert kv.MeshAnimation().getTransforms() == ()
    assert (animation.min_time, animation.max_time, animation.index, animation.mesh.num_nodes) == (0.0, 2.0, 0, 2)
