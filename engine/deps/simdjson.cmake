# The JSON parser under the Json document class.
find_package(simdjson REQUIRED)
target_link_libraries(Kalvoren PRIVATE simdjson::simdjson)
