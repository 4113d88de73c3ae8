# The JSON parser under the Json document class.
find_package(simdjson REQUIRED)
kalvoren_link_on_first_use(simdjson::simdjson)
