"""The mesh scene model: Mesh, MeshNode and MeshGeometry, their files, forms and transforms."""
import contextlib
import os
import signal
import subprocess
import sys

import numpy as np
import pytest

import bounded

OBJ = """o quad
v 0 0 0
v 1 0 0
v 1 1 0
v 0 1 0
vt 0 0
vt 1 0
vt 1 1
vt 0 1
vn 0 0 1
f 1/1/1 2/2/1 3/3/1
f 1/1/1 3/3/1 4/4/1
o tri
v 0 0 1
v 2 0 1
v 0 3 1
f 5 6 7
"""


@pytest.fixture
def obj_file(tmp_path):
    path = tmp_path / "fixture.obj"
    path.write_text(OBJ)
    return str(path)


def matrix(kv, m):
    """A 3x4 numpy array as a Matrix4x3d."""
    return kv.Matrix4x3d(*[float(x) for x in np.asarray(m).reshape(-1)])


def rows(m):
    return np.array([[m.m00, m.m01, m.m02, m.m03], [m.m10, m.m11, m.m12, m.m13], [m.m20, m.m21, m.m22, m.m23]])


def affine(m):
    return np.vstack([m, [0, 0, 0, 1]])


def test_obj_fixture_loads_as_its_text_says(kv, obj_file):
    mesh = kv.Mesh()
    assert mesh.load(obj_file) == 1
    assert mesh.isLoaded() == 1
    assert mesh.name == "fixture"
    assert mesh.num_geometries == 2
    assert mesh.num_geometry_positions == 7
    assert mesh.num_geometry_primitives == 3
    quad, tri = mesh.getGeometries()
    assert quad.name == "quad" and tri.name == "tri"
    position = quad.getAttribute(kv.MeshAttribute.TypePosition)
    assert position.size == 4
    corners = np.asarray(position.indices)
    assert corners.tolist() == [[0, 1, 2], [0, 2, 3]]
    assert np.asarray(position).tolist()[2] == [1.0, 1.0, 0.0]
    assert quad.hasAttribute(kv.MeshAttribute.TypeNormal) == 1
    assert tri.hasAttribute(kv.MeshAttribute.TypeNormal) == 0
    box = mesh.getBoundBox()
    assert [box.max.x, box.max.y, box.max.z] == [2.0, 3.0, 1.0]
    root = mesh.getNode(0)
    assert root.num_geometries == 2


@pytest.mark.parametrize("text", [
    "v 0 0 0\nv 1 0 0\nf 1 2 3\n",
    "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 4000000000\n",
    "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 2\n",
    "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1//9 2//9 3//9\n",
    # indices past 32 bits are refused, never reduced to 3 or 1
    "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 4294967295\n",
    "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 4294967297\n",
    "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 -4294967294\n",
    "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 99999999999999999999999\n",
    "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3x\n",
    "",
])
def test_malformed_obj_fails_without_an_exception(kv, tmp_path, text):
    path = tmp_path / "bad.obj"
    path.write_text(text)
    mesh = kv.Mesh()
    mesh.setName("kept")
    assert mesh.load(str(path)) == 0
    assert mesh.name == "kept"
    assert mesh.num_geometries == 0


