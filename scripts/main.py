"""A short tour of the kalvorend module."""
import kalvorend as kv

print(kv.__name__, "-", kv.__doc__)

a = kv.Vector3f(1.0, 2.0, 3.0)
b = kv.Vector3f(4.0, 5.0, 6.0)
print("a + b =", a + b)
print("a x b =", kv.Vector3f.cross(a, b))

m = kv.Matrix4x4f.rotateZ(90.0) * kv.Matrix4x4f.translate(1.0, 0.0, 0.0)
print("rotated and translated origin:", m * kv.Vector3f(0.0, 0.0, 0.0))

q = kv.Quaternionf.rotate(kv.Vector3f(0.0, 0.0, 1.0), 90.0)
print("x axis turned by", q, "->", q * kv.Vector3f(1.0, 0.0, 0.0))

box = kv.BoundBoxf(kv.Vector3f(-1.0, -1.0, -1.0), kv.Vector3f(1.0, 1.0, 1.0))
print("box", box, "holds the origin:", box.inside(kv.Vector3f(0.0, 0.0, 0.0)))

print("red:", kv.Color.red, "as RGBA8: 0x%08x" % kv.Color.red.getRGBAu8())
print("npot(100) =", kv.npot(100), " align(13, 8) =", kv.align(13, 8))

tasks = kv.Async()
tasks.init()
print("task pool threads:", tasks.getNumThreads())
tasks.shutdown()
