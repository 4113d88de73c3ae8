# Index order, vertex fetch and simplification of meshes.
find_package(meshoptimizer REQUIRED)
target_link_libraries(Kalvoren PRIVATE meshoptimizer::meshoptimizer)