@pytest.mark.parametrize("name, text, triangles", [
    # relative indices count back from the last vertex so far
    ("relative", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf -3 -2 -1\n", [[0, 1, 2]]),
    # a quadrilateral splits along its shorter diagonal
    ("quad", "v 0 0 0\nv 4 0 0\nv 4 1 0\nv -1 1 0\nf 1 2 3 4\n", [[0, 1, 2], [0, 2, 3]]),
    ("quad other diagonal", "v 0 0 0\nv 4 0 0\nv 5 1 0\nv 0 1 0\nf 1 2 3 4\n", [[0, 1, 3], [1, 2, 3]]),
    # an L whose fan from its first corner would leave the shape
    ("concave", "v 0 0 0\nv 2 0 0\nv 2 1 0\nv 1 1 0\nv 1 2 0\nv 0 2 0\nf 2 3 4 5 6 1\n", None),
])
def test_obj_faces_become_triangles(kv, tmp_path, name, text, triangles):
    path = tmp_path / "faces.obj"
    path.write_text(text)
    mesh = kv.Mesh()
    assert mesh.load(str(path)) == 1, name
    position = mesh.getGeometry(0).getAttribute(kv.MeshAttribute.TypePosition)
    points, corners = np.asarray(position).astype(float), np.asarray(position.indices).astype(int)
    if triangles is not None:
        # by their places, as the mesh keeps the vertices in the order the faces use them
        given = [[float(x) for x in line.split()[1:]] for line in text.splitlines() if line.startswith("v ")]
        assert points[corners].tolist() == [[given[i] for i in triangle] for triangle in triangles]
        return
    # the triangles cover the polygon: their areas add up to its area, each one counted positive
    a, b, c = (points[corners[:, i], :2] for i in range(3))
    areas = np.cross(b - a, c - a) / 2
    assert len(areas) == 4 and (areas > 0).all() and np.isclose(areas.sum(), 3.0)


MTL = "newmtl red\nKd 1 0 0\nd 0.75\n"


@pytest.mark.parametrize("name", [
    "my mesh.obj", "my\tmesh.obj", "my dir/my mesh.obj", " leading blank.obj", "line\nfeed.obj", "back\\ slash.obj",
])
def test_obj_saved_under_any_name_keeps_its_materials(kv, tmp_path, name):
    # the material library is named after the OBJ, beside it, and found again by its mtllib line
    (tmp_path / "fixture.mtl").write_text(MTL)
    (tmp_path / "fixture.obj").write_text("mtllib fixture.mtl\nusemtl red\n" + OBJ)
    mesh = kv.Mesh()
    assert mesh.load(str(tmp_path / "fixture.obj")) == 1
    path = tmp_path / name
    path.parent.mkdir(exist_ok=True)
    assert mesh.save(path) == 1
    assert path.with_suffix(".mtl").exists()
    copy = kv.Mesh()
    assert copy.load(path) == 1
    quad, tri = copy.getGeometries()
    assert quad.getNumMaterials() == tri.getNumMaterials() == 1
    material = quad.getMaterial(0)
    assert material.name == "red"
    diffuse = material.getParameterColor(kv.MeshMaterial.TypeDiffuse)
    assert (diffuse.r, diffuse.g, diffuse.b) == (1.0, 0.0, 0.0)
    assert material.getParameterScalarf32(kv.MeshMaterial.TypeOpacity) == 0.75



RED, GREEN, BLUE = (1.0, 0.0, 0.0), (0.0, 1.0, 0.0), (0.0, 0.0, 1.0)
NONE = 0xFFFFFFFF

# (case, the geometries: each its materials as (name, colour) and the material of each face, None
# for a geometry without material indices)
MATERIALS = [
    ("an unnamed material before a named one", [([("", RED)], [0, 0]), ([("red", BLUE)], [0])]),
    ("two unnamed materials", [([("", RED), ("", BLUE)], [0, 1])]),
    ("materials without indices", [([("paint", RED), ("", BLUE)], None)]),
    ("a material that no face has", [([("red", RED), ("green", GREEN), ("blue", BLUE)], [2, 0])]),
    ("one name in two colours", [([("paint", RED), ("paint", BLUE)], [1, 0])]),
    ("faces without a material after faces with one", [([("red", RED)], [0, NONE]), ([], [NONE])]),
    ("a geometry without indices after one with them", [([("red", RED)], [0]), ([("blue", BLUE)], None)]),
    ("one name in two geometries", [([("paint", RED)], [0]), ([("paint", BLUE)], [0])]),
    ("alike materials of two geometries, one without faces", [([("paint", RED)], [0]), ([("paint", RED), ("blue", BLUE)], [1])]),
    ("the name an unnamed one would get", [([("", RED), ("material_1", BLUE)], [1, 0])]),
    ("blanks around a name", [([(" red ", RED), ("red", BLUE)], [0, 1])]),
    ("trailing blanks", [([("red  ", GREEN), ("red ", RED), ("red", BLUE)], [0, 1, 2])]),
    ("a name that reads as a newmtl line", [([("newmtl red ", RED), ("red ", BLUE)], [0, 1])]),
    ("a name that holds a comment", [([("Red # the red one", RED), ("Red", BLUE), ("#", GREEN)], [0, 1, 2])]),
]


def mesh_with_materials(kv, geometries):
    mesh = kv.Mesh()
    for number, (materials, faces) in enumerate(geometries):
        geometry = kv.MeshGeometry(mesh, "g%d" % number)
        count = len(faces) if faces is not None else 2
        indices = kv.MeshIndices(kv.MeshIndices.TypeTriangle, kv.FormatRu16, 3 * count)
        np.asarray(indices).reshape(-1)[:] = [0, 1, 2] * count
        position = kv.MeshAttribute(kv.MeshAttribute.TypePosition, kv.FormatRGBf32, 3, "position")
        np.asarray(position)[:] = [[0, 0, 0], [1, 0, 0], [0, 1, 0]]
        geometry.addAttribute(position, indices)
        for name, colour in materials:
            kv.MeshMaterial(geometry, name).addParameter(kv.MeshMaterial.TypeDiffuse, kv.Color(*colour, 1.0))
        if faces is not None:
            ids = kv.MeshIndices(kv.MeshIndices.TypeMaterial, kv.FormatRu32, count)
            np.asarray(ids).reshape(-1)[:] = faces
            geometry.addIndices(ids)
    return mesh


def faces_and_materials(kv, mesh):
    """Of each geometry, its materials as (name, colour) and the material of each face (None for none)."""
    ret = []
    for geometry in mesh.getGeometries():
        materials = []
        for material in geometry.getMaterials():
            colour = material.getParameterColor(kv.MeshMaterial.TypeDiffuse)
            materials.append((material.name, (colour.r, colour.g, colour.b)))
        faces = geometry.getAttribute(kv.MeshAttribute.TypePosition).getIndices().getSize() // 3
        ids = geometry.getIndices(kv.MeshIndices.TypeMaterial)
        given = np.asarray(ids).reshape(-1).tolist() if ids.getSize() else [NONE] * faces
        ret.append((materials, [materials[i] if i < len(materials) else None for i in given]))
    return ret


@pytest.mark.parametrize("case", [row[0] for row in MATERIALS])
def test_every_material_comes_back_from_an_obj_save(kv, tmp_path, case):
    """Each material of each geometry comes back from the mesh's own OBJ save with its name, its
    colour and its faces: one without a name (which comes back without one), one that no face has,
    those of a geometry without material indices, one whose name another took, and faces without a
    material after faces with one keep none."""
    mesh = mesh_with_materials(kv, next(row[1] for row in MATERIALS if row[0] == case))
    assert mesh.save(tmp_path / "saved.obj") == 1
    copy = kv.Mesh()
    assert copy.load(tmp_path / "saved.obj") == 1
    assert faces_and_materials(kv, copy) == faces_and_materials(kv, mesh)


# (case, the library, the usemtl line, the face line, the geometry's materials as (name, colour))
HAND_WRITTEN = [
    ("a comment after a newmtl name", "newmtl Red # the red one\nKd 1 0 0\n", "usemtl Red", "f 1 2 3", [("Red", RED)]),
    ("a comment after a face", "newmtl red\nKd 1 0 0\n", "usemtl red", "f 1 2 3 # note", [("red", RED)]),
    ("a comment against a face's last corner", "newmtl red\nKd 1 0 0\n", "usemtl red", "f 1 2 3#note", [("red", RED)]),
    ("a comment after a name with blanks", "newmtl red paint\nKd 1 0 0\n", "usemtl red paint # glossy", "f 1 2 3", [("red paint", RED)]),
    ("a given name after one that reads as a newmtl line",
     "newmtl newmtl red\n# material name: newmtl red \nKd 0 0 1\nnewmtl red\n# material name: red \nKd 1 0 0\n", "usemtl red", "f 1 2 3",
     [("red ", RED)]),
]


@pytest.mark.parametrize("case", [row[0] for row in HAND_WRITTEN])
def test_comments_and_given_names_of_hand_written_files(kv, tmp_path, case):
    """A '#' that begins a word begins a comment on newmtl, usemtl and face lines as on the others,
    and the line that gives a material's own name back is taken once."""
    library, use, face, materials = next(row[1:] for row in HAND_WRITTEN if row[0] == case)
    (tmp_path / "hand.mtl").write_text(library)
    (tmp_path / "hand.obj").write_text("mtllib hand.mtl\n%s\nv 0 0 0\nv 1 0 0\nv 0 1 0\n%s\n" % (use, face))
    mesh = kv.Mesh()
    assert mesh.load(tmp_path / "hand.obj") == 1
    assert faces_and_materials(kv, mesh) == [(materials, [materials[0]])]


def test_a_material_that_no_library_gives_is_told_once(kv, tmp_path, capfd):
    """The faces after a usemtl line whose material no library gives load without one, and the
    log says so, once for each name."""
    (tmp_path / "told.mtl").write_text("newmtl red\nKd 1 0 0\n")
    (tmp_path / "told.obj").write_text("mtllib told.mtl\nusemtl blue # the sky\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"
                                       "usemtl red\nf 1 2 3\nusemtl blue\nf 1 2 3\n")
    capfd.readouterr()
    mesh = kv.Mesh()
    assert mesh.load(tmp_path / "told.obj") == 1
    red = ("red", RED)
    assert faces_and_materials(kv, mesh) == [([red], [None, red, None])]
    assert capfd.readouterr().err.count('no material library gives "blue"') == 1


FULL_MTL = """newmtl full
Ka 0.125 0.25 0.375
Kd 0.5 0.625 0.75
Ks 0.875 0.0625 0.1875
Ke 0.3125 0.4375 0.5625
Ns 42
Ni 1.5
d 0.25
map_Ka ambient.png
map_Kd diffuse map.png
map_Ks specular.png
map_bump bump.png
map_d alpha.png
"""

# What the reader makes of the library: (parameter, kind, value)
FULL_FIELDS = [
    ("TypeAmbient", "colour", (0.125, 0.25, 0.375)),
    ("TypeDiffuse", "colour", (0.5, 0.625, 0.75)),
    ("TypeSpecular", "colour", (0.875, 0.0625, 0.1875)),
    ("TypeEmission", "colour", (0.3125, 0.4375, 0.5625)),
    ("TypeShininess", "scalar", 42.0),
    ("TypeRefractiveIndex", "scalar", 1.5),
    ("TypeOpacity", "scalar", 0.25),
    ("TypeAmbient", "texture", "ambient.png"),
    ("TypeDiffuse", "texture", "diffuse map.png"),
    ("TypeSpecular", "texture", "specular.png"),
    ("TypeBump", "texture", "bump.png"),
    ("TypeOpacity", "texture", "alpha.png"),
]


def material_field(material, kind, key):
    if kind == "colour":
        colour = material.getParameterColor(key)
        return (colour.r, colour.g, colour.b)
    return material.getParameterScalarf32(key) if kind == "scalar" else material.getParameterName(key)


def material_parameters(material):
    """Every parameter of a material: its type, flags and each of its values."""
    return [(material.getParameterType(i), material.getParameterFlags(i)) +
            tuple(material_field(material, kind, i) for kind in ("colour", "scalar", "texture"))
            for i in range(material.getNumParameters())]


def test_every_material_field_comes_back_from_an_obj_save(kv, tmp_path):
    """The save writes every field that the reader reads: load, save and load give the same
    parameters, colours, scalars and textures."""
    (tmp_path / "full.mtl").write_text(FULL_MTL)
    (tmp_path / "full.obj").write_text("mtllib full.mtl\nusemtl full\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n")
    mesh = kv.Mesh()
    assert mesh.load(tmp_path / "full.obj") == 1
    loaded = mesh.getGeometry(0).getMaterial(0)
    assert [material_field(loaded, kind, getattr(kv.MeshMaterial, key)) for key, kind, _ in FULL_FIELDS] == [row[2] for row in FULL_FIELDS]
    assert mesh.save(tmp_path / "saved.obj") == 1
    copy = kv.Mesh()
    assert copy.load(tmp_path / "saved.obj") == 1
    assert material_parameters(copy.getGeometry(0).getMaterial(0)) == material_parameters(loaded)
    assert loaded.getNumParameters() == 8


@pytest.mark.parametrize("texture, told", [
    ("plain.png", False),
    ("with blanks.png", False),
    ("-dash.png", False),
    (" leading.png", True),
    ("trailing.png ", True),
    ("-s 2 2 2 scaled.png", True),
])
def test_a_texture_that_does_not_come_back_is_told(kv, tmp_path, capfd, texture, told):
    """A texture's name comes back from the save as it is, or the save says that it does not."""
    mesh = mesh_with_materials(kv, [([("m", RED)], [0])])
    mesh.getGeometry(0).getMaterial(0).addParameter(kv.MeshMaterial.TypeDiffuse, texture)
    capfd.readouterr()
    assert mesh.save(tmp_path / "textured.obj") == 1
    assert ("is read back otherwise" in capfd.readouterr().err) == told
    copy = kv.Mesh()
    assert copy.load(tmp_path / "textured.obj") == 1
    assert (copy.getGeometry(0).getMaterial(0).getParameterName(kv.MeshMaterial.TypeDiffuse) == texture) != told


def test_an_mtllib_line_has_one_reading(kv, tmp_path):
    """An mtllib line is read one way: "a\\nb.mtl" names the library with a line feed, which this
    module writes so, never a file whose name holds a backslash and an n; such a file is named by
    an escaped backslash, as a mesh saved beside it writes its own library's name."""
    (tmp_path / "a\\nb.mtl").write_text("newmtl m\nKd 1 0 0\n")
    (tmp_path / "a\nb.mtl").write_text("newmtl m\nKd 0 0 1\n")
    for name, text, colour in [("feed.obj", "mtllib a\\nb.mtl\n", BLUE), ("backslash.obj", "mtllib a\\\\nb.mtl\n", RED)]:
        (tmp_path / name).write_text(text + "usemtl m\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n")
        mesh = kv.Mesh()
        assert mesh.load(tmp_path / name) == 1
        assert faces_and_materials(kv, mesh)[0][0] == [("m", colour)], name
    saved = mesh_with_materials(kv, [([("m", GREEN)], [0])])
    assert saved.save(tmp_path / "a\\nb.obj") == 1
    copy = kv.Mesh()
    assert copy.load(tmp_path / "a\\nb.obj") == 1
    assert faces_and_materials(kv, copy)[0][0] == [("m", GREEN)]


def test_a_backslash_is_part_of_a_name(kv, tmp_path):
    """Only '/' separates folders: a mesh saved as "back\\ slash.obj" gets the library
    "back\\ slash.mtl", and a mesh loaded from it is named "back\\ slash"."""
    mesh = mesh_with_materials(kv, [([("red", RED)], [0])])
    assert mesh.save(tmp_path / "back\\ slash.obj") == 1
    assert sorted(path.name for path in tmp_path.iterdir()) == ["back\\ slash.mtl", "back\\ slash.obj"]
    copy = kv.Mesh()
    assert copy.load(tmp_path / "back\\ slash.obj") == 1
    assert copy.name == copy.getNode(0).name == "back\\ slash"
    assert faces_and_materials(kv, copy) == faces_and_materials(kv, mesh)

def test_native_round_trip_of_a_scene(kv, tmp_path):
    mesh = kv.Mesh()
    mesh.setName("scene")
    mesh.setBasis(kv.Mesh.BasisZUpRight)
    root = kv.MeshNode(mesh, "root")
    arm = kv.MeshNode(mesh, root, "arm")
    arm.setLocalTransform(matrix(kv, np.arange(12.0).reshape(3, 4)))
    geometry = kv.MeshGeometry(mesh, "body")
    arm.addGeometry(geometry)
    indices = kv.MeshIndices(kv.MeshIndices.TypeTriangle, kv.FormatRu16, 3)
    indices.set(0, 0, 1, 2)
    position = kv.MeshAttribute(kv.MeshAttribute.TypePosition, kv.FormatRGBf32, 3, "position")
    np.asarray(position)[:] = [[0, 0, 0], [1, 0, 0], [0, 1, 0]]
    geometry.addAttribute(position, indices)
    material = kv.MeshMaterial(geometry, "paint")
    material.addParameter(kv.MeshMaterial.TypeDiffuse, kv.Color(0.25, 0.5, 0.75, 1.0))
    camera = kv.MeshAttachment(arm, "camera")
    camera.setType(kv.MeshAttachment.TypeCameraPerspective)
    camera.addParameter(kv.MeshAttachment.TypeFovY, 60.0)
    animation = kv.MeshAnimation(mesh, "walk")
    animation.setNumTransforms(2)
    animation.setTranslate(0.0, 1, kv.Vector3d(0, 0, 0))
    animation.setTranslate(2.0, 1, kv.Vector3d(4, 0, 0))
    path = str(tmp_path / "scene.kvm")
    assert mesh.save(path) == 1
    copy = kv.Mesh()
    assert copy.load(kv.String(path)) == 1
    assert copy.name == "scene" and copy.basis == kv.Mesh.BasisZUpRight and copy.basis_name == "ZUpRight"
    assert [node.name for node in copy.getNodes()] == ["root", "arm"]
    copied_arm = copy.getNode(1)
    assert copied_arm.parent.name == "root"
    assert np.array_equal(rows(copied_arm.local_transform), np.arange(12.0).reshape(3, 4))
    body = copied_arm.getGeometry(0)
    assert body.compare(geometry) == 0
    assert body.getMaterial(0).getParameterColor(kv.MeshMaterial.TypeDiffuse).g == 0.5
    assert copied_arm.getAttachment(0).getParameterScalarf32(kv.MeshAttachment.TypeFovY) == 60.0
    track = copy.getAnimation(0).getTransform(1)
    assert track.getTranslate(1.0).x == 2.0


@pytest.mark.parametrize("part", ["node", "geometry", "indices", "attribute", "joint", "material", "attachment",
                                  "animation", "track"])
def test_save_writes_a_destroyed_part_as_an_empty_one(kv, tmp_path, part):
    mesh = kv.Mesh()
    parts = {"node": kv.MeshNode(mesh, "first"), "geometry": kv.MeshGeometry(mesh, "body"),
             "animation": kv.MeshAnimation(mesh, "walk")}
    kv.MeshNode(mesh, "second"), kv.MeshGeometry(mesh, "tail"), kv.MeshAnimation(mesh, "run")
    geometry = parts["geometry"]
    parts["indices"] = kv.MeshIndices(kv.MeshIndices.TypeTriangle, kv.FormatRu16, 3)
    parts["attribute"] = kv.MeshAttribute(kv.MeshAttribute.TypePosition, kv.FormatRGBf32, 3, "position")
    geometry.addAttribute(parts["attribute"], parts["indices"])
    geometry.addAttribute(kv.MeshAttribute("never created"))
    parts["joint"] = kv.MeshJoint(geometry, "bone")
    parts["material"] = kv.MeshMaterial(geometry, "paint")
    parts["attachment"] = kv.MeshAttachment(parts["node"], "camera")
    parts["animation"].setNumTransforms(1)
    parts["track"] = parts["animation"].getTransform(0)
    parts[part].destroyPtr()
    path = str(tmp_path / "scene.kvm")
    assert mesh.save(path) == 1
    copy = kv.Mesh()
    assert copy.load(path) == 1
    # the parts after the destroyed one keep their places
    assert [node.name for node in copy.getNodes()] == ["" if part == "node" else "first", "second"]
    assert [geometry.name for geometry in copy.getGeometries()] == ["" if part == "geometry" else "body", "tail"]
    assert [animation.name for animation in copy.getAnimations()] == ["" if part == "animation" else "walk", "run"]
    if part != "geometry":
        assert [attribute.name for attribute in copy.getGeometry(0).getAttributes()] == [
            "" if part == "attribute" else "position", "never created"]


def test_hierarchy_and_transforms_against_numpy(kv):
    mesh = kv.Mesh()
    root = kv.MeshNode(mesh, "root")
    child = kv.MeshNode(mesh, root, "child")
    leaf = kv.MeshNode(mesh, child, "leaf")
    rng = np.random.default_rng(5)
    locals_ = [np.hstack([np.linalg.qr(rng.normal(size=(3, 3)))[0], rng.normal(size=(3, 1))]) for _ in range(3)]
    for node, local in zip((root, child, leaf), locals_):
        node.setLocalTransform(matrix(kv, local))
    base = np.hstack([np.eye(3) * 2.0, [[1.0], [2.0], [3.0]]])
    mesh.createGlobalTransforms(matrix(kv, base))
    expected = affine(base)
    for node, local in zip((root, child, leaf), locals_):
        expected = expected @ affine(local)
        assert np.allclose(rows(node.global_transform), expected[:3], atol=1e-12)
    # an omitted matrix is the identity
    mesh.createGlobalTransforms()
    assert np.allclose(rows(root.global_transform), locals_[0], atol=1e-12)
    for node in (root, child, leaf):
        node.setLocalTransform(kv.Matrix4x3d())
    mesh.createLocalTransforms()
    assert np.allclose(rows(leaf.local_transform), locals_[2], atol=1e-9)
    assert root.isRoot() == 1 and leaf.isRoot() == 0
    assert root.getChildren()[0].name == "child"
    assert root.getChild(5).isValidPtr() is False


MISSING_FILE_FORMS = [
    (lambda kv, m: m.load("missing.kvm"), "Mesh::load(missing.kvm, 0, null)"),
    (lambda kv, m: m.load("missing.kvm", kv.Mesh.FlagEmbed), "Mesh::load(missing.kvm, 1, null)"),
    (lambda kv, m: m.info("missing.kvm", kv.Mesh.Flag32Bit), "Mesh::info(missing.kvm, 2, null)"),
    (lambda kv, m: m.load("missing.kvm", kv.Async()), "Mesh::load(missing.kvm, 0, async)"),
    (lambda kv, m: m.load("missing.kvm", 0, kv.Async()), "Mesh::load(missing.kvm, 0, async)"),
    (lambda kv, m: m.load(name="missing.kvm", tasks=kv.Async()), "Mesh::load(missing.kvm, 0, async)"),
    (lambda kv, m: m.load(kv.String("missing.kvm")), "Mesh::load(missing.kvm, 0, null)"),
]


@pytest.mark.parametrize("call, entry", MISSING_FILE_FORMS + [
    (lambda kv, m: m.createNormals(30.0), "Mesh::createNormals(30, 0, null)"),
    (lambda kv, m: m.createNormals(1), "Mesh::createNormals(1, null)"),
    (lambda kv, m: m.createNormals(), "Mesh::createNormals(0, null)"),
    (lambda kv, m: m.optimizeIndices(), "Mesh::optimizeIndices(32, 0, null)"),
    (lambda kv, m: m.optimizeIndices(16), "Mesh::optimizeIndices(16, 0, null)"),
    (lambda kv, m: m.createIslands(64, 126, True), "Mesh::createIslands(64, 126, 1, null)"),
    (lambda kv, m: m.createIslands(64, 126, kv.Async()), "Mesh::createIslands(64, 126, 0, async)"),
    (lambda kv, m: m.optimizeGeometries(), "Mesh::optimizeGeometries(0.001, 16)"),
    (lambda kv, m: m.packAttributes(), "Mesh::packAttributes(1)"),
    (lambda kv, m: m.save("missing.kvm"), "Mesh::save(missing.kvm, 0)"),
    (lambda kv, m: m.save(kv.Socket()), "Mesh::save(stream, 0)"),
    (lambda kv, m: m.load(kv.Blob(), kv.Mesh.FlagEmbed), "Mesh::load(stream, 1, null)"),
    (lambda kv, m: m.info(kv.Blob(), kv.Async()), "Mesh::info(stream, 0, async)"),
])
def test_mesh_forms_reach_the_engine(kv, journal, tmp_path, monkeypatch, call, entry):
    monkeypatch.chdir(tmp_path)  # a save writes the file of that name
    call(kv, kv.Mesh())
    assert entry in journal.entries()


@pytest.mark.parametrize("call", [call for call, entry in MISSING_FILE_FORMS])
def test_mesh_loads_of_a_missing_file_fail(kv, tmp_path, monkeypatch, call):
    monkeypatch.chdir(tmp_path)
    assert call(kv, kv.Mesh()) == 0


@pytest.mark.parametrize("call, entry", [
    (lambda kv, g: g.createNormals(), "MeshGeometry::createNormals(0, 4294967295, 0)"),
    (lambda kv, g: g.createNormals(45), "MeshGeometry::createNormals(45, 0, 4294967295, 0)"),
    (lambda kv, g: g.createNormals(force=True, append=True), "MeshGeometry::createNormals(1, 4294967295, 1)"),
    (lambda kv, g: g.createBasis(0.5, True, 0, 1, 2, True), "MeshGeometry::createBasis(0.5, 1, 0, 1, 2, 1)"),
    (lambda kv, g: g.createBasis(position=0), "MeshGeometry::createBasis(0, 0, 4294967295, 4294967295, 0)"),
    (lambda kv, g: g.createIslands(64, 126), "MeshGeometry::createIslands(64, 126, 0, 4294967295, 4294967295, 0)"),
    (lambda kv, g: g.optimizeIndices(), "MeshGeometry::optimizeIndices(32, 0, 4294967295, 4294967295)"),
    (lambda kv, g: g.packAttributes(False), "MeshGeometry::packAttributes(0)"),
    (lambda kv, g: g.compare(kv.MeshGeometry("o")), "MeshGeometry::compare(1, 1e-06, 1)"),
])
def test_geometry_operation_defaults(kv, journal, call, entry):
    call(kv, kv.MeshGeometry("g"))
    assert entry in journal.entries()


@pytest.mark.parametrize("call, text", [
    (lambda kv: kv.Mesh(1), "Mesh::Mesh(): unknown arguments:\n(void)\n"),
    (lambda kv: kv.Mesh().load(1),
     "Mesh::load(): unknown arguments:\n(const char* name, Mesh.Flags flags, Async* async) -> bool\n"
     "(const String name, Mesh.Flags flags, Async* async) -> bool\n(Stream stream, Mesh.Flags flags, Async* async) -> bool\n"
     "(const char* name, Async* async) -> bool\n(const String name, Async* async) -> bool\n(Stream stream, Async* async) -> bool\n"),
    (lambda kv: kv.Mesh().info(1),
     "Mesh::info(): unknown arguments:\n(const char* name, Mesh.Flags flags, Async* async) -> bool\n"
     "(const String name, Mesh.Flags flags, Async* async) -> bool\n(Stream stream, Mesh.Flags flags, Async* async) -> bool\n"
     "(const char* name, Async* async) -> bool\n(const String name, Async* async) -> bool\n(Stream stream, Async* async) -> bool\n"),
    (lambda kv: kv.Mesh().save(bytearray(b"x")),
     "Mesh::save(): unknown arguments:\n(const char* name, Mesh.Flags flags) -> bool\n(const String name, Mesh.Flags flags) -> bool\n"
     "(Stream stream, Mesh.Flags flags) -> bool\n"),
    (lambda kv: kv.Mesh().load("x", tasks=None), "Async_get(): can't get Async from NoneType"),
    (lambda kv: kv.Mesh().addNode(42), "Mesh::addNode(): unknown arguments:\n(MeshNode node, bool check) -> uint32_t\n"),
    (lambda kv: kv.Mesh().getBoundBox(kv.Mesh()),
     "Mesh::getBoundBox(): unknown arguments:\n(const MeshNode node) -> BoundBoxd\n(const MeshGeometry geometry) -> BoundBoxd\n(void) -> BoundBoxd\n"),
    (lambda kv: kv.Mesh().setBasis(1, 2),
     "Mesh::setBasis(): unknown arguments:\n(Mesh.Axis front, Mesh.Axis right, Mesh.Axis up) -> bool\n(Mesh.Basis basis) -> bool\n"),
    (lambda kv: kv.MeshNode(None),
     "MeshNode::MeshNode(): unknown arguments:\n(const char* name)\n(Mesh mesh, const char* name)\n(MeshNode* parent, const char* name)\n"
     "(Mesh mesh, MeshNode* parent, const char* name)\n"),
    (lambda kv: kv.MeshNode().setTransform(kv.Matrix4x3d()), "MeshNode::setTransform(): unknown arguments:\n(const Vector3d scale) -> void\n"),
    (lambda kv: kv.MeshNode().createGlobalTransforms(None), "Matrix4x3d_get(): can't get Matrix4x3d from NoneType"),
    (lambda kv: kv.MeshNode().findAttachment(None),
     "MeshNode::findAttachment(): unknown arguments:\n(const MeshAttachment attachment) -> uint32_t\n(const char* name) -> uint32_t\n"),
    (lambda kv: kv.MeshGeometry(None), "MeshGeometry::MeshGeometry(): unknown arguments:\n(const char* name)\n(Mesh mesh, const char* name)\n"),
    (lambda kv: kv.MeshGeometry().setVisibilityRange(1.0),
     "MeshGeometry::setVisibilityRange(): unknown arguments:\n(float32_t min, float32_t max) -> void\n"),
    (lambda kv: kv.MeshGeometry().compare(kv.MeshGeometry(), None), "Matrix4x3f_get(): can't get Matrix4x3f from NoneType"),
    (lambda kv: kv.MeshGeometry().createIslands(64),
     "MeshGeometry::createIslands(): unknown arguments:\n(uint32_t max_attributes, uint32_t max_primitives, bool force, uint32_t index, "
     "uint32_t position, bool append) -> uint32_t\n"),
    (lambda kv: kv.MeshGeometry().addAttribute(kv.MeshAttribute(), None),
     "MeshGeometry::addAttribute(): unknown arguments:\n(MeshAttribute attribute, MeshIndices indices, bool check) -> uint32_t\n"
     "(MeshAttribute attribute, bool check) -> uint32_t\n"),
])
def test_type_error_texts(kv, call, text):
    with pytest.raises(TypeError) as error:
        call(kv)
    assert str(error.value) == text


MESH_METHODS = (
    "equalPtr clonePtr clearPtr destroyPtr acquirePtr unacquirePtr isValidPtr isOwnerPtr isConstPtr getCountPtr "
    "getInternalPtr clear isLoaded info load save setName getName setBasis getFrontAxis getRightAxis getUpAxis "
    "getBasis getFrontAxisName getRightAxisName getUpAxisName getBasisName clearNodes reserveNodes addNode "
    "removeNode findNode getNumNodes getNodes getNode createLocalTransforms createGlobalTransforms clearGeometries "
    "reserveGeometries addGeometry removeGeometry replaceGeometry findGeometry getNumGeometries getGeometries "
    "getGeometry hasGeometryIndices hasGeometryAttribute getNumGeometryPositions getNumGeometryPrimitives "
    "clearAnimations reserveAnimations addAnimation removeAnimation replaceAnimation findAnimation getNumAnimations "
    "getAnimations getAnimation getBoundBox createBounds createBasis createNormals createTangents createIslands "
    "optimizeIndices optimizeAttributes optimizeMaterials optimizeWinding optimizeGeometries optimizeAnimations "
    "optimizeOrder mergeGeometries packAttributes unpackAttributes setTransform getMemory").split()


def test_mesh_methods_in_registration_order(kv):
    methods = [name for name, item in vars(kv.Mesh).items() if type(item).__name__ == "method_descriptor"]
    assert methods == MESH_METHODS


def test_forms_chosen_by_order(kv):
    geometry = kv.MeshGeometry("g")
    position = kv.MeshAttribute(kv.MeshAttribute.TypePosition, kv.FormatRGBf32, 3)
    uv = kv.MeshAttribute(kv.MeshAttribute.TypeTexCoord, kv.FormatRGf32, 3, "uv", 1)
    assert geometry.addAttribute(position, True) == 0
    assert geometry.addAttribute(uv) == 1
    # one number is a type; the index form only by its keyword
    assert geometry.getAttribute(kv.MeshAttribute.TypeTexCoord).name == "uv"
    assert geometry.getAttribute(index=1).name == "uv"
    assert geometry.findAttribute("uv") == 1
    assert geometry.findAttribute(kv.MeshAttribute.TypeTexCoord, index=0) == 1
    assert geometry.findAttribute(kv.MeshAttribute.TypeTexCoord, kv.FormatRGf32) == 1
    assert geometry.getNumAttributes() == 2
    assert geometry.getNumAttributes(other=1) == 2
    assert geometry.getIndices() == ()
    assert geometry.getParent0().isValidPtr() is False
    assert type(geometry.parent0) is kv.MeshGeometry
    parent = kv.MeshNode("p")
    node = kv.MeshNode(parent=parent)
    assert node.parent.name == "p"
    # a child does not keep its parent: the link empties with the parent's last owner
    del parent
    assert node.parent.isValidPtr() is False
    assert node.getChild(-1).isValidPtr() is False


def test_uninitialized_objects_and_second_init(kv):
    mesh = kv.Mesh.__new__(kv.Mesh)
    assert bool(mesh) is False
    with pytest.raises(ValueError, match="Mesh object is not initialized"):
        mesh.getNumNodes()
    node = kv.MeshNode("first")
    other = node
    node.__init__("second")
    assert node.name == "second" and other.name == "second"
    with pytest.raises(TypeError):
        node.__init__(None)
    assert node.name == "second"


def test_loads_with_a_task_pool(kv, obj_file):
    pool = kv.Async()
    pool.init(2)
    mesh = kv.Mesh()
    assert mesh.load(obj_file, pool) == 1
    assert mesh.createNormals(True, pool) == 1
    assert mesh.getGeometry(1).hasAttribute(kv.MeshAttribute.TypeNormal) == 1
    pool.shutdown()


def test_streams_carry_the_native_format_and_obj(kv, obj_file):
    mesh = kv.Mesh()
    assert mesh.load(obj_file) == 1
    blob = kv.Blob()
    assert mesh.save(blob) == 1
    blob.seek(0)
    copy = kv.Mesh()
    assert copy.load(blob) == 1
    assert copy.getGeometry(0).compare(mesh.getGeometry(0)) == 0
    text = kv.Blob()
    with open(obj_file, "rb") as file:
        text.write(file.read())
    text.seek(0)
    from_text = kv.Mesh()
    assert from_text.load(text, kv.Async()) == 1
    assert from_text.num_geometries == 2


# Repeated reads of one file in a child with little room to spare: the process keeps its size, its
# resident memory and its mappings, and every mapped block goes back to the system. The OBJ has
# corner tables of more than 1 MB (its texture coordinates and normals too); the native file is
# more than 1 MB, of a size that is no whole number of pages.
MESH_READS = """
path, call, times = sys.argv[1], sys.argv[2], int(sys.argv[3])
mesh = kv.Mesh()
read = getattr(mesh, call)
assert read(path) == 1 and read(path) == 1
before = state()
results = [read(path) for _ in range(times)]
after = state()
print(json.dumps({"results": results, "before": before, "after": after}))
"""


def big_obj(path, triangles=70000):
    corners = ["1/1/1 2/2/2 3/3/3", "1/1/1 3/3/3 4/4/4"]
    head = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n" + "vn 0 0 1\n" * 4
    path.write_text(head + "".join("f %s\n" % corners[i % 2] for i in range(triangles)))
    return path


@pytest.mark.parametrize("source, call", [("obj", "load"), ("obj", "info"), ("native", "load")])
def test_repeated_reads_keep_the_process_size(kv, tmp_path, source, call):
    path = big_obj(tmp_path / "big.obj")
    if source == "native":
        mesh = kv.Mesh()
        assert mesh.load(str(path)) == 1 and mesh.save(str(tmp_path / "big.kvm")) == 1
        path = tmp_path / "big.kvm"
        assert path.stat().st_size > (1 << 20) and path.stat().st_size % 4096 != 0
    times = 16
    result = bounded.run(MESH_READS, path, call, times, room=256 << 20)
    before, after = result["before"], result["after"]
    assert result["results"] == [1] * times
    assert after["faults"] == before["faults"]
    if not bounded.sanitized():
        assert after["mappings"] - before["mappings"] <= 2
        assert after["size"] - before["size"] < (8 << 20)
        assert after["resident"] - before["resident"] < (8 << 20)


# A thread saves a mesh with its materials into a folder, again and again, while the main thread forks
# until a child starts with the descriptor of the folder's lock that the save holds. The parent's saves
# go on while the child lives; then (with a third argument of 1) the child saves a mesh of its own into
# that folder. Prints "done" when both went on.
FORK_DURING_SAVE = r"""
import os, select, signal, sys, threading, time
import kalvorend as kv

folder, source, child_saves = os.path.realpath(sys.argv[1]), sys.argv[2], sys.argv[3] == "1"
mesh, other = kv.Mesh(), kv.Mesh()
assert mesh.load(source) == 1 and other.load(source) == 1
saves = [0]
stop = threading.Event()

def saving():
    # a new file each time, which a save does not flush to disk first
    while not stop.is_set():
        name = os.path.join(folder, "parent%d.obj" % saves[0])
        assert mesh.save(name) == 1
        os.remove(name)
        os.remove(name[:-4] + ".mtl")
        saves[0] += 1

def holds_folder(pid):
    descriptors = "/proc/%d/fd" % pid
    for descriptor in os.listdir(descriptors):
        try:
            if os.readlink(os.path.join(descriptors, descriptor)) == folder:
                return True
        except OSError:
            pass
    return False

def answer(pipe, seconds):
    ready, _, _ = select.select([pipe], [], [], seconds)
    return os.read(pipe, 1) if ready else b""

saver = threading.Thread(target=saving, daemon=True)
saver.start()
for attempt in range(5000):
    report_out, report_in = os.pipe()
    go_out, go_in = os.pipe()
    pid = os.fork()
    if pid == 0:
        # as little as can be until the child saves: the address sanitizer's allocator keeps what the
        # saving thread had locked at the fork locked here
        os.close(report_out)
        os.close(go_in)
        os.write(report_in, b"r")
        if os.read(go_out, 1) == b"s":
            signal.alarm(15)
            saved = other.save(os.path.join(folder, "child.obj")) == 1
            os.write(report_in, b"s" if saved else b"f")
        os._exit(0)
    os.close(report_in)
    os.close(go_out)
    if answer(report_out, 5) == b"r" and holds_folder(pid):
        break
    os.kill(pid, signal.SIGKILL)
    os.waitpid(pid, 0)
    os.close(report_out)
    os.close(go_in)
else:
    sys.exit("no child started with the folder's descriptor")
at_fork = saves[0]
deadline = time.monotonic() + 10
while saves[0] < at_fork + 3:
    assert time.monotonic() < deadline, "the parent's saves waited for the child"
    time.sleep(0.01)
if child_saves:
    os.write(go_in, b"s")
    assert answer(report_out, 10) == b"s", "the child's save waited for the lock that the parent's save took before the fork"
stop.set()
saver.join(10)
os.kill(pid, signal.SIGKILL)
os.waitpid(pid, 0)
print("done")
"""


def test_a_fork_during_a_save_leaves_the_folder_unlocked(tmp_path):
    """A fork from another thread while a mesh is saved with its materials starts a child with the
    descriptor of the folder's lock: the lock is let go as the save ends all the same, so that the
    parent's later saves into the folder and the child's own go on while the child lives."""
    (tmp_path / "scene.mtl").write_text(MTL)
    (tmp_path / "scene.obj").write_text("mtllib scene.mtl\nusemtl red\n" + OBJ)
    folder = tmp_path / "saved"
    folder.mkdir()
    # under the address sanitizer a forked child allocates as little as it can: see the scene
    child_saves = "0" if bounded.sanitized() else "1"
    scene = subprocess.Popen([sys.executable, "-c", FORK_DURING_SAVE, str(folder), str(tmp_path / "scene.obj"), child_saves],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, start_new_session=True)
    try:
        out, err = scene.communicate(timeout=120)
    finally:
        # a child left waiting goes with the scene
        with contextlib.suppress(ProcessLookupError):
            os.killpg(scene.pid, signal.SIGKILL)
        scene.wait()
    assert (scene.returncode, out) == (0, "done\n"), err[-3000:]
