# The JSON parser under the Json document class.
find_package(simdjson REQUIRED)
kalvoren_library(Json simdjson::simdjson)
