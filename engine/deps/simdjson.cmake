# The JSON parser under the Json document class.
find_package(simdjson REQUIRED)
kalvoren_part(Json simdjson::simdjson)
# and its check of UTF-8 under the XML parser
kalvoren_part(Xml simdjson::simdjson)
