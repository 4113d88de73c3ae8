"""Geometry operations computed for real: normals, tangents and bounds against numpy."""
import numpy as np
import pytest

# A square pyramid: apex over a unit base, four sides and the base in two triangles.
PYRAMID_POINTS = np.array([[0, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, 0], [0.5, 0.5, 0.8]], dtype=np.float32)
PYRAMID_TRIANGLES = np.array([[0, 1, 4], [1, 2, 4], [2, 3, 4], [3, 0, 4], [0, 2, 1], [0, 3, 2]], dtype=np.uint32)


def geometry_of(kv, points, triangles, texcoords=None):
    geometry = kv.MeshGeometry("fixture")
    position = kv.MeshAttribute(kv.MeshAttribute.TypePosition, kv.FormatRGBf32, len(points))
    np.asarray(position)[:] = points
    indices = kv.MeshIndices(kv.MeshIndices.TypeTriangle, kv.FormatRu32, triangles.size)
    np.asarray(indices)[:] = triangles
    geometry.addAttribute(position, indices)
    if texcoords is not None:
        texcoord = kv.MeshAttribute(kv.MeshAttribute.TypeTexCoord, kv.FormatRGf32, len(texcoords))
        np.asarray(texcoord)[:] = texcoords
        geometry.addAttribute(texcoord, indices)
    return geometry


def corner_values(attribute):
    """The attribute's value at every triangle corner, in corner order."""
    values = np.asarray(attribute)
    return values[np.asarray(attribute.indices).reshape(-1)]


def angle_weighted_normals(points, triangles):
    normals = np.zeros_like(points, dtype=np.float64)
    for tri in triangles:
        p = points[tri].astype(np.float64)
        face = np.cross(p[1] - p[0], p[2] - p[0])
        face /= np.linalg.norm(face)
        for k in range(3):
            e0, e1 = p[(k + 1) % 3] - p[k], p[(k + 2) % 3] - p[k]
            angle = np.arccos(np.clip(e0 @ e1 / np.linalg.norm(e0) / np.linalg.norm(e1), -1, 1))
            normals[tri[k]] += face * angle
    return normals / np.linalg.norm(normals, axis=1, keepdims=True)


def test_smooth_normals_are_angle_weighted(kv):
    geometry = geometry_of(kv, PYRAMID_POINTS, PYRAMID_TRIANGLES)
    assert geometry.createNormals() != kv.Maxu32
    normal = geometry.getAttribute(kv.MeshAttribute.TypeNormal)
    got = corner_values(normal)[:, :3]
    expected = angle_weighted_normals(PYRAMID_POINTS, PYRAMID_TRIANGLES)[PYRAMID_TRIANGLES.reshape(-1)]
    np.testing.assert_allclose(got, expected, atol=1e-5)
    # without force the normals are kept; with it they are made again
    np.asarray(normal)[:] = 0
    geometry.createNormals()
    assert not np.asarray(normal).any()
    geometry.createNormals(force=True)
    np.testing.assert_allclose(corner_values(geometry.getAttribute(kv.MeshAttribute.TypeNormal))[:, :3], expected, atol=1e-5)


def test_normals_split_at_the_angle(kv):
    # every corner of the pyramid meets its neighbours at more than 30 degrees: face normals
    geometry = geometry_of(kv, PYRAMID_POINTS, PYRAMID_TRIANGLES)
    geometry.createNormals(30)
    got = corner_values(geometry.getAttribute(kv.MeshAttribute.TypeNormal))[:, :3]
    p = PYRAMID_POINTS[PYRAMID_TRIANGLES].astype(np.float64)
    faces = np.cross(p[:, 1] - p[:, 0], p[:, 2] - p[:, 0])
    faces /= np.linalg.norm(faces, axis=1, keepdims=True)
    np.testing.assert_allclose(got, np.repeat(faces, 3, axis=0), atol=1e-5)


def test_tangents_follow_the_texture_and_stay_normal(kv):
    # a flat square mapped with u along x: tangents along x, handedness from v along y
    points = np.array([[0, 0, 0], [2, 0, 0], [2, 2, 0], [0, 2, 0]], dtype=np.float32)
    triangles = np.array([[0, 1, 2], [0, 2, 3]], dtype=np.uint32)
    geometry = geometry_of(kv, points, triangles, texcoords=points[:, :2] / 2)
    assert geometry.createTangents() != kv.Maxu32
    tangents = corner_values(geometry.getAttribute(kv.MeshAttribute.TypeTangent))
    normals = corner_values(geometry.getAttribute(kv.MeshAttribute.TypeNormal))[:, :3]
    np.testing.assert_allclose(tangents[:, :3], np.tile([1, 0, 0], (6, 1)), atol=1e-5)
    np.testing.assert_allclose(np.abs(tangents[:, 3]), 1, atol=1e-6)
    np.testing.assert_allclose(np.sum(tangents[:, :3] * normals, axis=1), 0, atol=1e-5)


@pytest.mark.parametrize("seed", [1, 2])
def test_bounds_hold_every_position(kv, seed):
    points = np.random.default_rng(seed).normal(size=(40, 3)).astype(np.float32) * [1, 3, 0.5]
    triangles = np.arange(39 * 3, dtype=np.uint32).reshape(-1, 3) % 40
    geometry = geometry_of(kv, points, triangles)
    assert geometry.createBounds() == 1
    box = geometry.getBoundBox()
    np.testing.assert_allclose([box.min.x, box.min.y, box.min.z], points.min(axis=0), rtol=1e-6)
    np.testing.assert_allclose([box.max.x, box.max.y, box.max.z], points.max(axis=0), rtol=1e-6)
    sphere = geometry.getBoundSphere()
    center = np.array([sphere.center.x, sphere.center.y, sphere.center.z])
    assert np.linalg.norm(points - center, axis=1).max() <= sphere.radius * (1 + 1e-5)
    # no positions: no bounds
    assert kv.MeshGeometry("empty").createBounds() == 0
