# Index order, vertex fetch and simplification of meshes.
find_package(meshoptimizer REQUIRED)
kalvoren_library(MeshOptimizer meshoptimizer::meshoptimizer)
