# Index order, vertex fetch and simplification of meshes.
find_package(meshoptimizer REQUIRED)
kalvoren_link_on_first_use(meshoptimizer::meshoptimizer)
